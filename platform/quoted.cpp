/*
 * Builds the double-quoted form in one pass, by decoded code point or by single byte. The two
 * functions share no code, so a change to a common escape has to be made in both.
 */
#include "platform/quoted.hpp"

#include <fmt/format.h>

#include "platform/unicode.hpp"

namespace hv::platform {

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto d = decode_utf8_at(text, i);
    if (!d.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
    } else {
      const char32_t c = d.code_point;
      switch (c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\t': out += "\\t"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\0': out += "\\0"; break;
        default:
          if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
          } else {
            out.append(text.substr(i, d.length));
          }
      }
    }
    // This also steps over an invalid byte, where the length must be 1: one byte was written, and
    // a length of 0 would loop forever.
    i += d.length;
  }
  out += '"';
  return out;
}

std::string quoted_bytes(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative, pass the c < 0x20 test and be
    // escaped.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace hv::platform
