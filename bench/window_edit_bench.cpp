// What a user feels after OK on a depth edit, in the real window (run it on a display, such as
// scripts/xvfb's): the workbench with the built worker runs in its own event loop, a driver in
// its logic pass sets fixture A up, then opens Boss-Extrude1, types a depth and presses OK (the
// button's own handler) once per edit, and the clock stops when the first frame whose viewport
// shows the rebuilt solid has been drawn and shown (at the start of the pass right after it,
// which that frame asks for at once; a frame the loop dropped does not count). Beside each
// edit, after its frame, the bare worker round trip of the same job. Argument 0 switches the
// window's wake-up off, so that a reply waits for the loop's busy cadence as it did before the
// threads woke it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bench/driven_window.hpp"
#include "bench/worker_round_trip.hpp"
#include "compute/jobs/job.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/units.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEdits = 20;

using hv::bench::worker_round_trip;

double median_ms(std::vector<double> seconds) {
  return hv::bench::median(std::move(seconds)) * 1e3;
}

struct Figures {
  std::vector<double> edit_s;
  std::vector<double> worker_s;
  std::string failure;
};

// The workbench's window with the depth edits' driver around it.
class DrivenWorkbench final : public hv::bench::DrivenWindow {
 public:
  DrivenWorkbench(Figures& figures, bool wake) : DrivenWindow(figures.failure), figures_(figures) {
    if (!wake) app_.repaint_notifier().switch_off();
  }

  void logic_pass(hv::desktop::WindowPass& pass) override {
    if (stage_ == Stage::drawn) {
      if (pass.last_frame_dropped) {
        stage_ = Stage::waiting;
      } else {
        figures_.edit_s.push_back(std::chrono::duration<double>(Clock::now() - ok_at_).count());
        stage_ = Stage::shown;
      }
    }
    DrivenWindow::logic_pass(pass);
  }
  void frame_pass(hv::desktop::WindowPass& pass) override {
    DrivenWindow::frame_pass(pass);
    if (stage_ == Stage::waiting && shows_current()) {
      stage_ = Stage::drawn;
      pass.request_repaint();
    }
  }

 private:
  enum class Stage { probing, fixture, open_editor, press_ok, waiting, drawn, shown };

  void drive(hv::desktop::WindowPass& pass) override {
    hv::session::Session& s = app_.session();
    if (Clock::now() > give_up_) return fail(pass, "the run took more than 120 s");
    switch (stage_) {
      case Stage::probing: {
        if (!std::holds_alternative<hv::session::ProbeReady>(s.probe_state())) break;
        const auto width = hv::ui::parse_length_mm("40");
        const auto height = hv::ui::parse_length_mm("20");
        if (!width || !height || !s.edit(hv::sketch::part_edit::SetRectangle{*width, *height}) ||
            !s.edit(hv::session::edits::TypedDimension{hv::sketch::PartDimension::depth, "10"})) {
          return fail(pass, "fixture A must be accepted");
        }
        stage_ = Stage::fixture;
        break;
      }
      case Stage::fixture:
        if (shows_current()) stage_ = Stage::open_editor;
        break;
      case Stage::open_editor:
        hv::shell::edit_feature(app_, pass);
        stage_ = Stage::press_ok;
        break;
      case Stage::press_ok: {
        auto* editor = std::get_if<hv::shell::FeatureEditor>(&app_.open_command);
        if (editor == nullptr) return fail(pass, "Boss-Extrude1 did not open");
        deep_ = !deep_;
        editor->depth_text = deep_ ? "15" : "10";
        ok_at_ = Clock::now();
        hv::shell::accept_open_command(app_, pass);
        if (!s.pending_job()) return fail(pass, "the depth edit queued no job");
        job_ = hv::jobs::write_job(s.pending_job()->job);
        stage_ = Stage::waiting;
        // Nothing here asks for a wake-up: the reply has to wake the loop by itself.
        return;
      }
      case Stage::waiting:
      case Stage::drawn:
        return;
      case Stage::shown: {
        const auto t0 = Clock::now();
        if (!worker_round_trip(job_)) return fail(pass, "the worker must answer the job");
        figures_.worker_s.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (static_cast<int>(figures_.edit_s.size()) >= kEdits) {
          pass.close = true;
          return;
        }
        stage_ = Stage::open_editor;
        break;
      }
    }
    // The user's next step, a little later.
    pass.request_repaint_after(0.02);
  }

  Figures& figures_;
  Stage stage_ = Stage::probing;
  bool deep_ = false;
  Clock::time_point ok_at_;
  Clock::time_point give_up_ = Clock::now() + std::chrono::seconds(120);
  std::string job_;
};

void BM_DepthEditToPixelsInWindow(benchmark::State& state) {
  const bool wake = state.range(0) == 1;
  Figures figures;
  for (auto _ : state) {
    if (!hv::bench::run_driven_window(
            state, hv::shell::workbench_window_settings(),
            [&] { return std::make_unique<DrivenWorkbench>(figures, wake); }, figures.failure)) {
      return;
    }
    state.SetIterationTime(median_ms(figures.edit_s) / 1e3);
  }
  state.counters["edit_ms"] = median_ms(figures.edit_s);
  state.counters["worker_ms"] = median_ms(figures.worker_s);
  state.counters["edits"] = static_cast<double>(figures.edit_s.size());
}
BENCHMARK(BM_DepthEditToPixelsInWindow)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
