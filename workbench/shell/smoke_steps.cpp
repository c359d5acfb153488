#include "workbench/shell/smoke_steps.hpp"

#include "workbench/smoke/smoke_driver.hpp"

namespace hv::shell {

// The smoke folder's names of the file windows' modes and answers follow the file flow's order.
static_assert(static_cast<int>(smoke::PathPromptMode::save_as_then_continue) ==
              static_cast<int>(PathWindowMode::save_as_then_continue));
static_assert(static_cast<int>(smoke::UnsavedPromptAction::open_other) ==
              static_cast<int>(PendingKind::open_other));
static_assert(static_cast<int>(smoke::UnsavedPromptAnswer::cancel) ==
              static_cast<int>(PromptAnswer::cancel));
static_assert(static_cast<int>(smoke::UnsavedPromptAction::quit) == static_cast<int>(PendingKind::quit));

void step_reference_demo(WorkbenchApp& app, desktop::WindowPass& pass, smoke::ReferenceDemo& demo) {
  AppSmokeHost host(app, pass);
  smoke::step_reference_demo(host, demo);
}

void run_smoke_driver(WorkbenchApp& app, desktop::WindowPass& pass) {
  AppSmokeHost host(app, pass);
  std::vector<std::pair<smoke::RunKind, smoke::SmokeRun*>> runs;
  for (const auto& [kind, run] : app.smoke_runs) runs.emplace_back(kind, run.get());
  smoke::run_smoke_driver(host, app.smoke_driver, runs);
}

}  // namespace hv::shell
