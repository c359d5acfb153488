#include "platform/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/check.hpp"

namespace hv::platform {

namespace {

// Spells the shortest digits of a float; `scientific` is what std::to_chars gave in scientific
// form ("-1.234e+33", "5e-324").
std::string spell(std::string_view scientific) {
  std::string out;
  std::size_t i = 0;
  if (scientific[0] == '-') {
    out += '-';
    i = 1;
  }
  std::string digits;
  for (; i < scientific.size() && scientific[i] != 'e'; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  int exponent = 0;
  std::from_chars(scientific.data() + i + 1 + (scientific[i + 1] == '+' ? 1 : 0),
                  scientific.data() + scientific.size(), exponent);
  const int n = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // the value is 0.d x 10^kk
  const int k = kk - n;         // the value is d x 10^k
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

template <class F>
std::string format_any(F value) {
  HV_CHECK(std::isfinite(value), "a finite float");
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  HV_CHECK(result.ec == std::errc(), "float digits fit their buffer");
  return spell(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::string format_float(double value) { return format_any(value); }
std::string format_float(float value) { return format_any(value); }

void JsonWriter::newline_indent() {
  out_ += '\n';
  out_.append(2 * open_.size(), ' ');
}

void JsonWriter::before_value() {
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
  if (!std::isfinite(value)) return null();
  before_value();
  out_ += format_float(value);
}

void JsonWriter::number(float value) {
  if (!std::isfinite(value)) return null();
  before_value();
  out_ += format_float(value);
}

void JsonWriter::string(std::string_view value) {
  before_value();
  quote(value);
}

void JsonWriter::quote(std::string_view value) {
  out_ += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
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
