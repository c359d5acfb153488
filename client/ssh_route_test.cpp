// The worker route over the OpenSSH client, against the loopback server of the sshd fixture
// (client/testing/sshd_fixture), with the real /usr/bin/ssh and strict host-key checking.
#include "client/worker_route.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "client/account_store.hpp"
#include "client/testing/loopback_sshd.hpp"
#include "client/testing/route_testing.hpp"
#include "client/testing/run_testing.hpp"
#include "platform/check.hpp"
#include "platform/process.hpp"
#include "worker/worker.hpp"

namespace hv::client {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using profiles::JobError;
using testing::extrude;
using testing::FaultWorker;
using testing::file_text;
using testing::job_for;
using testing::kSshProgram;
using testing::loopback;
using testing::probed;
using testing::wait_for_event;

// Builds the full error value, so that a comparison covers the exit status as well as the kind.
WorkerError exited(std::uint32_t status) {
  WorkerError e{WorkerErrorKind::exited};
  e.exit_status = status;
  return e;
}

// With a gate the client is started through connect_ssh_worker, which ties it to an account's
// saved settings; without one, through start_ssh_worker_client. Both use the worker id "remote-1",
// which the probed target then carries.
std::unique_ptr<ComputeWorker> ssh_route(const std::string& program, const SshSettings& settings,
                                         std::chrono::nanoseconds limit = 30s,
                                         std::optional<AccountLocation> gate = std::nullopt) {
  auto client = gate ? connect_ssh_worker(program, settings, "remote-1", limit, *gate)
                     : start_ssh_worker_client(program, settings, "remote-1", limit);
  HV_CHECK(client.has_value(), "the ssh client starts");
  return std::make_unique<WorkerRoute>(std::move(*client));
}

// The lines of `text` that hold both `first` and `second`.
std::size_t lines_with(const std::string& text, const std::string& first,
                       const std::string& second) {
  // Both texts must stand on the same line: "a b" counts for "a" and "b", while "a" and "b" on two
  // lines count nothing. A last line without a line break is counted too.
  std::size_t n = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) ++n;
  }
  return n;
}

// The JobReply's run error; fails the test for any other event.
std::optional<WorkerError> run_error(const std::optional<WorkerEvent>& event) {
  // An empty event, which is what a wait without a result gives, is reported here as well, so
  // callers can pass on wait_for_event's result unchecked.
  if (!event || !std::holds_alternative<JobReply>(*event)) {
    ADD_FAILURE() << "no job reply";
    return std::nullopt;
  }
  const auto& outcome = std::get<JobReply>(*event).result.outcome;
  if (!std::holds_alternative<WorkerError>(outcome)) {
    ADD_FAILURE() << "the job was answered";
    return std::nullopt;
  }
  return std::get<WorkerError>(outcome);
}

