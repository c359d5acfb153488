#include "client/compute_worker.hpp"

#include <utility>

namespace hv::client {

std::expected<compute::Operation, compute::PlanError> plan_if_served(
    const compute::StockDesign& design, const std::function<bool(compute::PlanKind)>& served) {
  auto plan = compute::plan_design_operation(design);
  if (!plan) return std::unexpected(std::move(plan.error()));
  if (!served(plan->kind)) {
    return std::unexpected(compute::PlanError{compute::PlanErrorKind::unserved, plan->kind});
  }
  return std::move(plan->operation);
}

}  // namespace hv::client
