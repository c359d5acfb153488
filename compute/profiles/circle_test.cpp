/*
 * Checks the circle sampling against fixed tables, general properties and an external script, and
 * then the sample counts of boundaries against their budgets. Points and directions are compared
 * for exact equality, since the sampling promises the same bits everywhere. The diameters cluster
 * around the values where the point count doubles, because there the chord error jumps from its
 * largest value to a small one.
 */
#include "compute/profiles/circle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compute/profiles/circle_directions.hpp"
#include "compute/profiles/predicates.hpp"
#include "platform/sha256.hpp"

namespace hv::profiles {
namespace {

TEST(CircleSampleCount, Table) {
  struct Case {
    std::uint64_t diameter;
    std::uint64_t n;
    std::uint32_t chord_error;
  };
  // The rows stand on both sides of a doubling. 5·8188723 = 40943615 is within 64²·9996 =
  // 40943616, while 5·8188724 = 40943620 is not and needs 128 points.
  const Case cases[] = {
      {20000, 32, 51},      // ⌈100000 / 2048⌉ + 2
      {2047180, 32, 5000},  // ⌊32·32·9996/5⌋: the largest diameter of 32 points
      {2047181, 64, 1252},  // one nanometre more doubles n
      {8188723, 64, 5000},  // ⌊64·64·9996/5⌋
      {8188724, 128, 1252},
      {0, 32, 2},
      {2000000000000, 32768, 4659},  // the largest admitted circle exceeds every section
      {std::numeric_limits<std::uint64_t>::max(), 134217728, 2562},
      // A negative diameter cast to 64 bits still terminates.
      {static_cast<std::uint64_t>(std::int64_t{-20000}), 134217728, 2562},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.diameter);
    EXPECT_EQ(circle_sample_count(c.diameter), c.n);
    EXPECT_EQ(chord_error_bound(c.diameter), c.chord_error);
  }
}

TEST(ChordErrorBound, NeverAbove5000) {
  for (std::uint64_t n = 32; n <= 32768; n *= 2) {
    const std::uint64_t top = n * n * 9996 / 5;  // the largest diameter served by n
    // The value top + 1 is already served by 2·n points, so each round covers the largest bound of
    // n and the drop that follows it.
    for (std::uint64_t d : {top - 1, top, top + 1}) {
      SCOPED_TRACE(d);
      EXPECT_LE(chord_error_bound(d), 5000u);
    }
  }
}

TEST(QuarterCircleDirections, BisectionByDivision) {
  const std::vector<Direction> dirs = quarter_circle_directions(8);
  ASSERT_EQ(dirs.size(), 9u);
  EXPECT_EQ(dirs[0], (Direction{1.0, 0.0}));
  EXPECT_EQ(dirs[8], (Direction{0.0, 1.0}));
  // The first bisection adds (1, 0) and (0, 1) to (1, 1), whose length is √2. The expected value
  // repeats the division, because multiplying by a reciprocal could differ in the last bit.
  const double length = std::sqrt(2.0);
  EXPECT_EQ(dirs[4], (Direction{1.0 / length, 1.0 / length}));
  // The eighth turn is the mirror of the others about the diagonal.
  for (std::size_t k = 0; k <= 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(dirs[k].x, dirs[8 - k].y);
  }
  // Entry 2 is the normalised sum of entries 0 and 4, each component divided by the length.
  const double sx = 1.0 + 1.0 / length, sy = 1.0 / length;
  const double l2 = std::sqrt(sx * sx + sy * sy);
  EXPECT_EQ(dirs[2], (Direction{sx / l2, sy / l2}));
}

TEST(SampleCircle, PinnedPoints) {
  struct Pin {
    std::uint64_t diameter;
    std::size_t index;
    Point2 point;
  };
  // Computed independently; the last rows are points that fell outside and were pulled in.
  const Pin pins[] = {
      {20000, 0, {10000, 0}},
      {20000, 1, {9807, 1950}},
      {20000, 4, {7071, 7071}},
      {20000, 13, {-8314, 5555}},
      {20001, 0, {10000, 0}},
      {20001, 5, {5555, 8315}},
      {2047181, 5, {902726, 482517}},
      {2047181, 40, {-723787, -723787}},
      {1999999999998, 1, {999999981615, 191747597}},
      {1999999999998, 2731, {865993444081, 500055351741}},
      {1999999999998, 20000, {-769103337644, -639124444863}},
      {1999999973582, 0, {999999986791, 0}},
      {1999999973582, 3083, {830295930835, 557322743856}},
      {1999999973582, 11275, {-557322743856, 830295930835}},
      {1999999973582, 5109, {557322743855, 830295930836}},
      {1999999973582, 21493, {-557322743855, -830295930836}},
      {1999999958081, 32605, {999511585719, -31249769510}},
  };
  for (const auto& pin : pins) {
    SCOPED_TRACE(::testing::Message() << pin.diameter << " [" << pin.index << "]");
    const std::vector<Point2> points = sample_circle(pin.diameter);
    ASSERT_LT(pin.index, points.size());
    EXPECT_EQ(points[pin.index], pin.point);
  }
}

TEST(SampleCircle, CountInsideAndQuarterTurn) {
  std::vector<std::uint64_t> diameters;
  for (std::uint64_t d = 20000; d < 20064; ++d) diameters.push_back(d);
  for (std::uint64_t n = 32; n <= 32768; n *= 2) {
    const std::uint64_t top = n * n * 9996 / 5;
    diameters.insert(diameters.end(), {top, top + 1});
  }
  diameters.insert(diameters.end(), {1999999973582, 1999999958081, 1999999999999, 2000000000000});
  for (const std::uint64_t d : diameters) {
    SCOPED_TRACE(d);
    const std::vector<Point2> points = sample_circle(d);
    const std::size_t n = circle_sample_count(d);
    ASSERT_EQ(points.size(), n);
    // The first direction is exactly (1, 0), so the point is the floored radius: an odd diameter
    // such as 20001 gives 10000.
    EXPECT_EQ(points[0], (Point2{static_cast<std::int64_t>(d / 2), 0}));
    const Int128 d2 = Int128{d} * Int128{d};
    // The results are gathered over the ring and reported once, since a ring can have tens of
    // thousands of points.
    bool inside = true, turned = true;
    for (std::size_t k = 0; k < n; ++k) {
      const Point2 p = points[k];
      inside &= 4 * (Int128{p.x} * p.x + Int128{p.y} * p.y) <= d2;
      // The index wraps around, so the last quarter is compared with the first and the turn is
      // checked through the full circle.
      turned &= points[(k + n / 4) % n] == Point2{-p.y, p.x};
    }
    EXPECT_TRUE(inside);
    EXPECT_TRUE(turned);
    EXPECT_GT(ring_twice_area(points), 0);
  }
}

// Every point of many circles against a reference script that applies the sampling rule on its
// own: one wrong rounding, pull or quarter anywhere in a ring changes its digest.
TEST(SampleCircle, MatchesTheReferenceScript) {
  std::vector<std::uint64_t> diameters;
  for (std::uint64_t d = 20000; d < 20016; ++d) diameters.push_back(d);
  for (std::uint64_t n = 32; n <= 32768; n *= 2) {
    const std::uint64_t top = n * n * 9996 / 5;
    diameters.insert(diameters.end(), {top, top + 1});
  }
  diameters.insert(diameters.end(), {1999999973582, 1999999958081, 1999999999998, 2000000000000});
  std::mt19937_64 rng(4110);
  // Drawing the logarithm uniformly spreads the diameters evenly over the orders of magnitude; a
  // uniform draw of the diameter itself would hardly ever give a small circle. The script reads
  // the same values from the file, so no expected result depends on what is drawn.
  std::uniform_real_distribution<double> exponent(std::log(2.0e4), std::log(2.0e12));
  for (int i = 0; i < 48; ++i) {
    diameters.push_back(static_cast<std::uint64_t>(std::exp(exponent(rng))) | (rng() & 1));
  }

  const std::string input = testing::TempDir() + "circle_samples_input.txt";
  {
    // The inner scope closes the stream, so everything is written out before the command reads the
    // file.
    std::ofstream file(input);
    for (const std::uint64_t d : diameters) file << d << "\n";
  }
  const std::string command =
      "/usr/bin/python3 " HV_TEST_DATA "/circle_samples.py < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> expected;
  char line[160];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    expected.push_back(text);
  }
  // pclose waits for the script and returns its status, so a script that cannot start or ends with
  // an error fails here. The pipe was read to its end before this.
  EXPECT_EQ(pclose(pipe), 0);
  std::remove(input.c_str());
  // Stops on a differing number of lines, because the loop below indexes both lists with the same
  // k.
  ASSERT_EQ(expected.size(), diameters.size());

