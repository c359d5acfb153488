/*
 * Builds, finishes and checks the jobs for profiles with more holes than kHoleLimit, whose reply
 * holds triangles, a measure and a section digest rather than a whole extrusion. One side builds
 * the section and passes it with its triangles to finish_profile_many_output. The other rebuilds
 * the section from its own profile and accepts the reply only where the two agree. Both digests
 * are taken under kProfileManySchema, without which they could not be compared.
 */
#include "compute/profile_many.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "compute/cap_check.hpp"
#include "compute/circle.hpp"
#include "compute/digest_encoding.hpp"
#include "compute/profile_v2_steps.hpp"
#include "compute/profile_validation.hpp"
#include "compute/vertex_plan.hpp"

namespace hv::compute {

namespace {

std::expected<ProfileSection, ProfileError> build_many_section(const ProfileV2& profile) {
  return build_profile_v2_extrusion(ProfileView::of(profile), kManyHoleLimit, kManySampleBudget);
}

}  // namespace

std::expected<ProfileSection, Failure> build_profile_many(const ProfileV2& profile) {
  // This kind has a lower limit too: a profile that fits the ordinary hole limit is refused, while
  // the build enforces the upper one.
  if (profile.holes.size() <= kHoleLimit) return std::unexpected(Failure::bounds);
  auto section = build_many_section(profile);
  // The detailed ProfileError is dropped here, so callers see every build failure as bounds.
  if (!section) return std::unexpected(Failure::bounds);
  return std::move(*section);
}

std::expected<MeasuredMesh, Failure> finish_profile_many_output(const ProfileSection& section,
                                                                std::vector<Triangle> triangles) {
  // A section can also come from a builder without the lower limit, such as build_profile_v2_auto,
  // so the hole count is tested again.
  if (section.holes <= kHoleLimit) return std::unexpected(Failure::bounds);
  if (const auto refused = check_cap_triangles(section.cap_input(), triangles)) {
    return std::unexpected(*refused);
  }
  return MeasuredMesh{section.measure, section_sha256(section, kProfileManySchema),
                      std::move(triangles)};
}

// Compares the triangle count, the measure and the digest, but does not look at the triangles
// themselves. A caller that needs a valid cap runs check_cap_triangles on the returned section, as
// check_profile_many_output does.
std::expected<ProfileSection, Failure> verify_profile_many_reply(const MeasuredMesh& reply,
                                                                 const ProfileV2& profile) {
  auto section = build_profile_many(profile);
  if (!section) return std::unexpected(section.error());
  // T + 2 = V + 2H keeps both sides non-negative for any count a reply carries.
  if (reply.triangles.size() + 2 != section->vertices.size() + 2 * section->holes) {
    // With V = 164 and H = 40 the reply needs 242 triangles, since 242 + 2 = 164 + 80.
    return std::unexpected(Failure::invalid_output);
  }
  const Measure& m = section->measure;
  if (reply.measure.polygon_twice_nm2 != m.polygon_twice_nm2 ||
      reply.measure.diameter_squared_nm2 != m.diameter_squared_nm2 ||
      reply.measure.depth_nm != m.depth_nm) {
    return std::unexpected(Failure::invalid_output);
  }
  // Different sections can share an area and a depth, so equal measures do not settle the matter
  // and the digest is compared as well.
  if (reply.section_sha256 != section_sha256(*section, kProfileManySchema)) {
    return std::unexpected(Failure::invalid_output);
  }
  return std::move(*section);
}

std::optional<Failure> check_profile_many_output(const MeasuredMesh& reply,
                                                 const ProfileV2& profile) {
  const auto section = verify_profile_many_reply(reply, profile);
  if (!section) return section.error();
  return check_cap_triangles(section->cap_input(), reply.triangles);
}

std::expected<Extrusion, Failure> extrusion_from_many_reply(const MeasuredMesh& reply,
                                                            const ProfileV2& profile) {
  const auto section = verify_profile_many_reply(reply, profile);
  if (!section) return std::unexpected(section.error());
  return Extrusion::from_profile(*section, reply.triangles);
}

std::expected<ProfileSection, ProfileError> build_profile_v2_auto(const ProfileV2& profile) {
  // The hole count selects the hole limit and the sample budget together, so one call serves
  // profiles on both sides of kHoleLimit.
  const ProfileLimits limits = profile_v2_limits(profile.holes.size());
  return build_profile_v2_extrusion(ProfileView::of(profile), limits.hole_limit,
                                    limits.sample_budget);
}

std::expected<void, ProfileError> validate_profile_many(const ProfileV2& profile) {
  return validate_profile_v2_geometry(ProfileView::of(profile), kManyHoleLimit);
}

void hash_profile_many_input(const ProfileV2& profile, platform::Sha256& hasher) {
  hash_profile_v2(profile, kProfileManySchema, hasher);
}

bool boundary_has_wall_id(const ProfileBoundary& boundary, std::string_view id) noexcept {
  if (const WireSlot* slot = boundary.as_slot()) {
    return slot->ends[0].wall_id == id || slot->ends[1].wall_id == id || slot->sides[0] == id ||
           slot->sides[1] == id;
  }
  // Slots have returned by now. On a slot std::get would throw, and in a noexcept function that
  // ends the program.
  const Contour& contour = std::get<Contour>(boundary);
  if (const auto* polygon = std::get_if<Polygon>(&contour)) {
    return std::ranges::find(polygon->edge_ids, id) != polygon->edge_ids.end();
  }
  return std::get<Circle>(contour).id == id;
}

}  // namespace hv::compute
