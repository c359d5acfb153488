// Unicode helpers that need no locale: UTF-8 decoding and the White_Space property.
//
// Decoding never fails: a byte that does not start a well-formed UTF-8 sequence (overlong forms,
// surrogates and values above U+10FFFF included) decodes as U+FFFD and advances one byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hv::platform {

struct DecodedChar {
  char32_t code_point;
  std::size_t length;  // bytes taken from the text, at least 1
  bool valid;          // false when the bytes were not well-formed UTF-8
};

// Decodes the character that starts at `offset` (which must be inside the text).
[[nodiscard]] DecodedChar decode_utf8_at(std::string_view text, std::size_t offset) noexcept;

// True for the 25 code points that carry the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point) noexcept;

// True when every byte of the text belongs to a well-formed UTF-8 sequence.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// U+0000 to U+001F and U+007F to U+009F (the general category Cc).
[[nodiscard]] constexpr bool is_control_character(char32_t code_point) noexcept {
  return code_point <= 0x1F || (code_point >= 0x7F && code_point <= 0x9F);
}

// The text with every byte that does not decode replaced by U+FFFD.
[[nodiscard]] std::string with_replacement_characters(std::string_view text);

// The text without White_Space characters at either end; a byte that does not decode is kept.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace hv::platform
