// The one reading of unsigned decimal numbers in the data folder: "last-check", build folder
// names and pruning candidates. Nothing here fails otherwise than by answering nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hv::launcher {

// The value of a text made of one or more digits 0-9, with one optional leading "+", that fits
// an unsigned 64-bit number; anything else (white space, a line feed, a sign alone) is nothing.
[[nodiscard]] std::optional<std::uint64_t> parse_decimal(std::string_view text);

}  // namespace hv::launcher
