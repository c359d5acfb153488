/*
 * Decodes UTF-8 by hand and builds validation, trimming and repair on that one decoder. Each
 * scanning function walks the text alike: decode at an offset, act on the result, advance by its
 * length. An invalid result has length 1, never 0, so the walks always end and pick up again at
 * the next byte.
 */
#include "platform/unicode.hpp"

#include <algorithm>
#include <array>

namespace hv::platform {
namespace {

// The White_Space property of the Unicode Character Database (PropList.txt), sorted.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

// Callers must test the flag, not the code point: a well-formed U+FFFD in the text gives the same
// code point, but with length 3 and valid true.
constexpr DecodedChar kInvalid{0xFFFD, 1, false};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

DecodedChar decode_utf8_at(std::string_view text, std::size_t offset) noexcept {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return kInvalid;
  }
  // This must come before the loop, which indexes up to offset + length - 1. The subtraction
  // cannot wrap while the offset is inside the text.
  if (text.size() - offset < length) return kInvalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[offset + i]);
    if (!is_continuation(byte)) return kInvalid;
    // Each continuation byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (byte & 0x3F);
  }
  // A value below the minimum for its length is an overlong form: C0 AF yields 0x2F, which is
  // under 0x80.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kInvalid;
  }
  return {value, length, true};
}

bool is_white_space(char32_t code_point) noexcept {
  return std::binary_search(kWhiteSpace.begin(), kWhiteSpace.end(), code_point);
}

bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar c = decode_utf8_at(text, at);
    if (!c.valid) return false;
    at += c.length;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  // The bounds start crossed, so a text with nothing to keep leaves begin >= end and gives an
  // empty view.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar c = decode_utf8_at(text, at);
    if (!c.valid || !is_white_space(c.code_point)) {
      begin = std::min(begin, at);
      // The end moves past every kept character, so white space between two of them stays.
      end = at + c.length;
    }
    at += c.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

std::string with_replacement_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar d = decode_utf8_at(text, i);
    if (d.valid) {
      out.append(text.substr(i, d.length));
    } else {
      out += "\xef\xbf\xbd";
    }
    i += d.length;
  }
  return out;
}

}  // namespace hv::platform
