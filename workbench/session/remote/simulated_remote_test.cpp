/*
 * Tests the simulated remote as scripted conversations on a clock the test sets, so nothing waits
 * for real time. Each event or result is turned into one line of text, which lets a whole exchange
 * be written as a table of clock, action and expected line. Small factories such as submit and
 * poll return the actions, and the Sequences test runs them in order against a new remote for each
 * sequence. Two further tests call the remote directly for its capability answers and its running
 * time.
 */
#include "workbench/session/remote/simulated_remote.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "platform/check.hpp"

namespace hv::remote {
namespace {

using jobs::OperationKind;
using profiles::JobError;

// The request id follows from the revision. Two calls with the same arguments are meant to give
// equal stamps, which retire below depends on.
jobs::Job job_of(std::uint64_t revision, jobs::Operation operation,
                 jobs::Target target = simulated_target(), std::string document = "D-1") {
  auto job = jobs::build_job(std::move(document), revision, "R-" + std::to_string(revision),
                             std::move(target), std::move(operation));
  // A failed build stops here, before the dereference on the next line.
  HV_CHECK(job.has_value(), "the test job builds");
  return std::move(*job);
}

// With the default depth the size is 40 x 20 x 10, which is the volume of 8000 in the expected
// replies.
jobs::Job extrude(std::uint64_t revision, double depth = 10) {
  return job_of(revision, jobs::make_operation<OperationKind::extrude>(
                              jobs::Operation::Extrude{40, 20, depth}));
}

// A job of another kind (refused before its check, so its contents do not matter).
jobs::Job profile_job() {
  // Starts from a valid extrude and swaps the operation afterwards, so the new operation does not
  // pass through build_job.
  jobs::Job job = extrude(1);
  job.operation = jobs::make_operation<OperationKind::profile>(profiles::Profile{});
  return job;
}

// The next event as one line: "nothing", "probe <target>", "probe failed: <error>",
// "reply <revision> [<size>] <volume>" or "error <revision>: <error>".
std::string next_event(SimulatedRemote& remote) {
  // Takes at most one event from the queue. A step that expects several events due at the same
  // time needs one poll for each.
  const auto event = remote.poll();
  if (!event) return "nothing";
  if (const auto* answer = std::get_if<client::ProbeAnswer>(&*event)) {
    return fmt::format("probe {} · {} · {}", answer->target.worker, answer->target.evaluator,
                       jobs::backend_display_name(answer->target.backend));
  }
  if (const auto* failed = std::get_if<client::ProbeFailed>(&*event)) {
    return "probe failed: " + client::worker_error_display(failed->error);
  }
  const client::WorkerResult& result = std::get<client::JobReply>(*event).result;
  if (const auto* error = std::get_if<client::WorkerError>(&result.outcome)) {
    return fmt::format("error {}: {}", result.submitted.revision,
                       client::worker_error_display(*error));
  }
  const auto& reply = std::get<jobs::Reply>(result.outcome);
  // Checks on every successful reply that the stamp inside it matches the stamp reported as
  // submitted, since the returned line shows only one revision.
  EXPECT_EQ(reply.stamp, result.submitted);
  // Selects the alternative by the numeric value of the operation kind, so this depends on the
  // output's alternatives standing in the order of OperationKind.
  const auto& prism = std::get<static_cast<std::size_t>(OperationKind::extrude)>(
      std::get<jobs::Output>(reply.outcome));
  return fmt::format("reply {} [{}, {}, {}] {}", reply.stamp.revision, prism.size_mm[0],
                     prism.size_mm[1], prism.size_mm[2], prism.volume_mm3);
}

// The result of an operation as one line: "ok" or the error's message.
std::string said(const std::expected<void, client::WorkerError>& result) {
  return result ? "ok" : client::worker_error_display(result.error());
}

// Probes at the current clock and takes the answer 300 ms later.
void connect(SimulatedRemote& remote) {
  // The fatal assertions need a function that returns void. A failure ends this helper, not the
  // test that called it.
  ASSERT_EQ(said(remote.start_probe()), "ok");
  // Relative to the current clock, so it works at any time; 300 is the probe delay.
  remote.advance_clock(remote.now() + 300);
  ASSERT_EQ(next_event(remote), "probe simulated-remote · simulated-remote-analytic-v1 · CPU");
}

// One step of a sequence: set the clock (when given), do something, and compare what it says.
struct Step {
  // When empty, the step runs at the clock the previous step left.
  std::optional<std::uint64_t> clock;
  // Receives the remote when the step runs, so the table can be written before any remote exists.
  std::function<std::string(SimulatedRemote&)> act;
  std::string expected;
};

std::function<std::string(SimulatedRemote&)> poll() { return next_event; }
std::function<std::string(SimulatedRemote&)> probe() {
  return [](SimulatedRemote& r) { return said(r.start_probe()); };
}
std::function<std::string(SimulatedRemote&)> submit(jobs::Job job) {
  // Captures the job by value and passes a copy on each call, so the action owns its data and can
  // be run again.
  return [job](SimulatedRemote& r) { return said(r.submit(job)); };
}
std::function<std::string(SimulatedRemote&)> retire(std::uint64_t revision) {
  return [revision](SimulatedRemote& r) {
    // Rebuilds the job only for its stamp. It must therefore match a job made by extrude with the
    // same revision, not one with another target or document.
    return r.retire(extrude(revision).stamp) ? "retired" : "not running";
  };
}
// Takes the setter as a member pointer, so one helper covers the slow, late and duplicate
// switches. The fixed "ok" only fills the step's expected text.
std::function<std::string(SimulatedRemote&)> set(void (SimulatedRemote::*setter)(bool), bool on) {
  return [setter, on](SimulatedRemote& r) {
    (r.*setter)(on);
    return std::string("ok");
  };
}
std::function<std::string(SimulatedRemote&)> drop() {
  return [](SimulatedRemote& r) { return r.drop_link() ? "dropped" : "already down"; };
}
std::function<std::string(SimulatedRemote&)> restore() {
  return [](SimulatedRemote& r) { return r.restore_link() ? "restored" : "already up"; };
}

TEST(SimulatedRemote, Sequences) {
  jobs::Target other = simulated_target();
  // Differs from the simulated target in the worker name alone, which must be enough for
  // WrongWorker.
  other.worker = "local";
  const std::string not_connected = "worker communication failed (not connected)";
  struct Sequence {
    const char* name;
    // When true, the clock stands at 300 on the first step, so step times below that would have no
    // effect.
    bool connected;  // probed first, at clock 0, answered at 300
    std::vector<Step> steps;
  };
  // Times follow from the fixed delays. A job submitted at 1000 is due at 2500, or at 9000 with
  // slow on even if slow is turned off at 1100. A duplicate follows its original by 400, at 2900.
  // Retiring with late on moves 2500 to 5000. In the tie case job 3, submitted at 3500, is also
  // due at 5000 and comes second because it was queued later. Polls one millisecond early, such as
  // 2499 or 4999, pin the exact moment.
  const Sequence sequences[] = {
      {"the probe",
       false,
       {{0, submit(extrude(1)), "check the selected worker before computing"},
        {1000, probe(), "ok"},
        {1100, probe(), "a request is still active"},
        {1299, poll(), "nothing"},
        {1300, poll(), "probe simulated-remote · simulated-remote-analytic-v1 · CPU"},
        {1300, poll(), "nothing"}}},
      {"a job and its answer",
       true,
       {{1000, submit(extrude(1)), "ok"},
        {1000, probe(), "a request is still active"},
        {2499, poll(), "nothing"},
        {2500, poll(), "reply 1 [40, 20, 10] 8000"},
        {9000, poll(), "nothing"}}},
      {"refusals",
       true,
       {{std::nullopt, submit(profile_job()), "worker protocol error (Unsupported)"},
        {std::nullopt, submit(job_of(1, extrude(1).operation, other)),
         "worker protocol error (WrongWorker)"},
        {std::nullopt, submit(extrude(5)), "ok"},
        {std::nullopt, submit(extrude(5)), "worker protocol error (Stale)"},
        {std::nullopt, submit(job_of(6, extrude(6).operation, simulated_target(), "D-2")),
         "worker protocol error (Stale)"}}},
      {"slow",
       true,
       {{1000, set(&SimulatedRemote::set_slow, true), "ok"},
        {1000, submit(extrude(1)), "ok"},
        {1100, set(&SimulatedRemote::set_slow, false), "ok"},
        {8999, poll(), "nothing"},
        {9000, poll(), "reply 1 [40, 20, 10] 8000"}}},
      {"duplicate",
       true,
       {{1000, set(&SimulatedRemote::set_duplicate, true), "ok"},
        {1000, submit(extrude(1)), "ok"},
        {2500, poll(), "reply 1 [40, 20, 10] 8000"},
        {2899, poll(), "nothing"},
        {2900, poll(), "reply 1 [40, 20, 10] 8000"},
        {20000, poll(), "nothing"}}},
      {"late on",
       true,
       {{1000, set(&SimulatedRemote::set_late, true), "ok"},
        {1000, submit(extrude(1)), "ok"},
        {1200, retire(1), "retired"},
        {1200, retire(1), "not running"},
        {4999, poll(), "nothing"},
        {5000, poll(), "reply 1 [40, 20, 10] 8000"}}},
      {"late off",
       true,
       {{1000, submit(extrude(1)), "ok"},
        {1200, retire(1), "retired"},
        {20000, poll(), "nothing"}}},
      {"a superseded job with late on",
       true,
       {{1000, set(&SimulatedRemote::set_late, true), "ok"},
        {1000, submit(extrude(1)), "ok"},
        {1000, submit(extrude(2)), "ok"},
        {2500, poll(), "reply 2 [40, 20, 10] 8000"},
        {4999, poll(), "nothing"},
        {5000, poll(), "reply 1 [40, 20, 10] 8000"}}},
      {"two replies due in one millisecond come in queue order",
       true,
       {{1000, set(&SimulatedRemote::set_late, true), "ok"},
        {1000, submit(extrude(1)), "ok"},
        {1000, submit(extrude(2)), "ok"},  // 1's answer moves from 2500 to 5000
        {2500, poll(), "reply 2 [40, 20, 10] 8000"},
        {3500, set(&SimulatedRemote::set_late, false), "ok"},
        {3500, submit(extrude(3)), "ok"},  // due at 5000 too, queued after 1's
        {5000, poll(), "reply 1 [40, 20, 10] 8000"},
        {5000, poll(), "reply 3 [40, 20, 10] 8000"},
        {5000, poll(), "nothing"}}},
      {"the link",
       true,
       {{1000, submit(extrude(1)), "ok"},
        {1200, drop(), "dropped"},
        {1200, drop(), "already down"},
        {1200, poll(), "error 1: worker communication failed (connection reset)"},
        {1200, poll(), "nothing"},
        {1300, submit(extrude(2)), not_connected},
        {1300, probe(), "ok"},
        {1600, poll(), "probe failed: " + not_connected},
        {1700, restore(), "restored"},
        {1700, restore(), "already up"},
        {1700, submit(extrude(2)), "check the selected worker before computing"}}},
      {"a drop while probing fails the probe at once",
       false,
       {{1000, probe(), "ok"},
        {1100, drop(), "dropped"},
        {1100, poll(), "probe failed: worker communication failed (connection reset)"},
        {1400, poll(), "nothing"},
        {1400, probe(), "ok"}}},
      {"a restored link keeps the recorded target",
       true,
       {{1000, drop(), "dropped"},
        {1000, poll(), "nothing"},
        {1100, restore(), "restored"},
        {1100, submit(extrude(1)), "ok"},
        {2600, poll(), "reply 1 [40, 20, 10] 8000"}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // A new remote for each sequence, so switches, link state and queued events do not leak into
    // the next one.
    SimulatedRemote remote;
    if (sequence.connected) connect(remote);
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
      // Steps are counted from 1 in the failure message.
      SCOPED_TRACE(fmt::format("step {}", i + 1));
      const Step& step = sequence.steps[i];
      // The clock moves before the action, because submit, probe and poll all read it.
      if (step.clock) remote.advance_clock(*step.clock);
      // Not fatal, so the remaining steps still run. After one mismatch, later failures in the
      // same sequence may just be its consequences.
      EXPECT_EQ(step.act(remote), step.expected);
    }
  }
}

TEST(SimulatedRemote, ServesOnlyExtrudesAndPlansNothing) {
  SimulatedRemote remote;
  // Probes first, so the answers are checked on a remote that has a recorded target.
  connect(remote);
  // The joined condition fails if any one capability is reported, without telling which.
  EXPECT_FALSE(remote.serves_revolve() || remote.serves_profile_v2() ||
               remote.serves_profile_many() || remote.serves_profile_round() ||
               remote.serves_profile() || remote.serves_pocket() || remote.serves_stock() ||
               remote.serves_sketch() || remote.serves_plate_mesh());
  EXPECT_EQ(remote.curve_prism_status(), 0);
  EXPECT_EQ(remote.plate_schema(), std::nullopt);
  EXPECT_EQ(remote.fillet_schema(), std::nullopt);
}

TEST(SimulatedRemote, RunningTime) {
  SimulatedRemote remote;
  // Neither a probe nor a job is active yet, which must read as no value, not as zero.
  EXPECT_EQ(remote.running_for(), std::nullopt);
  remote.advance_clock(1000);
  ASSERT_EQ(said(remote.start_probe()), "ok");
  remote.advance_clock(500);  // the clock never goes back
  EXPECT_EQ(remote.now(), 1000u);
  remote.advance_clock(1200);
  // The probe began at 1000 and the clock stands at 1200. Had the step back to 500 taken effect,
  // the result would still be 200, which is why now() is checked separately above.
  EXPECT_EQ(remote.running_for(), std::chrono::milliseconds(200));
  remote.advance_clock(1300);
  // Taking the answer, not merely reaching its due time, is what ends the probe.
  ASSERT_EQ(next_event(remote), "probe simulated-remote · simulated-remote-analytic-v1 · CPU");
  EXPECT_EQ(remote.running_for(), std::nullopt);
  ASSERT_EQ(said(remote.submit(extrude(1))), "ok");
  remote.advance_clock(1400);
  // The job began at 1300, so the time counts from its own start and not from the probe's, which
  // would give 400.
  EXPECT_EQ(remote.running_for(), std::chrono::milliseconds(100));
  // The answer is not due until 2800. reply_queued counts waiting events as well as those that
  // poll could return now.
  EXPECT_TRUE(remote.reply_queued());
}

}  // namespace
}  // namespace hv::remote
