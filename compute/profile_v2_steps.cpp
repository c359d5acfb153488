/*
 * Runs the steps of a version 2 profile job under the ordinary hole limit and sample budget, from
 * hashing and validation to the build and the output check. Most are thin calls that wrap the
 * profile in a ProfileView and fix the limits for routines that the many-hole kind also uses.
 * Corner lookup and the change in measure from rounding a corner are here too.
 */
#include "compute/profile_v2_steps.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "compute/cap_check.hpp"
#include "compute/circle.hpp"
#include "compute/digest_encoding.hpp"
#include "compute/profile_validation.hpp"
#include "platform/check.hpp"

namespace hv::compute {

void hash_profile_v2_input(const ProfileV2& profile, platform::Sha256& hasher) {
  hash_profile_v2(profile, kProfileSchemaV2, hasher);
}

std::expected<void, ProfileError> validate_profile_v2(const ProfileV2& profile) {
  return validate_profile_v2_geometry(ProfileView::of(profile), kHoleLimit);
}

std::expected<void, ProfileError> check_profile_v2_bounds(const ProfileV2& profile) {
  const ProfileView view = ProfileView::of(profile);
  // Slots among the holes do not force a build; only the outer boundary decides which check runs.
  if (!view.outer_is_slot()) return check_profile_v2_budget(view, kHoleLimit, kSampleBudget);
  // Only the build tests an outer slot's sampled outline for strict convexity and keeps every
  // hole inside it.
  const auto section = build_profile_v2_extrusion(view, kHoleLimit, kSampleBudget);
  if (!section) return std::unexpected(section.error());
  return {};
}

std::expected<ProfileSection, ProfileError> build_profile_v2(const ProfileV2& profile) {
  return build_profile_v2_extrusion(ProfileView::of(profile), kHoleLimit, kSampleBudget);
}

std::optional<Failure> check_profile_v2_output(const ProfileV2& profile, const Extrusion& reply) {
  return check_profile_v2_output_core(ProfileView::of(profile), reply);
}

bool profile_v2_has_slot(const ProfileV2& profile) noexcept {
  return profile.outer.as_slot() != nullptr ||
         std::any_of(profile.holes.begin(), profile.holes.end(),
                     [](const ProfileBoundary& hole) { return hole.as_slot() != nullptr; });
}

std::expected<BoundCorner, CornerError> find_profile_v2_corner(const ProfileV2& profile,
                                                                std::string_view wall_a,
                                                                std::string_view wall_b) {
  // The larger hole limit lets corners be found in many-hole profiles too. find_corner runs only
  // after validation passes, and a validation error is returned wrapped as a CornerError.
  const auto valid =
      validate_profile_v2_geometry(ProfileView::of(profile, kProfileSchemaV2), kManyHoleLimit);
  if (!valid) return std::unexpected(CornerError{corner_error::Profile{valid.error()}});
  return find_corner(profile, wall_a, wall_b);
}

// Rounding swaps a square of side r for a quarter disc, changing the area by r² − πr²/4. With
// radius 10 and adds false, s is −100: the doubled polygon area falls by 200 and the squared
// diameters rise by 100, so the area changes by −100 + 25π, about −21.5. With adds true both signs
// flip. The depth is left alone.
void rounded_corner_measure(std::int64_t radius_nm, bool adds, Measure& measure) noexcept {
  // Unsigned arithmetic: the terms are two's complement words, and wrapping is defined.
  const UInt128 r = static_cast<UInt128>(static_cast<Int128>(radius_nm));
  const UInt128 square = r * r;
  const UInt128 s = adds ? square : UInt128{0} - square;
  auto& polygon = measure.polygon_twice_nm2.value;
  auto& diameters = measure.diameter_squared_nm2.value;
  polygon = static_cast<Int128>(static_cast<UInt128>(polygon) + 2 * s);
  diameters = static_cast<Int128>(static_cast<UInt128>(diameters) - s);
}

}  // namespace hv::compute
