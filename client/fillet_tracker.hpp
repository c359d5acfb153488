// The fillet jobs of one document over any compute route: one job per new revision, the job it
// replaces retired on the route, only the answer to the newest job taken in, and the last
// rounded result kept.
//
// Errors are WorkerError values: a revision not above the newest one is Protocol with stale
// (nothing sent or retired); a job that does not build or that the slot refuses is Protocol with
// that failure kind; a refused submission is the route's own error. accept passes on the error
// of decode_worker_reply, and an accepted output that is not a rounded solid is Protocol with
// invalid_output.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "client/compute_worker.hpp"
#include "client/worker_error.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_slot.hpp"

namespace hv::client {

// An accepted fillet answer with the stamp of the job it answers.
struct RoundedResult {
  jobs::Stamp stamp;
  solids::Rounded rounded;
  friend bool operator==(const RoundedResult&, const RoundedResult&) = default;
};

enum class FilletAccept : std::uint8_t {
  new_result = 0,         // the answer to the pending job was kept as the latest result
  nothing_to_report = 1,  // a late, retired or foreign answer, dropped
};

class FilletJobTracker {
 public:
  explicit FilletJobTracker(std::string document) : slot_(std::move(document)) {}

  // Sends the fillet job of `revision`, retiring the pending job first (on the route before the
  // new job is submitted). On success the new job is pending.
  [[nodiscard]] std::expected<void, WorkerError> request(ComputeWorker& route, jobs::Target target,
                                                         std::uint64_t revision,
                                                         std::string request_id,
                                                         solids::Fillet fillet);

  // Drops the pending job, if any, here and on the route.
  void retire(ComputeWorker& route);

  // Takes in a job run's result; only the pending job's answer counts.
  [[nodiscard]] std::expected<FilletAccept, WorkerError> accept(WorkerResult result);

  // The kept rounded output while it answers the newest revision requested, else null.
  [[nodiscard]] const solids::Rounded* latest() const noexcept;

  [[nodiscard]] const std::optional<RoundedResult>& kept() const noexcept { return kept_; }
  [[nodiscard]] const std::optional<jobs::Stamp>& pending() const noexcept { return pending_; }
  [[nodiscard]] std::uint64_t newest_revision() const noexcept { return newest_revision_; }

 private:
  void retire_pending(ComputeWorker& route);

  jobs::JobSlot slot_;
  std::uint64_t newest_revision_ = 0;
  std::optional<jobs::Stamp> pending_;
  std::optional<RoundedResult> kept_;
};

}  // namespace hv::client
