/*
 * Checks the preview transform and the scan for infinite or NaN coordinates, both at the level of
 * single bits. The transform is tried on a translation worked by hand, then on one
 * rounding-sensitive case and 200 random ones whose expected bits come from a reference script.
 * The scan runs over a table of edge values.
 */
#include "compute/job_validation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compute/internal/script_testing.hpp"
#include "fmt/format.h"

namespace hv::compute {
namespace {

TEST(JobValidation, RunPreviewSmallCases) {
  // Unit rows with the offsets 10, 20 and 30, so the point (1, 2, 3) must land on (11, 22, 33).
  const PreviewRows rows = {{{1, 0, 0, 10}, {0, 1, 0, 20}, {0, 0, 1, 30}}};
  EXPECT_TRUE(run_preview({}, rows).empty());
  const std::vector<PreviewPoint> points = {{1, 2, 3}};
  EXPECT_EQ(run_preview(points, rows), (std::vector<PreviewPoint>{{11, 22, 33}}));
}

// The point and row of the first case are chosen so that rounding matters: (1 + 2^-12)² rounds
// to 1 + 2^-11 in 32 bits, which the second product cancels exactly, while a double sum or a
// fused multiply-add keeps the 2^-24 that the first rounding dropped.
TEST(JobValidation, RunPreviewRoundsEveryStepTo32Bits) {
  const float a = 1.0f + 0x1p-12f;
  const float b = 1.0f + 0x1p-11f;
  std::vector<PreviewPoint> points = {{a, b, 0.0f}};
  std::vector<PreviewRows> rows = {{{{a, -1.0f, 0.0f, 0.0f}, {a, -1.0f, 0.5f, 1e-9f},
                                     {0.1f, 0.2f, 0.3f, 0.4f}}}};
  // The double and fused forms of row 0 differ from the 32-bit one.
  const double wide = static_cast<double>(a) * a - static_cast<double>(b);
  // These two checks guard the test data: if the wide or fused form also gave 0, the case could
  // not tell a correct transform from one that skips a rounding.
  EXPECT_EQ(static_cast<float>(wide), 0x1p-24f);
  EXPECT_EQ(std::fma(a, a, -b), 0x1p-24f);

  // The fixed seed repeats the same inputs on each run of a build. With the first case there are
  // 201 points, each paired with its own three rows.
  std::mt19937 rng(3102);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (int i = 0; i < 200; ++i) {
    points.push_back({value(rng), value(rng), value(rng)});
    PreviewRows r{};
    for (auto& row : r) {
      for (float& v : row) v = value(rng) / 997.0f;
    }
    rows.push_back(r);
  }
  // One line per row: the three point coordinates, then the four row values, as hexadecimal bit
  // patterns so that no decimal conversion can alter a value. 201 points give 603 lines, and the
  // answer for row r of point k is entry 3k + r.
  std::string request;
  for (std::size_t k = 0; k < points.size(); ++k) {
    for (const auto& row : rows[k]) {
      for (const float v : points[k]) request += fmt::format("{:x} ", std::bit_cast<std::uint32_t>(v));
      for (const float v : row) request += fmt::format("{:x} ", std::bit_cast<std::uint32_t>(v));
      request += "\n";
    }
  }
  const auto expected =
      internal::run_reference_script(HV_TEST_DATA "/preview_rows.py", "preview_rows.txt", request);
  ASSERT_TRUE(expected.has_value());
  ASSERT_EQ(expected->size(), 3 * points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<PreviewPoint> out = run_preview(std::span(&points[k], 1), rows[k]);
    ASSERT_EQ(out.size(), 1u);
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_EQ(fmt::format("{:08x}", std::bit_cast<std::uint32_t>(out[0][r])),
                (*expected)[3 * k + r])
          << "row " << r;
    }
  }
  // In 32 bits a·a rounds to b, so a·a - b is exactly 0; a kept 2^-24 would show here even without
  // the script.
  EXPECT_EQ(run_preview(std::span(points.data(), 1), rows[0])[0][0], 0.0f);
}

TEST(JobValidation, NonFiniteValues) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kTiny = std::numeric_limits<float>::denorm_min();
  struct Row {
    const char* name;
    std::vector<PreviewPoint> points;
    bool non_finite;
  };
  // The largest finite value is close to infinity in its bits, and a denormal has a zero exponent;
  // neither may be reported. The sign bit must not matter for infinity or NaN.
  const Row rows[] = {
      {"no points", {}, false},
      {"largest, smallest and negative zero", {{kMax, -kMax, kTiny}, {-0.0f, 0, 1}}, false},
      {"infinite z of the second point", {{1, 2, 3}, {4, 5, kInf}}, true},
      {"negative infinite x", {{-kInf, 0, 0}}, true},
      {"NaN y", {{0, kNaN, 0}}, true},
      {"negative NaN", {{0, 0, -kNaN}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(has_non_finite_value(row.points), row.non_finite);
  }
}

}  // namespace
}  // namespace hv::compute
