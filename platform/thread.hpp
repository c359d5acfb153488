// Background threads with a name the system shows.
//
// `start_detached_thread` fails with the system's error words ("would block" when the system
// refuses another thread) when the thread cannot be started.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace hv::platform {

// The system keeps at most 15 bytes of a thread's name; longer names are cut there.
inline constexpr std::size_t kThreadNameBytes = 15;

// Starts `body` on a new thread named `name` and lets it run on its own: it ends when `body`
// returns, and nobody joins it.
[[nodiscard]] std::expected<void, std::string> start_detached_thread(
    std::string_view name, std::move_only_function<void()> body);

}  // namespace hv::platform
