/*
 * Checks the exact path questions on small shapes whose answers can be worked out by hand:
 * orientation, turns at vertices, point location, bounding box, arc tangents and the major-arc
 * test. Paths come from polygon and RingBuilder, where an arc takes its end point, its centre in
 * half nanometres and its clockwise flag; path() closes the ring and path(false) leaves it open.
 * The larger tests are tables whose rows run under SCOPED_TRACE, so a failure names its row. The
 * tests share no mutable state and can run in any order.
 */
#include "curves/extrema.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/testing/test_rings.hpp"

namespace hv::curves {
namespace {

using internal::polygon;
using internal::RingBuilder;

// Base length of the circular cases, in nanometres. About the origin, points such as (1000, 0) and
// (0, -1000) lie exactly on the circle, so their coordinates need no rounding.
constexpr std::int64_t kR = 1000;

TEST(RingOrientation, Table) {
  struct Case {
    const char* name;
    CurvePath path;
    // A plain bool is the clockwise flag. The failing rows hold a whole OrientationError, so the
    // edge index is compared as well as the code.
    std::expected<bool, OrientationError> want;
  };
  const std::vector<Case> cases = [] {
    std::vector<Case> c;
    c.push_back(
        {"counter-clockwise square", polygon("s", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}), false});
    c.push_back({"clockwise square", polygon("s", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}), true});
    // Split at (r, 0) and (-r, 0): the tangents at the rightmost vertex are parallel and
    // vertical, so the outgoing direction decides.
    c.push_back(
        {"two half circles, counter-clockwise",
         RingBuilder("c", {kR, 0}).arc({-kR, 0}, {0, 0}, false).arc({kR, 0}, {0, 0}, false).path(),
         false});
    // Same two vertices with the sense reversed: at (1000, 0) the radius vector turned clockwise
    // points to (0, -1000), so the path leaves downwards and the flag is true.
    c.push_back(
        {"two half circles, clockwise",
         RingBuilder("c", {kR, 0}).arc({-kR, 0}, {0, 0}, true).arc({kR, 0}, {0, 0}, true).path(),
         true});
    // The rightmost point (r, 0) lies inside the arc; the vertices are all at x = 0.
    c.push_back({"rightmost inside a counter-clockwise arc",
                 RingBuilder("d", {0, kR}).line({0, -kR}).arc({0, kR}, {0, 0}, false).path(),
                 false});
    // The line now runs up the y axis and the arc comes back down through (1000, 0), which is
    // travel downwards at the extreme.
    c.push_back({"rightmost inside a clockwise arc",
                 RingBuilder("d", {0, -kR}).line({0, kR}).arc({0, -kR}, {0, 0}, true).path(),
                 true});
    // The first arc is a clockwise notch on the left; the extreme lies in the second arc.
    c.push_back({"first arc not the extreme one",
                 RingBuilder("n", {-kR, kR})
                     .arc({-kR, -kR}, {-4 * kR, 0}, true)
                     .line({0, -kR})
                     .arc({0, kR}, {0, 0}, false)
                     .line({-kR, kR})
                     .path(),
                 false});
    // The straight vertex in the middle of the right side comes first in edge order.
    c.push_back({"straight rightmost vertex first",
                 polygon("r", {{10, 5}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}), false});
    // The path leaves (10, 5) downwards towards (10, 0). Both neighbours share x = 10, so only the
    // direction along the side can decide.
    c.push_back({"straight rightmost vertex first, clockwise",
                 polygon("r", {{10, 5}, {10, 0}, {0, 0}, {0, 10}, {10, 10}}), true});
    // A line followed by an arc that leaves the shared vertex backwards along it: a cusp at
    // the end of edge 1.
    c.push_back({"cusp",
                 RingBuilder("k", {0, 10})
                     .line({0, 0})
                     .line({10, 0})
                     .arc({10, 10}, {20, 10}, true)
                     .line({0, 10})
                     .path(),
                 std::unexpected(OrientationError{OrientationErrorKind::turns_back, 1})});
    // The same cusp without the closing line. The open path must be reported first, with `edge`
    // left at 0 and not at the cusp's 1.
    c.push_back({"open path with a cusp",
                 RingBuilder("k", {0, 10})
                     .line({0, 0})
                     .line({10, 0})
                     .arc({10, 10}, {20, 10}, true)
                     .path(false),
                 std::unexpected(OrientationError{OrientationErrorKind::not_closed, 0})});
    return c;
  }();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ring_orientation(c.path), c.want);
  }
}

