// The steps of the "profile_round" job: preparing the rounded section from a request, finishing
// a capped section into the reply's measured mesh, and checking a reply against a rebuilt
// section.
//
// Every refusal is a failure kind: `bounds` for a request that breaks its own ordering rules or
// whose rounding or meshing is refused (the CornerError or RoundMeshError is dropped), and
// `invalid_output` for a cap or reply that does not fit the section. The steps are deterministic,
// so every build of one request gives the same section byte for byte.
#pragma once

#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/corner.hpp"

namespace hv::solids {

// 1 to 512 fillets, their wall ids strictly ascending and each corner's two walls strictly
// ascending (byte order, a proper prefix first): the list rules of rounded-profile and stock jobs.
[[nodiscard]] bool fillets_strictly_ordered(std::span<const CornerFillet> fillets);

// fillets_strictly_ordered, then build_round_profile; any refusal is `bounds`.
[[nodiscard]] std::expected<profiles::ProfileSection, profiles::JobError> prepare_round_profile(
    const RoundPart& part);

// Rounds and meshes the request's profile without its ordering rules; no fillets, or any
// refusal of the rounding or the mesh, is `bounds`.
[[nodiscard]] std::expected<profiles::ProfileSection, profiles::JobError> build_round_profile(
    const RoundPart& part);

// The schema under which a rounded section is digested.
inline constexpr std::string_view kRoundSchema = "xy-profile-round-nm-v1";

// The reply for a section and its cap: the section's measure, its digest under kRoundSchema and
// the cap, once the cap passes check_cap_triangles (else `invalid_output`).
[[nodiscard]] std::expected<MeasuredMesh, profiles::JobError> finish_round_output(
    const profiles::ProfileSection& section, std::vector<profiles::Triangle> cap);

// Hands the rebuilt section back when the reply's triangle count, measure and digest fit it,
// else `invalid_output`. The reply's triangles are not examined here: the output check caps
// them against the section next.
[[nodiscard]] std::expected<profiles::ProfileSection, profiles::JobError>
check_profile_round_output(const MeasuredMesh& reply, profiles::ProfileSection section);

}  // namespace hv::solids
