// The quoted form of a text, as error messages show a value the user typed.
#pragma once

#include <string>
#include <string_view>

namespace hv::platform {

// The text in double quotes: a double quote or backslash gets a backslash before it; tab, line
// feed and carriage return become \t, \n and \r, NUL becomes \0, and the other control
// characters (U+0001 to U+001F, U+007F to U+009F) become \u{hex}. A byte that is not part of
// well-formed UTF-8 is written \xhh. Everything else stands as it is.
[[nodiscard]] std::string quoted_text(std::string_view text);

// The same form byte by byte, for texts read from files: only the bytes below 0x20 and 0x7F are
// escaped (\0, \t, \n, \r or \u{hex}), and every other byte is copied unchanged.
[[nodiscard]] std::string quoted_bytes(std::string_view text);

}  // namespace hv::platform
