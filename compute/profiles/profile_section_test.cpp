/*
 * Checks how profiles become sections and how sections become extruded meshes, mostly against
 * exact expected values. Given contours pass through build_profile or build_profile_v2_extrusion,
 * and shared helpers then compare the resulting rings, edges and wall ids with what was given.
 * Where a cap is needed it is either written out by hand for a square or made by CGAL, then handed
 * to extrude_section_mesh, Extrusion::from_profile or check_cap_triangles. The index order of
 * rings, edges and walls is part of the expected result, so a change of order fails here even if
 * the shape stays the same.
 */
#include "compute/profiles/profile_section.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/profiles/testing/profile_testing.hpp"

namespace hv::profiles {
namespace {

using internal::boundary;
using internal::circle;
using internal::polygon;
using internal::rectangle;

// ids[i] names the edge from vertices[i] to the next vertex, the last id naming the edge that
// closes back to vertices[0].
Contour named_polygon(std::vector<Point2> vertices, std::vector<std::string> ids) {
  return Contour{Polygon{std::move(vertices), std::move(ids)}};
}

// Reports a failed build without ending the test, since gtest's ASSERT macros need a function that
// returns void. After a failure the caller goes on with an empty section instead of reading a
// missing value.
ProfileSection built(const Profile& profile) {
  auto section = build_profile(profile);
  EXPECT_TRUE(section.has_value());
  return section.value_or(ProfileSection{});
}

// Each section edge keeps the id of the given edge between the same two points, whichever way
// round the ring was given.
void expect_walls_follow_edges(const ProfileView& view, const ProfileSection& section) {
  // Keys hold the two end points in sorted order, so (0,0)-(0,10) and (0,10)-(0,0) meet at the
  // same entry. Turning a ring round swaps an edge's ends but must not change its id.
  std::map<std::pair<Point2, Point2>, std::string> given;
  for (std::size_t k = 0; k <= view.holes.size(); ++k) {
    // Only polygons name their edges one by one; a boundary of another kind gives null here and
    // records nothing.
    const Polygon* p = view.boundary(k).polygon();
    if (!p) continue;
    for (std::size_t e = 0; e < p->vertices_nm.size(); ++e) {
      const Point2 a = p->vertices_nm[e];
      const Point2 b = p->vertices_nm[(e + 1) % p->vertices_nm.size()];
      given[{std::min(a, b), std::max(a, b)}] = p->edge_ids[e];
    }
  }
  // Fatal, because the loop below reads both lists with one index.
  ASSERT_EQ(section.edges.size(), section.wall_ids.size());
  for (std::size_t i = 0; i < section.edges.size(); ++i) {
    const Point2 a = section.vertices[section.edges[i].from];
    const Point2 b = section.vertices[section.edges[i].to];
    const auto found = given.find({std::min(a, b), std::max(a, b)});
    // An edge with no entry is passed over, so this check alone does not notice moved vertices;
    // PolygonRings compares those separately.
    if (found != given.end()) {
      EXPECT_EQ(section.wall_ids[i], found->second) << "edge " << i;
    }
  }
}

// Rings: outer counter-clockwise, holes clockwise, each from its smallest vertex, edges closing
// each ring in vertex order.
void expect_ring_conventions(const ProfileSection& section, const std::vector<std::size_t>& sizes) {
  // Start of the current ring in the section's flat vertex list. Edge i leaves vertex i, so it is
  // the ring's first edge as well.
  std::size_t first = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "ring " << k);
    const std::span<const Point2> ring(section.vertices.data() + first, sizes[k]);
    const Int128 area = ring_twice_area(ring);
    // The opposite turns keep the solid on the left of each edge, on the outer ring and the holes
    // alike. WallsTurnOutward builds on this.
    EXPECT_TRUE(k == 0 ? area > 0 : area < 0);
    EXPECT_EQ(*std::min_element(ring.begin(), ring.end()), ring[0]);
    for (std::size_t i = 0; i < sizes[k]; ++i) {
      // Indices count through the whole section, not the ring. With sizes {4, 4} the second ring
      // has first = 4 and edges 4→5, 5→6, 6→7 and 7→4.
      const RingEdge want{static_cast<std::uint16_t>(first + i),
                          static_cast<std::uint16_t>(i + 1 < sizes[k] ? first + i + 1 : first)};
      EXPECT_EQ(section.edges[first + i], want);
    }
    first += sizes[k];
  }
  // Catches vertices left over after the last ring, which the loop does not visit.
  EXPECT_EQ(first, section.vertices.size());
}

