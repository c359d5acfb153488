#include "workbench/shell/smoke_steps.hpp"

namespace hv::shell {

void step_reference_demo(WorkbenchApp&, desktop::WindowPass&, smoke::ReferenceDemo&) {}

void run_smoke_driver(WorkbenchApp&, desktop::WindowPass&) {}

}  // namespace hv::shell
