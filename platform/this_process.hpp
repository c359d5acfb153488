// Facts about the running process and its process-wide settings.
#pragma once

#include <cstdint>

namespace hv::platform {

// The process id.
[[nodiscard]] std::int64_t process_id() noexcept;

// Ignores SIGPIPE for the whole process, so that writing to a closed pipe gives a broken-pipe
// error value instead of ending the program. Every program calls it first.
void ignore_sigpipe() noexcept;

}  // namespace hv::platform
