/*
 * Checks the corner geometry on small rings whose results can be worked out by hand, mostly the
 * rounding of radius 1 mm at corner (10, 0) mm of a 10 mm square. The first tests cover the convex
 * sense, the square itself and its meetings with segments, squares and circles. The later ones
 * sample the arc with append_corner_arc, feed it to arc_clear_of_circle, and check the rotation of
 * a ring to its least point.
 */
#include "compute/solids/internal/corner_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compute/profiles/predicates.hpp"
#include "compute/solids/testing/corner_testing.hpp"

namespace hv::solids::internal {
namespace {

// The tests use vertex 1, the corner (10, 0) mm. In the reversed ring the same corner is vertex 2.
std::vector<profiles::Point2> square_ccw() {
  return {{0, 0}, {10 * kMm, 0}, {10 * kMm, 10 * kMm}, {0, 10 * kMm}};
}

std::vector<profiles::Point2> reversed(std::vector<profiles::Point2> ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

TEST(CornerRounding, SenseFromMaterial) {
  const std::vector<profiles::Point2> l_shape = {
      {0, 0},       {10 * kMm, 0}, {10 * kMm, 4 * kMm}, {4 * kMm, 4 * kMm}, {4 * kMm, 10 * kMm},
      {0, 10 * kMm}};
  struct Case {
    const char* name;
    std::vector<profiles::Point2> ring;
    bool outline;
    // The expected sense for each vertex, in the order of this case's ring.
    std::vector<bool> convex;
  };
  // A square opening has material around it, so all its corners are concave in either direction.
  // The L has one inward corner, (4, 4) mm, at vertex 3; reversing six vertices moves it to 5 − 3
  // = 2.
  const Case cases[] = {
      {"outline ccw", square_ccw(), true, {true, true, true, true}},
      {"outline cw", reversed(square_ccw()), true, {true, true, true, true}},
      {"opening ccw", square_ccw(), false, {false, false, false, false}},
      {"opening cw", reversed(square_ccw()), false, {false, false, false, false}},
      {"L outline", l_shape, true, {true, true, true, false, true, true}},
      {"L outline cw", reversed(l_shape), true, {true, true, false, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t u = 0; u < c.ring.size(); ++u) {
      SCOPED_TRACE(u);
      EXPECT_TRUE(joins_axis_edges(corner_at(c.ring, u)));
      EXPECT_EQ(convex_from_material(c.ring, u, c.outline), c.convex[u]);
    }
  }
  // Only the corner at the origin joins two axis edges; at vertex 1 the leaving edge is slanted.
  const std::vector<profiles::Point2> slanted = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_FALSE(joins_axis_edges(corner_at(slanted, 1)));
  EXPECT_TRUE(joins_axis_edges(corner_at(slanted, 0)));
}

TEST(CornerRounding, SquareOfACorner) {
  // The corner (10, 0) mm of the square, reached from (0, 0) and left towards (10, 10), and the
  // same corner in the clockwise ring, where the tangent points exchange roles.
  const CornerSquare ccw = corner_square(corner_at(square_ccw(), 1), kMm);
  EXPECT_EQ(ccw, (CornerSquare{{10 * kMm, 0}, {9 * kMm, 0}, {9 * kMm, kMm}, {10 * kMm, kMm}, kMm}));
  const CornerSquare cw = corner_square(corner_at(reversed(square_ccw()), 2), kMm);
  EXPECT_EQ(cw, (CornerSquare{{10 * kMm, 0}, {10 * kMm, kMm}, {9 * kMm, kMm}, {9 * kMm, 0}, kMm}));
  // The corner lies at (1, −1) mm from the centre, so y is flipped and the corner itself maps to
  // (1, 1). The point (8, 3) is (−1, 2) away and maps to (−1, −2), behind the centre on both axes.
  EXPECT_EQ(towards_corner({10 * kMm, 0}, ccw.centre, ccw.corner), (profiles::Point2{kMm, kMm}));
  EXPECT_EQ(towards_corner({8 * kMm, 3 * kMm}, ccw.centre, ccw.corner),
            (profiles::Point2{-kMm, -2 * kMm}));
}

TEST(CornerRounding, SquareAgainstSegmentsAndSquares) {
  const CornerSquare sq = corner_square(corner_at(square_ccw(), 1), kMm);
  struct Case {
    const char* name;
    profiles::Point2 a;
    profiles::Point2 b;
    bool meets;
  };
  // The square covers x from 9 to 10 mm and y from 0 to 1 mm. The two misses run 1 nm outside a
  // side, which shows that the closed test has no tolerance.
  const Case cases[] = {
      {"through", {9'500'000, -kMm}, {9'500'000, 2 * kMm}, true},
      {"end inside", {9'500'000, 500'000}, {5 * kMm, 5 * kMm}, true},
      {"on the side start-centre", {9 * kMm, 500'000}, {8 * kMm, 500'000}, true},
      {"touching the centre", {9 * kMm, kMm}, {8 * kMm, 2 * kMm}, true},
      {"close outside", {8'999'999, 0}, {8'999'999, 2 * kMm}, false},
      {"above", {9 * kMm, 1'000'001}, {10 * kMm, 1'000'001}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(segment_meets_square(sq, c.a, c.b), c.meets);
    // Swapping the ends must not change the answer.
    EXPECT_EQ(segment_meets_square(sq, c.b, c.a), c.meets);
  }
  // Squares of two corners of a 2 mm edge with radius 1 mm touch at one point.
  const std::vector<profiles::Point2> narrow = {
      {0, 0}, {2 * kMm, 0}, {2 * kMm, 10 * kMm}, {0, 10 * kMm}};
  const CornerSquare left = corner_square(corner_at(narrow, 0), kMm);
  const CornerSquare right = corner_square(corner_at(narrow, 1), kMm);
  EXPECT_TRUE(squares_meet(left, right));
  // With equal radii the squares cover x from 0 to 1 mm and from 1 to 2 mm and share x = 1 mm.
  // Shortening one radius by 1 nm opens a gap of 1 nm, enough to part them.
  EXPECT_FALSE(squares_meet(left, corner_square(corner_at(narrow, 1), kMm - 1)));
}

TEST(CornerRounding, CircleOpeningAgainstAConvexSquare) {
  // Arc centre (9, 1) mm, corner (10, 0) mm, radius 1 mm.
  const CornerSquare sq = corner_square(corner_at(square_ccw(), 1), kMm);
  struct Case {
    const char* name;
    profiles::Point2 c;
    std::int64_t diameter;
    HoleCircle relation;
  };
  // In doubled millimetres the arc has radius 2. The first circle's centre is at (1.8, 1.8) from
  // the arc's centre, so its squared distance 6.48 exceeds (2 + 0.1)² = 4.41: beyond. The second
  // gives 3.92, between 1.8² = 3.24 and 2.2² = 4.84: crossing. The third gives 0.32, below 1.9² =
  // 3.61: clear. The last has its centre outside the square but is wide enough to reach in.
  const Case cases[] = {
      {"beyond the arc", {9'900'000, 100'000}, 100'000, HoleCircle::beyond},
      {"crossing the arc", {9'700'000, 300'000}, 200'000, HoleCircle::crossing},
      {"inside the arc's circle", {9'200'000, 800'000}, 100'000, HoleCircle::clear},
      {"behind the centre", {8'500'000, 1'500'000}, 100'000, HoleCircle::clear},
      {"outside the square", {10'200'000, 500'000}, 100'000, HoleCircle::clear},
      {"reaching the square from outside", {10'040'000, 500'000}, 100'000, HoleCircle::beyond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hole_circle_relation(sq, c.c, c.diameter), c.relation);
  }
}

TEST(RoundMesh, SampledArcRunsAlongTheRing) {
  struct Case {
    const char* name;
    std::vector<profiles::Point2> ring;
    std::size_t u;
    bool convex;
    std::int64_t radius;
    // Points appended for the corner: a quarter of the circle's samples plus the far tangent
    // point, so 32 samples give 9 and 64 give 17.
    std::size_t points;
  };
  const std::vector<profiles::Point2> l_shape = {
      {0, 0},       {10 * kMm, 0}, {10 * kMm, 4 * kMm}, {4 * kMm, 4 * kMm}, {4 * kMm, 10 * kMm},
      {0, 10 * kMm}};
  const Case cases[] = {
      {"convex ccw", square_ccw(), 1, true, kMm, 9},
      {"convex cw", reversed(square_ccw()), 2, true, kMm, 9},
      {"concave L", l_shape, 3, false, kMm, 9},
      {"largest radius of 32 samples", square_ccw(), 0, true, 1'023'590, 9},
      {"one more", square_ccw(), 0, true, 1'023'591, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CornerSquare sq = corner_square(corner_at(c.ring, c.u), c.radius);
    // The point already in the vector shows that the arc is appended and not written over; it
    // accounts for the extra one in the size and for the indices starting at 1.
    std::vector<profiles::Point2> arc = {{-1, -1}};
    ASSERT_TRUE(append_corner_arc(sq, c.convex, arc));
    ASSERT_EQ(arc.size(), c.points + 1);
    const int expected = c.convex ? 1 : -1;
    // A ring built counter-clockwise meets a convex corner's tangent points in the order of the
    // counter-clockwise ring.
    const bool forward = (profiles::cross_at(sq.centre, sq.start, sq.end) > 0) == c.convex;
    EXPECT_EQ(arc[1], forward ? sq.start : sq.end);
    EXPECT_EQ(arc.back(), forward ? sq.end : sq.start);
    // Starts after the earlier point, which is no part of the arc and need not turn with it.
    for (std::size_t i = 1; i + 2 < arc.size(); ++i) {
      const profiles::Int128 turn = profiles::cross_at(arc[i], arc[i + 1], arc[i + 2]);
      EXPECT_EQ((turn > 0) - (turn < 0), expected) << i;
    }
    for (std::size_t i = 1; i < arc.size(); ++i) {
      // The square is closed, so the tangent points on its sides count as held.
      EXPECT_TRUE(square_holds(sq, arc[i])) << i;
    }
  }
}

TEST(RoundMesh, ArcAgainstACircleOpening) {
  const CornerSquare sq = corner_square(corner_at(square_ccw(), 1), kMm);
  std::vector<profiles::Point2> arc;
  // The arc is built as convex, which gives the counter-clockwise run that arc_clear_of_circle
  // expects.
  ASSERT_TRUE(append_corner_arc(sq, true, arc));
  struct Case {
    const char* name;
    profiles::Point2 c;
    std::int64_t diameter;
    bool box_meets;
    bool clear;
  };
  // The second circle is well away from every segment and fails only because its centre is on the
  // corner's side of the arc. The third has its centre about a nanometre from the sample at 45
  // degrees, less than its radius of 5 nm. The last has its centre outside the square, so distance
  // alone decides.
  const Case cases[] = {
      {"well inside the arc", {9'300'000, 700'000}, 100'000, true, true},
      {"centre beyond the arc", {9'900'000, 100'000}, 100'000, true, false},
      {"touching a sample from inside", {9 * kMm + 707'106, 292'894}, 10, true, false},
      {"far inside", {5 * kMm, 5 * kMm}, 100'000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(circle_box_meets_square(sq, c.c, c.diameter), c.box_meets);
    EXPECT_EQ(arc_clear_of_circle(sq, arc, c.c, c.diameter), c.clear);
  }
}

TEST(RoundMesh, RingStartsAtItsLeastPoint) {
  std::vector<profiles::Point2> vertices = {{9, 9}, {5, 1}, {1, 7}, {1, 3}, {4, 4}};
  std::vector<std::string> ids = {"keep", "a", "b", "c", "d"};
  // From index 1 on, two points share the least x of 1 and the lower y picks (1, 3), two places
  // along. The range turns left by 2, and the ids with it, while the entry before it stays put.
  rotate_to_least(vertices, ids, 1);
  EXPECT_EQ(vertices, (std::vector<profiles::Point2>{{9, 9}, {1, 3}, {4, 4}, {5, 1}, {1, 7}}));
  EXPECT_EQ(ids, (std::vector<std::string>{"keep", "c", "d", "a", "b"}));
}

}  // namespace
}  // namespace hv::solids::internal
