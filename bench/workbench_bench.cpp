#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/event_log.hpp"
#include "workbench/ui/icons.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/style.hpp"

namespace {

// ImGui's own demo window, as a yardstick for one frame of a busy interface.
class DemoApp : public hv::desktop::WindowApp {
 public:
  void logic_pass(hv::desktop::WindowPass&) override {}
  void frame_pass(hv::desktop::WindowPass&) override { ImGui::ShowDemoWindow(); }
};

// Times one headless pass after another (logic pass, frame pass, render) of `app`.
void frames(benchmark::State& state, hv::desktop::HeadlessWindow& window,
            hv::desktop::WindowApp& app) {
  for (auto _ : state) {
    window.advance_time(1.0 / 60);
    window.run_pass(app);
    benchmark::DoNotOptimize(window.draw_data());
  }
}

// One headless pass of the workbench with its empty layout: logic pass, frame pass, render.
void BM_Workbench_EmptyLayoutFrame(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  hv::shell::WorkbenchApp app(
      hv::shell::StartOptions("1-1", {"/opt/hv/bin/halvermoss-worker", {}}));
  window.run_pass(app);
  frames(state, window, app);
}
BENCHMARK(BM_Workbench_EmptyLayoutFrame);

// The same pass with the command search open on "e", which matches more commands than it shows.
void BM_Workbench_CommandSearchFrame(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  hv::shell::WorkbenchApp app(
      hv::shell::StartOptions("1-1", {"/opt/hv/bin/halvermoss-worker", {}}));
  app.pop_up = hv::shell::CommandSearchPopUp{"e"};
  window.run_pass(app);
  frames(state, window, app);
}
BENCHMARK(BM_Workbench_CommandSearchFrame);

// The same pass with the Diagnostics drawer open and a full event log of 500 rows in it.
void BM_Workbench_DrawerAndFullLogFrame(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  hv::shell::WorkbenchApp app(
      hv::shell::StartOptions("1-1", {"/opt/hv/bin/halvermoss-worker", {}}));
  app.panels.diagnostics_drawer = true;
  auto& log = hv::session::testing::writable(app.session()).event_log;
  for (int i = 0; i < 500; ++i) {
    log.push_activity(static_cast<std::uint64_t>(i) * 1375, static_cast<hv::ui::EventKind>(i % 10),
                      std::nullopt,
                      "Rebuilt Boss-Extrude1 for revision " + std::to_string(i) +
                          " on the local worker; the result replaces the one on screen.");
  }
  window.run_pass(app);
  frames(state, window, app);
  state.counters["rows"] = static_cast<double>(log.entries().size());
}
BENCHMARK(BM_Workbench_DrawerAndFullLogFrame);

// The availability of all 46 commands on a busy state, as the command bar and the command
// search ask it every frame: a remote rebuild running on the simulated remote and a dialog
// open, with an extruded part.
void BM_Commands_AvailabilityAll46Busy(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  hv::shell::WorkbenchApp app(
      hv::shell::StartOptions("1-1", {"/opt/hv/bin/halvermoss-worker", std::chrono::seconds(10)}));
  auto& s = app.session();
  const auto state_of = [&s] { return hv::session::testing::writable(s); };
  state_of().remote.endpoint = hv::remote::Simulated{};
  state_of().remote.connection = hv::remote::Connected{};
  state_of().pending_job =
      hv::session::PendingJob{{}, hv::client::ComputeRoute::Simulated{}, 1,
                              0,  hv::session::JobRoute::remote,          std::nullopt};
  state_of().part.content.sketch.entities = {hv::sketch::Entity{1, hv::sketch::Point{}}};
  state_of().part.content.extrusion = hv::sketch::PartExtrusion{10000000};
  app.remote_window = hv::shell::RemoteWindow{hv::shell::RemoteWindowKind::remote_job_details};
  std::size_t refused = 0;
  for (auto _ : state) {
    for (int id = 0; id < hv::shell::kCommandCount; ++id) {
      auto reason = hv::shell::command_unavailable_reason(app, static_cast<hv::shell::CommandId>(id));
      refused += reason.has_value();
      benchmark::DoNotOptimize(reason);
    }
  }
  state.counters["refused"] = static_cast<double>(refused) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Commands_AvailabilityAll46Busy);

void BM_Workbench_ImguiDemoFrame(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  DemoApp app;
  window.run_pass(app);
  frames(state, window, app);
}
BENCHMARK(BM_Workbench_ImguiDemoFrame);

// A full event log and every icon in one frame: the rows wrap in a log area of the drawer's
// width at 1280 × 720.
class LogAndIconsApp : public hv::desktop::WindowApp {
 public:
  LogAndIconsApp() {
    hv::ui::apply_style();
    for (int i = 0; i < 500; ++i) {
      log_.push_activity(static_cast<std::uint64_t>(i) * 1375, static_cast<hv::ui::EventKind>(i % 10),
                         std::nullopt,
                         "Rebuilt Boss-Extrude1 for revision " + std::to_string(i) +
                             " on the local worker; the result replaces the one on screen.");
    }
  }
  void logic_pass(hv::desktop::WindowPass&) override {}
  void frame_pass(hv::desktop::WindowPass&) override {
    const auto palette = hv::ui::make_palette(false);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1280, 720});
    ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (int i = 0; i < hv::ui::kIconCount; ++i) {
      const float x = 8 + static_cast<float>(i) * 20;
      hv::ui::paint_icon(list, {x, 8, x + 18, 26}, static_cast<hv::ui::IconKind>(i),
                         palette[hv::ui::PaletteEntry::text], palette[hv::ui::PaletteEntry::accent]);
    }
    ImGui::SetCursorScreenPos({232, 40});
    ImGui::BeginChild("Event log", {628, 660}, false);
    hv::ui::draw_event_log_rows(log_, palette);
    ImGui::EndChild();
    ImGui::End();
  }

 private:
  hv::ui::EventLog log_;
};

void BM_Workbench_EventLogAndIconsFrame(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  LogAndIconsApp app;
  window.run_pass(app);
  frames(state, window, app);
}
BENCHMARK(BM_Workbench_EventLogAndIconsFrame);

}  // namespace
