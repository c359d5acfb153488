// Lower-case hexadecimal text of byte strings: the text form of every digest.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hv::platform {

// Two lower-case hexadecimal digits per byte, in byte order, nothing between them.
[[nodiscard]] std::string lower_hex(std::span<const std::uint8_t> bytes);

}  // namespace hv::platform
