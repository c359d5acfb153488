// The job steps of version 2 profiles: the settings of the "profile_v2" operation (schema
// "xy-profile-nm-v2", at most 32 holes, a sample budget of 4096) handed to the general profile
// checks and builders, a corner lookup and the measure terms of a rounded corner.
//
// The checks and the builder report the ProfileError of profile validation and building
// unchanged; the job checks turn it into the failure kind `bounds`. The output check gives
// `bounds` for a profile that cannot be rebuilt and `invalid_output` for a reply that differs.
// The corner lookup gives a CornerError. profile_v2_has_slot and rounded_corner_measure do not
// fail.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/measure.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/corner_binding.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

// Appends the profile's canonical bytes under "xy-profile-nm-v2" to a running digest.
void hash_profile_v2_input(const profiles::ProfileV2& profile, platform::Sha256& hasher);

// The geometry of the profile with at most 32 holes; no sample budget.
[[nodiscard]] std::expected<void, profiles::ProfileError> validate_profile_v2(
    const profiles::ProfileV2& profile);

// Whether the profile may be evaluated. An outer contour is checked with the budget pass (32
// holes, 4096 samples); an outer slot is built in full, so that the strict convexity of its
// sampled outline and the clearance of every hole from it are tested too.
[[nodiscard]] std::expected<void, profiles::ProfileError> check_profile_v2_bounds(
    const profiles::ProfileV2& profile);

// The section of the profile, built with at most 32 holes and 4096 samples.
[[nodiscard]] std::expected<profiles::ProfileSection, profiles::ProfileError> build_profile_v2(
    const profiles::ProfileV2& profile);

// Rebuilds the section and compares the worker's extrusion with it: none when equal, `bounds`
// when the profile cannot be built, else `invalid_output`.
[[nodiscard]] std::optional<profiles::JobError> check_profile_v2_output(
    const profiles::ProfileV2& profile, const profiles::Extrusion& reply);

// True when the outer boundary or any hole is a wire slot.
[[nodiscard]] bool profile_v2_has_slot(const profiles::ProfileV2& profile) noexcept;

// The corner joining the two walls, after validating the profile with up to 512 holes: the
// validation's ProfileError as CornerError Profile, or the answer of find_corner.
[[nodiscard]] std::expected<BoundCorner, CornerError> find_profile_v2_corner(
    const profiles::ProfileV2& profile, std::string_view wall_a, std::string_view wall_b);

// Corrects `measure` for one rounded right-angled corner of radius `radius_nm`: with s = r²
// (negated when `adds` is false), polygon_twice_nm2 grows by 2·s and diameter_squared_nm2 shrinks
// by s, so the area changes by ±r²·(1 − π/4). The terms wrap at 128 bits rather than overflow.
void rounded_corner_measure(std::int64_t radius_nm, bool adds, profiles::Measure& measure) noexcept;

}  // namespace hv::solids
