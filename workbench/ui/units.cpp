/*
 * Turns typed millimetre texts into whole nanometres and formats nanometres and doubles back into
 * text. A typed text first loses its white space and unit, then its number is scanned into decimal
 * digits and a power of ten, and the length or coordinate rules test those digits before they
 * become an integer. The double read alongside serves the sign, zero and finiteness checks, so the
 * stored value is not rounded through floating point. Refusals travel as error values that the two
 * error text functions turn into sentences. The functions share no mutable state, but several
 * return or hold views into the caller's text, which must outlive them.
 */
#include "workbench/ui/units.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "curves/bigint.hpp"
#include "platform/unicode.hpp"
#include "platform/desktop/unicode_icu.hpp"

namespace hv::ui {
namespace {

using LK = LengthInputErrorKind;
using CK = CoordinateInputErrorKind;

// Bounds the exponent while its digits are being read, so that neither that loop nor the later
// sums with digit counts overflow 64 bits.
constexpr std::int64_t kExponentCap = 1'000'000;
// Compared with the lower-cased unit, so entries must be in lower case. A unit word that is
// neither mm nor listed here makes the whole text "not a number".
constexpr std::string_view kUnsupportedUnits[] = {"m",  "\"", "'",  "um",   "cm",   "dm",    "km",
                                                  "in", "ft", "µm", "inch", "feet", "inches"};

// One character of a text and where its bytes are.
struct TextChar {
  platform::DecodedChar decoded;
  std::size_t offset = 0;
};

// The loop needs a decoded length of at least 1, for an invalid byte too, or it would not advance.
std::vector<TextChar> decode(std::string_view text) {
  std::vector<TextChar> chars;
  for (std::size_t i = 0; i < text.size();) {
    chars.push_back({platform::decode_utf8_at(text, i), i});
    i += chars.back().decoded.length;
  }
  return chars;
}

constexpr std::string_view kCommaHint =
    "Not a number. Write decimals with a point, as in 12.5, and no thousands commas.";

// Leaves the unit empty and the comma flag unset; parse_length_mm sets the flag later, because it
// still has the whole typed text.
std::unexpected<LengthInputError> refuse(LK kind) {
  return std::unexpected(LengthInputError{kind, {}});
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// inf, infinity or nan in any case, after an optional sign.
bool is_special_number(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text.remove_prefix(1);
  }
  return ascii_equal_ignoring_case(text, "inf") || ascii_equal_ignoring_case(text, "infinity") ||
         ascii_equal_ignoring_case(text, "nan");
}

// An invalid byte is neither white space nor a letter.
bool is_unit_char(const TextChar& c) {
  const char32_t cp = c.decoded.code_point;
  if (!c.decoded.valid) {
    return false;
  }
  return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || cp == U'\'' || cp == U'"' ||
         (cp > 0xA9 && desktop::is_alphabetic(cp));
}

}  // namespace

// Returns a view into `text`, empty when there is nothing but white space. Invalid bytes are kept,
// so a damaged text is refused later instead of being quietly shortened.
std::string_view trim_white_space(std::string_view text) {
  const std::vector<TextChar> chars = decode(text);
  const auto is_space = [](const TextChar& c) {
    return c.decoded.valid && platform::is_white_space(c.decoded.code_point);
  };
  const auto first = std::ranges::find_if_not(chars, is_space);
  if (first == chars.end()) {
    return {};
  }
  const auto last = std::find_if_not(chars.rbegin(), chars.rend(), is_space);
  // Offsets are in bytes, so the last character's own length is added: it may take more than one
  // byte.
  return text.substr(first->offset, last->offset + last->decoded.length - first->offset);
}

namespace {

// A number text split into its parts by the float syntax: an optional sign, digits with an
// optional point (not a lone point), an optional exponent; or one of the three words.
struct NumberText {
  bool negative = false;
  bool special = false;  // inf, infinity or nan
  std::string_view integer_digits;
  std::string_view fraction_digits;
  std::int64_t exponent = 0;  // its magnitude capped
};

// Consumes the text from the front and accepts it only if nothing is left over. "12.5e-3" gives
// the digits "12" and "5" and the exponent -3; "5." and ".5" pass, "." does not.
std::optional<NumberText> scan_number(std::string_view text) {
  NumberText n;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    n.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (is_special_number(text)) {
    n.special = true;
    return n;
  }
  // Cuts the leading run of digits off `text` and returns it, possibly empty; the callers decide
  // whether an empty run is allowed.
  const auto digits = [&text] {
    std::size_t k = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      ++k;
    }
    const std::string_view run = text.substr(0, k);
    text.remove_prefix(k);
    return run;
  };
  n.integer_digits = digits();
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    n.fraction_digits = digits();
  }
  if (n.integer_digits.empty() && n.fraction_digits.empty()) {
    return std::nullopt;
  }
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    bool exponent_negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      exponent_negative = text.front() == '-';
      text.remove_prefix(1);
    }
    const std::string_view exponent = digits();
    if (exponent.empty()) {
      return std::nullopt;
    }
    for (const char c : exponent) {
      // Capping at each step keeps the intermediate value at 10,000,009 or less, however many
      // digits were typed: "1e99999999999" ends at 1,000,000.
      n.exponent = std::min(n.exponent * 10 + (c - '0'), kExponentCap);
    }
    if (exponent_negative) {
      n.exponent = -n.exponent;
    }
  }
  // A leftover character refuses the text: in "1,000" the scan stops at the comma, which later
  // selects the comma hint.
  if (!text.empty()) {
    return std::nullopt;
  }
  return n;
}