// Turning a ring round must move ids with their edges, not with their vertices. In the clockwise
// square d joins (10,0) to (0,0); walked counter-clockwise from (0,0) that edge comes first,
// giving d, c, b, a. In the five-sided case (0,2) beats (0,5) on y, and the reversed walk (0,2),
// (3,0), (6,5), (3,8), (0,5) gives d, c, b, a, e.
TEST(ProfileBuild, PolygonRings) {
  struct Case {
    const char* name;
    Profile profile;
    std::vector<Point2> vertices;
    std::vector<std::string> walls;
  };
  const Contour outer = rectangle(0, 0, 100, 100, "o");
  const std::vector<Case> cases = {
      {"clockwise square",
       {named_polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {"a", "b", "c", "d"}), {}, 5},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {"d", "c", "b", "a"}},
      {"counter-clockwise square from (10,10)",
       {named_polygon({{10, 10}, {0, 10}, {0, 0}, {10, 0}}, {"a", "b", "c", "d"}), {}, 5},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {"c", "d", "a", "b"}},
      {"counter-clockwise hole",
       {outer, {named_polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {"a", "b", "c", "d"})}, 5},
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {10, 10}, {10, 20}, {20, 20}, {20, 10}},
       {"o0", "o1", "o2", "o3", "d", "c", "b", "a"}},
      {"clockwise hole starting late",
       {outer, {named_polygon({{20, 20}, {20, 10}, {10, 10}, {10, 20}}, {"a", "b", "c", "d"})}, 5},
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {10, 10}, {10, 20}, {20, 20}, {20, 10}},
       {"o0", "o1", "o2", "o3", "c", "d", "a", "b"}},
      {"smallest vertex is the least x, then least y",
       {named_polygon({{0, 5}, {3, 8}, {6, 5}, {3, 0}, {0, 2}}, {"a", "b", "c", "d", "e"}), {}, 5},
       {{0, 2}, {3, 0}, {6, 5}, {3, 8}, {0, 5}},
       {"d", "c", "b", "a", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileSection section = built(c.profile);
    EXPECT_EQ(section.vertices, c.vertices);
    EXPECT_EQ(section.wall_ids, c.walls);
    std::vector<std::size_t> sizes;
    const ProfileView view = ProfileView::of(c.profile);
    // Boundary 0 is the outer contour and the holes follow from 1, in the same order as the
    // section's rings. The cases hold polygons only, so polygon() can be followed directly.
    for (std::size_t k = 0; k <= view.holes.size(); ++k) {
      sizes.push_back(view.boundary(k).polygon()->vertices_nm.size());
    }
    expect_ring_conventions(section, sizes);
    expect_walls_follow_edges(view, section);
    EXPECT_EQ(section.holes, c.profile.holes.size());
    // Straight edges are not sampled, so they add no chord error.
    EXPECT_EQ(section.chord_error_nm, 0u);
  }
}

