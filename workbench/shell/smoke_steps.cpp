#include "workbench/shell/smoke_steps.hpp"

#include "workbench/smoke/smoke_driver.hpp"

namespace hv::shell {

void step_reference_demo(WorkbenchApp& app, desktop::WindowPass& pass, smoke::ReferenceDemo& demo) {
  AppSmokeHost host(app, pass);
  smoke::step_reference_demo(host, demo);
}

void run_smoke_driver(WorkbenchApp& app, desktop::WindowPass& pass) {
  AppSmokeHost host(app, pass);
  std::vector<std::pair<smoke::RunKind, smoke::SmokeRun*>> runs;
  if (app.collab_smoke) runs.emplace_back(smoke::RunKind::collaboration, &*app.collab_smoke);
  smoke::run_smoke_driver(host, app.smoke_driver, runs);
}

}  // namespace hv::shell
