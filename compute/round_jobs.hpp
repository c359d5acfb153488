// The steps of the "profile_round" job: preparing the rounded section from a request.
//
// Every refusal is a failure kind: `bounds` for a request that breaks its own ordering rules or
// whose rounding or meshing is refused (the CornerError or RoundMeshError is dropped). The steps
// are deterministic, so every build of one request gives the same section byte for byte.
#pragma once

#include <expected>

#include "compute/corner.hpp"
#include "compute/failure.hpp"
#include "compute/profile_section.hpp"

namespace hv::compute {

// 1 to 512 fillets, their wall ids strictly ascending, each corner's walls strictly ascending,
// then build_round_profile; any refusal is `bounds`.
[[nodiscard]] std::expected<ProfileSection, Failure> prepare_round_profile(const RoundPart& part);

// Rounds and meshes the request's profile without its ordering rules; no fillets, or any
// refusal of the rounding or the mesh, is `bounds`.
[[nodiscard]] std::expected<ProfileSection, Failure> build_round_profile(const RoundPart& part);

}  // namespace hv::compute
