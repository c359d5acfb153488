#include "client/unavailable_route.hpp"

namespace hv::client {

std::expected<compute::Operation, compute::PlanError> UnavailableRoute::plan_operation(
    const compute::StockDesign& design) {
  return plan_if_served(design, [](compute::PlanKind) { return false; });
}

std::expected<void, WorkerError> UnavailableRoute::start_probe() {
  return std::unexpected(error_);
}

std::expected<void, WorkerError> UnavailableRoute::submit(compute::Job /*job*/) {
  return std::unexpected(error_);
}

}  // namespace hv::client
