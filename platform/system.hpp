// The running program itself: its path, its process id, the wall clock, the data folder root,
// and the two ways of ending at once.
//
// `own_executable_path` and `data_root` answer nothing when the system gives no answer; the rest
// do not fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hv::platform {

// The full path of the running program (/proc/self/exe).
[[nodiscard]] std::optional<std::string> own_executable_path();

// The folder that holds per-user program data: LOCALAPPDATA when set, else XDG_DATA_HOME, else
// HOME + "/.local/share"; absent when none is set.
[[nodiscard]] std::optional<std::string> data_root();

// Whole seconds since 1970-01-01 UTC; 0 when the clock reads earlier.
[[nodiscard]] std::uint64_t unix_seconds_now();

[[nodiscard]] int process_id();

// Ends the process at once with `code`: no destructors, no exit handlers, no joining of threads.
[[noreturn]] void exit_immediately(int code);

// Ends the process at once with SIGKILL.
[[noreturn]] void kill_self();

}  // namespace hv::platform
