/*
 * Pins down the exact arithmetic that the curve code rests on, from fixed-point intervals to surd
 * comparisons and boxes. Intervals hold two big integers at scale 2^384, and results must enclose
 * the true value with each bound rounded outward. Coordinates stand for (numerator +
 * root_sign·sqrt(radicand)) / denominator and are compared by value, so the same number may appear
 * with different fields. Most tests walk a table of named cases and put the case into the failure
 * trace. Expected values come from hand-computed integers, GMP arithmetic or a separate
 * high-precision evaluation, so that the tested functions do not vouch for themselves.
 */
#include "curves/exact.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "curves/testing/test_numbers.hpp"

namespace hv::curves {
namespace {

using internal::pow2;

// The number 1 in the intervals' fixed-point form: a value v is stored as v·2^384, so pow2(383) is
// one half and the integer 1 is the smallest step.
const mpz_class kOne = pow2(384);

// A zero-width interval, expected wherever a result is exact and needs no rounding.
ExactInterval point(const mpz_class& v) { return {v, v}; }

std::string text(const ExactInterval& a) {
  return "[" + a.lo.get_str() + ", " + a.hi.get_str() + "]";
}

// An integer converts without rounding, so both bounds equal the integer times 2^384. The smallest
// 64-bit value is included because its magnitude, 2^63, does not fit the signed type.
TEST(Interval, Constructors) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(interval_one(), point(kOne));
  EXPECT_EQ(interval_from_i64(0), point(0));
  EXPECT_EQ(interval_from_i64(-3), point(-3 * kOne));
  EXPECT_EQ(interval_from_i64(kMin), point(-pow2(63) * kOne));
  // This conversion takes a big integer, so the 30-digit input lies well outside the 64-bit range
  // and must still come out exact.
  EXPECT_EQ(to_q384(mpz_class("-123456789012345678901234567890")),
            point(mpz_class("-123456789012345678901234567890") * kOne));
}

// Lower bounds go to the floor and upper bounds to the ceiling, so the true result stays enclosed.
// Dividing {-7, 7} by 2 gives -3.5 and 3.5, which become -4 and 4; truncation would give {-3, 3}
// and lose both ends.
TEST(Interval, ArithmeticRoundsOutward) {
  struct Case {
    const char* name;
    ExactInterval got, expected;
  };
  // One interval straddles zero and the other does not. Subtraction must pair opposite ends: -3 -
  // 20 = -23 and 5 - 10 = -5.
  const ExactInterval a{-3, 5};
  const ExactInterval b{10, 20};
  // A q384 product carries the scale twice and is divided by 2^384 once. Thus 1·1 lies between 0
  // and 1 steps, and {3, 5} times one half is 1.5 and 2.5, widened to {1, 3}. Exact quotients must
  // not be widened.
  const Case cases[] = {
      {"add", interval_add(a, b), {7, 25}},
      {"sub takes the far ends", interval_sub(a, b), {-23, -5}},
      {"neg swaps", interval_neg(a), {-5, 3}},
      {"mul_i64", interval_mul_i64(b, 3), {30, 60}},
      {"mul_i32 by 0", interval_mul_i32(b, 0), {0, 0}},
      {"mul_bigint", interval_mul_bigint(b, pow2(200)), {10 * pow2(200), 20 * pow2(200)}},
      {"div_i64 floors and ceils", interval_div_i64({-7, 7}, 2), {-4, 4}},
      {"div_i32 exact", interval_div_i32({-6, 6}, 2), {-3, 3}},
      {"div_i128 by 2^100", interval_div_i128({-1, 1}, static_cast<i128>(1) << 100), {-1, 1}},
      {"div_bigint",
       interval_div_bigint({pow2(400), pow2(400) + 1}, pow2(16)),
       {pow2(384), pow2(384) + 1}},
      {"q384 one by one", interval_mul_q384(interval_one(), interval_one()), interval_one()},
      {"q384 tiny product", interval_mul_q384({1, 1}, {1, 1}), {0, 1}},
      {"q384 zero", interval_mul_q384({0, 0}, {0, kOne}), {0, 0}},
      {"q384 floor and ceil", interval_mul_q384({3, 5}, point(pow2(383))), {1, 3}},
      {"q384 exact", interval_mul_q384(point(3 * kOne), point(pow2(383))), point(3 * pow2(383))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected) << text(c.got);
  }
}

// The argument is a plain integer, while the root comes back at scale 2^384. A perfect square must
// therefore give a point: 4 gives 2·2^384 on both bounds.
TEST(Interval, SquareRoot) {
  EXPECT_EQ(interval_sqrt_q384(4), point(2 * kOne));
  EXPECT_EQ(interval_sqrt_q384(0), point(0));
  EXPECT_EQ(interval_sqrt_q384(mpz_class("1000000000000000000000000")),
            point(1000000000000 * kOne));
  // Irrational roots are one unit wide and bracket the root: lo² <= n·2^768 < hi².
  const std::vector<mpz_class> irrational = {2, 3, mpz_class("8000000000000000000000001"),
                                             pow2(81)};
  for (const mpz_class& n : irrational) {
    SCOPED_TRACE(n.get_str());
    const ExactInterval r = interval_sqrt_q384(n);
    EXPECT_EQ(r.hi - r.lo, 1);
    // Squaring a bound squares its scale too, so n is multiplied by (2^384)² = 2^768 before the
    // comparison.
    const mpz_class scaled = n * pow2(768);
    EXPECT_LE(r.lo * r.lo, scaled);
    // Strict here and not for lo: together with the width of one, this fixes lo as the floor of
    // the scaled root and leaves no other pair of bounds that could pass.
    EXPECT_GT(r.hi * r.hi, scaled);
  }
}

// Turns an interval into integer bounds counted in the last decimal digit kept, again rounded
// outward. With one micro power, 2500000 is 2.5: no digits give {2, 3}, while one digit gives
// exactly 25.
TEST(Interval, ToDecimal) {
  struct Case {
    const char* name;
    ExactInterval a;
    // Each micro power divides the value by 10^6, and each digit multiplies it by 10. Two powers
    // and three digits turn 7·10^12 into 7000.
    std::uint8_t micro_powers, digits;
    ExactInterval expected;
  };
  // The unit cases sit one step from zero and show the direction of rounding for both signs. In
  // the wide case both ends pass 1 by a single step, so at two digits 100 becomes 101.
  const Case cases[] = {
      {"three halves, one digit", point(3 * pow2(383)), 0, 1, {15, 15}},
      {"minus three halves", point(-3 * pow2(383)), 0, 1, {-15, -15}},
      {"three halves, no digit", point(3 * pow2(383)), 0, 0, {1, 2}},
      {"a unit above zero", {1, 1}, 0, 0, {0, 1}},
      {"a unit below zero", {-1, -1}, 0, 0, {-1, 0}},
      {"micro units, no digit", point(2500000 * kOne), 1, 0, {2, 3}},
      {"micro units, one digit", point(2500000 * kOne), 1, 1, {25, 25}},
      {"square micro units", point(pow10(12) * 7 * kOne), 2, 3, {7000, 7000}},
      {"wide interval", {-kOne - 1, kOne + 1}, 0, 2, {-101, 101}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExactInterval got = interval_to_decimal(c.a, c.micro_powers, c.digits);
    EXPECT_EQ(got, c.expected) << text(got);
  }
}

// The interval is multiplied by m and rounded to the nearest integer, with halves going away from
// zero. An answer exists only if both bounds round to the same integer and it fits 64 bits.
TEST(Interval, RoundScaled) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // The exact tie point. A bound at half rounds to 1 and a bound one step lower rounds to 0, so an
  // interval holding both has no single answer.
  const mpz_class half = pow2(383);
  struct Case {
    const char* name;
    ExactInterval a;
    std::int64_t m;
    std::expected<std::int64_t, RoundError> expected;
  };
  // Width alone does not decide: an interval almost one whole unit wide around 7 still rounds to
  // 7, while one a single step wide across a half fails. A result outside 64 bits, such as 2^63 or
  // 2 times the largest value, reports the same error as an ambiguous one.
  const Case cases[] = {
      {"half rounds up", point(half), 1, 1},
      {"minus half rounds down", point(-half), 1, -1},
      {"straddles the half", {half - 1, half}, 1, std::unexpected(RoundError::undecidable)},
      {"just below half", point(half - 1), 1, 0},
      {"m zero", {-kOne, kOne}, 0, 0},
      {"quarter times 6", point(pow2(382)), 6, 2},
      {"minus quarter times 6", point(-pow2(382)), 6, -2},
      {"narrow around 7", {7 * kOne - 5, 7 * kOne + 5}, 1, 7},
      {"wide but same integer", {7 * kOne - half + 1, 7 * kOne + half - 1}, 1, 7},
      {"largest i64", point(mpz_class(kMax) * kOne), 1, kMax},
      {"smallest i64", point(mpz_class(kMin) * kOne), 1, kMin},
      {"2^63 does not fit", point(pow2(63) * kOne), 1, std::unexpected(RoundError::undecidable)},
      {"below the smallest", point((mpz_class(kMin) - 1) * kOne), 1,
       std::unexpected(RoundError::undecidable)},
      {"the factor overflows", point(2 * kOne), kMax, std::unexpected(RoundError::undecidable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(round_scaled_interval(c.a, c.m), c.expected);
  }
  // Fixes the numeric value of the error, so reordering or renumbering the enum fails here.
  EXPECT_EQ(static_cast<int>(RoundError::undecidable), 9);
}

// An interval passes if lo is above zero and hi - lo is below 2^352. The width limit is absolute
// and does not grow with the value, as the two large cases show.
TEST(Interval, NarrownessChecks) {
  using Check = std::expected<ExactInterval, NarrowError> (*)(ExactInterval);
  // The three checks apply the same conditions and differ in the number they report, so entry k -
  // 1 must be check k.
  const Check checks[] = {require_positive_narrow_1, require_positive_narrow_2,
                          require_positive_narrow_3};
  struct Case {
    const char* name;
    ExactInterval a;
    bool passes;
  };
  // The limit itself is excluded: {1, 1 + 2^352} has width 2^352 and fails, while {1, 2^352} is
  // one step narrower and passes.
  const Case cases[] = {
      {"lo zero", {0, 1}, false},
      {"lo negative", {-5, 5}, false},
      {"width exactly 2^352", {1, 1 + pow2(352)}, false},
      {"width just below 2^352", {1, pow2(352)}, true},
      {"point", {5, 5}, true},
      {"large value, narrow", {kOne * 1000, kOne * 1000 + pow2(352) - 1}, true},
      {"large value, wide", {kOne * 1000, kOne * 1001}, false},
  };
  for (const auto& c : cases) {
    for (std::uint8_t k = 1; k <= 3; ++k) {
      SCOPED_TRACE(std::string(c.name) + ", check " + std::to_string(k));
      const auto got = checks[k - 1](c.a);
      if (c.passes) {
        ASSERT_TRUE(got.has_value());
        // Success hands the interval back unchanged.
        EXPECT_EQ(*got, c.a);
      } else {
        ASSERT_FALSE(got.has_value());
        // The first field is 1 whether the interval was not positive or too wide; the second tells
        // which check refused it.
        EXPECT_EQ(got.error(), (NarrowError{1, k}));
      }
    }
  }
}

// 10^k as a 128-bit value (k <= 38).
i128 ten_to(int k) {
  // 10^38 is still below 2^127, about 1.7·10^38, but one more factor of ten would overflow the
  // signed type.
  i128 r = 1;
  for (int i = 0; i < k; ++i) r *= 10;
  return r;
}

// Centres at their limits: numerators 48·10^36, denominators 16·10^24.
const i128 kCentreLimit = 48 * ten_to(36);
// The two limits belong together: 48·10^36 / (16·10^24) puts a centre at 3·10^12.
const i128 kDenominatorLimit = 16 * ten_to(24);

// Covers the small vector helpers, mostly at values where a 64-bit intermediate, a wrong rounding
// or a swapped sign would show.
TEST(Pairs, ComponentWise) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // 2^63, the first value a signed 64-bit integer cannot hold, so the quotients built from it
  // below need the full 128-bit division.
  const i128 big = static_cast<i128>(kMax) + 1;
  // The point is multiplied by the denominator and the centre subtracted: 3·5 - 7 = 8 and -4·5 + 9
  // = -11.
  EXPECT_TRUE((centre_vector({3, -4}, 5, {7, -9}) == Pair128{8, -11}));
  // At the coordinate and centre limits the radius vector reaches 8·10^37, still inside 128 bits.
  EXPECT_TRUE(
      (centre_vector({2000000000000, -2000000000000}, kDenominatorLimit,
                     {-kCentreLimit, kCentreLimit}) == Pair128{8 * ten_to(37), -8 * ten_to(37)}));
  // Same scaling, but the second pair is added: 3·5 + 7 = 22 and -4·5 - 9 = -29.
  EXPECT_TRUE((scaled_offset({3, -4}, 5, {7, -9}) == Pair128{22, -29}));
  EXPECT_EQ(pair_min({1, 9}, {4, -2}), (Pair64{1, -2}));
  EXPECT_EQ(pair_max({1, 9}, {4, -2}), (Pair64{4, 9}));
  // Pair division truncates toward zero, so -7 / 2 is -3, unlike interval division, which takes a
  // lower bound down to -4.
  EXPECT_TRUE((pair_div({-7, 7}, 2) == Pair128{-3, 3}));
  EXPECT_TRUE((pair_div({big * 6, -big * 6}, -3) == Pair128{-big * 2, big * 2}));
  EXPECT_EQ(pair_to_f64_over({1, -3}, 4), (PairF64{0.25, -0.75}));
  {
    // Each 128-bit value becomes the nearest double, ties to even, before the division: beyond
    // 64 bits, a tie rounds to the even neighbour and a set bit below the tie rounds up.
    const i128 p100 = static_cast<i128>(1) << 100;
    // Doubles near 2^100 are 2^48 apart, so adding 2^47 lands exactly halfway between two
    // neighbours.
    const i128 p47 = static_cast<i128>(1) << 47;
    // The first component is a tie and falls back to the even neighbour 2^100. The second has a
    // bit set below the tie, so its magnitude rounds up to 2^100 + 2^48.
    EXPECT_EQ(pair_to_f64_over({p100 + p47, -(p100 + p47 + 1)}, 1),
              (PairF64{std::ldexp(1.0, 100), -(std::ldexp(1.0, 100) + std::ldexp(1.0, 48))}));
    // 2^100 + 3·2^47 ties between one and two steps above 2^100 and goes to the even one, 2^100 +
    // 2^49. The divisor 2^53 + 1 ties as well and becomes 2^53, giving 2^47 + 2^-4 = 2^47 +
    // 0.0625.
    EXPECT_EQ(pair_to_f64_over({p100 + 3 * p47, 1}, (static_cast<i128>(1) << 53) + 1),
              (PairF64{std::ldexp(1.0, 47) + 0.0625, std::ldexp(1.0, -53)}));
  }
  // The minimum has no positive counterpart in 128 bits, so its digits cannot be found by negating
  // it within the signed type.
  EXPECT_EQ(pair_to_decimal_texts({kI128Min, 0}),
            (std::array<std::string, 2>{"-170141183460469231731687303715884105728", "0"}));
  EXPECT_EQ(pair_to_bigint({kI128Max, -1}),
            (BigPair{mpz_class("170141183460469231731687303715884105727"), -1}));
  EXPECT_TRUE((pair_widen({kMin, kMax}) == Pair128{kMin, kMax}));
  EXPECT_EQ(pair_double({-3, 1000000000000}), (Pair64{-6, 2000000000000}));
  // Halving truncates toward zero too; an arithmetic shift would turn -3 into -2.
  EXPECT_EQ(pair_halve({-3, 3}), (Pair64{-1, 1}));
  // Uses the maximum because the negated minimum would not fit.
  EXPECT_TRUE((pair_neg(Pair128{kI128Max, -5}) == Pair128{-kI128Max, 5}));
  EXPECT_EQ(pair_neg(BigPair{pow2(200), -3}), (BigPair{-pow2(200), 3}));
  EXPECT_EQ(interval_add(BigPair{pow2(200), -3}, BigPair{1, 4}), (BigPair{pow2(200) + 1, 1}));
  // The extreme difference is 2^64 - 1 in each direction, so the components must be widened before
  // they are subtracted.
  EXPECT_TRUE((point_difference({kMax, kMin}, {kMin, kMax}) ==
               Pair128{static_cast<i128>(kU128Max >> 64), -static_cast<i128>(kU128Max >> 64)}));
}

// ---------------------------------------------------------------------------------------------
// Exact coordinates

ExactCoord coord(mpz_class q, i128 p, i128 d, std::int8_t k) { return ExactCoord{q, p, d, k}; }

// Lists the fields in the order coord takes them, so a failing pair can be pasted back into a
// table.
std::string text(const ExactCoord& c) {
  return "(" + c.radicand.get_str() + ", " + decimal_text(c.numerator) + ", " +
         decimal_text(c.denominator) + ", " + std::to_string(c.root_sign) + ")";
}

// Asks for the sign of a + b·sqrt(c), which can be settled with integers by comparing squares when
// the terms oppose each other: for 3 - 2·sqrt(2), 9 exceeds 8, so the sign is 1.
TEST(SurdSign, Table) {
  struct Case {
    mpz_class a, b, c;
    std::int8_t sign;
  };
  // In the last two rows the terms cancel exactly at 2^300, and then a single unit is left over. A
  // double would lose that unit.
  const Case cases[] = {
      {3, -2, 2, 1},
      {-3, 2, 2, -1},
      {2, -1, 4, 0},
      {0, -1, 5, -1},
      {-4, 7, 0, -1},
      {0, 0, 5, 0},
      {0, 1, 0, 0},
      {5, 3, 2, 1},
      {-5, -3, 2, -1},
      {1, -1, 2, -1},
      {-1, 1, 2, 1},
      {7, 0, 9, 1},
      {-2, 1, 4, 0},
      {pow2(300), -pow2(150), pow2(300), 0},
      {pow2(300) + 1, -pow2(150), pow2(300), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.get_str() + " + " + c.b.get_str() + " * sqrt(" + c.c.get_str() + ")");
    EXPECT_EQ(surd_sign(c.a, c.b, c.c), c.sign);
  }
}

// (16·10^24 · 3·10^12)² + 7: a squared radius at the coordinate limit, not a perfect square.
const mpz_class kBigRadicand =
    mpz_class("2304000000000000000000000000000000000000000000000000000000000000000000000007");

// Ordering follows the value and not the fields: (2 + sqrt(8)) / 2 and 1 + sqrt(2) are equal. With
// a zero radicand the root sign has no effect.
TEST(ExactCmp, Table) {
  struct Case {
    const char* name;
    ExactCoord a, b;
    Ordering expected;
  };
  // The rows mix signs, unequal radicands and near ties. In the limit rows, multiplying the
  // radicand by 4 and the other fields by 2 keeps the value. Raising the new radicand by one under
  // a negative root sign makes the second value slightly smaller, so the first is greater.
  const Case cases[] = {
      {"5 nm two ways", coord(0, 10, 2, 1), coord(0, 5, 1, 1), Ordering::equal},
      {"root sign ignored without radicand", coord(0, 3, 1, -1), coord(0, 3, 1, 1),
       Ordering::equal},
      {"negative root sign, no radicand, vs 2", coord(0, 3, 1, -1), coord(0, 2, 1, 1),
       Ordering::greater},
      {"sqrt2 above 7/5", coord(2, 0, 1, 1), coord(0, 7, 5, 1), Ordering::greater},
      {"sqrt2 below 3/2", coord(2, 0, 1, 1), coord(0, 3, 2, 1), Ordering::less},
      {"-sqrt2 below 0", coord(2, 0, 1, -1), coord(0, 0, 1, 1), Ordering::less},
      {"sqrt2 above sqrt3/2", coord(2, 0, 1, 1), coord(3, 0, 2, 1), Ordering::greater},
      {"sqrt3/2 below sqrt2", coord(3, 0, 2, 1), coord(2, 0, 1, 1), Ordering::less},
      {"1 + sqrt2 two ways", coord(8, 2, 2, 1), coord(2, 1, 1, 1), Ordering::equal},
      {"1 - sqrt2 two ways", coord(2, 1, 1, -1), coord(8, 2, 2, -1), Ordering::equal},
      {"7/5 below sqrt2", coord(0, 7, 5, 1), coord(2, 0, 1, 1), Ordering::less},
      {"0 above -sqrt2", coord(0, 0, 1, 1), coord(2, 0, 1, -1), Ordering::greater},
      {"sqrt2 vs -sqrt2", coord(2, 0, 1, 1), coord(2, 0, 1, -1), Ordering::greater},
      {"-sqrt2 vs -sqrt3/2", coord(2, 0, 1, -1), coord(3, 0, 2, -1), Ordering::less},
      {"1 - sqrt2 vs -sqrt(3)/2 + 1/2", coord(2, 1, 1, -1), coord(3, 1, 2, -1), Ordering::less},
      {"same surd, other centre", coord(2, 3, 1, 1), coord(2, 4, 1, 1), Ordering::less},
      {"3 - sqrt5 vs sqrt5 - 3", coord(5, 3, 1, -1), coord(5, -3, 1, 1), Ordering::greater},
      {"huge denominators", coord(0, kI128Max, kI128Max - 1, 1), coord(0, 1, 1, 1),
       Ordering::greater},
      {"perfect square radicand", coord(4, 0, 1, 1), coord(0, 2, 1, 1), Ordering::equal},
      // Arc extremes with centres at their limits: the same value with every field doubled, and
      // then a radicand one larger, decided by the squared step.
      {"limit extreme two ways", coord(kBigRadicand, kCentreLimit, kDenominatorLimit, -1),
       coord(4 * kBigRadicand, 2 * kCentreLimit, 2 * kDenominatorLimit, -1), Ordering::equal},
      {"limit extreme, larger radius below",
       coord(kBigRadicand, kCentreLimit, kDenominatorLimit, -1),
       coord(4 * kBigRadicand + 1, 2 * kCentreLimit, 2 * kDenominatorLimit, -1), Ordering::greater},
      {"limit extreme, high side", coord(kBigRadicand, -kCentreLimit, kDenominatorLimit, 1),
       coord(4 * kBigRadicand - 1, -2 * kCentreLimit, 2 * kDenominatorLimit, 1), Ordering::greater},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + text(c.a) + " vs " + text(c.b));
    EXPECT_EQ(exact_cmp(c.a, c.b), c.expected);
    // Equality must agree with the ordering on every pair, and so must the == operator, which
    // would fail the rows written two ways if it compared fields.
    EXPECT_EQ(exact_eq(c.a, c.b), c.expected == Ordering::equal);
    EXPECT_EQ(c.a == c.b, c.expected == Ordering::equal);
  }
}

// A high-precision floating evaluation, independent of the surd reasoning, judges pairs of
// small random coordinates; their differences are either 0 or far above the evaluation's error.
TEST(ExactCmp, AgreesWithHighPrecisionEvaluation) {
  // A fixed seed, so a failing pair turns up again on the next run.
  std::uint64_t state = 12345;
  // Draws an integer from lo to hi, both included. The shift drops the low bits, which repeat with
  // short periods in a generator modulo 2^64.
  auto next = [&state](int lo, int hi) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return lo + static_cast<int>((state >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  auto value = [](const ExactCoord& c) {
    mpf_class root(0, 2048);
    mpf_class radicand(c.radicand, 2048);
    mpf_sqrt(root.get_mpf_t(), radicand.get_mpf_t());
    // The narrowing loses nothing here, since the generated numerators stay within ±18 and the
    // denominators within 12.
    mpf_class v(static_cast<long>(c.numerator), 2048);
    v += c.root_sign * root;
    v /= static_cast<long>(c.denominator);
    return v;
  };
  mpf_class tiny(1, 2048);
  // Makes the threshold 2^-1500, far above the rounding error of 2048-bit values of this size and
  // far below any real difference between such small surds.
  mpf_div_2exp(tiny.get_mpf_t(), tiny.get_mpf_t(), 1500);
  int equal_seen = 0;
  for (int i = 0; i < 5000; ++i) {
    // Squares among the radicands and shared factors make many exactly equal pairs.
    auto random_coord = [&] {
      // Multiplying the radicand by scale² and the other two fields by scale leaves the value
      // alone: sqrt(2) / 1 and sqrt(8) / 2 are one number.
      const int scale = next(1, 3);
      const int q = next(0, 9);
      return coord(q * scale * scale, next(-6, 6) * scale, next(1, 4) * scale,
                   next(0, 1) != 0 ? 1 : -1);
    };
    const ExactCoord a = random_coord();
    const ExactCoord b = random_coord();
    const mpf_class diff = value(a) - value(b);
    const Ordering expected =
        abs(diff) < tiny ? Ordering::equal : (diff < 0 ? Ordering::less : Ordering::greater);
    if (expected == Ordering::equal) ++equal_seen;
    SCOPED_TRACE(text(a) + " vs " + text(b));
    ASSERT_EQ(exact_cmp(a, b), expected);
    // Swapping the operands must flip the answer. The negation relies on less and greater being
    // opposite numbers, with equal at 0.
    ASSERT_EQ(exact_cmp(b, a), static_cast<Ordering>(-static_cast<int>(expected)));
  }
  // Guards the test itself: without enough equal pairs, the hardest outcome would go almost
  // unchecked.
  EXPECT_GT(equal_seen, 20);
}

// The integer counts halves, so a coordinate is compared with v / 2: sqrt(2) is below 3 / 2 and
// above 2 / 2, and 5 equals 10 halves.
TEST(ExactCmp, AgainstDoubledGrid) {
  struct Case {
    ExactCoord a;
    std::int64_t v;
    Ordering expected;
  };
  const Case cases[] = {
      {nm_coord(5), 10, Ordering::equal},
      {nm_coord(5), 11, Ordering::less},
      {doubled_coord(-3), -4, Ordering::greater},
      {coord(2, 0, 1, 1), 3, Ordering::less},
      {coord(2, 0, 1, 1), 2, Ordering::greater},
      {coord(2, 0, 1, -1), -3, Ordering::greater},
      {nm_coord(1000000000000), 2000000000000, Ordering::equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(c.a) + " vs " + std::to_string(c.v) + "/2");
    EXPECT_EQ(cmp_doubled(c.a, c.v), c.expected);
  }
}

TEST(ExactProducts, FarBeyond128Bits) {
  // Components near ±2^127, with the expected products formed from decimal texts by GMP alone.
  const char* kMaxText = "170141183460469231731687303715884105727";
  const char* kMinText = "-170141183460469231731687303715884105728";
  struct Case {
    const char* name;
    // The texts must spell the same four numbers as u and v; a change to one needs the same change
    // to the other.
    Pair128 u, v;
    std::array<const char*, 4> texts;  // u.x, u.y, v.x, v.y
  };
  // The near-2^200 rows leave almost nothing: (2^100 + 1)(2^100 - 1) - 2^200 = -1 for the cross
  // product, and two equal products cancel to 0 for the dot product.
  const Case cases[] = {
      {"max and min",
       {kI128Max, kI128Min},
       {kI128Min, kI128Max},
       {kMaxText, kMinText, kMinText, kMaxText}},
      {"all min",
       {kI128Min, kI128Min},
       {kI128Min, kI128Min},
       {kMinText, kMinText, kMinText, kMinText}},
      {"mixed",
       {kI128Max, kI128Max - 12345},
       {kI128Min + 7, kI128Max},
       {kMaxText, "170141183460469231731687303715884093382",
        "-170141183460469231731687303715884105721", kMaxText}},
      {"small", {3, 4}, {4, -3}, {"3", "4", "4", "-3"}},
      // Products that differ in their lowest bit, or cancel, far above 128 bits.
      {"cross of -1 near 2^200",
       {(i128{1} << 100) + 1, i128{1} << 100},
       {i128{1} << 100, (i128{1} << 100) - 1},
       {"1267650600228229401496703205377", "1267650600228229401496703205376",
        "1267650600228229401496703205376", "1267650600228229401496703205375"}},
      {"dot of 0 near 2^200",
       {i128{1} << 100, (i128{1} << 100) - 1},
       {(i128{1} << 100) - 1, -(i128{1} << 100)},
       {"1267650600228229401496703205376", "1267650600228229401496703205375",
        "1267650600228229401496703205375", "-1267650600228229401496703205376"}},
      {"parallel at the top",
       {kI128Max, kI128Max - 12345},
       {kI128Max, kI128Max - 12345},
       {kMaxText, "170141183460469231731687303715884093382", kMaxText,
        "170141183460469231731687303715884093382"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const mpz_class ux(c.texts[0]), uy(c.texts[1]), vx(c.texts[2]), vy(c.texts[3]);
    EXPECT_EQ(exact_cross(c.u, c.v), ux * vy - uy * vx);
    EXPECT_EQ(exact_dot(c.u, c.v), ux * vx + uy * vy);
    // The sign functions are held to the same GMP result, so they cannot drift from the full
    // products.
    EXPECT_EQ(cross_sign(c.u, c.v), sgn(ux * vy - uy * vx));
    EXPECT_EQ(dot_sign(c.u, c.v), sgn(ux * vx + uy * vy));
  }
  EXPECT_EQ(exact_cross({3, 4}, {4, -3}), -25);
  EXPECT_EQ(exact_dot({3, 4}, {4, -3}), 0);
  // The all-minimum dot product is 2^255, out of reach of any 128-bit intermediate.
  EXPECT_EQ(exact_dot({kI128Min, kI128Min}, {kI128Min, kI128Min}), pow2(255));
}

// Compares the stored fields, because == between coordinates would accept any form of the same
// value. A plain rational is expected with radicand 0 and root sign 1.
void expect_fields(const ExactCoord& c, i128 numerator, i128 denominator) {
  EXPECT_EQ(c.radicand, 0);
  EXPECT_TRUE(c.numerator == numerator) << text(c);
  EXPECT_TRUE(c.denominator == denominator) << text(c);
  EXPECT_EQ(c.root_sign, 1);
}

// The corners are in half units and become numerators over 2. A box may shrink to a point, and the
// limits themselves are allowed. When a corner is out of range and the box is also inverted, the
// range error wins.
TEST(ExactBoxes, FromDoubledCorners) {
  constexpr std::int64_t kL = 2000000000000;
  struct Case {
    const char* name;
    Pair64 c0, c1;
    std::expected<void, BoxError> expected;
  };
  const Case cases[] = {
      {"point box", {3, -4}, {3, -4}, {}},
      {"full range", {-kL, -kL}, {kL, kL}, {}},
      {"x inverted by one", {4, 0}, {3, 0}, std::unexpected(BoxError::inverted)},
      {"y inverted", {0, 1}, {0, 0}, std::unexpected(BoxError::inverted)},
      {"x beyond", {0, 0}, {kL + 1, 0}, std::unexpected(BoxError::out_of_range)},
      {"beyond and inverted", {kL + 1, 0}, {0, 0}, std::unexpected(BoxError::out_of_range)},
      {"y below", {0, -kL - 1}, {0, 0}, std::unexpected(BoxError::out_of_range)},
      {"max corner y beyond, inverted x",
       {5, 0},
       {4, kL + 1},
       std::unexpected(BoxError::out_of_range)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = exact_box(c.c0, c.c1);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) {
      EXPECT_EQ(got.error(), c.expected.error());
      continue;
    }
    // The fractions stay unreduced: a corner of -4 is kept as -4 / 2, not -2 / 1.
    expect_fields(got->min_x, c.c0[0], 2);
    expect_fields(got->min_y, c.c0[1], 2);
    expect_fields(got->max_x, c.c1[0], 2);
    expect_fields(got->max_y, c.c1[1], 2);
  }
  EXPECT_EQ(static_cast<int>(BoxError::out_of_range), 0);
  EXPECT_EQ(static_cast<int>(BoxError::inverted), 1);
}

// The same integers mean different positions by source: 7 on the doubled grid is 7 / 2, but as a
// whole coordinate it is 7 / 1. Integer boxes are ordered min x, min y, max x, max y.
TEST(ExactBoxes, ExactPointsAndIntegerBoxes) {
  const ExactBox box = exact_from_integer_box({-1, -2, 3, 4});
  expect_fields(box.min_x, -1, 1);
  expect_fields(box.min_y, -2, 1);
  expect_fields(box.max_x, 3, 1);
  expect_fields(box.max_y, 4, 1);
  const ExactPoint g = grid_point_exact({7, -9});
  expect_fields(g.x, 7, 2);
  expect_fields(g.y, -9, 2);
  const ExactPoint n = nm_point_exact({7, -9});
  expect_fields(n.x, 7, 1);
  expect_fields(n.y, -9, 1);
}

TEST(ExactBoxes, UnionAndContainment) {
  const ExactBox unit = exact_from_integer_box({0, 0, 10, 10});
  // The same box on the doubled grid: equal by value, different fields.
  const ExactBox doubled = *exact_box({0, 0}, {20, 20});
  const ExactBox shifted = exact_from_integer_box({5, -5, 15, 5});
  // An arc's box: centre (5, 5), radius sqrt(50) ≈ 7.07.
  const ExactBox round{coord(50, 5, 1, -1), coord(50, 5, 1, -1), coord(50, 5, 1, 1),
                       coord(50, 5, 1, 1)};

  const ExactBox same = box_union(unit, doubled);
  EXPECT_EQ(same, unit);
  expect_fields(same.min_x, 0, 1);  // ties keep the first box's coordinates
  expect_fields(same.max_y, 10, 1);

  const ExactBox both = box_union(unit, shifted);
  EXPECT_EQ(both, exact_from_integer_box({0, -5, 15, 10}));
  // The arc's box runs from about -2.07 to 12.07 on both axes and covers the square, so the union
  // is that box alone.
  const ExactBox with_arc = box_union(unit, round);
  EXPECT_EQ(with_arc, round);

  struct Case {
    const char* name;
    // The table holds references, so the boxes must be named locals that outlive it.
    const ExactBox& outer;
    const ExactBox& inner;
    bool contains;
  };
  // Each of these four boxes passes the square on one side only, so leaving out any one of the
  // four side comparisons fails a row.
  const ExactBox left = exact_from_integer_box({-1, 0, 10, 10});
  const ExactBox right = exact_from_integer_box({0, 0, 11, 10});
  const ExactBox below = exact_from_integer_box({0, -1, 10, 10});
  const ExactBox above = exact_from_integer_box({0, 0, 10, 11});
  const ExactBox inside = exact_from_integer_box({1, 1, 9, 9});
  const Case cases[] = {
      {"itself", unit, unit, true},
      {"same value, other grid", unit, doubled, true},
      {"strictly inside", unit, inside, true},
      {"pokes out left", unit, left, false},
      {"pokes out right", unit, right, false},
      {"pokes out below", unit, below, false},
      {"pokes out above", unit, above, false},
      {"arc box holds the square", round, unit, true},
      {"square does not hold the arc box", unit, round, false},
      {"union holds both", both, shifted, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(box_contains(c.outer, c.inner), c.contains);
  }
}

}  // namespace
}  // namespace hv::curves