// Whether a process of this machine runs the OpenSSH client with `argument`.
bool ssh_runs_with(const std::string& argument) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string cmdline = file_text(entry.path() / "cmdline");
    // The kernel separates the arguments in cmdline with NUL bytes. Matching the program's path
    // together with the NUL after it means that the first argument is exactly that path, and not a
    // longer one that begins with it or a shell that mentions it later on. `argument` may then
    // stand anywhere in the rest, also as part of a longer argument.
    if (cmdline.starts_with(std::string(kSshProgram) + '\0') &&
        cmdline.find(argument) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Both ways of starting a client must accept and refuse the same input. Each row takes settings
// that are valid and spoils at most one thing, so a refusal has one possible cause. A missing ssh
// program is accepted here, because that shows only when a probe tries to run it (see
// FailingProbes), whereas a folder or a relative path is refused at once.
TEST(SshRoute, StartingChecksTheSettingsAndTheRemoteWorkerId) {
  const SshSettings plain{"build.example.org", "runner", "/k/id", "/k/known_hosts",
                          "/opt/hv/halvermoss-worker", 22};
  struct Row {
    const char* name;
    std::string program;
    std::function<void(SshSettings&)> change;
    std::string id;
    std::chrono::nanoseconds limit;
    bool accepted;
  };
  const auto same = [](SshSettings&) {};
  const Row rows[] = {
      {"worker id -r", kSshProgram, same, "-r", 30s, false},
      {"worker id r-1", kSshProgram, same, "r-1", 30s, true},
      {"an empty worker id", kSshProgram, same, "", 30s, false},
      {"a host with a blank", kSshProgram, [](SshSettings& s) { s.host = "a b"; }, "r-1", 30s,
       false},
      {"one file as key and known hosts", kSshProgram,
       [](SshSettings& s) { s.known_hosts_file = s.identity_file; }, "r-1", 30s, false},
      {"a remote worker of another name", kSshProgram,
       [](SshSettings& s) { s.remote_worker_path = "/opt/hv/worker"; }, "r-1", 30s, false},
      {"a folder as the ssh program", "/tmp", same, "r-1", 30s, false},
      {"a relative ssh program", "bin/ssh", same, "r-1", 30s, false},
      {"a missing ssh program", "/nonexistent/ssh", same, "r-1", 30s, true},
      {"a zero time limit", kSshProgram, same, "r-1", 0ns, false},
  };
  // Only carried through and compared in this test; no account is saved at this place.
  const AccountLocation gate{"/a/compute-access", std::string(64, 'a')};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy for each row, so that one row's change does not reach the next.
    SshSettings settings = plain;
    row.change(settings);
    const auto client = start_ssh_worker_client(row.program, settings, row.id, row.limit);
    const auto gated = connect_ssh_worker(row.program, settings, row.id, row.limit, gate);
    // These two must be assertions that stop the test: the lines below read the error or the
    // client, and whichever is read has to be there.
    ASSERT_EQ(client.has_value(), row.accepted);
    ASSERT_EQ(gated.has_value(), row.accepted);
    if (!row.accepted) {
      EXPECT_EQ(client.error(), WorkerError{WorkerErrorKind::invalid_settings});
      EXPECT_EQ(gated.error(), WorkerError{WorkerErrorKind::invalid_settings});
      continue;
    }
    EXPECT_TRUE(client->remote());
    // A client started without a gate reports none, while the gated one hands back exactly the
    // location it was given.
    EXPECT_EQ(client->account_gate(), std::nullopt);
    EXPECT_EQ(gated->account_gate(), gate);
  }
}