TEST(RingOrientation, MirrorAndReversalFlip) {
  // The same rings mirrored in x (reversing the sense of travel) give the opposite flag, and so
  // does travelling them backwards.
  const auto ring = [](std::int64_t sx, bool backwards) {
    // Mirroring and reversing each flip the arc's sense, so together they cancel: sx = -1
    // travelled backwards gives a counter-clockwise arc again. Without this the arc would bulge
    // into the ring instead of out of it.
    const bool cw = (sx < 0) != backwards;
    if (!backwards) {
      return RingBuilder("m", {0, 0})
          .line({sx * 4 * kR, 0})
          .arc({sx * 4 * kR, 2 * kR}, {sx * 8 * kR, 2 * kR}, cw)
          .line({0, 2 * kR})
          .line({0, 0})
          .path();
    }
    // Backwards, the arc swaps its end points but keeps its centre (4000·sx, 1000). Unmirrored,
    // the greatest x, 5000, lies inside the arc; mirrored, it is the straight side at x = 0, so
    // both ways of deciding are exercised.
    return RingBuilder("m", {0, 0})
        .line({0, 2 * kR})
        .line({sx * 4 * kR, 2 * kR})
        .arc({sx * 4 * kR, 0}, {sx * 8 * kR, 2 * kR}, cw)
        .line({0, 0})
        .path();
  };
  EXPECT_EQ(ring_orientation(ring(1, false)), false);
  EXPECT_EQ(ring_orientation(ring(-1, false)), true);
  EXPECT_EQ(ring_orientation(ring(1, true)), true);
  EXPECT_EQ(ring_orientation(ring(-1, true)), false);
}

TEST(JunctionTurn, Kinds) {
  const CurvePath rect = polygon("r", {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}});
  EXPECT_EQ(junction_turn(rect, 0), JunctionTurn::turns);
  EXPECT_EQ(junction_turn(rect, 1), JunctionTurn::straight);
  EXPECT_EQ(junction_turn(rect, 4), JunctionTurn::turns);  // the closing vertex
  // Five edges have the indices 0 to 4, so 5 is the first index past the end.
  EXPECT_EQ(junction_turn(rect, 5), JunctionTurn::no_junction);
  // A line continued smoothly by an arc is straight; the last edge of an open path has none.
  const CurvePath open =
      RingBuilder("o", {0, 0}).line({10, 0}).arc({10, 10}, {20, 10}, false).path(false);
  // At (10, 0) the radius vector from the centre (10, 5) is (0, -5); turned counter-clockwise it
  // points along (1, 0), the line's own direction. The clockwise arc would reverse here.
  EXPECT_EQ(junction_turn(open, 0), JunctionTurn::straight);
  EXPECT_EQ(junction_turn(open, 1), JunctionTurn::no_junction);
}