// The exact value D x 10^s nanometres: D's significant digits (no leading or trailing zeros).
struct ExactValue {
  std::string digits;  // empty for zero
  std::int64_t scale = 0;
  // The number of digits before the point when the value is written in nanometres: 3 + 5 = 8 for
  // 12.5 mm. Zero or less means below 1 nm. It allows range checks without building an integer
  // that might overflow.
  [[nodiscard]] std::int64_t magnitude() const {  // d + s
    return static_cast<std::int64_t>(digits.size()) + scale;
  }
};

// Joins both digit runs and corrects the scale for the fraction's length, the removed trailing
// zeros and the factor 10^6 from mm to nm. "0.0500" joins to "00500", loses two trailing zeros and
// becomes "5" with scale 0 + 6 + 2 - 4 = 4, or 50,000 nm.
ExactValue exact_value(const NumberText& n) {
  std::string all(n.integer_digits);
  all.append(n.fraction_digits);
  const std::size_t last = all.find_last_not_of('0');
  const std::int64_t trailing =
      static_cast<std::int64_t>(last == std::string::npos ? all.size() : all.size() - last - 1);
  all.erase(last == std::string::npos ? 0 : last + 1);
  all.erase(0, all.find_first_not_of('0') == std::string::npos ? all.size()
                                                                : all.find_first_not_of('0'));
  return {std::move(all),
          n.exponent + 6 + trailing - static_cast<std::int64_t>(n.fraction_digits.size())};
}