// Run outside CTest, the tests that need the loopback server skip with a sentence that says how
// to run them; a port file that holds no port reads as no server.
TEST(SshdFixture, TheSkipSentence) {
  internal::TestFolder root;
  const fs::path dir = root.path / "build" / "client" / "sshd-fixture";
  // Built from the temporary folder's own paths, since the sentence quotes the port file, the
  // build folder two levels above the fixture's, and the fixture folder itself.
  const std::string how = "The loopback sshd is not running (no port in " +
                          (dir / "port").string() +
                          "). Run this test under CTest, which starts it: ctest --test-dir " +
                          (root.path / "build").string() +
                          " -R '^SshRoute.FailingProbes$'; or start it first with "
                          "client/testing/sshd_fixture start " +
                          dir.string() + " (and stop it afterwards with stop).";
  struct Row {
    const char* name;
    // A missing file and an empty one are different rows, but they must lead to the same sentence.
    std::optional<std::string> port;     // the port file's text; nothing: no file
    std::optional<std::string> failure;  // the failed start's line beside the folder
    std::optional<std::string> sentence;
  };
  const Row rows[] = {
      {"no port file", std::nullopt, std::nullopt, how},
      {"an empty port file", "", std::nullopt, how},
      {"a port file without a number", "abc\n", std::nullopt, how},
      {"a port over 65535", "65536\n", std::nullopt, how},
      {"a failed start", std::nullopt, "sshd fixture: /usr/sbin/sshd was not found",
       how + " Its last start failed: sshd fixture: /usr/sbin/sshd was not found"},
      {"a running server", "40022\n", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the port and failure files of the row before; a leftover failure line would otherwise
    // lengthen the next row's sentence.
    fs::remove_all(root.path);
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the sentence is asked for.
    if (row.port) std::ofstream(dir / "port") << *row.port;
    if (row.failure) std::ofstream(dir.string() + ".failure") << *row.failure << "\n";
    // For a running server the expected value is an empty optional, which means that there is no
    // reason to skip.
    EXPECT_EQ(testing::sshd_absent_sentence(dir, "SshRoute.FailingProbes"), row.sentence);
  }
  std::ofstream(dir / "port") << "40022\n";
  EXPECT_EQ(testing::sshd_port_in(dir), 40022);
}

// Shows where a failed probe can come from. ssh exits with 255 for its own errors, such as a wrong
// host key, a refused user key or no connection; otherwise it passes on the remote command's
// status, and a shell gives 127 for a command it cannot find. When ssh itself is missing there is
// no exit status at all, so the error is not_found.
TEST(SshRoute, FailingProbes) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  struct Row {
    const char* name;
    std::string program;
    SshSettings settings;
    WorkerError error;
  };
  SshSettings closed = loopback();
  closed.port = 1;
  SshSettings no_worker = loopback();
  // The file name stays halvermoss-worker because the settings check requires it; with another
  // name the client would be refused before any connection was made.
  no_worker.remote_worker_path = "/nonexistent/bin/halvermoss-worker";
  const Row rows[] = {
      {"another host key", kSshProgram, loopback("other_known_hosts"), exited(255)},
      {"a user key that is not authorized", kSshProgram, loopback("known_hosts", "other_host_key"),
       exited(255)},
      {"a closed port", kSshProgram, closed, exited(255)},
      {"a missing remote worker", kSshProgram, no_worker, exited(127)},
      {"a missing ssh program", "/nonexistent/ssh", loopback(),
       WorkerError{WorkerErrorKind::not_found}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto route = ssh_route(row.program, row.settings);
    // Starting succeeds in every row, even without an ssh program; the failure arrives later as an
    // event.
    ASSERT_TRUE(route->start_probe().has_value());
    const auto event = wait_for_event(*route);
    ASSERT_TRUE(event.has_value());
    ASSERT_TRUE(std::holds_alternative<ProbeFailed>(*event));
    EXPECT_EQ(std::get<ProbeFailed>(*event).error, row.error)
        << worker_error_display(std::get<ProbeFailed>(*event).error);
    // A failed probe leaves no record behind, so the route does not count as ready for jobs.
    EXPECT_FALSE(route->serves_profile());
  }
}

// Jobs behind the account gate, over an ssh program that records each start and then runs the
// real client with the fixture's gate key (authorized for this test alone, so its logins can be
// counted in the server's log).
TEST(SshRoute, JobsGoOutOnlyWhenTheAccountAllowsRemoteCompute) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  // Starts out empty because the script has to name a file in its own folder, and that folder is
  // known only once the object exists.
  FaultWorker ssh("");
  const fs::path starts = ssh.folder / "starts";
  // The line is written before ssh runs, so `starts` counts launches even if the login then fails.
  // exec puts ssh in the shell's place, and "$@" hands over the arguments unchanged.
  ssh.rewrite("/usr/bin/echo start >> '" + starts.string() + "'\nexec " + kSshProgram +
              " \"$@\"");
  auto root = platform::make_temporary_folder(platform::temporary_root(), "hv-account-root-");
  ASSERT_TRUE(root.has_value());
  const auto location = AccountStore::for_account(*root, kIsolatedAccountText);
  ASSERT_TRUE(location.has_value());
  const std::string sshd_log = testing::sshd_fixture_path("sshd.log");
  // sshd logs the fingerprint of the key it accepts, which tells this test's logins from those
  // made with the fixture's other keys.
  const std::string key = "SHA256:" + testing::sshd_fixture_line("gate_key.sha256");
  // The logins with the gate key since the test began.
  const auto logged_in = [&] {
    return lines_with(file_text(sshd_log), "Accepted publickey for " + loopback().account, key);
  };
  // The server's log can already hold logins from an earlier run, so only the difference counts:
  // with 3 before and 4 now, logins() gives 1.
  const std::size_t earlier = logged_in();
  const auto logins = [&] { return logged_in() - earlier; };

  auto route = ssh_route(ssh.program, loopback("known_hosts", "gate_key"), 30s, *location);
  // The probe goes out although no account settings have been saved yet: the gate holds back jobs,
  // not probes. It costs one launch and one login, the base for the counts below.
  const jobs::Target target = probed(*route);
  EXPECT_EQ(target, (jobs::Target{"remote-1", "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu",
                                  jobs::Backend::cpu}));
  EXPECT_EQ(logins(), 1u);
  EXPECT_EQ(file_text(starts), "start\n");

  {
    SCOPED_TRACE("never saved");
    // The submit itself is accepted; the refusal comes as the job's reply. Unchanged counts of
    // starts and logins prove that ssh was not even launched.
    ASSERT_TRUE(route->submit(job_for(target, 1, extrude())).has_value());
    const auto error = run_error(wait_for_event(*route));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(worker_error_display(*error),
              "remote compute blocked by account settings before launch (permission denied)");
    EXPECT_EQ(file_text(starts), "start\n");
    EXPECT_EQ(logins(), 1u);
    EXPECT_TRUE(route->serves_profile());  // the probe record stays
  }
  {
    SCOPED_TRACE("allow remote");
    // The route was made before this save and is not rebuilt, so the next job succeeds only if the
    // setting is read again for each job.
    ASSERT_TRUE(AccountStore::save(*location, ComputeAccess::undecided, ComputeAccess::allow_remote));
    const jobs::Job job = job_for(target, 2, extrude());
    ASSERT_TRUE(route->submit(job).has_value());
    const auto event = wait_for_event(*route);
    ASSERT_TRUE(event && std::holds_alternative<JobReply>(*event));
    const auto& outcome = std::get<JobReply>(*event).result.outcome;
    ASSERT_TRUE(std::holds_alternative<jobs::Reply>(outcome))
        << worker_error_display(std::get<WorkerError>(outcome));
    const auto& reply = std::get<jobs::Reply>(outcome);
    EXPECT_EQ(reply.stamp, job.stamp);
    // The block measures 40 by 20 by 5, which gives the volume 4000.
    EXPECT_EQ(reply.outcome, jobs::Outcome{jobs::make_output<jobs::OperationKind::extrude>(
                                 jobs::Output::Prism{{40, 20, 5}, 4000})});
    // One more launch and one more login: the job ran in an ssh process of its own and not over
    // the probe's connection.
    EXPECT_EQ(file_text(starts), "start\nstart\n");
    EXPECT_EQ(logins(), 2u);
  }
  {
    SCOPED_TRACE("another process holds the lock");
    // flock runs the command only once it has the lock, so this file's existence proves that the
    // lock is held. The sleep then keeps it for five seconds, within which the job below has to be
    // answered.
    const fs::path held = ssh.folder / "held";
    platform::ChildCommand command;
    command.program = "/usr/bin/flock";
    command.arguments = {"-x", lock_path(*location), "/bin/sh", "-c",
                         "/usr/bin/touch '" + held.string() + "'; exec /usr/bin/sleep 5"};
    auto holder = platform::Child::start(command);
    ASSERT_TRUE(holder.has_value());
    // Waits for the marker in steps of a millisecond, for about five seconds at least, and stops
    // as soon as it appears.
    for (int i = 0; i < 5000 && !fs::exists(held); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(fs::exists(held));
    // Remote compute is still allowed from the step before, so the lock alone causes this refusal.
    // "would block" shows that the route gives up at once instead of waiting for the other
    // process.
    ASSERT_TRUE(route->submit(job_for(target, 3, extrude())).has_value());
    const auto error = run_error(wait_for_event(*route));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(worker_error_display(*error),
              "remote compute blocked by account settings before launch (would block)");
    EXPECT_EQ(file_text(starts), "start\nstart\n");
    EXPECT_EQ(logins(), 2u);
    (void)holder->kill();
  }
  // The overload with an error code does not throw when the folder cannot be removed, so clean-up
  // cannot fail the test.
  std::error_code ignored;
  fs::remove_all(*root, ignored);
}

// A remote worker that answers probes and sleeps on jobs: past its limit the job ends with
// Deadline, the ssh child is gone, and the remote route must probe again; the local route keeps
// its record after the same run error.
TEST(SshRoute, ADeadlineClearsOnlyTheRemoteProbeRecord) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  // The script carries the worker's real file name because a remote worker path with any other
  // name is refused by the settings check.
  FaultWorker sleeper(FaultWorker::probes_to(HV_WORKER) + "exec /usr/bin/sleep 30",
                      "halvermoss-worker");
  SshSettings settings = loopback();
  settings.remote_worker_path = sleeper.program;
  auto remote = ssh_route(kSshProgram, settings, testing::kSleepingWorkerLimit);
  const jobs::Target target = probed(*remote);
  ASSERT_TRUE(remote->submit(job_for(target, 1, extrude())).has_value());
  EXPECT_EQ(run_error(wait_for_event(*remote)), WorkerError{WorkerErrorKind::deadline});
  // ssh gets the remote worker's path as its last argument, so a client still running for this
  // script would be found by that path.
  EXPECT_FALSE(ssh_runs_with(sleeper.program));
  EXPECT_FALSE(remote->serves_profile());
  // The refusal comes straight from submit, with no event to wait for, since there is no probe
  // record to run the job on.
  EXPECT_EQ(remote->submit(job_for(target, 2, extrude())).error(),
            WorkerError{WorkerErrorKind::not_probed});

  // The same script and the same limit, run without ssh, so the route is the only difference
  // between the two halves.
  auto local = start_local_worker_route(sleeper.program, "local", testing::kSleepingWorkerLimit);
  ASSERT_TRUE(local.has_value());
  const jobs::Target local_target = probed(**local);
  ASSERT_TRUE((*local)->submit(job_for(local_target, 1, extrude())).has_value());
  EXPECT_EQ(run_error(wait_for_event(**local)), WorkerError{WorkerErrorKind::deadline});
  EXPECT_TRUE((*local)->serves_profile());
  // Accepted without a second probe, which is what keeping the record means in practice. The reply
  // is not awaited.
  EXPECT_TRUE((*local)->submit(job_for(local_target, 2, extrude())).has_value());
}

