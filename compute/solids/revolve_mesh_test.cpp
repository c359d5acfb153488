/*
 * Checks that revolving a closed section of (diameter, z) vertices yields the expected mesh, and
 * that bad sections and altered replies are refused. Small builders make sections, which go
 * through prepare_revolve and then revolve_mesh; the mesh is checked against the prepared section
 * and turned into exact positions for a volume test. The same sections are also wrapped as job
 * operations, so the solid functions and the job layer must agree on errors and digests. The tests
 * share no mutable state and can run in any order.
 */
#include "compute/solids/revolve_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/testing/script_testing.hpp"
#include "curves/bigint.hpp"
#include "platform/hex.hpp"

namespace hv::solids {
namespace {

Section section_of(std::vector<std::pair<std::int64_t, std::int64_t>> points) {
  Section s;
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.vertices.push_back({points[i].first, points[i].second, "e" + std::to_string(i)});
  }
  return s;
}

// Diameter, not radius, comes first: a cone 1000000 nm across its base and as high. Vertices 0 and
// 2 lie on the axis, so the edge from c back to a sweeps no surface.
Section cone() { return {{{0, 0, "a"}, {1000000, 0, "b"}, {0, 1000000, "c"}}}; }

Section ring_rectangle() {
  return section_of({{2000000, 0}, {4000000, 0}, {4000000, 2000000}, {2000000, 2000000}});
}

// Each edge id travels with its vertex, so after reversal it names a different edge: in the cone,
// b starts the slanted edge to c before and the base edge to a after.
Section reversed(Section s) {
  std::reverse(s.vertices.begin(), s.vertices.end());
  return s;
}

// Six times the signed volume of the triangles over the exact points, in (2^-42 nm)³.
mpz_class six_volume(const RevolvePositions& solid) {
  const auto point = [&solid](std::uint16_t i) {
    const RevolvePoint& p = solid.points.at(i);
    return std::array<mpz_class, 3>{curves::bigint_from_i128(p[0]), curves::bigint_from_i128(p[1]),
                                    curves::bigint_from_i128(p[2])};
  };
  mpz_class sum = 0;
  for (const profiles::Triangle& t : solid.triangles) {
    const auto a = point(t[0]);
    const auto b = point(t[1]);
    const auto c = point(t[2]);
    // The triple product a · (b × c) is six times the signed volume of the tetrahedron from the
    // origin to the triangle. Over a closed surface the parts outside the solid cancel, and the
    // sum is positive when the triangles wind counter-clockwise seen from outside.
    sum += a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return sum;
}

// Counts follow from the section: the cone has one off-axis vertex, so 32 ring points plus 2 poles
// make 34, with 32 triangles on each of two surfaces. The ring has four off-axis vertices of 64
// points each, 256, and four edges of 64 quads, 512 triangles.
TEST(RevolveFixtures, ConeAndRing) {
  struct Row {
    const char* name;
    Section section;
    std::uint32_t segments;
    std::size_t points;
    std::size_t triangles;
    std::vector<std::pair<SweptSurface, std::uint64_t>> patches;  // surface, triangle count
    // The volume is π/12 times this number in nm³. For the cone it is 1000000² × 1000000 = 10^18;
    // for the ring 3 × (4000000² − 2000000²) × 2000000 = 72 × 10^18.
    profiles::Int128 coefficient;
  };
  const profiles::Int128 e18 = 1000000000000000000;
  const std::vector<Row> rows = {
      {"cone",
       cone(),
       32,
       34,
       64,
       {{SweptSurface::plane, 32}, {SweptSurface::cone, 32}, {SweptSurface::retired_axis, 0}},
       e18},
      {"ring",
       ring_rectangle(),
       64,
       256,
       512,
       {{SweptSurface::plane, 128},
        {SweptSurface::cylinder, 128},
        {SweptSurface::plane, 128},
        {SweptSurface::cylinder, 128}},
       72 * e18},
  };
  for (const Row& row : rows) {
    for (const bool reverse : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (reverse ? " reversed" : ""));
      const Section section = reverse ? reversed(row.section) : row.section;
      const auto prepared = prepare_revolve(section);
      ASSERT_TRUE(prepared.has_value());
      EXPECT_EQ(prepared->coefficient, static_cast<profiles::UInt128>(row.coefficient));
      EXPECT_EQ(revolve_counts(*prepared),
                (RevolveCounts{row.segments, row.points, row.triangles}));
      const auto mesh = revolve_mesh(*prepared);
      ASSERT_TRUE(mesh.has_value());
      EXPECT_EQ(mesh->volume_coefficient.value, row.coefficient);
      EXPECT_EQ(mesh->directions.size(), row.segments);
      // The first direction is 2^41 along x. A diameter times 2^41 equals its radius in units of
      // 2^-42 nm, the unit in which six_volume reads the points.
      EXPECT_EQ(mesh->directions[0], (profiles::Point2{2199023255552, 0}));
      EXPECT_EQ(mesh->triangles.size(), row.triangles);
      ASSERT_EQ(mesh->patches.size(), row.patches.size());
      // Each patch must begin where the last one ended, so the patches cover the triangle list
      // without gap or overlap; the axis edge keeps a patch too, with an empty range.
      std::uint64_t at = 0;
      for (std::size_t i = 0; i < row.patches.size(); ++i) {
        const Patch& p = mesh->patches[i];
        EXPECT_EQ(p.edge_id, section.vertices[i].edge_id);
        EXPECT_EQ(p.triangles.start, at);
        at = p.triangles.end;
      }
      EXPECT_EQ(at, row.triangles);
      // The expected list is in forward order. The reversed cone runs c, b, a and so gives cone,
      // plane, axis, which the row does not describe.
      if (!reverse) {
        for (std::size_t i = 0; i < row.patches.size(); ++i) {
          EXPECT_EQ(mesh->patches[i].surface, row.patches[i].first);
          EXPECT_EQ(mesh->patches[i].triangles.end - mesh->patches[i].triangles.start,
                    row.patches[i].second);
        }
      }
      EXPECT_EQ(check_revolve_output(*prepared, *mesh), std::nullopt);
      const auto solid = checked_revolve_positions(*prepared, *mesh);
      ASSERT_TRUE(solid.has_value());
      EXPECT_EQ(solid->points.size(), row.points);
      const mpz_class six = six_volume(*solid);
      ASSERT_GT(six, 0);
      // π/12 × coefficient nm³, against the volume in nm³: six / 6 / 2^126.
      const double volume = six.get_d() / 6 / std::ldexp(1.0, 126);
      const double exact = std::numbers::pi / 12 * static_cast<double>(row.coefficient);
      // The mesh is inscribed in the round solid, so its volume falls short. With 32 segments a
      // regular polygon covers sin(2π/32) / (2π/32) ≈ 0.9936 of its circle and with 64 about
      // 0.9984, both above the 0.99 bound.
      EXPECT_GT(volume, 0.99 * exact);
      EXPECT_LT(volume, exact);
    }
  }
}

TEST(RevolveSections, Refusals) {
  using K = SectionErrorKind;
  const auto err = [](K kind, std::size_t vertex) {
    return SectionError{.kind = kind, .vertex = vertex, .ring = {}};
  };
  Section lone = section_of({{0, 0}, {1000000, 0}, {1000000, 1000000}});
  // A 3 mm square on the axis with notches cut into it from the axis between the runs.
  Section two_runs = section_of({{0, 0},
                                 {0, 1000000},
                                 {1000000, 1500000},
                                 {0, 2000000},
                                 {0, 3000000},
                                 {3000000, 3000000},
                                 {3000000, 0}});
  Section two_runs_far = section_of({{0, 0},
                                     {0, 1000000},
                                     {1000000, 1200000},
                                     {1200000, 1500000},
                                     {1000000, 1800000},
                                     {0, 2000000},
                                     {0, 3000000},
                                     {3000000, 3000000},
                                     {3000000, 0}});
  // Vertices 0 and 1 form a proper run, then vertex 3 meets the axis alone, so it is reported as
  // lone rather than as a second run.
  Section second_lone = section_of({{0, 0},
                                    {0, 1000000},
                                    {1000000, 1500000},
                                    {0, 2000000},
                                    {1000000, 3000000},
                                    {3000000, 3000000},
                                    {3000000, 0}});
  Section run_of_three = section_of({{0, 0}, {0, 1000000}, {0, 2000000}, {1000000, 1000000}});
  Section long_id = cone();
  long_id.vertices[1].edge_id = std::string(33, 'x');
  Section repeated = cone();
  repeated.vertices[2].edge_id = "a";
  // The section itself passes check_dz_section; only preparing it fails. Two rings of 32768 points
  // and two poles would be 65538 points, more than the 65536 that a 16-bit triangle index can tell
  // apart.
  Section huge = section_of({{0, 0}, {2000000000000, 0}, {2000000000000, 1000000}, {0, 1000000}});
  Section too_wide = section_of({{2000000000001, 0}, {1000000, 1000000}, {1000000, 0}});
  Section too_low = section_of({{1000000, -1000000000001}, {2000000, 0}, {1000000, 0}});
  std::vector<std::pair<std::int64_t, std::int64_t>> many;
  for (int i = 0; i < 513; ++i) many.push_back({1000000 + i, i * i});
  struct Row {
    const char* name;
    Section section;
    std::optional<SectionError> error;  // of check_dz_section
    bool prepared;
  };
  const std::vector<Row> rows = {
      {"a lone axis vertex", lone, err(K::lone_axis_vertex, 0), false},
      {"two runs of two", two_runs, err(K::second_axis_run, 3), false},
      {"two runs far apart", two_runs_far, err(K::second_axis_run, 5), false},
      {"a second run of one", second_lone, err(K::lone_axis_vertex, 3), false},
      {"a run of three", run_of_three, std::nullopt, true},
      {"two vertices", section_of({{1000000, 0}, {2000000, 0}}), err(K::too_few_vertices, 0),
       false},
      {"513 vertices", section_of(many), err(K::too_many_vertices, 0), false},
      {"a 33-byte id", long_id, err(K::invalid_edge_id, 1), false},
      {"a repeated id", repeated, err(K::invalid_edge_id, 2), false},
      {"diameter -1", section_of({{1000000, 0}, {-1, 1000000}, {2000000, 0}}),
       err(K::negative_diameter, 1), false},
      {"diameter 2000000000001", too_wide, err(K::coordinate_range, 0), false},
      {"z -1000000000001", too_low, err(K::coordinate_range, 0), false},
      {"M = 32768 with two off-axis vertices", huge, std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto checked = check_dz_section(row.section);
    EXPECT_EQ(checked ? std::nullopt : std::optional(checked.error()), row.error);
    const auto prepared = prepare_revolve(row.section);
    EXPECT_EQ(prepared.has_value(), row.prepared);
    if (!prepared) {
      EXPECT_EQ(prepared.error(), profiles::JobError::bounds);
    }
    EXPECT_EQ(jobs::check_bounds(jobs::make_operation<jobs::OperationKind::revolve>(row.section)),
              row.prepared ? std::nullopt : std::optional(profiles::JobError::bounds));
  }
  const auto three = prepare_revolve(run_of_three);
  ASSERT_TRUE(three.has_value());
  // The middle vertex of the run has no point: one off-axis ring and two poles.
  EXPECT_EQ(revolve_counts(*three).points, 32u + 2u);
  const auto solid = revolve_solid(*three);
  ASSERT_TRUE(solid.has_value());
  EXPECT_EQ(solid->points.size(), 34u);
}

// Radii are doubled into diameters, so the radius 500000 gives the cone's 1000000. The error's
// index is that of the offending pair or id, and 0 when the lists as a whole are at fault.
TEST(RevolveSections, SectionsFromRadii) {
  using K = SectionErrorKind;
  using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;
  const Pairs cone_radii = {{0, 0}, {500000, 0}, {0, 1000000}};
  const std::vector<std::string> ids = {"a", "b", "c"};
  struct Row {
    const char* name;
    Pairs radii;
    std::vector<std::string> ids;
    std::optional<SectionError> error;
  };
  const std::vector<Row> rows = {
      {"the cone", cone_radii, ids, std::nullopt},
      {"two pairs", {{1, 0}, {2, 0}}, {"a", "b"}, SectionError{K::too_few_vertices, 0, {}}},
      {"two ids for three pairs", cone_radii, {"a", "b"}, SectionError{K::length_mismatch, 0, {}}},
      {"a negative radius",
       {{0, 0}, {-1, 0}, {0, 1000000}},
       ids,
       SectionError{K::negative_diameter, 1, {}}},
      {"a radius above 10^12",
       {{0, 0}, {1000000000001, 0}, {0, 1000000}},
       ids,
       SectionError{K::coordinate_range, 1, {}}},
      {"a 33-byte id",
       cone_radii,
       {"a", "b", std::string(33, 'c')},
       SectionError{K::invalid_edge_id, 2, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto built = dz_section_from_radii(row.radii, row.ids);
    EXPECT_EQ(built ? std::nullopt : std::optional(built.error()), row.error);
  }
  const auto built = dz_section_from_radii(cone_radii, ids);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(*built, *check_dz_section(cone()));
}

TEST(RevolveSections, SegmentBoxWithMargin) {
  // The box is in doubled coordinates and the margin is added as given: x runs from 2 × −2 − 4 =
  // −8 to 2 × 5 + 4 = 14, y from −10 to 18.
  const auto box = segment_box_with_margin({5, -3}, {-2, 7}, 4);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(*box, *curves::exact_box({-8, -10}, {14, 18}));
  EXPECT_EQ(segment_box_with_margin({1000000000000, 0}, {0, 0}, 1).error(),
            curves::BoxError::out_of_range);
  // A negative margin shrinks the box: the doubled segment spans 0 to 2, and −2 leaves a low edge
  // of 2 above a high edge of 0.
  EXPECT_EQ(segment_box_with_margin({0, 0}, {1, 1}, -2).error(), curves::BoxError::inverted);
  EXPECT_EQ(
      segment_box_with_margin({std::numeric_limits<std::int64_t>::max(), 0}, {0, 0}, 0).error(),
      curves::BoxError::out_of_range);
}

// Three digests of one request must agree: the bytes fed by hash_revolve_input, the job layer's
// input_sha256 and a separate script that reads the operation as JSON. A change of the encoding on
// one side alone breaks the test.
TEST(RevolveSections, InputDigestAgreesWithTheReference) {
  const Section section = ring_rectangle();
  const jobs::Operation operation = jobs::make_operation<jobs::OperationKind::revolve>(section);
  platform::Sha256 h;
  hash_revolve_input(section, h);
  const std::string digest = platform::lower_hex(h.finish());
  EXPECT_EQ(digest, jobs::input_sha256(operation));
  const auto lines = profiles::internal::run_reference_script(
      HV_SOURCE_DIR "/compute/jobs/testdata/input_digest.py", "revolve_input.txt",
      R"({"op":)" + jobs::write_operation(operation) + "}\n");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, std::vector<std::string>{digest});
}

// Each row changes one thing in a correct mesh, and the direct check and the job's output check
// must both refuse it.
TEST(RevolveReplies, DifferencesAreRefused) {
  const auto prepared = prepare_revolve(cone());
  ASSERT_TRUE(prepared.has_value());
  const auto right = revolve_mesh(*prepared);
  ASSERT_TRUE(right.has_value());
  struct Row {
    const char* name;
    void (*change)(RevolveMesh&);
  };
  // The rows rely on the cone's shape: triangle 40 exists among 64, patch 0 is a plane, and patch
  // 2 is the empty axis patch, whose range 64 to 64 becomes 64 to 65. Adding 2^96 changes only the
  // top 32-bit word of the coefficient.
  const Row rows[] = {
      {"coefficient word 0", [](RevolveMesh& m) { m.volume_coefficient.value += 1; }},
      {"coefficient word 3",
       [](RevolveMesh& m) { m.volume_coefficient.value += profiles::Int128{1} << 96; }},
      {"a direction's y", [](RevolveMesh& m) { m.directions[5].y -= 1; }},
      {"one direction fewer", [](RevolveMesh& m) { m.directions.pop_back(); }},
      {"no directions", [](RevolveMesh& m) { m.directions.clear(); }},
      {"a triangle index", [](RevolveMesh& m) { m.triangles[40][2] += 1; }},
      {"one triangle fewer", [](RevolveMesh& m) { m.triangles.pop_back(); }},
      {"a triangle turned over",
       [](RevolveMesh& m) { std::swap(m.triangles[0][1], m.triangles[0][2]); }},
      {"a patch edge id", [](RevolveMesh& m) { m.patches[1].edge_id = "x"; }},
      {"a patch start", [](RevolveMesh& m) { m.patches[1].triangles.start += 1; }},
      {"a patch end", [](RevolveMesh& m) { m.patches[2].triangles.end += 1; }},
      {"a patch surface", [](RevolveMesh& m) { m.patches[0].surface = SweptSurface::cone; }},
      {"one patch fewer", [](RevolveMesh& m) { m.patches.pop_back(); }},
  };
  const jobs::Operation operation = jobs::make_operation<jobs::OperationKind::revolve>(cone());
  EXPECT_EQ(jobs::check_output(operation, jobs::make_output<jobs::OperationKind::revolve>(*right)),
            std::nullopt);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy per row keeps earlier changes from adding up and hiding a missed one.
    RevolveMesh reply = *right;
    row.change(reply);
    EXPECT_EQ(check_revolve_output(*prepared, reply), profiles::JobError::invalid_output);
    EXPECT_EQ(jobs::check_output(operation, jobs::make_output<jobs::OperationKind::revolve>(reply)),
              profiles::JobError::invalid_output);
  }
  // A request with too few vertices gives bounds even though the mesh is well formed: the
  // request's own refusal comes ahead of a verdict on the reply.
  EXPECT_EQ(jobs::check_output(
                jobs::make_operation<jobs::OperationKind::revolve>(section_of({{0, 0}, {1, 0}})),
                jobs::make_output<jobs::OperationKind::revolve>(*right)),
            profiles::JobError::bounds);
}

}  // namespace
}  // namespace hv::solids
