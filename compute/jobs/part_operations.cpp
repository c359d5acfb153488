#include "compute/jobs/part_operations.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "platform/check.hpp"

namespace hv::jobs {

Operation operation_for_profile_v2(profiles::ProfileV2 profile) {
  if (solids::profile_v2_has_slot(profile)) {
    return make_operation<OperationKind::profile_v2>(std::move(profile));
  }
  // Without a slot the profile travels, is digested and is evaluated as a version 1 profile.
  const auto contour = [](profiles::ProfileBoundary&& boundary) {
    HV_CHECK(boundary.as_slot() == nullptr, "checked for slots above");
    return std::get<profiles::Contour>(std::move(boundary));
  };
  profiles::Profile v1;
  v1.outer = contour(std::move(profile.outer));
  v1.holes.reserve(profile.holes.size());
  for (profiles::ProfileBoundary& hole : profile.holes)
    v1.holes.push_back(contour(std::move(hole)));
  v1.depth_nm = profile.depth_nm;
  return make_operation<OperationKind::profile>(std::move(v1));
}

std::expected<Operation, profiles::JobError> operation_for_profile_v2_auto(
    profiles::ProfileV2 profile) {
  Operation operation = profile.holes.size() > profiles::kHoleLimit
                            ? make_operation<OperationKind::profile_many>(std::move(profile))
                            : operation_for_profile_v2(std::move(profile));
  if (const auto failure = check_bounds(operation)) return std::unexpected(*failure);
  return operation;
}

std::optional<Operation> pocket_as_profile_operation(const solids::PocketPlan& plan) {
  const bool no_floor = std::ranges::all_of(plan.cuts, [](const solids::PocketCutPlan& cut) {
    return cut.floor_facing == solids::FloorFacing::none;
  });
  if (!no_floor) return std::nullopt;
  const solids::Stock& stock = *plan.stock;
  profiles::ProfileV2 profile{.outer = stock.outer, .holes = {}, .depth_nm = stock.thickness_nm};
  profile.holes.reserve(stock.cuts.size());
  for (const solids::Cut& cut : stock.cuts) profile.holes.push_back(cut.boundary);
  return operation_for_profile_v2(std::move(profile));
}

std::expected<Operation, profiles::JobError> pocket_operation_for_stock(
    const solids::Stock& stock) {
  const auto plan = solids::pocket_profile(stock);
  if (!plan) return std::unexpected(profiles::JobError::bounds);
  std::optional<Operation> operation = pocket_as_profile_operation(*plan);
  if (!operation) operation = make_operation<OperationKind::pocket>(solids::Stock(stock));
  if (const auto failure = check_bounds(*operation)) return std::unexpected(*failure);
  return std::move(*operation);
}

std::expected<Operation, solids::CurvePrismError> operation_for_boundary(
    const curves::Boundary& boundary) {
  // Only the section's admission matters here: the job carries the boundary itself.
  if (auto section = solids::compute_curve_prism(boundary); !section) {
    return std::unexpected(std::move(section).error());
  }
  return make_operation<OperationKind::curve_prism>(solids::PrismPart{boundary});
}

}  // namespace hv::jobs
