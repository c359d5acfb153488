// Exact numbers of the curve library: certified Q384 enclosures and exact plane coordinates.
//
// An ExactInterval [lo, hi] encloses every real x with lo <= x·2^384 <= hi. Every operation rounds
// its lower end down and its upper end up, so an enclosure always holds the true value however
// many operations are chained; the ends are results in their own right (they are digested), so
// each operation produces exactly the ends described here, never a tighter pair.
//
// An ExactCoord is one real number (numerator + root_sign·√radicand) / denominator: a grid value,
// a doubled-grid (half-nanometre) value or an arc's extreme along an axis. exact_cmp orders any
// two of them exactly, without division, square roots or floating point.
//
// Errors: round_scaled_interval fails with RoundError::undecidable (code 9); the narrowness checks
// fail with the two bytes (1, k) of NarrowError; exact_box fails with BoxError (0 range, 1
// inverted). Everything else cannot fail. Preconditions named per function (positive divisors,
// non-negative factors and radicands, valid coordinates) are the caller's to keep: they are not
// tested, and breaking one is a programming error.
#pragma once

#include <gmpxx.h>

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>

#include "curves/bigint.hpp"

namespace hv::curves {

// ---------------------------------------------------------------------------------------------
// Q384 enclosures

// Fractional bits of the fixed-point scale: one unit of an enclosure end is 2^-384.
inline constexpr unsigned kQ384Bits = 384;
// An enclosure is narrow when hi - lo < 2^352, a width below 2^-32 in value.
inline constexpr unsigned kNarrowBits = 352;

// Two big integers lo <= hi. As an enclosure they are scaled by 2^384; the same shape also
// carries unscaled integer brackets (interval_to_decimal) and exact big-integer pairs.
struct ExactInterval {
  mpz_class lo;
  mpz_class hi;

