// The run identity: one tag per run of the workbench, which names its documents and requests.
#pragma once

#include <cstdint>
#include <string>

namespace hv::remote {

// "<nanoseconds since the Unix epoch>-<process id>", read from the system clock (0 when it
// reads a time before the epoch). Called once per run.
[[nodiscard]] std::string session_tag();

// The tag of the given clock reading and process id.
[[nodiscard]] std::string format_session_tag(std::int64_t nanoseconds_since_epoch,
                                             std::int64_t process_id);

}  // namespace hv::remote
