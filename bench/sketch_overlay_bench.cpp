// The sketch overlay of one editing frame with 256 distance relations crowded around one
// 40 × 20 mm rectangle, drawn into a Dear ImGui draw list in the central region of a
// 1280 × 720 window. The reference, timed in the same iterations, is the same frame with the
// relations taken out, so the difference is the label placement and the labels' drawing.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "bench/time_beside.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/viewport/sketch_overlay.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"

namespace {

using namespace hv::viewport;
using hv::sketch::PointRef;
using hv::sketch::WhichCorner;

ViewportInput crowded_input(bool with_relations) {
  ViewportInput in;
  in.sketch.entities.push_back(
      {1, hv::sketch::Rectangle{{0, 0}, hv::ui::Length{40'000'000}, hv::ui::Length{20'000'000}}});
  in.sketch.last_id = 1;
  in.loop_marks = {{1, 1}};
  in.editor = internal::editor_with(hv::sketch::SketchTool::smart_dimension);
  if (!with_relations) return in;
  const PointRef sw = PointRef::corner_of(1, WhichCorner::sw);
  const PointRef se = PointRef::corner_of(1, WhichCorner::se);
  const PointRef ne = PointRef::corner_of(1, WhichCorner::ne);
  const PointRef nw = PointRef::corner_of(1, WhichCorner::nw);
  for (std::uint64_t i = 0; i < hv::sketch::kMaxRelations; ++i) {
    using hv::sketch::Axis;
    hv::sketch::Distance d;
    switch (i % 4) {
      case 0: d = {Axis::x, sw, se, 40'000'000}; break;
      case 1: d = {Axis::y, se, ne, 20'000'000}; break;
      case 2: d = {Axis::x, nw, ne, 40'000'000}; break;
      default: d = {Axis::y, sw, nw, 20'000'000}; break;
    }
    in.sketch.relations.push_back({2 + i, d});
  }
  in.sketch.last_id = 1 + hv::sketch::kMaxRelations;
  return in;
}

void BM_SketchOverlay_256DistanceLabels(benchmark::State& state) {
  internal::HeadlessFrame frame;
  const ThemeColours colours = make_theme_colours(hv::ui::make_palette(false));
  const hv::ui::Rect rect{232, 100, 1280, 692};
  ViewportState view;
  view.rect = rect;
  fit_camera_to_box(view.camera, {0, 0, 0}, {40, 20, 0}, {rect.width(), rect.height()});
  const ViewportInput crowded = crowded_input(true);
  const ViewportInput bare = crowded_input(false);
  const ScreenPoint origin{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
  std::size_t placed = 0;
  const auto overlay = [&](const ViewportInput& input) {
    frame.run([&] {
      ImDrawListPainter painter(*ImGui::GetWindowDrawList());
      view.box_label_boxes.clear();
      view.relation_label_boxes.clear();
      view.dimension_line_boxes.clear();
      benchmark::DoNotOptimize(
          draw_sketch_overlay({painter, rect, view, input, colours, origin, std::nullopt, false}));
      placed = view.relation_label_boxes.size();
    });
  };
  hv::bench::time_beside(
      state, [&] { overlay(crowded); }, [&] { overlay(bare); });
  overlay(crowded);
  state.counters["labels_placed"] = static_cast<double>(placed);
}
BENCHMARK(BM_SketchOverlay_256DistanceLabels)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
