// Facts about the running process and its process-wide settings.
#pragma once

#include <cstdint>

namespace hv::platform {

// The process id.
[[nodiscard]] std::int64_t process_id() noexcept;

// Ignores SIGPIPE for the whole process, so that writing to a closed pipe gives a broken-pipe
// error value instead of ending the program. Every program calls it first.
void ignore_sigpipe() noexcept;

// Whole seconds since 1970-01-01 UTC; 0 when the clock reads earlier.
[[nodiscard]] std::uint64_t unix_seconds_now();

// Ends the process at once with `code`: no destructors, no exit handlers, no joining of threads.
[[noreturn]] void exit_immediately(int code);

// Ends the process at once with SIGKILL.
[[noreturn]] void kill_self();

}  // namespace hv::platform
