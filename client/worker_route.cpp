/*
 * Admits jobs by what the last accepted probe reported and turns finished requests into events
 * without blocking. start_probe empties the probe record, poll fills it again once the answer
 * arrives, and submit refuses work while it is empty. The record and the request in flight both
 * live in client_, so the checks in one method rely on the state another has left there. A job's
 * result passes through job_result on its way out of poll, which may drop the record and so force
 * a new probe.
 */
#include "client/worker_route.hpp"

#include <utility>
#include <variant>

#include "compute/jobs/job_validation.hpp"

namespace hv::client {

std::expected<jobs::Operation, jobs::PlanError> WorkerRoute::plan_operation(
    const jobs::StockDesign& design) {
  return plan_if_served(design, [this](jobs::PlanKind kind) { return serves_plan(kind); });
}

// 0 is also the answer without a probe record, so a caller cannot tell the two cases apart here.
std::uint8_t WorkerRoute::curve_prism_status() const {
  const auto& probe = client_.probe_record();
  return probe ? probe->curve_prism : 0;
}

bool WorkerRoute::serves_revolve() const { return flag(&AcceptedCapabilities::revolve); }
bool WorkerRoute::serves_profile_v2() const { return flag(&AcceptedCapabilities::profile_v2); }
bool WorkerRoute::serves_profile_many() const { return flag(&AcceptedCapabilities::profile_many); }
bool WorkerRoute::serves_profile_round() const { return flag(&AcceptedCapabilities::profile_round); }
bool WorkerRoute::serves_profile() const { return flag(&AcceptedCapabilities::profile); }
bool WorkerRoute::serves_pocket() const { return flag(&AcceptedCapabilities::pocket); }
bool WorkerRoute::serves_stock() const { return flag(&AcceptedCapabilities::stock); }
bool WorkerRoute::serves_sketch() const { return flag(&AcceptedCapabilities::sketch); }
bool WorkerRoute::serves_plate_mesh() const { return flag(&AcceptedCapabilities::plate_mesh); }

std::optional<std::string> WorkerRoute::fillet_schema() const {
  const auto& probe = client_.probe_record();
  return probe ? probe->fillet_kernel : std::nullopt;
}

std::optional<std::string> WorkerRoute::plate_schema() const {
  const auto& probe = client_.probe_record();
  return probe ? probe->plate_kernel : std::nullopt;
}

std::expected<void, WorkerError> WorkerRoute::start_probe() {
  // Checked before the reset below, so a probe refused as busy leaves the accepted record usable.
  if (client_.in_flight()) return std::unexpected(WorkerError{WorkerErrorKind::busy});
  // From here until poll takes in a good answer, submit fails with not_probed, also when the probe
  // itself fails.
  client_.probe_record().reset();
  return start_request(client_, std::nullopt, std::nullopt);
}

std::expected<void, WorkerError> WorkerRoute::submit(jobs::Job job) {
  const auto& probe = client_.probe_record();
  if (!probe) return std::unexpected(WorkerError{WorkerErrorKind::not_probed});
  // served_kernel dereferences the probe record, so the check above must come first. The inner
  // optional of its result is the kernel text handed to start_request.
  auto served = served_kernel(job.operation.kind());
  if (!served) return std::unexpected(protocol_error(profiles::JobError::unsupported));
  if (const auto failure = jobs::validate_job(job)) {
    return std::unexpected(protocol_error(*failure));
  }
  if (job.stamp.target != probe->target) {
    return std::unexpected(protocol_error(profiles::JobError::wrong_worker));
  }
  // A newer revision of the same document may replace a running job: with 5 in flight, another 5
  // is stale and 6 goes through.
  const auto& in_flight = client_.in_flight();
  if (in_flight && in_flight->stamp &&
      (in_flight->stamp->document != job.stamp.document ||
       in_flight->stamp->revision >= job.stamp.revision)) {
    return std::unexpected(protocol_error(profiles::JobError::stale));
  }
  return start_request(client_, std::move(job), std::move(*served));
}

std::optional<WorkerEvent> WorkerRoute::poll() {
  auto& in_flight = client_.in_flight();
  if (!in_flight) return std::nullopt;
  auto polled = in_flight->reply.try_receive();
  if (polled.state == platform::ChannelPoll::empty) return std::nullopt;
  // Copied, not referenced, because discard_in_flight drops the request that holds the stamp.
  const std::optional<jobs::Stamp> stamp = in_flight->stamp;
  client_.discard_in_flight();
  // The sender went away without an answer. A job still gets a reply with its stamp, so the caller
  // knows which one was lost.
  if (polled.state == platform::ChannelPoll::closed) {
    const WorkerError gone{WorkerErrorKind::supervisor_gone};
    if (!stamp) return ProbeFailed{gone};
    return JobReply{job_result(WorkerResult{gone, *stamp})};
  }
  // A failed probe needs no reset here, since start_probe already emptied the record.
  if (auto* probe = std::get_if<ProbeResult>(&*polled.value)) {
    if (!*probe) return ProbeFailed{probe->error()};
    client_.probe_record() = std::move(**probe);
    return ProbeAnswer{client_.probe_record()->target};
  }
  return JobReply{job_result(std::get<WorkerResult>(std::move(*polled.value)))};
}

bool WorkerRoute::retire(const jobs::Stamp& stamp) {
  const auto& in_flight = client_.in_flight();
  // The whole stamp must match, so an outdated call cannot drop a newer job. A probe has no stamp
  // and cannot be retired.
  if (!in_flight || !in_flight->stamp || *in_flight->stamp != stamp) return false;
  client_.discard_in_flight();
  return true;
}

std::optional<std::chrono::nanoseconds> WorkerRoute::running_for() const {
  const auto& in_flight = client_.in_flight();
  if (!in_flight) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              in_flight->started);
}

