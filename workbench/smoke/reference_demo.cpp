/*
 * Runs the reference demo as a state machine: step_reference_demo is called again and again, and
 * each call does at most one state's work and returns without blocking. States 0 to 7 alternate
 * between acting and judging the result for steps 1 to 4, states 8 to 11 play step 5 with the
 * simulated remote, and state 12 finishes. A wrong result is only recorded and counted at the end,
 * while a state that cannot go on fails the demo at once. Either way restore_switches gives back
 * the remote options the demo had replaced.
 */
#include "workbench/smoke/reference_demo.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "client/route_texts.hpp"
#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/smoke/smoke_ops.hpp"
#include "workbench/ui/units.hpp"

namespace hv::smoke {
namespace {

using session::Session;

void log_demo(Session& s, std::string text) { s.log_event(ui::EventKind::demo, std::move(text)); }

bool volume_is(const Session& s, double mm3) {
  // False when nothing is displayed. The margin takes up rounding in the computed volume.
  return s.displayed() && std::abs(s.displayed()->volume_mm3 - mm3) <= 1e-6;
}

// Field 0 and 1: the open sketch's Width and Height entries; field 2: Boss-Extrude1's depth.
void demo_type_value(SmokeHost& host, int field, std::string_view text) {
  // Does nothing when the wanted entry is not open. A value that was not typed shows up later, as
  // a wrong volume or a missing result when the step is judged.
  if (sketch::SketchEditor* editor = host.open_sketch(); editor != nullptr && field < 2) {
    editor->fields.at(field == 0 ? 2 : 3).text = std::string(text);
  } else if (std::string* depth = host.open_depth_text(); depth != nullptr && field == 2) {
    *depth = std::string(text);
  }
}

// Where step 5's Allow is stored: the session-only setting the demo runs with, or the isolated
// account root given at launch.
std::string_view account_place(const Session& s) {
  return s.account_thread().store().label == client::kIsolatedRootLabel
             ? "the isolated account root"
             : "the demo's session-only setting";
}

// Used twice: in state 2 as the edit of step 2, and in state 10 to overtake the running remote
// job.
void demo_edit_depth_15(SmokeHost& host) {
  host.run_command(commands::edit_feature);
  demo_type_value(host, 2, "15");
  host.run_command(commands::ok);
}

void restore_switches(Session& s, ReferenceDemo& demo) {
  if (!demo.saved_switches) return;
  // The exchange empties saved_switches, so a second call does nothing. That matters because
  // finish() restores and may then call fail_reference_demo, which restores again. A demo that
  // failed before saving any switches has nothing to give back.
  const session::SimulatedSwitches saved = *std::exchange(demo.saved_switches, std::nullopt);
  if (demo.connected_remote) (void)s.disconnect_remote();
  s.set_simulated_remote_options(saved);
}

// After a judged step: a pause, then the next step.
void next_step(Session& s, ReferenceDemo& demo) {
  // Only the start of the next state is put off. The deadline stays as it was, and the next state
  // sets a new one when it begins its work.
  demo.not_before_ms = s.now_ms() + kDemoPauseMs;
  ++demo.step;
  ++demo.state;
}

void finish(Session& s, ReferenceDemo& demo) {
  restore_switches(s, demo);
  std::uint64_t failed = 0;
  for (const DemoStepRecord& record : demo.records) failed += record.passed ? 0 : 1;
  // Passing takes a full set of records as well as no failed one, so a skipped step cannot slip
  // through.
  if (demo.records.size() == kDemoSteps && failed == 0) {
    demo.outcome = DemoOutcome::passed;
    log_demo(s, fmt::format("Reference demo passed: {} of {} steps.", kDemoSteps, kDemoSteps));
    return;
  }
  fail_reference_demo(s, demo, fmt::format("{} step(s) did not match", failed));
}

std::uint64_t shown_job_revision(const Session& s) {
  // Zero stands for no result, so any job with a positive revision counts as newer.
  return s.displayed() ? s.displayed()->stamp.revision : 0;
}

// State 0: a new part with the typed 40 × 20 mm rectangle, extruded 10 mm.
void start_on_new_part(SmokeHost& host, ReferenceDemo& demo) {
  Session& s = host.session();
  if (host.command_open()) return fail_reference_demo(s, demo, "a command was open");
  if (const auto* unavailable = std::get_if<session::ProbeUnavailable>(&s.probe_state())) {
    return fail_reference_demo(
        s, demo,
        fmt::format("the local worker is unavailable ({})",
                    remote::compute_error_short_text(remote::NoRemote{}, unavailable->error)));
  }
  // The probe is still running: state 0 is kept and tried again on the next call.
  if (!std::holds_alternative<session::ProbeReady>(s.probe_state())) return;
  // Checked before anything is replaced, since the demo swaps the open part for a new one.
  if (auto blocker = demo_blocker(host.unsaved_changes(), host.file_operation_in_flight(),
                                  host.file_dialog_open())) {
    return fail_reference_demo(s, demo, std::string(*blocker));
  }
  // Saved first, then reset to the defaults, so that steps 1 to 4 start from known options. From
  // here on each ending has something to restore.
  demo.saved_switches = s.simulated_remote_options();
  s.set_simulated_remote_options({});
  const std::string old_id = s.part().id;
  host.run_command(commands::new_part);
  host.close_command_on_new_part();
  // Running the command does not prove that it worked, so the new part is checked: another ID,
  // revision 0, no sketch, no extrusion and no dialog left open.
  if (s.part().id == old_id || s.part().revision != 0 || s.has_sketch() || s.has_extrusion() ||
      host.file_dialog_open()) {
    return fail_reference_demo(s, demo, "the part could not be replaced by a new empty part");
  }
  // Later states compare the open part with this ID and fail if it was replaced.
  demo.part_id = s.part().id;
  log_demo(s,
           "Reference demo (fixture A) started on a new part. Steps 1 to 4 run on the local native "
           "worker; step 5 uses the simulated remote (demo option, no network).");
  // The rectangle has to be committed before the extrusion starts, and the depth typed before OK.
  // The result should be 40 × 20 × 10 = 8000 mm³, which state 1 checks.
  host.run_command(commands::sketch);
  demo_type_value(host, 0, "40");
  demo_type_value(host, 1, "20");
  host.commit_rectangle_entry();
  host.run_command(commands::extruded_boss);
  demo_type_value(host, 2, "10");
  host.run_command(commands::ok);
  demo.state = 1;
  demo.deadline_ms = s.now_ms() + kDemoStepMs;
}

// State 8: the simulated remote connected, with retired jobs replying late.
void connect_remote(SmokeHost& host, ReferenceDemo& demo) {
  Session& s = host.session();
  // The setup runs on the first call only; later calls just look at the connection until it is
  // made, fails or runs out of time.
  if (!demo.connected_remote) {
    demo.connected_remote = true;
    log_demo(s,
             "Step 5 connects the simulated remote (demo option, no network) with retired jobs "
             "replying late, approves one remote rebuild, then edits the depth locally before it "
             "finishes.");
    s.set_simulated_remote_options({false, true, false});
    if (!std::holds_alternative<remote::Connected>(s.remote().connection)) {
      host.confirm_connect_remote();
    }
    demo.deadline_ms = s.now_ms() + kDemoStepMs;
  }
  // Nothing is rebuilt while connecting, so the result on display can stay current, and the
  // general timeout applies only without a current one. This state therefore checks the deadline
  // itself.
  if (std::holds_alternative<remote::Connected>(s.remote().connection)) {
    demo.state = 9;
  } else if (const auto* failed = std::get_if<remote::ConnectionFailed>(&s.remote().connection)) {
    fail_reference_demo(
        s, demo,
        fmt::format("step 5: the simulated remote did not connect ({})",
                    remote::compute_error_short_text(s.remote().endpoint, failed->error)));
  } else if (demo.deadline_ms < s.now_ms()) {
    fail_reference_demo(s, demo, "step 5: the simulated remote did not connect");
  }
}

// State 9: one remote rebuild, its first-use question answered with Allow.
void send_remote_rebuild(SmokeHost& host, ReferenceDemo& demo) {
  Session& s = host.session();
  // The first call only sends the command. The calls after it answer the question, notice the
  // running job, or find that nothing was queued.
  if (!demo.remote_command_sent) {
    demo.remote_command_sent = true;
    host.run_command(commands::rebuild_remote);
    if (!s.remote_request_phase()) {
      fail_reference_demo(s, demo, "step 5: the remote command did not start");
    }
    return;
  }
  if (s.remote_question_open()) {
    log_demo(s, fmt::format("Step 5 answers the first-use question with Allow remote compute, "
                            "in {} (never this account's own).",
                            account_place(s)));
    (void)s.answer_remote_compute_question(session::RemoteComputeAnswer::allow);
  } else if (s.remote_job_runs()) {
    // Remembered so that state 11 can find this job's late reply in the event log and tell its
    // result from the local one.
    demo.remote_request = s.pending_job()->job.stamp.request;
    // Lets the remote job run for 300 ms before state 10 edits the depth over it.
    demo.not_before_ms = s.now_ms() + 300;
    demo.state = 10;
  } else if (!s.remote_request_phase() && !s.has_work_in_flight()) {
    fail_reference_demo(s, demo,
                        fmt::format("step 5: the remote job was not queued ({})",
                                    s.notice() ? s.notice()->summary : "nothing was queued"));
  }
}

// State 11: the late reply of the retired remote job was ignored; the local 15 mm result shows.
void judge_late_reply(Session& s, ReferenceDemo& demo) {
  // Two things must come together, in either order: a current result after the local edit, and a
  // log entry saying that the remote job's reply was ignored. Until then the state is kept.
  const bool current = result_current(s);
  bool ignored = false;
  if (demo.remote_request) {
    for (const ui::EventLogEntry& entry : s.event_log().entries()) {
      ignored = ignored || (entry.kind == ui::EventKind::ignored && entry.detail == demo.remote_request);
    }
  }
  if (demo.remote_request && current && ignored) {
    // The result on display must come from another request than the remote one, have been computed
    // locally, and measure 40 × 20 × 15 = 12000 mm³.
    const bool passed = s.displayed() && s.displayed()->stamp.request != *demo.remote_request &&
                        s.displayed()->route == session::JobRoute::local && volume_is(s, 12000);
    demo_step_verdict(s, demo.records, 5,
                      passed,
                      fmt::format("Simulated remote rebuild {} (allowed in {}) retired by a local "
                                  "15 mm edit; its late reply was ignored by the lane",
                                  *demo.remote_request, account_place(s)));
    demo.state = 12;
  } else if (current && demo.deadline_ms < s.now_ms()) {
    fail_reference_demo(s, demo, "step 5: the late reply was not seen");
  }
}

}  // namespace

// Only sets the times; the open part is first touched by state 0. The deadline already runs while
// the demo waits for the worker's probe.
ReferenceDemo start_reference_demo(std::uint64_t now_ms) {
  ReferenceDemo demo;
  demo.not_before_ms = now_ms;
  demo.deadline_ms = now_ms + kDemoStepMs;
  return demo;
}

// Gives the first reason that applies, with unsaved changes ahead of the others, or nothing when
// the demo may start.
std::optional<std::string_view> demo_blocker(bool unsaved_changes, bool file_operation_in_flight,
                                             bool file_dialog_open) {
  if (unsaved_changes) {
    return "the part has unsaved changes; save it, or close it and Discard, then run the demo again";
  }
  if (file_operation_in_flight) return "a file operation is in progress";
  if (file_dialog_open) return "a file dialog is open";
  return std::nullopt;
}

// Logs and records the verdict whether the step passed or not. The demo goes on after a mismatch,
// and finish() counts the failed records.
void demo_step_verdict(Session& s, std::vector<DemoStepRecord>& records, std::uint64_t step,
                       bool passed, std::string_view name) {
  std::string result = "no result";
  if (s.displayed()) {
    result = fmt::format("{} mm³ at revision {}, job revision {}, from {} on {}",
                         ui::format_number_grouped(s.displayed()->volume_mm3, 3),
                         s.displayed()->part_revision, s.displayed()->stamp.revision,
                         s.displayed()->stamp.request,
                         client::compute_route_label(s.displayed()->compute_route));
  }
  std::string text = fmt::format("{}: {}", name, result);
  log_demo(s, fmt::format("Step {} of {} {}. {}.", step, kDemoSteps, passed ? "passed" : "FAILED",
                          text));
  records.push_back(DemoStepRecord{std::move(text), step, passed});
}

// The switches go back before the failure is logged, and the message is moved away last because
// the log line still needs it.
void fail_reference_demo(Session& s, ReferenceDemo& demo, std::string message) {
  restore_switches(s, demo);
  log_demo(s, fmt::format("Reference demo failed: {}.", message));
  demo.outcome = DemoOutcome::failed;
  demo.failure = std::move(message);
}

void step_reference_demo(SmokeHost& host, ReferenceDemo& demo) {
  Session& s = host.session();
  if (demo.outcome != DemoOutcome::running) return;
  const std::uint64_t now = s.now_ms();
  if (now < demo.not_before_ms) return;
  // State 0 is exempt, because it is the one that replaces the part and sets the ID.
  if (demo.state != 0 && (!demo.part_id || s.part().id != *demo.part_id)) {
    return fail_reference_demo(s, demo, "the part was replaced while the demo ran");
  }
  const bool current = result_current(s);
  // The deadline counts only while no current result is shown, so one left over from an earlier
  // state does no harm once that state's result has arrived. State 12 has nothing left to wait for
  // and finishes anyway.
  if (!current && demo.deadline_ms < now) {
    if (demo.state == 12) return finish(s, demo);
    return fail_reference_demo(s, demo, fmt::format("step {} did not finish in time", demo.step));
  }
  const std::uint64_t k = now + kDemoStepMs;
  switch (demo.state) {
    case 0: start_on_new_part(host, demo); return;
    case 1:
      if (!current) return;
      demo_step_verdict(s, demo.records, 1, volume_is(s, 8000),
                        "Sketch 40 × 20 mm, Extruded Boss/Base 10 mm");
      return next_step(s, demo);
    case 2:
      demo_edit_depth_15(host);
      demo.state = 3;
      demo.deadline_ms = k;
      return;
    case 3:
      if (!current) return;
      // Kept for step 3, which has to show that undo moves the revision forward and does not
      // return to an old number.
      demo.revision_before_undo = s.part().revision;
      demo_step_verdict(s, demo.records, 2, volume_is(s, 12000), "Edit Feature: depth 15 mm");
      return next_step(s, demo);
    case 4:
      host.run_command(commands::undo);
      demo.state = 5;
      demo.deadline_ms = k;
      return;
    case 5: {
      if (!current) return;
      const std::uint64_t revision = s.part().revision;
      // Undo must bring back the 10 mm volume under a higher revision: if the edit was revision 5,
      // the undone part has to be at 6 or more.
      const bool passed = demo.revision_before_undo < revision && volume_is(s, 8000);
      // Noted before state 6 rebuilds, as the number the rebuild has to exceed.
      demo.job_revision_before_rebuild = shown_job_revision(s);
      demo_step_verdict(s, demo.records, 3, passed,
                        fmt::format("Undo, new revision {} (the 15 mm edit was revision {})",
                                    revision, demo.revision_before_undo));
      return next_step(s, demo);
    }
    case 6:
      host.run_command(commands::rebuild);
      demo.state = 7;
      demo.deadline_ms = k;
      return;
    case 7: {
      // The dimensions do not change, so the old result stays current during the rebuild. Without
      // the check for a pending job, step 4 would be judged on that old result.
      if (!current || s.pending_job()) return;
      const std::uint64_t job_revision = shown_job_revision(s);
      // The volume must stay the same while the job revision grows, which shows that the work was
      // really done again.
      const bool passed = demo.job_revision_before_rebuild < job_revision && volume_is(s, 8000);
      demo_step_verdict(s, demo.records, 4, passed,
                        fmt::format("Rebuild of unchanged dimensions, job revision {} (was {})",
                                    job_revision, demo.job_revision_before_rebuild));
      return next_step(s, demo);
    }
    case 8: connect_remote(host, demo); return;
    case 9: send_remote_rebuild(host, demo); return;
    case 10:
      demo_edit_depth_15(host);
      demo.state = 11;
      demo.deadline_ms = k;
      return;
    case 11: judge_late_reply(s, demo); return;
    // State 12 ends here, in a call of its own after the verdict on step 5.
    default: finish(s, demo); return;
  }
}

}  // namespace hv::smoke
