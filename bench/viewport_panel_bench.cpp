// One headless frame of the viewport panel and its painter showing the plain 40 × 20 × 10 mm box
// in the central region of a 1280 × 720 window: on a cache hit (nothing changed) and on a miss
// (the camera turned a little before the frame, so the solid is rasterised again). The
// reference, timed in the same iterations, is an empty Dear ImGui frame: a new frame and the
// render of nothing.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "bench/discarding_texture_sink.hpp"
#include "bench/time_beside.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"
#include "workbench/viewport/viewport_panel.hpp"

namespace {

using namespace hv::viewport;
using hv::bench::DiscardingSink;

void panel_frames(benchmark::State& state, bool miss) {
  internal::HeadlessFrame frame;
  DiscardingSink textures;
  hv::ui::AccessibilityRegistry registry;
  bool focused = false;
  ViewportState view;
  const ViewportInput input = internal::plain_box_input();
  const ThemeColours colours = make_theme_colours(hv::ui::make_palette(false));
  const hv::ui::Rect rect{232, 100, 1280, 692};
  const auto panel = [&] {
    frame.run([&] {
      registry.clear();
      ImDrawListPainter painter(*ImGui::GetWindowDrawList());
      ViewportContext ctx{painter, textures, registry, focused, 1.0f};
      benchmark::DoNotOptimize(viewport_panel(ctx, rect, view, input, colours));
    });
  };
  panel();  // the first fit and render
  bool turn = false;
  hv::bench::time_beside_prepared(
      state,
      [&] {
        if (miss) view.camera.yaw_deg = (turn = !turn) ? 45.5 : 45;
      },
      panel, [&] { frame.run_empty(); });
}

void BM_ViewportPanel_PlainBoxHit(benchmark::State& state) { panel_frames(state, false); }
void BM_ViewportPanel_PlainBoxMiss(benchmark::State& state) { panel_frames(state, true); }
BENCHMARK(BM_ViewportPanel_PlainBoxHit)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewportPanel_PlainBoxMiss)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