// D x 10^s for a magnitude of at most 19 digits and s >= 0.
std::uint64_t exact_nm(const ExactValue& v) {
  std::uint64_t value = 0;
  for (const char c : v.digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  for (std::int64_t i = 0; i < v.scale; ++i) {
    value *= 10;
  }
  return value;
}

// The float value of a scanned number text; an out-of-range reading is infinite for a large
// value and zero for a small one.
double float_value(std::string_view text, const NumberText& n, const ExactValue& exact) {
  // std::from_chars accepts a leading minus but not a plus.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  static_cast<void>(end);
  // std::from_chars leaves `value` untouched here and does not tell overflow from underflow, so
  // the exact digits decide: "1e999" has magnitude 1006 and reads as infinite, "1e-999" has
  // magnitude -992 and reads as zero.
  if (error == std::errc::result_out_of_range) {
    // Below 1e-300 mm underflows, above 1e300 mm overflows; nothing in between is out of range.
    const double magnitude = exact.magnitude() > 6 ? HUGE_VAL : 0.0;
    return n.negative ? -magnitude : magnitude;
  }
  return value;
}

// A number text read both ways: its float value for the sign and finiteness checks, its exact
// digits for the value itself.
struct Reading {
  NumberText text;
  ExactValue exact;
  double value = 0;
};

enum class ReadError : std::uint8_t { not_a_number, not_finite };

// Reports not_finite both for the three words and for digits too large for a double, such as
// "1e400". A tiny value that underflows passes with value 0 but keeps its exact digits.
std::expected<Reading, ReadError> read_number(std::string_view number) {
  const std::optional<NumberText> scanned = scan_number(number);
  if (!scanned) {
    return std::unexpected(ReadError::not_a_number);
  }
  if (scanned->special) {
    return std::unexpected(ReadError::not_finite);
  }
  Reading r{*scanned, exact_value(*scanned), 0};
  r.value = float_value(number, r.text, r.exact);
  if (!std::isfinite(r.value)) {
    return std::unexpected(ReadError::not_finite);
  }
  return r;
}

}  // namespace

std::string length_input_error_text(const LengthInputError& e) {
  switch (e.kind) {
    case LK::empty:
      return "Enter a length in mm.";
    case LK::not_a_number:
      return e.comma ? std::string(kCommaHint) : "Not a number. Type a length such as 40 or 12.5.";
    case LK::unsupported_unit:
      return fmt::format("Only mm is supported, not \"{}\".", e.unit);
    case LK::not_finite:
      return "Enter a finite length.";
    case LK::zero:
      return "Must be greater than 0 mm.";
    case LK::negative:
      return "Must be positive.";
    // Reaches the user through length_from_mm_float; parse_length_mm changes this kind to
    // too_precise.
    case LK::too_small:
      return fmt::format("Too small. The minimum is {} mm.", format_mm_plain(0.000001));
    case LK::too_large:
      return fmt::format("Too large. The maximum is {} mm.", format_number_grouped(1000000, 3));
    case LK::too_precise:
      return "At most six decimals (1 nm). Finer values are refused, not rounded.";
  }
  return {};
}

std::string coordinate_input_error_text(const CoordinateInputError& e) {
  switch (e.kind) {
    case CK::empty:
      return "Enter a value in mm.";
    case CK::not_a_number:
      if (e.comma) return std::string(kCommaHint);
      // Only diameters have a positive lower limit; a negative example would mislead there.
      return e.minimum_nm > 0 ? "Not a number. Type a value such as 8 or 12.5."
                              : "Not a number. Type a value such as 40 or -12.5.";
    case CK::unsupported_unit:
      return length_input_error_text({LK::unsupported_unit, e.unit});
    case CK::not_finite:
      return "Enter a finite value.";
    case CK::too_precise:
      return "At most six decimals (1 nm). Finer values are refused, not rounded.";
    case CK::out_of_range:
      // The limits come from the error itself, so the sentence names the range of the field that
      // refused: a diameter shows "from 0.02 to 2,000,000 mm".
      return fmt::format("Out of range: from {} to {} mm ({}).", format_mm(e.minimum_nm),
                         format_mm(e.maximum_nm), e.reason);
  }
  return {};
}

