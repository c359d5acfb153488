// The worker route: the part session's ComputeWorker over a worker client, the same for the
// local worker and the remote one over SSH. It answers the capability questions from the last
// accepted probe, refuses up front a job the probed worker cannot serve, hands accepted requests
// to the client's job thread and turns what comes back into WorkerEvents.
//
// start_probe fails with busy while a request is in flight and supervisor_gone when the job
// thread has ended; submit, in this order, with not_probed, protocol unsupported (a kind the
// probe did not report), the job check's failure kind, protocol wrong_worker (another target),
// protocol stale (another document, or a revision not above the job in flight) and
// supervisor_gone. A job's answer clears the probe record when the worker named itself the wrong
// worker, and on a remote client after any run error but the account's refusal.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/compute_worker.hpp"
#include "client/worker_client.hpp"

namespace hv::client {

class WorkerRoute final : public ComputeWorker {
 public:
  explicit WorkerRoute(WorkerClient client) : client_(std::move(client)) {}

  std::expected<jobs::Operation, jobs::PlanError> plan_operation(
      const jobs::StockDesign& design) override;
  std::uint8_t curve_prism_status() const override;
  bool serves_revolve() const override;
  bool serves_profile_v2() const override;
  bool serves_profile_many() const override;
  bool serves_profile_round() const override;
  bool serves_profile() const override;
  bool serves_pocket() const override;
  bool serves_stock() const override;
  bool serves_sketch() const override;
  bool serves_plate_mesh() const override;
  std::optional<std::string> fillet_schema() const override;
  std::optional<std::string> plate_schema() const override;
  std::expected<void, WorkerError> start_probe() override;
  std::expected<void, WorkerError> submit(jobs::Job job) override;
  std::optional<WorkerEvent> poll() override;
  bool retire(const jobs::Stamp& stamp) override;
  std::optional<std::chrono::nanoseconds> running_for() const override;
  void set_wake(std::function<void()> wake) override { client_.set_wake(std::move(wake)); }

 private:
  // The probe record's flag; false without a probe record.
  [[nodiscard]] bool flag(bool AcceptedCapabilities::*member) const {
    const auto& probe = client_.probe_record();
    return probe && (*probe).*member;
  }
  [[nodiscard]] bool serves_plan(jobs::PlanKind kind) const;
  [[nodiscard]] std::optional<std::optional<std::string>> served_kernel(
      jobs::OperationKind kind) const;
  [[nodiscard]] WorkerResult job_result(WorkerResult result);

  WorkerClient client_;
};

// The route over start_local_worker_client's client, or that function's error.
[[nodiscard]] std::expected<std::unique_ptr<ComputeWorker>, WorkerError> start_local_worker_route(
    const std::string& program, std::string_view worker_id, std::chrono::nanoseconds time_limit);

}  // namespace hv::client
