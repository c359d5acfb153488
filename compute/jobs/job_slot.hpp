// The pending-job slot of one part document: the one job that was sent and waits for its reply.
//
// A slot is empty or pending. submit validates a job and makes it the pending one when it
// belongs to the slot's document and its revision is higher than any accepted before; finish
// retires the pending job; accept takes in a reply. Refusals are failure kinds: the job's own
// validation failure, `stale` for a job or reply that does not belong to the pending job, a
// reply's error outcome as it came, and `invalid_output` or the output check's kind for an
// output that does not fit its job. A refused job or a stale reply leaves the slot unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "compute/jobs/job.hpp"
#include "compute/profiles/failure.hpp"

namespace hv::jobs {

class JobSlot {
 public:
  // An empty slot of the document, with no revision accepted yet.
  explicit JobSlot(std::string document) : document_(std::move(document)) {}

  // Validates the job, then requires the slot's document (byte for byte) and a revision above
  // every one accepted before; the job then replaces any pending one.
  [[nodiscard]] std::optional<profiles::JobError> submit(Job job);

  // Drops the pending job when its stamp equals `stamp` in every field; false otherwise, and the
  // slot is unchanged.
  bool finish(const Stamp& stamp);

  // A reply without a pending job, or whose stamp differs from the pending job's, is stale and
  // changes nothing. Otherwise the pending job is taken out whatever follows: an error outcome
  // is returned as it is; the output must come from the backend and kernel it may come from,
  // then pass the output check against the job.
  [[nodiscard]] std::expected<Output, profiles::JobError> accept(Reply reply);

  [[nodiscard]] const std::string& document() const noexcept { return document_; }
  [[nodiscard]] const std::optional<Job>& pending() const noexcept { return pending_; }
  [[nodiscard]] std::uint64_t last_revision() const noexcept { return last_revision_; }

 private:
  std::string document_;
  std::optional<Job> pending_;
  std::uint64_t last_revision_ = 0;
};

}  // namespace hv::jobs
