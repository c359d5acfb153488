/*
 * Lets a caller probe a worker, submit jobs to it and collect the answers by polling, while a job
 * thread does the running. The route keeps at most one request in flight, together with the
 * capabilities from the last accepted probe. A job is accepted only while that record stands, and
 * some failures clear it, so that a new probe is needed. Each answer comes back over the request's
 * own channel, and poll turns it into an event without waiting.
 */
#include "client/local_worker_client.hpp"

#include <atomic>
#include <utility>

#include "client/job_thread.hpp"
#include "client/worker_run.hpp"
#include "compute/job_validation.hpp"
#include "curves/identifier.hpp"
#include "platform/paths.hpp"

namespace hv::client {
namespace {

using Clock = std::chrono::steady_clock;

// The request whose answer the route still waits for.
struct InFlightRequest {
  // Reads closed when the request was dropped without an answer; poll reports that as
  // supervisor_gone.
  platform::Receiver<RunResponse> reply;
  std::optional<compute::Stamp> stamp;  // none for a probe
  // Taken from the request itself, so running_for also counts the time spent waiting for the job
  // thread.
  Clock::time_point started;
  // Shared with the request, so the flag can be set after the request has been handed over.
  std::shared_ptr<std::atomic<bool>> cancel;
};

// The worker route over the transport's job thread: the request in flight, the record of the
// last accepted probe and the hand-over of requests, newest first.
class WorkerRoute final : public ComputeWorker {
 public:
  WorkerRoute(JobThread thread, bool remote) : thread_(std::move(thread)), remote_(remote) {}
  WorkerRoute(const WorkerRoute&) = delete;
  WorkerRoute& operator=(const WorkerRoute&) = delete;
  // The request in flight is cancelled; the job thread ends after the run in hand.
  ~WorkerRoute() override { discard_in_flight(); }

  // The choice of operation depends on the current probe record; without one, no kind counts as
  // served.
  std::expected<compute::Operation, compute::PlanError> plan_operation(
      const compute::StockDesign& design) override {
    return plan_if_served(design, [this](compute::PlanKind kind) { return serves_plan(kind); });
  }
  std::uint8_t curve_prism_status() const override {
    return probe_ ? probe_->curve_prism : 0;
  }
  // False has two meanings in this and the next flags: the worker does not offer the kind, or no
  // probe record stands.
  bool serves_revolve() const override { return probe_ && probe_->revolve; }
  bool serves_profile_v2() const override { return probe_ && probe_->profile_v2; }
  bool serves_profile_many() const override { return probe_ && probe_->profile_many; }
  bool serves_profile_round() const override { return probe_ && probe_->profile_round; }
  bool serves_profile() const override { return probe_ && probe_->profile; }
  bool serves_pocket() const override { return probe_ && probe_->pocket; }
  bool serves_stock() const override { return probe_ && probe_->stock; }
  bool serves_sketch() const override { return probe_ && probe_->sketch; }
  bool serves_plate_mesh() const override { return probe_ && probe_->plate_mesh; }
  std::optional<std::string> fillet_schema() const override {
    return probe_ ? probe_->fillet_kernel : std::nullopt;
  }
  std::optional<std::string> plate_schema() const override {
    return probe_ ? probe_->plate_kernel : std::nullopt;
  }

  std::expected<void, WorkerError> start_probe() override {
    // A probe does not displace a request in flight, whereas a newer job may.
    if (in_flight_) return std::unexpected(WorkerError{WorkerErrorKind::busy});
    // The old record goes before the new answer is known, so jobs are refused as not_probed until
    // poll accepts a probe.
    probe_.reset();
    return start_request(std::nullopt, std::nullopt);
  }

