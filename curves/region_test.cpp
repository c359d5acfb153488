/*
 * Checks build_region, locate_in_region and first_vertex_inside against hand-worked tables and one
 * randomised comparison. The BuildRegion tables list an outline, its openings and the expected
 * orientations or the exact error, and run() plays them through build_region. Many cases hold more
 * than one possible error, so they pin down which one is reported first as well as that one is.
 * The last test sets the pruned crossing search against a plain nested loop that serves as its
 * reference.
 */
#include "curves/region.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "curves/intersections.hpp"

#include "curves/testing/test_rings.hpp"

namespace hv::curves {
namespace {

using internal::polygon;
using internal::rectangle;
using internal::RingBuilder;

// A square ring of `edges` edges: its bottom side is cut into edges − 3 collinear pieces.
CurvePath square_with_edges(const std::string& prefix, std::int64_t x0, std::int64_t y0,
                            std::int64_t side, std::size_t edges) {
  // With edges = 512 there are 509 pieces, whose start points and the three other corners make 512
  // vertices. The order is counter-clockwise, so these rings have orientation 0.
  std::vector<Pair64> v;
  const std::size_t pieces = edges - 3;
  for (std::size_t i = 0; i < pieces; ++i) {
    // Multiplying before dividing keeps the rounding of each cut below one unit. The side must be
    // at least as long as the number of pieces, or neighbouring cuts would coincide; 50000 over
    // 509 pieces leaves about 98 units each.
    v.push_back({x0 + static_cast<std::int64_t>(i) * side / static_cast<std::int64_t>(pieces), y0});
  }
  v.push_back({x0 + side, y0});
  v.push_back({x0 + side, y0 + side});
  v.push_back({x0, y0 + side});
  return polygon(prefix, v);
}

// Lays out clockwise squares of side 50 in rows of eight, 100 apart, so that they neither touch
// nor nest: number 0 starts at (10, 10), number 9 at (110, 110) and number 32 at (10, 410).
std::vector<CurvePath> small_squares(std::size_t count) {
  std::vector<CurvePath> out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto x = static_cast<std::int64_t>(i % 8) * 100 + 10;
    const auto y = static_cast<std::int64_t>(i / 8) * 100 + 10;
    out.push_back(rectangle("h" + std::to_string(i) + "_", x, y, x + 50, y + 50, true));
  }
  return out;
}

CurvePath big_outline() { return rectangle("o", 0, 0, 1000000, 1000000); }

// One table row. Errors are compared with all their fields, so a row fixes the ring and edge
// numbers and not just the kind.
struct Case {
  std::string name;
  CurvePath outline;
  std::vector<CurvePath> openings;
  std::expected<std::vector<std::uint8_t>, RegionError> want;  // the orientations, or the error
};

// An ASSERT returns from this function, so the first row that trips one ends the table; a failed
// EXPECT lets the later rows run.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = build_region(c.outline, c.openings);
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << debug_text(got.error());
      EXPECT_EQ(got->orientations, *c.want);
      // Must hold before the rings are indexed below.
      ASSERT_EQ(got->rings.size(), c.openings.size() + 1);
      // The rings have to come back unchanged and in input order, since ring numbers in errors and
      // locations refer to that order.
      EXPECT_EQ(got->rings[0], c.outline);
      for (std::size_t i = 0; i < c.openings.size(); ++i)
        EXPECT_EQ(got->rings[i + 1], c.openings[i]);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.want.error()) << debug_text(got.error());
    }
  }
}

