/*
 * Imitates a remote worker with a queue of future events instead of threads or a network.
 * start_probe and submit put an answer in the queue with a due time, advance_clock moves time
 * forward, and poll hands out one due event per call. A job needs the target recorded by an
 * answered probe, so the order is probe, poll, submit, poll. A probe and a job are never active
 * together: starting a probe clears the recorded target, and submit refuses without one.
 */
#include "workbench/session/remote/simulated_remote.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "compute/jobs/job_validation.hpp"

namespace hv::remote {
namespace {

client::WorkerError io_error(int error_number) {
  client::WorkerError e{client::WorkerErrorKind::io};
  e.error_number = error_number;
  return e;
}

}  // namespace

jobs::Target simulated_target() {
  return jobs::Target{"simulated-remote", "simulated-remote-analytic-v1", jobs::Backend::cpu};
}

std::expected<jobs::Operation, jobs::PlanError> SimulatedRemote::plan_operation(
    const jobs::StockDesign& design) {
  // The predicate refuses every plan kind.
  return client::plan_if_served(design, [](jobs::PlanKind) { return false; });
}

std::expected<void, client::WorkerError> SimulatedRemote::start_probe() {
  if (probing_ || running_)
    return std::unexpected(client::WorkerError{client::WorkerErrorKind::busy});
  // Forgets the old target at once, so submit fails with not_probed until this probe succeeds.
  recorded_.reset();
  probing_ = true;
  probe_started_ = now_;
  // The outcome is fixed by the link state now. Restoring the link before the answer is due does
  // not turn the failure into a success.
  ProbeAnswerPayload answer{
      link_up_ ? std::variant<jobs::Target, client::WorkerError>(simulated_target())
               : io_error(ENOTCONN)};
  queue(std::move(answer), now_ + kSimulatedProbeMs);
  return {};
}

std::expected<void, client::WorkerError> SimulatedRemote::submit(jobs::Job job) {
  if (!recorded_) return std::unexpected(client::WorkerError{client::WorkerErrorKind::not_probed});
  if (!link_up_) return std::unexpected(io_error(ENOTCONN));
  if (job.operation.kind() != jobs::OperationKind::extrude) {
    return std::unexpected(client::protocol_error(profiles::JobError::unsupported));
  }
  if (const auto failure = jobs::validate_job(job)) {
    return std::unexpected(client::protocol_error(*failure));
  }
  if (job.stamp.target != *recorded_) {
    return std::unexpected(client::protocol_error(profiles::JobError::wrong_worker));
  }
  // A running job gives way only to a higher revision of the same document. With revision 5
  // running, 6 replaces it, while 5 again or a job of another document is stale.
  if (running_) {
    if (running_->document != job.stamp.document || running_->revision >= job.stamp.revision) {
      return std::unexpected(client::protocol_error(profiles::JobError::stale));
    }
    // A copy, because the reset on the next line destroys the stamp that retire_queued still
    // needs.
    const jobs::Stamp superseded = *running_;
    running_.reset();
    retire_queued(superseded);
  }
  // Taken before the job is moved into the queue below.
  running_ = job.stamp;
  job_started_ = now_;
  // The delay is chosen at submission, so switching slow later does not change a job already
  // queued.
  const std::uint64_t delay = slow_ ? kSimulatedSlowJobMs : kSimulatedJobMs;
  queue(JobAnswer{std::move(job), false}, now_ + delay);
  return {};
}

// Picks the due event with the smallest due time, then the smallest sequence, since queue_ itself
// is not sorted by due time.
std::optional<client::WorkerEvent> SimulatedRemote::poll() {
  auto next = queue_.end();
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->due > now_) continue;
    if (next == queue_.end() || it->due < next->due ||
        (it->due == next->due && it->sequence < next->sequence)) {
      next = it;
    }
  }
  if (next == queue_.end()) return std::nullopt;
  // Moved out before the erase, which invalidates the iterator; the code below may also queue a
  // duplicate.
  Queued taken = std::move(*next);
  queue_.erase(next);

  if (auto* probe = std::get_if<ProbeAnswerPayload>(&taken.payload)) {
    probing_ = false;
    if (auto* target = std::get_if<jobs::Target>(&probe->answer)) {
      recorded_ = *target;
      return client::ProbeAnswer{*target};
    }
    return client::ProbeFailed{std::get<client::WorkerError>(probe->answer)};
  }
  if (auto* answer = std::get_if<JobAnswer>(&taken.payload)) {
    // A late answer of a retired job, or a duplicate, must not end a newer job that is running,
    // hence the stamp comparison.
    if (running_ && *running_ == answer->job.stamp) running_.reset();
    // The switch is read on delivery. The copy is marked as a duplicate, so it does not produce
    // another copy.
    if (!answer->duplicate && duplicate_) {
      queue(JobAnswer{answer->job, true}, now_ + kSimulatedDuplicateMs);
    }
    // Relies on submit having refused other operation kinds; std::get would throw for them.
    const auto& extrude = std::get<jobs::Operation::Extrude>(answer->job.operation);
    const jobs::Output output = jobs::make_output<jobs::OperationKind::extrude>(
        jobs::Output::Prism{{extrude.width_mm, extrude.height_mm, extrude.depth_mm},
                            extrude.height_mm * extrude.width_mm * extrude.depth_mm});
    const jobs::Stamp stamp = answer->job.stamp;
    return client::JobReply{client::WorkerResult{jobs::Reply{stamp, jobs::Outcome{output}}, stamp}};
  }
  auto& failed = std::get<FailedJob>(taken.payload);
  return client::JobReply{client::WorkerResult{failed.error, failed.stamp}};
}

