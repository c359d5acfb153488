#include "client/unavailable_route.hpp"

namespace hv::client {

std::expected<compute::Operation, PlanRefusal> UnavailableRoute::plan_operation(
    const PlannedOperation& planned) {
  if (!planned.operation) return std::unexpected(PlanRefusal{planned.operation.error(), 0});
  return std::unexpected(PlanRefusal{std::nullopt, planned.family});
}

std::expected<void, WorkerError> UnavailableRoute::start_probe() {
  return std::unexpected(error_);
}

std::expected<void, WorkerError> UnavailableRoute::submit(compute::Job /*job*/) {
  return std::unexpected(error_);
}

}  // namespace hv::client
