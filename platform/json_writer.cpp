/*
 * Builds JSON text in one string, placing commas and line breaks from two pieces of state: a flag
 * per open container and a flag for a key awaiting its value. A value first passes through
 * `before_value`, which settles the separator, and then appends its own text. Keys write their own
 * separator and tell the next value to add none. Float spelling is separate and shared with
 * `format_float`.
 */
#include "platform/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/check.hpp"

namespace hv::platform {

namespace {

// Appends the spelling of a float from the shortest digits std::to_chars gives in scientific
// form ("-1.234e+33", "5e-324").
template <class F>
void append_float(std::string& out, F value) {
  // `JsonWriter::number` turns non-finite values into null beforehand; `format_float` passes its
  // argument straight in, so its callers must ensure this.
  HV_CHECK(std::isfinite(value), "a finite float");
  // -0.0 compares equal to 0, so the sign has to come from `signbit`.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char sci[64];
  const auto result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  HV_CHECK(result.ec == std::errc(), "float digits fit their buffer");
  const char* p = sci;
  const char* const end = result.ptr;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[32];
  int n = 0;
  // Keeps the digits without the point: "1.234e+01" gives 1234 and n = 4.
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  ++p;  // 'e'
  // `from_chars` accepts a minus sign but not a plus.
  if (*p == '+') ++p;
  int exponent = 0;
  std::from_chars(p, end, exponent);
  // For 12.34 the exponent is 1, so kk = 2 and k = -2.
  const int kk = exponent + 1;  // the value is 0.d x 10^kk
  const int k = kk - n;         // the value is d x 10^k
  // Whole numbers: 12340000000.0 has n = 4 and kk = 11, so k = 7 zeros follow the digits. 1e15 has
  // kk = 16 and still fits; 1e16 does not.
  if (k >= 0 && kk <= 16) {
    out.append(digits, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out.append(digits, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits + kk, static_cast<std::size_t>(n - kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.001234 has kk = -2, hence two zeros before the digits.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(digits, static_cast<std::size_t>(n));
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits + 1, static_cast<std::size_t>(n - 1));
    }
    out += 'e';
    char exp_text[8];
    // Gives the exponent without plus sign or padding: 1.5e-7 has kk = -6 and writes -7.
    const auto e = std::to_chars(exp_text, exp_text + sizeof exp_text, kk - 1);
    out.append(exp_text, e.ptr);
  }
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::string format_float(double value) {
  std::string out;
  append_float(out, value);
  return out;
}
// Stays in `float` throughout; widened to double, 0.1f would need many more digits than "0.1".
std::string format_float(float value) {
  std::string out;
  append_float(out, value);
  return out;
}

// Indents by the current depth, so closing brackets pop `open_` first to line up with their
// parent.
void JsonWriter::newline_indent() {
  out_ += '\n';
  out_.append(2 * open_.size(), ' ');
}

void JsonWriter::before_value() {
  // `key` has already written the comma and indentation.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  if (open_.back()) {
    out_ += ',';
  } else {
    open_.back() = true;
  }
  if (style_ == Style::pretty) newline_indent();
}

void JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  open_.push_back(false);
}

void JsonWriter::key(std::string_view name) {
  HV_CHECK(!open_.empty() && !after_key_, "a key inside an open object");
  if (open_.back()) {
    out_ += ',';
  } else {
    open_.back() = true;
  }
  if (style_ == Style::pretty) newline_indent();
  quote(name);
  out_ += style_ == Style::pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::end_object() {
  HV_CHECK(!open_.empty(), "an open object to close");
  // Read before the pop discards it; an empty container closes on the same line.
  const bool had_members = open_.back();
  open_.pop_back();
  if (style_ == Style::pretty && had_members) newline_indent();
  out_ += '}';
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  open_.push_back(false);
}

void JsonWriter::end_array() {
  HV_CHECK(!open_.empty(), "an open array to close");
  const bool had_elements = open_.back();
  open_.pop_back();
  if (style_ == Style::pretty && had_elements) newline_indent();
  out_ += ']';
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::uint64_t value) {
  before_value();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::number(double value) {
  // Must precede `before_value`, because `null` calls it too and the separator would be written
  // twice.
  if (!std::isfinite(value)) return null();
  before_value();
  append_float(out_, value);
}

void JsonWriter::number(float value) {
  if (!std::isfinite(value)) return null();
  before_value();
  append_float(out_, value);
}

void JsonWriter::string(std::string_view value) {
  before_value();
  quote(value);
}

void JsonWriter::quote(std::string_view value) {
  out_ += '"';
  // `run` marks the start of bytes not yet copied. For a, line feed, b: at i = 1 "a" is copied,
  // `run` becomes 2, the escape follows, and the final append adds "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Where `char` is signed, non-ASCII bytes would be negative and fall below 0x20.
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(value.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }
  out_.append(value.data() + run, value.size() - run);
  out_ += '"';
}

}  // namespace hv::platform
