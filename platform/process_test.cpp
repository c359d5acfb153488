/*
 * Starts real child processes through run_child and Child, then checks what they received, how
 * they ended and what they left behind. shell() builds a /bin/sh command with piped output, and
 * capture() adds caps and a deadline, so a hung run comes back as an error. Tests that end a child
 * early keep its process group id and ask group_alive() whether anything remains. That probe
 * relies on the subreaper setting, made for this whole process before the tests run. Several tests
 * read /proc, so they need Linux.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errno_words.hpp"
#include "platform/this_process.hpp"

namespace hv::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A child that runs one shell script (the shell is this test's choice; the layer uses none).
ChildCommand shell(std::string script, std::vector<std::string> args = {}) {
  ChildCommand command;
  command.program = "/bin/sh";
  // With -c, the word after the script becomes $0, so the caller's args start at $1 and "$@" holds
  // just them: args {"512"} give $1 = 512.
  command.arguments = {"-c", std::move(script), "sh"};
  command.arguments.insert(command.arguments.end(), args.begin(), args.end());
  command.output = StreamMode::pipe;
  return command;
}

// The default cap is 1 MiB for output and error separately. The deadline is a fixed point in time,
// so it starts running when the options are built, not when the child starts.
RunOptions capture(std::size_t cap = 1 << 20) {
  RunOptions o;
  o.output_cap = cap;
  o.error_cap = cap;
  o.deadline = Clock::now() + 20s;
  return o;
}

// True while any process of the group exists, running or unreaped. This test process is a
// subreaper, so grandchildren killed with the group come back to it and are reaped here instead
// of waiting for init.
const bool kSubreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;

// Probes up to 500 times, 10 ms apart, because killed processes take a moment to vanish; true
// therefore means that something was still there after about five seconds.
bool group_alive(int pgid) {
  EXPECT_TRUE(kSubreaper);
  for (int i = 0; i < 500; ++i) {
    // An ended but unreaped process still counts as a group member, so reaping comes before the
    // probe. The negative id limits waitpid to this group and leaves other children alone.
    while (::waitpid(-pgid, nullptr, WNOHANG) > 0) {
    }
    // Signal 0 delivers nothing; the call just reports whether the group exists.
    if (::kill(-pgid, 0) != 0) return false;
    ::usleep(10'000);
  }
  return true;
}

// Owns a fresh folder for one test. The destructor also runs when a failed ASSERT returns early,
// so the folder goes with its contents either way.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/hv-process-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Process, ArgumentsPassByteForByte) {
  // These values would change if something split, expanded or dropped them on the way: an empty
  // argument, a space, a byte that is not UTF-8, a variable, quotes and a wildcard. The script
  // prints | after each argument, so the empty first one shows as the leading |.
  const std::vector<std::string> args = {"", "a b", "--x", "\xff", "$HOME", "'q'", "*"};
  auto r = run_child(shell(R"(for a in "$@"; do printf '%s|' "$a"; done)", args), capture());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->output, "|a b|--x|\xff|$HOME|'q'|*|");
  EXPECT_TRUE(r->status.success());
}

TEST(Process, EnvironmentGivenClearedOrOwn) {
  ASSERT_EQ(::setenv("HV_PROCESS_TEST", "seen", 1), 0);
  struct Row {
    const char* name;
    std::optional<std::vector<std::string>> env;
    std::string expected;
  };
  const Row rows[] = {
      {"cleared", std::vector<std::string>{}, ""},
      {"given", std::vector<std::string>{"A=1", "B=two words"}, "A=1\nB=two words\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ChildCommand command;
    command.program = "/usr/bin/env";
    command.environment = row.env;
    command.output = StreamMode::pipe;
    auto r = run_child(command, capture());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->output, row.expected);
  }
  // Leaving the environment unset differs from giving an empty list: the child then inherits this
  // process's variables, including the marker set above. The rest of the output depends on the
  // machine, hence the search.
  ChildCommand own;
  own.program = "/usr/bin/env";
  own.output = StreamMode::pipe;
  auto r = run_child(own, capture());
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(r->output.find("HV_PROCESS_TEST=seen\n"), std::string::npos);
  ::unsetenv("HV_PROCESS_TEST");
}

TEST(Process, ClearedEnvironmentKeepsOnlySystemRoot) {
  ::unsetenv("SystemRoot");
  EXPECT_TRUE(cleared_environment().empty());
  ASSERT_EQ(::setenv("SystemRoot", "/sys root", 1), 0);
  EXPECT_EQ(cleared_environment(), std::vector<std::string>{"SystemRoot=/sys root"});
  ::unsetenv("SystemRoot");
}

TEST(Process, WorkingFolder) {
  TempDir dir;
  ChildCommand command = shell("pwd");
  command.working_folder = dir.path.string();
  auto r = run_child(command, capture());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->output, dir.path.string() + "\n");
}

TEST(Process, SignalsAndDescriptorsOfTheChild) {
  // A descriptor this process leaks without close-on-exec still must not reach the child.
  const int leaked = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 exist in the child anyway, so a leak is visible only from 3 up.
  ASSERT_GE(leaked, 3);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  // A blocked signal stays blocked, and an ignored one ignored, across fork and exec. Setting up
  // both here shows that the start resets them.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, nullptr), 0);
  ignore_sigpipe();
  auto r = run_child(shell("exec grep -E '^(SigIgn|SigBlk)' /proc/self/status; "), capture());
  auto fds = run_child(shell("exec ls /proc/self/fd"), capture());
  // Unblocked before the results are asserted, so a failure below cannot leave SIGUSR1 blocked for
  // later tests.
  ASSERT_EQ(::pthread_sigmask(SIG_UNBLOCK, &block, nullptr), 0);
  ::close(leaked);
  ASSERT_TRUE(r.has_value());
  // SIGPIPE (bit 13) is back at its default, and nothing is blocked.
  const auto ign = r->output.substr(r->output.find("SigIgn:") + 7);
  // The mask is hexadecimal, with signal n at bit n - 1: SIGPIPE is 13, so its bit is 1 << 12, or
  // 0x1000. strtoull skips the tab left before the digits.
  const unsigned long long ignored = std::strtoull(ign.c_str(), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << r->output;
  EXPECT_NE(r->output.find("SigBlk:\t0000000000000000"), std::string::npos) << r->output;
  ASSERT_TRUE(fds.has_value());
  // ls's own listing descriptor is 3.
  EXPECT_EQ(fds->output, "0\n1\n2\n3\n");
}

TEST(Process, LargeInputAndOutputAtOnce) {
  // cat answers while it is still being fed, so neither side may wait for the other.
  std::string input(4 << 20, 'x');
  // A step of 4097 puts the letter of 4096-byte block k at offset k, so swapping two neighbouring
  // blocks changes the text.
  for (std::size_t i = 0; i < input.size(); i += 4097) input[i] = static_cast<char>('a' + i % 26);
  ChildCommand command;
  command.program = "/bin/cat";
  command.input = StreamMode::pipe;
  command.output = StreamMode::pipe;
  // One byte above the expected size, because output that exactly reaches the cap already counts
  // as full.
  RunOptions o = capture(input.size() + 1);
  o.input = input;
  auto r = run_child(command, o);
  ASSERT_TRUE(r.has_value());
  // Compared as a bool so that a failure does not print two 4 MiB strings.
  EXPECT_EQ(r->output == input, true);
  EXPECT_EQ(r->input_error, 0);
}

TEST(Process, CaptureCap) {
  struct Row {
    std::size_t bytes;
    bool full;
  };
  // With a cap of 513, 512 bytes fit and 513 are already too many. Above 512 the script stays
  // alive behind a sleep, so the run has to be ended by the cap and not by a normal exit.
  for (const Row row : {Row{512, false}, Row{513, true}, Row{100000, true}}) {
    SCOPED_TRACE(row.bytes);
    int pgid = 0;
    RunOptions o = capture(513);
    o.on_start = [&](int pid) { pgid = pid; };
    auto r = run_child(
        shell("head -c \"$1\" /dev/zero; [ \"$1\" -le 512 ] || { sleep 60 >/dev/null & wait; }",
              {std::to_string(row.bytes)}),
        o);
    // With pgid still 0, group_alive would probe this test's own group, which exists as long as
    // the test runs.
    ASSERT_GT(pgid, 0);
    if (row.full) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().fault, RunErrorKind::capture_full);
      // The background sleep went with the shell: nothing of the group is left, not even unreaped.
      EXPECT_FALSE(group_alive(pgid));
    } else {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(r->output, std::string(512, '\0'));
    }
  }
}

TEST(Process, DeadlineKillsTheWholeGroup) {
  const auto started = Clock::now();
  int pgid = 0;
  RunOptions o = capture();
  o.deadline = started + 300ms;
  o.on_start = [&](int pid) { pgid = pid; };
  // The shell closes its output and waits on two sleepers of its own group.
  auto r = run_child(shell("exec >/dev/null; sleep 60 & sleep 60 & wait"), o);
  // The output pipe closes at once, so the deadline must also hold while only the child's exit is
  // awaited.
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().fault, RunErrorKind::deadline);
  ASSERT_TRUE(r.error().status.has_value());
  EXPECT_EQ(r.error().status->text(), "signal 9");
  EXPECT_GE(Clock::now() - started, 300ms);
  EXPECT_LT(Clock::now() - started, 5s);
  EXPECT_FALSE(group_alive(pgid));
}

TEST(Process, DroppingAChildKillsItsGroup) {
  // exec turns the shell into the second sleep, so the group holds the child itself and one
  // background process.
  auto child = Child::start(shell("sleep 60 & exec sleep 60"));
  ASSERT_TRUE(child.has_value());
  const int pgid = child->pid();
  // Shows that the group exists before the drop; otherwise the check after it would prove nothing.
  ASSERT_EQ(::kill(-pgid, 0), 0);
  { Child gone = std::move(*child); }
  EXPECT_FALSE(group_alive(pgid));
}

TEST(Process, StopAsksTheGroupFirstThenKills) {
  struct StopRow {
    std::string_view name;
    std::string script;
    std::string status;  // how the child ended
    std::chrono::milliseconds at_least;
  };
  // The shells wait on a sleeper of their own group, which the stop must end too.
  const StopRow rows[] = {
      {"ends when asked", "trap 'exit 7' TERM; echo ready; sleep 60 & wait", "exit code: 7", 0ms},
      {"ignores the request", "trap '' TERM; echo ready; sleep 60 & wait", "signal 9", 300ms},
  };
  for (const StopRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto child = Child::start(shell(row.script));
    ASSERT_TRUE(child.has_value());
    const int pgid = child->pid();
    char ready[6] = {};
    // The script prints the six bytes "ready\n" after setting its trap. Without this wait the
    // request could arrive before the trap and end the shell with signal 15.
    ASSERT_EQ(::read(child->output().get(), ready, 6), 6);
    const auto started = Clock::now();
    // In the first row the trap turns the request into exit code 7. In the second the sleeper
    // inherits the ignored TERM, so the group outlasts the 300 ms and has to be killed.
    EXPECT_EQ(child->stop(300ms, 5ms).text(), row.status);
    EXPECT_GE(Clock::now() - started, row.at_least);
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_TRUE(child->reaped());
    EXPECT_FALSE(group_alive(pgid));
  }
}

TEST(Process, GivenDescriptorsBecomeTheStandardStreams) {
  TempDir dir;
  const std::string in_path = (dir.path / "in").string();
  const std::string out_path = (dir.path / "out").string();
  { std::ofstream(in_path) << "given input"; }
  const int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  // cat copies the input, which has no newline, so the count from wc follows directly: "given
  // input" and 4. A stray copy of in or out would raise that count.
  ChildCommand command = shell("cat; ls /proc/self/fd | wc -l");
  command.input = StreamMode::descriptor;
  command.output = StreamMode::descriptor;
  command.descriptors[0] = in;
  command.descriptors[1] = out;
  auto child = Child::start(command);
  ASSERT_TRUE(child.has_value());
  EXPECT_TRUE(child->wait()->success());
  ::close(in);
  ::close(out);
  // 0, 1 and 2, and the one ls opens to list them.
  EXPECT_EQ(read_regular_file(out_path, 100).value(), "given input4\n");

  // The stream asks for a descriptor but none is given, so the start itself fails.
  ChildCommand missing = shell("true");
  missing.output = StreamMode::descriptor;
  EXPECT_EQ(Child::start(missing).error(), EBADF);
}

TEST(Process, CancelFlag) {
  // Set before the run starts, so a request made early must still be noticed.
  std::atomic<bool> cancel{true};
  RunOptions o = capture();
  o.cancel = &cancel;
  auto r = run_child(shell("sleep 60"), o);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().fault, RunErrorKind::cancelled);
}

TEST(Process, StartFailures) {
  TempDir dir;
  const std::string plain = (dir.path / "plain").string();
  // The file exists but has no execute bit, which makes exec fail even for root.
  ASSERT_EQ(::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  struct Row {
    std::string program;
    std::string words;
  };
  const Row rows[] = {{(dir.path / "missing").string(), "entity not found"},
                      {plain, "permission denied"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    ChildCommand command;
    command.program = row.program;
    auto r = run_child(command, capture());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().fault, RunErrorKind::start);
    EXPECT_EQ(errno_words(r.error().error), row.words);
    EXPECT_FALSE(r.error().status.has_value());
  }
}

TEST(Process, ExitStatusAndBrokenPipe) {
  struct Row {
    const char* script;
    std::string text;
  };
  for (const Row& row : {Row{"exit 3", "exit code: 3"}, Row{"kill -9 $$", "signal 9"},
                         Row{"exit 0", "exit code: 0"}}) {
    SCOPED_TRACE(row.script);
    auto r = run_child(shell(row.script), capture());
    // A child that ends by itself gives a result whatever its status, even a signal; errors are
    // for runs that could not start or were cut short.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status.text(), row.text);
  }
  // A child that leaves without reading its 4 MiB input: the write fails, this process lives.
  ChildCommand command = shell("exit 0");
  command.input = StreamMode::pipe;
  RunOptions o = capture();
  // Far more than a pipe holds by default, so the write cannot finish before the child is gone.
  o.input.assign(4 << 20, 'j');
  auto r = run_child(command, o);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(errno_words(r->input_error), "broken pipe");
}

TEST(Process, CheckRunsOnceMoreAtTheEnd) {
  int calls = 0;
  RunOptions o = capture();
  o.check_every = 1000ms;
  // False from the first call on. The interval is much longer than the script runs, so the one
  // counted call is the final one, and its refusal turns exit code 0 into an error that still
  // carries the status.
  o.check = [&] { return ++calls < 1; };
  auto r = run_child(shell("exit 0"), o);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().fault, RunErrorKind::stopped);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(r.error().status.has_value());
  EXPECT_EQ(r.error().status->text(), "exit code: 0");
}

}  // namespace
}  // namespace hv::platform
