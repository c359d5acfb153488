// The exact STEP text of a planar loft: built and normalised by build_planar_loft first, then
// written as a profile prism when every top point equals its bottom point, else face by face
// (one flat, possibly slanted, face per side, then the bottom and top caps).
//
// Errors (StepError): 24 a loft that build_planar_loft refuses (its LoftError in `detail`); 26 a
// height below 10 nm; 31 a side whose bottom or top edge is shorter than 10 nm (its side id); 22
// a corner that moves more than 10^6 times the height sideways (its corner id); the failures of
// operation_to_step for a straight prism. The other functions do not fail.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "compute/profiles/profile.hpp"
#include "compute/solids/planar_loft.hpp"
#include "compute/step/step_rings.hpp"

namespace hv::step {

// The version 1 profile of a loft whose tops equal its bottoms (bottom points and side ids in
// corner order, depth the height), else none.
[[nodiscard]] std::optional<profiles::Profile> loft_prism_profile(const solids::PlanarLoft& loft);

// The input digest of the profile operation of a straight loft, else the digest of
// "hv1/planar-loft/1", 0, the height, the count and per corner its ids and points.
[[nodiscard]] std::string hash_planar_loft(const solids::PlanarLoft& loft);

// The first (corner id, side id) of a corner closer than `distance_nm` to a side it is not on,
// at the bottom, at the top, or to either end corner at some height; none for distances of 0 or
// less.
[[nodiscard]] std::optional<NearPair> loft_near_pair(const solids::PlanarLoft& loft,
                                                     std::int64_t distance_nm);

[[nodiscard]] std::expected<StepExport, StepError> write_loft_step(const solids::PlanarLoft& loft);

}  // namespace hv::step
