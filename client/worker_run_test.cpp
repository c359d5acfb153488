#include "client/worker_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "client/account_store.hpp"
#include "client/testing/run_testing.hpp"
#include "platform/process.hpp"

namespace hv::client {
namespace {

using namespace std::chrono_literals;
using internal::extrude_job;
using internal::job_result;
using internal::outcome_text;
using internal::TestFolder;

// Long enough that only the tests that pass their own limit or cancel the request should end with
// the deadline error.
constexpr std::chrono::nanoseconds kLimit = 20s;

// Passes no SSH settings, so the program is started directly. The account tests use it too,
// because the account gate follows from the request's account and not from the SSH settings.
RunResponse run(const std::string& program, std::string_view id, const WorkerRequest& request,
                std::chrono::nanoseconds limit = kLimit) {
  return run_worker(program, std::nullopt, id, limit, request);
}

// A preview job whose text has exactly `bytes` bytes: points (0, 0, 0), some with 10 for the
// first coordinate to make up the last few bytes.
jobs::Job job_of_size(std::size_t bytes) {
  // The size grows by the same amount for each added point, so two measurements give the count.
  // With one = 300, per_point = 8 and bytes = 400 there are 100 / 8 + 1 = 13 points, which give
  // 396 bytes, and 4 are still lacking. Turning a 0 into 10 adds one digit, so the first 4 points
  // get a 10. The size asked for must be at least that of a one-point job, and large enough that
  // there are as many points as lacking bytes.
  jobs::Job job = extrude_job();
  jobs::Operation::Preview preview;
  auto size_with = [&](std::size_t points) {
    preview.points_mm.assign(points, {0, 0, 0});
    job.operation = jobs::make_operation<jobs::OperationKind::preview>(preview);
    return jobs::write_job(job).size();
  };
  const std::size_t one = size_with(1);
  const std::size_t per_point = size_with(2) - one;
  const std::size_t points = (bytes - one) / per_point + 1;
  // This call also leaves `preview` with the final number of points, since the lambda captures it
  // by reference; the loop below edits that same list.
  std::size_t short_by = bytes - size_with(points);
  for (std::size_t i = 0; i < short_by; ++i) preview.points_mm[i][0] = 10;
  job.operation = jobs::make_operation<jobs::OperationKind::preview>(preview);
  return job;
}

// A zombie still has its /proc entry, so a missing entry means that the child was reaped and not
// merely killed. An empty pid text counts as not gone, so a child that never recorded its pid
// cannot pass.
bool process_gone(const std::string& pid) {
  return !pid.empty() && !std::filesystem::exists("/proc/" + pid.substr(0, pid.find('\n')));
}

TEST(WorkerRun, JobTextLimit) {
  // The two sides of the limit: exactly 8388608 bytes must reach the child, and 8388609 must be
  // refused before anything starts.
  for (const std::size_t bytes : {kMaxWorkerFrame, kMaxWorkerFrame + 1}) {
    SCOPED_TRACE(bytes);
    TestFolder folder;
    auto [request, receiver] = make_request(job_of_size(bytes));
    // Checks the padding of job_of_size; a text that is a byte off would test the wrong side of
    // the limit.
    ASSERT_EQ(jobs::write_job(*request.job).size(), bytes);
    const WorkerResult result = job_result(run(folder.child(), "count-input", request));
    if (bytes == kMaxWorkerFrame) {
      // The stand-in read it all and answered nothing readable.
      EXPECT_EQ(outcome_text(result), "invalid worker message");
      EXPECT_EQ(folder.read("input"), "8388608");
    } else {
      EXPECT_EQ(outcome_text(result), "worker frame too large");
      EXPECT_FALSE(std::filesystem::exists(folder.path / "pid")) << "a child was started";
    }
    // The stamp must come back in both cases, also when no child ever saw the job.
    EXPECT_EQ(result.submitted, request.job->stamp);
  }
}

TEST(WorkerRun, OutputLimit) {
  {
    TestFolder folder;
    auto [request, receiver] = make_request(extrude_job());
    const WorkerResult result = job_result(run(folder.child(), "reply-padded", request));
    ASSERT_EQ(outcome_text(result), "reply");
    EXPECT_EQ(std::get<jobs::Reply>(result.outcome).stamp, request.job->stamp);
  }
  {
    TestFolder folder;
    auto [request, receiver] = make_request(extrude_job());
    // The id asks for one byte more than kMaxWorkerFrame, the smallest output that must be
    // refused.
    const WorkerResult result = job_result(run(folder.child(), "write-8388609", request));
    EXPECT_EQ(outcome_text(result), "worker frame too large");
    // Killed and reaped: not even a zombie is left.
    EXPECT_TRUE(process_gone(folder.read("pid"))) << folder.read("pid");
  }
}

TEST(WorkerRun, RunFailures) {
  struct Row {
    const char* id;
    std::optional<std::string> expected_kernel;
    bool plate_job;
    std::string text;
  };
  // The reply-solid rows pin down the kernel check. A plate job takes the solid when 7.9.0 or no
  // kernel is expected and refuses it when 7.9.1 is. An extrude job refuses the solid even with
  // the matching 7.9.0, because the answer is of the wrong kind. The plain reply passes for a
  // plate job although 7.9.1 is expected.
  const Row rows[] = {
      {"reply-exit-3", std::nullopt, false, "worker stopped with exit code: 3"},
      {"self-kill", std::nullopt, false, "worker stopped with signal 9"},
      {"reply-version-2", std::nullopt, false, "reply does not match the submitted job"},
      {"reply", std::string("OCCT-7.9.1"), true, "reply"},
      {"reply-solid", std::string("OCCT-7.9.1"), true, "worker protocol error (InvalidOutput)"},
      {"reply-solid", std::string("OCCT-7.9.0"), true, "reply"},
      {"reply-solid", std::nullopt, true, "reply"},
      {"reply-solid", std::string("OCCT-7.9.0"), false, "worker protocol error (InvalidOutput)"},
      {"no-output", std::nullopt, false, "invalid worker message"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.id) + (row.plate_job ? " plate" : " extrude") +
                 (row.expected_kernel ? " expecting " + *row.expected_kernel : ""));
    TestFolder folder;
    jobs::Job job = extrude_job();
    if (row.plate_job)
      job.operation = jobs::make_operation<jobs::OperationKind::plate>(solids::Plate{});
    // The job is copied into the request, so `job` still holds the stamp for the comparison at the
    // end.
    auto [request, receiver] = make_request(job, std::nullopt, row.expected_kernel);
    const WorkerResult result = job_result(run(folder.child(), row.id, request));
    EXPECT_EQ(outcome_text(result), row.text);
    EXPECT_EQ(result.submitted, job.stamp);
  }
}

TEST(WorkerRun, DeadlineCountsFromTheRequest) {
  {
    // The child closes its output and hangs: killed when the limit passes.
    TestFolder folder;
    auto [request, receiver] = make_request(extrude_job());
    // Taken after the request was made, so part of the limit is already used up when the run
    // starts.
    const auto t0 = std::chrono::steady_clock::now();
    const WorkerResult result = job_result(run(folder.child(), "close-hang", request, 300ms));
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(outcome_text(result), "worker deadline exceeded");
    // If 5 ms passed between the request and t0, the run may end after 295 ms; a plain 300 ms
    // bound would fail then.
    EXPECT_GE(took, 300ms - (t0 - request.started));
    // Shows that the run does not wait for the hanging child to end by itself, with room for a
    // slow machine.
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(process_gone(folder.read("pid")));
  }
  {
    // Already past its limit when taken: nothing starts.
    TestFolder folder;
    auto [request, receiver] = make_request(extrude_job());
    // With a 500 ms limit, this puts the deadline half a second in the past before run is called.
    request.started -= 1s;
    const WorkerResult result = job_result(run(folder.child(), "reply", request, 500ms));
    EXPECT_EQ(outcome_text(result), "worker deadline exceeded");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "pid"));
  }
  {
    // Cancelled before the start: nothing starts either.
    TestFolder folder;
    auto [request, receiver] = make_request(extrude_job());
    // A cancel is reported with the same deadline error as a passed limit, so the text below does
    // not tell them apart.
    request.cancel->store(true);
    const WorkerResult result = job_result(run(folder.child(), "reply", request));
    EXPECT_EQ(outcome_text(result), "worker deadline exceeded");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "pid"));
  }
}

