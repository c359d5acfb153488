// For test programs: the name a program examines right before its request, so that a trace of
// the run (platform/testing/syscall_trace.hpp) shows where the request's own system calls begin.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.hpp"

namespace hv::platform::testing {

inline constexpr std::string_view kRequestMarker = "/.hv-request-begins";

// Examines the marker name (it does not exist).
inline void mark_request_start() { (void)path_exists(std::string(kRequestMarker)); }

}  // namespace hv::platform::testing
