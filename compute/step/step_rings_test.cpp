/*
 * Compares the built rings, the clearance check and the span boxes with values worked out by hand.
 * Each test fills a table of named rows and runs through it, so a new case is usually one more
 * row. Profile inputs are in nanometres while ring points are in half nanometres, so expected
 * coordinates are twice the input ones; arc centres, radii and boxes are in e10 units. The small
 * builders at the top make the spans and slots that the rows use.
 */
#include "compute/step/step_rings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/profiles/testing/profile_testing.hpp"

namespace hv::step {

// Ring spans as test failures show them.
void PrintTo(const RingSpan& s, std::ostream* os) {
  *os << "{(" << s.start_twice_nm.x << "," << s.start_twice_nm.y << ")->(" << s.end_twice_nm.x
      << "," << s.end_twice_nm.y << ") " << s.wall;
  // The extremes and the inexact flag are left out of the text, so two spans that print alike can
  // still compare unequal.
  if (s.arc) {
    *os << " arc c=(" << s.arc->center_e10.x << "," << s.arc->center_e10.y
        << ") r=" << s.arc->radius_e10 << (s.arc->ccw ? " ccw" : " cw");
  }
  *os << "}";
}

namespace {

// Ends are in half nanometres, as in the rings, so 20 here is 10 nm.
RingSpan line(profiles::Point2 s, profiles::Point2 e, std::string_view wall) {
  return {s, e, wall, std::nullopt};
}

// Mixes units as RingSpan does: the ends are in half nanometres, the centre and radius in e10
// units. Nothing ties the ends to the radius, so a row may use ends that do not lie on the circle.
RingSpan centre_arc(profiles::Point2 s, profiles::Point2 e, std::string_view wall,
                    profiles::Point2 centre_e10, std::int64_t radius_e10, bool ccw) {
  return {s, e, wall,
          RingArc{.center_e10 = centre_e10,
                  .radius_e10 = radius_e10,
                  .extremes = std::nullopt,
                  .ccw = ccw,
                  .inexact = false}};
}

// The result of validate is dereferenced unchecked, so a and b must make a valid slot of diameter
// 20000 nm. The expected rings name the half circles end_a and end_b and the sides first and
// second.
profiles::WireSlot slot(profiles::Point2 a, profiles::Point2 b) {
  return *profiles::WireSlot::validate(
      {profiles::End{"ca", a, "end_a"}, profiles::End{"cb", b, "end_b"}}, {"first", "second"},
      20000);
}

// Covers each ring builder, with both ring indexes for circles, polygons and the horizontal slot,
// since the index decides the direction. Rings compare span by span, so the starting point matters
// as much as the shape.
TEST(StepRings, RingsOfBoundariesCirclesAndResolvedSpans) {
  using profiles::internal::circle;
  using profiles::internal::polygon;
  // Doubling gives the centre (2, 4), and the diameter 10 is the radius in half nanometres, so the
  // halves meet at (12, 4) and (-8, 4). In e10 units the centre is (10000, 20000) and the radius
  // 50000.
  const profiles::Contour round = circle("c", {1, 2}, 10);
  // Its area is negative, so it is reversed as an outline and kept as an opening. The edges are
  // named e0 to e3 in vertex order, which lets the rows show each name moving with its edge.
  const profiles::Contour clockwise = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, "e");
  // Three points on one line give an area of zero, the edge case of the direction rule.
  const profiles::Contour flat = polygon({{0, 0}, {10, 0}, {5, 0}}, "z");
  const profiles::Contour square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "s");
  // Rounds vertex 0 of the square. Doubled, the arc runs from (0, 2) to (2, 0) about (2, 2), so
  // edge s0 must start at (2, 0) and edge s3 must end at (0, 2).
  const solids::FilletArc corner{.wall_id = "round",
                                 .ring = 0,
                                 .vertex = 0,
                                 .corner = {0, 0},
                                 .start = {0, 1},
                                 .centre = {1, 1},
                                 .end = {1, 0},
                                 .radius = 1};
  // Differs from corner only in its ring index, so one arc serves both to be used in an opening
  // and to be ignored in the outline.
  solids::FilletArc hole_corner = corner;
  hole_corner.ring = 1;
  // The ends are listed lesser first here and greater first in the vertical slot, so both ways of
  // picking the starting end are taken.
  const profiles::ProfileBoundary horizontal{slot({0, 0}, {100000, 0})};
  const profiles::ProfileBoundary vertical{slot({0, 100000}, {0, 0})};
  // The diameter 20000 nm is a radius of 10000 nm, times 10000 e10 units per nanometre.
  const std::int64_t r = 100000000;  // the slots' radius in e10

