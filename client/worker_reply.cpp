#include "client/worker_reply.hpp"

#include <utility>

namespace hv::client {
namespace {

// A failure counts only while the submitted job is still the pending one, which it retires.
DecodedReply failed_if_pending(const WorkerError& error, const jobs::Stamp& submitted,
                               jobs::JobSlot& slot) {
  if (slot.finish(submitted)) return DecodedFailed{error};
  return DecodedNotPending{};
}

}  // namespace

DecodedReply decode_worker_reply(const WorkerResult& result, jobs::JobSlot& slot) {
  if (const auto* error = std::get_if<WorkerError>(&result.outcome)) {
    return failed_if_pending(*error, result.submitted, slot);
  }
  const auto& reply = std::get<jobs::Reply>(result.outcome);
  // Every field of the stamp: version, revision, document, request, target and input digest.
  if (reply.stamp != result.submitted) {
    return failed_if_pending(WorkerError{WorkerErrorKind::mismatch}, result.submitted, slot);
  }
  if (const auto* failure = std::get_if<1>(&reply.outcome)) {
    return failed_if_pending(protocol_error(*failure), result.submitted, slot);
  }
  auto accepted = slot.accept(reply);
  if (accepted) return DecodedAccepted{std::move(*accepted)};
  if (accepted.error() == profiles::JobError::stale) return DecodedNotPending{};
  return DecodedFailed{protocol_error(accepted.error())};
}

}  // namespace hv::client
