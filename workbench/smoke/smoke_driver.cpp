#include "workbench/smoke/smoke_driver.hpp"

#include <utility>

#include <fmt/format.h>

#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/smoke/reference_demo.hpp"

namespace hv::smoke {
namespace {

using Clock = std::chrono::steady_clock;

bool limit_passed(SmokeHost& host, const DriverState& state, std::chrono::seconds limit) {
  return host.monotonic_now() - *state.first_pass > limit;
}

// The --smoke run: waits for the local worker, starts the demo and reports its outcome.
std::optional<SmokeOutcome> reference_demo_run(SmokeHost& host, const DriverState& state,
                                               std::chrono::seconds limit) {
  session::Session& s = host.session();
  std::optional<ReferenceDemo>& demo = host.demo();
  if (!demo) {
    if (std::holds_alternative<session::ProbeReady>(s.probe_state())) {
      demo = start_reference_demo(s.now_ms());
    } else if (const auto* unavailable = std::get_if<session::ProbeUnavailable>(&s.probe_state())) {
      return SmokeOutcome{
          false,
          {fmt::format("local worker probe failed: {} (worker: {})",
                       remote::compute_error_long_text(remote::NoRemote{}, unavailable->error),
                       host.local_worker_label())}};
    } else if (limit_passed(host, state, limit)) {
      return SmokeOutcome{
          false,
          {fmt::format("local worker did not answer the probe in {:.1f} s (worker: {})",
                       static_cast<double>(limit.count()), host.local_worker_label())}};
    } else {
      return std::nullopt;
    }
  }
  const bool finished = demo->outcome != DemoOutcome::running;
  const bool late = limit_passed(host, state, limit);
  if (!finished && !late) return std::nullopt;
  SmokeOutcome outcome;
  outcome.lines.push_back(fmt::format("local worker: {} (worker: {})",
                                      session::probe_state_text(s.probe_state()),
                                      host.local_worker_label()));
  for (const DemoStepRecord& record : demo->records) {
    outcome.lines.push_back(
        fmt::format("step {} {}: {}", record.step, record.passed ? "pass" : "FAIL", record.text));
  }
  if (late) {
    outcome.lines.push_back(timed_out_line(limit));
  } else if (demo->outcome == DemoOutcome::passed) {
    outcome.lines.emplace_back("demo passed");
  } else {
    outcome.lines.push_back(fmt::format("demo failed: {}", demo->failure));
  }
  outcome.passed = !late && demo->outcome == DemoOutcome::passed;
  return outcome;
}

}  // namespace

std::string timed_out_line(std::chrono::seconds limit) {
  return fmt::format("timed out after {:.1f} s", static_cast<double>(limit.count()));
}

bool run_held_back(SmokeHost& host, RunKind kind) {
  const session::Session& s = host.session();
  switch (kind) {
    case RunKind::remote: {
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
      return host.file_operation_in_flight() || s.pending_job().has_value();
    case RunKind::collaboration:
    case RunKind::parts: return false;  // these runs hold themselves back
  }
  return false;
}

void run_smoke_driver(SmokeHost& host, DriverState& state,
                      const std::vector<std::pair<RunKind, SmokeRun*>>& runs) {
  const std::optional<std::chrono::seconds> limit = host.smoke_time_limit();
  if (!limit) return;
  if (!state.first_pass) state.first_pass = host.monotonic_now();
  host.latch_occlusion();

  std::optional<SmokeOutcome> outcome;
  const std::pair<RunKind, SmokeRun*>* picked = nullptr;
  for (const RunKind kind : {RunKind::remote, RunKind::dimensions, RunKind::profile, RunKind::part,
                             RunKind::collaboration, RunKind::parts}) {
    for (const auto& run : runs) {
      if (run.first == kind && run.second != nullptr && picked == nullptr) picked = &run;
    }
  }
  if (picked != nullptr) {
    if (!run_held_back(host, picked->first)) outcome = picked->second->step(host);
  } else if (host.reference_demo_asked()) {
    outcome = reference_demo_run(host, state, *limit);
  }

  if (outcome) {
    bool passed = outcome->passed;
    if (host.painted_frames() == 0) {
      outcome->lines.emplace_back("the window never painted a frame");
      passed = false;
    }
    host.publish_report(passed, std::move(outcome->lines));
    return;
  }
  if (limit_passed(host, state, *limit)) host.publish_report(false, {timed_out_line(*limit)});
}

}  // namespace hv::smoke