TEST(PointInPath, Table) {
  const CurvePath square = polygon("s", {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const CurvePath clockwise = polygon("s", {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  const CurvePath open = RingBuilder("o", {0, 0}).line({10, 0}).line({10, 10}).path(false);
  // Closed but without edges, so the answer has to be outside and not not_closed.
  const CurvePath empty{{}, {}, true};
  using Kind = PointLocation::Kind;
  struct Case {
    const char* name;
    const CurvePath* path;
    // In half nanometres, while the paths are in whole ones: {10, 10} is the point (5, 5), the
    // middle of the square.
    Pair64 p;
    std::expected<PointLocation, LocationError> want;
  };
  // {20, 7} is (10, 3.5) on the right side, and {21, 7} is half a nanometre beyond it. The corner
  // {20, 20} ends edge 1 and starts edge 2, and the lower index is expected. The open-path row
  // also has x out of range, which fixes the order of the two checks.
  const Case cases[] = {
      {"inside", &square, {10, 10}, PointLocation{Kind::inside, 0, false}},
      {"inside, clockwise", &clockwise, {10, 10}, PointLocation{Kind::inside, 0, true}},
      {"outside", &square, {-1, 10}, PointLocation{}},
      {"on edge 1", &square, {20, 7}, PointLocation{Kind::on_edge, 1, false}},
      {"half-nanometre off edge 1", &square, {21, 7}, PointLocation{}},
      {"vertex: first edge holding it", &square, {20, 20}, PointLocation{Kind::on_edge, 1, false}},
      {"vertex of the closing pair", &square, {0, 0}, PointLocation{Kind::on_edge, 0, false}},
      {"x out of range", &square, {2000000000001, 0}, std::unexpected(LocationError::out_of_range)},
      {"y out of range",
       &square,
       {0, -2000000000001},
       std::unexpected(LocationError::out_of_range)},
      {"at the range limit", &square, {2000000000000, 0}, PointLocation{}},
      {"open path", &open, {2000000000001, 0}, std::unexpected(LocationError::not_closed)},
      {"closed path without edges", &empty, {0, 0}, PointLocation{}},
      {"without edges, out of range",
       &empty,
       {0, 2000000000001},
       std::unexpected(LocationError::out_of_range)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(point_in_path(*c.path, c.p), c.want);
  }
}

TEST(PathExactBox, ArcExtremesAreExact) {
  const CurvePath disc =
      RingBuilder("c", {kR, 0}).arc({-kR, 0}, {0, 0}, false).arc({kR, 0}, {0, 0}, false).path();
  // The vertices are (1000, 0) and (-1000, 0), so the extremes in y are reached only inside the
  // arcs; a box of end points would have no height.
  const ExactBox box = path_exact_box(disc);
  EXPECT_TRUE(exact_eq(box.min_x, nm_coord(-kR)));
  EXPECT_TRUE(exact_eq(box.max_x, nm_coord(kR)));
  EXPECT_TRUE(exact_eq(box.min_y, nm_coord(-kR)));
  EXPECT_TRUE(exact_eq(box.max_y, nm_coord(kR)));
  // A half disc about (1/2, 1/2) bulging to the upper left: its left and top extremes are
  // (1 ∓ √2) / 2, off every grid; the other two sides are its end points.
  const CurvePath lens = RingBuilder("l", {0, 0}).arc({1, 1}, {1, 1}, true).line({0, 0}).path();
  // The two surd values differ only in the last number: -1 for (1 − √2)/2, about -0.207, and 1 for
  // (1 + √2)/2, about 1.207.
  const ExactBox half = path_exact_box(lens);
  EXPECT_TRUE(exact_eq(half.min_x, ExactCoord{2, 1, 2, -1}));
  EXPECT_TRUE(exact_eq(half.max_y, ExactCoord{2, 1, 2, 1}));
  EXPECT_TRUE(exact_eq(half.max_x, nm_coord(1)));
  EXPECT_TRUE(exact_eq(half.min_y, nm_coord(0)));
}

TEST(ArcTangent, DirectionsInLowestTerms) {
  // The arc is copied out because the path is a temporary that ends with this statement; a pointer
  // or reference into it would dangle.
  const ArcEdge ccw =
      *RingBuilder("a", {5 * kR, 0}).arc({0, 5 * kR}, {0, 0}, false).path(false).edges[0].arc();
  const ArcEdge cw =
      *RingBuilder("a", {5 * kR, 0}).arc({0, -5 * kR}, {0, 0}, true).path(false).edges[0].arc();
  EXPECT_EQ(arc_tangent(ccw, {5 * kR, 0}), (Pair128{0, 1}));
  EXPECT_EQ(arc_tangent(cw, {5 * kR, 0}), (Pair128{0, -1}));
  // The radius vector (3000, 4000) turned counter-clockwise is (-4000, 3000), which reduces to
  // (-4, 3). Clockwise, (3000, -4000) becomes (-4000, -3000).
  EXPECT_EQ(arc_tangent(ccw, {3 * kR, 4 * kR}), (Pair128{-4, 3}));
  EXPECT_EQ(arc_tangent(cw, {3 * kR, -4 * kR}), (Pair128{-4, -3}));
  EXPECT_EQ(arc_start_tangent(ccw), (Pair128{0, 1}));
  EXPECT_EQ(arc_end_tangent(ccw), (Pair128{-1, 0}));
  EXPECT_EQ(arc_end_tangent(cw), (Pair128{-1, 0}));
}

TEST(ArcIsMajor, Table) {
  struct Case {
    const char* name;
    Pair64 end;
    bool clockwise;
    bool want;
  };
  // The arcs start at (1000, 0) about the origin, so end and sense fix the sweep: ending at (0,
  // -1000) is 270 degrees counter-clockwise but 90 clockwise. Half turns are tried both ways
  // because exactly 180 degrees must not count as major.
  const Case cases[] = {
      {"quarter", {0, kR}, false, false},
      {"half", {-kR, 0}, false, false},
      {"half, clockwise", {-kR, 0}, true, false},
      {"three quarters", {0, -kR}, false, true},
      {"three quarters, clockwise", {0, kR}, true, true},
      {"quarter, clockwise", {0, -kR}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CurvePath p = RingBuilder("a", {kR, 0}).arc(c.end, {0, 0}, c.clockwise).path(false);
    EXPECT_EQ(arc_is_major(*p.edges[0].arc()), c.want);
  }
}

}  // namespace
}  // namespace hv::curves
