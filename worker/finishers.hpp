// The finishers of the operation families whose sections the worker caps: each builds the
// section from the operation (or takes the section the dispatcher built), caps it with
// cap_section and hands the triangles to the family's output builder, which checks them against
// the section and completes the payload.
//
// A finisher stops at its first failure, and nothing built before it survives. Failure kinds:
// `bounds` for every refusal of the profile, profile_many and curve prism builders (their own
// reasons are dropped); the kind that prepare_round_profile gives, unchanged; then cap_section's
// `invalid_output`, `invalid_solid` or `compute`; then the output builder's `bounds` (a depth out
// of range, a profile_many of 32 holes or fewer) or `invalid_output` (a cap that fails
// check_cap_triangles).
#pragma once

#include <expected>
#include <span>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/pocket_faces.hpp"
#include "compute/solids/prism_part.hpp"

namespace hv::worker {

// A version 1 profile: build_profile (any refusal `bounds`), the cap, the extrusion.
[[nodiscard]] std::expected<profiles::Extrusion, profiles::JobError> finish_profile(
    const profiles::Profile& profile);

// A version 2 profile's section, already built: the cap, the extrusion.
[[nodiscard]] std::expected<profiles::Extrusion, profiles::JobError> finish_profile_v2(
    profiles::ProfileSection section);

// A profile of many holes: build_profile_many (any refusal `bounds`), the cap, the measured mesh.
[[nodiscard]] std::expected<solids::MeasuredMesh, profiles::JobError> finish_profile_many(
    const profiles::ProfileV2& profile);
// The same for a section already built by build_profile_many.
[[nodiscard]] std::expected<solids::MeasuredMesh, profiles::JobError> finish_profile_many(
    const profiles::ProfileSection& section);

// A rounded profile: prepare_round_profile (its kind unchanged), the cap, the measured mesh.
[[nodiscard]] std::expected<solids::MeasuredMesh, profiles::JobError> finish_profile_round(
    const solids::RoundPart& part);

// A curve prism: run_curve_prism (any refusal `bounds`), the cap, the prism mesh.
[[nodiscard]] std::expected<solids::PrismMesh, profiles::JobError> finish_curve_prism(
    const solids::PrismPart& part);
// The same for a section already computed.
[[nodiscard]] std::expected<solids::PrismMesh, profiles::JobError> finish_curve_prism(
    const solids::CurvePrismSection& section);

// Caps the section of every face record in order; the first failure is the result.
[[nodiscard]] std::expected<std::vector<std::vector<profiles::Triangle>>, profiles::JobError>
cap_sections(std::span<const solids::FaceSection> records);

// The face sections of a pocket or stock: cap_sections, then build_pocket_output.
[[nodiscard]] std::expected<solids::VolumeMesh, profiles::JobError> finish_pocket(
    solids::PocketSection section);

}  // namespace hv::worker