// An answer that arrives properly can also end a probe record, not only a failed run. Probes still
// reach the worker under the expected id, so probing succeeds and the mismatch shows only with the
// first job.
TEST(SshRoute, AWrongWorkerAnswerClearsTheProbeRecord) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  // It answers every job as a worker of another id: {"Err":"wrong_worker"} with the job's stamp.
  FaultWorker other(FaultWorker::probes_to(HV_WORKER) + "exec '" HV_WORKER "' other run",
                    "halvermoss-worker");
  SshSettings settings = loopback();
  settings.remote_worker_path = other.program;
  auto route = ssh_route(kSshProgram, settings);
  const jobs::Target target = probed(*route);
  // Kept in a variable because the expected reply must carry this job's own stamp.
  const jobs::Job job = job_for(target, 1, extrude());
  ASSERT_TRUE(route->submit(job).has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event && std::holds_alternative<JobReply>(*event));
  const auto& outcome = std::get<JobReply>(*event).result.outcome;
  // The worker did answer, so the outcome is a Reply holding a job error and not a WorkerError;
  // run_error would fail the test here.
  ASSERT_TRUE(std::holds_alternative<jobs::Reply>(outcome));
  EXPECT_EQ(std::get<jobs::Reply>(outcome),
            (jobs::Reply{job.stamp, jobs::Outcome{JobError::wrong_worker}}));
  EXPECT_FALSE(route->serves_profile());
  EXPECT_EQ(route->submit(job_for(target, 2, extrude())).error(),
            WorkerError{WorkerErrorKind::not_probed});
}

}  // namespace
}  // namespace hv::client
