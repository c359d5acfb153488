/*
 * Holds a smoke run's result in state shared between threads, ends the process when no result
 * comes in time, and turns the result into printed lines and an exit code. The application
 * publishes one report through a copy of the handle; the watchdog thread polls for it, and
 * start-up reads it once the window has closed.
 */
#include "workbench/shell/smoke.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace hv::shell {

SmokeHandle::SmokeHandle(std::chrono::seconds time_limit) : state_(std::make_shared<State>()) {
  state_->time_limit = time_limit;
}

// Test and store happen under one lock, so of two threads publishing at once exactly one gets
// true.
bool SmokeHandle::publish(SmokeReport report) const {
  std::lock_guard lock(state_->mutex);
  if (state_->report) return false;
  state_->report = std::move(report);
  return true;
}

bool SmokeHandle::has_report() const {
  std::lock_guard lock(state_->mutex);
  return state_->report.has_value();
}

// Returns a copy, so the caller can read the lines without holding the lock.
std::optional<SmokeReport> SmokeHandle::report() const {
  std::lock_guard lock(state_->mutex);
  return state_->report;
}

void run_smoke_watchdog(const SmokeHandle& handle, const WatchdogHooks& hooks) {
  const auto allowed = handle.time_limit() + std::chrono::seconds(15);
  // Fixed once on the steady clock. A 30 s limit gives 45 s from here, however long the single
  // sleeps take.
  const auto deadline = hooks.now() + allowed;
  for (;;) {
    if (hooks.now() >= deadline) {
      hooks.write_error(fmt::format(
          "smoke: FAIL, no result: the app stopped running after {} painted frame(s) in {} s\n",
          handle.painted_frames(), allowed.count()));
      hooks.exit_process(1);
      // Reached when the exit hook returns, as a scripted one does; without it the loop would
      // write the failure line again.
      return;
    }
    hooks.sleep(std::chrono::milliseconds(250));
    // Checked straight after the sleep and before the next deadline test, so a report that arrives
    // during the last sleep still counts.
    if (handle.has_report()) return;
  }
}

void start_smoke_watchdog(const SmokeHandle& handle) {
  // The thread captures its own copy of the handle, which keeps the shared state alive after the
  // caller has returned.
  std::thread([handle] {
    WatchdogHooks hooks{
        [] { return std::chrono::steady_clock::now(); },
        [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); },
        [](std::string_view text) {
          std::fwrite(text.data(), 1, text.size(), stderr);
          std::fflush(stderr);
        },
        [](int code) { std::_Exit(code); },
    };
    run_smoke_watchdog(handle, hooks);
  }).detach();
}

int finish_smoke_run(const SmokeHandle& handle, const std::function<void(std::string_view)>& out,
                     const std::function<void(std::string_view)>& err) {
  const auto report = handle.report();
  if (!report) {
    err("smoke: FAIL, the window closed before the demo finished\n");
    return 1;
  }
  for (const auto& line : report->lines) out(fmt::format("smoke: {}\n", line));
  if (report->occluded) {
    out("smoke: the window was occluded during part of the run; app logic kept running\n");
  }
  out(fmt::format("smoke: {} after {} painted frames and {} logic passes\n",
                  report->passed ? "PASS" : "FAIL", report->painted_frames, report->logic_passes));
  return report->passed ? 0 : 1;
}

}  // namespace hv::shell
