/*
 * Starts child programs with `posix_spawn`, watches them and reaps them. `Child::start` turns a
 * command into file actions and attributes and returns a `Child` that holds the process id, an
 * optional exit descriptor and the parent's pipe ends. A positive `pid_` means the child is not
 * yet reaped; `wait` and `kill` set it to -1 and keep the status, which later calls return.
 * `run_child` builds on this with one poll loop that feeds the input, drains both outputs and
 * notices the exit, so that neither side blocks the other. `read_pipe_until_end` is a separate
 * reader for a single pipe.
 */
#include "platform/process.hpp"
#include "platform/this_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/this_process.hpp"

extern char** environ;

namespace hv::platform {
namespace {

constexpr int kPipeSize = 1 << 20;
constexpr std::size_t kReadChunk = 64 * 1024;
// Without an exit descriptor the child's end is noticed by asking every 2 ms.
constexpr int kExitPollMs = 2;

// Expects a status from a wait that reports ended children, not stopped ones, so what is not a
// signal is an exit code: exit(3) gives {false, 3}, a SIGKILL gives {true, 9}.
ExitStatus status_of(int raw) {
  if (WIFSIGNALED(raw)) return ExitStatus{true, WTERMSIG(raw)};
  return ExitStatus{false, WEXITSTATUS(raw)};
}

// Owns the spawn attribute objects for the length of one start.
struct SpawnParts {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  // Each flag is set after its init call has succeeded, so an early return does not destroy an
  // object that was never initialised.
  bool have_actions = false;
  bool have_attr = false;
  ~SpawnParts() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attr) posix_spawnattr_destroy(&attr);
  }
};