  friend bool operator==(const ExactInterval& a, const ExactInterval& b) {
    return a.lo == b.lo && a.hi == b.hi;
  }
};

// Code 9: the enclosure straddles a rounding boundary, or its integer does not fit 64 bits.
enum class RoundError : std::uint8_t {
  undecidable = 9,  // the enclosure cannot decide the value; callers report it as undecidable
};

// The two-byte failure of a narrowness check: code 1, and k = 1, 2 or 3 naming the check
// (require_positive_narrow_1, _2, _3), so a caller can tell which of its quantities failed.
struct NarrowError {
  std::uint8_t code = 1;   // always 1: a value failed certification
  std::uint8_t check = 0;  // 1, 2 or 3 by variant
  friend bool operator==(const NarrowError&, const NarrowError&) = default;
};

// Point intervals: [n·2^384, n·2^384], [v·2^384, v·2^384] (every i64, the most negative
// included), [2^384, 2^384].
[[nodiscard]] ExactInterval to_q384(const mpz_class& n);
[[nodiscard]] ExactInterval interval_from_i64(std::int64_t v);
[[nodiscard]] ExactInterval interval_one();

// [a.lo + b.lo, a.hi + b.hi]: also the component-wise sum of two exact big-integer pairs.
[[nodiscard]] ExactInterval interval_add(const ExactInterval& a, const ExactInterval& b);
// [a.lo - b.hi, a.hi - b.lo].
[[nodiscard]] ExactInterval interval_sub(const ExactInterval& a, const ExactInterval& b);
// [-a.hi, -a.lo].
[[nodiscard]] ExactInterval interval_neg(const ExactInterval& a);

// The Q384 product [floor(a.lo·b.lo / 2^384), ceil(a.hi·b.hi / 2^384)], for a.lo >= 0 and
// b.lo >= 0.
[[nodiscard]] ExactInterval interval_mul_q384(const ExactInterval& a, const ExactInterval& b);

// [a.lo·m, a.hi·m], exact, for m >= 0.
[[nodiscard]] ExactInterval interval_mul_bigint(const ExactInterval& a, const mpz_class& m);
[[nodiscard]] ExactInterval interval_mul_i32(const ExactInterval& a, std::int32_t m);
[[nodiscard]] ExactInterval interval_mul_i64(const ExactInterval& a, std::int64_t m);

// [floor_div(a.lo, d), ceil_div(a.hi, d)], for d > 0.
[[nodiscard]] ExactInterval interval_div_bigint(const ExactInterval& a, const mpz_class& d);
[[nodiscard]] ExactInterval interval_div_i32(const ExactInterval& a, std::int32_t d);
[[nodiscard]] ExactInterval interval_div_i64(const ExactInterval& a, std::int64_t d);
[[nodiscard]] ExactInterval interval_div_i128(const ExactInterval& a, i128 d);

// The enclosure of √n for n >= 0: r = isqrt(n·2^768), then [r, r] when r² = n·2^768, else
// [r, r + 1].
[[nodiscard]] ExactInterval interval_sqrt_q384(const mpz_class& n);

// The unscaled integer bracket [floor(a.lo·10^digits / (10^(6·micro_powers)·2^384)),
// ceil(a.hi·10^digits / (10^(6·micro_powers)·2^384))]: the enclosed value in units of
// 10^-digits, divided by 10^(6·micro_powers).
[[nodiscard]] ExactInterval interval_to_decimal(const ExactInterval& a, std::uint8_t micro_powers,
                                                std::uint8_t digits);

// The integer nearest to the enclosed value times m (halves away from zero), when both ends of
// [a.lo·m, a.hi·m] round to the same integer and it fits 64 bits; else RoundError::undecidable.
// For m >= 0.
[[nodiscard]] std::expected<std::int64_t, RoundError> round_scaled_interval(const ExactInterval& a,
                                                                            std::int64_t m);

// Pass a through unchanged when a.lo > 0 and a.hi - a.lo < 2^352; else the failure (1, k) with
// k the function's number. The sign of lo is tested first.
[[nodiscard]] std::expected<ExactInterval, NarrowError> require_positive_narrow_1(
    ExactInterval a);
[[nodiscard]] std::expected<ExactInterval, NarrowError> require_positive_narrow_2(
    ExactInterval a);
[[nodiscard]] std::expected<ExactInterval, NarrowError> require_positive_narrow_3(
    ExactInterval a);

// ---------------------------------------------------------------------------------------------
// Pairs: x first, y second.

using Pair64 = std::array<std::int64_t, 2>;  // grid points
using Pair128 = std::array<i128, 2>;         // scaled vectors, rational numerators
using BigPair = std::array<mpz_class, 2>;    // exact big-integer points and vectors
using PairF64 = std::array<double, 2>;

// (s·p.x - c.x, s·p.y - c.y): the vector from the centre c / s to p, times s. Inputs within the
// coordinate and centre limits never overflow 128 bits.
[[nodiscard]] Pair128 centre_vector(Pair64 p, i128 s, Pair128 c);
// (s·p.x + c.x, s·p.y + c.y).
[[nodiscard]] Pair128 scaled_offset(Pair64 p, i128 s, Pair128 c);
// Component-wise minimum and maximum (corners of a bounding box).
[[nodiscard]] Pair64 pair_min(Pair64 p, Pair64 q);
[[nodiscard]] Pair64 pair_max(Pair64 p, Pair64 q);
// (c.x / s, c.y / s) truncating toward zero, for s != 0.
[[nodiscard]] Pair128 pair_div(Pair128 c, i128 s);
// (c.x as double / s as double, c.y as double / s as double): c / s in floating point.
[[nodiscard]] PairF64 pair_to_f64_over(Pair128 c, i128 s);
// The decimal texts of both components (minus sign before negatives, no leading zeros).
[[nodiscard]] std::array<std::string, 2> pair_to_decimal_texts(Pair128 c);
[[nodiscard]] BigPair pair_to_bigint(Pair128 c);
[[nodiscard]] Pair128 pair_widen(Pair64 p);
// Each component times 2, and divided by 2 truncating toward zero.
[[nodiscard]] Pair64 pair_double(Pair64 p);
[[nodiscard]] Pair64 pair_halve(Pair64 p);
[[nodiscard]] Pair128 pair_neg(Pair128 c);
[[nodiscard]] BigPair pair_neg(const BigPair& c);
// Component-wise sum of two exact big-integer pairs (interval_add read on points).
[[nodiscard]] BigPair interval_add(const BigPair& a, const BigPair& b);

// ---------------------------------------------------------------------------------------------
// Exact coordinates

// An ordering or a sign in one signed byte.
enum class Ordering : std::int8_t { less = -1, equal = 0, greater = 1 };

// The value (numerator + root_sign·√radicand) / denominator. Invariants: denominator > 0,
// radicand >= 0, root_sign = ±1. Not reduced: equal values may have different fields, so the
// type's equality and order are exact_eq and exact_cmp, never a field-by-field comparison.
// Grid value v: (0, v, 1, +1); doubled-grid value v (v/2 nm): (0, v, 2, +1); an arc's low or high
// extreme along an axis, centre c/den and radius √q/den: (q, c, den, -1) or (q, c, den, +1).
struct ExactCoord {
  mpz_class radicand = 0;
  i128 numerator = 0;
  i128 denominator = 1;
  std::int8_t root_sign = 1;

