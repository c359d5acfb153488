// One headless frame of the sketch properties panel for a sketch of 2114 entities and 256
// relations, in the properties view and in the relations view, each timed beside an empty Dear
// ImGui frame in the same iterations; the ratios are what the panel costs on top of a frame.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>

#include "bench/time_beside.hpp"
#include "client/unavailable_route.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/panels/sketch_panel.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"

namespace {

using namespace hv;

// 704 lines (2112 entities), a rectangle and a circle, and 256 points fixed in X, built as data
// (the solver takes at most 128 points, so commands could not make it; a stored sketch may).
sketch::SketchEditor big_editor() {
  constexpr std::int64_t kMm = 1'000'000;
  sketch::PartSketch big;
  sketch::EntityId id = 0;
  for (std::int64_t i = 0; i < 704; ++i) {
    const std::int64_t x = (i % 32) * 10 * kMm;
    const std::int64_t y = (i / 32) * 10 * kMm;
    big.entities.push_back({++id, sketch::Point{{x, y}}});
    big.entities.push_back({++id, sketch::Point{{x + 5 * kMm, y + 3 * kMm}}});
    big.entities.push_back({++id, sketch::Line{id - 2, id - 1}});
  }
  big.entities.push_back({++id, sketch::Rectangle{{-100 * kMm, -100 * kMm}, {40'000'000}, {20'000'000}}});
  big.entities.push_back({++id, sketch::Circle{{-200 * kMm, 0}, 6'000'000}});
  for (std::uint64_t i = 0; i < 256; ++i) {
    big.relations.push_back(
        {++id, sketch::Fixed{sketch::PointRef::point(1 + 3 * i), sketch::Axis::x}});
  }
  big.last_id = id;
  return sketch::open_sketch_editor(big, id, sketch::SketchTool::select);
}

void panel_frames(benchmark::State& state, bool relations) {
  auto store = client::AccountStore::session_only();
  auto started = session::Session::start(
      session::IdSource("b1"),
      std::make_unique<client::UnavailableRoute>(
          client::WorkerError{client::WorkerErrorKind::supervisor_gone}),
      remote::build_remote_target(remote::NoRemote{}, store, std::chrono::seconds(30)), store);
  if (!started) {
    state.SkipWithError("the session must start");
    return;
  }
  sketch::SketchEditor editor = big_editor();
  if (editor.sketch.entities.size() != 2114 || editor.sketch.relations.size() != 256) {
    state.SkipWithError("the sketch must hold 2114 entities and 256 relations");
    return;
  }
  editor.relations_view = relations;
  viewport::internal::HeadlessFrame frame;
  ui::AccessibilityRegistry registry;
  const ui::Palette theme = ui::make_palette(false);
  panels::TreeItem selected;
  const ui::Rect left{0, 100, 232, 600};
  const auto panel = [&] {
    frame.run([&] {
      registry.clear();
      panels::PanelWorkbench wb{*started, selected, registry, theme};
      wb.sketch_editor = &editor;
      ImGui::SetCursorScreenPos(ImVec2(left.x0, left.y0));
      ImGui::BeginChild("left", ImVec2(left.width(), left.height()));
      panels::sketch_properties_panel(wb, left);
      ImGui::EndChild();
    });
  };
  panel();
  panel();
  hv::bench::time_beside(state, panel, [&] { frame.run_empty(); });
}

void BM_SketchPanel_Properties(benchmark::State& state) { panel_frames(state, false); }
void BM_SketchPanel_Relations(benchmark::State& state) { panel_frames(state, true); }
BENCHMARK(BM_SketchPanel_Properties)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SketchPanel_Relations)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
