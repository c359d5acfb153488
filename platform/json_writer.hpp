// The two JSON writers: compact (the canonical text of a record, the one that record digests
// hash) and pretty (files that people open).
//
// Compact output has no white space at all. Pretty output puts every member and every element on
// its own line, indented by two spaces per level, with ": " between a key and its value; an empty
// object is "{}" and an empty array "[]"; no line feed follows the top-level value (the file
// writers add it). Both forms escape strings alike: `"` and `\` with a backslash; backspace, form
// feed, line feed, carriage return and tab as \b \f \n \r \t; every other byte below 0x20 as \u00xx
// in lower-case hex; everything else (the solidus and non-ASCII included) as it is.
//
// Floats are written in the shortest form that reads back to the same value (`format_float`):
// with d the shortest digit string, n its length and the value d x 10^k, kk = n + k:
//   k >= 0 and kk <= 16   d, k zeros, ".0"                     1.0  12340000000.0
//   0 < kk <= 16          d with the point after kk digits      12.34
//   -5 < kk <= 0          "0.", -kk zeros, d                    0.001234
//   otherwise             d[0], "." and the rest when n > 1, "e", kk - 1   1e21 1.234e33 1.5e-7
// Zero is "0.0" and negative zero "-0.0"; a NaN or an infinity is written as null. A 32-bit float
// uses the shortest digits that read back to the same 32-bit float.
//
// Writing into memory does not fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv::platform {

// The spelling of a finite float (see the banner); `format_float(1e21)` is "1e21".
[[nodiscard]] std::string format_float(double value);
[[nodiscard]] std::string format_float(float value);

class JsonWriter {
 public:
  enum class Style : std::uint8_t { compact, pretty };

  explicit JsonWriter(Style style = Style::compact) : style_(style) {}

  // Objects: `key` introduces each member, whose value is written next.
  void begin_object();
  void key(std::string_view name);
  void end_object();
  // Arrays: each value written between these is one element.
  void begin_array();
  void end_array();

  void null();
  void boolean(bool value);
  void integer(std::uint64_t value);
  void integer(std::int64_t value);
  void number(double value);  // null when not finite
  void number(float value);   // null when not finite
  void string(std::string_view value);

  // The text written so far.
  [[nodiscard]] const std::string& text() const noexcept { return out_; }
  [[nodiscard]] std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent();
  void quote(std::string_view value);

  Style style_;
  std::string out_;
  // One entry per open container: whether it has received a member or element yet.
  std::vector<bool> open_;
  bool after_key_ = false;
};

}  // namespace hv::platform
