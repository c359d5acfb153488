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

#include "compute/corner.hpp"
#include "compute/failure.hpp"
#include "compute/job.hpp"
#include "compute/pocket_faces.hpp"
#include "compute/point.hpp"
#include "compute/prism_part.hpp"
#include "compute/profile.hpp"
#include "compute/profile_section.hpp"

namespace hv::worker {

// A version 1 profile: build_profile (any refusal `bounds`), the cap, the extrusion.
[[nodiscard]] std::expected<compute::Extrusion, compute::Failure> finish_profile(
    const compute::Profile& profile);

// A version 2 profile's section, already built: the cap, the extrusion.
[[nodiscard]] std::expected<compute::Extrusion, compute::Failure> finish_profile_v2(
    compute::ProfileSection section);

// A profile of many holes: build_profile_many (any refusal `bounds`), the cap, the measured mesh.
[[nodiscard]] std::expected<compute::MeasuredMesh, compute::Failure> finish_profile_many(
    const compute::ProfileV2& profile);

// A rounded profile: prepare_round_profile (its kind unchanged), the cap, the measured mesh.
[[nodiscard]] std::expected<compute::MeasuredMesh, compute::Failure> finish_profile_round(
    const compute::RoundPart& part);

// A curve prism: run_curve_prism (any refusal `bounds`), the cap, the prism mesh.
[[nodiscard]] std::expected<compute::PrismMesh, compute::Failure> finish_curve_prism(
    const compute::PrismPart& part);

// Caps the section of every face record in order; the first failure is the result.
[[nodiscard]] std::expected<std::vector<std::vector<compute::Triangle>>, compute::Failure>
cap_sections(std::span<const compute::FaceSection> records);

// The face sections of a pocket or stock: cap_sections, then build_pocket_output.
[[nodiscard]] std::expected<compute::VolumeMesh, compute::Failure> finish_pocket(
    compute::PocketSection section);

}  // namespace hv::worker
