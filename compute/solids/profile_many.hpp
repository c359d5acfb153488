// The "profile_many" job (a version 2 profile of 33 to 512 holes and at most 32767 section
// vertices, answered with a measured mesh), the builders that pick the version 2 limits by hole
// count, and the wall id query of one boundary.
//
// Job steps fail with a failure kind: `bounds` for a profile of at most 32 holes or one the
// builder refuses under the many limits (its ProfileError is dropped), `invalid_output` for a cap
// or a reply that does not fit the rebuilt section. build_profile_v2_auto and
// validate_profile_many give the builder's or validation's ProfileError unchanged.
// boundary_has_wall_id and hash_profile_many_input do not fail.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/corner.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

// The schema of the job's input digest and of its section digest; the builders see the profile
// under "xy-profile-nm-v2" all the same.
inline constexpr std::string_view kProfileManySchema = "xy-profile-many-nm-v1";

// At most 32 holes is `bounds`; else the section under 512 holes and 32767 vertices, any refusal
// of it `bounds`. The job's bounds check is this function.
[[nodiscard]] std::expected<profiles::ProfileSection, profiles::JobError> build_profile_many(
    const profiles::ProfileV2& profile);

// The reply for a section and the worker's cap: `bounds` for at most 32 holes, the cap check's
// `invalid_output`, else the measure, the section digest and the cap.
[[nodiscard]] std::expected<MeasuredMesh, profiles::JobError> finish_profile_many_output(
    const profiles::ProfileSection& section, std::vector<profiles::Triangle> triangles);

// Rebuilds the section from the job and compares in this order: at most 32 holes or a refused
// rebuild (`bounds`); the triangle count V + 2H − 2, then the three measure terms, then the digest
// text byte for byte (`invalid_output`). The reply's triangles are not read. The rebuilt section.
[[nodiscard]] std::expected<profiles::ProfileSection, profiles::JobError> verify_profile_many_reply(
    const MeasuredMesh& reply, const profiles::ProfileV2& profile);

// The output check: verify_profile_many_reply, then the cap check of the reply's triangles.
[[nodiscard]] std::optional<profiles::JobError> check_profile_many_output(
    const MeasuredMesh& reply, const profiles::ProfileV2& profile);

// The full extrusion of a checked reply: verify_profile_many_reply, then the rebuilt section
// extruded with a copy of the reply's triangles (the cap check's failure).
[[nodiscard]] std::expected<profiles::Extrusion, profiles::JobError> extrusion_from_many_reply(
    const MeasuredMesh& reply, const profiles::ProfileV2& profile);

// The section under the limits of the profile's hole count (vertex_plan.hpp).
[[nodiscard]] std::expected<profiles::ProfileSection, profiles::ProfileError> build_profile_v2_auto(
    const profiles::ProfileV2& profile);

// The geometry under the many limits with no least hole count; no vertex budget.
[[nodiscard]] std::expected<void, profiles::ProfileError> validate_profile_many(
    const profiles::ProfileV2& profile);

// Appends the profile's canonical bytes under kProfileManySchema: the bytes of the job's digest.
void hash_profile_many_input(const profiles::ProfileV2& profile, platform::Sha256& hasher);

// True when the boundary carries a wall of exactly this id: a polygon edge id, a circle's id, a
// slot end's wall id or one of its sides. A slot end's centre id names no wall.
[[nodiscard]] bool boundary_has_wall_id(const profiles::ProfileBoundary& boundary,
                                        std::string_view id) noexcept;

}  // namespace hv::solids