// Returns the number part as a view into `text`, not yet checked to be a number. "mm" alone yields
// an empty view, which the number scan then refuses.
std::expected<std::string_view, LengthInputError> split_unit_suffix(std::string_view text) {
  const std::string_view whole = trim_white_space(text);
  if (whole.empty()) {
    return refuse(LK::empty);
  }
  // inf, infinity and nan are numbers, not unit words.
  if (is_special_number(whole)) {
    return whole;
  }
  const std::vector<TextChar> chars = decode(whole);
  std::size_t unit_start = whole.size();
  // Walks back over the trailing unit characters: in "12.5 mm" it stops at the space with
  // unit_start 5. An exponent such as "1e5" is not touched, because the text ends in a digit.
  for (auto it = chars.rbegin(); it != chars.rend() && is_unit_char(*it); ++it) {
    unit_start = it->offset;
  }
  const std::string_view number = trim_white_space(whole.substr(0, unit_start));
  const std::string_view unit = trim_white_space(whole.substr(unit_start));
  if (unit.empty()) {
    return number;
  }
  const std::string lowered = desktop::lower_case(unit);
  if (lowered == "mm") {
    return number;
  }
  // A unit with no number before it, such as "in" alone, is refused as not a number. The message
  // quotes the unit as typed, not in lower case.
  if (!number.empty() && std::ranges::find(kUnsupportedUnits, lowered) != std::end(kUnsupportedUnits)) {
    return std::unexpected(LengthInputError{LK::unsupported_unit, std::string(unit)});
  }
  return refuse(LK::not_a_number);
}

