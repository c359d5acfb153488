// The Unicode pieces that need ICU: the Alphabetic property and full lower- and upper-casing with
// the root locale, for the workbench's typed text and its sentences. Decoding and White_Space
// are in unicode.hpp, which needs no ICU. No process locale is read or changed; nothing here fails.
#pragma once

#include <string>
#include <string_view>

namespace hv::desktop {

// The Alphabetic property.
[[nodiscard]] bool is_alphabetic(char32_t code_point) noexcept;

// Full lower-casing of UTF-8 text with the root locale; bytes that are not well-formed UTF-8 are
// kept as they are.
[[nodiscard]] std::string lower_case(std::string_view text);
// Full upper-casing the same way ("ß" becomes "SS").
[[nodiscard]] std::string upper_case(std::string_view text);

}  // namespace hv::desktop
