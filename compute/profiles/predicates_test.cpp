/*
 * Checks the exact predicates on segments and rings in two ways. Tables of small cases fix the
 * answers at touches, folds, gaps and empty rings, and their numbers can be followed by hand. The
 * last test then draws 20000 sets of points, many with coordinates close to ±10^12, and compares
 * three predicates with slow GMP arithmetic that cannot round or overflow. The oracles share only
 * the integer conversions with each other and call none of the predicates, so a mistake in a
 * predicate cannot hide in its own expected value.
 */
#include "compute/profiles/predicates.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "curves/bigint.hpp"

namespace hv::profiles {
namespace {

using Ring = std::vector<Point2>;

// Both overloads turn fixed-width integers into GMP integers, so sums and products built from them
// grow as needed and cannot overflow.
mpz_class big(Int128 v) { return curves::bigint_from_i128(v); }

mpz_class big(std::int64_t v) { return curves::bigint_from_i64(v); }

// The tests compare whole ProfileError values, so a result must also have `c` and `contour` at 0
// to match.
ProfileError ring_error(ProfileErrorKind kind, std::uint32_t a = 0, std::uint32_t b = 0) {
  return {.kind = kind, .a = a, .b = b, .c = 0, .contour = 0};
}

TEST(ValidateRing, Table) {
  struct Case {
    const char* name;
    Ring ring;
    // Empty for a ring that must be accepted.
    std::optional<ProfileError> error;
  };
  using K = ProfileErrorKind;
  // Short rings follow from the closing edge: one point is its own successor, hence
  // repeated_vertex 0, and with two points edge 1 runs back over edge 0. The bow tie's signed area
  // is also 0 (−100 + 100), so its row fixes that a crossing is reported ahead of zero_area. With
  // three collinear points, edge 2 returns from (10,0) over edge 1, hence 1 and 2.
  const Case cases[] = {
      {"counter-clockwise square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, std::nullopt},
      {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, std::nullopt},
      {"folds back at (10,0)", {{0, 0}, {10, 0}, {5, 0}, {5, 5}}, ring_error(K::crossing, 0, 1)},
      {"straight continuation", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, std::nullopt},
      {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, ring_error(K::crossing, 0, 2)},
      {"three collinear points", {{0, 0}, {5, 0}, {10, 0}}, ring_error(K::crossing, 1, 2)},
      {"repeated first corner",
       {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
       ring_error(K::repeated_vertex, 0)},
      // A later repeat is met first by the pair test: the edges on either side of the
      // zero-length edge share its point.
      {"repeated later corner",
       {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}},
       ring_error(K::crossing, 1, 3)},
      {"repeated through the closing edge",
       {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
       ring_error(K::crossing, 0, 2)},
      {"no points", {}, ring_error(K::zero_area)},
      {"one point", {{3, 4}}, ring_error(K::repeated_vertex, 0)},
      {"two points", {{0, 0}, {1, 0}}, ring_error(K::crossing, 0, 1)},
      // Edge 0 and edge 2 touch only at (5,0), a T-junction on a later edge.
      {"vertex on a far edge",
       {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}},
       ring_error(K::crossing, 0, 2)},
      {"pinched at a shared vertex",
       {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}},
       ring_error(K::crossing, 1, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = validate_ring(c.ring);
    if (c.error) {
      // Must be an ASSERT: error() may be read only when the result holds no value. A failure here
      // ends the whole table, not just this row.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
}

TEST(RingTwiceArea, SignFollowsTurn) {
  // The 10 by 10 square has area 100, so its doubled area is 200, negative when the ring runs
  // clockwise.
  EXPECT_EQ(big(ring_twice_area(Ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}})), -200);
  EXPECT_EQ(big(ring_twice_area(Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}})), 200);
  EXPECT_EQ(big(ring_twice_area(Ring{})), 0);
  // The square has sides of 2·10^12, so its doubled area is 8·10^24. That is far beyond 64 bits
  // (about 9.2·10^18), so the sum needs the wide type, and the expected value is written as a
  // string because no integer literal is that large.
  const std::int64_t m = 1000000000000;
  EXPECT_EQ(big(ring_twice_area(Ring{{-m, -m}, {m, -m}, {m, m}, {-m, m}})),
            mpz_class("8000000000000000000000000"));
}

TEST(SegmentsIntersect, Table) {
  struct Case {
    const char* name;
    Point2 a, b, c, d;
    bool meet;
  };
  // Segments are closed, so sharing one end point counts as meeting. In "extents overlap, apart"
  // the boxes share x 6 to 10 and y 0 to 3, yet both ends of the second segment lie below the
  // diagonal, so a box test alone would answer wrongly. In the collinear gap rows every cross
  // product is 0 and only the extents tell the segments apart.
  const Case cases[] = {
      {"proper crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
      {"end touch", {0, 0}, {10, 0}, {10, 0}, {10, 5}, true},
      {"T-junction", {0, 0}, {10, 0}, {5, 0}, {5, 7}, true},
      {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, true},
      {"collinear contained", {0, 0}, {10, 0}, {3, 0}, {4, 0}, true},
      {"collinear gap", {0, 0}, {10, 0}, {11, 0}, {20, 0}, false},
      {"collinear diagonal gap", {0, 0}, {2, 2}, {3, 3}, {5, 5}, false},
      {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
      {"extents overlap, apart", {0, 0}, {10, 10}, {6, 0}, {10, 3}, false},
      {"extents touch, apart", {0, 0}, {10, 10}, {10, 0}, {12, -1}, false},
      {"degenerate on segment", {0, 0}, {10, 0}, {4, 0}, {4, 0}, true},
      {"degenerate off segment", {0, 0}, {10, 0}, {4, 1}, {4, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer may not depend on which segment comes first or on the direction of either, so
    // each row is asked three ways.
    EXPECT_EQ(segments_intersect(c.a, c.b, c.c, c.d), c.meet);
    EXPECT_EQ(segments_intersect(c.c, c.d, c.a, c.b), c.meet);
    EXPECT_EQ(segments_intersect(c.b, c.a, c.d, c.c), c.meet);
  }
}

TEST(CmpPointSegmentDistance, Table) {
  struct Case {
    const char* name;
    Point2 a, b, p;
    std::int64_t r;
    // How the distance compares with r: a distance of 10 is `less` than 11.
    Ordering expected;
  };
  // In the diagonal row the nearest point to (0,4) is (2,2), at squared distance 8. That is below
  // 3² = 9, so the answer is `less` although the distance is no whole number.
  const Case cases[] = {
      {"degenerate segment, equal", {0, 0}, {0, 0}, {0, 10}, 10, Ordering::equal},
      {"degenerate segment, less", {0, 0}, {0, 0}, {0, 10}, 11, Ordering::less},
      {"degenerate segment, greater", {0, 0}, {0, 0}, {0, 10}, 9, Ordering::greater},
      {"negative length squares the same", {0, 0}, {0, 0}, {0, 10}, -10, Ordering::equal},
      // The line through a–b passes at 4, the end b at 5.
      {"beyond b measures to b", {0, 0}, {10, 0}, {13, 4}, 5, Ordering::equal},
      {"beyond b, not the line", {0, 0}, {10, 0}, {13, 4}, 4, Ordering::greater},
      {"before a measures to a", {0, 0}, {10, 0}, {-3, -4}, 5, Ordering::equal},
      {"interior uses the line", {0, 0}, {10, 0}, {5, 3}, 3, Ordering::equal},
      {"interior, diagonal segment", {0, 0}, {4, 4}, {0, 4}, 3, Ordering::less},
      {"on the segment", {0, 0}, {10, 0}, {7, 0}, 0, Ordering::equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cmp_point_segment_distance(c.a, c.b, c.p, c.r), c.expected);
  }
}

TEST(RingMeetsCircle, FirstReachingEdgeAndInnerSkip) {
  // A square of side 20 about the origin; edges 0 bottom, 1 right, 2 top, 3 left.
  const Ring square{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
  struct Case {
    const char* name;
    Point2 center;
    // Both in half nanometres: r = 10 reaches 5 nm, so from (15,0) the circle just touches the
    // side x = 10, and from (16,0) it stops at 11.
    std::int64_t r, s;
    // The lowest index among the edges the circle reaches, or empty when it reaches none. Edges
    // wholly within r − s do not count as reached.
    std::optional<std::size_t> edge;
  };
  const Case cases[] = {
      // Radius 20 half-nm is 10 nm: the circle touches all four sides; the first is reported.
      {"tangent inside", {0, 0}, 20, 0, 0},
      {"inside, short of the sides", {0, 0}, 19, 0, std::nullopt},
      // Corners lie sqrt(200) ≈ 14.1 nm away; a circle of 15 nm holds the whole square.
      {"square inside the circle", {0, 0}, 30, 0, std::nullopt},
      // With a margin of 1 nm the corners no longer lie within r − s, so the sides count.
      {"square inside, within the margin", {0, 0}, 30, 2, 0},
      {"touches the right side from outside", {15, 0}, 10, 0, 1},
      {"apart to the right", {16, 0}, 10, 0, std::nullopt},
      {"crosses the top", {0, 12}, 10, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ring_meets_circle(square, c.center, c.r, c.s), c.edge);
  }
}

TEST(Convexity, StrictlyConvexAndInside) {
  const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // An empty ring has no turn that could fail and passes, while one or two points do not.
  EXPECT_TRUE(is_strictly_convex(Ring{}));
  EXPECT_FALSE(is_strictly_convex(Ring{{0, 0}}));
  EXPECT_FALSE(is_strictly_convex(Ring{{0, 0}, {1, 0}}));
  EXPECT_TRUE(is_strictly_convex(square));
  // The turn at (5,0) is straight, which strict convexity refuses. The next ring is the same
  // square run clockwise: a convex shape, but every turn goes right, so the check also demands
  // counter-clockwise order.
  EXPECT_FALSE(is_strictly_convex(Ring{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_FALSE(is_strictly_convex(Ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));

  struct Case {
    const char* name;
    Point2 q;
    bool inside;
  };
  // Inside is strict, so corners and points on edges answer false. The apex is vertex 0, and (3,3)
  // lies on the diagonal from it to (10,10), where two wedges of the fan meet; such a point is
  // still interior. The first and last edges bound the fan and get rows of their own.
  const Case cases[] = {
      {"centre", {5, 5}, true},          {"on the apex diagonal", {3, 3}, true},
      {"near the apex", {1, 1}, true},   {"vertex", {10, 10}, false},
      {"apex", {0, 0}, false},           {"mid-edge", {10, 5}, false},
      {"mid first edge", {5, 0}, false}, {"mid last edge", {0, 5}, false},
      {"outside", {11, 5}, false},       {"behind the apex", {-1, -1}, false},
  };
  // A hexagon shows the wedge search beyond a single split.
  const Ring hexagon{{0, 0}, {10, 0}, {15, 8}, {10, 16}, {0, 16}, {-5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(point_strictly_inside_convex(square, c.q), c.inside);
  }
  // Points one unit from the side corners: (14,8) is inside beside the corner (15,8). At height 9
  // the left side runs at x = −4.375, so (−5,9) is outside.
  EXPECT_TRUE(point_strictly_inside_convex(hexagon, {14, 8}));
  EXPECT_FALSE(point_strictly_inside_convex(hexagon, {15, 8}));
  EXPECT_FALSE(point_strictly_inside_convex(hexagon, {-5, 9}));
  EXPECT_TRUE(point_strictly_inside_convex(hexagon, {-4, 8}));
}

// Independent oracles in exact rationals: the parametric intersection of two segments and the
// squared distance to the nearest point of a segment.
bool oracle_intersect(Point2 a, Point2 b, Point2 c, Point2 d) {
  const mpq_class ax = big(a.x), ay = big(a.y), bx = big(b.x), by = big(b.y);
  const mpq_class cx = big(c.x), cy = big(c.y), dx = big(d.x), dy = big(d.y);
  const mpq_class rx = bx - ax, ry = by - ay, sx = dx - cx, sy = dy - cy;
  // The cross product of the two directions; 0 when they are parallel or when a segment has no
  // length.
  const mpq_class denom = rx * sy - ry * sx;
  const mpq_class qpx = cx - ax, qpy = cy - ay;
  if (denom != 0) {
    // Solves a + t·r = c + u·s; the segments meet when both parameters lie in 0 to 1, ends
    // included. For (0,0)–(10,10) and (0,10)–(10,0), denom is −200 and both numerators are −100,
    // so t = u = 1/2.
    const mpq_class t = (qpx * sy - qpy * sx) / denom;
    const mpq_class u = (qpx * ry - qpy * rx) / denom;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
  }
  // On the line and within the box of the ends. For a segment of no length the cross product is 0
  // anywhere, but the box shrinks to the point, so the answer still holds.
  const auto on_segment = [](const mpq_class& px, const mpq_class& py, const mpq_class& x0,
                             const mpq_class& y0, const mpq_class& x1, const mpq_class& y1) {
    return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0) == 0 && px >= std::min(x0, x1) &&
           px <= std::max(x0, x1) && py >= std::min(y0, y1) && py <= std::max(y0, y1);
  };
  // Must come before the parallel test: with r zero, that cross product is 0 wherever c lies, and
  // a point off the line would pass as collinear.
  if (rx == 0 && ry == 0) return on_segment(ax, ay, cx, cy, dx, dy);
  if (sx == 0 && sy == 0) return on_segment(cx, cy, ax, ay, bx, by);
  if (qpx * ry - qpy * rx != 0) return false;  // parallel lines apart
  // Collinear: project both segments on the dominant axis of the line.
  const bool use_x = abs(rx) + abs(sx) >= abs(ry) + abs(sy);
  // On a vertical line all x values are equal and any two segments would seem to overlap, so the
  // axis with the larger extent is used.
  mpq_class a0 = use_x ? ax : ay, a1 = use_x ? bx : by;
  mpq_class c0 = use_x ? cx : cy, c1 = use_x ? dx : dy;
  if (a0 > a1) swap(a0, a1);
  if (c0 > c1) swap(c0, c1);
  // Apart only when one ends strictly before the other starts: 0 to 10 and 10 to 20 still meet.
  return !(a1 < c0 || c1 < a0);
}

// Projects p on the line, clamps the parameter to the segment and measures to that point. For
// (0,0)–(10,0) and p = (13,4), t is 1.3, clamped to 1, and the result is 9 + 16 = 25. The distance
// stays squared because a root would leave the rationals.
mpq_class oracle_distance2(Point2 a, Point2 b, Point2 p) {
  const mpq_class ax = big(a.x), ay = big(a.y), bx = big(b.x), by = big(b.y);
  const mpq_class px = big(p.x), py = big(p.y);
  const mpq_class dx = bx - ax, dy = by - ay;
  const mpq_class len2 = dx * dx + dy * dy;
  mpq_class t = 0;
  // A segment of no length keeps t = 0, which avoids dividing by 0 and measures to a.
  if (len2 != 0) t = ((px - ax) * dx + (py - ay) * dy) / len2;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  const mpq_class ex = ax + t * dx - px, ey = ay + t * dy - py;
  return ex * ex + ey * ey;
}

TEST(Predicates, AgreeWithExactOracleNearTheLimits) {
  // The fixed seed makes a failure repeat with the same standard library; the distributions may
  // draw differently in another.
  std::mt19937_64 rng(20240611);
  const std::int64_t m = 1000000000000;
  std::uniform_int_distribution<std::int64_t> coord(-m, m);
  std::uniform_int_distribution<std::int64_t> near_edge(0, 1000);
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<std::int64_t> small(-3, 3);
  const auto edge_coord = [&] {
    const std::int64_t v = m - near_edge(rng);
    return pick(rng) & 1 ? v : -v;
  };
  // Points anywhere, and points hugging the sides and corners of the range.
  const auto point = [&]() -> Point2 {
    switch (pick(rng)) {
      case 0:
        // Braced lists are evaluated left to right, so x is always drawn before y.
        return {coord(rng), coord(rng)};
      case 1:
        return {edge_coord(), coord(rng)};
      case 2:
        return {coord(rng), edge_coord()};
      default:
        return {edge_coord(), edge_coord()};
    }
  };
  int meets = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    const Point2 a = point();
    Point2 b = point(), c = point(), d = point();
    if (iter % 2 == 0) {
      // Near-collinear pairs: b, c and d on one line through a, c and d nudged now and then.
      const std::int64_t gx = (b.x - a.x) / 1024, gy = (b.y - a.y) / 1024;
      const auto on_line = [&](std::int64_t t) { return Point2{a.x + gx * t, a.y + gy * t}; };
      // The division by 1024 truncates, so b is moved to step 1024 of the grid to lie exactly on
      // the line with c and d.
      b = on_line(1024);
      // c falls on steps −900 to 900 and d on 124 to 1924, while a and b sit at 0 and 1024.
      // Without a nudge the two segments therefore always overlap, which yields 5000 meeting
      // pairs.
      c = on_line(small(rng) * 300);
      d = on_line(small(rng) * 300 + 1024);
      if (iter % 4 == 0) c.x += small(rng);
      // Every eighth iteration is also a fourth one, so d is nudged only together with c, each by
      // at most 3.
      if (iter % 8 == 0) d.y += small(rng);
    }
    const bool expected = oracle_intersect(a, b, c, d);
    ASSERT_EQ(segments_intersect(a, b, c, d), expected)
        << a.x << "," << a.y << " " << b.x << "," << b.y << " " << c.x << "," << c.y << " " << d.x
        << "," << d.y;
    meets += expected;

    const Point2 p = point();
    const mpq_class d2 = oracle_distance2(a, b, p);
    // r is taken at the floor and the ceiling of the true distance, and at the exact one when
    // the distance is a whole number.
    mpz_class root = sqrt(mpz_class(d2.get_num() / d2.get_den()));
    // For d2 = 8 the radii are 2 and 3, giving greater and less; for 25 they are 5 and 6, giving
    // equal and less. The wrapping gives both list elements one type, since root + 1 is a GMP
    // expression.
    for (mpz_class r : {mpz_class(root), mpz_class(root + 1)}) {
      // get_si would cut off a value that does not fit a long.
      if (!r.fits_slong_p()) continue;
      const mpq_class r2 = r * r;
      const Ordering want =
          d2 < r2 ? Ordering::less : (d2 > r2 ? Ordering::greater : Ordering::equal);
      ASSERT_EQ(cmp_point_segment_distance(a, b, p, r.get_si()), want);
    }

    // The five points may form a ring that crosses itself; the shoelace sum is defined for it all
    // the same.
    const Ring ring{a, b, c, d, p};
    mpz_class area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point2 u = ring[i], v = ring[(i + 1) % ring.size()];
      area += big(u.x) * big(v.y) - big(u.y) * big(v.x);
    }
    ASSERT_EQ(big(ring_twice_area(ring)), area);
  }
  // The generator must exercise both answers.
  EXPECT_GT(meets, 1000);
  // A predicate that gave one constant answer could only pass if the pairs did too, so more than
  // 1000 pairs must be apart as well.
  EXPECT_LT(meets, 19000);
}

}  // namespace
}  // namespace hv::profiles
