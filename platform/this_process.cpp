/*
 * Wraps process calls and the system clock; ignoring SIGPIPE is the one setting that outlasts its
 * call.
 */
#include "platform/this_process.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace hv::platform {

std::int64_t process_id() noexcept { return static_cast<std::int64_t>(::getpid()); }

void ignore_sigpipe() noexcept { ::signal(SIGPIPE, SIG_IGN); }

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

void exit_immediately(int code) { ::_exit(code); }

// SIGKILL is 9 on Linux, so the fallback status is 137, matching what shells report for that
// signal.
void kill_self() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(128 + SIGKILL);
}

}  // namespace hv::platform