bool WorkerRoute::serves_plan(jobs::PlanKind kind) const {
  using P = jobs::PlanKind;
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
  // Reached only for a value outside the cases above, which counts as not served.
  return false;
}

// None when the probed worker does not serve the kind; else the expected kernel text the request
// carries (none but for plate and fillet).
std::optional<std::optional<std::string>> WorkerRoute::served_kernel(
    jobs::OperationKind kind) const {
  using K = jobs::OperationKind;
  const AcceptedCapabilities& probe = *client_.probe_record();
  const auto flag = [](bool served) -> std::optional<std::optional<std::string>> {
    if (!served) return std::nullopt;
    // This is a filled outer optional around an empty inner one: served, with no kernel to expect.
    return std::optional<std::string>{};
  };
  switch (kind) {
    case K::pocket:
      return flag(probe.pocket);
    case K::stock:
      return flag(probe.stock);
    case K::profile:
      return flag(probe.profile);
    case K::profile_v2:
      return flag(probe.profile_v2);
    case K::profile_many:
      return flag(probe.profile_many);
    case K::curve_prism:
      return flag(probe.curve_prism == kCurvePrismServed);
    case K::profile_round:
      return flag(probe.profile_round);
    case K::revolve:
      return flag(probe.revolve);
    case K::sketch:
      return flag(probe.sketch);
    case K::plate:
      // Without this test an absent kernel would be wrapped in a filled outer optional and read as
      // served.
      if (!probe.plate_kernel) return std::nullopt;
      return probe.plate_kernel;
    case K::fillet:
      if (!probe.fillet_kernel) return std::nullopt;
      return probe.fillet_kernel;
    case K::plate_mesh:
      return flag(probe.plate_mesh);
    // The probe record is not asked about extrude, so any probed worker may get one.
    case K::extrude:
      return flag(true);
    case K::preview:
      return std::nullopt;
  }
  return std::nullopt;
}

// Passes the result through unchanged; its only effect is on the probe record.
WorkerResult WorkerRoute::job_result(WorkerResult result) {
  if (const auto* reply = std::get_if<jobs::Reply>(&result.outcome)) {
    const auto* failure = std::get_if<1>(&reply->outcome);
    if (failure != nullptr && *failure == profiles::JobError::wrong_worker) {
      client_.probe_record().reset();
    }
  } else if (client_.remote() &&
             std::get<WorkerError>(result.outcome).kind != WorkerErrorKind::account_blocked) {
    // account_blocked is exempt because the account gate raises it before a child starts, so it
    // says nothing about the remote worker.
    client_.probe_record().reset();
  }
  return result;
}

std::expected<std::unique_ptr<ComputeWorker>, WorkerError> start_local_worker_route(
    const std::string& program, std::string_view worker_id, std::chrono::nanoseconds time_limit) {
  auto client = start_local_worker_client(program, worker_id, time_limit);
  // The client's error is passed on as it is, and no route is made.
  if (!client) return std::unexpected(client.error());
  return std::make_unique<WorkerRoute>(std::move(*client));
}

}  // namespace hv::client
