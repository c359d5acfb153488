// Tests only: a headless workbench with the real local worker, in which a smoke test steps one
// scripted smoke run itself under the driver's gate, with a hook before every step and a host
// whose commands the test may follow with doctored changes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop/window.hpp"
#include "workbench/shell/smoke_steps.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/smoke/smoke_driver.hpp"

namespace hv::shell::testing {

inline StartOptions run_start() {
  StartOptions start("1-1", LocalWorkerSettings{HV_WORKER, std::chrono::seconds(10)});
  start.account = AccountSessionOnly{};
  return start;
}

// The application host, with a hook after every command it runs.
class HookedHost final : public AppSmokeHost {
 public:
  HookedHost(WorkbenchApp& app, desktop::WindowPass& pass,
             const std::function<void(WorkbenchApp&, std::uint8_t)>& after)
      : AppSmokeHost(app, pass), app_(app), after_(after) {}
  void run_command(std::uint8_t id) override {
    AppSmokeHost::run_command(id);
    if (after_) after_(app_, id);
  }

 private:
  WorkbenchApp& app_;
  const std::function<void(WorkbenchApp&, std::uint8_t)>& after_;
};

struct RunHarness {
  desktop::HeadlessWindow window;
  WorkbenchApp app{run_start()};
  // Before the step numbered by the argument.
  std::function<void(WorkbenchApp&, std::uint64_t)> before_step;
  std::function<void(WorkbenchApp&, std::uint8_t)> after_command;

  // Passes (a window pass, then one step unless the gate holds it back) until the run gives an
  // outcome; none after 20,000 passes.
  template <typename Run>
  std::optional<smoke::SmokeOutcome> run(Run& run, smoke::RunKind kind) {
    for (int i = 0; i < 20'000; ++i) {
      window.advance_time(0.02);
      (void)window.run_pass(app);
      desktop::WindowPass pass;
      HookedHost host(app, pass, after_command);
      if (!smoke::run_held_back(host, kind)) {
        if (before_step) before_step(app, run.next_step);
        if (auto outcome = run.step(host)) return outcome;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
  }
};

}  // namespace hv::shell::testing