  for (std::size_t k = 0; k < diameters.size(); ++k) {
    SCOPED_TRACE(diameters[k]);
    const std::vector<Point2> points = sample_circle(diameters[k]);
    std::string text;
    // The digest covers one line per point, x and y separated by a space, in ring order. This text
    // has to match the script's byte for byte.
    for (const Point2 p : points) text += std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    EXPECT_EQ(std::to_string(points.size()) + " " + platform::sha256_hex(text), expected[k]);
  }
}

// All vertices are at the origin, which makes no proper polygon but is enough here, where only the
// number of vertices is counted.
Contour polygon_of(std::size_t vertices) {
  return Contour{Polygon{std::vector<Point2>(vertices), std::vector<std::string>(vertices)}};
}

Contour circle_of(std::int64_t diameter) { return Contour{Circle{"c", {0, 0}, diameter}}; }

WireSlot slot_of(std::int64_t diameter) {
  return WireSlot{{End{"a", {0, 0}, "wa"}, End{"b", {100000, 0}, "wb"}}, {"s0", "s1"}, diameter};
}

TEST(BoundarySampleCount, ByShape) {
  EXPECT_EQ(boundary_sample_count(polygon_of(7)), 7u);
  EXPECT_EQ(boundary_sample_count(circle_of(20000)), 32u);
  EXPECT_EQ(boundary_sample_count(ProfileBoundary{circle_of(20000)}), 32u);
  EXPECT_EQ(boundary_sample_count(ProfileBoundary{slot_of(20000)}), 34u);
  // 2047181 is the first diameter with 64 points, and the slot adds 2.
  EXPECT_EQ(boundary_sample_count(ProfileBoundary{slot_of(2047181)}), 66u);
}