// A blocking write of a large input could hang while the child itself waits for its output to be
// read. The flag belongs to the parent's end of the pipe alone; the child's end stays blocking.
void set_nonblocking(const UniqueFd& fd) {
  if (!fd.valid()) return;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

std::string ExitStatus::text() const {
  return signalled ? fmt::format("signal {}", value) : fmt::format("exit code: {}", value);
}

std::vector<std::string> cleared_environment() {
  std::vector<std::string> env;
  if (const char* root = std::getenv("SystemRoot"); root != nullptr) {
    env.push_back(fmt::format("SystemRoot={}", root));
  }
  // May be an empty list. Given as `ChildCommand::environment` it still counts as present, so the
  // child then starts with no variables instead of this process's own.
  return env;
}

std::vector<std::string> own_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

// The child carries out the file actions in the order they are added here: streams, working
// folder, then closing the rest. On an early return `pid_` is still -1, so destroying the
// unfinished `Child` sends no signal.
std::expected<Child, int> Child::start(const ChildCommand& command) {
  ignore_sigpipe();
  SpawnParts parts;
  if (int e = posix_spawn_file_actions_init(&parts.actions); e != 0) return std::unexpected(e);
  parts.have_actions = true;
  if (int e = posix_spawnattr_init(&parts.attr); e != 0) return std::unexpected(e);
  parts.have_attr = true;

  Child child;
  // The child's ends of its pipes; closed in the parent once the child has them.
  UniqueFd child_ends[3];
  const StreamMode modes[3] = {command.input, command.output, command.error};
  UniqueFd* parent_ends[3] = {&child.input_, &child.output_, &child.error_};
  for (int target = 0; target < 3; ++target) {
    switch (modes[target]) {
      case StreamMode::inherit:
        break;
      case StreamMode::null: {
        const int flags = target == 0 ? O_RDONLY : O_WRONLY;
        if (int e = posix_spawn_file_actions_addopen(&parts.actions, target, "/dev/null", flags, 0);
            e != 0) {
          return std::unexpected(e);
        }
        break;
      }
      case StreamMode::descriptor:
        if (command.descriptors[target] < 0) return std::unexpected(EBADF);
        if (int e = posix_spawn_file_actions_adddup2(&parts.actions, command.descriptors[target],
                                                     target);
            e != 0) {
          return std::unexpected(e);
        }
        break;
      case StreamMode::pipe: {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
        UniqueFd read_end(fds[0]);
        UniqueFd write_end(fds[1]);
        // Large answers should not crawl through 64 KiB; a refusal (a lower system limit) is
        // harmless.
        (void)::fcntl(fds[1], F_SETPIPE_SZ, kPipeSize);
        // The child reads its input and writes the other two, so the ends swap roles for target 0.
        if (target == 0) {
          child_ends[target] = std::move(read_end);
          *parent_ends[target] = std::move(write_end);
        } else {
          child_ends[target] = std::move(write_end);
          *parent_ends[target] = std::move(read_end);
        }
        // The pipe ends are close-on-exec, but the duplicate made on the target number is not, so
        // just the standard stream survives the exec.
        if (int e =
                posix_spawn_file_actions_adddup2(&parts.actions, child_ends[target].get(), target);
            e != 0) {
          return std::unexpected(e);
        }
        break;
      }
    }
  }
  // The exec comes after this change of folder, so a relative `program` is looked up from
  // `working_folder`, not from the parent's folder. Both "/dev/null" and the duplicated
  // descriptors are unaffected.
  if (!command.working_folder.empty()) {
    if (int e =
            posix_spawn_file_actions_addchdir_np(&parts.actions, command.working_folder.c_str());
        e != 0) {
      return std::unexpected(e);
    }
  }
  // Descriptors that some library opened without close-on-exec must not reach the child either.
  if (int e = posix_spawn_file_actions_addclosefrom_np(&parts.actions, 3); e != 0) {
    return std::unexpected(e);
  }

  // An ignored signal stays ignored across exec, so without this set the child would inherit the
  // SIGPIPE setting made at the top. Blocked signals are inherited as well; the empty mask keeps a
  // SIGTERM from `stop` from staying pending because the calling thread had blocked it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t mask;
  sigemptyset(&mask);
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (int e = posix_spawnattr_setflags(&parts.attr, flags); e != 0) return std::unexpected(e);
  // Group 0 means a new group whose id is the child's own process id. `kill` and `stop` rely on
  // this when they signal `-pid_`.
  if (int e = posix_spawnattr_setpgroup(&parts.attr, 0); e != 0) return std::unexpected(e);
  if (int e = posix_spawnattr_setsigdefault(&parts.attr, &defaults); e != 0) {
    return std::unexpected(e);
  }
  if (int e = posix_spawnattr_setsigmask(&parts.attr, &mask); e != 0) return std::unexpected(e);

  // The pointers borrow the strings of `command`, which must stay unchanged until the spawn
  // returns. Two extra places hold the program name and the closing null: three arguments make
  // five entries.
  std::vector<char*> argv;
  argv.reserve(command.arguments.size() + 2);
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  char** env = environ;
  // An empty list leaves just the closing null and so an empty environment; an absent one leaves
  // `env` at `environ`.
  if (command.environment) {
    envp.reserve(command.environment->size() + 1);
    for (const std::string& e : *command.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    env = envp.data();
  }

  pid_t pid = -1;
  if (int e = ::posix_spawn(&pid, command.program.c_str(), &parts.actions, &parts.attr, argv.data(),
                            env);
      e != 0) {
    return std::unexpected(e);
  }
  child.pid_ = pid;
  // The child is not reaped yet, so the id still names it here. A failure is no error: `exit_fd`
  // then gives -1 and `run_child` falls back to asking `has_exited`.
  const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
  if (pidfd >= 0) child.pidfd_ = UniqueFd(static_cast<int>(pidfd));
  return child;
}

// Setting the source's `pid_` to -1 hands over the duty to kill and reap; otherwise the source's
// destructor would kill the child that was just moved.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      status_(other.status_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The child held so far must be ended before its id is overwritten, as nothing else could reap
    // it afterwards.
    if (pid_ > 0) (void)kill();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::move(other.pidfd_);
    input_ = std::move(other.input_);
    output_ = std::move(other.output_);
    error_ = std::move(other.error_);
    status_ = other.status_;
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0) (void)kill();
}

std::expected<bool, int> Child::has_exited() {
  if (pid_ <= 0) return true;
  // With WNOHANG, `waitid` also returns 0 when the child is still running and leaves `si_pid` at
  // 0, which is why that field decides. WNOWAIT leaves the ended child unreaped, so its id cannot
  // pass to another process and a later `wait` or `kill` still gets the status.
  siginfo_t info{};
  for (;;) {
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) break;
    if (errno != EINTR) return std::unexpected(errno);
  }
  return info.si_pid != 0;
}

