/*
 * Pins down the typed-length and coordinate parsers and the millimetre text writers in two ways.
 * Tables hold typed texts or numbers next to the exact text expected back, and the outcome
 * overloads turn either kind of parser result into one string, so that a value and a refusal
 * sentence fit the same column. A random test then builds decimal texts with random_decimal, works
 * out their value with GMP rationals in exact_nm, and requires parse_length_mm to accept exactly
 * the texts that are whole nanometres within the limits. That oracle shares no arithmetic with the
 * parser it judges.
 */
#include "workbench/ui/units.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hv::ui {
namespace {

using LK = LengthInputErrorKind;
using CK = CoordinateInputErrorKind;

// The value or the error's display text, so one column holds either.
std::string outcome(const std::expected<Length, LengthInputError>& r) {
  // The " nm" suffix keeps an accepted value from being mistaken for a sentence, and makes a wrong
  // result readable in the failure message.
  return r ? std::to_string(r->nm) + " nm" : length_input_error_text(r.error());
}
std::string outcome(const std::expected<std::int64_t, CoordinateInputError>& r) {
  return r ? std::to_string(*r) + " nm" : coordinate_input_error_text(r.error());
}

// A row's kind is set for refusals only. Both the sentence and the kind are compared, since
// callers may depend on either.
TEST(TypedLength, Table) {
  const std::string not_a_number = "Not a number. Type a length such as 40 or 12.5.";
  const std::string comma_hint =
      "Not a number. Write decimals with a point, as in 12.5, and no thousands commas.";
  const std::string zero = "Must be greater than 0 mm.";
  const std::string not_finite = "Enter a finite length.";
  const std::string too_large = "Too large. The maximum is 1,000,000 mm.";
  struct Row {
    std::string text;
    std::string expected;
    std::optional<LK> kind;
  };
  // Near neighbours show which refusal wins. "0.0000001" is too_precise, but "1e-400" is zero
  // because it underflows a double. "1e13" is too_large, but "1e400" is not_finite because it is
  // past the double range. "-0.0000001" is negative, so the sign is judged before the precision.
  // "0.1234560" has seven decimals and passes, as the seventh is zero, while "1000000.000001" lies
  // one nanometre over the maximum.
  const std::vector<Row> rows = {
      {"40", "40000000 nm", {}},
      {"12.5", "12500000 nm", {}},
      {" 12.5 mm ", "12500000 nm", {}},
      {"12.5mm", "12500000 nm", {}},
      {"12.5 MM", "12500000 nm", {}},
      {"12.5 mM", "12500000 nm", {}},
      {"\u00a012.5\u3000", "12500000 nm", {}},
      {"+0.5", "500000 nm", {}},
      {".5", "500000 nm", {}},
      {"5.", "5000000 nm", {}},
      {"1e3", "1000000000 nm", {}},
      {"1E-6", "1 nm", {}},
      {"0.000001", "1 nm", {}},
      {"0.1234560", "123456 nm", {}},
      {"000012.500000", "12500000 nm", {}},
      {"1000000", "1000000000000 nm", {}},
      {"0.001e9", "1000000000000 nm", {}},
      {"0.0000001", "At most six decimals (1 nm). Finer values are refused, not rounded.",
       LK::too_precise},
      {"1e-999999999", zero, LK::zero},
      {"1.0000001", "At most six decimals (1 nm). Finer values are refused, not rounded.",
       LK::too_precise},
      {"1000001", too_large, LK::too_large},
      {"1000000.000001", too_large, LK::too_large},
      {"1e13", too_large, LK::too_large},
      {"1e999999999", not_finite, LK::not_finite},
      {"0", zero, LK::zero},
      {"-0", zero, LK::zero},
      {"0.000", zero, LK::zero},
      {"0e5", zero, LK::zero},
      {"1e-400", zero, LK::zero},
      {"-1", "Must be positive.", LK::negative},
      {"-0.0000001", "Must be positive.", LK::negative},
      {"inf", not_finite, LK::not_finite},
      {"NaN", not_finite, LK::not_finite},
      {"-Infinity", not_finite, LK::not_finite},
      {"+inf mm", not_finite, LK::not_finite},
      {"1e400", not_finite, LK::not_finite},
      {"12,5", comma_hint, LK::not_a_number},
      {"1,000", comma_hint, LK::not_a_number},
      {"1,5 mm", comma_hint, LK::not_a_number},
      {"mm", not_a_number, LK::not_a_number},
      {"cm", not_a_number, LK::not_a_number},
      {"5 metres", not_a_number, LK::not_a_number},
      {"12.5 furlongs", not_a_number, LK::not_a_number},
      {"5 inf", not_a_number, LK::not_a_number},
      {".", not_a_number, LK::not_a_number},
      {"1e", not_a_number, LK::not_a_number},
      {"1_000", not_a_number, LK::not_a_number},
      {"0x10", not_a_number, LK::not_a_number},
      {"nan(1)", not_a_number, LK::not_a_number},
      {"1 2", not_a_number, LK::not_a_number},
      {"5\xff", not_a_number, LK::not_a_number},
      {"", "Enter a length in mm.", LK::empty},
      {"  ", "Enter a length in mm.", LK::empty},
      {"\t\n\u2028", "Enter a length in mm.", LK::empty},
      {"5 inches", "Only mm is supported, not \"inches\".", LK::unsupported_unit},
      {"5 INCHES", "Only mm is supported, not \"INCHES\".", LK::unsupported_unit},
      {"5 µm", "Only mm is supported, not \"µm\".", LK::unsupported_unit},
      {"12.5 cm", "Only mm is supported, not \"cm\".", LK::unsupported_unit},
      {"12m m", "Only mm is supported, not \"m\".", LK::unsupported_unit},
      {"3\"", "Only mm is supported, not \"\"\".", LK::unsupported_unit},
      {"2 Ft", "Only mm is supported, not \"Ft\".", LK::unsupported_unit},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.text + "\"");
    const auto result = parse_length_mm(row.text);
    EXPECT_EQ(outcome(result), row.expected);
    // error() may be read only when there is no value, so the ASSERT has to come before it.
    if (row.kind) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, *row.kind);
    }
  }
  // Equality covers the whole struct, so this also requires the comma flag to stay false for a
  // unit refusal.
  EXPECT_EQ(parse_length_mm("5 µm").error(), (LengthInputError{LK::unsupported_unit, "µm"}));
  // 12.5 is exact in binary, which makes a plain equality on the double sound.
  EXPECT_EQ(parse_length_mm_float("12.5"), 12.5);
  EXPECT_EQ(length_from_mm_float(12.5), Length{12500000});
  // The float route names this differently from the typed route: 1e-7 mm is a tenth of a nanometre
  // and gives too_small here, while the typed "0.0000001" gives too_precise.
  EXPECT_EQ(length_from_mm_float(1e-7).error().kind, LK::too_small);
  EXPECT_EQ(length_from_mm_float(-0.0).error().kind, LK::zero);
  EXPECT_EQ(length_from_mm_float(1e300).error().kind, LK::too_large);
  // 5e-324 is the smallest positive double. It is not zero, so it must come out as too_small.
  EXPECT_EQ(length_from_mm_float(5e-324).error().kind, LK::too_small);
}

