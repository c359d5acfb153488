/*
 * Exercises the loft functions on small polygons whose results can be worked out by hand. loft_of
 * names corners and sides by position, so an expected error or contact can be read back to its
 * place in the input. The mesh test joins the parts: it builds a loft, closes it with caps and
 * compares the enclosed volume with the one the build reported.
 */
#include "compute/solids/planar_loft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "curves/bigint.hpp"

namespace hv::solids {
namespace {

// Corners v0, v1, ... with sides s0, s1, ...
PlanarLoft loft_of(std::vector<profiles::Point2> bottom, std::vector<profiles::Point2> top,
                   std::uint64_t height) {
  PlanarLoft loft;
  loft.height_nm = height;
  for (std::size_t i = 0; i < bottom.size(); ++i) {
    // A missing top point repeats the bottom one, so an empty top list gives a prism.
    loft.vertices.push_back({"v" + std::to_string(i), "s" + std::to_string(i), bottom[i],
                             i < top.size() ? top[i] : bottom[i]});
  }
  return loft;
}

// Counter-clockwise and starting at its least point, so building leaves the corner order as it is.
const std::vector<profiles::Point2> kTriangle{{0, 0}, {10, 0}, {0, 10}};

TEST(PlanarLoft, BuildChecksInOrderAndNormalises) {
  using namespace loft_error;
  PlanarLoft two = loft_of({{0, 0}, {1, 0}}, {}, 5);
  // All 513 points coincide, yet the corner count is reported, because it is checked before the
  // rings.
  PlanarLoft many = loft_of(std::vector<profiles::Point2>(513), {}, 5);
  PlanarLoft flat = loft_of(kTriangle, kTriangle, 0);
  PlanarLoft side_as_id = loft_of(kTriangle, kTriangle, 5);
  // Corner 0 has already used this id when side 1 is looked at.
  side_as_id.vertices[1].side_id = "v0";
  PlanarLoft long_id = loft_of(kTriangle, kTriangle, 5);
  long_id.vertices[2].id = std::string(33, 'a');
  PlanarLoft far = loft_of(kTriangle, kTriangle, 5);
  // Each corner's ids and coordinates are checked before the next corner, so this error comes
  // ahead of the bad id on corner 1.
  far.vertices[0].bottom_nm.x = 1000000000001;
  far.vertices[1].id = "bad id";
  PlanarLoft far_top = loft_of(kTriangle, kTriangle, 5);
  far_top.vertices[2].top_nm.y = -1000000000001;
  PlanarLoft repeated = loft_of({{0, 0}, {0, 0}, {10, 0}}, kTriangle, 5);
  // The bottom is a proper square, so the check goes on to the top, where edges 0 and 2 cross at
  // (5, 5).
  PlanarLoft bowtie =
      loft_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 5);
  PlanarLoft twice = loft_of(kTriangle, {{0, 0}, {20, 0}, {0, 20}}, 5);
  // Turning the triangle by half a turn keeps it a counter-clockwise ring with parallel edges, so
  // only the dot product, -100 for s0, can reject it.
  PlanarLoft reversed = loft_of(kTriangle, {{0, 0}, {-10, 0}, {0, -10}}, 5);
  // For s0 the edges (10, 0) and (10, 1) have a cross product of 10, not 0.
  PlanarLoft tilted = loft_of(kTriangle, {{0, 0}, {10, 1}, {0, 10}}, 5);

