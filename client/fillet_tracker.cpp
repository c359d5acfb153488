/*
 * Tracks one fillet job at a time in two places that have to agree: `pending_` here and the entry
 * in `slot_`. A request ends the old job in both and on the route, then enters the new one in the
 * slot, on the route and last in `pending_`. An answer is matched against `pending_` first and
 * decoded against the slot after that.
 */
#include "client/fillet_tracker.hpp"

#include <utility>
#include <variant>

#include "client/worker_reply.hpp"
#include "compute/jobs/job_validation.hpp"

namespace hv::client {

void FilletJobTracker::retire_pending(ComputeWorker& route) {
  if (!pending_) return;
  const jobs::Stamp stamp = std::move(*pending_);
  pending_.reset();
  slot_.finish(stamp);
  // The route may already have answered it; either way nothing of it is taken in any more.
  static_cast<void>(route.retire(stamp));
}

std::expected<void, WorkerError> FilletJobTracker::request(ComputeWorker& route,
                                                           jobs::Target target,
                                                           std::uint64_t revision,
                                                           std::string request_id,
                                                           solids::Fillet fillet) {
  if (revision <= newest_revision_)
    return std::unexpected(protocol_error(profiles::JobError::stale));
  // Raised before anything below can fail, so a refused revision is used up: after a refused 3,
  // asking for 3 again is stale.
  newest_revision_ = revision;
  retire_pending(route);
  auto job = jobs::build_job(slot_.document(), revision, std::move(request_id), std::move(target),
                             jobs::make_operation<jobs::OperationKind::fillet>(std::move(fillet)));
  if (!job) return std::unexpected(protocol_error(job.error()));
  if (const auto refused = slot_.submit(*job)) return std::unexpected(protocol_error(*refused));
  // Copied before the job is moved into the route, since both the refusal path and `pending_` need
  // it.
  jobs::Stamp stamp = job->stamp;
  if (auto submitted = route.submit(std::move(*job)); !submitted) {
    slot_.finish(stamp);
    return std::unexpected(submitted.error());
  }
  pending_ = std::move(stamp);
  return {};
}

void FilletJobTracker::retire(ComputeWorker& route) { retire_pending(route); }

std::expected<FilletAccept, WorkerError> FilletJobTracker::accept(WorkerResult result) {
  if (!pending_ || !(*pending_ == result.submitted)) return FilletAccept::nothing_to_report;
  // Cleared before decoding, so a failed or mismatched answer ends the job too, while `kept_`
  // stays as it was.
  pending_.reset();
  jobs::Stamp stamp = result.submitted;
  DecodedReply decoded = decode_worker_reply(std::move(result), slot_);
  if (std::holds_alternative<DecodedNotPending>(decoded)) {
    return FilletAccept::nothing_to_report;
  }
  if (const auto* failed = std::get_if<DecodedFailed>(&decoded)) {
    return std::unexpected(failed->error);
  }
  jobs::Output& output = std::get<DecodedAccepted>(decoded).output;
  auto* rounded = std::get_if<solids::Rounded>(&output);
  if (output.kind() != jobs::OperationKind::fillet || rounded == nullptr) {
    return std::unexpected(protocol_error(profiles::JobError::invalid_output));
  }
  kept_ = RoundedResult{std::move(stamp), std::move(*rounded)};
  return FilletAccept::new_result;
}

const solids::Rounded* FilletJobTracker::latest() const noexcept {
  // With 3 kept and 4 requested the revisions differ, so this gives null until 4 is accepted.
  if (!kept_ || kept_->stamp.revision != newest_revision_) return nullptr;
  return &kept_->rounded;
}

}  // namespace hv::client