TEST(TypedCoordinate, Table) {
  const std::string limit_text =
      "Out of range: from -1,000,000 to 1,000,000 mm (the worker's coordinate limit).";
  const std::string diameter_text =
      "Out of range: from 0.02 to 2,000,000 mm (the worker's smallest diameter and its coordinate "
      "limit).";
  const std::string too_precise =
      "At most six decimals (1 nm). Finer values are refused, not rounded.";
  // The result is computed while the table is built, which lets rows come from three parsers with
  // different limits. The name only labels a failure.
  struct Row {
    std::string name;
    std::expected<std::int64_t, CoordinateInputError> result;
    std::string expected;
  };
  // Both limits are inclusive: -1000000 mm is accepted as exactly lo, and 1000000.000001 mm is
  // refused at one nanometre past hi.
  const std::int64_t lo = -1'000'000'000'000;
  const std::int64_t hi = 1'000'000'000'000;
  const std::string reason = "the worker's coordinate limit";
  // The 64-bit rows need integer arithmetic: 9223372036854.775807 mm is INT64_MAX nanometres, and
  // a double, with its 53 significant bits, could not tell it from the next value up. The "19
  // digits" row is above INT64_MAX yet still fits 64 unsigned bits, so the range must be tested
  // before the value becomes signed. "1e-400" is too_precise here although a length field calls it
  // zero, because zero is a legal coordinate.
  const std::vector<Row> rows = {
      {"-12.5", parse_coordinate_mm("-12.5", lo, hi, reason), "-12500000 nm"},
      {"+3 mm", parse_coordinate_mm("+3 mm", lo, hi, reason), "3000000 nm"},
      {"-0", parse_coordinate_mm("-0", lo, hi, reason), "0 nm"},
      {"-1000000", parse_coordinate_mm("-1000000", lo, hi, reason), "-1000000000000 nm"},
      {"1.0000001", parse_coordinate_mm("1.0000001", lo, hi, reason), too_precise},
      {"0.0000001", parse_coordinate_mm("0.0000001", lo, hi, reason), too_precise},
      {"1e-400", parse_coordinate_mm("1e-400", lo, hi, reason), too_precise},
      {"1000000.000001", parse_coordinate_mm("1000000.000001", lo, hi, reason), limit_text},
      {"-1e30", parse_coordinate_mm("-1e30", lo, hi, reason), limit_text},
      {"worker 1000001", parse_worker_coordinate_mm("1000001"), limit_text},
      {"i64 max", parse_coordinate_mm("9223372036854.775807", INT64_MIN, INT64_MAX, reason),
       "9223372036854775807 nm"},
      {"i64 min", parse_coordinate_mm("-9223372036854.775808", INT64_MIN, INT64_MAX, reason),
       "-9223372036854775808 nm"},
      {"past i64 max", parse_coordinate_mm("9223372036854.775808", INT64_MIN, INT64_MAX, reason),
       "Out of range: from -9,223,372,036,854.775808 to 9,223,372,036,854.775807 mm (the "
       "worker's coordinate limit)."},
      {"19 digits", parse_coordinate_mm("9999999999999.999999", INT64_MIN, INT64_MAX, reason),
       "Out of range: from -9,223,372,036,854.775808 to 9,223,372,036,854.775807 mm (the "
       "worker's coordinate limit)."},
      {"diameter 0", parse_worker_diameter_mm("0"), diameter_text},
      {"diameter 0.02", parse_worker_diameter_mm("0.02"), "20000 nm"},
      {"diameter 0.019999", parse_worker_diameter_mm("0.019999"), diameter_text},
      {"empty", parse_worker_coordinate_mm(" "), "Enter a value in mm."},
      {"word", parse_worker_coordinate_mm("abc"), "Not a number. Type a value such as 40 or -12.5."},
      {"comma", parse_worker_coordinate_mm("-1,5"),
       "Not a number. Write decimals with a point, as in 12.5, and no thousands commas."},
      {"diameter word", parse_worker_diameter_mm("eight"),
       "Not a number. Type a value such as 8 or 12.5."},
      {"diameter comma", parse_worker_diameter_mm("8,2"),
       "Not a number. Write decimals with a point, as in 12.5, and no thousands commas."},
      {"nan", parse_worker_coordinate_mm("-nan"), "Enter a finite value."},
      {"overflow", parse_worker_coordinate_mm("1e999"), "Enter a finite value."},
      {"unit", parse_worker_coordinate_mm("-4 in"), "Only mm is supported, not \"in\"."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outcome(row.result), row.expected);
  }
  EXPECT_EQ(parse_worker_coordinate_mm("1.0000001").error().kind, CK::too_precise);
  // Compares every field, so the limits must travel with the refusal: 20000 nm is 0.02 mm and
  // 2,000,000,000,000 nm is 2,000,000 mm.
  EXPECT_EQ(parse_worker_diameter_mm("0").error(),
            (CoordinateInputError{CK::out_of_range, {}, 20000, 2'000'000'000'000,
                                  "the worker's smallest diameter and its coordinate limit"}));
}

