// Preview meshes: counts that agree with the built lists over a grid of shapes, the pin's ring
// and fan, and the size limits of each kind.
#include "compute/solids/preview_mesh.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compute/solids/plate_mesh.hpp"

namespace hv::solids {
namespace {

// Holds the mesh builder and the count function to each other and to fixed numbers. A grid of
// kinds and sizes compares their results shape by shape, further tests pin the vertex order and
// winding of pins and the edges of the accepted ranges, and the last one compares a plate with
// build_plate_mesh directly. Shapes come from this helper, which sets the sizes a kind does not
// read to 0 unless they are given.
PreviewShape shape(std::uint32_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c = 0,
                   std::uint32_t d = 0) {
  return PreviewShape{kind, {a, b, c, d}};
}

TEST(PreviewMesh, CountsAgreeWithTheMesh) {
  // The values sit in pairs around the limits, such as 99 and 100, 999 and 1000, or 500000 and
  // 500001. The pair 4095 and 4096 straddles the step of a pin from 32 to 64 segments.
  const std::vector<std::uint32_t> sizes = {0,      1,      99,         100,       999,    1000,
                                            4095,   4096,   9800,       10000,     499800, 500000,
                                            500001, 999999, 1000000000, 1000000001};
  int built = 0;
  for (const std::uint32_t kind : {0u, 1u, 2u, 7u}) {
    for (const std::uint32_t a : sizes) {
      for (const std::uint32_t b : {1u, 1000u, 10000u, 500000u, 1000000001u}) {
        for (const std::uint32_t bore : {0u, 100u, 9800u, 499800u}) {
          const PreviewShape s = shape(kind, a, b, 5000, bore);
          SCOPED_TRACE(fmt::format("kind {} sizes {} {} 5000 {}", kind, a, b, bore));
          const auto counts = preview_mesh_counts(s);
          const auto mesh = preview_mesh(s);
          // Both must accept or both refuse; this is asserted first because the lines below read
          // the value or the error of both.
          ASSERT_EQ(counts.has_value(), mesh.has_value());
          if (!mesh) {
            EXPECT_EQ(mesh.error(), profiles::JobError::bounds);
            EXPECT_EQ(counts.error(), profiles::JobError::bounds);
            continue;
          }
          ++built;
          EXPECT_EQ(counts->vertices, mesh->vertices_pm.size());
          EXPECT_EQ(counts->triangles, mesh->triangles.size());
        }
      }
    }
  }
  // Without this floor the loop would also pass if both functions refused every shape. Blocks
  // alone should contribute 14 · 4 · 4 = 224 shapes.
  EXPECT_GT(built, 50);
  // Kind 7 reads its sizes as a pin.
  EXPECT_EQ(preview_mesh(shape(7, 4096, 10)), preview_mesh(shape(2, 4096, 10)));
}

TEST(PreviewMesh, PinRings) {
  struct Row {
    std::uint32_t diameter_um;
    std::uint64_t vertices;
    std::uint64_t triangles;
  };
  // The lists hold 2n + 2 vertices and 4n triangles: n = 32 gives 66 and 128, n = 64 gives 130 and
  // 256, and the widest pin, with n = 16384, gives 32770 and 65536.
  const std::vector<Row> rows = {{4095, 66, 128}, {4096, 130, 256}, {1000000000, 32770, 65536}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.diameter_um);
    const auto mesh = preview_mesh(shape(2, row.diameter_um, 3));
    ASSERT_TRUE(mesh.has_value());
    ASSERT_EQ(mesh->vertices_pm.size(), row.vertices);
    ASSERT_EQ(mesh->triangles.size(), row.triangles);
    const std::uint64_t n = (row.vertices - 2) / 2;
    const auto r = static_cast<std::int64_t>(std::round(row.diameter_um * 500000.0));
    EXPECT_EQ(mesh->vertices_pm[0], (profiles::Point3{r, 0, 0}));
    // A quarter of the way round the ring must land exactly on the y axis, which also fixes the
    // direction of travel.
    EXPECT_EQ(mesh->vertices_pm[n / 4], (profiles::Point3{0, r, 0}));
    EXPECT_EQ(mesh->vertices_pm[n], (profiles::Point3{r, 0, 3000000}));
    EXPECT_EQ(mesh->vertices_pm[2 * n], (profiles::Point3{0, 0, 0}));
    EXPECT_EQ(mesh->vertices_pm[2 * n + 1], (profiles::Point3{0, 0, 3000000}));
    // The first triangle belongs to the bottom fan and starts at the bottom centre, 2n.
    EXPECT_EQ(mesh->triangles[0], (profiles::Triangle{static_cast<std::uint16_t>(2 * n), 1, 0}));
    // The last triangle is where the ring closes: for i = n − 1 the next vertex wraps to 0, so its
    // upper corner is n and not 2n.
    EXPECT_EQ(mesh->triangles[4 * n - 1],
              (profiles::Triangle{static_cast<std::uint16_t>(n - 1), static_cast<std::uint16_t>(n),
                                  static_cast<std::uint16_t>(2 * n - 1)}));
  }
}

TEST(PreviewMesh, SizeLimits) {
  struct Row {
    const char* name;
    PreviewShape shape;
    bool accepted;
  };
  // The widest bore is 200 µm less than the shorter side: with sides of 10000 and 20000, 9800
  // passes and 9801 does not. A plate needs a bore, so 0 is refused too.
  const std::vector<Row> rows = {
      {"plate bore fits", shape(1, 10000, 20000, 3000, 9800), true},
      {"plate bore 1 um too wide", shape(1, 10000, 20000, 3000, 9801), false},
      {"plate bore too small", shape(1, 10000, 20000, 3000, 99), false},
      {"plate without bore", shape(1, 10000, 20000, 3000, 0), false},
      {"plate too thin", shape(1, 10000, 20000, 999, 100), false},
      {"plate too wide", shape(1, 500001, 20000, 3000, 100), false},
      {"block smallest", shape(0, 1, 1, 1), true},
      {"block size 0", shape(0, 1, 0, 1), false},
      {"block above 1e9 um", shape(0, 1, 1, 1000000001), false},
      {"pin length 0", shape(2, 1, 0), false},
      {"pin too wide", shape(2, 1000000001, 1), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(preview_mesh(row.shape).has_value(), row.accepted);
    if (!row.accepted) {
      EXPECT_EQ(preview_mesh(row.shape), std::unexpected(profiles::JobError::bounds));
      EXPECT_EQ(preview_mesh_counts(row.shape), std::unexpected(profiles::JobError::bounds));
    }
  }
  const auto block = preview_mesh(shape(0, 1, 1, 1));
  ASSERT_TRUE(block.has_value());
  // A side of 1 µm is 1000000 pm. Vertex 4 stands straight above vertex 0, at the full depth.
  EXPECT_EQ(block->vertices_pm[0], (profiles::Point3{1000000, 1000000, 0}));
  EXPECT_EQ(block->vertices_pm[4], (profiles::Point3{1000000, 1000000, 1000000}));
}

TEST(PreviewMesh, PlateIsThePlateMesh) {
  const auto preview = preview_mesh(shape(1, 10000, 20000, 3000, 100));
  ASSERT_TRUE(preview.has_value());
  // With 32 segments around the bore, 2 · 32 + 8 = 72 vertices and 4 · 32 + 16 = 144 triangles.
  EXPECT_EQ(preview->vertices_pm.size(), 72u);
  EXPECT_EQ(preview->triangles.size(), 144u);
  // build_plate_mesh takes nanometres, so each size is the preview's times 1000.
  const Mesh plate = build_plate_mesh(10000000, 20000000, 3000000, 100000);
  EXPECT_EQ(preview->vertices_pm, plate.vertices_pm);
  EXPECT_EQ(preview->triangles, plate.triangles);
}

}  // namespace
}  // namespace hv::solids
