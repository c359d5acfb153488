// What the logic pass runs of the smoke runs and the reference demo: one step of the demo's
// machine and one turn of the smoke driver, both over the application object as the smoke
// folder sees it.
#pragma once

#include "platform/desktop/window.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/smoke/reference_demo.hpp"

namespace hv::shell {

// One step of the demo, taken out of the application while it runs.
void step_reference_demo(WorkbenchApp& app, desktop::WindowPass& pass, smoke::ReferenceDemo& demo);

// Once per logic pass; returns at once when no smoke run was asked for.
void run_smoke_driver(WorkbenchApp& app, desktop::WindowPass& pass);

}  // namespace hv::shell
