/*
 * Sorts a run's result in a fixed order: run error, then stamp, then reported failure; what passes
 * these goes to the slot's accept. The error branches share one helper, which releases the slot by
 * the stamp of the submitted job, since the reply's own stamp may belong to another.
 */
#include "client/reply_decoding.hpp"

#include <utility>

namespace hv::client {
namespace {

// An error counts only for the job the slot still waits for; that job is then released.
DecodedReply fail_if_pending(const WorkerError& error, const compute::Stamp& submitted,
                             compute::JobSlot& slot) {
  if (slot.finish(submitted)) return decoded::Failed{error};
  return decoded::NotPending{};
}

}  // namespace

DecodedReply decode_worker_reply(WorkerResult result, compute::JobSlot& slot) {
  if (const auto* error = std::get_if<WorkerError>(&result.outcome)) {
    return fail_if_pending(*error, result.submitted, slot);
  }
  compute::Reply reply = std::get<compute::Reply>(std::move(result.outcome));
  if (!(reply.stamp == result.submitted)) {
    return fail_if_pending(WorkerError{WorkerErrorKind::mismatch}, result.submitted, slot);
  }
  if (const auto* failure = std::get_if<compute::Failure>(&reply.outcome)) {
    return fail_if_pending(protocol_error(*failure), result.submitted, slot);
  }
  // No finish is needed here: accept gets the whole reply and deals with the pending job itself.
  auto accepted = slot.accept(std::move(reply));
  if (accepted) return decoded::Accepted{std::move(*accepted)};
  if (accepted.error() == compute::Failure::stale) return decoded::NotPending{};
  return decoded::Failed{protocol_error(accepted.error())};
}

}  // namespace hv::client
