#include "client/fillet_tracker.hpp"

#include <utility>
#include <variant>

#include "client/worker_reply.hpp"
#include "compute/job_validation.hpp"

namespace hv::client {

void FilletJobTracker::retire_pending(ComputeWorker& route) {
  if (!pending_) return;
  const compute::Stamp stamp = std::move(*pending_);
  pending_.reset();
  slot_.finish(stamp);
  // The route may already have answered it; either way nothing of it is taken in any more.
  static_cast<void>(route.retire(stamp));
}

std::expected<void, WorkerError> FilletJobTracker::request(ComputeWorker& route,
                                                           compute::Target target,
                                                           std::uint64_t revision,
                                                           std::string request_id,
                                                           compute::Fillet fillet) {
  if (revision <= newest_revision_) return std::unexpected(protocol_error(compute::Failure::stale));
  newest_revision_ = revision;
  retire_pending(route);
  auto job = compute::build_job(slot_.document(), revision, std::move(request_id),
                                std::move(target),
                                compute::make_operation<compute::OperationKind::fillet>(
                                    std::move(fillet)));
  if (!job) return std::unexpected(protocol_error(job.error()));
  if (const auto refused = slot_.submit(*job)) return std::unexpected(protocol_error(*refused));
  compute::Stamp stamp = job->stamp;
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
  pending_.reset();
  compute::Stamp stamp = result.submitted;
  DecodedReply decoded = decode_worker_reply(std::move(result), slot_);
  if (std::holds_alternative<DecodedNotPending>(decoded)) {
    return FilletAccept::nothing_to_report;
  }
  if (const auto* failed = std::get_if<DecodedFailed>(&decoded)) {
    return std::unexpected(failed->error);
  }
  compute::Output& output = std::get<DecodedAccepted>(decoded).output;
  auto* rounded = std::get_if<compute::Rounded>(&output);
  if (output.kind() != compute::OperationKind::fillet || rounded == nullptr) {
    return std::unexpected(protocol_error(compute::Failure::invalid_output));
  }
  kept_ = RoundedResult{std::move(stamp), std::move(*rounded)};
  return FilletAccept::new_result;
}

const compute::Rounded* FilletJobTracker::latest() const noexcept {
  if (!kept_ || kept_->stamp.revision != newest_revision_) return nullptr;
  return &kept_->rounded;
}

}  // namespace hv::client
