// The job operation that evaluates a part, for the parts that more than one operation kind can
// express: the least demanding kind that holds it, so that equal parts travel, are digested and
// are evaluated alike.
//
// operation_for_profile_v2 and pocket_as_profile_operation do not fail; the others give the
// refusal of the family's own check or the job bounds check's failure kind.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "compute/jobs/job.hpp"
#include "compute/profiles/failure.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/stock.hpp"
#include "curves/resolved.hpp"

namespace hv::jobs {

// The operation that sends the profile: a version 1 `profile` with the same contours and depth
// when no boundary is a wire slot, else `profile_v2` with the profile unchanged.
[[nodiscard]] Operation operation_for_profile_v2(profiles::ProfileV2 profile);

// profile_many for 33 holes or more, else operation_for_profile_v2; then the job bounds check,
// whose failure comes back instead of the operation.
[[nodiscard]] std::expected<Operation, profiles::JobError> operation_for_profile_v2_auto(
    profiles::ProfileV2 profile);

// The profile operation of a plan whose cuts all go through: the outline with every cut boundary
// as a hole, the thickness as depth, sent as operation_for_profile_v2 sends it; none when a cut
// leaves a floor.
[[nodiscard]] std::optional<Operation> pocket_as_profile_operation(const solids::PocketPlan& plan);

// The operation that evaluates the stock: its plan must succeed (else `bounds`); a stock whose
// cuts all go through is a plain profile, any other a `pocket`; then the job bounds check of
// that operation.
[[nodiscard]] std::expected<Operation, profiles::JobError> pocket_operation_for_stock(
    const solids::Stock& stock);

// The job operation `curve_prism` of the boundary, when compute_curve_prism accepts it.
[[nodiscard]] std::expected<Operation, solids::CurvePrismError> operation_for_boundary(
    const curves::Boundary& boundary);

// The owner of each wall of a boundary: a circle's or slot's id for its walls, a drawn wall
// itself.
using WallOwners = std::map<std::string, std::string, std::less<>>;

// The version 2 profile of a boundary whose rings are all plain (solids::ring_is_plain), ring by
// ring in order: a polygon ring as a polygon with its walls as edge ids, a circle ring as a
// circle named by the owner of its first wall, a straight slot ring as a wire slot with its arc
// walls as the end walls, its line walls as the sides and "<end wall>.c" as the end centres'
// ids. None when a ring is not plain or a centre's id would be longer than 32 bytes.
[[nodiscard]] std::optional<profiles::ProfileV2> plain_profile_of(const curves::Boundary& boundary,
                                                                  const WallOwners& owners);

// plain_profile_of, then operation_for_profile_v2_auto; `bounds` when the boundary is not plain.
[[nodiscard]] std::expected<Operation, profiles::JobError> operation_for_plain_boundary(
    const curves::Boundary& boundary, const WallOwners& owners);

}  // namespace hv::jobs
