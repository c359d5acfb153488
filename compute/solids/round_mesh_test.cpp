/*
 * Checks how a profile with rounded corners becomes a planar section made of straight edges. Most
 * cases start from a 10 mm square, round one corner with round_profile_corners and pass the result
 * to mesh_rounded_profile, then compare vertices, wall ids, counts or the refusal. Coordinates and
 * radii are whole nanometres, while circles are given by their diameter. The arc length in
 * vertices follows from the sample count of the full circle, so the expected totals below can be
 * worked out by hand. Two cases alter the rounded profile or call the arc mapping directly, to
 * reach results that rounding itself does not give.
 */
#include "compute/solids/round_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/solids/testing/corner_testing.hpp"

namespace hv::solids {
namespace {

using internal::fillet;
using internal::kMm;
using internal::rectangle;
using internal::square_profile;
using profiles::internal::boundary;
using profiles::internal::circle;

// Runs both stages for cases that need just the section or its refusal. The rounding must succeed
// here; a case that needs the rounded profile as well calls the two stages itself.
std::expected<profiles::ProfileSection, RoundMeshError> mesh(
    const profiles::ProfileV2& profile, const std::vector<CornerFillet>& fillets) {
  auto rounded = round_profile_corners(profile, fillets);
  EXPECT_TRUE(rounded.has_value());
  return mesh_rounded_profile(*rounded);
}

// Wall ids stand one per edge, so the number of times an id occurs is the number of edges its wall
// was cut into.
std::size_t count_of(const profiles::ProfileSection& section, const std::string& wall_id) {
  return static_cast<std::size_t>(
      std::count(section.wall_ids.begin(), section.wall_ids.end(), wall_id));
}

// Walks the edges once and follows the rings by their closing edges. Edge i must leave vertex i
// and go to i + 1, except for the last edge of a ring, which returns to that ring's first vertex.
// For a ring of four the targets are 1, 2, 3, 0; the 0 closes it and the next ring begins at 4.
void expect_closed_rings(const profiles::ProfileSection& section) {
  ASSERT_EQ(section.edges.size(), section.vertices.size());
  ASSERT_EQ(section.wall_ids.size(), section.vertices.size());
  std::size_t begin = 0;
  for (std::size_t i = 0; i < section.edges.size(); ++i) {
    EXPECT_EQ(section.edges[i].from, i);
    if (section.edges[i].to != i + 1) {
      EXPECT_EQ(section.edges[i].to, begin);
      begin = i + 1;
    }
  }
  // Holds only if the last edge closed its ring, since begin moves forward at closing edges alone.
  EXPECT_EQ(begin, section.vertices.size());
}

TEST(RoundMesh, SquareWithOneFillet) {
  const profiles::ProfileV2 p = square_profile();
  const std::vector fillets{fillet("b", "r", "f", kMm)};
  const auto rounded = round_profile_corners(p, fillets);
  ASSERT_TRUE(rounded.has_value());
  const auto section = mesh_rounded_profile(*rounded);
  ASSERT_TRUE(section.has_value());
  expect_closed_rings(*section);
  // Three corners stay, and the fourth gives way to 32 / 4 = 8 arc points and the far tangent
  // point: 3 + 8 + 1 = 12.
  ASSERT_EQ(section->vertices.size(), 12u);
  EXPECT_EQ(section->holes, 0u);
  EXPECT_EQ(section->measure, rounded->measure);
  EXPECT_GE(section->chord_error_nm, 4885u);
  // The bound takes the diameter, so a radius of 1 mm is passed as 2 mm.
  EXPECT_EQ(section->chord_error_nm, profiles::chord_error_bound(2 * kMm));
  // (0,0), the tangent point (9,0) mm, seven samples, (10,1) mm, (10,10) mm, (0,10) mm.
  EXPECT_EQ(section->vertices[0], (profiles::Point2{0, 0}));
  EXPECT_EQ(section->vertices[1], (profiles::Point2{9 * kMm, 0}));
  EXPECT_EQ(section->vertices[9], (profiles::Point2{10 * kMm, kMm}));
  EXPECT_EQ(section->vertices[10], (profiles::Point2{10 * kMm, 10 * kMm}));
  // Entry i names the wall of the edge that leaves vertex i. The eight entries "f" therefore
  // belong to vertices 1 to 8, and the far tangent point, vertex 9, already carries "r".
  const std::vector<std::string> walls = {"b", "f", "f", "f", "f", "f",
                                          "f", "f", "f", "r", "t", "l"};
  EXPECT_EQ(section->wall_ids, walls);
  for (std::size_t i = 1; i < 9; ++i) {
    // Each sample lies on or just inside the arc of radius 1 mm about (9, 1) mm.
    const double dx = static_cast<double>(section->vertices[i].x - 9 * kMm);
    const double dy = static_cast<double>(section->vertices[i].y - kMm);
    // The slack goes one way: rounding to whole nanometres may pull a sample up to 2 nm towards
    // the centre but may not push it outside the arc.
    EXPECT_LE(std::hypot(dx, dy), 1e6);
    EXPECT_GE(std::hypot(dx, dy), 1e6 - 2);
  }
}

TEST(RoundMesh, ArcEdgesFollowTheSampleCount) {
  struct Case {
    std::int64_t radius;
    std::size_t arc_edges;
  };
  // The first two radii sit on either side of a step in the sample count: one more nanometre takes
  // the full circle from 32 samples to 64, and so the quarter from 8 edges to 16. At 4.1 mm the
  // circle has 128.
  for (const Case& c : {Case{1'023'590, 8}, Case{1'023'591, 16}, Case{4'100'000, 32}}) {
    SCOPED_TRACE(c.radius);
    const auto section = mesh(square_profile(), {fillet("b", "r", "f", c.radius)});
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(count_of(*section, "f"), c.arc_edges);
    // The arc adds one vertex fewer than its points, because the sharp corner goes: with 8 edges,
    // 3 + 9 = 12 = 4 + 8.
    EXPECT_EQ(section->vertices.size(), 4 + c.arc_edges);
  }
}

// Reversing the outline swaps the edges that arrive at and leave the corner, yet the whole section
// must compare equal, vertex order and wall ids included.
TEST(RoundMesh, ClockwiseInputGivesTheSameSection) {
  const profiles::ProfileV2 cw =
      internal::profile(boundary(internal::reversed(rectangle({0, 0}, {10 * kMm, 10 * kMm}, ""))));
  const auto forward = mesh(square_profile(), {fillet("b", "r", "f", kMm)});
  const auto backward = mesh(cw, {fillet("b", "r", "f", kMm)});
  ASSERT_TRUE(forward.has_value());
  ASSERT_TRUE(backward.has_value());
  EXPECT_EQ(*backward, *forward);
  // The arc starts at the tangent point of the edge the built ring arrives on.
  EXPECT_EQ(backward->vertices[1], (profiles::Point2{9 * kMm, 0}));
}

// Rounding away (0, 0) removes the vertex the ring would start from. Vertices compare by x and
// then y, so the start moves to the tangent point (0, 1) mm, ahead of (0, 10) and (1, 0) mm. The
// arc then fills indices 0 to 7, and "b" begins at index 8.
TEST(RoundMesh, FilletedLeastCornerRestartsTheRing) {
  const auto section = mesh(square_profile(), {fillet("l", "b", "f", kMm)});
  ASSERT_TRUE(section.has_value());
  expect_closed_rings(*section);
  EXPECT_EQ(section->vertices.front(), (profiles::Point2{0, kMm}));
  EXPECT_EQ(section->wall_ids.front(), "f");
  EXPECT_EQ(section->vertices[8], (profiles::Point2{kMm, 0}));
  EXPECT_EQ(section->wall_ids[8], "b");
  EXPECT_EQ(section->vertices.back(), (profiles::Point2{0, 10 * kMm}));
  EXPECT_EQ(section->wall_ids.back(), "l");
}

// A 200 mm square outline with a 1 mm fillet at (200, 0) mm (12 vertices), `big` circles of
// 10 mm (128 each), `small` circles of 1 mm (32 each) and a convex polygon hole of `corners`
// vertices taken from the samples of a 10 mm circle.
profiles::ProfileV2 budget_profile(int big, int small, std::size_t corners) {
  std::vector<profiles::ProfileBoundary> holes;
  int cell = 0;
  // Hands out the centres of a 20 mm grid, ten to a row, one per call. Holes of 10 mm so stay 10
  // mm apart and clear of the rounded corner.
  const auto centre = [&cell] {
    const profiles::Point2 c{(10 + 20 * (cell % 10)) * kMm, (10 + 20 * (cell / 10)) * kMm};
    ++cell;
    return c;
  };
  for (int i = 0; i < big; ++i)
    holes.push_back(circle("c" + std::to_string(i), centre(), 10 * kMm));
  for (int i = 0; i < small; ++i) holes.push_back(circle("s" + std::to_string(i), centre(), kMm));
  const std::vector<profiles::Point2> samples = profiles::sample_circle(10 * kMm);
  const profiles::Point2 c = centre();
  profiles::Polygon polygon;
  for (std::size_t i = 0; i < corners; ++i) {
    // Spreads the corners evenly over the 128 samples. As long as corners is at most 128 the
    // indices differ and rise, so the polygon is convex with no repeated point; for 116 corners
    // they run from 0 to 126.
    const profiles::Point2 s = samples[i * samples.size() / corners];
    polygon.vertices_nm.push_back({c.x + s.x, c.y + s.y});
    polygon.edge_ids.push_back("p" + std::to_string(i));
  }
  holes.push_back(boundary(std::move(polygon)));
  return internal::profile(boundary(rectangle({0, 0}, {200 * kMm, 200 * kMm}, "")),
                           std::move(holes));
}

TEST(RoundMesh, VertexBudgetFollowsTheHoleCount) {
  struct Case {
    const char* name;
    int big;
    int small;
    std::size_t corners;
    std::uint64_t total;
    std::optional<round_mesh_error::Budget> refusal;
  };
  // The outline and 31 large circles give 12 + 31 * 128 = 3980 vertices. Adding 116 reaches the
  // limit of 4096 exactly, and 117 passes it by one at boundary 32, the polygon, as the outline is
  // boundary 0. In the last case 3980 + 32 + 85 = 4097 is allowed, because a 33rd hole raises the
  // limit to 32767.
  const Case cases[] = {
      {"32 holes, 4096 vertices", 31, 0, 116, 4096, std::nullopt},
      {"32 holes, 4097 vertices", 31, 0, 117, 4097, round_mesh_error::Budget{4097, 4096, 32}},
      {"33 holes, 4097 vertices", 31, 1, 85, 4097, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const profiles::ProfileV2 p = budget_profile(c.big, c.small, c.corners);
    const auto rounded = round_profile_corners(p, std::vector{fillet("b", "r", "f", kMm)});
    ASSERT_TRUE(rounded.has_value());
    const auto counts = count_round_mesh_vertices(*rounded);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->samples.total, c.total);
    EXPECT_EQ(counts->budget, p.holes.size() > 32 ? 32767u : 4096u);
    EXPECT_EQ(counts->samples.counts.front(), 12u);
    const auto section = mesh_rounded_profile(*rounded);
    if (c.refusal) {
      ASSERT_FALSE(section.has_value());
      EXPECT_EQ(section.error(), RoundMeshError{*c.refusal});
    } else {
      ASSERT_TRUE(section.has_value());
      EXPECT_EQ(section->vertices.size(), counts->samples.total);
      expect_closed_rings(*section);
    }
  }
}

TEST(RoundMesh, SampledArcMeetsACircleThatTheExactArcMisses) {
  // A 20 µm circle inside the arc's circle, 9 µm from the chord between two samples: the exact
  // rounding keeps it inside, the sampled one reaches it.
  const std::vector<profiles::Point2> samples = profiles::sample_circle(2 * kMm);
  const profiles::Point2 o{9 * kMm, kMm};
  // The same quarter turn the mesh applies at this corner: the sample on the positive x axis lands
  // on the tangent point (9, 0) mm.
  const auto mapped = [&](profiles::Point2 s) { return profiles::Point2{o.x + s.y, o.y - s.x}; };
  const profiles::Point2 a = mapped(samples[3]);
  const profiles::Point2 b = mapped(samples[4]);
  const double mx = (a.x + b.x) / 2.0 - o.x;
  const double my = (a.y + b.y) / 2.0 - o.y;
  // Pulls the chord's midpoint 9000 nm towards the arc's centre. The circle's radius is 10000 nm,
  // so it crosses the chord by about 1 µm, while the true arc bulges some 4.8 µm beyond the chord
  // and is missed by almost 4 µm.
  const double scale = (std::hypot(mx, my) - 9000) / std::hypot(mx, my);
  const profiles::Point2 c{o.x + std::llround(mx * scale), o.y + std::llround(my * scale)};

  const profiles::ProfileV2 p = internal::profile(
      boundary(rectangle({0, 0}, {10 * kMm, 10 * kMm}, "")), {circle("c", c, 20000)});
  const auto rounded = round_profile_corners(p, std::vector{fillet("b", "r", "f", kMm)});
  ASSERT_TRUE(rounded.has_value());
  const auto section = mesh_rounded_profile(*rounded);
  ASSERT_FALSE(section.has_value());
  EXPECT_EQ(section.error(), (RoundMeshError{round_mesh_error::ArcConflict{"f", "c"}}));
}

TEST(RoundMesh, HandMadeArcsAreCheckedAgainstTheSection) {
  // Corner rounding never yields these arcs: validation keeps every hole point 5 µm inside an
  // outer circle, more than any chord error, so a rounding inside a hole stays inside the
  // sampled rim. The mesh checks them all the same.
  const profiles::ProfileV2 p =
      internal::profile(circle("o", {0, 0}, 40 * kMm),
                        {boundary(rectangle({-5 * kMm, -5 * kMm}, {5 * kMm, 5 * kMm}, "h"))});
  const auto rounded = round_profile_corners(
      p, std::vector{fillet("hb", "hr", "f", kMm, profiles::Role::opening, Sense::concave)});
  ASSERT_TRUE(rounded.has_value());
  ASSERT_TRUE(mesh_rounded_profile(*rounded).has_value());

  // A square of 20 mm turned away from the hole, reaching beyond the rim.
  RoundedProfile outward = *rounded;
  // The arc's centre is (25, -25) mm, opposite the corner, and its tangent point (5, -25) mm lies
  // about 25.5 mm from the origin, outside the rim's radius of 20 mm. The refusal names the
  // outline circle "o" as the other wall.
  outward.arcs[0] = FilletArc{"f",
                              1,
                              1,
                              {5 * kMm, -5 * kMm},
                              {5 * kMm, -25 * kMm},
                              {25 * kMm, -25 * kMm},
                              {25 * kMm, -5 * kMm},
                              20 * kMm,
                              Sense::convex};
  EXPECT_EQ(mesh_rounded_profile(outward).error(),
            (RoundMeshError{round_mesh_error::ArcConflict{"f", "o"}}));

  // An arc whose corner is no vertex of its ring.
  RoundedProfile astray = *rounded;
  // (5, 0) mm is the middle of the hole's right edge, so no vertex matches the corner and the arc
  // itself is refused.
  astray.arcs[0].corner = {5 * kMm, 0};
  EXPECT_EQ(mesh_rounded_profile(astray).error(), RoundMeshError{round_mesh_error::Arc{"f"}});
}

TEST(RoundMesh, MapQuarterArcStopsAtItsCount) {
  const std::vector<profiles::Point2> samples = {{5, 0}, {4, 3}, {3, 4}};
  std::vector<profiles::Point2> out;
  // The first point is 100 + 5 * (0, -1), the second 100 + 4 * (0, -1) + 3 * (1, 0). The third
  // sample is left alone.
  EXPECT_TRUE(map_quarter_arc(samples, 2, {100, 100}, {0, -1}, {1, 0}, out));
  EXPECT_EQ(out, (std::vector<profiles::Point2>{{100, 95}, {103, 96}}));
  // Asking for 4 points of 3 appends all three and returns false. The output is not cleared, so it
  // holds 2 + 3 points.
  EXPECT_FALSE(map_quarter_arc(samples, 4, {0, 0}, {-1, 0}, {0, 1}, out));
  EXPECT_EQ(out.size(), 5u);
  EXPECT_EQ(out.back(), (profiles::Point2{-3, 4}));
}

}  // namespace
}  // namespace hv::solids
