// The state a smoke run shares with start-up and the watchdog, the watchdog itself, and the
// report lines printed after the window has closed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv::shell {

// The result of a smoke run, published once by the run before it closes the window.
struct SmokeReport {
  std::vector<std::string> lines;
  std::uint64_t painted_frames = 0;
  std::uint64_t logic_passes = 0;
  bool passed = false;
  bool occluded = false;  // the window was hidden during part of the run
};

// Shared by start-up, the watchdog thread and the application; copies share one state.
class SmokeHandle {
 public:
  explicit SmokeHandle(std::chrono::seconds time_limit);

  [[nodiscard]] std::chrono::seconds time_limit() const { return state_->time_limit; }

  // The frame pass overwrites the counter with its running count of painted frames.
  void set_painted_frames(std::uint64_t count) const {
    state_->painted_frames.store(count, std::memory_order_relaxed);
  }
  [[nodiscard]] std::uint64_t painted_frames() const {
    return state_->painted_frames.load(std::memory_order_relaxed);
  }

  // Stores the report and answers true; a second one replaces nothing (the first stays) and
  // answers false.
  bool publish(SmokeReport report) const;
  [[nodiscard]] bool has_report() const;
  [[nodiscard]] std::optional<SmokeReport> report() const;

 private:
  struct State {
    std::chrono::seconds time_limit;
    std::atomic<std::uint64_t> painted_frames{0};
    mutable std::mutex mutex;
    std::optional<SmokeReport> report;
  };
  std::shared_ptr<State> state_;
};

// What the watchdog needs of the world, so that tests can run it on a scripted clock.
struct WatchdogHooks {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<void(std::string_view)> write_error;
  std::function<void(int)> exit_process;  // does not return in the program
};

// The watchdog's loop: until a report is published, wake every 250 ms; when the time limit plus
// 15 s has passed, write the one failure line and end the process with exit code 1.
void run_smoke_watchdog(const SmokeHandle& handle, const WatchdogHooks& hooks);

// Starts run_smoke_watchdog on a detached thread with the real clock; it ends the process with
// std::_Exit, so no clean-up runs.
void start_smoke_watchdog(const SmokeHandle& handle);

// After the window has closed: the exit code of a smoke run and the lines it prints.
// No report: "smoke: FAIL, the window closed before the demo finished" on standard error, 1.
// A report: its lines, the occluded line when set and the PASS or FAIL line on standard output,
// then 0 for a pass and 1 otherwise.
int finish_smoke_run(const SmokeHandle& handle, const std::function<void(std::string_view)>& out,
                     const std::function<void(std::string_view)>& err);

}  // namespace hv::shell
