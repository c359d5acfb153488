// The short form of a long id or digest, as lists and sentences show it. Pure; nothing here
// fails.
#pragma once

#include <string>
#include <string_view>

namespace hv::ui {

// The first 12 bytes of an id longer than that whose 13th byte begins a character; otherwise the
// whole id (it is never cut inside a UTF-8 character).
[[nodiscard]] std::string short_id(std::string_view id);

}  // namespace hv::ui
