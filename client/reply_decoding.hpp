// What a finished job run means for the document's pending-job slot.
//
// decode_worker_reply never fails: a run error, a reply with another stamp (Mismatch) or a
// failure outcome (Protocol with its kind) is Failed only while the submitted job is still the
// slot's pending one, which it then releases, and NotPending otherwise; an output goes through
// the slot's own acceptance (source and output checks), whose refusal is Failed with Protocol
// of its kind, or NotPending for stale.
#pragma once

#include <variant>

#include "client/compute_worker.hpp"
#include "client/worker_error.hpp"
#include "compute/job.hpp"
#include "compute/job_slot.hpp"

namespace hv::client {

namespace decoded {

struct Accepted {
  compute::Output output;
  friend bool operator==(const Accepted&, const Accepted&) = default;
};
// The run no longer answers the slot's pending job: nothing to do.
struct NotPending {
  friend bool operator==(const NotPending&, const NotPending&) = default;
};
struct Failed {
  WorkerError error;
  friend bool operator==(const Failed&, const Failed&) = default;
};

}  // namespace decoded

using DecodedReply = std::variant<decoded::Accepted, decoded::NotPending, decoded::Failed>;

[[nodiscard]] DecodedReply decode_worker_reply(WorkerResult result, compute::JobSlot& slot);

}  // namespace hv::client
