// One headless frame of the workbench with its bars drawn (title bar, command tabs, command bar
// on the Sketch tab and View tools, with the simulated remote configured), beside a frame of the
// empty layout (the same regions, each showing only its name) in the same run.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "bench/time_beside.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/layout.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/window_layout.hpp"

namespace bench_window_bars {

// The layout's regions with nothing drawn in them but their names.
class EmptyLayoutApp final : public hv::desktop::WindowApp {
 public:
  void logic_pass(hv::desktop::WindowPass&) override {}
  void frame_pass(hv::desktop::WindowPass&) override {
    registry_.clear();
    const ImGuiViewport* main = ImGui::GetMainViewport();
    const hv::ui::Rect area{main->WorkPos.x, main->WorkPos.y, main->WorkPos.x + main->WorkSize.x,
                            main->WorkPos.y + main->WorkSize.y};
    ImGui::SetNextWindowPos(main->WorkPos);
    ImGui::SetNextWindowSize(main->WorkSize);
    ImGui::Begin("##empty", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    const hv::shell::LayoutState state{panels_, hv::shell::OpenCommand::none};
    hv::shell::draw_window_layout(state, hv::ui::window_layout(area, {}), palette_, registry_);
    ImGui::End();
  }

 private:
  hv::shell::PanelToggles panels_;
  hv::ui::Palette palette_ = hv::ui::make_palette(false);
  hv::ui::AccessibilityRegistry registry_;
};

void BM_WindowBarsSketchTabSimulatedRemote(benchmark::State& bench) {
  hv::desktop::HeadlessWindow window;
  hv::shell::WorkbenchApp app(
      hv::shell::StartOptions("1-1", {"/opt/hv/bin/halvermoss-worker", {}}));
  app.active_tab = hv::shell::CommandTab::sketch;
  hv::session::testing::writable(app.session()).remote.endpoint = hv::remote::Simulated{};
  hv::session::testing::writable(app.session()).remote.connection = hv::remote::Connected{};
  EmptyLayoutApp empty;
  window.run_pass(app);
  window.run_pass(empty);
  hv::bench::time_beside(
      bench,
      [&] {
        window.advance_time(1.0 / 60);
        window.run_pass(app);
        benchmark::DoNotOptimize(window.draw_data());
      },
      [&] {
        window.advance_time(1.0 / 60);
        window.run_pass(empty);
        benchmark::DoNotOptimize(window.draw_data());
      });
}
BENCHMARK(BM_WindowBarsSketchTabSimulatedRemote)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace bench_window_bars
