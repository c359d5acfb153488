/*
 * Builds, finishes and checks extrusions of profiles with more than kHoleLimit holes. A section is
 * built from the profile, triangles are attached to it by finish_profile_many_output, and a reply
 * is later verified by building the section again and comparing. Digests on both sides use
 * kProfileManySchema, so they agree only if the schema and the encoding stay the same in both
 * places. The remaining functions build or validate a profile of any accepted hole count, hash it,
 * or look up a wall id.
 */
#include "compute/solids/profile_many.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/profiles/vertex_plan.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/profile_v2_steps.hpp"

namespace hv::solids {

namespace {

std::expected<profiles::ProfileSection, profiles::ProfileError> build_many_section(
    const profiles::ProfileV2& profile) {
  return profiles::build_profile_v2_extrusion(
      profiles::ProfileView::of(profile), profiles::kManyHoleLimit, profiles::kManySampleBudget);
}

}  // namespace

std::expected<profiles::ProfileSection, profiles::JobError> build_profile_many(
    const profiles::ProfileV2& profile) {
  // Profiles with kHoleLimit holes or fewer are refused here, however valid; build_profile_v2_auto
  // takes those as well.
  if (profile.holes.size() <= profiles::kHoleLimit)
    return std::unexpected(profiles::JobError::bounds);
  auto section = build_many_section(profile);
  // Every ProfileError becomes the single code bounds; a caller that needs the reason can use
  // validate_profile_many or build_profile_v2_auto.
  if (!section) return std::unexpected(profiles::JobError::bounds);
  return std::move(*section);
}

std::expected<MeasuredMesh, profiles::JobError> finish_profile_many_output(
    const profiles::ProfileSection& section, std::vector<profiles::Triangle> triangles) {
  // The section arrives as an argument and may not come from build_profile_many, so the hole count
  // is checked again.
  if (section.holes <= profiles::kHoleLimit) return std::unexpected(profiles::JobError::bounds);
  if (const auto refused = profiles::check_cap_triangles(section.cap_input(), triangles)) {
    return std::unexpected(*refused);
  }
  return MeasuredMesh{section.measure, section_sha256(section, kProfileManySchema),
                      std::move(triangles)};
}

// Compares the triangle count, the measure and the digest with a section rebuilt from the profile,
// and returns that section for further use. It does not look at the individual triangles;
// check_profile_many_output does that afterwards.
std::expected<profiles::ProfileSection, profiles::JobError> verify_profile_many_reply(
    const MeasuredMesh& reply, const profiles::ProfileV2& profile) {
  auto section = build_profile_many(profile);
  if (!section) return std::unexpected(section.error());
  // T + 2 = V + 2H keeps both sides non-negative for any count a reply carries.
  if (reply.triangles.size() + 2 != section->vertices.size() + 2 * section->holes) {
    // As an example of the count, a square with 100 holes of 32 vertices has V = 3204, so T must
    // be 3204 + 200 − 2 = 3402.
    return std::unexpected(profiles::JobError::invalid_output);
  }
  const profiles::Measure& m = section->measure;
  // The measure must match exactly, with no tolerance, as both sides derive it from the same
  // profile.
  if (reply.measure.polygon_twice_nm2 != m.polygon_twice_nm2 ||
      reply.measure.diameter_squared_nm2 != m.diameter_squared_nm2 ||
      reply.measure.depth_nm != m.depth_nm) {
    return std::unexpected(profiles::JobError::invalid_output);
  }
  if (reply.section_sha256 != section_sha256(*section, kProfileManySchema)) {
    return std::unexpected(profiles::JobError::invalid_output);
  }
  return std::move(*section);
}

std::optional<profiles::JobError> check_profile_many_output(const MeasuredMesh& reply,
                                                            const profiles::ProfileV2& profile) {
  const auto section = verify_profile_many_reply(reply, profile);
  if (!section) return section.error();
  // An empty result means the reply passed; otherwise the refusal of the triangle check is
  // returned unchanged.
  return profiles::check_cap_triangles(section->cap_input(), reply.triangles);
}

std::expected<profiles::Extrusion, profiles::JobError> extrusion_from_many_reply(
    const MeasuredMesh& reply, const profiles::ProfileV2& profile) {
  const auto section = verify_profile_many_reply(reply, profile);
  if (!section) return std::unexpected(section.error());
  // The geometry comes from the rebuilt section; the reply supplies only the triangles.
  return profiles::Extrusion::from_profile(*section, reply.triangles);
}

std::expected<profiles::ProfileSection, profiles::ProfileError> build_profile_v2_auto(
    const profiles::ProfileV2& profile) {
  // The hole count selects both limits together, so small and large profiles go through one call,
  // and the ProfileError is kept.
  const profiles::ProfileLimits limits = profiles::profile_v2_limits(profile.holes.size());
  return profiles::build_profile_v2_extrusion(profiles::ProfileView::of(profile), limits.hole_limit,
                                              limits.sample_budget);
}

std::expected<void, profiles::ProfileError> validate_profile_many(
    const profiles::ProfileV2& profile) {
  return profiles::validate_profile_v2_geometry(profiles::ProfileView::of(profile),
                                                profiles::kManyHoleLimit);
}

void hash_profile_many_input(const profiles::ProfileV2& profile, platform::Sha256& hasher) {
  hash_profile_v2(profile, kProfileManySchema, hasher);
}

// A slot has four walls, two ends and two sides, and is tested first because std::get below would
// throw on it, which ends the program in a noexcept function. A polygon matches by any of its edge
// ids, a circle by its single id.
bool boundary_has_wall_id(const profiles::ProfileBoundary& boundary, std::string_view id) noexcept {
  if (const profiles::WireSlot* slot = boundary.as_slot()) {
    return slot->ends[0].wall_id == id || slot->ends[1].wall_id == id || slot->sides[0] == id ||
           slot->sides[1] == id;
  }
  const profiles::Contour& contour = std::get<profiles::Contour>(boundary);
  if (const auto* polygon = std::get_if<profiles::Polygon>(&contour)) {
    return std::ranges::find(polygon->edge_ids, id) != polygon->edge_ids.end();
  }
  return std::get<profiles::Circle>(contour).id == id;
}

}  // namespace hv::solids
