/*
 * Checks the snapping rules first on their own, through tables of named rows, and then through
 * snap_pointer_to_sketch, which has to give the same results. The last test passes its own
 * projections, so screen distances can be worked out by hand.
 */
#include "workbench/sketch/snapping.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;

constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Snapping, FreePositionNanometres) {
  struct Row {
    const char* name;
    double mm;
    std::int64_t nm;
  };
  // The first row scales to 2.5 and rounds to 3; the second scales to -0.5 and rounds to -1, away
  // from zero. Infinities survive the rounding and are caught by the clamp, while NaN needs its
  // own branch.
  const Row rows[] = {
      {"a half goes up", 0.0000025, 3},
      {"a negative half goes down", -0.0000005, -1},
      {"whole millimetres", 12.5, 12'500'000},
      {"beyond 2 m stops at 2 m", 5'000'000, 2'000'000'000'000},
      {"beyond -2 m stops at -2 m", -5'000'000, -2'000'000'000'000},
      {"not a number", std::nan(""), 0},
      {"plus infinity", kInf, 2'000'000'000'000},
      {"minus infinity", -kInf, -2'000'000'000'000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(free_position_nm(row.mm), row.nm);
  }
}

TEST(Snapping, SnappingReachAndOrder) {
  struct Near {
    const char* name;
    float distance;
    bool near;
  };
  // std::nextafter gives the very next float above 8, so the first two rows pin the limit as
  // inclusive.
  const Near near[] = {
      {"8.0", 8.0F, true},
      {"just above 8.0", std::nextafter(8.0F, 9.0F), false},
      {"zero", 0.0F, true},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), false},
      {"infinity", std::numeric_limits<float>::infinity(), false},
  };
  for (const Near& row : near) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(is_near_candidate({row.distance, false, 1}), row.near);
  }

  struct Order {
    const char* name;
    SnapCandidateRank a;
    SnapCandidateRank b;
    std::strong_ordering expected;
  };
  // Later fields are set to favour the other side where an earlier one must decide: in the first
  // row 2.0 beats 3.0 despite the secondary flag and the larger number. In the last row, plain ==
  // would treat -0 and +0 as a tie and the flag would then reverse the result.
  const Order orders[] = {
      {"nearer first", {2.0F, true, 9}, {3.0F, false, 1}, std::strong_ordering::less},
      {"a point before a corner at one distance", {2.0F, false, 9}, {2.0F, true, 1},
       std::strong_ordering::less},
      {"a corner after a point", {2.0F, true, 1}, {2.0F, false, 9}, std::strong_ordering::greater},
      {"then the smaller number", {2.0F, true, 3}, {2.0F, true, 4}, std::strong_ordering::less},
      {"all equal", {2.0F, false, 4}, {2.0F, false, 4}, std::strong_ordering::equal},
      {"-0 before +0 in the total order", {-0.0F, true, 9}, {0.0F, false, 1},
       std::strong_ordering::less},
  };
  for (const Order& row : orders) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(snap_candidate_order(row.a, row.b), row.expected);
  }
}

TEST(Snapping, SnappingUsesTheSameRules) {
  // A projection that puts every position far from the pointer: the free position follows.
  const Projection far = [](double x, double y) {
    return ScreenPoint{static_cast<float>(x) + 1000, static_cast<float>(y) + 1000};
  };
  const PartSketch empty;
  const SnapTarget free = snap_pointer_to_sketch(empty, 0.0000025, -0.0000005, {0, 0}, far,
                                                 false, std::nullopt);
  EXPECT_EQ(free.kind, 4);
  EXPECT_EQ(free.x_nm, 3);
  EXPECT_EQ(free.y_nm, -1);
  // Each axis is converted separately: the infinite x stops at the limit while the NaN y becomes
  // 0.
  const SnapTarget clamped =
      snap_pointer_to_sketch(empty, kInf, std::nan(""), {0, 0}, far, false, std::nullopt);
  EXPECT_EQ(clamped.x_nm, 2'000'000'000'000);
  EXPECT_EQ(clamped.y_nm, 0);

  // A rectangle corner and a point at one spot, exactly 8 points from the pointer: the point wins
  // although it comes later; a candidate just beyond 8 points is out of reach.
  const Projection identity = [](double x, double y) {
    return ScreenPoint{static_cast<float>(x), static_cast<float>(y)};
  };
  SketchBuilder b;
  b.rectangle(100 * kMm, 100 * kMm, 10 * kUMm, 10 * kUMm);
  const EntityId point = b.point(100 * kMm, 100 * kMm);
  // The pointer at x 92 is 100 - 92 = 8 points from both candidates, so distance ties and the
  // secondary flag decides before the entity numbers are compared.
  const SnapTarget on_point =
      snap_pointer_to_sketch(b.sketch(), 0, 0, {92, 100}, identity, false, std::nullopt);
  EXPECT_TRUE(on_point.hit);
  EXPECT_EQ(on_point.point, point);
  EXPECT_EQ(on_point.kind, 0);
  // One float step below 92 makes the distance slightly more than 8. The free position of 50 mm
  // differs from the corner's 100 mm, so x_nm shows which of them was used.
  const SnapTarget beyond = snap_pointer_to_sketch(
      b.sketch(), 50, 50, {std::nextafter(92.0F, 0.0F), 100}, identity, false, std::nullopt);
  EXPECT_EQ(beyond.kind, 4);
  EXPECT_EQ(beyond.x_nm, 50 * kMm);
}

}  // namespace
}  // namespace hv::sketch
