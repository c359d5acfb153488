/*
 * Pins the integer helpers at the values where their branches change: signs, exact against inexact
 * division, limb edges and rounding ties. Results are compared for equality with no tolerance,
 * doubles included. The conversions are also held against readers that share no code with them,
 * GMP's decimal parser and strtod. No test leaves state for another.
 */
#include "curves/bigint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "curves/testing/test_numbers.hpp"

namespace hv::curves {
namespace {

using internal::pow2;

TEST(DirectedDivision, FloorAndCeiling) {
  struct Case {
    const char* name;
    mpz_class n, d, floor, ceil;
  };
  // The exact rows catch a correction applied without a remainder. The huge divisors catch one
  // that takes its sign from the quotient: -1 / 2^400 truncates to 0, which has no sign, yet its
  // floor is -1.
  const Case cases[] = {
      {"negative odd", -7, 2, -4, -3},
      {"positive odd", 7, 2, 3, 4},
      {"negative exact", -6, 2, -3, -3},
      {"positive exact", 6, 2, 3, 3},
      {"zero", 0, 5, 0, 0},
      {"tiny negative over huge", -1, pow2(400), -1, 0},
      {"tiny positive over huge", 1, pow2(400), 0, 1},
      {"big negative exact", -pow2(500), pow2(116), -pow2(384), -pow2(384)},
      {"big negative inexact", -pow2(500) - 1, pow2(116), -pow2(384) - 1, -pow2(384)},
      {"divisor one", -123456789, 1, -123456789, -123456789},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(floor_div(c.n, c.d), c.floor);
    EXPECT_EQ(ceil_div(c.n, c.d), c.ceil);
  }
}

TEST(Gcd, NeverNegative) {
  struct Case {
    mpz_class a, b, g;
  };
  const Case cases[] = {
      {-12, 18, 6}, {5, 0, 5},     {0, 0, 0},
      {0, -7, 7},   {-12, -18, 6}, {pow2(200) * 3, pow2(100) * 9, pow2(100) * 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.get_str() + ", " + c.b.get_str());
    EXPECT_EQ(gcd(c.a, c.b), c.g);
  }
}

TEST(Isqrt, LargestRootNotAbove) {
  struct Case {
    mpz_class n, root;
  };
  // The root of 2^200 - 1 is 2^100 - 1, because 2^100 squared is already one too large; a root
  // taken through a double would round up to 2^100.
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {2, 1},
      {3, 1},
      {4, 2},
      {15, 3},
      {16, 4},
      {pow2(200), pow2(100)},
      {pow2(200) - 1, pow2(100) - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n.get_str());
    EXPECT_EQ(isqrt(c.n), c.root);
  }
}

TEST(Conversions, I128RoundTripsAtTheExtremes) {
  struct Case {
    i128 value;
    const char* text;
  };
  // 2^64 is the first magnitude that needs a second limb, and its low limb is zero; 2^64 - 1 is
  // the last that fits in one.
  const i128 two64 = static_cast<i128>(1) << 64;
  const Case cases[] = {
      {kI128Min, "-170141183460469231731687303715884105728"},
      {kI128Max, "170141183460469231731687303715884105727"},
      {kI128Min + 1, "-170141183460469231731687303715884105727"},
      {0, "0"},
      {-1, "-1"},
      {1, "1"},
      {two64, "18446744073709551616"},
      {-two64, "-18446744073709551616"},
      {two64 - 1, "18446744073709551615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const mpz_class n = bigint_from_i128(c.value);
    // The decimal text is read by GMP itself, independently of the 128-bit construction.
    EXPECT_EQ(n, mpz_class(c.text));
    EXPECT_EQ(decimal_text(n), c.text);
    EXPECT_EQ(decimal_text(c.value), c.text);
    const std::optional<i128> back = bigint_to_i128(n);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == c.value);
  }
  EXPECT_EQ(bigint_from_u128(kU128Max), mpz_class("340282366920938463463374607431768211455"));
  EXPECT_EQ(bigint_from_u128(0), 0);
  // 2^127 takes 128 bits, so it passes the bit count and is refused by the comparison with
  // kI128Max. The negative side reaches one further, so its first refusal is -2^127 - 1; -2^300
  // already fails the bit count.
  EXPECT_FALSE(bigint_to_i128(pow2(127)).has_value());
  EXPECT_FALSE(bigint_to_i128(-pow2(127) - 1).has_value());
  EXPECT_FALSE(bigint_to_i128(pow2(128) - 1).has_value());
  EXPECT_FALSE(bigint_to_i128(-pow2(300)).has_value());
}

TEST(Conversions, I64WhenItFits) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (std::int64_t v : {kMin, kMax, std::int64_t{0}, std::int64_t{-1}}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(bigint_to_i64(bigint_from_i64(v)), v);
  }
  EXPECT_EQ(bigint_from_u64(std::numeric_limits<std::uint64_t>::max()), pow2(64) - 1);
  EXPECT_EQ(bigint_to_i64(pow2(63)), std::nullopt);
  EXPECT_EQ(bigint_to_i64(-pow2(63) - 1), std::nullopt);
  EXPECT_EQ(bigint_to_i64(-pow2(63)), kMin);
}

