/*
 * Drives the demo machine in a headless application and checks its records, outcome, failure text
 * and event log. Each round steps the demo through a host made for that round, then advances the
 * application clock and runs one window pass, so the machine and the session's work move forward
 * in turn. The builds come from a real local worker, while the remote is simulated or absent as
 * the start options say. The last test starts demos through the shell command instead and inspects
 * the one the smoke driver holds.
 */
#include "workbench/smoke/reference_demo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/smoke_steps.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::smoke {
namespace {

using namespace std::chrono_literals;

shell::StartOptions demo_start(bool simulated) {
  shell::StartOptions start("1-1", shell::LocalWorkerSettings{HV_WORKER, 10000ms});
  // Left unset, the remote option keeps its default, with which step 5 finds no remote configured.
  if (simulated) start.remote = shell::RemoteSimulated{};
  start.account = shell::AccountSessionOnly{};
  return start;
}

// The application host with, when asked, a Rebuild that does nothing (so that the job revision
// stays).
class DemoHost final : public shell::AppSmokeHost {
 public:
  DemoHost(shell::WorkbenchApp& app, desktop::WindowPass& pass, bool idle_rebuild)
      : AppSmokeHost(app, pass), idle_rebuild_(idle_rebuild) {}
  void run_command(std::uint8_t id) override {
    // Swallows this one command; other IDs still reach the application, so the steps before
    // Rebuild run as usual.
    if (id == commands::rebuild && idle_rebuild_) return;
    AppSmokeHost::run_command(id);
  }

 private:
  bool idle_rebuild_;
};

// A headless application whose demo the test steps itself, 50 ms of application clock a pass.
struct DemoApp {
  desktop::HeadlessWindow window;
  shell::WorkbenchApp app;
  explicit DemoApp(bool simulated = true) : app(demo_start(simulated)) {}
  explicit DemoApp(shell::StartOptions start) : app(std::move(start)) {}

  void pass() {
    window.advance_time(0.05);
    (void)window.run_pass(app);
  }
  // Passes until `done` or 20000 passes; the real workers get a moment each pass.
  bool pass_until(const std::function<bool()>& done) {
    // 20,000 passes of 50 ms are 1,000 s of application clock, while a step has 20 s, about 400
    // passes. A stuck step therefore meets the demo's own deadline before this loop gives up.
    for (int i = 0; i < 20'000; ++i) {
      if (done()) return true;
      pass();
      // The worker runs in real time, the application clock does not: without the sleep, 20 s of
      // deadline could pass in a few real milliseconds. With it, 400 passes take at least 80 ms.
      std::this_thread::sleep_for(200us);
    }
    // Asked once more so that a condition met by the last pass still counts.
    return done();
  }
  // A failed assertion here returns from this helper only, so callers check the outcome
  // themselves.
  void run_demo(ReferenceDemo& demo, bool idle_rebuild = false) {
    ASSERT_TRUE(pass_until([&] {
      // Progress is kept in `demo` alone, so the pass and host can be rebuilt for each step.
      desktop::WindowPass pass;
      DemoHost host(app, pass, idle_rebuild);
      step_reference_demo(host, demo);
      return demo.outcome != DemoOutcome::running;
    }));
  }
  // Needs a non-empty log; the tests call it after the demo has logged its end.
  [[nodiscard]] std::string last_log() const {
    return app.session().event_log().entries().back().message;
  }
};

TEST(ReferenceDemo, RunsItsFiveSteps) {
  DemoApp d;
  ReferenceDemo demo = start_reference_demo(d.app.session().now_ms());
  d.run_demo(demo);
  ASSERT_EQ(demo.outcome, DemoOutcome::passed) << demo.failure;
  ASSERT_EQ(demo.records.size(), 5u);
  // Only the beginnings are compared, because revisions and request IDs follow them.
  const std::vector<std::string> names = {
      "Sketch 40 × 20 mm, Extruded Boss/Base 10 mm: 8,000 mm³ at revision ",
      "Edit Feature: depth 15 mm: 12,000 mm³ at revision ",
      "Undo, new revision ",
      "Rebuild of unchanged dimensions, job revision ",
      "Simulated remote rebuild R-"};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(demo.records[i].passed);
    EXPECT_EQ(demo.records[i].step, i + 1);
    EXPECT_TRUE(demo.records[i].text.starts_with(names[i])) << demo.records[i].text;
  }
  EXPECT_TRUE(demo.records[4].text.ends_with(" on Local native worker")) << demo.records[4].text;
  EXPECT_NE(demo.records[4].text.find("(allowed in the demo's session-only setting) retired by a "
                                      "local 15 mm edit; its late reply was ignored by the lane: "
                                      "12,000 mm³"),
            std::string::npos)
      << demo.records[4].text;
  EXPECT_EQ(d.last_log(), "Reference demo passed: 5 of 5 steps.");
  // The switches are back and the simulated remote disconnected.
  EXPECT_EQ(d.app.session().simulated_remote_options(), session::SimulatedSwitches{});
  EXPECT_TRUE(std::holds_alternative<remote::NotConnected>(d.app.session().remote().connection));
}

