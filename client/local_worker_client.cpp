#include "client/local_worker_client.hpp"

#include "curves/identifier.hpp"
#include "platform/paths.hpp"

namespace hv::client {
namespace {

// The client with its settings. Its job thread and the runs it makes come with the worker
// runner; until then a probe is taken and never answered, and nothing is served.
class WorkerClient final : public ComputeWorker {
 public:
  WorkerClient(std::string program, std::string worker_id, std::chrono::nanoseconds time_limit)
      : program_(std::move(program)), worker_id_(std::move(worker_id)), time_limit_(time_limit) {}

  std::expected<compute::Operation, compute::PlanError> plan_operation(
      const compute::StockDesign& design) override {
    return plan_if_served(design, [](compute::PlanKind) { return false; });
  }
  std::uint8_t curve_prism_status() const override { return 0; }
  bool serves_revolve() const override { return false; }
  bool serves_profile_v2() const override { return false; }
  bool serves_profile_many() const override { return false; }
  bool serves_profile_round() const override { return false; }
  bool serves_profile() const override { return false; }
  bool serves_pocket() const override { return false; }
  bool serves_stock() const override { return false; }
  bool serves_sketch() const override { return false; }
  bool serves_plate_mesh() const override { return false; }
  std::optional<std::string> fillet_schema() const override { return std::nullopt; }
  std::optional<std::string> plate_schema() const override { return std::nullopt; }
  std::expected<void, WorkerError> start_probe() override { return {}; }
  std::expected<void, WorkerError> submit(compute::Job /*job*/) override {
    return std::unexpected(WorkerError{WorkerErrorKind::not_probed});
  }
  std::optional<WorkerEvent> poll() override { return std::nullopt; }
  bool retire(const compute::Stamp& /*stamp*/) override { return false; }
  std::optional<std::chrono::nanoseconds> running_for() const override { return std::nullopt; }

 private:
  std::string program_;
  std::string worker_id_;
  std::chrono::nanoseconds time_limit_;
};

}  // namespace

std::expected<std::unique_ptr<ComputeWorker>, WorkerError> start_local_worker_client(
    const std::string& program, std::string_view worker_id, std::chrono::nanoseconds time_limit) {
  if (!platform::is_acceptable_program_path(program) || !curves::is_valid_id(worker_id) ||
      time_limit.count() == 0) {
    return std::unexpected(WorkerError{WorkerErrorKind::invalid_settings});
  }
  return std::make_unique<WorkerClient>(program, std::string(worker_id), time_limit);
}

}  // namespace hv::client