TEST(BoundarySampleCounts, RecordsTheFirstPositionOverBudget) {
  const Contour hole64 = circle_of(2047181);
  struct Case {
    const char* name;
    Contour outer;
    std::vector<Contour> holes;
    SampleCounts expected;
    // Rows that leave this out use the smaller budget of 4096.
    std::uint64_t budget = kSampleBudget;
  };
  // In the first row the total is 4000, then 4064, then 4128; only the last exceeds 4096, so
  // position 2 is recorded, the outer boundary being 0. A total equal to the budget is not over
  // it, as 4032 + 64 = 4096 shows.
  const Case cases[] = {
      {"crosses at the second hole", polygon_of(4000), {hole64, hole64}, {{4000, 64, 64}, 4128, 2}},
      {"outer alone over", polygon_of(4097), {}, {{4097}, 4097, 0}},
      {"a later hole keeps the first position", polygon_of(4097), {hole64}, {{4097, 64}, 4161, 0}},
      {"exactly the budget", polygon_of(4032), {hole64}, {{4032, 64}, 4096, std::nullopt}},
      // An outer circle of 8192 points is too large for 4096 and fits the many-holes budget.
      {"large circle, small budget", circle_of(100000000000), {}, {{8192}, 8192, 0}},
      {"large circle, many-holes budget",
       circle_of(100000000000),
       {hole64},
       {{8192, 64}, 8256, std::nullopt},
       kManySampleBudget},
      {"many-holes budget, exactly",
       polygon_of(32767 - 16384),
       {circle_of(500000000000)},
       {{32767 - 16384, 16384}, 32767, std::nullopt},
       kManySampleBudget},
      {"many-holes budget, one over",
       polygon_of(32768 - 16384),
       {circle_of(500000000000)},
       {{32768 - 16384, 16384}, 32768, 1},
       kManySampleBudget},
      // The largest admitted diameter needs 32768 points, beyond every budget.
      {"largest circle", circle_of(2000000000000), {}, {{32768}, 32768, 0}, kManySampleBudget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(boundary_sample_counts(c.outer, c.holes, c.budget), c.expected);
  }
  // The version 2 form counts slots with their two straight edges.
  const std::vector<ProfileBoundary> holes{ProfileBoundary{slot_of(20000)}};
  EXPECT_EQ(boundary_sample_counts(ProfileBoundary{polygon_of(4062)}, holes, kSampleBudget),
            (SampleCounts{{4062, 34}, 4096, std::nullopt}));
  EXPECT_EQ(boundary_sample_counts(ProfileBoundary{polygon_of(4063)}, holes, kSampleBudget),
            (SampleCounts{{4063, 34}, 4097, 1}));
}

}  // namespace
}  // namespace hv::profiles
