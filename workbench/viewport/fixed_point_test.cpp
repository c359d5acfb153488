/*
 * Checks the conversions to 1/256 steps and to whole nanometres at their edges: halves, the ends
 * of the ranges, infinities and NaN. Two tables hold exact expected results, and a sweep over many
 * sizes then compares the fixed-point rounding with std::round.
 */
#include "workbench/viewport/fixed_point.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace hv::viewport {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FixedPoint, FixedPointAndWideNanometres) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Fixed {
    const char* name;
    double x;
    double y;
    std::array<std::int64_t, 2> fixed;
  };
  // 0.001953125 is 1/512, exactly half a step, so it rounds away from zero to 1, while the next
  // double toward zero gives 0.
  const Fixed fixed[] = {
      {"half a step away from zero", 0.001953125, -0.001953125, {1, -1}},
      {"beyond the range saturates", 1e300, -1e300, {kMax, kMin}},
      {"not a number", std::nan(""), 2, {0, 512}},
      {"just short of half a step",
       std::nextafter(0.001953125, 0.0),
       -std::nextafter(0.001953125, 0.0),
       {0, 0}},
      {"halves above one step", 2.5 / 256, -2.5 / 256, {3, -3}},
      // 2^52 / 256 and half a step below it: the last values with a fraction, and the first
      // without one.
      {"half a step below 2^52 steps",
       (4503599627370496.0 - 0.5) / 256,
       -(4503599627370496.0 - 0.5) / 256,
       {4503599627370496, -4503599627370496}},
      {"2^52 steps",
       4503599627370496.0 / 256,
       -4503599627370496.0 / 256,
       {4503599627370496, -4503599627370496}},
  };
  for (const Fixed& row : fixed) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_subpixel_fixed(row.x, row.y), row.fixed);
  }
  struct Wide {
    const char* name;
    double mm;
    // Kept as decimal text because 10^30 does not fit a 64-bit integer.
    std::string nm;
  };
  // 1e25 mm makes a finite 1e31 nm and is clamped, whereas 1e305 mm overflows to infinity in the
  // product and so gives 0.
  const Wide wide[] = {
      {"1e25 mm stops at exactly 10^30", 1e25, "1000000000000000000000000000000"},
      {"-1e25 mm", -1e25, "-1000000000000000000000000000000"},
      {"a half nanometre goes up", 0.0000025, "3"},
      {"a large value", 1e12, "1000000000000000000"},
      {"not a number", std::nan(""), "0"},
      {"infinity", kInf, "0"},
      {"a product beyond the doubles", 1e305, "0"},
  };
  for (const Wide& row : wide) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(curves::decimal_text(mm_to_nm_wide(row.mm)), row.nm);
  }
}

// Every fraction, near and far from the halves, at every size the image uses and beyond: the
// steps round as the library's round does.
TEST(FixedPoint, RoundsHalfAwayFromZeroAtEveryScale) {
  // The scales run from 2^-10 to 2^59, so the expected value always fits the cast to 64 bits.
  for (double scale = 1.0 / 1024; scale < 1e18; scale *= 8) {
    for (const double fraction : {0.0, 0.25, 0.4999999999, 0.5, 0.5000000001, 0.75, 0.999}) {
      for (const double sign : {1.0, -1.0}) {
        // At large scales the sum itself rounds the fraction, so the expected value is taken from
        // the sum.
        const double steps = sign * (std::floor(scale) + fraction);
        const double expected = std::round(steps);
        // Dividing by a power of two is exact here, so the conversion gets back precisely these
        // steps.
        const auto fixed = to_subpixel_fixed(steps / 256, 0);
        EXPECT_EQ(fixed[0], static_cast<std::int64_t>(expected)) << steps;
      }
    }
  }
}

}  // namespace
}  // namespace hv::viewport