// Acts only on the running job. With late on, true does not mean silence: the answer still comes,
// only later.
bool SimulatedRemote::retire(const jobs::Stamp& stamp) {
  if (!running_ || *running_ != stamp) return false;
  running_.reset();
  retire_queued(stamp);
  return true;
}

std::optional<std::chrono::nanoseconds> SimulatedRemote::running_for() const {
  std::uint64_t started = 0;
  if (running_) {
    started = job_started_;
  } else if (probing_) {
    started = probe_started_;
  } else {
    return std::nullopt;
  }
  // Guards the unsigned subtraction against wrapping.
  const std::uint64_t ms = started > now_ ? 0 : now_ - started;
  return std::chrono::milliseconds(ms);
}

void SimulatedRemote::advance_clock(std::uint64_t now_ms) { now_ = std::max(now_, now_ms); }

bool SimulatedRemote::drop_link() {
  if (!link_up_) return false;
  link_up_ = false;
  // Drops late and duplicate answers too, not just that of the active request. recorded_ stays, so
  // after restore_link a job can be submitted without a new probe.
  queue_.clear();
  // The probe's answer is lost with the queue; its failure takes its place, or the session
  // would wait for the probe for good.
  if (probing_) queue(ProbeAnswerPayload{io_error(ECONNRESET)}, now_);
  probing_ = false;
  if (running_) {
    const jobs::Stamp stamp = *running_;
    running_.reset();
    // Due now, so the next poll can report the failure without the clock moving.
    queue(FailedJob{stamp, io_error(ECONNRESET)}, now_);
  }
  return true;
}

bool SimulatedRemote::restore_link() {
  if (link_up_) return false;
  link_up_ = true;
  return true;
}

SimulatedRemote SimulatedRemote::fresh() const {
  SimulatedRemote next;
  next.now_ = now_;
  next.slow_ = slow_;
  next.late_ = late_;
  next.duplicate_ = duplicate_;
  next.link_up_ = link_up_;
  return next;
}

void SimulatedRemote::queue(std::variant<ProbeAnswerPayload, JobAnswer, FailedJob> payload,
                            std::uint64_t due) {
  // Sequence numbers rise with each queued event and break ties between equal due times in poll.
  ++last_sequence_;
  queue_.push_back(Queued{std::move(payload), due, last_sequence_});
}

// Probe answers carry no stamp and so are never affected.
void SimulatedRemote::retire_queued(const jobs::Stamp& stamp) {
  const auto carries = [&stamp](const Queued& q) {
    if (const auto* answer = std::get_if<JobAnswer>(&q.payload)) return answer->job.stamp == stamp;
    if (const auto* failed = std::get_if<FailedJob>(&q.payload)) return failed->stamp == stamp;
    return false;
  };
  if (!late_) {
    std::erase_if(queue_, carries);
    return;
  }
  for (Queued& q : queue_) {
    // An answer due at 2500 moves to 5000 and keeps its sequence number, so it precedes a later
    // queued one that is also due at 5000.
    if (carries(q)) q.due += kSimulatedLateMs;
  }
}

}  // namespace hv::remote
