/*
 * Steps the remote smoke run against a headless application with a simulated remote, and checks
 * the wording of its failures against a fake host. RemoteRunApp joins window, application and run:
 * run_to_end makes one pass of the application, then steps the run if its gate is clear, until a
 * step gives an outcome. The tests read the report lines from that outcome and the count of remote
 * contacts from the application's session. The fake-host cases jump straight to a step by setting
 * next_step, so they depend on how the run numbers its steps.
 */
#include "workbench/smoke/remote_smoke.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/smoke_steps.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/smoke/testing/fake_host.hpp"
#include "workbench/smoke/testing/line_match.hpp"

namespace hv::smoke {
namespace {

using namespace std::chrono_literals;

// The local worker is the HV_WORKER program with a deadline of 10,000 ms, while the remote is
// simulated. The account choice is taken by value and moved on, so a test decides only where the
// account's answer is kept.
shell::StartOptions simulated_start(shell::AccountChoice account) {
  shell::StartOptions start("1-1", shell::LocalWorkerSettings{HV_WORKER, 10000ms});
  start.remote = shell::RemoteSimulated{};
  start.account = std::move(account);
  return start;
}

// A headless application on the simulated remote with the remote run stepped as the driver steps
// it: one step per pass once the remote run's gate is clear. `before` sees the step about to run.
struct RemoteRunApp {
  // Members are destroyed in reverse order, so the application goes before the window it was run
  // in.
  desktop::HeadlessWindow window;
  shell::WorkbenchApp app;
  RemoteSmokeRun run;

  explicit RemoteRunApp(shell::AccountChoice account = shell::AccountSessionOnly{})
      : app(simulated_start(std::move(account))) {}

