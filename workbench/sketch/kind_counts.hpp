// The count phrase of one entity kind in a sketch, as the sketch summary writes it. Nothing here
// fails: a kind the sketch lacks gives no phrase.
#pragma once

#include <optional>
#include <string>

#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// "1 rectangle", "3 circles"; none when the sketch has no entity of that kind.
[[nodiscard]] std::optional<std::string> kind_count_phrase(const PartSketch& sketch,
                                                           EntityKind kind);

}  // namespace hv::sketch