// A diameter of 20000 gives 32 samples. Sample 16 has the least x, -10000, so the ring starts
// there and not at sample 0.
TEST(ProfileBuild, CircleSection) {
  const ProfileSection section = built({circle("c", {0, 0}, 20000), {}, 7});
  ASSERT_EQ(section.vertices.size(), 32u);
  EXPECT_EQ(section.vertices[0], (Point2{-10000, 0}));
  // The rest follows the samples counter-clockwise from sample 16.
  const std::vector<Point2> samples = sample_circle(20000);
  // The modulo carries the walk past the end of the samples: i = 15 takes sample 31 and i = 16
  // takes sample 0.
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(section.vertices[i], samples[(16 + i) % 32]);
  EXPECT_EQ(section.wall_ids, std::vector<std::string>(32, "c"));
  // A circle adds nothing to the polygon term. Its size is kept exactly as the squared diameter,
  // 20000² = 400000000, not as the area of the sampled ring.
  EXPECT_EQ(section.measure.polygon_twice_nm2.value, 0);
  EXPECT_EQ(section.measure.diameter_squared_nm2.value, 400000000);
  EXPECT_EQ(section.measure.depth_nm, 7);
  // An exact regular 32-gon in a circle of radius 10000 strays from the arc by 10000·(1 −
  // cos(π/32)), about 48.2 nm; the stored bound lies just above that.
  EXPECT_EQ(section.chord_error_nm, 51u);
  expect_ring_conventions(section, {32});
}