  // The support of a1 has other numbers than the table entry below, so the expected ring can only
  // match if the centre and radius come from the table. Only the clockwise flag is taken from the
  // support, and it gives ccw = false.
  std::vector<curves::ResolvedSpan> resolved{
      {"l0", {0, 0}, {curves::Support::Line{}}},
      {"a1", {40, 0}, {curves::Support::Arc{{"10", "0"}, "1", true}}},
      {"l2", {0, 40}, {curves::Support::Line{}}},
  };
  curves::ArcDecimals table{{"a1", curves::ArcDecimal{.center_x_e4 = 200000,
                                                      .center_y_e4 = 3,
                                                      .radius_e4 = 200001,
                                                      .radius_nm = 20,
                                                      .extremes = {true, false, true, false},
                                                      .inexact = true}}};
  curves::ArcDecimals low = table;
  // One below the limit of 10; the entry in table, with 20, passes.
  low["a1"].radius_nm = 9;
  const std::optional<std::array<bool, 4>> extremes = std::array<bool, 4>{true, false, true, false};

  struct Row {
    const char* name;
    std::expected<Ring, StepError> got;
    std::expected<Ring, StepError> want;
  };
  // The builders run while this table is filled, before the first comparison. In the reversed rows
  // the span order, the ends and the arc sense all change together: the corner arc that opens the
  // outline's ring closes the opening's ring and turns clockwise.
  const Row rows[] = {
      {"circle outline: from the rightmost point over the top, ccw", polygon_ring(0, round, {}),
       Ring{centre_arc({12, 4}, {-8, 4}, "c", {10000, 20000}, 50000, true),
            centre_arc({-8, 4}, {12, 4}, "c", {10000, 20000}, 50000, true)}},
      {"circle opening: the same points under the bottom, clockwise", polygon_ring(1, round, {}),
       Ring{centre_arc({12, 4}, {-8, 4}, "c", {10000, 20000}, 50000, false),
            centre_arc({-8, 4}, {12, 4}, "c", {10000, 20000}, 50000, false)}},
      {"circle_span_ring in the sense given", circle_span_ring("w", {1, 2}, 10, false),
       Ring{centre_arc({12, 4}, {-8, 4}, "w", {10000, 20000}, 50000, false),
            centre_arc({-8, 4}, {12, 4}, "w", {10000, 20000}, 50000, false)}},
      {"clockwise polygon outline: reversed from the same point", polygon_ring(0, clockwise, {}),
       Ring{line({0, 0}, {20, 0}, "e3"), line({20, 0}, {20, 20}, "e2"),
            line({20, 20}, {0, 20}, "e1"), line({0, 20}, {0, 0}, "e0")}},
      {"clockwise polygon opening: kept", polygon_ring(1, clockwise, {}),
       Ring{line({0, 0}, {0, 20}, "e0"), line({0, 20}, {20, 20}, "e1"),
            line({20, 20}, {20, 0}, "e2"), line({20, 0}, {0, 0}, "e3")}},
      {"zero-area outline: reversed", polygon_ring(0, flat, {}),
       Ring{line({0, 0}, {10, 0}, "z2"), line({10, 0}, {20, 0}, "z1"),
            line({20, 0}, {0, 0}, "z0")}},
      {"zero-area opening: kept", polygon_ring(1, flat, {}),
       Ring{line({0, 0}, {20, 0}, "z0"), line({20, 0}, {10, 0}, "z1"),
            line({10, 0}, {0, 0}, "z2")}},
      {"corner arc at vertex 0 begins the ring", polygon_ring(0, square, {&corner, 1}),
       Ring{centre_arc({0, 2}, {2, 0}, "round", {10000, 10000}, 10000, true),
            line({2, 0}, {20, 0}, "s0"), line({20, 0}, {20, 20}, "s1"),
            line({20, 20}, {0, 20}, "s2"), line({0, 20}, {0, 2}, "s3")}},
      {"corner arc in an opening: reversed and clockwise",
       polygon_ring(1, square, {&hole_corner, 1}),
       Ring{line({0, 2}, {0, 20}, "s3"), line({0, 20}, {20, 20}, "s2"),
            line({20, 20}, {20, 0}, "s1"), line({20, 0}, {2, 0}, "s0"),
            centre_arc({2, 0}, {0, 2}, "round", {10000, 10000}, 10000, false)}},
      {"a corner arc of another ring is ignored", polygon_ring(0, square, {&hole_corner, 1}),
       Ring{line({0, 0}, {20, 0}, "s0"), line({20, 0}, {20, 20}, "s1"),
            line({20, 20}, {0, 20}, "s2"), line({0, 20}, {0, 0}, "s3")}},
      {"horizontal slot: the first side below, the greater end first",
       contour_ring(0, horizontal, {}),
       Ring{centre_arc({200000, -20000}, {200000, 20000}, "end_b", {1000000000, 0}, r, true),
            line({200000, 20000}, {0, 20000}, "second"),
            centre_arc({0, 20000}, {0, -20000}, "end_a", {0, 0}, r, true),
            line({0, -20000}, {200000, -20000}, "first")}},
      {"vertical slot: the first side on the left", contour_ring(0, vertical, {}),
       Ring{centre_arc({20000, 200000}, {-20000, 200000}, "end_a", {0, 1000000000}, r, true),
            line({-20000, 200000}, {-20000, 0}, "first"),
            centre_arc({-20000, 0}, {20000, 0}, "end_b", {0, 0}, r, true),
            line({20000, 0}, {20000, 200000}, "second")}},
      {"slot opening: reversed from the same point", contour_ring(1, horizontal, {}),
       Ring{line({200000, -20000}, {0, -20000}, "first"),
            centre_arc({0, -20000}, {0, 20000}, "end_a", {0, 0}, r, false),
            line({0, 20000}, {200000, 20000}, "second"),
            centre_arc({200000, 20000}, {200000, -20000}, "end_b", {1000000000, 0}, r, false)}},
      {"resolved spans take their arcs from the table", resolved_ring_spans(resolved, table),
       Ring{line({0, 0}, {40, 0}, "l0"),
            RingSpan{{40, 0},
                     {0, 40},
                     "a1",
                     RingArc{.center_e10 = {200000, 3},
                             .radius_e10 = 200001,
                             .extremes = extremes,
                             .ccw = false,
                             .inexact = true}},
            line({0, 40}, {0, 0}, "l2")}},
      {"a missing arc-table entry gives 25", resolved_ring_spans(resolved, {}),
       std::unexpected(StepError{25, ""})},
      {"a check value below 10 gives 16", resolved_ring_spans(resolved, low),
       std::unexpected(StepError{16, "a1"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Stops the test when one side is a ring and the other an error, because the lines below read
    // the same alternative from both.
    ASSERT_EQ(row.got.has_value(), row.want.has_value());
    if (row.got) {
      EXPECT_EQ(*row.got, *row.want);
    } else {
      EXPECT_EQ(row.got.error(), row.want.error());
    }
  }
}

// Most limits are tried from both sides: 19 half nanometres (9.5 nm) must be reported and 20 (10
// nm) must pass.
TEST(StepRings, ClearanceCheck) {
  // The halves share both ends and the whole circle; only their equal wall name keeps arcs_close
  // from reporting them.
  const Ring halves = circle_span_ring("c", {0, 0}, 1000, true);
  // Two circles of diameter 100 nm whose centres lie 60 nm apart: the top half of one and the
  // bottom half of the other, whose sweeps never meet.
  const Ring a = circle_span_ring("a", {0, 0}, 100, true);
  // The centres are 600000 e10 units apart, less than the sum of the two radii of 500000 plus the
  // margin, and equal radii cannot lie inside one another. The boxes touch at y = 0, so the pair
  // is also marked.
  const Ring b = circle_span_ring("b", {60, 0}, 100, true);
  // A small circle well inside a large one, and one that comes within 10 nm of its rim.
  const Ring big = circle_span_ring("big", {0, 0}, 10000, true);
  // Shares its centre with big: the distance 0 is within 50000000 - 5000000 - 100000, so it lies
  // clear inside.
  const Ring inner = circle_span_ring("in", {0, 0}, 1000, true);
  // The centre is 4985 nm out and the radius 10 nm, so the circle reaches 4995 nm, 5 nm short of
  // the rim at 5000 nm.
  const Ring near_rim = circle_span_ring("rim", {4985, 0}, 20, true);

  struct Row {
    const char* name;
    std::vector<RingSpan> spans;
    std::expected<std::optional<NearPair>, StepError> want;
  };
  // Becomes a successful result that holds no pair, which differs from an error.
  const std::optional<NearPair> none;
  // The two diagonal rows show that the distance itself decides, not the widened box: offsets (13,
  // 13) give 169 + 169 = 338, below 400, while (14, 15) give 196 + 225 = 421. In the last row a
  // and d are also close, but c comes before d as the later span, so b and c are reported.
  const Row rows[] = {
      {"a 10 nm span passes", {line({0, 0}, {20, 0}, "s")}, none},
      {"a 9.5 nm span gives 31", {line({0, 0}, {19, 0}, "s")}, std::unexpected(StepError{31, "s"})},
      {"the first short span decides, before any near pair",
       {line({0, 0}, {2000, 0}, "long"), line({0, 1}, {2000, 1}, "twin"),
        line({0, 0}, {0, 19}, "short"), line({5, 5}, {5, 6}, "later")},
       std::unexpected(StepError{31, "short"})},
      {"lines 9.5 nm apart are a near pair",
       {line({0, 0}, {200, 0}, "a"), line({0, 19}, {200, 19}, "b")},
       NearPair{"a", "b"}},
      {"lines 10 nm apart are not",
       {line({0, 0}, {200, 0}, "a"), line({0, 20}, {200, 20}, "b")},
       none},
      {"an end 9.5 nm beyond another line's end is a near pair",
       {line({0, 0}, {200, 0}, "a"), line({219, 0}, {219, 500}, "b")},
       NearPair{"a", "b"}},
      {"an end 10 nm beyond it is not",
       {line({0, 0}, {200, 0}, "a"), line({220, 0}, {220, 500}, "b")},
       none},
      {"an end 9.2 nm off a line's end on both axes is a near pair",
       {line({0, 0}, {200, 0}, "a"), line({213, 13}, {500, 500}, "b")},
       NearPair{"a", "b"}},
      {"an end 10.3 nm off it, inside the box widened by 10 nm, is not",
       {line({0, 0}, {200, 0}, "a"), line({214, 15}, {500, 500}, "b")},
       none},
      {"neighbours are not compared at their shared end",
       {line({0, 0}, {1000, 0}, "a"), line({1000, 0}, {1000, 1000}, "b")},
       none},
      {"a spike coming back within 10 nm is",
       {line({0, 0}, {1000, 0}, "a"), line({1000, 0}, {0, 19}, "b")},
       NearPair{"a", "b"}},
      {"an X crossing with every end far from the other line is not",
       {line({0, 0}, {1000, 1000}, "a"), line({0, 1000}, {1000, 0}, "b")},
       none},
      {"the two halves of a circle never are", halves, none},
      {"crossing centre-form arcs of different walls are", {a[0], b[1]}, NearPair{"a", "b"}},
      {"a circle well inside another is not", {big[0], big[1], inner[0], inner[1]}, none},
      {"a circle within 10 nm of another's rim is",
       {big[0], big[1], near_rim[0], near_rim[1]},
       NearPair{"big", "rim"}},
      {"a line passing 9.5 nm outside an arc's circle is",
       {a[0], line({-200, 119}, {200, 119}, "l")},
       NearPair{"a", "l"}},
      {"a line passing 10 nm outside an arc's circle is not",
       {a[0], line({-200, 120}, {200, 120}, "l")},
       none},
      {"the pair is reported as (earlier, later) for the first later span",
       {line({0, 0}, {200, 0}, "a"), line({0, 300}, {200, 300}, "b"),
        line({0, 310}, {200, 310}, "c"), line({0, 10}, {200, 10}, "d")},
       NearPair{"b", "c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(check_ring_spans(row.spans), row.want);
  }
}

// Covers a line, both kinds of arc and the clamping of a point.
TEST(StepRings, BoxesOfSpans) {
  struct Row {
    const char* name;
    RingSpan span;
    SpanBox want;
  };
  // The ends lie 1000000 e10 units from the centre but the radius is 500000, so an expected value
  // shows whether it came from an end or from the radius.
  RingSpan exact = centre_arc({200, 0}, {0, 200}, "q", {0, 0}, 500000, true);
  RingSpan marked = exact;
  // Flags are in the order -x, +x, -y, +y. The first moves min_x to -500001; the last changes
  // nothing, as the end at 1000000 already lies beyond 500001.
  marked.arc->extremes = std::array<bool, 4>{true, false, false, true};
  marked.arc->inexact = true;
  // The half circle rows expect 1000000 at the midpoint although the radius is 500000, because the
  // midpoint is turned from the start point and does not use the radius.
  const Row rows[] = {
      {"a line: its two ends in e10", line({-2, 3}, {4, -1}, "l"), {-10000, 20000, -5000, 15000}},
      {"a ccw half circle takes in its midpoint",
       centre_arc({200, 0}, {-200, 0}, "h", {0, 0}, 500000, true),
       {-1000000, 1000000, 0, 1000000}},
      {"a cw half circle the other midpoint",
       centre_arc({200, 0}, {-200, 0}, "h", {0, 0}, 500000, false),
       {-1000000, 1000000, -1000000, 0}},
      {"a quarter in centre form keeps its ends' box", exact, {0, 1000000, 0, 1000000}},
      {"marked extremes widen by the radius plus one when inexact",
       marked,
       {-500001, 1000000, 0, 1000000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(span_bounds(row.span), row.want);
  }
  // The point lies left of the box and above it, so both coordinates move, each to its own nearest
  // edge.
  EXPECT_EQ(clamp_point_to_box({-5, 50}, {0, 10, 0, 10}), (profiles::Point2{0, 10}));
}

}  // namespace
}  // namespace hv::step
