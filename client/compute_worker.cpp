/*
 * Plans the design before asking `served`, because the kind to ask about is known only from the
 * plan; a planner error returns without calling `served`.
 */
#include "client/compute_worker.hpp"

#include <utility>

namespace hv::client {

std::expected<jobs::Operation, jobs::PlanError> plan_if_served(
    const jobs::StockDesign& design, const std::function<bool(jobs::PlanKind)>& served) {
  auto plan = jobs::plan_design_operation(design);
  if (!plan) return std::unexpected(std::move(plan.error()));
  if (!served(plan->kind)) {
    return std::unexpected(jobs::PlanError{jobs::PlanErrorKind::unserved, plan->kind});
  }
  return std::move(plan->operation);
}

}  // namespace hv::client
