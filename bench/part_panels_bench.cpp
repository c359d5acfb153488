// One headless frame of the feature tree and the selection details for the plain 40 × 20 × 10 mm
// part with its current result, drawn in the left side panel's regions of a 1280 × 720 window;
// the reference, timed in the same iterations, is an empty Dear ImGui frame. The ratio is what
// the two panels cost on top of a frame.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>
#include <thread>

#include "bench/time_beside.hpp"
#include "client/worker_route.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/panels/part_panels.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"

namespace {

using namespace hv;

void BM_PartPanels_TreeAndDetails(benchmark::State& state) {
  auto route = client::start_local_worker_route(HV_WORKER_PROGRAM, "local", std::chrono::seconds(30));
  if (!route) {
    state.SkipWithError("the local route must start");
    return;
  }
  auto store = client::AccountStore::session_only();
  auto started = session::Session::start(
      session::IdSource("b1"), std::move(*route),
      remote::build_remote_target(remote::NoRemote{}, store, std::chrono::seconds(30)), store);
  if (!started) {
    state.SkipWithError("the session must start");
    return;
  }
  session::Session& s = *started;
  constexpr std::uint64_t kMm = 1'000'000;
  std::uint64_t clock = 0;
  const auto settle = [&] {
    for (int i = 0; i < 30'000 && s.has_work_in_flight(); ++i) {
      s.update(++clock);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s.update(++clock);
  };
  settle();
  s.open_part(s.part().id, 1, sketch::simple_rectangle_content({40 * kMm}, {20 * kMm}, {10 * kMm}));
  settle();
  if (!s.displayed()) {
    state.SkipWithError("the part must have its result");
    return;
  }
  viewport::internal::HeadlessFrame frame;
  ui::AccessibilityRegistry registry;
  const ui::Palette theme = ui::make_palette(false);
  panels::TreeItem selected = panels::tree_item::BossExtrude1{};
  const ui::Rect tree{0, 100, 232, 424};
  const ui::Rect details{0, 424, 232, 692};
  const auto panels_frame = [&] {
    frame.run([&] {
      registry.clear();
      panels::PanelWorkbench wb{s, selected, registry, theme};
      wb.command_button = [](panels::CommandId) { (void)ImGui::Button("Edit Feature"); };
      ImGui::SetCursorScreenPos(ImVec2(tree.x0, tree.y0));
      ImGui::BeginChild("tree", ImVec2(tree.width(), tree.height()));
      panels::feature_tree_panel(wb, tree);
      ImGui::EndChild();
      ImGui::SetCursorScreenPos(ImVec2(details.x0, details.y0));
      ImGui::BeginChild("details", ImVec2(details.width(), details.height()));
      panels::selection_details_panel(wb, details, false);
      ImGui::EndChild();
    });
  };
  panels_frame();
  hv::bench::time_beside(state, panels_frame, [&] { frame.run_empty(); });
}
BENCHMARK(BM_PartPanels_TreeAndDetails)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
