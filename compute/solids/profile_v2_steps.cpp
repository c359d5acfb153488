/*
 * Turns the general version 2 checks and builders into job steps by fixing their limits, here 32
 * holes and 4096 samples, and passes their errors on. The corner lookup admits more holes than the
 * job does and validates before it searches. rounded_corner_measure stands apart and works on a
 * measure alone, in wrapping 128-bit arithmetic.
 */
#include "compute/solids/profile_v2_steps.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "platform/check.hpp"

namespace hv::solids {

void hash_profile_v2_input(const profiles::ProfileV2& profile, platform::Sha256& hasher) {
  hash_profile_v2(profile, profiles::kProfileSchemaV2, hasher);
}

std::expected<void, profiles::ProfileError> validate_profile_v2(
    const profiles::ProfileV2& profile) {
  return profiles::validate_profile_v2_geometry(profiles::ProfileView::of(profile),
                                                profiles::kHoleLimit);
}

std::expected<void, profiles::ProfileError> check_profile_v2_bounds(
    const profiles::ProfileV2& profile) {
  const profiles::ProfileView view = profiles::ProfileView::of(profile);
  // The budget pass is enough when the outer boundary is a contour; an outer slot takes the full
  // build below, whose section is thrown away and whose error is kept.
  if (!view.outer_is_slot())
    return profiles::check_profile_v2_budget(view, profiles::kHoleLimit, profiles::kSampleBudget);
  // Only the build tests an outer slot's sampled outline for strict convexity and keeps every
  // hole inside it.
  const auto section =
      profiles::build_profile_v2_extrusion(view, profiles::kHoleLimit, profiles::kSampleBudget);
  if (!section) return std::unexpected(section.error());
  return {};
}

std::expected<profiles::ProfileSection, profiles::ProfileError> build_profile_v2(
    const profiles::ProfileV2& profile) {
  return profiles::build_profile_v2_extrusion(profiles::ProfileView::of(profile),
                                              profiles::kHoleLimit, profiles::kSampleBudget);
}

std::optional<profiles::JobError> check_profile_v2_output(const profiles::ProfileV2& profile,
                                                          const profiles::Extrusion& reply) {
  return profiles::check_profile_v2_output_core(profiles::ProfileView::of(profile), reply);
}

bool profile_v2_has_slot(const profiles::ProfileV2& profile) noexcept {
  return profile.outer.as_slot() != nullptr ||
         std::any_of(
             profile.holes.begin(), profile.holes.end(),
             [](const profiles::ProfileBoundary& hole) { return hole.as_slot() != nullptr; });
}

std::expected<BoundCorner, CornerError> find_profile_v2_corner(const profiles::ProfileV2& profile,
                                                               std::string_view wall_a,
                                                               std::string_view wall_b) {
  // The larger limit lets a corner be found in a profile of 33 to 512 holes, which the profile_v2
  // steps refuse. find_corner runs only after this validation has passed.
  const auto valid = profiles::validate_profile_v2_geometry(
      profiles::ProfileView::of(profile, profiles::kProfileSchemaV2), profiles::kManyHoleLimit);
  if (!valid) return std::unexpected(CornerError{corner_error::Profile{valid.error()}});
  return find_corner(profile, wall_a, wall_b);
}

void rounded_corner_measure(std::int64_t radius_nm, bool adds,
                            profiles::Measure& measure) noexcept {
  // Unsigned arithmetic: the terms are two's complement words, and wrapping is defined.
  const profiles::UInt128 r =
      static_cast<profiles::UInt128>(static_cast<profiles::Int128>(radius_nm));
  // A negative radius became 2^128 − |r| above, and its square modulo 2^128 is r² all the same, so
  // −1000 gives 1000000.
  const profiles::UInt128 square = r * r;
  const profiles::UInt128 s = adds ? square : profiles::UInt128{0} - square;
  auto& polygon = measure.polygon_twice_nm2.value;
  auto& diameters = measure.diameter_squared_nm2.value;
  // With radius 1000 and adds true, s is 1000000: the doubled polygon area grows by 2000000 and
  // the squared diameters shrink by 1000000, so the area gains about 1000000 − 785398 = 214602
  // nm².
  polygon = static_cast<profiles::Int128>(static_cast<profiles::UInt128>(polygon) + 2 * s);
  diameters = static_cast<profiles::Int128>(static_cast<profiles::UInt128>(diameters) - s);
}

}  // namespace hv::solids
