// The sentences of the shared profile check's refusals, in the sketch's own names.
//
// `render_profile_problem` names the loop and the edges a refusal points at and says which limit
// was passed; an edge or loop index past the end of the list adds nothing to the highlights.
// Nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compute/profiles/profile_error.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// The names of the distinct entities of the loop's edges, in increasing number, joined with
// "and" (L1, L2, L3 and L4; R2; C5); "a loop" when the index is past the end.
[[nodiscard]] std::string loop_name(const std::vector<LoopMembers>& loops, std::size_t index,
                                    const PartSketch& sketch);

// `loops` is the outer loop and then the holes, as sketch_profile orders them; `stage` 1 for
// the shared profile check, 2 for the bounds check.
[[nodiscard]] SketchProblem render_profile_problem(const PartSketch& sketch,
                                                   const std::vector<LoopMembers>& loops,
                                                   std::uint8_t stage,
                                                   const profiles::ProfileError& error);

}  // namespace hv::sketch
