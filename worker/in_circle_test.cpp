/*
 * Holds grid_in_circle_sign to two judges: signs written out in a table, and CGAL's exact
 * predicate on the same points. A Quad carries the four points to both, and both answer on one
 * scale of -1, 0 and 1. One test covers degenerate and widest inputs, one the spreads that must be
 * declined, and one random samples of circles.
 */
#include "worker/in_circle.hpp"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/point.hpp"

namespace hv::worker {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using profiles::Point2;

struct Quad {
  Point2 p, q, r, t;
};

std::optional<int> grid_sign(const Quad& c) { return grid_in_circle_sign(c.p, c.q, c.r, c.t); }

// The kernel's own exact predicate; every coordinate here is below 2^53, so the doubles hold it.
int plain_sign(const Quad& c) {
  const auto point = [](Point2 a) {
    return Kernel::Point_2(static_cast<double>(a.x), static_cast<double>(a.y));
  };
  // CGAL's Oriented_side has the values -1, 0 and 1, so the cast gives the sign with no mapping.
  return static_cast<int>(
      Kernel().side_of_oriented_circle_2_object()(point(c.p), point(c.q), point(c.r), point(c.t)));
}

constexpr auto kSpan = static_cast<std::int64_t>(kInCircleSpan);
// Well above 2^31, so cases at this distance are decided only because the spread is taken between
// the points and not from the origin.
constexpr std::int64_t kFar = 1000000000000;  // 10^12
constexpr std::int64_t kMid = (kSpan - 2) / 2;

TEST(GridInCircle, NearDegenerateCasesAgreeWithTheKernel) {
  struct Case {
    const char* name;
    Quad quad;
    int sign;
  };
  // The first case by hand: a = 2, b = 0, c = 4 and d = 4, so the determinant is 2 · 4 - 0 · 4 = 8
  // and the sign 1.
  const std::vector<Case> cases = {
      {"centre of the square's circle", {{0, 0}, {2, 0}, {2, 2}, {1, 1}}, 1},
      {"far outside", {{0, 0}, {2, 0}, {2, 2}, {10, 10}}, -1},
      {"the fourth corner: on the circle", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0},
      {"clockwise: the sign turns", {{0, 0}, {2, 2}, {2, 0}, {1, 1}}, -1},
      {"lattice points of radius 5, on it", {{5, 0}, {3, 4}, {-4, 3}, {0, -5}}, 0},
      {"lattice points of radius 5, 1 nm in", {{5, 0}, {3, 4}, {-4, 3}, {0, -4}}, 1},
      {"lattice points of radius 5, 1 nm out", {{5, 0}, {3, 4}, {-4, 3}, {0, -6}}, -1},
      {"collinear p, q, r", {{0, 0}, {1, 1}, {2, 2}, {5, -3}}, -1},
      {"collinear p, q, r with t on their line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0},
      {"t at p", {{0, 0}, {7, 1}, {3, 9}, {0, 0}}, 0},
      {"far from the origin, on the circle",
       {{kFar + 5, -kFar}, {kFar + 3, -kFar + 4}, {kFar - 4, -kFar + 3}, {kFar, -kFar - 5}},
       0},
      {"far from the origin, 1 nm in",
       {{kFar + 5, -kFar}, {kFar + 3, -kFar + 4}, {kFar - 4, -kFar + 3}, {kFar, -kFar - 4}},
       1},
      // A flat triangle over the widest span decided here, its circle huge: t 1 nm off the chord.
      {"widest span, t on the chord", {{0, 0}, {kSpan - 1, 0}, {kMid, 1}, {1, 0}}, 1},
      {"widest span, t above the chord's end",
       {{0, 0}, {kSpan - 1, 0}, {kMid, 1}, {kSpan - 1, 1}},
       -1},
      {"widest span on both axes",
       {{0, 0}, {kSpan - 1, 0}, {kSpan - 1, kSpan - 1}, {0, kSpan - 1}},
       0},
      {"widest span, the fourth corner 1 nm in",
       {{0, 0}, {kSpan - 1, 0}, {kSpan - 1, kSpan - 1}, {1, kSpan - 1}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the table itself, so a wrong expected sign shows apart from a wrong grid answer.
    EXPECT_EQ(plain_sign(c.quad), c.sign);
    // An empty optional equals no int, so a declined case fails here too.
    EXPECT_EQ(grid_sign(c.quad), c.sign);
  }
}

TEST(GridInCircle, DeclinesPointsSpreadTooFar) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int64_t>::max();
  // A spread of exactly kSpan, as in the first quad, is the smallest one declined. The last quad
  // spreads over 2^64 - 1, the most the unsigned difference can hold.
  const std::vector<Quad> declined = {
      {{0, 0}, {kSpan, 0}, {1, 1}, {2, 2}},
      {{0, -kSpan}, {1, 0}, {0, 1}, {1, 1}},
      {{0, 0}, {2, 0}, {2, 2}, {kLow, 1}},
      {{kHigh, 0}, {kLow, 0}, {2, 2}, {1, 1}},
  };
  for (const Quad& quad : declined) {
    EXPECT_EQ(grid_sign(quad), std::nullopt);
  }
}

// Samples of one circle are the points a cap asks about: four of them, the fourth moved by up to
// 1 nm on each axis, far from the origin, each answered as the kernel answers.
TEST(GridInCircle, SamplesOfACircleAgreeWithTheKernel) {
  std::mt19937_64 rng(2031);
  int decided = 0;
  // 2000000000 is below 2^31 = 2147483648, so the first three circles are decided in all 400
  // rounds, 1200 in total. 4000000000 is above it, and its quads count when their points happen to
  // lie close.
  for (const std::uint64_t diameter : {1000000ULL, 20000000ULL, 2000000000ULL, 4000000000ULL}) {
    SCOPED_TRACE(diameter);
    const std::vector<Point2> samples = profiles::sample_circle(diameter);
    std::uniform_int_distribution<std::size_t> pick(0, samples.size() - 1);
    std::uniform_int_distribution<std::int64_t> nudge(-1, 1);
    // The kFar shift is the same for all four points, so it leaves the true determinant unchanged.
    const auto moved = [](Point2 a, std::int64_t dx, std::int64_t dy) {
      return Point2{a.x + kFar / 2 + dx, a.y - kFar / 3 + dy};
    };
    for (int round = 0; round < 400; ++round) {
      const Quad quad{moved(samples[pick(rng)], 0, 0), moved(samples[pick(rng)], 0, 0),
                      moved(samples[pick(rng)], 0, 0),
                      moved(samples[pick(rng)], nudge(rng), nudge(rng))};
      const auto sign = grid_sign(quad);
      // Declined rounds are skipped, so decided is counted to show that the comparison did run.
      if (!sign) continue;
      ++decided;
      EXPECT_EQ(*sign, plain_sign(quad));
    }
  }
  // Only the widest circle spans more than is decided here.
  EXPECT_GE(decided, 1200);
}

}  // namespace
}  // namespace hv::worker