std::expected<ExitStatus, int> Child::wait() {
  if (pid_ <= 0) return status_;
  int raw = 0;
  for (;;) {
    if (::waitpid(pid_, &raw, 0) == pid_) break;
    if (errno != EINTR) return std::unexpected(errno);
  }
  // Once reaped, the id may be given to another process, so it is dropped at once and later calls
  // send no signal. The pipe ends stay open, unlike after `kill`, so output left in them can still
  // be read.
  pid_ = -1;
  pidfd_.reset();
  status_ = status_of(raw);
  return status_;
}

ExitStatus Child::kill() {
  if (pid_ <= 0) return status_;
  // Until the child is reaped its process id names its group, so the group kill cannot reach
  // a stranger's processes.
  (void)::kill(-pid_, SIGKILL);
  (void)::kill(pid_, SIGKILL);
  // A child that ended before the signal keeps its real status, so this may report an exit code
  // rather than signal 9.
  int raw = 0;
  for (;;) {
    if (::waitpid(pid_, &raw, 0) == pid_) {
      status_ = status_of(raw);
      break;
    }
    if (errno != EINTR) {
      // The status cannot be had, for instance because the child was reaped elsewhere, so the
      // signal just sent is reported in its place.
      status_ = ExitStatus{true, SIGKILL};
      break;
    }
  }
  pid_ = -1;
  pidfd_.reset();
  input_.reset();
  output_.reset();
  error_.reset();
  return status_;
}