TEST(WorkerRun, StartFailures) {
  TestFolder folder;
  const std::string missing = (folder.path / "absent").string();
  const std::string not_executable = (folder.path / "plain").string();
  // The temporary stream closes at the end of the statement. The file gets no execute permission,
  // so exec refuses it with a permission error although it exists.
  std::ofstream(not_executable) << "#!/bin/sh\n";
  struct Row {
    std::string program;
    std::string text;
  };
  // The last program is a bare name: it is refused as a setting and not looked up in PATH.
  const Row rows[] = {
      {missing, "worker or transport executable not found"},
      {not_executable, "could not launch the worker (permission denied)"},
      {"halvermoss-worker", "invalid worker settings or timeout"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    auto [request, receiver] = make_request(extrude_job());
    EXPECT_EQ(outcome_text(job_result(run(row.program, "w1", request))), row.text);
  }
}

// ENOENT from exec means the program is missing, or it exists and the interpreter its #! line
// names is missing: the error names that interpreter, as written up to its first blank.
TEST(WorkerInterpreter, MissingInterpreterIsNamed) {
  TestFolder folder;
  struct Row {
    const char* name;
    const char* first_line;  // nullptr: no file at all
    const char* interpreter;
    const char* text;
  };
  // Blanks and tabs before the interpreter are skipped, and a space or the carriage return of a
  // CRLF line ends its name, so neither "-u" nor "\r" may show up in the error.
  const Row rows[] = {
      {"absolute interpreter", "#!/no/such/sh\n", "/no/such/sh",
       "interpreter /no/such/sh of the worker or transport program not found"},
      {"blank and argument", "#! /no/such/python3 -u\n", "/no/such/python3",
       "interpreter /no/such/python3 of the worker or transport program not found"},
      {"tab and CRLF", "#!\t/no/such/sh\r\n", "/no/such/sh",
       "interpreter /no/such/sh of the worker or transport program not found"},
      {"no program", nullptr, "", "worker or transport executable not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row name is also the file name, so these paths contain blanks.
    const std::string program = (folder.path / row.name).string();
    if (row.first_line != nullptr) {
      // The stream must be closed before the run, since Linux refuses to execute a file that is
      // still open for writing.
      std::ofstream(program) << row.first_line << "exit 0\n";
      // Without the execute permission exec would fail with a permission error and never get to
      // the missing interpreter.
      std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    auto [request, receiver] = make_request(extrude_job());
    const WorkerResult result = job_result(run(program, "w1", request));
    const auto* error = std::get_if<WorkerError>(&result.outcome);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, WorkerErrorKind::not_found);
    EXPECT_EQ(error->interpreter, row.interpreter);
    EXPECT_EQ(outcome_text(result), row.text);
  }
}

TEST(WorkerRun, ChildThatStopsReadingIsABrokenPipe) {
  TestFolder folder;
  // 4194304 bytes are under the frame limit, so the job is sent, but far more than a pipe buffers
  // by default. The write therefore cannot finish unless the child reads.
  auto [request, receiver] = make_request(job_of_size(4u << 20));
  const WorkerResult result = job_result(run(folder.child(), "no-read", request));
  // This process ignores SIGPIPE, so it is still here to compare.
  EXPECT_EQ(outcome_text(result), "worker communication failed (broken pipe)");
}

TEST(WorkerRun, ChildEnvironmentAndFolder) {
  for (const bool system_root : {false, true}) {
    SCOPED_TRACE(system_root ? "SystemRoot set" : "SystemRoot unset");
    TestFolder folder;
    const std::string program = folder.child();
    if (system_root) {
      ASSERT_EQ(::setenv("SystemRoot", "C:\\Windows", 1), 0);
    } else {
      // Clears a value that this process may have inherited, which would otherwise reach the child
      // in the unset case.
      ASSERT_EQ(::unsetenv("SystemRoot"), 0);
    }
    auto [request, receiver] = make_request(extrude_job());
    (void)run(program, "dump-env", request);
    ::unsetenv("SystemRoot");
    // The whole text is compared, so any further variable listed by the child fails the test. The
    // path is made canonical because the child reports its folder with links resolved.
    const std::string expected = "cwd " + std::filesystem::canonical(folder.path).string() + "\n" +
                                 (system_root ? "env SystemRoot=C:\\Windows\n" : "");
    EXPECT_EQ(folder.read("seen"), expected);
  }
}

// The account gate of remote jobs, with the stand-in as the transport program.
TEST(WorkerRun, AccountGate) {
  enum class Setup { never_saved, local_only, allow_remote, held_by_another, folder_is_a_link };
  struct Row {
    const char* name;
    Setup setup;
    std::string text;  // "reply" when the job ran
  };
  const Row rows[] = {
      {"never saved (undecided)", Setup::never_saved,
       "remote compute blocked by account settings before launch (permission denied)"},
      {"local only", Setup::local_only,
       "remote compute blocked by account settings before launch (permission denied)"},
      {"allow remote", Setup::allow_remote, "reply"},
      {"another process holds the lock", Setup::held_by_another,
       "remote compute blocked by account settings before launch (would block)"},
      {"the settings folder is a link", Setup::folder_is_a_link,
       "remote compute blocked by account settings before launch (invalid data)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder folder;
    const std::string root = (folder.path / "root").string();
    auto location = AccountStore::for_account(root, "tester");
    ASSERT_TRUE(location.has_value());
    // Declared outside the switch so that the child holding the lock outlives the setup and is
    // still there during the run.
    std::optional<platform::Child> holder;
    switch (row.setup) {
      case Setup::never_saved:
        break;
      case Setup::local_only:
        ASSERT_TRUE(
            AccountStore::save(*location, ComputeAccess::undecided, ComputeAccess::local_only));
        break;
      case Setup::allow_remote:
        ASSERT_TRUE(
            AccountStore::save(*location, ComputeAccess::undecided, ComputeAccess::allow_remote));
        break;
      case Setup::held_by_another: {
        // Remote compute is allowed first, and before the lock is taken, so the lock is the only
        // reason left for a refusal.
        ASSERT_TRUE(
            AccountStore::save(*location, ComputeAccess::undecided, ComputeAccess::allow_remote));
        platform::ChildCommand command;
        command.program = "/usr/bin/flock";
        // The shell command runs only once flock has the lock, so the file "held" proves that it
        // is taken; the sleep then keeps it during the run.
        command.arguments = {"-x", lock_path(*location), "-c",
                             "touch " + (folder.path / "held").string() + "; sleep 20"};
        auto started = platform::Child::start(command);
        ASSERT_TRUE(started.has_value());
        holder = std::move(*started);
        ASSERT_TRUE(folder.wait_for("held"));
        break;
      }
      case Setup::folder_is_a_link: {
        const auto real = folder.path / "elsewhere";
        // The target of the link exists, so the refusal is due to the link itself and not to a
        // missing folder.
        std::filesystem::create_directories(real);
        std::filesystem::create_directories(root);
        std::filesystem::create_directory_symlink(real, location->folder);
        break;
      }
    }
    auto [request, receiver] =
        make_request(extrude_job(), *location);
    const WorkerResult result = job_result(run(folder.child(), "reply", request));
    EXPECT_EQ(outcome_text(result), row.text);
    // A blocked job must leave no pid file: the gate is checked before the launch.
    EXPECT_EQ(std::filesystem::exists(folder.path / "pid"), row.text == "reply");
  }
}

// A probe carries no job, and the gate applies to jobs only, so an account without saved settings
// does not stop it.
TEST(WorkerRun, RemoteProbeReadsNoAccount) {
  TestFolder folder;
  auto location = AccountStore::for_account((folder.path / "no-such-root").string(), "tester");
  ASSERT_TRUE(location.has_value());
  auto [request, receiver] =
      make_request(std::nullopt, *location);
  const RunResponse response = run(folder.child(), "no-output", request);
  const auto* probe = std::get_if<ProbeResult>(&response);
  ASSERT_NE(probe, nullptr);
  // It ran: the stand-in's empty answer is no capabilities document.
  ASSERT_FALSE(probe->has_value());
  EXPECT_EQ(worker_error_display(probe->error()), "invalid worker message");
  EXPECT_TRUE(std::filesystem::exists(folder.path / "pid"));
  // The root must not appear as a side effect either, for instance through a lock file made for
  // the gate.
  EXPECT_FALSE(std::filesystem::exists(folder.path / "no-such-root"));
}

}  // namespace
}  // namespace hv::client