  struct Row {
    const char* name;
    const PlanarLoft* loft;
    std::optional<LoftError> want;  // none: the loft builds
  };
  const Row rows[] = {
      {"2 corners", &two, LoftError{VertexCount{}}},
      {"513 corners", &many, LoftError{VertexCount{}}},
      {"height 0", &flat, LoftError{HeightRange{}}},
      {"a side id equal to another corner's id", &side_as_id, LoftError{BadId{"v0"}}},
      {"a 33-byte id", &long_id, LoftError{BadId{std::string(33, 'a')}}},
      {"a bottom x beyond 10^12, before a later bad id", &far, LoftError{Coordinate{"v0"}}},
      {"a top y beyond -10^12", &far_top, LoftError{Coordinate{"v2"}}},
      {"a repeated bottom vertex", &repeated,
       LoftError{BadRing{
           false, profiles::ProfileError{.kind = profiles::ProfileErrorKind::repeated_vertex}}}},
      {"a crossing top", &bowtie,
       LoftError{BadRing{
           true,
           profiles::ProfileError{.kind = profiles::ProfileErrorKind::crossing, .a = 0, .b = 2}}}},
      {"a parallel top edge twice as long", &twice, std::nullopt},
      {"a top edge pointing the other way", &reversed, LoftError{SideReversed{"s0"}}},
      {"a top edge not parallel", &tilted, LoftError{SideNotParallel{"s0"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto built = build_planar_loft(*row.loft);
    if (row.want) {
      // Stops the test here if the loft did build, since error() may not be read from a result
      // that holds a value.
      ASSERT_FALSE(built.has_value());
      EXPECT_EQ(built.error(), *row.want);
    } else {
      EXPECT_TRUE(built.has_value());
    }
  }
}

TEST(PlanarLoft, ClockwiseSquareComesOutCounterClockwiseWithItsSides) {
  const PlanarLoft loft =
      loft_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{1, 1}, {1, 9}, {9, 9}, {9, 1}}, 6);
  const auto built = build_planar_loft(loft);
  ASSERT_TRUE(built.has_value());
  // The corners are reversed and then rotated to start at (0, 0). Side s3 joined v3 to v0 and now
  // leaves v0 towards v3, so it moves to v0.
  const std::vector<LoftVertex> want{
      {"v0", "s3", {0, 0}, {1, 1}},
      {"v3", "s2", {10, 0}, {9, 1}},
      {"v2", "s1", {10, 10}, {9, 9}},
      {"v1", "s0", {0, 10}, {1, 9}},
  };
  EXPECT_EQ(built->loft.vertices, want);
  EXPECT_EQ(built->loft.height_nm, 6u);
  // A frustum of squares 10 and 8 wide: h / 6 · (100 + 4 · 81 + 64).
  EXPECT_EQ(built->volume.volume, (curves::Fraction{488, 1}));
  // Each side still joins the same two points, now walked the other way.
  for (const LoftVertex& v : built->loft.vertices) {
    SCOPED_TRACE(v.side_id);
    const auto before = loft_side_corners(loft, v.side_id);
    ASSERT_TRUE(before.has_value());
    const auto& o = *before;
    // The ends swap within the bottom pair and within the top pair, while each bottom point keeps
    // its top point.
    EXPECT_EQ(loft_side_corners(built->loft, v.side_id), (LoftSide{o[1], o[0], o[3], o[2]}));
  }
}

TEST(PlanarLoft, FirstContact) {
  // Corner v2 crosses the line of side s0 at half the height, between its ends.
  const std::vector<LoftVertex> crossing{
      {"v0", "s0", {0, 0}, {0, 0}}, {"v1", "s1", {10, 0}, {10, 0}}, {"v2", "s2", {5, 2}, {5, -2}}};
  // These lists go straight to first_contact, without the checks of build_planar_loft. Against s0
  // the cross products are 20 and -20, so the height is 20 / 40.
  EXPECT_EQ(first_contact(crossing), (LoftContact{1, 2, "v2", "s0"}));
  // The same crossing a third of the way up, in lowest terms.
  const std::vector<LoftVertex> third{
      {"v0", "s0", {0, 0}, {0, 0}}, {"v1", "s1", {10, 0}, {10, 0}}, {"v2", "s2", {5, 2}, {5, -4}}};
  // Here they are 20 and -40, and 20 / 60 is reduced to 1 / 3.
  EXPECT_EQ(first_contact(third), (LoftContact{1, 3, "v2", "s0"}));
  // v2 crosses the line of s0 beyond its end, but its side s2 sweeps over v1 a third of the way
  // up.
  const std::vector<LoftVertex> beside{{"v0", "s0", {0, 0}, {0, 0}},
                                       {"v1", "s1", {10, 0}, {10, 0}},
                                       {"v2", "s2", {15, 2}, {15, -2}}};
  // Against s0, v2 has offsets of the same sign from both ends and is passed over. Against s2, v1
  // gives 20 and -40, hence 1 / 3.
  EXPECT_EQ(first_contact(beside), (LoftContact{1, 3, "v1", "s2"}));
  // In a notched hexagon the notch's tip crosses the opposite side halfway, wherever the list
  // starts.
  std::vector<LoftVertex> notch{{"v0", "s0", {0, 0}, {0, 0}},     {"v1", "s1", {10, 0}, {10, 0}},
                                {"v2", "s2", {10, 10}, {10, 10}}, {"v3", "s3", {5, 2}, {5, -2}},
                                {"v4", "s4", {5, 8}, {5, 12}},    {"v5", "s5", {0, 10}, {0, 10}}};
  EXPECT_EQ(first_contact(notch), (LoftContact{1, 2, "v3", "s0"}));
  std::rotate(notch.begin(), notch.begin() + 2, notch.end());
  // The contact names ids rather than indices, so rotating the list does not change it.
  EXPECT_EQ(first_contact(notch), (LoftContact{1, 2, "v3", "s0"}));
  const PlanarLoft triangle = loft_of(kTriangle, {{1, 1}, {6, 1}, {1, 6}}, 5);
  EXPECT_EQ(first_contact(triangle.vertices), std::nullopt);
}

TEST(PlanarLoft, LowestBottomVertex) {
  // The smallest x wins even with the largest y; the rows below cover full ties and ties in x
  // alone.
  EXPECT_EQ(lowest_bottom_vertex(loft_of({{0, 5}, {0, 2}, {-1, 9}}, {}, 1).vertices), 2u);
  EXPECT_EQ(lowest_bottom_vertex(loft_of({{3, 1}, {3, 1}}, {}, 1).vertices), 0u);
  EXPECT_EQ(lowest_bottom_vertex(loft_of({{3, 1}, {3, 0}, {3, 0}}, {}, 1).vertices), 1u);
}

// 6 × the signed volume enclosed by the mesh, summed exactly over its triangles.
mpz_class six_volume(const LoftMesh& mesh) {
  // Each triangle adds the determinant of its corners, 6 times the signed volume of the
  // tetrahedron it spans with the origin. Over a closed mesh facing outward the parts outside
  // cancel, so a face turned the wrong way would change the sum.
  mpz_class sum = 0;
  for (const profiles::Triangle& t : mesh.triangles) {
    const profiles::Point3& a = mesh.vertices_nm[t[0]];
    const profiles::Point3& b = mesh.vertices_nm[t[1]];
    const profiles::Point3& c = mesh.vertices_nm[t[2]];
    // Converts before multiplying, so the products of three coordinates cannot overflow.
    const auto z = [](std::int64_t v) { return curves::bigint_from_i64(v); };
    sum += z(a.x) * (z(b.y) * z(c.z) - z(b.z) * z(c.y)) -
           z(a.y) * (z(b.x) * z(c.z) - z(b.z) * z(c.x)) +
           z(a.z) * (z(b.x) * z(c.y) - z(b.y) * z(c.x));
  }
  return sum;
}

TEST(PlanarLoft, MeshClosesTheLoftAndEnclosesItsVolume) {
  const PlanarLoft triangle = loft_of(kTriangle, {{1, 1}, {6, 1}, {1, 6}}, 5);
  const auto mesh = build_loft_mesh(triangle, {{0, 1, 2}}, {{0, 1, 2}});
  ASSERT_TRUE(mesh.has_value());
  EXPECT_EQ(mesh->vertices_nm.size(), 6u);
  // One triangle for each cap and two for each of the three sides.
  EXPECT_EQ(mesh->triangles.size(), 8u);
  EXPECT_EQ(mesh->vertices_nm[0], (profiles::Point3{1, 1, 5}));
  EXPECT_EQ(mesh->vertices_nm[3], (profiles::Point3{0, 0, 0}));
  // The bottom cap, shifted by 3 and turned to face down; the two triangles of side s0 follow.
  EXPECT_EQ(mesh->triangles[1], (profiles::Triangle{3, 5, 4}));
  EXPECT_EQ(mesh->triangles[2], (profiles::Triangle{3, 4, 1}));
  EXPECT_EQ(mesh->triangles[3], (profiles::Triangle{3, 1, 0}));
  EXPECT_EQ(mesh->wall_ids, (std::vector<std::string>{"s0", "s1", "s2"}));

  const PlanarLoft square =
      loft_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 7);
  for (const PlanarLoft* loft : {&triangle, &square}) {
    SCOPED_TRACE(loft->vertices.size());
    const auto built = build_planar_loft(*loft);
    ASSERT_TRUE(built.has_value());
    // One list serves both caps, because each uses plain corner indices in the same orientation.
    // Both lofts are already in normal order, so the indices still fit after building.
    std::vector<profiles::Triangle> cap{{0, 1, 2}};
    if (loft->vertices.size() == 4) cap.push_back({0, 2, 3});
    const auto closed = build_loft_mesh(built->loft, cap, cap);
    ASSERT_TRUE(closed.has_value());
    // Multiplying by the denominator avoids division: the square loft's volume is 7 / 6 · 488 =
    // 1708 / 3, and its sum is 3416.
    EXPECT_EQ(six_volume(*closed) * built->volume.volume.denominator,
              6 * built->volume.volume.numerator);
  }

  // A clockwise bottom cap is refused, and so is an empty top cap below.
  EXPECT_EQ(build_loft_mesh(triangle, {{0, 2, 1}}, {{0, 1, 2}}).error(),
            profiles::JobError::invalid_output);
  EXPECT_EQ(build_loft_mesh(triangle, {{0, 1, 2}}, {}).error(), profiles::JobError::invalid_output);
}

TEST(PlanarLoft, SideCorners) {
  const PlanarLoft loft = loft_of(kTriangle, {{1, 1}, {6, 1}, {1, 6}}, 5);
  // The last side wraps round, from v2 back to v0.
  EXPECT_EQ(loft_side_corners(loft, "s2"),
            (LoftSide{profiles::Point2{0, 10}, {0, 0}, {1, 6}, {1, 1}}));
  EXPECT_EQ(loft_side_corners(loft, "s0"),
            (LoftSide{profiles::Point2{0, 0}, {10, 0}, {1, 1}, {6, 1}}));
  // Only side ids are searched, so a corner's id finds nothing.
  EXPECT_EQ(loft_side_corners(loft, "v0"), std::nullopt);
}

}  // namespace
}  // namespace hv::solids