namespace {

// The order of the checks picks the error a user sees when several apply: sign and zero first,
// then size, then precision. The size and scale checks must also come before exact_nm, which
// relies on them.
std::expected<Length, LengthInputError> read_length(std::string_view text) {
  const std::expected<std::string_view, LengthInputError> number = split_unit_suffix(text);
  if (!number) {
    return std::unexpected(number.error());
  }
  const std::expected<Reading, ReadError> reading = read_number(*number);
  if (!reading) {
    return refuse(reading.error() == ReadError::not_a_number ? LK::not_a_number : LK::not_finite);
  }
  const double value = reading->value;
  const ExactValue& exact = reading->exact;
  // Tested before the sign, so "-0" is reported as zero, not as negative. A value that underflows
  // a double, such as "1e-400", is refused here too.
  if (value == 0) {
    return refuse(LK::zero);
  }
  if (value < 0) {
    return refuse(LK::negative);
  }
  if (exact.digits.empty()) {
    return refuse(LK::zero);
  }
  const std::int64_t magnitude = exact.magnitude();
  // "0.0000001" has the digit "1" and scale -1, so magnitude 0: below 1 nm. "0.0000015" is 1.5 nm
  // with magnitude 1, passes here and is refused below for its precision.
  if (magnitude < 1) {
    return refuse(LK::too_small);
  }
  // The maximum is 10^12 nm, or 1,000,000 mm, the smallest number with 13 digits. As trailing
  // zeros are stripped, digits "1" with scale 12 is its one form; "1000000.000001" also has
  // magnitude 13 and is too large.
  if (magnitude > 13 || (magnitude == 13 && !(exact.digits == "1" && exact.scale == 12))) {
    return refuse(LK::too_large);
  }
  if (exact.scale < 0) {
    return refuse(LK::too_precise);
  }
  return Length{exact_nm(exact)};
}

// Shares the scanning with read_length but takes the sign from the text and allows zero where the
// range does. Both limits are inclusive.
std::expected<std::int64_t, CoordinateInputError> read_coordinate(std::string_view text,
                                                                  std::int64_t minimum_nm,
                                                                  std::int64_t maximum_nm,
                                                                  std::string_view reason) {
  const auto refuse_coordinate = [&](CK kind) {
    return std::unexpected(CoordinateInputError{kind, {}, minimum_nm, maximum_nm, std::string(reason)});
  };
  const std::expected<std::string_view, LengthInputError> number = split_unit_suffix(text);
  if (!number) {
    switch (number.error().kind) {
      case LK::empty:
        return refuse_coordinate(CK::empty);
      case LK::unsupported_unit: {
        auto refusal = refuse_coordinate(CK::unsupported_unit);
        refusal.error().unit = number.error().unit;
        return refusal;
      }
      default:
        return refuse_coordinate(CK::not_a_number);
    }
  }
  const std::expected<Reading, ReadError> reading = read_number(*number);
  if (!reading) {
    return refuse_coordinate(reading.error() == ReadError::not_a_number ? CK::not_a_number
                                                                        : CK::not_finite);
  }
  const ExactValue& exact = reading->exact;
  // Zero is settled before the magnitude check, since its scale is arbitrary: "0e1000000" would
  // otherwise count as a huge value. A range that excludes zero, as for diameters, refuses it as
  // out of range.
  if (exact.digits.empty()) {
    if (minimum_nm > 0 || maximum_nm < 0) {
      return refuse_coordinate(CK::out_of_range);
    }
    return 0;
  }
  // No 64-bit signed value has more than 19 digits, so a longer one is outside any range given
  // here; the limit also meets the precondition of exact_nm.
  if (exact.magnitude() > 19) {
    return refuse_coordinate(CK::out_of_range);
  }
  if (exact.scale < 0) {
    return refuse_coordinate(CK::too_precise);
  }
  // A 19-digit magnitude can exceed the signed 64-bit maximum, so sign and limits are handled in
  // 128 bits; the cast back is exact once the value lies between two 64-bit limits.
  const curves::i128 magnitude = exact_nm(exact);
  const curves::i128 value = reading->text.negative ? -magnitude : magnitude;
  if (value < minimum_nm || value > maximum_nm) {
    return refuse_coordinate(CK::out_of_range);
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::expected<Length, LengthInputError> parse_length_mm(std::string_view text) {
  std::expected<Length, LengthInputError> length = read_length(text);
  if (!length && length.error().kind == LK::not_a_number && text.contains(',')) {
    length.error().comma = true;
  }
  // A typed positive value below 1 nm has more than six decimals: it gets the sentence a
  // coordinate field gives the same text.
  if (!length && length.error().kind == LK::too_small) length.error().kind = LK::too_precise;
  return length;
}

std::expected<std::int64_t, CoordinateInputError> parse_coordinate_mm(std::string_view text,
                                                                      std::int64_t minimum_nm,
                                                                      std::int64_t maximum_nm,
                                                                      std::string_view reason) {
  std::expected<std::int64_t, CoordinateInputError> value =
      read_coordinate(text, minimum_nm, maximum_nm, reason);
  if (!value && value.error().kind == CK::not_a_number && text.contains(',')) {
    value.error().comma = true;
  }
  return value;
}

// Applies the same rules as parse_length_mm; the double comes from the accepted nanometre count,
// not from reading the text again.
std::expected<double, LengthInputError> parse_length_mm_float(std::string_view text) {
  const std::expected<Length, LengthInputError> length = parse_length_mm(text);
  if (!length) {
    return std::unexpected(length.error());
  }
  return static_cast<double>(length->nm) / static_cast<double>(kNmPerMm);
}

// Judges a double by its shortest decimal text, not its binary expansion: 0.1 becomes 100,000 nm,
// while 0.1 + 0.2 prints as 0.30000000000000004 and is refused as too precise.
std::expected<Length, LengthInputError> length_from_mm_float(double x) {
  if (!std::isfinite(x)) {
    return refuse(LK::not_finite);
  }
  // The shortest text that reads back as x, in plain digits: at most 309 whole digits or 324
  // decimals, a sign and a point.
  std::array<char, 400> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed);
  if (error != std::errc{}) {
    return refuse(LK::not_a_number);
  }
  return read_length(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

// From 0.02 mm to 2,000,000 mm, twice the largest coordinate. The positive minimum refuses zero
// and negative values, and makes the "not a number" text use a positive example.
std::expected<std::int64_t, CoordinateInputError> parse_worker_diameter_mm(std::string_view text) {
  return parse_coordinate_mm(text, 20'000, 2'000'000'000'000,
                             "the worker's smallest diameter and its coordinate limit");
}

std::expected<std::int64_t, CoordinateInputError> parse_worker_coordinate_mm(std::string_view text) {
  return parse_coordinate_mm(text, -1'000'000'000'000, 1'000'000'000'000,
                             "the worker's coordinate limit");
}

std::string length_mm_text(std::uint64_t nm) {
  const auto per_mm = static_cast<std::uint64_t>(kNmPerMm);
  if (nm % per_mm == 0) {
    return fmt::format("{}", nm / per_mm);
  }
  // Padding to six digits keeps the zeros after the point: 1,050,000 nm leaves 50,000, written
  // "050000" and trimmed to "05", giving "1.05". The remainder is not zero, so the trimming loop
  // stops at a digit.
  std::string decimals = fmt::format("{:06}", nm % per_mm);
  while (decimals.back() == '0') {
    decimals.pop_back();
  }
  return fmt::format("{}.{}", nm / per_mm, decimals);
}

// Rounds to `decimals` places, then drops trailing zeros. The sign is added by hand afterwards, so
// a small negative value that rounds to zero shows "0" and not "-0".
std::string format_number_grouped(double x, std::uint16_t decimals) {
  const std::string fixed = fmt::format("{:.{}f}", std::fabs(x), decimals);
  std::string_view number = fixed;
  const std::size_t point = number.find('.');
  std::string_view whole = number.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.remove_suffix(1);
  }
  const bool zero = std::ranges::all_of(whole, [](char c) { return c == '0'; }) && fraction.empty();
  std::string text = x < 0 && !zero ? "-" : "";
  // Infinity and NaN are printed as words, which must not get commas.
  const bool digits_only = std::ranges::all_of(whole, [](char c) { return c >= '0' && c <= '9'; });
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: in "1234567" before the 2 (six
    // left) and the 5 (three left), giving "1,234,567".
    if (digits_only && i != 0 && (whole.size() - i) % 3 == 0) {
      text += ',';
    }
    text += whole[i];
  }
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
  return text;
}

// Without commas, because the number scan refuses them.
std::string format_mm_plain(double x) {
  std::string text = format_number_grouped(x, 6);
  std::erase(text, ',');
  return text;
}

std::string volume_mm3_text(double x) { return format_number_grouped(x, 3) + " mm³"; }
std::string area_mm2_text(double x) { return format_number_grouped(x, 3) + " mm²"; }
std::string mm_value_text(double x) { return format_number_grouped(x, 6) + " mm"; }

std::string format_nm_exact(std::int64_t nm) {
  // The magnitude as unsigned, so the most negative value has one too.
  const std::uint64_t magnitude =
      nm < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(nm) : static_cast<std::uint64_t>(nm);
  const std::uint64_t per_mm = static_cast<std::uint64_t>(kNmPerMm);
  // The sign is written separately because the whole part may be 0: -500 nm gives "-0.0005".
  std::string text = fmt::format("{}{}", nm < 0 ? "-" : "", magnitude / per_mm);
  const std::uint64_t rest = magnitude % per_mm;
  if (rest != 0) {
    std::string decimals = fmt::format("{:06}", rest);
    while (decimals.back() == '0') {
      decimals.pop_back();
    }
    text += '.';
    text += decimals;
  }
  return text;
}

std::string format_mm(std::int64_t nm) {
  // Taken apart from the exact text, so the two agree except for the grouping.
  const std::string exact = format_nm_exact(nm);
  std::string_view rest = exact;
  std::string text;
  // The sign is set aside before grouping; counted as a digit it would turn "-123" into "-,123".
  if (rest.starts_with('-')) {
    text += '-';
    rest.remove_prefix(1);
  }
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i != 0 && (whole.size() - i) % 3 == 0) {
      text += ',';
    }
    text += whole[i];
  }
  if (point != std::string_view::npos) {
    // Includes the point and leaves the decimals ungrouped: -1,234,567,890,000 nm gives
    // "-1,234,567.89".
    text += rest.substr(point);
  }
  return text;
}

// Uses the ungrouped form, so the one comma is the separator between the coordinates: 1,500,000
// and -250,000 nm give "(1.5, -0.25) mm".
std::string format_point_mm(std::int64_t x_nm, std::int64_t y_nm) {
  return fmt::format("({}, {}) mm", format_nm_exact(x_nm), format_nm_exact(y_nm));
}

}  // namespace hv::ui
