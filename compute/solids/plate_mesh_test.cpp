// The plate mesh: the exact lists of the unit cube, the chord rule's counts and errors, closed
// and exactly measured bored meshes, and the exact comparison of reported meshes.
#include "compute/solids/plate_mesh.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/point.hpp"

namespace hv::solids {
namespace {

TEST(PlateMesh, UnitCubeLists) {
  const auto mesh = run_plate_mesh(Plate{1, 1, 1, std::nullopt});
  ASSERT_TRUE(mesh.has_value());
  // 1 mm in picometres.
  const std::int64_t e = 1000000000;
  EXPECT_EQ(
      mesh->vertices_pm,
      (std::vector<profiles::Point3>{
          {e, e, 0}, {0, e, 0}, {0, 0, 0}, {e, 0, 0}, {e, e, e}, {0, e, e}, {0, 0, e}, {e, 0, e}}));
  // Each cap triangle appears first reversed for the bottom and then raised by 4 for the top: {0,
  // 1, 2} gives {2, 1, 0} and {4, 5, 6}. The walls follow, two triangles an edge, so 4 + 8 = 12.
  // The order matters, as meshes are compared and digested as lists.
  EXPECT_EQ(mesh->triangles, (std::vector<profiles::Triangle>{{2, 1, 0},
                                                              {4, 5, 6},
                                                              {3, 2, 0},
                                                              {4, 6, 7},
                                                              {0, 1, 5},
                                                              {0, 5, 4},
                                                              {1, 2, 6},
                                                              {1, 6, 5},
                                                              {2, 3, 7},
                                                              {2, 7, 6},
                                                              {3, 0, 4},
                                                              {3, 4, 7}}));
  EXPECT_EQ(mesh->bore_error_nm, 0u);
}

TEST(PlateMesh, SuppressedHoleGivesThePlainBox) {
  const auto plain = run_plate_mesh(Plate{10, 20, 3, std::nullopt});
  const auto suppressed = run_plate_mesh(Plate{10, 20, 3, Hole{499, true}});
  ASSERT_TRUE(plain.has_value());
  // Compares whole results, so the suppressed hole may leave no trace, not even in the bore error.
  // Its 499 mm would never fit the 10 mm width if it were open.
  EXPECT_EQ(suppressed, plain);
  // 10.0000005 mm is 10000000.5 nm, which has no exact integer size.
  EXPECT_EQ(run_plate_mesh(Plate{10.0000005, 20, 3, std::nullopt}),
            std::unexpected(profiles::JobError::bounds));
  // The widest open hole here is 10 − 0.2 = 9.8 mm.
  EXPECT_EQ(run_plate_mesh(Plate{10, 20, 3, Hole{9.9, false}}),
            std::unexpected(profiles::JobError::hole_bounds));
}

// Twice the signed area of the polygon, exactly.
profiles::Int128 twice_area(const std::vector<profiles::Point3>& ring) {
  // The shoelace sum, positive for a counter-clockwise ring. Coordinates reach 5·10¹¹ pm and their
  // products 2.5·10²³, far beyond 64 bits, so one factor is widened before each multiplication.
  profiles::Int128 sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const profiles::Point3& a = ring[i];
    const profiles::Point3& b = ring[(i + 1) % ring.size()];
    sum += profiles::Int128{a.x} * b.y - profiles::Int128{b.x} * a.y;
  }
  return sum;
}

// Every directed edge once, and its reverse once: the surface is closed and consistently turned.
bool closed(const Mesh& mesh) {
  // Edges are counted by vertex index and not by position, so two vertices at the same place would
  // leave a seam that counts as open.
  std::map<std::pair<int, int>, int> edges;
  for (const profiles::Triangle& t : mesh.triangles) {
    for (int i = 0; i < 3; ++i) ++edges[{t[i], t[(i + 1) % 3]}];
  }
  for (const auto& [edge, count] : edges) {
    // A count of 2 means that two triangles run along the edge the same way, so one of them is
    // turned wrongly.
    if (count != 1) return false;
    const auto reverse = edges.find({edge.second, edge.first});
    if (reverse == edges.end() || reverse->second != 1) return false;
  }
  return true;
}

TEST(PlateMesh, BoreTable) {
  struct Row {
    std::uint32_t d;
    std::uint32_t n;
    std::uint32_t error;
  };
  // The second and third rows sit on either side of a doubling: 5 · 2047590 = 10237950 is within
  // 9998 · 32² = 10237952, and 5 · 2047591 = 10237955 is not. For 10 mm, ceil(50000000 / 32768) +
  // 1 = 1527.
  const std::vector<Row> rows = {{100000, 32, 246},
                                 {2047590, 32, 5000},
                                 {2047591, 64, 1251},
                                 {10000000, 128, 1527},
                                 {499800000, 512, 4768}};
  // Wide enough for the largest bore in the table, 499.8 mm.
  const std::uint64_t w_nm = 500000000;
  const std::uint64_t h_nm = 500000000;
  const std::uint64_t z_nm = 7000000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.d);
    const Mesh mesh = build_plate_mesh(w_nm, h_nm, z_nm, row.d);
    EXPECT_EQ(bore_chord_rule(row.d).segments, row.n);
    EXPECT_EQ(mesh.bore_error_nm, row.error);
    // Asserted, not expected, because the lines below index into both lists.
    ASSERT_EQ(mesh.vertices_pm.size(), 2 * row.n + 8);
    ASSERT_EQ(mesh.triangles.size(), 4 * row.n + 16);
    EXPECT_TRUE(closed(mesh));

