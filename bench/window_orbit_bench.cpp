// Orbiting the part in the real window (run it on a display, such as scripts/xvfb's): the
// workbench opens at the benchmark's size, a driver makes the part a disc 40 mm across and 10 mm
// deep (a mesh from the worker, drawn by the rasteriser) and, once the solid is on screen, turns the camera by one orbit step in every logic pass and asks for the next pass at
// once. A step is one pass of the loop: the turn, the frame (rasterising, the texture upload, the
// window's drawing) and the swap; the figure is the median time from one step to the next.
// Beside it, the solid image's own time (rasterising and upload) of the same steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bench/driven_window.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/viewport/camera.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmSteps = 10;
constexpr int kSteps = 80;
constexpr double kYawStepDeg = 0.8;

using hv::bench::median;

struct OrbitFigures {
  std::vector<double> step_ms;
  std::vector<double> image_ms;
  int viewport_width = 0;
  int viewport_height = 0;
  std::string failure;
};

class OrbitingWorkbench final : public hv::bench::DrivenWindow {
 public:
  explicit OrbitingWorkbench(OrbitFigures& figures)
      : DrivenWindow(figures.failure), figures_(figures) {}

  void frame_pass(hv::desktop::WindowPass& pass) override {
    DrivenWindow::frame_pass(pass);
    if (orbiting_ && app_.view.last_render_ms && steps_ > kWarmSteps) {
      figures_.image_ms.push_back(*app_.view.last_render_ms);
    }
  }

 private:
  void drive(hv::desktop::WindowPass& pass) override {
    hv::session::Session& s = app_.session();
    if (Clock::now() > give_up_) {
      return fail(pass, "the run took more than 120 s (fixture " + std::to_string(fixture_set_) +
                            ", orbiting " + std::to_string(orbiting_) + ", steps " +
                            std::to_string(steps_) + ", displayed " +
                            std::to_string(app_.session().displayed().has_value()) + ", kind " +
                            std::to_string(static_cast<int>(app_.view.shown.kind)) + ", current " +
                            std::to_string(app_.view.shown.current) + ", cache " +
                            std::to_string(app_.view.raster_cache.has_value()) + ")");
    }
    if (!orbiting_) {
      if (!fixture_set_) {
        if (std::holds_alternative<hv::session::ProbeReady>(s.probe_state())) {
          hv::sketch::PartSketch disc;
          disc.entities.push_back({1, hv::sketch::Circle{{0, 0}, 40'000'000}});
          disc.last_id = 1;
          if (!s.edit(hv::sketch::part_edit::ReplaceSketch{disc}) ||
              !s.edit(
                  hv::session::edits::TypedDimension{hv::sketch::PartDimension::depth, "10"})) {
            return fail(pass, "the disc must be accepted");
          }
          fixture_set_ = true;
        }
      } else if (shows_current() && app_.view.raster_cache) {
        orbiting_ = true;
        last_step_ = Clock::now();
      }
      pass.request_repaint_after(0.01);
      return;
    }
    const Clock::time_point now = Clock::now();
    if (steps_ > kWarmSteps) {
      figures_.step_ms.push_back(
          std::chrono::duration<double, std::milli>(now - last_step_).count());
    }
    last_step_ = now;
    if (static_cast<int>(figures_.step_ms.size()) >= kSteps) {
      const hv::ui::Rect rect = app_.view.rect;
      figures_.viewport_width = static_cast<int>(rect.width());
      figures_.viewport_height = static_cast<int>(rect.height());
      pass.close = true;
      return;
    }
    hv::viewport::orbit_camera(app_.view.camera, kYawStepDeg, 0);
    ++steps_;
    pass.request_repaint();
  }

  OrbitFigures& figures_;
  bool fixture_set_ = false;
  bool orbiting_ = false;
  int steps_ = 0;
  Clock::time_point last_step_;
  Clock::time_point give_up_ = Clock::now() + std::chrono::seconds(120);
};

void BM_OrbitStepInWindow(benchmark::State& state, int width, int height) {
  hv::desktop::WindowSettings settings = hv::shell::workbench_window_settings();
  settings.width = width;
  settings.height = height;
  OrbitFigures figures;
  for (auto _ : state) {
    if (!hv::bench::run_driven_window(
            state, settings, [&] { return std::make_unique<OrbitingWorkbench>(figures); },
            figures.failure)) {
      return;
    }
    state.SetIterationTime(median(figures.step_ms) / 1e3);
  }
  state.counters["step_ms"] = median(figures.step_ms);
  state.counters["image_ms"] = median(figures.image_ms);
  state.counters["steps"] = static_cast<double>(figures.step_ms.size());
  state.SetLabel("viewport " + std::to_string(figures.viewport_width) + "x" +
                 std::to_string(figures.viewport_height) + " pt");
}
// The window maximised on the display's 1920 × 1080 screen, and at its default size.
BENCHMARK_CAPTURE(BM_OrbitStepInWindow, 1920x1080, 1920, 1080)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OrbitStepInWindow, 1280x720, 1280, 720)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
