// Capping of planar sections: the triangles that fill the region between a section's outer ring
// and its hole rings, over the section's own vertices (none added, moved or dropped, every ring
// edge kept as a triangle edge).
//
// cap_section fails with a failure kind: `invalid_output` for a section outside the limits of
// check_cap_input (cap_check.hpp); `invalid_solid` for a section that cannot be capped as one
// region (crossing, repeated or self-looping edges, coinciding vertices, a vertex on another
// edge, all vertices on one line, the outside to the left of the edge from vertex 0 to vertex 1,
// or a ring that does not close); `compute` when the triangulation gives up on the input.
#pragma once

#include <expected>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_section.hpp"

namespace hv::worker {

// The cap: every triangle counter-clockwise with its smallest index first, the list sorted. The
// same section gives the same list byte for byte. The count is not checked here; the output
// builders check the whole cap against its section.
[[nodiscard]] std::expected<std::vector<profiles::Triangle>, profiles::JobError> cap_section(
    const profiles::CapInput& section);

}  // namespace hv::worker
