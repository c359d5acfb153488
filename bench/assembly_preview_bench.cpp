// One 1600 × 1050 assembly preview render of a layout of about a million placed triangles: a
// 48 × 40 grid of drilled plates of 528 triangles each. The reference, timed in the same
// iterations, is the part rasteriser drawing the same placed triangles, cut into meshes of at
// most 65,536 triangles, on one thread at the same size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/time_beside.hpp"
#include "compute/solids/preview_mesh.hpp"
#include "workbench/viewport/assembly_draw.hpp"
#include "workbench/viewport/raster.hpp"

namespace {

using namespace hv::viewport;

// Builds one grid of drilled plates in two forms and times a renderer on each. The assembly form
// keeps a summary and a frame whose items share a single plate mesh, each with its own transform;
// the reference form copies every plate's vertices to their placed positions in larger meshes.
// Both are filled in the same loop, so they hold the same triangles, and the benchmark then draws
// both at one size and view angle.
struct Fixture {
  AssemblySummary summary;
  hv::placement::PreviewFrame frame;
  struct Mesh {
    std::vector<hv::profiles::Point3> vertices_nm;
    std::vector<hv::profiles::Triangle> triangles;
  };
  std::vector<Mesh> meshes;  // the same triangles, placed, for the part rasteriser
  Vec3 min_mm;
  Vec3 max_mm;
};

const Fixture& plates() {
  // Built on the first call and kept for the process, so repeated runs of the benchmark reuse it
  // and the build stays outside the timed bodies.
  static const Fixture f = [] {
    Fixture x;
    auto built = hv::solids::preview_mesh({1, {30000, 30000, 6000, 12000}});
    auto mesh = std::make_shared<const hv::solids::PreviewMesh>(std::move(*built));
    constexpr int kColumns = 48;
    constexpr int kRows = 40;
    const std::int64_t step = 40'000'000;  // 40 mm
    hv::placement::Bounds all{{0, 0, 0}, {kColumns * step, kRows * step, 6'000'000}};
    // The root goes in first, at index 0, which each plate below names as its parent; `order`
    // lists just the plates, from index 1.
    x.summary.occurrences.push_back({std::nullopt, "A", {}, all, std::nullopt});
    Fixture::Mesh current;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const hv::records::Transform t{0, {c * step, r * step, 0}};
        const hv::placement::Bounds b{t.translation_nm,
                                      {c * step + 30'000'000, r * step + 30'000'000, 6'000'000}};
        x.summary.occurrences.push_back({0, "L", t, b, "s"});
        x.summary.order.push_back(x.summary.occurrences.size() - 1);
        x.summary.colours.push_back(kPlateColour);
        x.frame.items.push_back({"L", t, b, mesh});
        x.summary.placed_triangles += mesh->triangles.size();
        // Checked before a plate is added, so no plate is split between meshes. By triangles
        // alone, 124 plates fit (65,472) and the 125th would make 66,000.
        if (current.triangles.size() + mesh->triangles.size() > 65536 ||
            current.vertices_nm.size() + mesh->vertices_pm.size() > 65536) {
          x.meshes.push_back(std::move(current));
          current = {};
        }
        // Must follow the flush above, which restarts the numbering at 0. The limit of 65,536
        // vertices keeps base plus any index within 16 bits.
        const auto base = static_cast<std::uint16_t>(current.vertices_nm.size());
        for (const auto& v : mesh->vertices_pm) {
          // Picometres to nanometres, then the shift; z has none because the grid is flat.
          current.vertices_nm.push_back({v.x / 1000 + t.translation_nm[0],
                                         v.y / 1000 + t.translation_nm[1], v.z / 1000});
        }
        for (const auto& tri : mesh->triangles) {
          current.triangles.push_back({static_cast<std::uint16_t>(base + tri[0]),
                                       static_cast<std::uint16_t>(base + tri[1]),
                                       static_cast<std::uint16_t>(base + tri[2])});
        }
      }
    }
    // The last mesh never meets the flush condition, so without this its plates would be missing
    // from the reference.
    x.meshes.push_back(std::move(current));
    x.summary.bounds = all;
    x.summary.part_definitions = 1;
    x.max_mm = {kColumns * 40.0, kRows * 40.0, 6};
    return x;
  }();
  return f;
}

void BM_AssemblyPreview_Render1600x1050_MillionTriangles(benchmark::State& state) {
  const Fixture& f = plates();
  AssemblyViewKey key;
  key.width = 1600;
  key.height = 1050;
  key.yaw_deg = 28;
  key.pitch_deg = 22;
  // The part rasteriser's camera: the same view of the same box.
  Camera camera{28, 22, {}, 1};
  // The angles above repeat the key's yaw and pitch; change them together or the two sides draw
  // different views.
  fit_camera_to_box(camera, f.min_mm, f.max_mm, {1600, 1050});
  RasterStyle style;
  style.face_colour = [](std::uint32_t) { return 0x3bb4b0u; };
  style.edge_rgb = {20, 20, 20};
  hv::bench::time_beside(
      state,
      [&] {
        auto frame = draw_assembly_view(f.summary, f.frame, key, [] { return true; });
        benchmark::DoNotOptimize(frame);
      },
      [&] {
        // Each mesh gets an image of its own and the images are not combined, so the reference
        // also pays for one full-size image per mesh.
        for (const Fixture::Mesh& m : f.meshes) {
          RasterImage image =
              rasterize_mesh({m.vertices_nm, m.triangles, camera, {1600, 1050}, 1}, style, 1);
          benchmark::DoNotOptimize(image.rgba.data());
        }
      });
  state.counters["placed_triangles"] = static_cast<double>(f.summary.placed_triangles);
}
BENCHMARK(BM_AssemblyPreview_Render1600x1050_MillionTriangles)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
