// Which commands the demo sketch keeps of the dimensioned bracket's. Nothing here fails.
#pragma once

#include "workbench/sketch/commands.hpp"

namespace hv::sketch {

// False only for a command that adds a relation binding a circle's centre: the demo sketch
// types the bracket without its bores.
[[nodiscard]] bool keeps_demo_command(const SketchCommand& command);

}  // namespace hv::sketch
