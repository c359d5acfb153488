// Child programs: started from an argument vector (never through a shell), supervised, killed
// and reaped.
//
// A child is started with posix_spawn in a process group of its own, with every signal mask bit
// clear and SIGPIPE back at its default; it inherits no descriptor from 3 up, only the three
// standard streams as `ChildCommand` says. Pipes are close-on-exec on the parent's side and
// enlarged to 1 MiB. Starting a child makes this process ignore SIGPIPE, so a child that stops
// reading gives a "broken pipe" error instead of killing the parent.
//
// `Child` owns one running child: whatever ends its life (a failure, a deadline, destruction) kills
// the whole group with SIGKILL and then reaps the child, so no child outlives its owner. `stop`
// first asks the group to end with SIGTERM and allows it a grace period, for programs that tidy
// up their own files when told to end.
// `run_child` is the common supervised run: it writes the input, captures the output through
// caps, and ends at a deadline, a cancel flag or a periodic check.
//
// Errors carry an errno (`errno_words` gives its text): starting fails with the errno of the
// spawn ("entity not found" for a missing program, "permission denied" for one that may not be
// executed); a run fails with a `RunErrorKind`.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.hpp"

namespace hv::platform {

enum class StreamMode : std::uint8_t {
  null,     // connected to /dev/null
  inherit,  // this process's own stream
  pipe,     // a pipe whose other end the parent holds
  descriptor,  // a descriptor the caller holds (`ChildCommand::descriptors`), duplicated
};

struct ChildCommand {
  std::string program;                 // the file started; also argv[0]
  std::vector<std::string> arguments;  // argv[1] onwards, each passed as it is
  // "NAME=value" texts; absent: this process's own environment. An empty list clears it.
  std::optional<std::vector<std::string>> environment;
  std::string working_folder;  // empty: this process's own
  StreamMode input = StreamMode::null;
  StreamMode output = StreamMode::null;
  StreamMode error = StreamMode::null;
  // For StreamMode::descriptor: the caller's descriptors for input, output and error. They stay
  // the caller's; the child gets duplicates.
  int descriptors[3] = {-1, -1, -1};
};

// How a child ended: an exit code, or the signal that killed it.
struct ExitStatus {
  bool signalled = false;
  int value = 0;  // the exit code (0 to 255) or the signal number
  [[nodiscard]] bool success() const noexcept { return !signalled && value == 0; }
  // "exit code: 3" or "signal 9".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// The environment texts of a cleared environment that keeps only `SystemRoot` when this process
// has it.
[[nodiscard]] std::vector<std::string> cleared_environment();

// This process's environment as "NAME=value" texts, in their order.
[[nodiscard]] std::vector<std::string> own_environment();

class Child {
 public:
  // Starts the child. The error is the errno of the failed step (pipe or spawn).
  [[nodiscard]] static std::expected<Child, int> start(const ChildCommand& command);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Kills and reaps a child that has not been reaped yet.
  ~Child();

  [[nodiscard]] int pid() const noexcept { return pid_; }
  // The parent's ends of the pipes (invalid for streams that are not pipes).
  [[nodiscard]] UniqueFd& input() noexcept { return input_; }
  [[nodiscard]] UniqueFd& output() noexcept { return output_; }
  [[nodiscard]] UniqueFd& error() noexcept { return error_; }
  // A descriptor that becomes readable when the child exits, or -1 where the kernel has none.
  [[nodiscard]] int exit_fd() const noexcept { return pidfd_.get(); }

  // True once the child has ended (it is not reaped by asking). The error is waitid's errno.
  [[nodiscard]] std::expected<bool, int> has_exited();
  // Waits for the child to end and reaps it. The error is waitpid's errno.
  [[nodiscard]] std::expected<ExitStatus, int> wait();
  // SIGKILL to the child's whole group, then a blocking reap; the status of the killed child.
  // Failures to kill or reap are ignored; a child already reaped is left alone.
  ExitStatus kill();
  // SIGTERM to the child's whole group, up to `grace` for the child to end (asked every
  // `poll`), then `kill()`, which also ends what is left of the group.
  ExitStatus stop(std::chrono::milliseconds grace, std::chrono::milliseconds poll);
  [[nodiscard]] bool reaped() const noexcept { return pid_ <= 0; }

 private:
  Child() = default;
  int pid_ = -1;
  UniqueFd pidfd_;
  UniqueFd input_, output_, error_;
  ExitStatus status_;
};

enum class RunErrorKind : std::uint8_t {
  start,         // the child could not be started; `error` holds the errno
  io,            // reading a captured stream or polling failed; `error` holds the errno
  capture_full,  // a captured stream reached its cap
  deadline,      // the deadline passed before the child had ended
  cancelled,     // the cancel flag was set
  stopped,       // the periodic check asked to stop
};

struct RunError {
  RunErrorKind fault = RunErrorKind::start;
  int error = 0;
  // The status of the killed child (absent when none was started).
  std::optional<ExitStatus> status;
};

struct RunOptions {
  std::string input;           // written to a piped standard input, which is then closed
  std::size_t output_cap = 0;  // a piped standard output is kept up to this many bytes;
  std::size_t error_cap = 0;   // reaching the cap is RunErrorKind::capture_full
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const std::atomic<bool>* cancel = nullptr;
  // Called about every `check_every` while the child runs, and once after it has ended; false
  // stops the run (RunErrorKind::stopped, the child killed).
  std::chrono::milliseconds check_every{0};
  std::function<bool()> check;
  // Told the child's process id (also its group's) once it has started.
  std::function<void(int pid)> on_start;
};

struct RunResult {
  ExitStatus status;
  std::string output;   // the captured standard output
  std::string error;    // the captured standard error
  int input_error = 0;  // errno of a failed write to the input ("broken pipe"), else 0
};

// Starts the child and supervises it until it has ended and its captured streams are closed.
// On any fault the group is killed and the child reaped before this returns.
[[nodiscard]] std::expected<RunResult, RunError> run_child(const ChildCommand& command,
                                                           const RunOptions& options);

// Reads a pipe until its end, a read error, `limit` bytes or the stop flag, waiting with poll(2)
// in slices of `slice`, so that a raised flag is seen within one slice even while a process
// outside the caller's control keeps the pipe open. What was read stays; errors are not
// reported.
[[nodiscard]] std::string read_pipe_until_end(const UniqueFd& fd, std::size_t limit,
                                              const std::atomic<bool>& stop,
                                              std::chrono::milliseconds slice);

}  // namespace hv::platform
