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
  const Fixed fixed[] = {
      {"half a step away from zero", 0.001953125, -0.001953125, {1, -1}},
      {"beyond the range saturates", 1e300, -1e300, {kMax, kMin}},
      {"not a number", std::nan(""), 2, {0, 512}},
  };
  for (const Fixed& row : fixed) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_subpixel_fixed(row.x, row.y), row.fixed);
  }
  struct Wide {
    const char* name;
    double mm;
    std::string nm;
  };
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

}  // namespace
}  // namespace hv::viewport