TEST(ReferenceDemo, StepFiveNamesTheIsolatedAccountRoot) {
  // Declared before the application, so the folder is destroyed after it.
  platform::testing::ScratchFolder folder{"hv-demo-account-"};
  shell::StartOptions start = demo_start(true);
  start.account = shell::AccountIsolatedRoot{folder.at("root")};
  DemoApp d(std::move(start));
  ReferenceDemo demo = start_reference_demo(d.app.session().now_ms());
  d.run_demo(demo);
  ASSERT_EQ(demo.outcome, DemoOutcome::passed) << demo.failure;
  EXPECT_NE(demo.records[4].text.find(" (allowed in the isolated account root) retired by a local "
                                      "15 mm edit"),
            std::string::npos)
      << demo.records[4].text;
  bool answered = false;
  // The answer is logged in the middle of the run, so the whole log is searched, not just its last
  // entry.
  for (const auto& entry : d.app.session().event_log().entries()) {
    answered = answered || entry.message ==
                               "Step 5 answers the first-use question with Allow remote compute, "
                               "in the isolated account root (never this account's own).";
  }
  EXPECT_TRUE(answered);
}

TEST(ReferenceDemo, ARebuildThatKeepsItsJobRevisionFailsStepFour) {
  DemoApp d;
  ReferenceDemo demo = start_reference_demo(d.app.session().now_ms());
  d.run_demo(demo, true);
  // A failed check does not stop the demo: step 5 still runs and is recorded, and the miss shows
  // in the final count.
  ASSERT_EQ(demo.records.size(), 5u);
  EXPECT_FALSE(demo.records[3].passed);
  EXPECT_TRUE(demo.records[3].text.starts_with("Rebuild of unchanged dimensions, job revision "));
  EXPECT_EQ(demo.outcome, DemoOutcome::failed);
  EXPECT_EQ(demo.failure, "1 step(s) did not match");
  EXPECT_EQ(d.last_log(), "Reference demo failed: 1 step(s) did not match.");
}

TEST(ReferenceDemo, WithoutARemoteTargetStepFiveDoesNotConnect) {
  DemoApp d(false);
  ReferenceDemo demo = start_reference_demo(d.app.session().now_ms());
  std::uint64_t connect_started = 0;
  ASSERT_TRUE(d.pass_until([&] {
    desktop::WindowPass pass;
    DemoHost host(d.app, pass, false);
    step_reference_demo(host, demo);
    // Takes the time of the first matching pass only; 0 means not seen yet, so later passes leave
    // it alone.
    if (demo.state == 8 && connect_started == 0 && demo.connected_remote) {
      connect_started = d.app.session().now_ms();
    }
    return demo.outcome != DemoOutcome::running;
  }));
  EXPECT_EQ(demo.failure, "step 5: the simulated remote did not connect");
  // A failed connection ends the demo at once, without a record for step 5.
  EXPECT_EQ(demo.records.size(), 4u);
  // The wait must exceed 20,000 ms and may overrun by two passes: with a deadline exactly 20,000
  // ms after the start, the first pass beyond it is at 20,050 ms.
  EXPECT_GT(d.app.session().now_ms(), connect_started + kDemoStepMs);
  EXPECT_LE(d.app.session().now_ms(), connect_started + kDemoStepMs + 100);
  EXPECT_EQ(d.app.status_line.text(), std::string(session::kNoRemoteConfigured));
}

TEST(ReferenceDemo, UnsavedChanges) {
  DemoApp d;
  // Lengths are in nanometres, so 40'000'000 is 40 mm. This edit leaves the part with unsaved
  // changes.
  ASSERT_TRUE(d.app.session().edit(sketch::part_edit::SetRectangle{{40'000'000}, {20'000'000}}));
  EXPECT_EQ(shell::command_unavailable_reason(d.app, shell::cmd::reference_demo),
            "The part has unsaved changes: save it, or close it and Discard, before running the "
            "demo.");
  // Stepping the machine directly goes past the command's own refusal and reaches the demo's
  // blocker, which words it differently.
  ReferenceDemo demo = start_reference_demo(d.app.session().now_ms());
  const std::string part = d.app.session().part().id;
  d.run_demo(demo);
  EXPECT_EQ(demo.failure,
            "the part has unsaved changes; save it, or close it and Discard, then run the demo "
            "again");
  EXPECT_EQ(d.last_log(),
            "Reference demo failed: the part has unsaved changes; save it, or close it and "
            "Discard, then run the demo again.");
  EXPECT_EQ(d.app.session().part().id, part);
  EXPECT_TRUE(demo.records.empty());

  // Revision 1 is the rectangle set above, so the refused demo edited nothing.
  EXPECT_EQ(d.app.session().part().revision, 1u);
}

// Command 44 starts a demo, does nothing while it runs, and after its end starts a fresh one.
TEST(ReferenceDemo, TheCommandWhileADemoRunsAndAfterIt) {
  DemoApp d;
  desktop::WindowPass pass;
  ASSERT_TRUE(shell::run_command(d.app, pass, shell::cmd::reference_demo));
  ASSERT_TRUE(d.app.smoke_driver().demo().has_value());
  // The extra record marks this demo: it must survive the refused command and be gone once a fresh
  // demo replaces it.
  d.app.smoke_driver().demo()->records.push_back({"kept", 1, true});
  EXPECT_FALSE(shell::run_command(d.app, pass, shell::cmd::reference_demo));
  EXPECT_EQ(d.app.smoke_driver().demo()->records.size(), 1u);
  // Ends the demo by hand, without running the machine.
  d.app.smoke_driver().demo()->outcome = DemoOutcome::failed;
  ASSERT_TRUE(shell::run_command(d.app, pass, shell::cmd::reference_demo));
  EXPECT_TRUE(d.app.smoke_driver().demo()->records.empty());
  EXPECT_EQ(d.app.smoke_driver().demo()->outcome, DemoOutcome::running);
}

}  // namespace
}  // namespace hv::smoke
