// A typed part dimension applied to the part session's part: the length is parsed, applied as
// one part edit and noted in the session (which logs it and rebuilds a part with Boss-Extrude1).
//
// Errors: the edit's PartEditError; a text that is no length is InvalidLength with its
// LengthInputError. A refusal changes nothing and notes nothing.
#pragma once

#include <string_view>

#include "workbench/session/session.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::shell {

[[nodiscard]] sketch::PartEditResult set_part_dimension_text(session::Session& session,
                                                             sketch::PartDimension dimension,
                                                             std::string_view text);

}  // namespace hv::shell