  std::expected<void, WorkerError> submit(compute::Job job) override {
    // Has to come first: served_kernel and the target check below read probe_ without testing it.
    if (!probe_) return std::unexpected(WorkerError{WorkerErrorKind::not_probed});
    const auto served = served_kernel(job.operation.kind());
    if (!served) return std::unexpected(protocol_error(compute::Failure::unsupported));
    if (const auto failure = compute::validate_job(job)) {
      return std::unexpected(protocol_error(*failure));
    }
    // The stamp must name the worker that answered the last probe, so a job made for another one
    // is refused before it is sent.
    if (job.stamp.target != probe_->target) {
      return std::unexpected(protocol_error(compute::Failure::wrong_worker));
    }
    // With revision 7 of a document in flight, 8 goes on and replaces it, while 7 and 6 are stale,
    // as is a job of another document. A probe in flight does not get this far, because
    // start_probe has cleared probe_.
    if (in_flight_ && in_flight_->stamp &&
        (in_flight_->stamp->document != job.stamp.document ||
         in_flight_->stamp->revision >= job.stamp.revision)) {
      return std::unexpected(protocol_error(compute::Failure::stale));
    }
    return start_request(std::move(job), *served);
  }

  std::optional<WorkerEvent> poll() override {
    if (!in_flight_) return std::nullopt;
    auto polled = in_flight_->reply.try_receive();
    if (polled.state == platform::ChannelPoll::empty) return std::nullopt;
    // Copied before the request is discarded, since the failure of a job has to carry its stamp
    // and a missing stamp marks a probe.
    const std::optional<compute::Stamp> stamp = in_flight_->stamp;
    // The request is over however it ended. Clearing it here lets the caller start the next one as
    // soon as it has the event.
    discard_in_flight();
    if (polled.state == platform::ChannelPoll::closed) {
      const WorkerError gone{WorkerErrorKind::supervisor_gone};
      if (!stamp) return ProbeFailed{gone};
      return JobReply{job_result(WorkerResult{gone, *stamp})};
    }
    if (auto* probe = std::get_if<ProbeResult>(&*polled.value)) {
      // The record stays empty after a failed probe, as start_probe has already cleared it.
      if (!*probe) return ProbeFailed{probe->error()};
      probe_ = std::move(**probe);
      return ProbeAnswer{probe_->target};
    }
    return JobReply{job_result(std::get<WorkerResult>(std::move(*polled.value)))};
  }

  bool retire(const compute::Stamp& stamp) override {
    // A stamp that is not the one in flight, for example of a job since replaced, cancels nothing.
    if (!in_flight_ || !in_flight_->stamp || *in_flight_->stamp != stamp) return false;
    discard_in_flight();
    return true;
  }

  std::optional<std::chrono::nanoseconds> running_for() const override {
    if (!in_flight_) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() -
                                                                in_flight_->started);
  }

 private:
  // Whether the probe record serves a planned kind.
  bool serves_plan(compute::PlanKind kind) const {
    using P = compute::PlanKind;
    switch (kind) {
      case P::profile:
        return serves_profile();
      case P::profile_v2:
        return serves_profile_v2();
      case P::profile_many:
        return serves_profile_many();
      case P::profile_round:
        return serves_profile_round();
      case P::pocket:
        return serves_pocket();
      case P::stock:
        return serves_stock();
    }
    return false;
  }

