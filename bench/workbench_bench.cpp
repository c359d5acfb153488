#include <benchmark/benchmark.h>

#include <imgui.h>

#include "platform/window.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace {

// ImGui's own demo window, as a yardstick for one frame of a busy interface.
class DemoApp : public hv::platform::WindowApp {
 public:
  void logic_pass(hv::platform::WindowPass&) override {}
  void frame_pass(hv::platform::WindowPass&) override { ImGui::ShowDemoWindow(); }
};

// One headless pass of the workbench with its empty layout: logic pass, frame pass, render.
void BM_Workbench_EmptyLayoutFrame(benchmark::State& state) {
  hv::platform::HeadlessWindow window;
  hv::shell::WorkbenchApp app(
      hv::shell::StartOptions("1-1", {"/opt/hv/bin/halvermoss-worker", {}}));
  window.run_pass(app);
  for (auto _ : state) {
    window.advance_time(1.0 / 60);
    window.run_pass(app);
    benchmark::DoNotOptimize(window.draw_data());
  }
}
BENCHMARK(BM_Workbench_EmptyLayoutFrame);

void BM_Workbench_ImguiDemoFrame(benchmark::State& state) {
  hv::platform::HeadlessWindow window;
  DemoApp app;
  window.run_pass(app);
  for (auto _ : state) {
    window.advance_time(1.0 / 60);
    window.run_pass(app);
    benchmark::DoNotOptimize(window.draw_data());
  }
}
BENCHMARK(BM_Workbench_ImguiDemoFrame);

}  // namespace