// A length field and a coordinate field answer the same typed text with the same sentence.
TEST(TypedLength, TheSameRefusalAsACoordinateForTheSameText) {
  // Only texts whose sentence is common to both fields belong here. Empty text, for example, asks
  // for "a length" in one field and "a value" in the other.
  for (const std::string_view text :
       {"0.0000001", "0.0000009 mm", "1.0000001", "12.1234567", "1e-7", "12,5", "5 cm"}) {
    SCOPED_TRACE("\"" + std::string(text) + "\"");
    const auto length = parse_length_mm(text);
    const auto coordinate = parse_worker_coordinate_mm(text);
    ASSERT_FALSE(length.has_value());
    ASSERT_FALSE(coordinate.has_value());
    EXPECT_EQ(length_input_error_text(length.error()),
              coordinate_input_error_text(coordinate.error()));
  }
}

TEST(MillimetreText, Table) {
  struct Row {
    std::string name;
    std::string actual;
    std::string expected;
  };
  // 0.125 and 0.375 are exact in binary and so are true ties at two decimals; ties to even gives
  // 0.12 and 0.38. -0.0001 rounds to zero at three decimals and must lose its sign. 65535 is the
  // largest decimals argument, and the cut of trailing zeros still leaves "0.5".
  const std::vector<Row> rows = {
      {"length 0", length_mm_text(0), "0"},
      {"length 999999", length_mm_text(999999), "0.999999"},
      {"length 1000001", length_mm_text(1000001), "1.000001"},
      {"length 40000000", length_mm_text(40000000), "40"},
      {"length 1e12", length_mm_text(1000000000000), "1000000"},
      {"length u64 max", length_mm_text(UINT64_MAX), "18446744073709.551615"},
      {"grouped 8000", format_number_grouped(8000, 3), "8,000"},
      {"grouped 12000.5", format_number_grouped(12000.5, 3), "12,000.5"},
      {"grouped -0.0001", format_number_grouped(-0.0001, 3), "0"},
      {"grouped -2.5", format_number_grouped(-2.5, 3), "-2.5"},
      {"grouped 0.125 N2", format_number_grouped(0.125, 2), "0.12"},
      {"grouped 0.375 N2", format_number_grouped(0.375, 2), "0.38"},
      {"grouped 1000000", format_number_grouped(1000000, 3), "1,000,000"},
      {"grouped -1234567.25 N0", format_number_grouped(-1234567.25, 0), "-1,234,567"},
      {"grouped N 65535", format_number_grouped(0.5, 65535), "0.5"},
      {"grouped inf", format_number_grouped(-HUGE_VAL, 3), "-inf"},
      {"plain 1000000", format_mm_plain(1000000), "1000000"},
      {"plain 0.000001", format_mm_plain(0.000001), "0.000001"},
      {"volume 8000", volume_mm3_text(8000), "8,000 mm³"},
      {"area 12.5", area_mm2_text(12.5), "12.5 mm²"},
      {"value 1000", mm_value_text(1000), "1,000 mm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.actual, row.expected);
  }
}

// A random decimal text: sign, leading and trailing zeros, a point, an exponent up to ±30.
std::string random_decimal(std::mt19937_64& rng) {
  // Gives 0 to n - 1, so n must be at least 1. The engine's sequence is fixed by the C++ standard
  // and the remainder is plain arithmetic, so one seed yields the same texts on every platform.
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string text;
  switch (pick(4)) {
    case 0:
      text += '+';
      break;
    case 1:
      text += '-';
      break;
    default:
      break;
  }
  // A run of 0 to max digits, of which up to the first two are forced to zero. The run may be
  // empty, which is how texts such as "5.", ".5", "." and a lone sign arise.
  const auto digits = [&](int max) {
    std::string run;
    const int n = pick(max + 1);
    const int zeros = pick(3);
    for (int i = 0; i < n; ++i) {
      run += static_cast<char>('0' + (i < zeros ? 0 : pick(10)));
    }
    return run;
  };
  // Eight whole digits reach 99,999,999 mm, far enough past the maximum to produce refusals
  // without an exponent.
  text += digits(8);
  if (pick(3) != 0) {
    text += '.';
    std::string fraction = digits(10);
    // The extra zeros push the text past six decimals without changing its value, so the parser
    // must judge digits and not their count.
    if (pick(3) == 0) {
      fraction += "000";
    }
    text += fraction;
  }
  if (pick(3) == 0) {
    text += pick(2) == 0 ? 'e' : 'E';
    const int exponent = pick(61) - 30;
    text += std::to_string(exponent);
  }
  return text;
}

// The exact rational value of a decimal text in nanometres, or none when it is no number.
std::optional<mpq_class> exact_nm(const std::string& text) {
  // Expects only what random_decimal writes. White space, a unit or a bare "e" would make the
  // number conversions below throw.
  std::string mantissa = text;
  long exponent = 0;
  const std::size_t e = text.find_first_of("eE");
  if (e != std::string::npos) {
    mantissa = text.substr(0, e);
    exponent = std::stol(text.substr(e + 1));
  }
  bool negative = false;
  if (!mantissa.empty() && (mantissa[0] == '+' || mantissa[0] == '-')) {
    negative = mantissa[0] == '-';
    mantissa.erase(0, 1);
  }
  const std::size_t point = mantissa.find('.');
  std::string digits = mantissa;
  long fraction = 0;
  if (point != std::string::npos) {
    fraction = static_cast<long>(mantissa.size() - point - 1);
    digits.erase(point, 1);
  }
  // Tested after the sign and the point are gone, so "", "-", "." and "+e5" all count as no
  // number, while "5." and ".5" keep a digit.
  if (digits.empty()) {
    return std::nullopt;
  }
  // The explicit base 10 keeps leading zeros harmless; "012" must be twelve, not octal.
  mpq_class value(mpz_class(digits, 10));
  // The 6 turns millimetres into nanometres and each decimal takes one power back. "12.5e-3" has
  // digits 125, one decimal and exponent -3, so the scale is 2 and the value 12500 nm.
  const long scale = exponent + 6 - fraction;
  mpz_class power;
  // The power function takes an unsigned exponent, so the magnitude is raised here and the sign of
  // the scale chooses between dividing and multiplying.
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(scale < 0 ? -scale : scale));
  if (scale < 0) {
    value /= power;
  } else {
    value *= power;
  }
  // Lowest terms are what make a denominator of 1 mean "a whole number of nanometres" in the test
  // below.
  value.canonicalize();
  return negative ? mpq_class(-value) : value;
}

TEST(TypedLength, AgreesWithExactRationals) {
  // A fixed seed makes a failure repeatable, with the offending text in the trace.
  std::mt19937_64 rng(34);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = random_decimal(rng);
    SCOPED_TRACE(text);
    const std::optional<mpq_class> value = exact_nm(text);
    const auto result = parse_length_mm(text);
    // A denominator other than 1 means a non-zero digit finer than a nanometre. The value is
    // tested for presence first because a text that is no number has none.
    const bool whole = value && value->get_den() == 1 && *value >= 1 && *value <= 1'000'000'000'000;
    // Only acceptance is compared, not the kind of refusal. It must be an ASSERT, since the lines
    // below read the result's value.
    ASSERT_EQ(result.has_value(), whole);
    if (whole) {
      ++accepted;
      // Going through decimal text avoids depending on which built-in integer type std::uint64_t
      // is.
      EXPECT_EQ(mpz_class(std::to_string(result->nm)), value->get_num());
      EXPECT_EQ(parse_length_mm(length_mm_text(result->nm)), *result);
    }
  }
  // Guards the test itself: if the generator drifted towards refusals, the value checks above
  // would hardly run and the loop would still pass.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace hv::ui