  // The 40,000 passes bound a run that hangs: they advance the window's clock by 40,000 × 0.05 s =
  // 2,000 s and sleep for at least 40,000 × 200 µs = 8 s of real time. When they run out, the test
  // is marked as failed and a default outcome is returned.
  SmokeOutcome run_to_end(const std::function<void(std::uint64_t)>& before = {}) {
    for (int i = 0; i < 40'000; ++i) {
      window.advance_time(0.05);
      (void)window.run_pass(app);
      desktop::WindowPass pass;
      shell::AppSmokeHost host(app, pass);
      // The gate is read after the application's pass, so a job or probe that ended in this pass
      // lets the step run at once. The driver's time limit and painted-frame check play no part
      // here.
      if (!run_held_back(host, RunKind::remote)) {
        // The same step number can come again on a later pass if the run stays on it. The step
        // follows directly, without a second look at the gate.
        if (before) before(run.next_step);
        if (auto outcome = run.step(host)) return *outcome;
      }
      // Advancing the window's clock gives a worker process no real time to answer; this sleep
      // does.
      std::this_thread::sleep_for(200us);
    }
    ADD_FAILURE() << "the run did not finish";
    return {};
  }
};

TEST(RemoteSmoke, MakesOneRoundTripAndAsksOnce) {
  RemoteRunApp d;
  const SmokeOutcome outcome = d.run_to_end();
  ASSERT_TRUE(outcome.passed) << fmt::format("{}", fmt::join(outcome.lines, "\n"));
  // The volumes follow from the box: 40 × 20 × 10 = 8,000 mm³ before the edit and 40 × 20 × 15 =
  // 12,000 mm³ after it.
  const std::vector<std::string> patterns = {
      "fixture A locally: 8,000 mm³ at revision # from the local worker",
      "connected to the configured endpoint with one request: worker * backend CPU, evaluator *",
      "details shown: part ID D-*, request (a new request ID, assigned when the job is queued), "
      "job revision (# or higher, assigned when the job is queued), content revision # (not "
      "sent), pinned target * · CPU · *, input digest *, 40 mm × 20 mm × 10 mm",
      "first use: the account was asked once; answered \"Allow remote compute\" in the isolated "
      "account root",
      "remote result accepted: 8,000 mm³ at revision # (job revision #), answered by the "
      "configured endpoint, evaluator *, one request",
      "edit to 15 mm rebuilt locally: 12,000 mm³ at revision #, no remote request",
      "second remote rebuild: allowed for the account, queued without asking",
      "remote result accepted: 12,000 mm³ at revision # (job revision #), answered by the "
      "configured endpoint, evaluator *, one request",
      "remote round trip passed",
  };
  // Fatal, because the loop below indexes the outcome's lines by the number of patterns.
  ASSERT_EQ(outcome.lines.size(), patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    SCOPED_TRACE(patterns[i]);
    EXPECT_TRUE(testing::line_matches(patterns[i], outcome.lines[i])) << outcome.lines[i];
  }
  // Two probes (local and remote) are not jobs: the endpoint saw one probe and two jobs.
  EXPECT_EQ(d.app.session().remote_contact_count(), 3u);
  EXPECT_TRUE(d.run.asked);
}

TEST(RemoteSmoke, AnAccountRootThatHoldsAChoiceEndsTheRunBeforeAnyJob) {
  platform::testing::ScratchFolder folder{"hv-remote-smoke-"};
  {
    // The inner scope ends the first application before the second one opens the same root. Its
    // passed run leaves "allowed" stored there, which is the choice the second run stops at.
    RemoteRunApp first(shell::AccountIsolatedRoot{folder.at("root")});
    ASSERT_TRUE(first.run_to_end().passed);
  }
  RemoteRunApp again(shell::AccountIsolatedRoot{folder.at("root")});
  const SmokeOutcome outcome = again.run_to_end();
  EXPECT_FALSE(outcome.passed);
  EXPECT_EQ(outcome.lines.back(),
            "FAILED: the isolated account root already holds a choice (Remote compute: allowed): "
            "give a new folder with --account-root");
  EXPECT_EQ(again.app.session().remote_contact_count(), 1u);  // the probe alone
  EXPECT_FALSE(again.app.session().last_remote_job().has_value());
}

// Each row makes one remote request where none belongs and expects the run's last line.
TEST(RemoteSmoke, AStrayRemoteRequestFailsTheRun) {
  struct Row {
    std::string name;
    std::uint64_t before_step;
    std::string last_line;
  };
  // In the second row the volume is the expected 12,000 mm³, so the single stray request is what
  // fails the step.
  const std::vector<Row> rows = {
      {"before Connect", 3, "FAILED: a remote request was queued before Connect"},
      {"beside the local 15 mm edit", 9,
       "FAILED: edit to 15 mm: expected 12,000 mm³ from the local worker and no remote request; "
       "have Some(12000.0), 1 requests"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RemoteRunApp d;
    bool done = false;
    const SmokeOutcome outcome = d.run_to_end([&](std::uint64_t step) {
      // Without `done`, a run that stays on this step would connect again on the next pass, and
      // the last line would no longer count exactly one request.
      if (step != row.before_step || done) return;
      done = true;
      // A fatal assertion returns only from the lambda, so the run still goes on after a failure
      // here.
      ASSERT_EQ(d.app.session().connect_remote(), std::nullopt);
      // Let the probe answer before the step runs.
      for (int i = 0; i < 200 && std::holds_alternative<remote::Connecting>(
                                     d.app.session().remote().connection);
           ++i) {
        // The gate was already read for this pass, so without these extra passes the step could
        // meet a Connect still running. They cover at most 200 × 0.05 s = 10 s of window time.
        d.window.advance_time(0.05);
        (void)d.window.run_pass(d.app);
      }
    });
    EXPECT_FALSE(outcome.passed);
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines.back(), row.last_line);
  }
}

remote::SshSettings an_endpoint() {
  remote::SshSettings ssh;
  ssh.ssh_program = "/usr/bin/ssh";
  ssh.host = "build-7.example";
  ssh.port = 2222;
  ssh.account = "acct";
  ssh.identity_file = "/keys/id_ed25519";
  ssh.known_hosts_file = "/keys/known_hosts";
  ssh.remote_worker_path = "/opt/hv/halvermoss-worker";
  ssh.remote_worker_id = "remote-1";
  return ssh;
}

TEST(RemoteSmoke, FailureMessagesNameTheEndpointOnlyAsTheConfiguredEndpoint) {
  struct Row {
    std::string name;
    std::string status;
    std::string last_line;
  };
  // The label has to be replaced as a whole: acct@build-7.example:2222 becomes one "the configured
  // endpoint", with no separate replacement for account and host and no port left over.
  const std::vector<Row> rows = {
      {"the label", "Could not reach acct@build-7.example:2222.",
       "FAILED: the first-use question was not asked: Could not reach the configured endpoint."},
      {"the host", "build-7.example refused", "FAILED: the first-use question was not asked: the "
                                              "configured endpoint refused"},
      {"the account", "login acct denied", "FAILED: the first-use question was not asked: login "
                                           "the configured endpoint denied"},
      {"the remote worker path", "no /opt/hv/halvermoss-worker there",
       "FAILED: the first-use question was not asked: no the configured endpoint there"},
      {"the identity path", "bad key /keys/id_ed25519",
       "FAILED: the first-use question was not asked: bad key the configured endpoint"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::FakeHost host(an_endpoint());
    host.status = row.status;
    RemoteSmokeRun run;
    run.next_step = 6;  // no question is open: the status text is the failure's detail
    const std::optional<SmokeOutcome> outcome = run.step(host);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->lines.back(), row.last_line);
  }
  SCOPED_TRACE("a failed Connect");
  testing::FakeHost host(an_endpoint());
  // The failed connection is written into the session directly, so step 4 finds a finished Connect
  // without one having been made.
  session::testing::writable(host.s).remote.connection =
      remote::ConnectionFailed{client::WorkerError{client::WorkerErrorKind::busy}};
  RemoteSmokeRun run;
  run.next_step = 4;
  const std::optional<SmokeOutcome> outcome = run.step(host);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->lines.back(), "FAILED: Connect failed: the configured endpoint is still busy");
}

}  // namespace
}  // namespace hv::smoke
