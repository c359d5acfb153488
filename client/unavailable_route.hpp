// The route that stands in for a worker transport that could not start: it refuses every
// probe and job with the error of that start and serves nothing.
#pragma once

#include "client/compute_worker.hpp"

namespace hv::client {

class UnavailableRoute final : public ComputeWorker {
 public:
  explicit UnavailableRoute(WorkerError error) : error_(error) {}

  [[nodiscard]] const WorkerError& error() const { return error_; }

  // The planner's error, else every planned kind as not served.
  [[nodiscard]] std::expected<jobs::Operation, jobs::PlanError> plan_operation(
      const jobs::StockDesign& design) override;
  [[nodiscard]] std::uint8_t curve_prism_status() const override { return 0; }
  [[nodiscard]] bool serves_revolve() const override { return false; }
  [[nodiscard]] bool serves_profile_v2() const override { return false; }
  [[nodiscard]] bool serves_profile_many() const override { return false; }
  [[nodiscard]] bool serves_profile_round() const override { return false; }
  [[nodiscard]] bool serves_profile() const override { return false; }
  [[nodiscard]] bool serves_pocket() const override { return false; }
  [[nodiscard]] bool serves_stock() const override { return false; }
  [[nodiscard]] bool serves_sketch() const override { return false; }
  [[nodiscard]] bool serves_plate_mesh() const override { return false; }
  [[nodiscard]] std::optional<std::string> fillet_schema() const override { return std::nullopt; }
  [[nodiscard]] std::optional<std::string> plate_schema() const override { return std::nullopt; }
  // Both fail with the held error; a submitted job is dropped.
  [[nodiscard]] std::expected<void, WorkerError> start_probe() override;
  [[nodiscard]] std::expected<void, WorkerError> submit(jobs::Job job) override;
  [[nodiscard]] std::optional<WorkerEvent> poll() override { return std::nullopt; }
  [[nodiscard]] bool retire(const jobs::Stamp& /*stamp*/) override { return false; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> running_for() const override {
    return std::nullopt;
  }

 private:
  WorkerError error_;
};

// The workbench's name for it when it takes the local worker's place.
using UnavailableLocalWorker = UnavailableRoute;

}  // namespace hv::client
