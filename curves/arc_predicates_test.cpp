#include "curves/arc_predicates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curves/path.hpp"

namespace hv::curves {
namespace {

// An arc about the centre twice_center / 2, from start to end.
ArcEdge make_arc(Pair64 start, Pair64 end, Pair64 twice_center, bool clockwise) {
  const EdgeSpec::Arc spec{
      "arc", {"s", start}, {"e", end}, {ArcShape::Center{twice_center, clockwise}}};
  auto arc = resolve_curve_edge(spec);
  EXPECT_TRUE(arc.has_value());
  return *arc;
}

TEST(ArcDistanceSign, NearAndFarDistances) {
  // The upper half of the circle of radius 3 about the origin, and the quarter from (3, 0) to
  // (0, 3); a centre at (1/2, 1/2) checks that the denominator scales every term.
  const ArcEdge half = make_arc({3, 0}, {-3, 0}, {0, 0}, false);
  const ArcEdge quarter = make_arc({3, 0}, {0, 3}, {0, 0}, false);
  const ArcEdge quarter_cw = make_arc({0, 3}, {3, 0}, {0, 0}, true);
  // Radius² 5/2: (2, 1) and (-1, 0) lie on it; the arc runs counter-clockwise over the top.
  const ArcEdge offset = make_arc({2, 1}, {-1, 0}, {1, 1}, false);
  struct Row {
    const char* name;
    const ArcEdge& arc;
    Pair64 p;
    std::int64_t v;
    bool far;
    int expected;
  };
  const std::vector<Row> rows = {
      // (0, 5) lies on the middle ray, 2 from the arc: twice that is 4.
      {"middle ray v=4", half, {0, 5}, 4, false, 0},
      {"middle ray v=3", half, {0, 5}, 3, false, +1},
      {"middle ray v=5", half, {0, 5}, 5, false, -1},
      {"inside circle", half, {0, 1}, 4, false, 0},
      {"on arc v=0", half, {0, 3}, 0, false, 0},
      {"on arc v=1", half, {0, 3}, 1, false, -1},
      {"centre", half, {0, 0}, 6, false, 0},
      // The farthest point from (0, -5) is opposite it, (0, 3), 8 away.
      {"far through sector", half, {0, -5}, 16, true, 0},
      {"far through sector less", half, {0, -5}, 15, true, +1},
      // The farthest point from (0, 5) would be (0, -3), outside the arc: the ends, √34 away.
      {"far at ends v=11", half, {0, 5}, 11, true, +1},
      {"far at ends v=12", half, {0, 5}, 12, true, -1},
      // (0, -4) points away from the quarter: the start (3, 0) is nearer (5) than the end.
      {"near start", quarter, {0, -4}, 10, false, 0},
      {"near start reversed", quarter_cw, {0, -4}, 10, false, 0},
      {"far end", quarter, {0, -4}, 14, true, 0},
      // (-4, -4) is √65 from both ends.
      {"tie v=16", quarter, {-4, -4}, 16, false, +1},
      {"tie v=17", quarter, {-4, -4}, 17, false, -1},
      // (1/2, 5) is on the middle ray of the offset arc, 5 - 1/2 - √(5/2) = 2.919 from it.
      {"offset centre above", offset, {0, 5}, 6, false, -1},
      {"offset centre on circle", offset, {0, 2}, 0, false, 0},
      {"offset centre off sector", offset, {0, -3}, 6, false, +1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(arc_distance_sign(row.arc, row.p, row.v, row.far), row.expected);
  }
}

TEST(SectorContainsBigDirection, BoundingRaysAndMajorArcs) {
  const ArcEdge upper = make_arc({3, 0}, {-3, 0}, {0, 0}, false);
  // Three quarters counter-clockwise from (3, 0) to (0, -3), and three quarters clockwise from
  // (3, 0) to (0, 3).
  const ArcEdge major = make_arc({3, 0}, {0, -3}, {0, 0}, false);
  const ArcEdge major_cw = make_arc({3, 0}, {0, 3}, {0, 0}, true);
  const mpz_class huge = shift_left(mpz_class(1), 200);
  struct Row {
    const char* name;
    const ArcEdge& arc;
    BigPair d;
    std::int8_t e;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"half: +x ray", upper, {1, 0}, 1, true},
      {"half: -x ray", upper, {-1, 0}, 1, true},
      {"half: up", upper, {0, 1}, 1, true},
      {"half: down", upper, {0, 1}, -1, false},
      {"half: big just above +x", upper, {huge, 1}, 1, true},
      {"half: big just below +x", upper, {huge, -1}, 1, false},
      {"half: big negated", upper, {huge, 1}, -1, false},
      {"major: up", major, {0, 1}, 1, true},
      {"major: third quadrant", major, {-1, -1}, 1, true},
      {"major: fourth quadrant", major, {1, -1}, 1, false},
      {"major: end ray", major, {0, -huge}, 1, true},
      {"major cw: down", major_cw, {0, -1}, 1, true},
      {"major cw: first quadrant", major_cw, {1, 1}, 1, false},
      {"major cw: second quadrant", major_cw, {-1, 1}, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sector_contains_big_direction(row.arc, row.d, row.e), row.expected);
  }
}

TEST(DirectionSide, SignFollowsTheArcSense) {
  const ArcEdge ccw = make_arc({3, 0}, {0, 3}, {0, 0}, false);
  const ArcEdge cw = make_arc({0, 3}, {3, 0}, {0, 0}, true);
  // Up from (3, 0) lies ahead in the counter-clockwise sense.
  EXPECT_EQ(direction_side(ccw, {0, 1}, 1, {3, 0}), 1);
  EXPECT_EQ(direction_side(ccw, {0, 1}, -1, {3, 0}), -1);
  EXPECT_EQ(direction_side(ccw, {1, 0}, 1, {3, 0}), 0);
  EXPECT_EQ(direction_side(cw, {0, 1}, 1, {3, 0}), -1);
}

TEST(SurdSumSign, ExactCases) {
  struct Row {
    const char* name;
    mpz_class x, y, z, t;
    std::int8_t a, b;
    int expected;
  };
  const std::vector<Row> rows = {
      {"t + sqrt x vanishes and M = 0", 9, 5, 5, -3, 1, 1, 0},
      {"M = 0 leaves L", 9, 5, 5, -2, 1, 1, 1},
      {"L = 0 leaves M", 9, 5, 7, -3, 1, 1, 1},
      // √8 - √2 - √2 = 0 needs both squarings.
      {"sqrt8 - 2 sqrt2", 8, 2, 2, 0, 1, -1, 0},
      // √2 + √3 - √10 = -0.0166.
      {"sqrt2 + sqrt3 - sqrt10", 2, 10, 3, 0, 1, 1, -1},
      {"sqrt2 + sqrt3 - sqrt9.8 is positive", 200, 980, 300, 0, 1, 1, 1},
      // -5 + √2 + √3 + 1 = -0.854.
      {"integer part wins", 2, 3, 1, -5, -1, 1, -1},
      // 3 + √4 - √36 + √1 = 0.
      {"perfect squares", 4, 36, 1, 3, 1, 1, 0},
      {"same signs", 4, 1, 1, 1, -1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(surd_sum_sign(row.x, row.y, row.z, row.t, row.a, row.b), row.expected);
  }
}

TEST(SurdSumAbsCmp, AgainstALength) {
  const std::vector<std::pair<int, int>> rows = {{4, 0}, {3, 1}, {5, -1}, {0, 1}};
  for (const auto& [w, expected] : rows) {
    SCOPED_TRACE(w);
    // |√16 - √1 + √1| = 4.
    EXPECT_EQ(surd_sum_abs_cmp(16, 1, 1, w, 1, 1), expected);
  }
  // |√1 - √16 + √1| = 2: a negative sum compares by its magnitude.
  EXPECT_EQ(surd_sum_abs_cmp(1, 16, 1, 2, 1, 1), 0);
  EXPECT_EQ(surd_sum_abs_cmp(1, 16, 1, 1, 1, 1), 1);
  EXPECT_EQ(surd_sum_abs_cmp(1, 16, 1, 3, 1, 1), -1);
}

// Random small arguments against the floating-point value wherever its sign is clear, and
// constructed exact zeros of both the rational and the irrational kind.
TEST(SurdSumSign, AgreesWithFloatingPoint) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> small(0, 400);
  std::uniform_int_distribution<int> unit(0, 1);
  int decided = 0;
  for (int i = 0; i < 20000; ++i) {
    const int x = small(rng), y = small(rng) + 1, z = small(rng) + 1, t = small(rng) - 200;
    const std::int8_t a = unit(rng) ? 1 : -1, b = unit(rng) ? 1 : -1;
    const double value = t + std::sqrt(x) - a * std::sqrt(y) + b * std::sqrt(z);
    if (std::fabs(value) < 1e-9) continue;
    ++decided;
    const int expected = value > 0 ? 1 : -1;
    ASSERT_EQ(surd_sum_sign(x, y, z, t, a, b), expected)
        << "x=" << x << " y=" << y << " z=" << z << " t=" << t << " a=" << int{a}
        << " b=" << int{b};
  }
  EXPECT_GT(decided, 19000);
  for (int k = 2; k < 12; ++k) {
    for (int p = 1; p < 6; ++p) {
      for (int q = 1; q < 6; ++q) {
        // √(p²k) - √(q²k) + √((q - p)²k) = 0 when q > p; with a = -1: p + q - (p + q) = 0.
        if (q > p) {
          EXPECT_EQ(surd_sum_sign(p * p * k, q * q * k, (q - p) * (q - p) * k, 0, 1, 1), 0);
        }
        EXPECT_EQ(surd_sum_sign(p * p * k, q * q * k, (p + q) * (p + q) * k, 0, -1, -1), 0);
      }
    }
  }
}

}  // namespace
}  // namespace hv::curves
