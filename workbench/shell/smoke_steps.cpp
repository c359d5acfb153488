#include "workbench/shell/smoke_steps.hpp"

#include "workbench/smoke/smoke_driver.hpp"

namespace hv::shell {

// The smoke folder's names of the actions the Save changes? question waits for follow the file
// flow's order.
static_assert(static_cast<int>(smoke::UnsavedPromptAction::close) ==
              static_cast<int>(PendingKind::close));
static_assert(static_cast<int>(smoke::UnsavedPromptAction::quit) == static_cast<int>(PendingKind::quit));
static_assert(static_cast<int>(smoke::UnsavedPromptAction::open_other) ==
              static_cast<int>(PendingKind::open_other));

void run_smoke_driver(WorkbenchApp& app, desktop::WindowPass& pass) {
  AppSmokeHost host(app, pass);
  app.smoke_driver().step(host);
}

}  // namespace hv::shell