ExitStatus Child::stop(std::chrono::milliseconds grace, std::chrono::milliseconds poll) {
  if (pid_ <= 0) return status_;
  (void)::kill(-pid_, SIGTERM);
  (void)::kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + grace;
  for (;;) {
    // A failed question ends the wait like an exit does, and `kill` settles the rest. With a grace
    // of 0 the child is asked once and then killed. One that ended on SIGTERM within the grace
    // keeps that status, for example "signal 15".
    const auto exited = has_exited();
    if (!exited || *exited || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(poll);
  }
  return kill();
}

std::expected<RunResult, RunError> run_child(const ChildCommand& command,
                                             const RunOptions& options) {
  using Clock = std::chrono::steady_clock;
  auto started = Child::start(command);
  if (!started)
    return std::unexpected(RunError{RunErrorKind::start, started.error(), std::nullopt});
  Child& child = *started;
  if (options.on_start) options.on_start(child.pid());
  // The kill also reaps, so the status in the error is final. It may be the child's own exit code
  // if the child ended before the fault was noticed.
  auto fail = [&](RunErrorKind fault, int error) -> std::unexpected<RunError> {
    return std::unexpected(RunError{fault, error, child.kill()});
  };

  RunResult result;
  set_nonblocking(child.input());
  set_nonblocking(child.output());
  set_nonblocking(child.error());
  std::size_t written = 0;
  // Closing at once lets the child read end of file; with nothing to write, the loop below would
  // have no occasion to close it.
  if (child.input().valid() && options.input.empty()) child.input().reset();

  struct Capture {
    UniqueFd* fd;
    std::string* into;
    std::size_t cap;
  };
  Capture captures[2] = {{&child.output(), &result.output, options.output_cap},
                         {&child.error(), &result.error, options.error_cap}};

  // An interval of 0 turns off both the periodic check and the final one after the child has
  // ended.
  const bool checking = options.check && options.check_every.count() > 0;
  Clock::time_point next_check = Clock::now() + options.check_every;
  bool exited = false;
  for (;;) {
    if (options.cancel != nullptr && options.cancel->load())
      return fail(RunErrorKind::cancelled, 0);
    const Clock::time_point now = Clock::now();
    if (options.deadline && now >= *options.deadline) return fail(RunErrorKind::deadline, 0);
    if (checking && now >= next_check) {
      if (!options.check()) return fail(RunErrorKind::stopped, 0);
      next_check = now + options.check_every;
    }
    if (!exited && child.exit_fd() < 0) {
      auto e = child.has_exited();
      if (!e) return fail(RunErrorKind::io, e.error());
      exited = *e;
    }
    // Exit alone is not enough: bytes may still sit in the pipes, so both captures must reach
    // their end first. A descendant that keeps a write end open therefore prolongs the run until a
    // deadline, cancel or check ends it.
    if (exited && !captures[0].fd->valid() && !captures[1].fd->valid()) break;

    pollfd fds[4];
    int count = 0;
    int input_slot = -1, capture_slot[2] = {-1, -1}, exit_slot = -1;
    if (child.input().valid()) {
      input_slot = count;
      fds[count++] = pollfd{child.input().get(), POLLOUT, 0};
    }
    for (int i = 0; i < 2; ++i) {
      if (captures[i].fd->valid()) {
        capture_slot[i] = count;
        fds[count++] = pollfd{captures[i].fd->get(), POLLIN, 0};
      }
    }
    // After the exit the descriptor would stay readable and make each `poll` return at once, so it
    // is left out.
    if (!exited && child.exit_fd() >= 0) {
      exit_slot = count;
      fds[count++] = pollfd{child.exit_fd(), POLLIN, 0};
    }

    // Sleep until the earliest of the deadline and the next check.
    std::optional<Clock::time_point> wake = options.deadline;
    if (checking && (!wake || next_check < *wake)) wake = next_check;
    int timeout = -1;
    if (wake) {
      // Rounded up, since 0.4 ms rounded down would give 0 and make the loop spin until the
      // deadline. The upper bound of one minute keeps the value within an int; an early wake just
      // goes round again.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    // Neither a cancel flag nor an exit without a descriptor can wake `poll`, so in these cases
    // the sleep is at most 2 ms.
    if (options.cancel != nullptr || (!exited && child.exit_fd() < 0)) {
      timeout = timeout < 0 ? kExitPollMs : std::min(timeout, kExitPollMs);
    }
    const int ready = ::poll(fds, static_cast<nfds_t>(count), timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(RunErrorKind::io, errno);
    }
    if (ready == 0) continue;

    // Also entered when the child has closed its input. The write then fails with EPIPE, which is
    // recorded without ending the run, because a child may succeed without reading its whole
    // input.
    if (input_slot >= 0 && fds[input_slot].revents != 0) {
      const ssize_t n = ::write(child.input().get(), options.input.data() + written,
                                options.input.size() - written);
      if (n >= 0) {
        written += static_cast<std::size_t>(n);
        if (written == options.input.size()) child.input().reset();
      } else if (errno != EAGAIN && errno != EINTR) {
        result.input_error = errno;
        child.input().reset();
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (capture_slot[i] < 0 || fds[capture_slot[i]].revents == 0) continue;
      Capture& c = captures[i];
      const std::size_t before = c.into->size();
      // Never more than the cap in all; a cap of 0 still reads one byte to see whether any come.
      const std::size_t room = c.cap > before ? c.cap - before : 1;
      const std::size_t want = std::min(room, kReadChunk);
      // The text is grown first so that `read` can write straight into it, then cut back to the
      // bytes that came.
      c.into->resize(before + want);
      const ssize_t n = ::read(c.fd->get(), c.into->data() + before, want);
      if (n < 0) {
        c.into->resize(before);
        if (errno == EAGAIN || errno == EINTR) continue;
        return fail(RunErrorKind::io, errno);
      }
      c.into->resize(before + static_cast<std::size_t>(n));
      // Reaching the cap counts as full even if nothing more would come: with a cap of 10, nine
      // bytes pass and ten fail. A caller who expects up to N bytes needs a cap of N + 1.
      if (n == 0) {
        c.fd->reset();
      } else if (c.into->size() >= c.cap) {
        return fail(RunErrorKind::capture_full, 0);
      }
    }
    if (exit_slot >= 0 && fds[exit_slot].revents != 0) exited = true;
  }

  child.input().reset();
  // Returns the ended child's status and clears `pid_`, so the destructor of `started` has nothing
  // left to kill.
  auto status = child.wait();
  if (!status) return fail(RunErrorKind::io, status.error());
  result.status = *status;
  // The last check can still reject a run whose child ended between two periodic checks. The child
  // is reaped by now, so its real status is returned and `fail` is not needed.
  if (checking && !options.check()) {
    return std::unexpected(RunError{RunErrorKind::stopped, 0, result.status});
  }
  return result;
}

std::string read_pipe_until_end(const UniqueFd& fd, std::size_t limit,
                                const std::atomic<bool>& stop, std::chrono::milliseconds slice) {
  std::string bytes;
  char buffer[65536];
  // At least 1 ms, as a slice of 0 would make `poll` return at once and the loop spin.
  const int timeout = static_cast<int>(std::max<long long>(slice.count(), 1));
  while (bytes.size() < limit && !stop.load()) {
    pollfd p{fd.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    // Keeps the total within `limit`: with a limit of 100000 and 65536 bytes already held, at most
    // 34464 are asked for.
    const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t n = ::read(fd.get(), buffer, want);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace hv::platform
