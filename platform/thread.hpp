// Threads of the program's own services.
//
// start_detached_thread fails with the errno of the failed start.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace hv::platform {

// Runs `body` on a new thread named `name` (the system keeps its first 15 bytes) that nobody
// waits for: it ends when `body` returns.
[[nodiscard]] std::expected<void, int> start_detached_thread(std::string name,
                                                             std::function<void()> body);

}  // namespace hv::platform
