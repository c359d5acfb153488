/*
 * Builds the run's tag from a clock reading and the process id, with the formatting kept apart
 * from the reading.
 */
#include "workbench/session/remote/session_tag.hpp"

#include <fmt/format.h>

#include <chrono>

#include "platform/this_process.hpp"

namespace hv::remote {

// Clamps a negative time to 0: (1000, 42) gives "1000-42" and (-5, 42) gives "0-42".
std::string format_session_tag(std::int64_t nanoseconds_since_epoch, std::int64_t process_id) {
  return fmt::format("{}-{}", nanoseconds_since_epoch < 0 ? 0 : nanoseconds_since_epoch,
                     process_id);
}

std::string session_tag() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return format_session_tag(static_cast<std::int64_t>(ns), platform::process_id());
}

}  // namespace hv::remote