TEST(Conversions, DoubleRoundsToNearestTiesToEven) {
  const double inf = std::numeric_limits<double>::infinity();
  const double max = std::numeric_limits<double>::max();
  const double two53 = 9007199254740992.0;
  struct Case {
    const char* name;
    mpz_class n;
    double expected;
  };
  // Between 2^53 and 2^54 doubles lie 2 apart, so 2^53 + 1 and 2^53 + 3 are ties: the first keeps
  // its even mantissa 2^52, the second goes from 2^52 + 1 up to 2^52 + 2. At the top, half a step
  // above the largest double is 2^970; its mantissa is odd, so that tie carries to 2^1024 and
  // becomes infinity.
  const Case cases[] = {
      {"zero", 0, 0.0},
      {"2^53 + 1 ties down to even", pow2(53) + 1, two53},
      {"2^53 + 3 ties up to even", pow2(53) + 3, two53 + 4},
      {"2^53 + 2 exact", pow2(53) + 2, two53 + 2},
      {"2^54 + 2 ties down", pow2(54) + 2, 2 * two53},
      {"2^54 + 6 ties up", pow2(54) + 6, 2 * two53 + 8},
      {"2^54 + 5 below half", pow2(54) + 5, 2 * two53 + 4},
      {"-(2^53 + 1)", -pow2(53) - 1, -two53},
      {"-(2^53 + 3)", -pow2(53) - 3, -two53 - 4},
      {"tie broken by a far bit", pow2(100) + pow2(47) + 1,
       std::ldexp(1.0, 100) + std::ldexp(1.0, 48)},
      {"tie far out", pow2(100) + pow2(47), std::ldexp(1.0, 100)},
      {"largest double", pow2(1024) - pow2(971), max},
      {"just below the overflow tie", pow2(1024) - pow2(971) + pow2(970) - 1, max},
      {"overflow tie", pow2(1024) - pow2(971) + pow2(970), inf},
      {"2^1024", pow2(1024), inf},
      {"-2^1024", -pow2(1024), -inf},
      {"far beyond", pow2(5000), inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bigint_to_double(c.n), c.expected);
  }
}

// The C library's decimal reader rounds correctly to nearest, ties to even, and overflows to
// infinity, so it serves as an independent judge for values of every size.
TEST(Conversions, DoubleAgreesWithTheDecimalReader) {
  // The start value is a constant, so every run checks the same 2000 numbers.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&state] {
    state += 0x9e3779b97f4a7c15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  };
  for (int i = 0; i < 2000; ++i) {
    const unsigned bits = 40 + static_cast<unsigned>(next() % 1000);
    mpz_class n = pow2(bits);
    const mpz_class low = bigint_from_u64(next());
    // Mantissa and a tie pattern at the rounding position; random words give the sticky bits.
    n += shift_left(bigint_from_u64(next() >> 11), bits > 53 ? bits - 53 : 0);
    // With bits = 100 the word's lowest bit lands on 2^47, half the spacing of doubles there, so
    // an odd word alone is an exact tie. This adds 2^46, just below the rounding bit, which breaks
    // such a tie upwards.
    if (i % 3 == 0 && bits > 54) n += pow2(bits - 54);
    if (i % 2 == 0) n += low;
    if (i % 5 == 0) n = -n;
    const std::string text = decimal_text(n);
    SCOPED_TRACE(text);
    EXPECT_EQ(bigint_to_double(n), std::strtod(text.c_str(), nullptr));
  }
}

}  // namespace
}  // namespace hv::curves
