#include "workbench/shell/smoke_steps.hpp"

#include <utility>
#include <vector>

#include "workbench/smoke/parts_smoke.hpp"
#include "workbench/smoke/smoke_driver.hpp"

namespace hv::shell {
namespace {

// The application object as the parts run sees it, for one logic pass.
class AppPartsSmokeHost final : public smoke::PartsSmokeHost {
 public:
  AppPartsSmokeHost(WorkbenchApp& app, desktop::WindowPass& pass) : app_(app), pass_(pass) {}
  library::PartsLibrary& parts_library() override { return app_.parts_library(); }
  library::LibraryPanelState& library_panels() override { return app_.library_panels; }
  bool parts_library_open() override { return app_.panels.parts_library; }
  void run_command(std::uint8_t id) override { (void)shell::run_command(app_, pass_, id); }

 private:
  WorkbenchApp& app_;
  desktop::WindowPass& pass_;
};

}  // namespace

// The smoke folder's names of the actions the Save changes? question waits for follow the file
// flow's order.
static_assert(static_cast<int>(smoke::UnsavedPromptAction::close) ==
              static_cast<int>(PendingKind::close));
static_assert(static_cast<int>(smoke::UnsavedPromptAction::quit) == static_cast<int>(PendingKind::quit));
static_assert(static_cast<int>(smoke::UnsavedPromptAction::open_other) ==
              static_cast<int>(PendingKind::open_other));

void step_reference_demo(WorkbenchApp& app, desktop::WindowPass& pass, smoke::ReferenceDemo& demo) {
  AppSmokeHost host(app, pass);
  smoke::step_reference_demo(host, demo);
}

void run_smoke_driver(WorkbenchApp& app, desktop::WindowPass& pass) {
  AppSmokeHost host(app, pass);
  std::vector<std::pair<smoke::RunKind, smoke::SmokeRun*>> runs;
  for (const auto& [kind, run] : app.smoke_runs) runs.emplace_back(kind, run.get());
  AppPartsSmokeHost parts_host(app, pass);
  std::optional<smoke::PartsSmoke> parts;
  if (app.parts_smoke) {
    parts.emplace(parts_host, *app.parts_smoke);
    runs.emplace_back(smoke::RunKind::parts, &*parts);
  }
  smoke::run_smoke_driver(host, app.smoke_driver, runs);
}

}  // namespace hv::shell