    const std::int64_t w = w_nm * 1000;
    const std::int64_t h = h_nm * 1000;
    const std::int64_t z = z_nm * 1000;
    const std::int64_t cx = w / 2;
    const std::int64_t cy = h / 2;
    const std::int64_t radius = std::int64_t{row.d} * 500;
    // The first point of a quarter must fall exactly on an axis through the centre, with no
    // rounding left over.
    EXPECT_EQ(mesh.vertices_pm[4], (profiles::Point3{cx + radius, cy, 0}));
    EXPECT_EQ(mesh.vertices_pm[4 + row.n / 4], (profiles::Point3{cx, cy + radius, 0}));
    EXPECT_EQ(mesh.vertices_pm[4 + row.n / 2], (profiles::Point3{cx - radius, cy, 0}));

    // The signed volume Σ (za + zb + zc) · cross_xy / 6 over all triangles; every z is 0 or Z,
    // so Z factors out and the rest stays within 128 bits.
    profiles::Int128 sum = 0;
    for (const profiles::Triangle& t : mesh.triangles) {
      const profiles::Point3& a = mesh.vertices_pm[t[0]];
      const profiles::Point3& b = mesh.vertices_pm[t[1]];
      const profiles::Point3& c = mesh.vertices_pm[t[2]];
      for (const profiles::Point3* p : {&a, &b, &c}) ASSERT_TRUE(p->z == 0 || p->z == z);
      const profiles::Int128 cross =
          profiles::Int128{b.x - a.x} * (c.y - a.y) - profiles::Int128{b.y - a.y} * (c.x - a.x);
      // The three heights divided by Z give a whole number from 0 to 3, so the division loses
      // nothing.
      sum += profiles::Int128{(a.z + b.z + c.z) / z} * cross;
    }
    // The bottom ring of the bore is stored right after the four corners.
    const std::vector<profiles::Point3> bore(mesh.vertices_pm.begin() + 4,
                                             mesh.vertices_pm.begin() + 4 + row.n);
    // 6V = Z · (6·W·H − 3 · twice the bore's area).
    EXPECT_TRUE(sum == profiles::Int128{6} * w * h - profiles::Int128{3} * twice_area(bore));
    // Without this, a bore of no area would satisfy the volume equation as well.
    EXPECT_TRUE(twice_area(bore) > 0);
  }
  // Point 4 + 32 of a 10 mm bore lies on the +y axis through the centre.
  const Mesh ten = build_plate_mesh(20000000, 30000000, 1000000, 10000000);
  EXPECT_EQ(ten.vertices_pm[4], (profiles::Point3{10000000000 + 5000000000, 15000000000, 0}));
  EXPECT_EQ(ten.vertices_pm[36], (profiles::Point3{10000000000, 15000000000 + 5000000000, 0}));
}

