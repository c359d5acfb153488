// The one interface through which the part session reaches a worker: the local worker, the
// remote worker over SSH or the simulated remote. No operation blocks.
//
// The operations stand in a fixed order: planning, the ten capability queries (nine served
// flags and the curve-prism status), the two schema texts, then probe, submit, poll, retire and
// the running time. Errors are WorkerError values; a refused submission drops its job.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "client/worker_error.hpp"
#include "compute/jobs/design_plan.hpp"
#include "compute/jobs/job.hpp"

namespace hv::client {

// Plans `design` with the stock-design planner and gives its operation when `served` says the
// worker serves the planned kind; otherwise the planner's error, or the error of kind
// `unserved` carrying the planned kind.
[[nodiscard]] std::expected<jobs::Operation, jobs::PlanError> plan_if_served(
    const jobs::StockDesign& design, const std::function<bool(jobs::PlanKind)>& served);

// The outcome of one job run: the worker's reply or the run's error, with the submitted stamp.
struct WorkerResult {
  std::variant<jobs::Reply, WorkerError> outcome;
  jobs::Stamp submitted;
};

struct ProbeFailed {
  WorkerError error;
};
struct ProbeAnswer {
  jobs::Target target;
};
struct JobReply {
  WorkerResult result;
};
using WorkerEvent = std::variant<ProbeFailed, ProbeAnswer, JobReply>;

class ComputeWorker {
 public:
  virtual ~ComputeWorker() = default;

  // The operation for a part's stock design, or the planner's error (kind `unserved` with the
  // planned kind when this worker does not serve it).
  [[nodiscard]] virtual std::expected<jobs::Operation, jobs::PlanError> plan_operation(
      const jobs::StockDesign& design) = 0;
  // 255 when the curve-prism family is served, 0 without a probe, else the first failed check.
  [[nodiscard]] virtual std::uint8_t curve_prism_status() const = 0;
  [[nodiscard]] virtual bool serves_revolve() const = 0;
  [[nodiscard]] virtual bool serves_profile_v2() const = 0;
  [[nodiscard]] virtual bool serves_profile_many() const = 0;
  [[nodiscard]] virtual bool serves_profile_round() const = 0;
  [[nodiscard]] virtual bool serves_profile() const = 0;
  [[nodiscard]] virtual bool serves_pocket() const = 0;
  [[nodiscard]] virtual bool serves_stock() const = 0;
  [[nodiscard]] virtual bool serves_sketch() const = 0;
  [[nodiscard]] virtual bool serves_plate_mesh() const = 0;
  [[nodiscard]] virtual std::optional<std::string> fillet_schema() const = 0;
  [[nodiscard]] virtual std::optional<std::string> plate_schema() const = 0;
  // Starts the capabilities probe; its answer comes through poll.
  [[nodiscard]] virtual std::expected<void, WorkerError> start_probe() = 0;
  // Takes the job; an accepted one answers later through poll.
  [[nodiscard]] virtual std::expected<void, WorkerError> submit(jobs::Job job) = 0;
  [[nodiscard]] virtual std::optional<WorkerEvent> poll() = 0;
  // True when the request in flight carried this stamp and was dropped.
  [[nodiscard]] virtual bool retire(const jobs::Stamp& stamp) = 0;
  // How long the request in flight has run; none when idle.
  [[nodiscard]] virtual std::optional<std::chrono::nanoseconds> running_for() const = 0;
  // From now on every answer handed back calls `wake` on the thread that hands it over (the
  // window's loop then looks at once); a route without threads of its own ignores it.
  virtual void set_wake(std::function<void()> /*wake*/) {}
};

}  // namespace hv::client
