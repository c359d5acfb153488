#include "workbench/viewport/internal/raster_stages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "workbench/viewport/internal/test_meshes.hpp"

namespace hv::viewport::internal {
namespace {

// The front view through the origin at 0.25 pixels per mm: a vertex at pixel position (x, y) of a
// W × H image lies at ((x − W/2) · 4, (H/2 − y) · 4) mm and projects without rounding; its depth
// is its z, toward the viewer.
const Camera kExact{0, 0, {0, 0, 0}, 0.25};

struct PixelVertex {
  double x;
  double y;
  double z_mm;
};

TestMesh pixel_mesh(const std::vector<std::array<PixelVertex, 3>>& triangles, RasterSize size) {
  TestMesh m;
  for (const auto& t : triangles) {
    const auto base = static_cast<std::uint16_t>(m.vertices_nm.size());
    for (const PixelVertex& v : t) {
      m.vertices_nm.push_back({std::llround((v.x - size.width / 2) * 4e6),
                               std::llround((size.height / 2 - v.y) * 4e6),
                               std::llround(v.z_mm * 1e6)});
    }
    m.triangles.push_back(
        {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2)});
  }
  return m;
}

struct Prepared {
  Frame frame;
  Scene scene;
  std::vector<std::uint32_t> calls;  // of face_colour
};

Prepared set_up(const TestMesh& mesh, const Camera& camera, RasterSize size) {
  Prepared s;
  RasterStyle style;
  style.face_colour = [&](std::uint32_t t) {
    s.calls.push_back(t);
    return 0x0080c0u;
  };
  const RasterRequest request{mesh.vertices_nm, mesh.triangles, camera, size, 1};
  s.frame = image_frame(request);
  setup_scene(request, style, s.frame, s.scene);
  return s;
}

std::vector<std::int32_t> plane_ids(const Scene& scene) {
  std::vector<std::int32_t> ids;
  for (const Plane& p : scene.planes) ids.push_back(p.id);
  return ids;
}

double plane_depth(const Plane& p, double x, double y) {
  return p.z0 + (x - p.x0) * p.dzdx + (y - p.y0) * p.dzdy;
}

TEST(RasterSetup, FixedPointFillAndDepthPlane) {
  // One triangle and its mirror image: the same rows and columns, the long edge on the other side;
  // the mirror image faces away, so its plane lies a little behind.
  const RasterSize size{16, 12};
  const std::array<PixelVertex, 3> tri{{{4.25, 1.5, 2}, {1, 6, 0.5}, {12, 9.75, -2}}};
  std::array<PixelVertex, 3> mirrored = tri;
  for (PixelVertex& v : mirrored) v.x = 13 - v.x;
  struct Row {
    std::string name;
    std::array<PixelVertex, 3> tri;
    std::array<std::int64_t, 3> x;  // 1/256 pixel, top to bottom
    std::int32_t column_first;
    std::int32_t column_end;
    bool long_edge_right;
    double bias;
  };
  const double behind = -(1e-6 + 1e-5 * 4);  // of a back face, for a depth range of 4 mm
  const std::vector<Row> rows = {
      {"middle vertex left", tri, {1088, 256, 3072}, 1, 12, true, 0},
      {"middle vertex right", mirrored, {2240, 3072, 256}, 1, 12, false, behind},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Prepared s = set_up(pixel_mesh({row.tri}, size), kExact, size);
    EXPECT_EQ(s.calls, (std::vector<std::uint32_t>{0}));
    ASSERT_EQ(s.scene.planes.size(), 1u);
    ASSERT_EQ(s.scene.fills.size(), 1u);
    const FillTriangle& f = s.scene.fills[0];
    EXPECT_EQ((std::array<std::int64_t, 3>{f.x[0], f.x[1], f.x[2]}), row.x);
    EXPECT_EQ((std::array<std::int64_t, 3>{f.y[0], f.y[1], f.y[2]}),
              (std::array<std::int64_t, 3>{384, 1536, 2496}));
    // Rows whose centres lie in [1.5, 9.75), the first below the middle vertex at 6.5.
    EXPECT_EQ(f.row_first, 1);
    EXPECT_EQ(f.row_end, 10);
    EXPECT_EQ(f.row_mid, 6);
    EXPECT_EQ(f.column_first, row.column_first);
    EXPECT_EQ(f.column_end, row.column_end);
    EXPECT_EQ(f.long_edge_right, row.long_edge_right);
    EXPECT_EQ(f.plane, 0u);
    // The plane passes through every vertex at its depth, centred on the middle of [−2, 2].
    const Plane& p = s.scene.planes[0];
    EXPECT_EQ(p.id, 0);
    EXPECT_DOUBLE_EQ(p.zlo, -2 + row.bias);
    EXPECT_DOUBLE_EQ(p.zhi, 2 + row.bias);
    for (const PixelVertex& v : row.tri) {
      EXPECT_NEAR(plane_depth(p, v.x, v.y), v.z_mm + row.bias, 1e-9);
    }
    // The colour is set for the drawn triangle only.
    ASSERT_EQ(s.scene.colours.size(), 1u);
  }
}

TEST(RasterSetup, KeepsCullsAndClipsTriangles) {
  const RasterSize size{64, 48};
  const std::array<PixelVertex, 3> inside{{{10, 10, 0}, {20, 40, 0}, {50, 12, 0}}};
  TestMesh beyond = pixel_mesh({inside, inside}, size);
  beyond.triangles[1][2] = 9;
  TestMesh collinear = pixel_mesh({{{{10, 10, 0}, {20, 20, 0}, {30, 30, 0}}}}, size);
  const TestMesh box = box_mesh(10000000, 8000000, 6000000);
  TestMesh inside_out = box;
  for (compute::Triangle& t : inside_out.triangles) std::swap(t[1], t[2]);
  const Camera oblique{30, 20, {5, 4, 3}, 3};
  struct Row {
    std::string name;
    TestMesh mesh;
    Camera camera;
    std::vector<std::int32_t> planes;
    std::size_t fills;
  };
  const std::vector<Row> rows = {
      {"an index beyond the vertices", beyond, kExact, {0}, 1},
      {"zero area", collinear, kExact, {}, 0},
      {"camera without a scale", pixel_mesh({inside}, size), Camera{0, 0, {0, 0, 0}, 0}, {}, 0},
      {"closed box: back faces culled", box, oblique, {2, 3, 6, 7, 8, 9}, 6},
      {"closed box inside out: the same faces kept", inside_out, oblique, {2, 3, 6, 7, 8, 9}, 6},
      {"off the image: a plane, no fill",
       pixel_mesh({{{{70, 10, 0}, {90, 20, 0}, {80, 30, 0}}}}, size),
       kExact,
       {0},
       0},
      // Its centre-free x range [3.6, 4.4) lies between two column centres.
      {"a sliver between column centres",
       pixel_mesh({{{{3.6, 5, 0}, {4.4, 30, 0}, {4, 40, 0}}}}, size),
       kExact,
       {0},
       0},
      // Clipped to x <= 64 + 2^18, the triangle becomes a quadrilateral: a fan of two.
      {"beyond the guard band: a fan",
       pixel_mesh({{{{10, 10, 0}, {1e7, 20, 0}, {10, 40, 0}}}}, size),
       kExact,
       {0},
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Prepared s = set_up(row.mesh, row.camera, size);
    EXPECT_EQ(plane_ids(s.scene), row.planes);
    std::vector<std::uint32_t> calls(row.planes.begin(), row.planes.end());
    EXPECT_EQ(s.calls, calls);
    EXPECT_EQ(s.scene.fills.size(), row.fills);
    for (const FillTriangle& f : s.scene.fills) {
      ASSERT_LT(f.plane, s.scene.planes.size());
      EXPECT_LE(0, f.row_first);
      EXPECT_LT(f.row_first, f.row_end);
      EXPECT_LE(f.row_end, 48);
      for (const std::int64_t x : f.x) EXPECT_LE(std::abs(x), (64 + 262144) * 256);
    }
    if (row.planes.empty()) {
      EXPECT_TRUE(s.scene.colours.empty());
      EXPECT_TRUE(s.scene.spans.empty());
    }
  }
}

TEST(RasterSetup, FeatureEdgeSpans) {
  const RasterSize size{64, 48};
  // Two triangles sharing the edge from (10, 20) to (40, 20); the second folded back by the
  // angle between their planes, its far vertex rising toward the viewer.
  const auto folded = [&](double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return pixel_mesh({{{{10, 20, 0}, {40, 20, 0}, {25, 5, 0}}},
                       {{{40, 20, 0}, {10, 20, 0}, {25, 20 + 15 * std::cos(a), 60 * std::sin(a)}}}},
                      size);
  };
  struct Row {
    std::string name;
    TestMesh mesh;
    std::size_t spans;
    std::size_t shared;  // spans with a triangle on either side
  };
  const std::vector<Row> rows = {
      {"flat: the shared edge is no feature", folded(0), 4, 0},
      {"a gentle fold is no crease", folded(10), 4, 0},
      {"a sharp fold is a crease", folded(40), 5, 1},
      {"closed box: its twelve creases", box_mesh(40000000, 32000000, 24000000), 12, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Prepared s = set_up(row.mesh, Camera{30, 20, {0, 0, 0}, 0.25}, size);
    EXPECT_EQ(s.scene.spans.size(), row.spans);
    std::size_t shared = 0;
    for (const EdgeSpan& e : s.scene.spans) {
      EXPECT_LE(0, e.row_first);
      EXPECT_LT(e.row_first, e.row_end);
      EXPECT_LE(e.row_end, 48);
      EXPECT_GE(e.a, 0);
      if (e.b >= 0) ++shared;
    }
    EXPECT_EQ(shared, row.shared);
  }
}

TEST(RasterSetup, EdgeSpanClippedToTheMargin) {
  // The triangle's top edge runs from 30 pixels left of the image to (20, 5); clipped to the
  // margin of 2 and a half line width it starts at x = −2.5.
  const RasterSize size{64, 48};
  const Prepared s =
      set_up(pixel_mesh({{{{-30, 5, 0}, {20, 5, 0}, {10, 30, 0}}}}, size), kExact, size);
  ASSERT_EQ(s.scene.spans.size(), 3u);
  const auto top = std::find_if(s.scene.spans.begin(), s.scene.spans.end(),
                                [](const EdgeSpan& e) { return e.major_x && e.s_minor == 5; });
  ASSERT_NE(top, s.scene.spans.end());
  EXPECT_NEAR(top->s_major, -2.5, 1e-12);
  EXPECT_EQ(top->e_minor, 5);
  EXPECT_NEAR(top->length, 22.5, 1e-12);
  EXPECT_NEAR(top->half_minor, 0.5, 1e-12);
  // Columns whose centres lie within half a line of [−2.5, 20); rows within half a line of 5,
  // widened by one on each side.
  EXPECT_EQ(top->j_first, 0);
  EXPECT_EQ(top->j_end, 20);
  EXPECT_EQ(top->row_first, 4);
  EXPECT_EQ(top->row_end, 6);
  // One line width in depth (4 mm at 0.25 pixels per mm), plus the fixed margin.
  EXPECT_DOUBLE_EQ(top->bias, 4 + 1e-6);
  EXPECT_EQ(top->a, 0);
  EXPECT_EQ(top->b, -2);
}

}  // namespace
}  // namespace hv::viewport::internal
