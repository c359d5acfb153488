// Unicode reading of typed text: UTF-8 decoding, the White_Space and Alphabetic properties and
// full lower-casing with the root locale, from ICU. No process locale is read or changed.
//
// Nothing here fails: a byte that does not start a well-formed UTF-8 sequence decodes as one
// invalid character of one byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hv::platform {

struct Utf8Char {
  char32_t code_point = 0;  // U+FFFD for an invalid byte
  std::size_t offset = 0;   // where its bytes start in the text
  std::size_t length = 1;   // at least 1
  bool valid = true;
};

// Every character of the text in order; the lengths add up to the text's size.
[[nodiscard]] std::vector<Utf8Char> decode_utf8(std::string_view text);

// The White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point) noexcept;

// The Alphabetic property.
[[nodiscard]] bool is_alphabetic(char32_t code_point) noexcept;

// Full lower-casing of UTF-8 text with the root locale; invalid bytes are kept as they are.
[[nodiscard]] std::string lower_case(std::string_view text);

}  // namespace hv::platform