// With 512 segments there are 2 · 512 + 8 = 1032 vertices and 4 · 512 + 16 = 2064 triangles. Five
// times this bore is 2499000000, which is above the signed 32-bit range but below 2³².
TEST(PlateMesh, LargestBoreInTheLargestPlate) {
  const auto mesh = run_plate_mesh(Plate{500, 500, 500, Hole{499.8, false}});
  ASSERT_TRUE(mesh.has_value());
  EXPECT_EQ(mesh->vertices_pm.size(), 1032u);
  EXPECT_EQ(mesh->triangles.size(), 2064u);
  EXPECT_EQ(mesh->bore_error_nm, 4768u);
}

TEST(PlateMesh, ReportedMeshMustMatchExactly) {
  const Plate plate{10, 20, 3, Hole{5, false}};
  const auto built = run_plate_mesh(plate);
  ASSERT_TRUE(built.has_value());
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(Mesh&);
    std::optional<profiles::JobError> expected;
  };
  // The 5 mm bore gives 64 segments, so vertex 17 is a bore point and not a corner. One picometre
  // is the smallest change a vertex can have, so this shows that there is no tolerance.
  const std::vector<Row> rows = {
      {"as built", [](Mesh&) {}, std::nullopt},
      {"one pm off", [](Mesh& m) { m.vertices_pm[17].y += 1; }, profiles::JobError::invalid_output},
      {"bore error off", [](Mesh& m) { m.bore_error_nm += 1; }, profiles::JobError::invalid_output},
      {"index off", [](Mesh& m) { m.triangles[3][1] ^= 1; }, profiles::JobError::invalid_output},
      {"one triangle less", [](Mesh& m) { m.triangles.pop_back(); },
       profiles::JobError::invalid_output},
      {"one vertex more", [](Mesh& m) { m.vertices_pm.push_back({}); },
       profiles::JobError::invalid_output},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Mesh reply = *built;
    row.change(reply);
    EXPECT_EQ(check_plate_mesh_output(plate, reply), row.expected);
  }
  // 5.0000001 mm is not whole nanometres, so the plate's own error comes back before the meshes
  // are compared.
  EXPECT_EQ(check_plate_mesh_output(Plate{10, 20, 3, Hole{5.0000001, false}}, *built),
            profiles::JobError::bounds);
}

// The kind's number is used as the position of the mesh in jobs::Output.
constexpr auto kMeshIndex = static_cast<std::size_t>(jobs::OperationKind::plate_mesh);

TEST(PlateMesh, OutputCheckOfTheJob) {
  const Plate plate{10, 20, 3, Hole{5, false}};
  const jobs::Operation operation = jobs::make_operation<jobs::OperationKind::plate_mesh>(plate);
  const auto built = run_plate_mesh(plate);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(jobs::check_output(operation, jobs::Output{std::in_place_index<kMeshIndex>, *built}),
            std::nullopt);
  Mesh off = *built;
  // Claims 3052 instead of 3053; a smaller error than the rebuilt mesh's is refused just like a
  // larger one.
  off.bore_error_nm -= 1;
  EXPECT_EQ(jobs::check_output(operation, jobs::Output{std::in_place_index<kMeshIndex>, off}),
            profiles::JobError::invalid_output);
  // The mesh is the valid one from above, so the error can only come from this plate, and the
  // job's check has to pass it on unchanged.
  const Plate off_nm{10, 20, 3, Hole{5.0000001, false}};
  EXPECT_EQ(jobs::check_output(jobs::make_operation<jobs::OperationKind::plate_mesh>(off_nm),
                               jobs::Output{std::in_place_index<kMeshIndex>, *built}),
            profiles::JobError::bounds);
}

}  // namespace
}  // namespace hv::solids
