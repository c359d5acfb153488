/*
 * Turns profiles, stocks and curve boundaries into the operation that a job carries, choosing the
 * kind by what the input contains. A version 2 profile drops to version 1 when no slot needs the
 * newer form, and a stock whose cuts leave no floor becomes a profile with holes. The automatic
 * profile route and the stock route finish with check_bounds on the chosen operation; the curve
 * route relies on building its section instead.
 */
#include "compute/part_operations.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "compute/circle.hpp"
#include "compute/job_validation.hpp"
#include "compute/profile_v2_steps.hpp"
#include "platform/check.hpp"

namespace hv::compute {

Operation operation_for_profile_v2(ProfileV2 profile) {
  if (profile_v2_has_slot(profile)) {
    return make_operation<OperationKind::profile_v2>(std::move(profile));
  }
  // Without a slot the profile travels, is digested and is evaluated as a version 1 profile.
  const auto contour = [](ProfileBoundary&& boundary) {
    // The slot test has to come before any move out of the profile; std::get would throw on a
    // slot.
    HV_CHECK(boundary.as_slot() == nullptr, "checked for slots above");
    return std::get<Contour>(std::move(boundary));
  };
  Profile v1;
  v1.outer = contour(std::move(profile.outer));
  v1.holes.reserve(profile.holes.size());
  for (ProfileBoundary& hole : profile.holes) v1.holes.push_back(contour(std::move(hole)));
  v1.depth_nm = profile.depth_nm;
  return make_operation<OperationKind::profile>(std::move(v1));
}

std::expected<Operation, Failure> operation_for_profile_v2_auto(ProfileV2 profile) {
  Operation operation = profile.holes.size() > kHoleLimit
                            ? make_operation<OperationKind::profile_many>(std::move(profile))
                            : operation_for_profile_v2(std::move(profile));
  if (const auto failure = check_bounds(operation)) return std::unexpected(*failure);
  return operation;
}

std::optional<Operation> pocket_as_profile_operation(const PocketPlan& plan) {
  // all_of is true for an empty list, so a stock without cuts also becomes a plain profile.
  const bool no_floor = std::ranges::all_of(
      plan.cuts, [](const PocketCutPlan& cut) { return cut.floor_facing == FloorFacing::none; });
  if (!no_floor) return std::nullopt;
  // The plan only points at its stock, which must still be alive here.
  const Stock& stock = *plan.stock;
  ProfileV2 profile{.outer = stock.outer, .holes = {}, .depth_nm = stock.thickness_nm};
  profile.holes.reserve(stock.cuts.size());
  for (const Cut& cut : stock.cuts) profile.holes.push_back(cut.boundary);
  return operation_for_profile_v2(std::move(profile));
}

std::expected<Operation, Failure> pocket_operation_for_stock(const Stock& stock) {
  const auto plan = pocket_profile(stock);
  if (!plan) return std::unexpected(Failure::bounds);
  // A single cut with a floor gives no profile, and the whole stock then travels as a pocket
  // operation.
  std::optional<Operation> operation = pocket_as_profile_operation(*plan);
  if (!operation) operation = make_operation<OperationKind::pocket>(Stock(stock));
  if (const auto failure = check_bounds(*operation)) return std::unexpected(*failure);
  return std::move(*operation);
}

std::expected<Operation, CurvePrismError> operation_for_boundary(
    const curves::Boundary& boundary) {
  // The section is built only to learn whether the boundary is acceptable; the operation carries
  // the boundary alone.
  auto section = compute_curve_prism(boundary);
  if (!section) return std::unexpected(section.error());
  return make_operation<OperationKind::curve_prism>(PrismPart{boundary});
}

}  // namespace hv::compute
