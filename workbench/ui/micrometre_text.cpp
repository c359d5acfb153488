/*
 * Converts between typed millimetre text and whole micrometres with integer arithmetic only, so no
 * value passes through floating point. Parsing strips white space and the unit, splits at the
 * point, checks the form of both halves and last the range. Formatting is its inverse from 1 to
 * kMaxDimensionUm; 0 and larger values still format, but parsing refuses their text.
 */
#include "workbench/ui/micrometre_text.hpp"

#include <fmt/format.h>

#include "platform/unicode.hpp"

namespace hv::ui {

std::string_view micrometre_text_error_text(MicrometreTextError error) {
  switch (error) {
    case MicrometreTextError::empty:
      return "Enter a value in mm.";
    case MicrometreTextError::not_a_number:
      return "Enter a plain number of millimetres, such as 8.2.";
    case MicrometreTextError::too_many_decimals:
      return "At most three decimals (1 \u00b5m). Finer values are refused, not rounded.";
    case MicrometreTextError::below_minimum:
      return "Must be at least 0.001 mm (1 \u00b5m).";
    case MicrometreTextError::too_large:
      return "Too large. The maximum is 1000000 mm.";
  }
  // Reached only by a value outside the enumeration, so the function returns a sentence even then.
  return "Enter a plain number of millimetres, such as 8.2.";
}

namespace {

// True for empty text, so the parser tests for missing digits separately.
bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::expected<std::uint32_t, MicrometreTextError> parse_mm_to_um(std::string_view text) {
  using E = MicrometreTextError;
  std::string_view number = platform::trim_white_space(text);
  if (number.empty()) return std::unexpected(E::empty);
  if (number.size() >= 2) {
    const std::string_view unit = number.substr(number.size() - 2);
    if (unit == "mm" || unit == "MM" || unit == "Mm") {
      number.remove_suffix(2);
      // The front is trimmed already, so this trims only the end.
      number = platform::trim_white_space(number);
      if (number.empty()) return std::unexpected(E::empty);
    }
  }

  // Only the first point splits: "8.2.1" leaves "2.1" as the fraction, which then fails the digit
  // check.
  const std::size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : number.substr(point + 1);
  if (whole.empty()) return std::unexpected(E::not_a_number);
  if (!all_digits(whole) || !all_digits(fraction)) return std::unexpected(E::not_a_number);
  if (point != std::string_view::npos && fraction.empty()) return std::unexpected(E::not_a_number);
  if (fraction.size() > 3) return std::unexpected(E::too_many_decimals);

  // Leading zeros must not count towards the length limit: "00000001000000" becomes "1000000". A
  // whole part of zeros becomes empty and adds 0.
  std::string_view significant = whole;
  while (!significant.empty() && significant.front() == '0') significant.remove_prefix(1);
  // Seven digits stay below 10^7 mm, so the sum below fits easily in 64 bits.
  if (significant.size() > 7) return std::unexpected(E::too_large);

  std::uint64_t value = 0;
  for (const char c : significant) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  value *= 1000;
  // The decimals weigh 100, 10 and 1 µm, so "8.2" is 8000 + 2 * 100 = 8200 and absent decimals
  // count as zeros.
  std::uint64_t weight = 100;
  for (const char c : fraction) {
    value += static_cast<std::uint64_t>(c - '0') * weight;
    weight /= 10;
  }
  if (value == 0) return std::unexpected(E::below_minimum);
  // Seven digits still allow 9999999 mm, or 9999999000 µm, which does not fit in 32 bits, so this
  // test must come before the cast.
  if (value > kMaxDimensionUm) return std::unexpected(E::too_large);
  return static_cast<std::uint32_t>(value);
}

std::string format_um_as_mm(std::uint32_t um) {
  const std::uint32_t whole = um / 1000;
  const std::uint32_t rest = um % 1000;
  if (rest == 0) return fmt::format("{}", whole);
  // Padding keeps the place value: 1050 has the rest 50, giving "1.050" and then "1.05". As the
  // rest is not 0, the trimming below stops at a decimal and never reaches the point.
  std::string text = fmt::format("{}.{:03}", whole, rest);
  while (text.back() == '0') text.pop_back();
  return text;
}

std::string format_um_with_unit(std::uint32_t um) { return format_um_as_mm(um) + " mm"; }

}  // namespace hv::ui