  friend bool operator==(const ExactCoord& a, const ExactCoord& b);
  friend std::weak_ordering operator<=>(const ExactCoord& a, const ExactCoord& b);
};

// The exact point (x, y).
struct ExactPoint {
  ExactCoord x;
  ExactCoord y;
  // Equality by value, coordinate by coordinate.
  friend bool operator==(const ExactPoint&, const ExactPoint&) = default;
};

// A closed axis-aligned box; min_x <= max_x and min_y <= max_y by value. A point or a segment is
// a box too.
struct ExactBox {
  ExactCoord min_x;
  ExactCoord min_y;
  ExactCoord max_x;
  ExactCoord max_y;
  // Equality by value, bound by bound.
  friend bool operator==(const ExactBox&, const ExactBox&) = default;
};

// Four whole-nanometre values.
struct IntegerBox {
  std::int64_t min_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_x = 0;
  std::int64_t max_y = 0;
  friend bool operator==(const IntegerBox&, const IntegerBox&) = default;
};

// The failures of exact_box; the range is checked before the order.
enum class BoxError : std::uint8_t {
  out_of_range = 0,  // a corner value lies outside the doubled grid's ±2000000000000
  inverted = 1,      // c0.x > c1.x or c0.y > c1.y (equal corners are allowed)
};

// (0, v, 1, +1) and (0, v, 2, +1).
[[nodiscard]] ExactCoord nm_coord(std::int64_t v);
[[nodiscard]] ExactCoord doubled_coord(std::int64_t v);

// The exact total order of two coordinates.
[[nodiscard]] Ordering exact_cmp(const ExactCoord& a, const ExactCoord& b);
// True when exact_cmp gives Equal.
[[nodiscard]] bool exact_eq(const ExactCoord& a, const ExactCoord& b);
// a compared with v/2, that is with (0, v, 2, +1).
[[nodiscard]] Ordering cmp_doubled(const ExactCoord& a, std::int64_t v);

// The sign (-1, 0, +1) of a + b·√c, for c >= 0. Squares only when the signs leave it open.
[[nodiscard]] std::int8_t surd_sign(const mpz_class& a, const mpz_class& b, const mpz_class& c);

// u.x·v.y - u.y·v.x and u.x·v.x + u.y·v.y, exact.
[[nodiscard]] mpz_class exact_cross(const Pair128& u, const Pair128& v);
[[nodiscard]] mpz_class exact_dot(const Pair128& u, const Pair128& v);
// Their signs (-1, 0, +1), from exact 256-bit products.
[[nodiscard]] int cross_sign(const Pair128& u, const Pair128& v) noexcept;
[[nodiscard]] int dot_sign(const Pair128& u, const Pair128& v) noexcept;
// (a.x - b.x, a.y - b.y) in 128 bits.
[[nodiscard]] Pair128 point_difference(Pair64 a, Pair64 b);

// The box with doubled-grid corners c0 (minimum) and c1 (maximum). BoxError::out_of_range when any
// of the four values lies outside ±2000000000000 (checked first), BoxError::inverted when
// c0.x > c1.x or c0.y > c1.y.
[[nodiscard]] std::expected<ExactBox, BoxError> exact_box(Pair64 c0, Pair64 c1);
// The box of whole-nanometre values, unchecked.
[[nodiscard]] ExactBox exact_from_integer_box(const IntegerBox& box);
// Exact points of a doubled-grid point and of a whole-nanometre point.
[[nodiscard]] ExactPoint grid_point_exact(Pair64 p);
[[nodiscard]] ExactPoint nm_point_exact(Pair64 p);

// The smallest box holding both: each bound of b replaces a's when strictly beyond it, in the
// order min_x, min_y, max_x, max_y; ties keep a's coordinate.
[[nodiscard]] ExactBox box_union(ExactBox a, const ExactBox& b);
// True when inner lies within outer, borders included.
[[nodiscard]] bool box_contains(const ExactBox& outer, const ExactBox& inner);

}  // namespace hv::curves