// Two integers hold the area so that π stays out of the stored value: area = polygon_twice / 2 +
// π/4 · diameter_squared. Holes are subtracted in the term they belong to, so a term can be
// negative. In the last case the square gives 2·10^12, the triangle with legs of 200 takes off
// 40000, and the circle leaves -40000² = -1600000000 in the second term.
TEST(ProfileBuild, MeasureTerms) {
  struct Case {
    const char* name;
    Profile profile;
    Int128 polygon_twice;
    Int128 diameter_squared;
  };
  // As concentric circles these leave 9·10^12 − 10^12 = 8·10^12 in the diameter term.
  const std::int64_t d1 = 3000000;
  const std::int64_t d2 = 1000000;
  const std::vector<Case> cases = {
      {"circle with a circle hole",
       {circle("a", {0, 0}, d1), {circle("b", {0, 0}, d2)}, 1},
       0,
       Int128{d1} * d1 - Int128{d2} * d2},
      {"100 x 50, counter-clockwise", {rectangle(0, 0, 100, 50, "r"), {}, 1}, 10000, 0},
      {"100 x 50, clockwise",
       {polygon({{0, 0}, {0, 50}, {100, 50}, {100, 0}}, "r"), {}, 1},
       10000,
       0},
      {"100 x 50, rotated start",
       {polygon({{100, 50}, {0, 50}, {0, 0}, {100, 0}}, "r"), {}, 1},
       10000,
       0},
      {"square with a triangle hole and a circle hole",
       {rectangle(0, 0, 1000000, 1000000, "o"),
        {polygon({{100, 100}, {100, 300}, {300, 100}}, "t"), circle("c", {500000, 500000}, 40000)},
        1},
       Int128{2000000000000} - 40000,
       -Int128{1600000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileSection section = built(c.profile);
    EXPECT_EQ(section.measure.polygon_twice_nm2.value, c.polygon_twice);
    EXPECT_EQ(section.measure.diameter_squared_nm2.value, c.diameter_squared);
  }
}

// The prefix keeps ids distinct, as validation refuses repeated centre ids: "s" gives centres sp0
// and sp1, end walls se0 and se1, and sides slo and shi. Arguments must describe a valid slot,
// with distinct centres on a horizontal or vertical line and a diameter of at least 20000.
WireSlot slot(std::string id, Point2 a, Point2 b, std::int64_t diameter) {
  auto made = WireSlot::validate({End{id + "p0", a, id + "e0"}, End{id + "p1", b, id + "e1"}},
                                 {id + "lo", id + "hi"}, diameter);
  EXPECT_TRUE(made.has_value());
  return *made;
}

TEST(ProfileBuild, SlotSections) {
  const WireSlot outer = slot("s", {0, 0}, {1000000, 0}, 100000);
  const ProfileV2 profile{ProfileBoundary{outer},
                          {boundary(circle("c", {500000, 0}, 40000)),
                           ProfileBoundary{slot("t", {100000, 0}, {200000, 0}, 20000)}},
                          3};
  const auto section = build_profile_v2_extrusion(ProfileView::of(profile), 32, 4096);
  ASSERT_TRUE(section.has_value());
  const std::size_t n = circle_sample_count(100000);
  const std::size_t m = circle_sample_count(20000);
  // Each slot ring has two vertices more than a circle of its diameter has samples: the two round
  // ends together have n edges, and the two straight sides add one each.
  expect_ring_conventions(*section, {n + 2, 32, m + 2});
  const Int128 d = 100000;
  // A slot counts as a rectangle between its centres plus one full circle. Here the polygon term
  // is 2·10^11 − 4·10^9 = 196000000000, and the diameter term is 10^10 − 1.6·10^9 − 4·10^8 =
  // 8000000000.
  EXPECT_EQ(section->measure.polygon_twice_nm2.value, 2 * 1000000 * d - 2 * Int128{100000} * 20000);
  EXPECT_EQ(section->measure.diameter_squared_nm2.value,
            d * d - Int128{40000} * 40000 - Int128{20000} * 20000);
  // The section keeps the worst bound among its curves, not their sum.
  EXPECT_EQ(section->chord_error_nm, std::max({chord_error_bound(100000), chord_error_bound(40000),
                                               chord_error_bound(20000)}));
  // The set drops repeats: the sampled edges of one round end share its wall id. Centre ids such
  // as sp0 name no wall and must not appear.
  const std::set<std::string> walls(section->wall_ids.begin(), section->wall_ids.end());
  EXPECT_EQ(walls,
            (std::set<std::string>{"c", "se0", "se1", "shi", "slo", "te0", "te1", "thi", "tlo"}));
  // The outer slot's walls follow its edges: every end-wall edge lies on its end's round part.
  for (std::size_t i = 0; i < n + 2; ++i) {
    const Point2 a = section->vertices[section->edges[i].from];
    const Point2 b = section->vertices[section->edges[i].to];
    if (section->wall_ids[i] == "slo") {
      EXPECT_TRUE(a.y == b.y && a.y < 0) << i;
    }
    if (section->wall_ids[i] == "shi") {
      EXPECT_TRUE(a.y == b.y && a.y > 0) << i;
    }
    if (section->wall_ids[i] == "se0") {
      EXPECT_TRUE(a.x <= 0 && b.x <= 0) << i;
    }
    if (section->wall_ids[i] == "se1") {
      EXPECT_TRUE(a.x >= 1000000 && b.x >= 1000000) << i;
    }
  }
  // A triangulation made by CGAL must satisfy the cap check; nullopt means that no fault was
  // found.
  auto cap = internal::cgal_cap_section(section->cap_input());
  ASSERT_TRUE(cap.has_value());
  EXPECT_EQ(check_cap_triangles(*section, *cap), std::nullopt);
}

TEST(ProfileBuild, BoundsErrorsEndTheBuild) {
  const auto section = build_profile(Profile{rectangle(0, 0, 10, 10, "r"), {}, 0});
  ASSERT_FALSE(section.has_value());
  EXPECT_EQ(section.error(), (ProfileError{.kind = ProfileErrorKind::depth}));
  // 4097 samples: a 4096-point circle and a triangle.
  const Profile over{
      circle("c", {0, 0}, 30000000000), {polygon({{0, 0}, {0, 100}, {100, 0}}, "t")}, 1};
  // The circle alone uses the 4096 samples and is accepted; the triangle's three points go over,
  // so the error names contour 1, the first hole.
  const auto budget = build_profile(over);
  ASSERT_FALSE(budget.has_value());
  EXPECT_EQ(budget.error(), (ProfileError{.kind = ProfileErrorKind::budget, .contour = 1}));
}

TEST(ProfileBuild, BoundaryMeasureTerms) {
  const WireSlot s = slot("s", {0, 0}, {0, 300000}, 40000);
  const auto terms = boundary_measure_terms(BoundaryRef::of(s), 10);
  ASSERT_TRUE(terms.has_value());
  // Twice the 300000 by 40000 rectangle is 24000000000, the squared diameter is 1600000000, and
  // the third term carries the depth that was passed in.
  EXPECT_EQ(*terms, (BoundaryTerms{2 * 300000 * UInt128{40000}, UInt128{40000} * 40000, 10}));
  EXPECT_EQ(boundary_measure_terms(BoundaryRef::of(s), 0).error(),
            (ProfileError{.kind = ProfileErrorKind::depth}));
  // Only a slot checks the depth.
  const Contour clockwise = polygon({{0, 0}, {0, 50}, {100, 50}, {100, 0}}, "r");
  // The polygon is clockwise, yet its term is the positive 2·100·50 = 10000: direction does not
  // show in these unsigned terms.
  EXPECT_EQ(boundary_measure_terms(BoundaryRef::of(clockwise), 0).value(),
            (BoundaryTerms{10000, 0, 0}));
}

// Fixes the mesh layout. Top vertices come first at z = depth, then the same points at z = 0, so
// bottom index = top index + 4. The cap comes first, then its copy with the last two indices
// swapped to face down, then two triangles per edge. For edge 0→1 these are {4,5,1} and {4,1,0},
// and the total is 2 + 2 + 8 = 12.
TEST(ProfileBuild, ExtrudeSquare) {
  const std::vector<Point2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<RingEdge> edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  const CapInput input{square, edges, 0};
  const auto mesh = extrude_section_mesh(input, 5, {{0, 1, 2}, {0, 2, 3}});
  ASSERT_TRUE(mesh.has_value());
  EXPECT_EQ(mesh->vertices, (std::vector<Point3>{{0, 0, 5},
                                                 {10, 0, 5},
                                                 {10, 10, 5},
                                                 {0, 10, 5},
                                                 {0, 0, 0},
                                                 {10, 0, 0},
                                                 {10, 10, 0},
                                                 {0, 10, 0}}));
  EXPECT_EQ(mesh->triangles, (std::vector<Triangle>{{0, 1, 2},
                                                    {0, 2, 3},
                                                    {4, 6, 5},
                                                    {4, 7, 6},
                                                    {4, 5, 1},
                                                    {4, 1, 0},
                                                    {5, 6, 2},
                                                    {5, 2, 1},
                                                    {6, 7, 3},
                                                    {6, 3, 2},
                                                    {7, 4, 0},
                                                    {7, 0, 3}}));
  EXPECT_EQ(extrude_section_mesh(input, 0, {{0, 1, 2}, {0, 2, 3}}).error(), JobError::bounds);
  EXPECT_EQ(extrude_section_mesh(input, 1000000000001, {{0, 1, 2}, {0, 2, 3}}).error(),
            JobError::bounds);
  // The same cap wound clockwise would face into the solid, so it is refused.
  EXPECT_EQ(extrude_section_mesh(input, 5, {{0, 2, 1}, {0, 3, 2}}).error(),
            JobError::invalid_output);
}

TEST(ProfileBuild, ExtrusionFromProfile) {
  const Profile profile{rectangle(0, 0, 10, 10, "w"), {}, 5};
  const ProfileSection section = built(profile);
  const auto extrusion = Extrusion::from_profile(section, {{0, 1, 2}, {0, 2, 3}});
  ASSERT_TRUE(extrusion.has_value());
  EXPECT_EQ(extrusion->measure, section.measure);
  EXPECT_EQ(extrusion->wall_ids, (std::vector<std::string>{"w0", "w1", "w2", "w3"}));
  EXPECT_EQ(extrusion->triangles.size(), 12u);
  EXPECT_EQ(extrusion->vertices_nm.size(), 8u);
  // The depth is spoiled in a copy because build_profile refuses depth 0 itself; this way the
  // check in from_profile is reached.
  ProfileSection shallow = section;
  shallow.measure.depth_nm = 0;
  EXPECT_EQ(Extrusion::from_profile(shallow, {{0, 1, 2}, {0, 2, 3}}).error(), JobError::bounds);
}

// Every wall faces out of the solid: the outward side of each wall quad is the right of its
// directed edge, for the outer ring and the holes alike.
TEST(ProfileBuild, WallsTurnOutward) {
  const Profile profile{rectangle(0, 0, 100, 100, "o"), {rectangle(10, 10, 20, 20, "h")}, 5};
  const ProfileSection section = built(profile);
  auto cap = internal::cgal_cap_section(section.cap_input());
  ASSERT_TRUE(cap.has_value());
  const auto mesh = extrude_section_mesh(section.cap_input(), 5, *cap);
  ASSERT_TRUE(mesh.has_value());
  // Top and bottom take 2t triangles, so the pair for edge i starts at 2t + 2i.
  const std::size_t t = cap->size();
  for (std::size_t i = 0; i < section.edges.size(); ++i) {
    const RingEdge e = section.edges[i];
    const Point2 a = section.vertices[e.from];
    const Point2 b = section.vertices[e.to];
    // The right-hand normal of a→b.
    const Point2 out{b.y - a.y, a.x - b.x};
    for (std::size_t j = 0; j < 2; ++j) {
      const Triangle tri = mesh->triangles[2 * t + 2 * i + j];
      const Point3 p = mesh->vertices[tri[0]];
      const Point3 q = mesh->vertices[tri[1]];
      const Point3 r = mesh->vertices[tri[2]];
      const std::int64_t ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
      const std::int64_t vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
      // Only x and y of the cross product are needed, since out has no z part. For the wall
      // triangle (0,0,0), (100,0,0), (100,0,5) the normal has ny = -500, and its product with out
      // = (0, -100) is 50000. A flat triangle would give 0 and fail as well.
      const std::int64_t nx = uy * vz - uz * vy;
      const std::int64_t ny = uz * vx - ux * vz;
      EXPECT_GT(nx * out.x + ny * out.y, 0) << "edge " << i << " triangle " << j;
    }
  }
}

// The fixed seed makes the profile repeatable, and 20 holes stay below the limit of 32 passed to
// the build. Comparing whole sections also covers the order of vertices and walls.
TEST(ProfileBuild, SameSectionEveryRun) {
  std::mt19937_64 rng(7);
  internal::RandomProfileShape shape;
  shape.holes = 20;
  const ProfileV2 profile = internal::random_profile(rng, shape);
  const auto a = build_profile_v2_extrusion(ProfileView::of(profile), 32, 4096);
  const auto b = build_profile_v2_extrusion(ProfileView::of(profile), 32, 4096);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(check_cap_input(a->cap_input()).has_value());
}

TEST(ProfileBuild, OrientationOfTwoContours) {
  const Contour ccw = rectangle(0, 0, 10, 10, "a");
  const Contour cw = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, "b");
  const Contour round = circle("c", {0, 0}, 20000);
  EXPECT_FALSE(polygons_orientation_differs(ccw, ccw));
  EXPECT_TRUE(polygons_orientation_differs(ccw, cw));
  // A circle has no given direction, so a pair with a circle in it never counts as differing, on
  // whichever side it stands.
  EXPECT_FALSE(polygons_orientation_differs(ccw, round));
  EXPECT_FALSE(polygons_orientation_differs(round, cw));
}

// Points are added after what the list already holds, and only the new ones are shifted: (1,1)
// stays, while (-5,7) + (100,-100) gives (95,-93).
TEST(ProfileBuild, AppendOffsetPoints) {
  std::vector<Point2> out = {{1, 1}};
  append_offset_points({{0, 0}, {-5, 7}}, {100, -100}, out);
  EXPECT_EQ(out, (std::vector<Point2>{{1, 1}, {100, -100}, {95, -93}}));
}

}  // namespace
}  // namespace hv::profiles
