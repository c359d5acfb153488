/*
 * Probes and jobs get the stored error at once; planning goes through a predicate that turns down
 * every kind, so it never yields an operation.
 */
#include "client/unavailable_route.hpp"

namespace hv::client {

std::expected<jobs::Operation, jobs::PlanError> UnavailableRoute::plan_operation(
    const jobs::StockDesign& design) {
  return plan_if_served(design, [](jobs::PlanKind) { return false; });
}

std::expected<void, WorkerError> UnavailableRoute::start_probe() {
  return std::unexpected(error_);
}

std::expected<void, WorkerError> UnavailableRoute::submit(jobs::Job /*job*/) {
  return std::unexpected(error_);
}

}  // namespace hv::client
