// The solid image on an orbit: every frame turns the camera, so every request is a miss that
// highlights, rasterises and uploads; the reference is rasterize_mesh alone on the same frame.
// The hit path asks again with an unchanged key.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/discarding_texture_sink.hpp"
#include "bench/time_beside.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/viewport/solid_image.hpp"
#include "workbench/viewport/testing/test_meshes.hpp"

namespace {

using hv::viewport::Camera;
using hv::viewport::ThemeColours;
using hv::bench::DiscardingSink;

// The raster benchmark's gear: 275 teeth, radii 92 and 100 mm, 50 mm high, 16,500 triangles,
// with one wall id per outline side.
std::shared_ptr<const hv::profiles::Extrusion> gear_record() {
  const auto mesh = hv::viewport::internal::gear_mesh(275, 92, 100, 50);
  auto e = std::make_shared<hv::profiles::Extrusion>();
  e->vertices_nm = mesh.vertices_nm;
  e->triangles = mesh.triangles;
  for (int k = 1; k <= 275 * 15; ++k) e->wall_ids.push_back("L" + std::to_string(k));
  return e;
}

constexpr hv::ui::Rect kArea{0, 0, 1000, 600};

Camera fitted() {
  Camera c{0, 30, {}, 1};
  hv::viewport::fit_camera_to_box(c, {-100, -100, 0}, {100, 100, 50}, {1000, 600});
  return c;
}

void BM_SolidImageMissGear1000x600(benchmark::State& state) {
  const auto record = gear_record();
  const ThemeColours colours = hv::viewport::make_theme_colours(hv::ui::make_palette(false));
  hv::viewport::ViewportState view;
  DiscardingSink sink;
  Camera camera = fitted();
  hv::viewport::RasterStyle style;
  const auto& f = colours.solid_face;
  const std::uint32_t face = f.r | f.g << 8 | f.b << 16;
  style.face_colour = [face](std::uint32_t) { return face; };
  style.edge_rgb = colours.solid_edge.rgb();
  hv::bench::time_beside(
      state,
      [&] {
        hv::viewport::orbit_camera(camera, 0.57, 0);
        benchmark::DoNotOptimize(hv::viewport::solid_image(view, record, camera, kArea, 1, 255,
                                                           "R1", colours, sink));
      },
      [&] {
        auto image = hv::viewport::rasterize_mesh(
            {record->vertices_nm, record->triangles, camera, {1000, 600}, 1}, style);
        benchmark::DoNotOptimize(image.rgba.data());
      });
}

void BM_SolidImageHitGear1000x600(benchmark::State& state) {
  const auto record = gear_record();
  const ThemeColours colours = hv::viewport::make_theme_colours(hv::ui::make_palette(false));
  hv::viewport::ViewportState view;
  DiscardingSink sink;
  const Camera camera = fitted();
  benchmark::DoNotOptimize(
      hv::viewport::solid_image(view, record, camera, kArea, 1, 255, "R1", colours, sink));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        hv::viewport::solid_image(view, record, camera, kArea, 1, 255, "R1", colours, sink));
  }
}

BENCHMARK(BM_SolidImageMissGear1000x600)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1);
BENCHMARK(BM_SolidImageHitGear1000x600)->Unit(benchmark::kMicrosecond);

}  // namespace