TEST(BuildRegion, Limits) {
  std::vector<Case> cases;
  cases.push_back({"32 openings", big_outline(), small_squares(32),
                   std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                             1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
  cases.push_back(
      {"33 openings", big_outline(), small_squares(33), std::unexpected(RegionError::too_large())});
  // 33 openings are too many before anything else is looked at: even open, crossing ones.
  std::vector<CurvePath> bad(33, RingBuilder("x", {0, 0}).line({10, 0}).path(false));
  cases.push_back(
      {"33 invalid openings", big_outline(), bad, std::unexpected(RegionError::too_large())});

  // 512 + 6·512 + 509 + 3 = 4096 edges; one more piece makes 4097.
  const auto many = [](std::size_t seventh) {
    // Builds the eight openings of the size limit cases. They lie apart from each other and inside
    // the outline, so the edge count alone decides between success and too_large.
    std::vector<CurvePath> openings;
    for (int i = 0; i < 6; ++i) {
      openings.push_back(
          square_with_edges("q" + std::to_string(i) + "_", 10000 + i * 100000, 10000, 50000, 512));
    }
    openings.push_back(square_with_edges("q6_", 10000, 200000, 50000, seventh));
    openings.push_back(polygon("t", {{10000, 400000}, {20000, 400000}, {10000, 410000}}));
    return openings;
  };
  const CurvePath outline512 = square_with_edges("o", 0, 0, 1000000, 512);
  cases.push_back(
      {"4096 edges", outline512, many(509), std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0}});
  cases.push_back({"4097 edges", outline512, many(510), std::unexpected(RegionError::too_large())});
  run(cases);
}

TEST(BuildRegion, OrientationAndNames) {
  const CurvePath open = RingBuilder("u", {10, 10}).line({20, 10}).line({20, 20}).path(false);
  // The arc's centre is given doubled, so it is (20, 15). Going clockwise from (20, 10), the arc
  // leaves to the left, straight back against edge 1, which arrived going right. It reverses
  // against the last line at (20, 20) as well, but edge 1 comes first.
  const CurvePath cusp = RingBuilder("k", {10, 20})
                             .line({10, 10})
                             .line({20, 10})
                             .arc({20, 20}, {40, 30}, true)
                             .line({10, 20})
                             .path();
  std::vector<Case> cases;
  cases.push_back(
      {"open outline",
       open,
       {},
       std::unexpected(RegionError::orientation_failed(0, {OrientationErrorKind::not_closed, 0}))});
  // The open ring is the second opening, hence ring 2: the outline takes number 0.
  cases.push_back(
      {"open opening",
       big_outline(),
       {rectangle("a", 10, 10, 20, 20), open},
       std::unexpected(RegionError::orientation_failed(2, {OrientationErrorKind::not_closed, 0}))});
  cases.push_back(
      {"cusp",
       big_outline(),
       {cusp},
       std::unexpected(RegionError::orientation_failed(1, {OrientationErrorKind::turns_back, 1}))});
  const CurvePath outline = rectangle("o", 0, 0, 1000, 1000);
  const CurvePath named = polygon("x", {{100, 100}, {200, 100}, {200, 200}});
  // Renaming one wall of a validated ring keeps it valid.
  const auto rename = [](CurvePath p, std::size_t edge, const std::string& name) {
    // Rebuilds each edge as a line between its old named points, so it suits polygons only; an arc
    // would be flattened.
    std::vector<EdgeSpec> specs;
    for (std::size_t i = 0; i < p.edges.size(); ++i) {
      const PathEdge& e = p.edges[i];
      specs.push_back({EdgeSpec::Line{i == edge ? name : e.name(), e.start(), e.end()}});
    }
    return build_path(specs, true).value();
  };
  // The outline's walls are oe0 to oe3. The error names the ring where the repeat is met, not the
  // one that used the name first.
  cases.push_back({"opening reuses an outline wall",
                   outline,
                   {rename(named, 1, "oe2")},
                   std::unexpected(RegionError::duplicate_wall(1, "oe2"))});
  // Names are collected across the openings too: xe0 belongs to ring 1, so ring 2 is blamed.
  cases.push_back({"second opening reuses the first's wall",
                   outline,
                   {named, rename(polygon("y", {{300, 300}, {400, 300}, {400, 400}}), 2, "xe0")},
                   std::unexpected(RegionError::duplicate_wall(2, "xe0"))});
  // Ring 1's orientation is settled before ring 1's names: an open ring with a reused name
  // reports its orientation.
  cases.push_back(
      {"orientation before names",
       outline,
       {RingBuilder("o", {10, 10}).line({20, 10}).line({20, 20}).path(false)},
       std::unexpected(RegionError::orientation_failed(1, {OrientationErrorKind::not_closed, 0}))});
  // A duplicate in ring 1 is found before ring 2's orientation.
  cases.push_back({"names of ring 1 before ring 2",
                   outline,
                   {rename(named, 0, "oe0"), open},
                   std::unexpected(RegionError::duplicate_wall(1, "oe0"))});
  run(cases);
}

TEST(BuildRegion, CrossingsAndContainment) {
  const CurvePath outline = rectangle("o", 0, 0, 100, 100);
  std::vector<Case> cases;
  // The squares' edges run bottom (e0), right (e1), top (e2), left (e3). Ring 1 ends its right
  // side at (20, 20), where ring 2 starts.
  cases.push_back({"openings touching at a corner",
                   outline,
                   {rectangle("a", 10, 10, 20, 20), rectangle("b", 20, 20, 30, 30)},
                   std::unexpected(RegionError::rings_cross(1, 1, 2, 0))});
  // The vertex (50, 0) belongs to edges 0 and 2 of the triangle, and both meet the outline's
  // bottom. The lower edge number is reported.
  cases.push_back({"opening vertex on the outline",
                   outline,
                   {polygon("a", {{50, 0}, {60, 10}, {40, 10}})},
                   std::unexpected(RegionError::rings_cross(0, 0, 1, 0))});
  // The bottom of ring 1 meets the right side of ring 2 at (25, 10) and its left side at (20, 10).
  // These are edges 1 and 3 of ring 2, so edge 1 wins.
  cases.push_back({"crossing openings",
                   outline,
                   {rectangle("a", 10, 10, 30, 30), rectangle("b", 20, 5, 25, 40)},
                   std::unexpected(RegionError::rings_cross(1, 0, 2, 1))});
  // Rings 1 and 2 share a stretch of x = 30 and touch at (30, 10) first; rings 0 and 3 cross
  // too, but the pair with b = 2 comes before every pair with b = 3.
  cases.push_back({"ring pairs in order",
                   outline,
                   {rectangle("a", 10, 10, 30, 30), rectangle("b", 30, 10, 40, 20),
                    rectangle("c", 90, 90, 110, 95)},
                   std::unexpected(RegionError::rings_cross(1, 0, 2, 0))});
  // The opening's bottom and top both pass through the outline's right side, at (100, 40) and
  // (100, 60); the bottom is edge 0 and comes first.
  cases.push_back({"opening crossing the outline",
                   outline,
                   {rectangle("a", 90, 40, 110, 60)},
                   std::unexpected(RegionError::rings_cross(0, 1, 1, 0))});
  // Boxes [10, 20]² and [20, 30] × [10, 20] touch along x = 20, the edges do not meet.
  cases.push_back(
      {"touching boxes without contact",
       outline,
       {polygon("a", {{10, 10}, {20, 15}, {10, 20}}), polygon("b", {{20, 10}, {30, 10}, {30, 20}})},
       std::vector<std::uint8_t>{0, 0, 0}});
  cases.push_back({"opening outside",
                   outline,
                   {rectangle("a", 10, 10, 20, 20), rectangle("b", 200, 200, 210, 210)},
                   std::unexpected(RegionError::opening_outside(2))});
  // The rings do not meet here, and the opening's first vertex (0, 0) lies beyond the outline, so
  // containment is what fails.
  cases.push_back({"opening around the outline",
                   rectangle("o", 40, 40, 60, 60),
                   {rectangle("a", 0, 0, 100, 100)},
                   std::unexpected(RegionError::opening_outside(1))});
  // The vertex (40, 40) of ring 2 lies in ring 1, found by the first of the two tests that
  // build_region makes for a pair.
  cases.push_back({"inner opening given second",
                   outline,
                   {rectangle("a", 10, 10, 90, 90), rectangle("b", 40, 40, 60, 60, true)},
                   std::unexpected(RegionError::nested_openings(2, 1))});
  // The same shapes in the other order: the vertex of ring 2 is outside ring 1, so the second test
  // has to find that ring 1 lies in ring 2.
  cases.push_back({"inner opening given first",
                   outline,
                   {rectangle("b", 40, 40, 60, 60), rectangle("a", 10, 10, 90, 90, true)},
                   std::unexpected(RegionError::nested_openings(1, 2))});
  // Outline and openings may run either way.
  cases.push_back({"mixed orientations",
                   rectangle("o", 0, 0, 100, 100, true),
                   {rectangle("a", 10, 10, 20, 20), rectangle("b", 30, 30, 40, 40, true)},
                   std::vector<std::uint8_t>{1, 0, 1}});
  run(cases);
}

TEST(BuildRegion, ArcRings) {
  // Discs made of two half circles, starting at their rightmost point.
  const auto disc = [](const std::string& prefix, std::int64_t cx, std::int64_t r, bool cw) {
    // Centres are passed doubled, hence 2 * cx. Edge 0 runs from the rightmost to the leftmost
    // point: along the upper half when counter-clockwise, along the lower half when clockwise.
    return RingBuilder(prefix, {cx + r, 0})
        .arc({cx - r, 0}, {2 * cx, 0}, cw)
        .arc({cx + r, 0}, {2 * cx, 0}, cw)
        .path();
  };
  std::vector<Case> cases;
  cases.push_back({"disc in disc",
                   disc("o", 0, 1000, false),
                   {disc("a", 0, 300, true)},
                   std::vector<std::uint8_t>{0, 1}});
  // A square whose left side (its edge 3) is tangent to the opening's circle at (300, 0).
  cases.push_back({"square touching a disc",
                   disc("o", 0, 1000, false),
                   {disc("a", 0, 300, true), rectangle("b", 300, -100, 500, 100)},
                   std::unexpected(RegionError::rings_cross(1, 0, 2, 3))});
  // A tangent circle: the discs of radius 300 about 0 and about 600 touch at (300, 0).
  cases.push_back({"tangent discs",
                   disc("o", 0, 2000, false),
                   {disc("a", 0, 300, true), disc("b", 600, 300, true)},
                   std::unexpected(RegionError::rings_cross(1, 0, 2, 0))});
  // The second disc spans x = 301 to 901, one unit clear of the first, which ends at 300.
  cases.push_back({"discs one unit apart",
                   disc("o", 0, 2000, false),
                   {disc("a", 0, 300, true), disc("b", 601, 300, true)},
                   std::vector<std::uint8_t>{0, 1, 1}});
  run(cases);
}

TEST(LocateInRegion, Table) {
  const Region region =
      build_region(rectangle("o", 0, 0, 100, 100),
                   {rectangle("a", 10, 10, 20, 20), rectangle("b", 40, 40, 60, 60, true)})
          .value();
  using Kind = RegionLocation::Kind;
  struct Row {
    const char* name;
    Pair64 p;
    std::expected<RegionLocation, LocationError> want;
  };
  // The points are doubled: {60, 60} stands for (30, 30) and {81, 100} for (40.5, 50). Opening 2
  // runs clockwise from (40, 40), so its edge 0 is the left side x = 40 and not the bottom.
  const Row rows[] = {
      {"inside", {60, 60}, RegionLocation{Kind::inside_region, 0, 0}},
      {"outside", {-1, 60}, RegionLocation{Kind::outside_region, 0, 0}},
      {"on the outline's top", {60, 200}, RegionLocation{Kind::on_boundary, 0, 2}},
      {"in opening 1", {30, 30}, RegionLocation{Kind::in_opening, 1, 0}},
      {"on opening 1's right side", {40, 30}, RegionLocation{Kind::on_boundary, 1, 1}},
      {"in opening 2", {100, 100}, RegionLocation{Kind::in_opening, 2, 0}},
      {"on opening 2's first edge", {80, 100}, RegionLocation{Kind::on_boundary, 2, 0}},
      {"half a nanometre inside opening 2", {81, 100}, RegionLocation{Kind::in_opening, 2, 0}},
      {"out of range", {0, 2000000000001}, std::unexpected(LocationError::out_of_range)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(locate_in_region(region, r.p), r.want);
  }
  // An open outline is reported before the point's range.
  Region open = region;
  // Opens the ring by hand, as build_region would refuse it. The point used next is also one
  // beyond the range, so the result shows which check runs first.
  open.rings[0].closed = false;
  EXPECT_EQ(locate_in_region(open, {0, 2000000000001}), std::unexpected(LocationError::not_closed));
  EXPECT_EQ(locate_in_region(Region{}, {0, 0}), (RegionLocation{Kind::inside_region, 0, 0}));
}

TEST(FirstVertexInside, StrictlyInside) {
  // The first vertices are what counts: (0, 0) for ring 0, (10, 10) for ring 1 and (0, 50) for
  // ring 2.
  const std::vector<CurvePath> rings = {rectangle("o", 0, 0, 100, 100),
                                        rectangle("a", 10, 10, 20, 20),
                                        rectangle("b", 0, 50, 10, 60)};
  EXPECT_TRUE(first_vertex_inside(rings, 1, 0));
  // Containment is not symmetric: the outline starts at (0, 0), which is outside ring 1.
  EXPECT_FALSE(first_vertex_inside(rings, 0, 1));
  // Ring 2 starts on the outline's left side: on an edge is not inside.
  EXPECT_FALSE(first_vertex_inside(rings, 2, 0));
  std::vector<CurvePath> open = rings;
  open[0].closed = false;
  EXPECT_FALSE(first_vertex_inside(open, 1, 0));
}

// The crossing step as a plain double loop over ring pairs and edge pairs, in the documented
// order; build_region prunes the pairs and must still report the same first pair.
std::optional<RegionError> first_crossing_by_loops(const std::vector<CurvePath>& rings) {
  for (std::size_t b = 1; b < rings.size(); ++b) {
    for (std::size_t a = 0; a < b; ++a) {
      const IntegerBox& p = rings[a].bounds;
      const IntegerBox& q = rings[b].bounds;
      // The comparisons are strict, so rings whose boxes just touch still get the exact edge test;
      // they may share a point.
      if (p.max_x < q.min_x || q.max_x < p.min_x || p.max_y < q.min_y || q.max_y < p.min_y) {
        continue;
      }
      for (std::size_t ea = 0; ea < rings[a].edges.size(); ++ea) {
        for (std::size_t eb = 0; eb < rings[b].edges.size(); ++eb) {
          const auto met =
              intersect_edges(EdgeView(rings[a].edges[ea]), EdgeView(rings[b].edges[eb]));
          if (met->overlap || !met->contacts.empty()) {
            // The loops run in rank order, so the first hit is already the least one.
            return RegionError::rings_cross(a, ea, b, eb);
          }
        }
      }
    }
  }
  return std::nullopt;
}

TEST(BuildRegion, PrunedCrossingSearchKeepsTheFirstPair) {
  // The fixed seed gives the same engine output on every run. How the distribution maps it to
  // ranges may differ between standard libraries.
  std::mt19937_64 random(20240611);
  const auto coord = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
  };
  int crossings = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<CurvePath> openings;
    // Corners lie in 1 to 80 and sizes in 1 to 20, so rectangles and triangles can reach the
    // outline at 100 but not pass it, while the discs extend to x - w and y - w and can cross its
    // left or bottom side.
    const int count = static_cast<int>(coord(2, 7));
    for (int k = 0; k < count; ++k) {
      const std::string prefix = "r" + std::to_string(k) + "_";
      const std::int64_t x = coord(1, 80);
      const std::int64_t y = coord(1, 80);
      const std::int64_t w = coord(1, 20);
      const std::int64_t h = coord(1, 20);
      switch (coord(0, 2)) {
        case 0:
          openings.push_back(rectangle(prefix, x, y, x + w, y + h, coord(0, 1) == 1));
          break;
        case 1:
          // Width and height are at least 1 and the left side is vertical, so the triangle always
          // has an area, whatever height the middle vertex gets.
          openings.push_back(polygon(prefix, {{x, y}, {x + w, y + coord(0, h)}, {x, y + h}}));
          break;
        default:
          openings.push_back(RingBuilder(prefix, {x + w, y})
                                 .arc({x - w, y}, {2 * x, 2 * y}, true)
                                 .arc({x + w, y}, {2 * x, 2 * y}, true)
                                 .path());
          break;
      }
    }
    const CurvePath outline = rectangle("o", 0, 0, 100, 100);
    std::vector<CurvePath> rings = {outline};
    rings.insert(rings.end(), openings.begin(), openings.end());
    const auto want = first_crossing_by_loops(rings);
    const auto got = build_region(outline, openings);
    // Each ring has its own name prefix, so a crossing is the first thing that can go wrong, and
    // build_region must return exactly the reference pair.
    if (want) {
      ++crossings;
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *want) << debug_text(got.error()) << " vs " << debug_text(*want);
    } else if (!got) {
      // Without a crossing the openings may still be nested or lie outside the outline, so another
      // error is acceptable here.
      EXPECT_NE(got.error().code, RegionErrorKind::rings_cross);
    }
  }
  EXPECT_GT(crossings, 100);  // the table exercises the search, not only its absence
}

}  // namespace
}  // namespace hv::curves
