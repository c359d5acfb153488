/*
 * Gives the demo and the chosen smoke run their turn on each logic pass. Driver::step moves the
 * demo on first and then calls drive, which picks one scripted run and steps it unless
 * run_held_back says to wait; with no scripted run, reference_demo_run watches the demo instead.
 * An outcome goes to the host as a report, and without one the time since first_pass_ is held
 * against the limit. Both limit checks rely on drive having set first_pass_ earlier in the pass.
 */
#include "workbench/smoke/smoke_driver.hpp"

#include <utility>

#include <fmt/format.h>

#include "workbench/session/remote/failure_texts.hpp"

namespace hv::smoke {

// The driver takes ownership. A second run of the same kind is stored too, but run() stops at the
// first and does not reach it.
void Driver::add_run(RunKind kind, std::unique_ptr<SmokeRun> run) {
  runs_.emplace_back(kind, std::move(run));
}

SmokeRun* Driver::run(RunKind kind) const {
  for (const auto& [k, run] : runs_) {
    if (k == kind && run) return run.get();
  }
  return nullptr;
}

// The comparison is strict: with a limit of 30 s, exactly 30 s is still in time and 30.001 s is
// late. first_pass_ must hold a value.
bool Driver::limit_passed(SmokeHost& host, std::chrono::seconds limit) const {
  return host.monotonic_now() - *first_pass_ > limit;
}

std::optional<SmokeOutcome> Driver::reference_demo_run(SmokeHost& host,
                                                       std::chrono::seconds limit) {
  session::Session& s = host.session();
  if (!demo_) {
    if (std::holds_alternative<session::ProbeReady>(s.probe_state())) {
      // Control falls through to the checks below, which is why demo_ can be dereferenced there:
      // the other branches return. A worker that becomes ready only after the limit still gets a
      // demo, reported as timed out in the same pass.
      start_demo(s.now_ms());
    } else if (const auto* unavailable = std::get_if<session::ProbeUnavailable>(&s.probe_state())) {
      return SmokeOutcome{false,
                          {fmt::format("local worker probe failed: {} (worker: {})",
                                       remote::compute_error_long_text(remote::NoRemote{},
                                                                        unavailable->error),
                                       host.local_worker_label())}};
    } else if (limit_passed(host, limit)) {
      return SmokeOutcome{
          false,
          {fmt::format("local worker did not answer the probe in {:.1f} s (worker: {})",
                       static_cast<double>(limit.count()), host.local_worker_label())}};
    } else {
      return std::nullopt;
    }
  }
  const bool finished = demo_->outcome != DemoOutcome::running;
  // Read once, so that the early return, the last line and the verdict agree even if the clock
  // moves on meanwhile.
  const bool late = limit_passed(host, limit);
  if (!finished && !late) return std::nullopt;
  SmokeOutcome outcome;
  outcome.lines.push_back(fmt::format("local worker: {} (worker: {})",
                                      session::probe_state_text(s.probe_state()),
                                      host.local_worker_label()));
  for (const DemoStepRecord& record : demo_->records) {
    outcome.lines.push_back(
        fmt::format("step {} {}: {}", record.step, record.passed ? "pass" : "FAIL", record.text));
  }
  if (late) {
    outcome.lines.push_back(timed_out_line(limit));
  } else if (demo_->outcome == DemoOutcome::passed) {
    outcome.lines.emplace_back("demo passed");
  } else {
    outcome.lines.push_back(fmt::format("demo failed: {}", demo_->failure));
  }
  outcome.passed = !late && demo_->outcome == DemoOutcome::passed;
  return outcome;
}

std::string timed_out_line(std::chrono::seconds limit) {
  return fmt::format("timed out after {:.1f} s", static_cast<double>(limit.count()));
}

bool run_held_back(SmokeHost& host, RunKind kind) {
  const session::Session& s = host.session();
  switch (kind) {
    case RunKind::remote: {
      // A request that is asking the user does not hold the run back, since the run itself has to
      // answer the question; waiting here would block both. A request with an invalid reason does
      // not hold it either.
      const bool request_waits =
          s.remote_request() && !s.remote_request_invalid_reason(*s.remote_request()) &&
          s.remote_request()->phase != session::RemoteRequestPhase::asking_user;
      return request_waits || s.pending_job() ||
             std::holds_alternative<remote::Connecting>(s.remote().connection) ||
             s.has_work_in_flight();
    }
    case RunKind::dimensions:
    case RunKind::profile:
    case RunKind::part:
    case RunKind::arcs:
    case RunKind::features:
    case RunKind::turned:
      return host.file_operation_in_flight() || s.pending_job().has_value();
    case RunKind::collaboration:
    case RunKind::parts: return false;  // these runs hold themselves back
  }
  return false;
}

void Driver::step(SmokeHost& host) {
  if (demo_) {
    ReferenceDemo running = std::move(*demo_);
    // Moving from the value leaves the optional engaged, so the reset is what makes the driver
    // show no demo during the step. The demo must be back before drive, or reference_demo_run
    // would take it as not started and begin another.
    demo_.reset();
    step_reference_demo(host, running);
    demo_ = std::move(running);
  }
  drive(host);
}

void Driver::drive(SmokeHost& host) {
  const std::optional<std::chrono::seconds> limit = host.smoke_time_limit();
  if (!limit) return;
  if (!first_pass_) first_pass_ = host.monotonic_now();
  host.latch_occlusion();

  std::optional<SmokeOutcome> outcome;
  std::pair<RunKind, SmokeRun*> picked{RunKind::remote, nullptr};
  for (const RunKind kind : {RunKind::remote, RunKind::dimensions, RunKind::profile, RunKind::part,
                             RunKind::collaboration, RunKind::parts, RunKind::arcs,
                             RunKind::features, RunKind::turned}) {
    // The first kind with a run wins, as later kinds are skipped once a run is found.
    if (picked.second == nullptr) picked = {kind, run(kind)};
  }
  if (picked.second != nullptr) {
    // A held run leaves the outcome empty and reaches the limit check below, so a stuck gate still
    // ends in a timeout.
    if (!run_held_back(host, picked.first)) outcome = picked.second->step(host);
  } else if (host.reference_demo_asked()) {
    outcome = reference_demo_run(host, *limit);
  }

  if (outcome) {
    bool passed = outcome->passed;
    // A run that passed without a painted frame is reported as failed, with this line after its
    // own.
    if (host.painted_frames() == 0) {
      outcome->lines.emplace_back("the window never painted a frame");
      passed = false;
    }
    host.publish_report(passed, std::move(outcome->lines));
    return;
  }
  if (limit_passed(host, *limit)) {
    std::vector<std::string> lines;
    if (picked.second != nullptr) lines = picked.second->lines_so_far();
    lines.push_back(timed_out_line(*limit));
    host.publish_report(false, std::move(lines));
  }
}

}  // namespace hv::smoke
