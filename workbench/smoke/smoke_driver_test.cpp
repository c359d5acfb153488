/*
 * Drives the Driver by hand through a FakeHost whose clock, painted frames and gates the tests set
 * directly. ScriptedRun stands in for a real run: it counts its steps and gives a chosen outcome
 * once it reaches finish_at. A test calls driver.step once per logic pass, moves host.now in
 * between, and compares the reports the host has kept. No real time has to pass, so limits of
 * minutes can be checked to the millisecond.
 */
#include "workbench/smoke/smoke_driver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/unavailable_route.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/smoke/reference_demo.hpp"
#include "workbench/smoke/testing/fake_host.hpp"

namespace hv::smoke {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;

// A run that gives a chosen outcome on its n-th step.
struct ScriptedRun final : SmokeRun {
  // Counts the steps that got through the gate, so a held pass leaves it unchanged.
  std::uint64_t steps = 0;
  std::uint64_t finish_at = 1;
  SmokeOutcome outcome{true, {"one", "two"}};
  std::vector<std::string> kept;  // the lines written so far
  std::optional<SmokeOutcome> step(SmokeHost&) override {
    ++steps;
    if (steps < finish_at) return std::nullopt;
    // The outcome is given again on each step from finish_at onwards, not just once.
    return outcome;
  }
  std::vector<std::string> lines_so_far() const override { return kept; }
};

// Adds a scripted run of the kind to the driver; gives the run.
ScriptedRun& add_scripted(Driver& driver, RunKind kind) {
  auto run = std::make_unique<ScriptedRun>();
  // The reference is taken before the pointer is moved. It stays valid while the driver lives,
  // because the run sits on the heap and does not move when the driver's list grows.
  ScriptedRun& added = *run;
  driver.add_run(kind, std::move(run));
  return added;
}

TEST(SmokeDriver, WithoutARunItDoesNothing) {
  FakeHost host;
  // No limit means that no smoke run was asked for: drive returns before it sets first_pass_ or
  // looks at the added run.
  host.limit.reset();
  Driver driver;
  ScriptedRun& run = add_scripted(driver, RunKind::part);
  driver.step(host);
  EXPECT_FALSE(driver.first_pass().has_value());
  EXPECT_EQ(run.steps, 0u);
  EXPECT_TRUE(host.published.empty());
}

TEST(SmokeDriver, OutcomesAndTheTimeLimit) {
  struct Row {
    const char* name;
    std::chrono::seconds limit;
    std::uint64_t painted;
    std::function<void(FakeHost&, ScriptedRun&)> setup;
    std::chrono::milliseconds after;  // real time between the first and the second pass
    std::vector<FakeHost::Report> reports;
  };
  // Finishing on the second step leaves the first pass without a report, which the loop checks
  // before it moves the clock.
  const auto finishes_second = [](FakeHost&, ScriptedRun& run) { run.finish_at = 2; };
  const auto never = [](FakeHost&, ScriptedRun& run) { run.finish_at = 1000; };
  // The run would finish on its first step, so the missing outcome shows that the gate kept it
  // from stepping at all.
  const auto held = [](FakeHost& host, ScriptedRun& run) {
    run.finish_at = 1;
    host.file_operation = true;  // the part run's gate
  };
  // Elapsed time has to exceed the limit: after 30,000 ms there is no report, after 30,001 ms
  // there is one. The limit comes from the host and not from the kind, so the 120 s and 210 s rows
  // can use a part run as well.
  const Row rows[] = {
      {"an outcome after a painted frame", 30s, 1, finishes_second, 10ms,
       {{true, {"one", "two"}}}},
      {"an outcome before any painted frame", 30s, 0, finishes_second, 10ms,
       {{false, {"one", "two", "the window never painted a frame"}}}},
      {"a gate stuck for exactly the limit", 30s, 1, held, 30s, {}},
      {"a gate stuck just past the limit", 30s, 1, held, 30s + 1ms,
       {{false, {"timed out after 30.0 s"}}}},
      {"the remote limit", 120s, 1, never, 120s + 1ms, {{false, {"timed out after 120.0 s"}}}},
      {"a run's own lines stay ahead of the limit's", 210s, 1,
       [](FakeHost&, ScriptedRun& run) {
         run.finish_at = 1000;
         run.kept = {"pins before: none", "refresh catalog from http://127.0.0.1:1"};
       },
       210s + 1ms,
       {{false,
         {"pins before: none", "refresh catalog from http://127.0.0.1:1",
          "timed out after 210.0 s"}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host;
    host.limit = row.limit;
    host.painted = row.painted;
    Driver driver;
    ScriptedRun& run = add_scripted(driver, RunKind::part);
    row.setup(host, run);
    driver.step(host);
    // The fake clock moves only when a test moves it, so the first pass is stamped with exactly
    // the current host.now.
    EXPECT_EQ(driver.first_pass(), host.now);
    EXPECT_TRUE(host.published.empty());
    host.now += row.after;
    driver.step(host);
    EXPECT_EQ(host.published, row.reports);
  }
}

// A run that keeps giving outcomes is offered each time; only the first report counts.
TEST(SmokeDriver, ASecondOutcomeChangesNothing) {
  FakeHost host;
  Driver driver;
  ScriptedRun& run = add_scripted(driver, RunKind::dimensions);
  driver.step(host);
  run.outcome = SmokeOutcome{false, {"later"}};
  driver.step(host);
  // The driver hands over a report on both passes; it is the host that keeps the first and drops
  // the second.
  EXPECT_EQ(host.publications, 2u);
  EXPECT_EQ(host.published, (std::vector<FakeHost::Report>{{true, {"one", "two"}}}));
}

TEST(SmokeDriver, TheOcclusionLatch) {
  FakeHost host;
  Driver driver;
  ScriptedRun& run = add_scripted(driver, RunKind::part);
  // High enough that neither pass ends the run, so only the latch is at work here.
  run.finish_at = 100;
  host.hidden = true;
  driver.step(host);
  // The window is visible again on the second pass, yet the host must still remember that it was
  // hidden on the first.
  host.hidden = false;
  driver.step(host);
  EXPECT_TRUE(host.occluded);
}

TEST(SmokeDriver, RunsArePickedInOrderAndHeldByTheirGates) {
  FakeHost host;
  host.settle_account();
  Driver driver;
  // Added in the reverse of the driver's order, so a driver that went by the order of adding would
  // step the part run first.
  ScriptedRun& part = add_scripted(driver, RunKind::part);
  ScriptedRun& dimensions = add_scripted(driver, RunKind::dimensions);
  ScriptedRun& remote = add_scripted(driver, RunKind::remote);
  driver.step(host);
  EXPECT_EQ(remote.steps, 1u);
  EXPECT_EQ(dimensions.steps + part.steps, 0u);

  // The remote run waits while a Connect runs; the file runs while a file operation runs.
  session::testing::writable(host.s).remote.connection = remote::Connecting{};
  EXPECT_TRUE(run_held_back(host, RunKind::remote));
  EXPECT_FALSE(run_held_back(host, RunKind::part));
  host.file_operation = true;
  EXPECT_TRUE(run_held_back(host, RunKind::part));
  EXPECT_TRUE(run_held_back(host, RunKind::profile));
  // These two kinds are not held even with a file operation running, because run_held_back leaves
  // the waiting to the runs themselves.
  EXPECT_FALSE(run_held_back(host, RunKind::collaboration));
  EXPECT_FALSE(run_held_back(host, RunKind::parts));
  // The remote run keeps its turn while it is held: it stays at one step, and drive does not pass
  // the turn to another run.
  driver.step(host);
  EXPECT_EQ(remote.steps, 1u);
}

TEST(SmokeDriver, AScriptedRunThatIsNotThereOnlyTimesOut) {
  FakeHost host;
  // With the worker ready, a demo would start on the first pass if one were asked for, so this
  // flag alone keeps it away.
  host.demo_asked = false;
  session::testing::writable(host.s).probe_state =
      session::ProbeReady{jobs::Target{"local", "eval", jobs::Backend::cpu}};
  Driver driver;
  driver.step(host);
  EXPECT_FALSE(driver.demo().has_value());
  host.now += 30s + 1ms;
  driver.step(host);
  EXPECT_EQ(host.published, (std::vector<FakeHost::Report>{{false, {"timed out after 30.0 s"}}}));
}

TEST(SmokeDriver, TheReferenceDemoRunWaitsForTheLocalWorker) {
  {
    SCOPED_TRACE("unavailable");
    FakeHost host;
    session::testing::writable(host.s).probe_state =
        session::ProbeUnavailable{client::WorkerError{client::WorkerErrorKind::not_found}};
    Driver driver;
    // An unavailable worker is reported on the first pass, without waiting for the limit.
    driver.step(host);
    ASSERT_EQ(host.published.size(), 1u);
    EXPECT_FALSE(host.published[0].passed);
    ASSERT_EQ(host.published[0].lines.size(), 1u);
    EXPECT_TRUE(host.published[0].lines[0].starts_with("local worker probe failed: "));
    EXPECT_TRUE(host.published[0].lines[0].ends_with(" (worker: /w (deadline 10000 ms))"))
        << host.published[0].lines[0];
    EXPECT_FALSE(driver.demo().has_value());
  }
  {
    SCOPED_TRACE("no answer");
    FakeHost host;
    session::testing::writable(host.s).probe_state = session::ProbeProbing{};
    Driver driver;
    driver.step(host);
    // Exactly at the limit the worker may still answer; one millisecond later the report names the
    // missing probe answer instead of the general timeout line.
    host.now += 30s;
    driver.step(host);
    EXPECT_TRUE(host.published.empty());
    host.now += 1ms;
    driver.step(host);
    EXPECT_EQ(host.published,
              (std::vector<FakeHost::Report>{
                  {false, {"local worker did not answer the probe in 30.0 s (worker: /w (deadline "
                           "10000 ms))"}}}));
  }
  {
    SCOPED_TRACE("ready: the demo starts, and its outcome is reported");
    FakeHost host;
    session::testing::writable(host.s).probe_state =
        session::ProbeReady{jobs::Target{"local", "eval", jobs::Backend::cpu}};
    Driver driver;
    // This pass only starts the demo. Driver::step moves a demo on before drive runs, so its first
    // step would come on the next pass.
    driver.step(host);
    ASSERT_TRUE(driver.demo().has_value());
    EXPECT_TRUE(host.published.empty());
    // The records are written in by hand, as text, step number and pass flag, so the first one is
    // reported as "step 1 pass: Step one: fine". Setting the outcome to failed makes the next pass
    // report instead of waiting.
    driver.demo()->records = {{"Step one: fine", 1, true}, {"Step two: not", 2, false}};
    driver.demo()->outcome = DemoOutcome::failed;
    driver.demo()->failure = "1 step(s) did not match";
    driver.step(host);
    EXPECT_EQ(host.published,
              (std::vector<FakeHost::Report>{
                  {false,
                   {"local worker: local · eval · CPU f64 (worker: /w (deadline 10000 ms))",
                    "step 1 pass: Step one: fine", "step 2 FAIL: Step two: not",
                    "demo failed: 1 step(s) did not match"}}}));
  }
}

}  // namespace
}  // namespace hv::smoke
