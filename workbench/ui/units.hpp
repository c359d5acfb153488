// Lengths in whole nanometres, the typed millimetre texts that become them and the millimetre
// texts written back.
//
// Typed text is converted exactly, by decimal arithmetic on its digits and never through a
// float: at most six decimals, "mm" the only unit word. The parsers refuse with
// `LengthInputError` or `CoordinateInputError`, whose *_text functions give the sentence shown.
// Millimetre texts are exact: the whole millimetres, then "." and at most six decimals with
// trailing zeros dropped, "-" in front of a negative value. Every function is pure and total.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace hv::ui {

inline constexpr std::int64_t kNmPerMm = 1'000'000;

// An unsigned count of nanometres.
struct Length {
  std::uint64_t nm = 0;
  friend auto operator<=>(const Length&, const Length&) = default;
};

// The exact millimetre text of a signed nanometre value: 1500000 gives "1.5", -5000 "-0.005",
// 1000000000000 "1000000" (no grouping).
[[nodiscard]] std::string format_nm_exact(std::int64_t nm);

// As format_nm_exact, with "," between groups of three digits of the whole millimetres:
// 1000000000000 gives "1,000,000", 1000000001 "1,000.000001".
[[nodiscard]] std::string format_mm(std::int64_t nm);

// "(x, y) mm" with both coordinates by format_nm_exact.
[[nodiscard]] std::string format_point_mm(std::int64_t x_nm, std::int64_t y_nm);

// The limits of a typed length, inclusive.
inline constexpr std::uint64_t kMinLengthNm = 1;
inline constexpr std::uint64_t kMaxLengthNm = 1'000'000'000'000;

enum class LengthInputErrorKind : std::uint8_t {
  empty,             // nothing but white space
  not_a_number,      // no number, or a word that is no unit
  unsupported_unit,  // a known unit word other than mm (unit: as typed)
  not_finite,        // inf, nan, or a value beyond the float range
  zero,              // zero, also -0 and a value that underflows the float
  negative,          // below zero
  too_small,         // below 1 nm
  too_large,         // above 1,000,000 mm
  too_precise,       // a non-zero digit finer than the sixth decimal
};

struct LengthInputError {
  LengthInputErrorKind kind = LengthInputErrorKind::empty;
  std::string unit;    // unsupported_unit only
  bool comma = false;  // not_a_number only: the text has a comma, as in 12,5 or 1,000
  friend bool operator==(const LengthInputError&, const LengthInputError&) = default;
};

enum class CoordinateInputErrorKind : std::uint8_t {
  empty,
  not_a_number,
  unsupported_unit,  // unit: as typed
  not_finite,
  too_precise,   // a non-zero digit finer than the sixth decimal, also any value below 1 nm
  out_of_range,  // outside minimum_nm to maximum_nm, for `reason`
};

struct CoordinateInputError {
  CoordinateInputErrorKind kind = CoordinateInputErrorKind::empty;
  std::string unit;
  std::int64_t minimum_nm = 0;
  std::int64_t maximum_nm = 0;
  std::string reason;
  bool comma = false;  // not_a_number only: the text has a comma, as in -1,5 or 1,000
  friend bool operator==(const CoordinateInputError&, const CoordinateInputError&) = default;
};

[[nodiscard]] std::string length_input_error_text(const LengthInputError& error);
[[nodiscard]] std::string coordinate_input_error_text(const CoordinateInputError& error);

// The text without Unicode white space at either end; the view is part of `text`.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// The number text of a typed value: white space trimmed and an "mm" unit word (any case) taken
// off. Refuses with empty, not_a_number or unsupported_unit. The view is part of `text`.
[[nodiscard]] std::expected<std::string_view, LengthInputError> split_unit_suffix(
    std::string_view text);

// A positive typed length: 1 nm to 1,000,000 mm, at most six decimals. A positive value below
// 1 nm is too_precise, as in a coordinate field.
[[nodiscard]] std::expected<Length, LengthInputError> parse_length_mm(std::string_view text);

// A signed typed value within the inclusive limits; `reason` is shown when it is out of them.
[[nodiscard]] std::expected<std::int64_t, CoordinateInputError> parse_coordinate_mm(
    std::string_view text, std::int64_t minimum_nm, std::int64_t maximum_nm,
    std::string_view reason);

// parse_length_mm, as millimetres.
[[nodiscard]] std::expected<double, LengthInputError> parse_length_mm_float(std::string_view text);

// not_finite for inf and nan, else the length of the shortest decimal text of x, too_small below
// 1 nm.
[[nodiscard]] std::expected<Length, LengthInputError> length_from_mm_float(double x);

// A diameter the worker accepts: 0.02 to 2,000,000 mm.
[[nodiscard]] std::expected<std::int64_t, CoordinateInputError> parse_worker_diameter_mm(
    std::string_view text);

// A coordinate the worker accepts: ±1,000,000 mm.
[[nodiscard]] std::expected<std::int64_t, CoordinateInputError> parse_worker_coordinate_mm(
    std::string_view text);

// The millimetres of an unsigned count without grouping: 12500000 gives "12.5".
[[nodiscard]] std::string length_mm_text(std::uint64_t nm);

// |x| with `decimals` decimals (ties to even on the exact binary value), trailing zeros and a
// bare point cut, the whole part grouped by "," in threes, "-" for a negative value that does not
// round to zero. `decimals` is at most 65535.
[[nodiscard]] std::string format_number_grouped(double x, std::uint16_t decimals);

// format_number_grouped(x, 6) without the commas.
[[nodiscard]] std::string format_mm_plain(double x);

// "8,000 mm³", "12.5 mm²", "1,000 mm".
[[nodiscard]] std::string volume_mm3_text(double x);
[[nodiscard]] std::string area_mm2_text(double x);
[[nodiscard]] std::string mm_value_text(double x);

}  // namespace hv::ui
