// What a finished job run means for the part document: its output accepted by the document's
// pending-job slot, nothing (the job is no longer pending), or a failure to show.
//
// decode_worker_reply fails with nothing itself: a run error, a reply whose stamp is not the
// submitted one (Mismatch), a failure the worker answered (Protocol with its kind) and an output
// the slot refuses (Protocol with the check's kind) are all `DecodedFailed`, but only while the
// job is still the document's pending job.
#pragma once

#include <variant>

#include "client/compute_worker.hpp"
#include "client/worker_error.hpp"
#include "compute/jobs/job_slot.hpp"

namespace hv::client {

struct DecodedAccepted {
  jobs::Output output;
  friend bool operator==(const DecodedAccepted&, const DecodedAccepted&) = default;
};
// The job is not the document's pending job (retired, replaced or already answered).
struct DecodedNotPending {
  friend bool operator==(const DecodedNotPending&, const DecodedNotPending&) = default;
};
struct DecodedFailed {
  WorkerError error;
  friend bool operator==(const DecodedFailed&, const DecodedFailed&) = default;
};
using DecodedReply = std::variant<DecodedAccepted, DecodedNotPending, DecodedFailed>;

// Matches a finished run with the document's slot; a failure retires the submitted job when it
// is the pending one.
[[nodiscard]] DecodedReply decode_worker_reply(const WorkerResult& result, jobs::JobSlot& slot);

}  // namespace hv::client