  // None when the probed worker does not serve the kind; else the expected kernel text the
  // request carries (none but for plate and fillet).
  std::optional<std::optional<std::string>> served_kernel(compute::OperationKind kind) const {
    using K = compute::OperationKind;
    // The outer optional says whether the kind is served, the inner one holds the kernel text. The
    // explicit empty inner value is needed: a plain nullopt would empty the outer one and mean not
    // served.
    const auto flag = [](bool served) -> std::optional<std::optional<std::string>> {
      if (!served) return std::nullopt;
      return std::optional<std::string>{};
    };
    switch (kind) {
      case K::pocket:
        return flag(probe_->pocket);
      case K::stock:
        return flag(probe_->stock);
      case K::profile:
        return flag(probe_->profile);
      case K::profile_v2:
        return flag(probe_->profile_v2);
      case K::profile_many:
        return flag(probe_->profile_many);
      case K::curve_prism:
        // This is a status number and not a flag, so only the one value counts as served.
        return flag(probe_->curve_prism == kCurvePrismServed);
      case K::profile_round:
        return flag(probe_->profile_round);
      case K::revolve:
        return flag(probe_->revolve);
      case K::sketch:
        return flag(probe_->sketch);
      case K::plate:
        // Needed although the next line returns the same field: an empty text would be wrapped in
        // a filled outer optional and read as served.
        if (!probe_->plate_kernel) return std::nullopt;
        return probe_->plate_kernel;
      case K::fillet:
        if (!probe_->fillet_kernel) return std::nullopt;
        return probe_->fillet_kernel;
      case K::plate_mesh:
        return flag(probe_->plate_mesh);
      // Needs no capability flag; an accepted probe is enough.
      case K::extrude:
        return flag(true);
      case K::preview:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // A job's answer clears the probe record when the worker named itself the wrong worker, and on
  // a remote route after any run error but the account's refusal.
  WorkerResult job_result(WorkerResult result) {
    if (const auto* reply = std::get_if<compute::Reply>(&result.outcome)) {
      // Index 1 holds the failure. A successful reply gives a null pointer here and leaves the
      // record alone.
      const auto* failure = std::get_if<1>(&reply->outcome);
      if (failure != nullptr && *failure == compute::Failure::wrong_worker) probe_.reset();
    } else if (remote_ &&
               std::get<WorkerError>(result.outcome).kind != WorkerErrorKind::account_blocked) {
      // From here on submit answers not_probed until a new probe is accepted. A local route keeps
      // its record after the same error.
      probe_.reset();
    }
    return result;
  }

  std::expected<void, WorkerError> start_request(std::optional<compute::Job> job,
                                                 std::optional<std::string> expected_kernel) {
    std::optional<compute::Stamp> stamp;
    // Copied out before the job is moved into make_request.
    if (job) stamp = job->stamp;
    auto [request, reply] = make_request(std::move(job), std::nullopt, std::move(expected_kernel));
    // Tells the old run to stop. Overwriting in_flight_ alone would drop its receiver but leave
    // its cancel flag unset.
    discard_in_flight();
    in_flight_ = InFlightRequest{std::move(reply), std::move(stamp), request.started, request.cancel};
    // The request is recorded before it is handed over, so a refused hand-over has to undo that,
    // or running_for would go on counting for it.
    if (!thread_.submit(std::move(request))) {
      discard_in_flight();
      return std::unexpected(WorkerError{WorkerErrorKind::supervisor_gone});
    }
    return {};
  }

  void discard_in_flight() {
    if (!in_flight_) return;
    // The flag is set before the reset, which gives up this route's pointer to it. The request
    // holds its own pointer, so the job thread can still read the flag.
    in_flight_->cancel->store(true);
    in_flight_.reset();
  }

  JobThread thread_;
  // This and probe_ are used without a lock, so calls on the route must not overlap. What it
  // shares with the job thread for a request is the reply channel and the cancel flag.
  std::optional<InFlightRequest> in_flight_;
  std::optional<AcceptedCapabilities> probe_;
  bool remote_ = false;
};

}  // namespace

std::expected<std::unique_ptr<ComputeWorker>, WorkerError> start_local_worker_client(
    const std::string& program, std::string_view worker_id, std::chrono::nanoseconds time_limit) {
  // The settings are checked before a thread is started; a zero time limit is refused with the
  // same error as a bad path or id.
  if (!platform::is_acceptable_program_path(program) || !curves::is_valid_id(worker_id) ||
      time_limit.count() == 0) {
    return std::unexpected(WorkerError{WorkerErrorKind::invalid_settings});
  }
  auto thread = JobThread::start(JobThreadSettings{std::string(kLocalJobThreadName), program,
                                                   std::string(worker_id), std::nullopt,
                                                   time_limit});
  // The reason given by the failed start is not passed on; the caller sees only supervisor_gone.
  if (!thread) return std::unexpected(WorkerError{WorkerErrorKind::supervisor_gone});
  return std::make_unique<WorkerRoute>(std::move(*thread), /*remote=*/false);
}

}  // namespace hv::client
