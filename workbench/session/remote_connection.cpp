// The session's remote target: configuring it, Connect and its failure, Disconnect, and the
// simulated remote's link and switches.
#include <utility>

#include <fmt/format.h>

#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/session/session.hpp"

namespace hv::session {
namespace {

using ui::EventKind;

std::string_view on_off(bool on) { return on ? "on" : "off"; }

}  // namespace

// The count goes up on every call, even for a text equal to the last one, so a repeated notice can
// still be told apart from an old one.
void Session::set_status_notice(std::string text) {
  status_notice_ = std::move(text);
  ++status_notice_count_;
}

// Runs until a poll yields nothing, or until handling an event leaves no configured target or no
// route.
void Session::drain_remote_route() {
  // Handling an event may replace the route, so it is looked up before every poll.
  while (remote_.configured() && remote_.route) {
    auto event = remote_.route->poll();
    if (!event) return;
    handle_worker_event(JobRoute::remote, std::move(*event));
  }
}

// The new endpoint has to be in remote_ before the route is made from it. The raised generation
// then makes remote_request_invalid_reason reject a rebuild request that was taken for the earlier
// endpoint.
void Session::configure_remote(remote::RemoteTarget target) {
  supersede_local("the remote endpoint changed");
  ++remote_target_counter_;
  remote_ = std::move(target);
  remote_.connection = remote::NotConnected{};
  set_remote_route(remote::make_remote_route(remote_));
  remote_generation_ = remote_target_counter_;
  log(EventKind::info, std::nullopt,
      fmt::format("Remote worker configured: {}. Nothing is contacted until you choose Connect.",
                  remote::endpoint_label(remote_.endpoint)));
}

// A returned text means that no attempt was made. nullopt means that one was made, even if it
// failed at once: that failure shows in the connection state, the log and the notice.
std::optional<std::string> Session::connect_remote() {
  if (!remote_.configured()) return std::string(kNoRemoteConfigured);
  if (remote_job_runs()) {
    return "A remote rebuild is running; cancel it or wait before connecting again.";
  }
  const std::string label = remote::endpoint_label(remote_.endpoint);
  // A second Connect during the probe returns here, before another probe is started or the contact
  // count is raised.
  if (std::holds_alternative<remote::Connecting>(remote_.connection)) {
    return fmt::format("Already connecting to {}.", label);
  }
  supersede_local("the remote worker is being connected again");
  // An existing route is reused; one is made just where none is left.
  if (!remote_.route) set_remote_route(remote::make_remote_route(remote_));
  const auto started = remote_.route->start_probe();
  if (started) {
    remote_.connection = remote::Connecting{};
    // A probe that could not start is not counted, so a refusal by start_probe leaves the number
    // of contacts as it was.
    ++remote_contacts_;
    log(EventKind::info, std::nullopt,
        fmt::format("Connecting to {}: a probe that sends no part data.", label));
    return std::nullopt;
  }
  remote_.connection = remote::ConnectionFailed{started.error()};
  const remote::RemoteEndpoint endpoint = remote_.endpoint;
  connect_failed(endpoint, started.error());
  return std::nullopt;
}

// Reports the failure in the log and as a notice tied to the current part and revision. It leaves
// remote_.connection alone, so the caller has to set the failed state itself.
void Session::connect_failed(const remote::RemoteEndpoint& endpoint,
                             const client::WorkerError& error) {
  const std::string long_text = remote::compute_error_long_text(endpoint, error);
  log(EventKind::disconnected, std::nullopt,
      fmt::format("Connect to {} failed: {}", remote::endpoint_label(endpoint), long_text));
  notice_ = Attention{
      part_.id,
      fmt::format("Could not connect: {}", remote::compute_error_short_text(endpoint, error)),
      fmt::format("{} No part data was sent and nothing ran on this computer "
                  "instead. Connect again when it is fixed, or Cancel.",
                  long_text),
      {AttentionAction::connect, AttentionAction::dismiss},
      part_.revision};
}

bool Session::disconnect_remote() {
  if (!remote_.configured()) return false;
  const std::string reason = "the remote worker was disconnected";
  std::optional<jobs::Stamp> retired;
  // The stamp is kept because the pending job is gone after this call, while the message at the
  // end still has to name it.
  if (remote_job_runs()) retired = retire_pending_job(reason);
  supersede_local(reason);
  // The old route goes with its request, so a late reply cannot arrive; the simulated remote
  // keeps its clock, switches and link.
  if (const remote::SimulatedRemote* simulated = remote_.simulated_remote()) {
    // fresh() reads the old simulated remote before the new route takes its place. With the link
    // down at time 1300, the replacement also starts with the link down and its clock at 1300.
    set_remote_route(std::make_unique<remote::SimulatedRemote>(simulated->fresh()));
  } else {
    set_remote_route(remote::make_remote_route(remote_));
  }
  remote_.connection = remote::NotConnected{};
  const std::string label = remote::endpoint_label(remote_.endpoint);
  log(EventKind::disconnected, std::nullopt,
      fmt::format("Disconnected from {}: the pinned target was dropped. Connect again to use it.",
                  label));
  // Comes last so that the line about the disconnect is logged before the stopped job is
  // explained.
  if (retired) note_remote_job_stopped(*retired, "Disconnected");
  return true;
}

// Returns false without logging when the target is not simulated or drop_link reports that nothing
// changed, as on a second drop in a row.
bool Session::simulate_remote_disconnect() {
  remote::SimulatedRemote* simulated = remote_.simulated_remote();
  if (simulated == nullptr || !simulated->drop_link()) return false;
  log(EventKind::disconnected, std::nullopt, "Simulated remote worker disconnected.");
  // Polls at once, so a probe cut off by the drop fails within this call and not at the next
  // update. The drop is logged first, which puts the cause above its effect.
  drain_remote_route();
  return true;
}

// Restores the link and nothing else: the connection state stays as it is, and a new probe needs
// connect_remote.
bool Session::simulate_remote_reconnect() {
  remote::SimulatedRemote* simulated = remote_.simulated_remote();
  if (simulated == nullptr || !simulated->restore_link()) return false;
  log(EventKind::reconnected, std::nullopt,
      "Simulated remote worker reachable again. Nothing was resent or connected; use Connect.");
  return true;
}

void Session::set_simulated_remote_options(SimulatedSwitches switches) {
  remote::SimulatedRemote* simulated = remote_.simulated_remote();
  if (simulated == nullptr) return;
  // Read before the setters run, because the comparisons below log just the switches that differ.
  // Going from duplicate alone to slow and late gives three lines, one per changed switch.
  const SimulatedSwitches was = simulated_remote_options();
  if (switches == was) return;
  simulated->set_slow(switches.slow);
  simulated->set_late(switches.late);
  simulated->set_duplicate(switches.duplicate);
  if (switches.slow != was.slow) {
    log(EventKind::info, std::nullopt,
        fmt::format("Simulated remote: speed {}.", switches.slow ? "slow" : "normal"));
  }
  if (switches.late != was.late) {
    log(EventKind::info, std::nullopt,
        fmt::format("Simulated remote: retired jobs reply late {}.", on_off(switches.late)));
  }
  if (switches.duplicate != was.duplicate) {
    log(EventKind::info, std::nullopt,
        fmt::format("Simulated remote: duplicate replies {}.", on_off(switches.duplicate)));
  }
}

// Without a simulated remote this gives the default switches, so callers need no check of their
// own.
SimulatedSwitches Session::simulated_remote_options() const {
  const remote::SimulatedRemote* simulated = remote_.simulated_remote();
  if (simulated == nullptr) return {};
  return {simulated->slow(), simulated->late(), simulated->duplicate()};
}

bool Session::simulated_reply_queued() const {
  const remote::SimulatedRemote* simulated = remote_.simulated_remote();
  return simulated != nullptr && simulated->reply_queued();
}

// The target lives inside the Connected state, so any change to another state drops the pin with
// it.
std::optional<jobs::Target> Session::pinned_remote_target() const {
  if (const auto* connected = std::get_if<remote::Connected>(&remote_.connection))
    return connected->target;
  return std::nullopt;
}

// Picks how loudly to report. If the displayed result belongs to this part at its current
// revision, a status line is enough and an open notice is cleared; otherwise a notice says that
// the revision has no result.
void Session::note_remote_job_stopped(const jobs::Stamp& stamp, std::string_view label) {
  const std::uint64_t r = part_.revision;
  if (displayed_ && displayed_->stamp.document == part_.id && displayed_->part_revision == r) {
    set_status_notice(fmt::format("{}: {} was retired. The local result for revision {} stays valid.",
                                  label, stamp.request, r));
    notice_.reset();
    return;
  }
  notice_ = Attention{
      part_.id,
      fmt::format("{}: revision {} has no result", label, r),
      fmt::format("{}: {} (job revision {}) was retired; a reply for it will be ignored. Nothing "
                  "ran on this computer instead. Rebuild runs the revision on the local worker; "
                  "Rebuild on remote worker\u2026 asks again.",
                  label, stamp.request, stamp.revision),
      {AttentionAction::dismiss},
      r};
}

}  // namespace hv::session
