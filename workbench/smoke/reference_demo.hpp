// The reference demo (fixture A): a new part, a 40 × 20 mm rectangle extruded 10 mm (8,000 mm³),
// the depth edited to 15 mm (12,000 mm³), Undo (a new revision, 8,000 mm³), Rebuild (a newer job
// revision), and a simulated remote rebuild retired by a local 15 mm edit whose late reply is
// ignored. One step of its machine runs per logic pass; every wait is a pass that does nothing.
//
// Failures end the demo with their message in the event log and as its outcome: "a command was
// open", the blocker's sentence, "the local worker is unavailable (…)", "the part could not be
// replaced by a new empty part", "the part was replaced while the demo ran", "step N did not
// finish in time", "step 5: the simulated remote did not connect[ (…)]", "step 5: the remote
// command did not start", "step 5: the remote job was not queued (…)", "step 5: the late reply
// was not seen", "N step(s) did not match". A step whose check fails is recorded as FAILED and
// the demo goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/session/session.hpp"
#include "workbench/smoke/smoke_host.hpp"

namespace hv::smoke {

inline constexpr std::uint64_t kDemoStepMs = 20000;
inline constexpr std::uint64_t kDemoPauseMs = 1500;
inline constexpr std::uint64_t kDemoSteps = 5;

enum class DemoOutcome : std::uint8_t { running, passed, failed };

struct DemoStepRecord {
  std::string text;  // "<name>: <result>"
  std::uint64_t step = 0;
  bool passed = false;
  friend bool operator==(const DemoStepRecord&, const DemoStepRecord&) = default;
};

struct ReferenceDemo {
  std::vector<DemoStepRecord> records;
  std::optional<std::string> part_id;
  std::optional<std::string> remote_request;  // the request ID of step 5's remote job
  DemoOutcome outcome = DemoOutcome::running;
  std::uint64_t step = 1;  // the step worked on while running
  std::string failure;     // the message of a failed demo
  std::uint64_t not_before_ms = 0;
  std::uint64_t deadline_ms = 0;
  std::uint64_t revision_before_undo = 0;
  std::uint64_t job_revision_before_rebuild = 0;
  bool connected_remote = false;
  bool remote_command_sent = false;
  std::optional<session::SimulatedSwitches> saved_switches;
  std::uint8_t state = 0;
};

// A new demo at the application clock `now_ms`: no records, running step 1, not before now,
// deadline now + 20000 ms.
[[nodiscard]] ReferenceDemo start_reference_demo(std::uint64_t now_ms);

// Why the demo cannot start: "the part has unsaved changes; save it, or close it and Discard,
// then run the demo again", "a file operation is in progress", "a file dialog is open", or none.
[[nodiscard]] std::optional<std::string_view> demo_blocker(bool unsaved_changes,
                                                           bool file_operation_in_flight,
                                                           bool file_dialog_open);

// One pass of the machine.
void step_reference_demo(SmokeHost& host, ReferenceDemo& demo);

// Judges a step: logs "Step N of 5 passed|FAILED. <name>: <result>." (demo kind) and records it;
// the result is "no result" or "<volume> mm³ at revision R, job revision J, from <request> on
// <route>".
void demo_step_verdict(session::Session& session, std::vector<DemoStepRecord>& records,
                       std::uint64_t step, bool passed, std::string_view name);

// Restores the switches, logs "Reference demo failed: <message>." and ends the demo failed.
void fail_reference_demo(session::Session& session, ReferenceDemo& demo, std::string message);

}  // namespace hv::smoke
