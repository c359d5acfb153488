#include "workbench/viewport/raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "workbench/viewport/fixed_point.hpp"
#include "workbench/viewport/internal/convert.hpp"
#include "workbench/viewport/testing/test_meshes.hpp"

namespace hv::viewport {
namespace {

using internal::TestMesh;
using profiles::Point3;
using profiles::Triangle;

constexpr std::array<std::uint8_t, 3> kEdge{255, 255, 0};

// Face colours never reach the edge colour: blue stays at least 0.35 · 200.
std::uint32_t test_colour(std::uint32_t t) { return (40 + t % 100) | (90 + t % 50) << 8 | 200 << 16; }

struct Drawn {
  RasterImage image;
  std::vector<std::uint32_t> calls;
  bool calls_off_thread = false;

  [[nodiscard]] std::int32_t id(std::uint64_t c, std::uint64_t r) const {
    return image.triangle_ids[r * image.width + c];
  }
  [[nodiscard]] std::array<std::uint8_t, 4> rgba(std::uint64_t c, std::uint64_t r) const {
    const std::uint8_t* p = image.rgba.data() + 4 * (r * image.width + c);
    return {p[0], p[1], p[2], p[3]};
  }
  [[nodiscard]] bool edge_at(std::uint64_t c, std::uint64_t r) const {
    const auto p = rgba(c, r);
    return p[0] == kEdge[0] && p[1] == kEdge[1] && p[2] == kEdge[2];
  }
};

Drawn draw(const TestMesh& mesh, const Camera& camera, RasterSize size, float ppp = 1,
           unsigned threads = 0) {
  Drawn d;
  const std::thread::id caller = std::this_thread::get_id();
  RasterStyle style;
  style.face_colour = [&](std::uint32_t t) {
    d.calls.push_back(t);
    d.calls_off_thread = d.calls_off_thread || std::this_thread::get_id() != caller;
    return test_colour(t);
  };
  style.edge_rgb = kEdge;
  style.alpha = 230;
  const RasterRequest request{mesh.vertices_nm, mesh.triangles, camera, size, ppp};
  d.image = threads == 0 ? rasterize_mesh(request, style) : rasterize_mesh(request, style, threads);
  return d;
}

// The front view through the origin at 0.25 pixels per mm: a vertex at (x, y) pixels of a W × H
// image is exactly ((x − W/2) · 4e6, (H/2 − y) · 4e6) nm, so pixel positions in 1/256 pixel map to
// whole nanometres and project without rounding.
const Camera kExact{0, 0, {0, 0, 0}, 0.25};

Point3 at_pixel(double x, double y, double z_mm, RasterSize size) {
  return {std::llround((x - size.width / 2) * 4e6), std::llround((size.height / 2 - y) * 4e6),
          std::llround(z_mm * 1e6)};
}

TestMesh triangles_at_pixels(const std::vector<std::array<double, 6>>& tris, RasterSize size,
                             double z_mm = 0) {
  TestMesh m;
  for (const auto& t : tris) {
    const auto base = static_cast<std::uint16_t>(m.vertices_nm.size());
    for (int k = 0; k < 3; ++k) m.vertices_nm.push_back(at_pixel(t[2 * k], t[2 * k + 1], z_mm, size));
    m.triangles.push_back({base, static_cast<std::uint16_t>(base + 1),
                           static_cast<std::uint16_t>(base + 2)});
  }
  return m;
}

TEST(RasterSize, EffectiveScaleAndImageSize) {
  struct Row {
    std::string name;
    RasterSize size;
    float ppp;
    std::uint64_t width;
    std::uint64_t height;
    float image_ppp;
  };
  const std::vector<Row> rows = {
      {"ppp 0", {10.5f, 7.2f}, 0, 11, 8, 1},
      {"ppp -1", {10.5f, 7.2f}, -1, 11, 8, 1},
      {"ppp NaN", {10.5f, 7.2f}, std::nanf(""), 11, 8, 1},
      {"ppp infinite", {10.5f, 7.2f}, INFINITY, 11, 8, 1},
      {"wide at the limit", {5000, 100}, 2, 4096, 82, 0.8192f},
      {"tall at the limit", {100, 5000}, 2, 82, 4096, 0.8192f},
      {"both sides lowered", {3000, 5000}, 2, 2458, 4096, 0.8192f},
      {"ppp 2", {200, 120}, 2, 400, 240, 2},
      {"empty size", {0, 0}, 1, 1, 1, 1},
      {"bad size components", {-5, std::nanf("")}, 3, 1, 1, 3},
      {"infinite size", {INFINITY, 10}, 1, 1, 10, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn d = draw(internal::box_mesh(1000000, 1000000, 1000000), Camera{}, row.size, row.ppp);
    EXPECT_EQ(d.image.width, row.width);
    EXPECT_EQ(d.image.height, row.height);
    EXPECT_EQ(d.image.pixels_per_point, row.image_ppp);
    EXPECT_EQ(d.image.rgba.size(), row.width * row.height * 4);
    EXPECT_EQ(d.image.triangle_ids.size(), row.width * row.height);
  }
}

TEST(RasterSize, EmptyViewportPutsTheCentreAtTheTopLeftCorner) {
  // Of two triangles beside the centre, only the one right of and below it covers the pixel.
  const RasterSize empty{0, 0};
  const Camera camera{0, 0, {0, 0, 0}, 1};
  for (const auto& [x, y, id] : {std::tuple{1, 1, 0}, {-1, 1, -1}, {1, -1, -1}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    TestMesh m;
    m.vertices_nm = {{0, 0, 0}, {2000000LL * x, 0, 0}, {0, -2000000LL * y, 0}};
    m.triangles = {{0, 1, 2}};
    const Drawn d = draw(m, camera, empty);
    ASSERT_EQ(d.image.width, 1u);
    EXPECT_EQ(d.id(0, 0), id);
  }
}

bool blank(const RasterImage& image) {
  return std::all_of(image.rgba.begin(), image.rgba.end(), [](std::uint8_t b) { return b == 0; }) &&
         std::all_of(image.triangle_ids.begin(), image.triangle_ids.end(),
                     [](std::int32_t id) { return id == -1; });
}

TEST(RasterNothingDrawable, BlankImageWithoutColourCalls) {
  const RasterSize size{40, 30};
  const TestMesh box = internal::box_mesh(10000000, 10000000, 10000000);
  TestMesh degenerate;
  degenerate.vertices_nm = {{0, 0, 0}, {5000000, 0, 0}, {10000000, 0, 0}, {0, 0, 0}};
  degenerate.triangles = {{0, 1, 2}, {0, 3, 1}, {2, 2, 1}};
  TestMesh beyond;
  beyond.vertices_nm = {{0, 0, 0}, {5000000, 0, 0}, {0, 5000000, 0}};
  beyond.triangles = {{0, 1, 3}, {7, 1, 2}};
  TestMesh no_triangles;
  no_triangles.vertices_nm = box.vertices_nm;
  // A vertex whose projection overflows to infinity makes its triangles invalid.
  TestMesh overflowing;
  overflowing.vertices_nm = {{0, 0, 0}, {INT64_MAX, 0, 0}, {0, INT64_MAX, 0}};
  overflowing.triangles = {{0, 1, 2}};
  Camera nan_yaw;
  nan_yaw.yaw_deg = std::nan("");
  Camera zero_scale;
  zero_scale.scale = 0;
  Camera huge_scale;
  huge_scale.scale = 1e308;
  struct Row {
    std::string name;
    const TestMesh* mesh;
    Camera camera;
    float ppp;
  };
  const std::vector<Row> rows = {
      {"no triangles", &no_triangles, Camera{}, 1},
      {"only degenerate triangles", &degenerate, Camera{}, 1},
      {"indices beyond the vertices", &beyond, Camera{}, 1},
      {"NaN yaw", &box, nan_yaw, 1},
      {"zero scale", &box, zero_scale, 1},
      {"pixel scale overflows", &box, huge_scale, 4},
      {"projection overflows", &overflowing, Camera{{0}, {0}, {0, 0, 0}, 1e300}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn d = draw(*row.mesh, row.camera, size, row.ppp);
    EXPECT_EQ(d.image.width, static_cast<std::uint64_t>(40 * row.ppp));
    EXPECT_TRUE(blank(d.image));
    EXPECT_TRUE(d.image.covered.empty());
    EXPECT_TRUE(d.calls.empty());
  }
}

// Outward normals of the box's twelve triangles: bottom and top caps, then the walls in the
// outline's order (−y, +x, +y, −x).
std::vector<Vec3> box_normals() {
  return {{0, 0, -1}, {0, 0, -1}, {0, 0, 1},  {0, 0, 1},  {0, -1, 0}, {0, -1, 0},
          {1, 0, 0},  {1, 0, 0},  {0, 1, 0},  {0, 1, 0},  {-1, 0, 0}, {-1, 0, 0}};
}

TestMesh reversed(TestMesh m) {
  for (Triangle& t : m.triangles) std::swap(t[1], t[2]);
  return m;
}

std::vector<std::uint32_t> facing(const Camera& camera, double sign) {
  const Vec3 f = view_basis(camera).forward;
  std::vector<std::uint32_t> kept;
  const std::vector<Vec3> normals = box_normals();
  for (std::uint32_t t = 0; t < normals.size(); ++t) {
    if (sign * dot(normals[t], f) >= -1e-9) kept.push_back(t);
  }
  return kept;
}

TEST(RasterFaces, CullingAndColourCalls) {
  const TestMesh box = internal::box_mesh(10000000, 8000000, 6000000);
  TestMesh one_flipped = box;
  std::swap(one_flipped.triangles[5][1], one_flipped.triangles[5][2]);
  const Camera oblique{30, 20, {5, 4, 3}, 3};
  const Camera front{0, 0, {5, 4, 3}, 3};
  const Camera below{-120, -50, {5, 4, 3}, 3};
  std::vector<std::uint32_t> all(12);
  for (std::uint32_t t = 0; t < 12; ++t) all[t] = t;
  struct Row {
    std::string name;
    TestMesh mesh;
    Camera camera;
    std::vector<std::uint32_t> calls;
  };
  const std::vector<Row> rows = {
      {"outward, oblique", box, oblique, facing(oblique, 1)},
      {"reversed, oblique", reversed(box), oblique, facing(oblique, 1)},
      {"outward, from below", box, below, facing(below, 1)},
      // The four walls are edge-on and kept; only the bottom cap is culled.
      {"outward, front view keeps the edge-on walls", box, front, facing(front, 1)},
      {"reversed, front view", reversed(box), front, facing(front, 1)},
      {"one triangle flipped culls nothing", one_flipped, oblique, all},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn d = draw(row.mesh, row.camera, {120, 90});
    EXPECT_EQ(d.calls, row.calls);
    EXPECT_FALSE(d.calls_off_thread);
    for (const std::int32_t id : d.image.triangle_ids) {
      if (id >= 0) {
        EXPECT_TRUE(std::binary_search(row.calls.begin(), row.calls.end(),
                                       static_cast<std::uint32_t>(id)));
      }
    }
  }
  EXPECT_EQ(facing(oblique, 1), (std::vector<std::uint32_t>{2, 3, 6, 7, 8, 9}));
  EXPECT_EQ(facing(front, 1), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(RasterFaces, OneFlippedTriangleIsLitTwoSided) {
  // The flipped wall triangle of the unclosed box gets the colour of its unflipped twin.
  const TestMesh box = internal::box_mesh(10000000, 8000000, 6000000);
  TestMesh flipped = box;
  std::swap(flipped.triangles[7][1], flipped.triangles[7][2]);
  const Camera oblique{30, 20, {5, 4, 3}, 3};
  const Drawn a = draw(box, oblique, {120, 90});
  const Drawn b = draw(flipped, oblique, {120, 90});
  int seen = 0;
  for (std::size_t p = 0; p < a.image.triangle_ids.size(); ++p) {
    if (a.image.triangle_ids[p] != 7 || b.image.triangle_ids[p] != 7) continue;
    ++seen;
    EXPECT_EQ(a.image.rgba[4 * p], b.image.rgba[4 * p]);
    EXPECT_EQ(a.image.rgba[4 * p + 2], b.image.rgba[4 * p + 2]);
  }
  EXPECT_GT(seen, 50);
}

// Two triangles sharing the edge x = 0 (y from −5 to 5 mm), consistently wound, the second folded
// up by `degrees` about that edge; seen from the front both face the viewer.
TestMesh fold(double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  TestMesh m;
  m.vertices_nm = {{0, -5000000, 0},
                   {0, 5000000, 0},
                   {-10000000, 0, 0},
                   {std::llround(10e6 * std::cos(a)), 0, std::llround(10e6 * std::sin(a))}};
  m.triangles = {{0, 1, 2}, {1, 0, 3}};
  return m;
}

TEST(RasterEdges, FeatureEdgesTable) {
  const Camera front{0, 0, {0, 0, 0}, 4};
  const RasterSize size{100, 60};
  // The shared edge runs down x = 50 pixels, painting column 49; its ends are 20 pixels away.
  TestMesh quad;
  quad.vertices_nm = {{-8000000, -5000000, 0},
                      {8000000, -5000000, 0},
                      {8000000, 5000000, 0},
                      {-8000000, 5000000, 0}};
  quad.triangles = {{0, 1, 2}, {0, 2, 3}};
  struct Row {
    std::string name;
    TestMesh mesh;
    std::vector<std::array<std::uint64_t, 2>> probes;
    bool edge;
  };
  const std::vector<Row> rows = {
      {"dihedral 24 degrees", fold(24), {{49, 30}, {49, 25}, {49, 35}}, false},
      {"dihedral 26 degrees", fold(26), {{49, 30}, {49, 25}, {49, 35}}, true},
      // The diagonal from (−8, −5) to (8, 5) mm passes the origin and (4, 2.5) mm.
      {"coplanar quad", quad, {{50, 30}, {66, 20}, {34, 40}}, false},
      // A one-pixel line covers the pixels whose centres lie within half a pixel of the edge:
      // the faces span columns 18 to 81 and rows 10 to 49.
      {"quad boundary", quad, {{50, 9}, {50, 49}, {17, 30}, {81, 30}}, true},
      {"beside the boundary", quad, {{50, 10}, {50, 48}, {18, 30}, {80, 30}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn d = draw(row.mesh, front, size);
    for (const auto& [c, r] : row.probes) {
      SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
      EXPECT_EQ(d.edge_at(c, r), row.edge);
    }
  }
}

TEST(RasterEdges, SilhouetteAndHiddenEdges) {
  // Seen obliquely a box shows its outline and the three visible creases, but not the hidden
  // corner's edges: the edge along x at the far bottom is behind the box.
  const TestMesh box = internal::box_mesh(10000000, 10000000, 10000000);
  const Drawn d = draw(box, Camera{30, 20, {5, 5, 5}, 4}, {120, 120});
  std::size_t edge_pixels = 0;
  std::size_t face_pixels = 0;
  for (std::uint64_t r = 0; r < 120; ++r) {
    for (std::uint64_t c = 0; c < 120; ++c) {
      edge_pixels += d.edge_at(c, r) ? 1 : 0;
      face_pixels += d.id(c, r) >= 0 ? 1 : 0;
    }
  }
  // The hidden vertex (0, 0, 0) projects inside the visible faces: no edge reaches it.
  const ViewBasis basis = view_basis(Camera{30, 20, {5, 5, 5}, 4});
  const Vec3 d0{-5, -5, -5};
  const auto hx = static_cast<std::uint64_t>(60 + 4 * dot(basis.right, d0));
  const auto hy = static_cast<std::uint64_t>(60 - 4 * dot(basis.up, d0));
  EXPECT_FALSE(d.edge_at(hx, hy));
  EXPECT_GE(d.id(hx, hy), 0);
  EXPECT_GT(edge_pixels, 200u);
  EXPECT_GT(face_pixels, 2000u);
}

TEST(RasterFaces, DepthTable) {
  const RasterSize size{64, 48};
  struct Row {
    std::string name;
    TestMesh mesh;
    std::int32_t owner;  // of every covered pixel
  };
  // Screen y runs down, so the first winding turns its normal away from the viewer.
  const std::array<double, 6> away{10, 10, 50, 12, 20, 40};
  const std::array<double, 6> toward{10, 10, 20, 40, 50, 12};
  const std::vector<Row> rows = {
      {"coincident: the lower id owns every pixel", triangles_at_pixels({toward, toward}, size),
       0},
      {"coincident back faces", triangles_at_pixels({away, away}, size), 0},
      // An open surface seen from behind loses to a front surface at the same depth.
      {"back face lies behind a front face", triangles_at_pixels({away, toward}, size), 1},
      {"front face before a back face", triangles_at_pixels({toward, away}, size), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn d = draw(row.mesh, kExact, size);
    std::size_t covered = 0;
    for (const std::int32_t id : d.image.triangle_ids) {
      if (id == -1) continue;
      ++covered;
      EXPECT_EQ(id, row.owner);
    }
    EXPECT_GT(covered, 300u);
  }
}

TEST(RasterFaces, BackFaceIsLitWithItsFlippedNormal) {
  const RasterSize size{64, 48};
  const Drawn front = draw(triangles_at_pixels({{10, 10, 50, 12, 20, 40}}, size), kExact, size);
  const Drawn back = draw(triangles_at_pixels({{10, 10, 20, 40, 50, 12}}, size), kExact, size);
  EXPECT_EQ(front.image.triangle_ids, back.image.triangle_ids);
  // Same normal up to sign: the same shade; face pixels differ from edge pixels only.
  EXPECT_EQ(front.rgba(25, 20), back.rgba(25, 20));
  // In the front view the light gives 0.35 + 0.65 · F·L of the colour (40, 90, 200).
  const double fl = 1 / std::sqrt(1 + 2 * 0.35 * 0.35);
  const double shade = 0.35 + 0.65 * fl;
  EXPECT_EQ(front.rgba(25, 20),
            (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(std::lround(40 * shade)),
                                         static_cast<std::uint8_t>(std::lround(90 * shade)),
                                         static_cast<std::uint8_t>(std::lround(200 * shade)), 230}));
}

// A triangle by its three pixel positions in 1/256 pixel (x right, y down).
using FixedTriangle = std::array<std::int64_t, 6>;

struct CoverageCase {
  std::string name;
  std::vector<FixedTriangle> triangles;
};

// The mesh whose vertices project exactly onto the given fixed-point positions of a 64 × 48 image
// under kExact: x pixels = X / 256, nanometres = (X − 256 · 32) · 15625.
TestMesh mesh_at_fixed(const std::vector<FixedTriangle>& tris, const std::vector<double>& z_mm = {}) {
  TestMesh m;
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const auto base = static_cast<std::uint16_t>(m.vertices_nm.size());
    for (int k = 0; k < 3; ++k) {
      const double z = z_mm.empty() ? 0.0 : z_mm[3 * t + k];
      m.vertices_nm.push_back({(tris[t][2 * k] - 8192) * 15625, (6144 - tris[t][2 * k + 1]) * 15625,
                               std::llround(z * 1e6)});
    }
    m.triangles.push_back({base, static_cast<std::uint16_t>(base + 1),
                           static_cast<std::uint16_t>(base + 2)});
  }
  return m;
}

std::vector<CoverageCase> coverage_cases() {
  const std::int64_t far = 2560000000;  // 10^7 pixels
  std::vector<std::array<std::int64_t, 2>> ring{{13312, 6144}, {11000, 9500}, {7000, 10700},
                                                {3500, 8000},  {3300, 4100},  {6800, 1500},
                                                {11200, 2300}};
  std::vector<FixedTriangle> fan;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& a = ring[i];
    const auto& b = ring[(i + 1) % ring.size()];
    fan.push_back({8195, 6141, a[0], a[1], b[0], b[1]});
  }
  return {
      {"sliver_long", {{1290, 770, 15100, 11300, 1400, 800}}},
      {"sliver_flat", {{512, 5150, 15800, 5260, 520, 5230}}},
      {"sliver_steep", {{7990, 100, 8100, 12000, 8060, 300}}},
      {"one_pixel_centre", {{3950, 3950, 3990, 3960, 3960, 3990}}},
      {"on_pixel_centres", {{1152, 1152, 5248, 1152, 1152, 5248}, {5248, 1152, 5248, 5248, 1152, 5248}}},
      {"fan", fan},
      {"guard_right", {{512, 1024, far, 5120, 2560, 11264}}},
      {"guard_left_and_up", {{1000, 2000, -far, 6000, 16000, -far / 3}}},
  };
}

TEST(RasterCoverage, AgreesWithTheExactReference) {
  const std::vector<CoverageCase> cases = coverage_cases();
  const std::string input = ::testing::TempDir() + "raster_coverage_input.txt";
  {
    std::ofstream file(input);
    file << "64 48\n";
    for (const CoverageCase& c : cases) {
      file << "case " << c.name << " " << c.triangles.size() << "\n";
      for (const FixedTriangle& t : c.triangles) {
        for (const std::int64_t v : t) file << v << " ";
        file << "\n";
      }
    }
  }
  const std::string command =
      "/usr/bin/python3 " HV_TEST_DATA "/raster_coverage.py < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::map<std::string, std::map<std::pair<int, int>, int>> owners;
  std::map<std::string, std::map<std::string, int>> counts;
  char line[200];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream in(line);
    std::string name;
    std::string what;
    int value = 0;
    in >> name >> what >> value;
    if (what == "twice" || what == "gaps") {
      counts[name][what] = value;
    } else {
      int r = 0;
      in >> r;
      owners[name][{value, r}] = std::stoi(what);
    }
  }
  ASSERT_EQ(pclose(pipe), 0);
  std::remove(input.c_str());

  const RasterSize size{64, 48};
  for (const CoverageCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(counts[c.name]["twice"], 0);
    EXPECT_EQ(counts[c.name]["gaps"], 0);
    const Drawn d = draw(mesh_at_fixed(c.triangles), kExact, size);
    const auto& expected = owners[c.name];
    int mismatches = 0;
    for (int r = 0; r < 48; ++r) {
      for (int col = 0; col < 64; ++col) {
        const auto it = expected.find({col, r});
        const int want = it == expected.end() ? -1 : it->second;
        if (d.id(col, r) != want && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel (" << col << ", " << r << "): id " << d.id(col, r)
                        << ", reference " << want;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_FALSE(expected.empty());
  }
}

TEST(RasterCoverage, ClippedTriangleKeepsItsPlane) {
  // A triangle reaching 10^7 pixels right, its depth rising with x through 0 at x = 40.25
  // pixels, drawn before a flat triangle at depth 0 that covers the image: it keeps exactly the
  // pixels where its own unclipped plane lies in front.
  const std::int64_t far = 2560000000;
  const auto depth_at = [](double x_px) { return (x_px - 40.25) * 0.01; };
  const std::vector<FixedTriangle> tris{{0, 0, 0, 12288, far, 6144},
                                        {-2048, -2048, -2048, 30720, 40960, -2048}};
  const std::vector<double> z{depth_at(0), depth_at(0), depth_at(1e7), 0, 0, 0};
  const Drawn d = draw(mesh_at_fixed(tris, z), kExact, {64, 48});
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 64; ++c) {
      SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
      // The first triangle covers every pixel of the image but the corners left of its edges.
      const double yc = r + 0.5;
      const double xc = c + 0.5;
      const bool inside = yc >= xc * 24 / 1e7 && yc < 48 - xc * 24 / 1e7;
      ASSERT_TRUE(inside);
      EXPECT_EQ(d.id(c, r), xc > 40.25 ? 0 : 1);
    }
  }
}

// The gear of the benchmark.
const TestMesh& benchmark_gear() {
  static const TestMesh gear = internal::gear_mesh(275, 92, 100, 50);
  return gear;
}

TEST(RasterThreads, SameBytesForEveryThreadCount) {
  const TestMesh& gear = benchmark_gear();
  ASSERT_EQ(gear.vertices_nm.size(), 8252u);
  ASSERT_EQ(gear.triangles.size(), 16500u);
  Camera gear_camera{33, 28, {0, 0, 25}, 1};
  fit_camera_to_box(gear_camera, {-100, -100, 0}, {100, 100, 50}, {1000, 600});
  // A box filling a 4096 × 4096 image, seen so that every face and edge is drawn.
  const TestMesh box = internal::box_mesh(40000000, 20000000, 10000000);
  Camera box_camera{45, kIsometricPitchDeg, {20, 10, 5}, 1};
  fit_camera_to_box(box_camera, {0, 0, 0}, {40, 20, 10}, {2048, 2048});
  struct Row {
    std::string name;
    const TestMesh* mesh;
    Camera camera;
    RasterSize size;
    float ppp;
  };
  const std::vector<Row> rows = {
      {"gear 1000 x 600", &gear, gear_camera, {1000, 600}, 1},
      {"box at 4096 x 4096", &box, box_camera, {2048, 2048}, 2},
  };
  std::vector<unsigned> counts{1, 2, 3, max_raster_threads()};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn one = draw(*row.mesh, row.camera, row.size, row.ppp, 1);
    std::size_t covered = 0;
    for (const std::int32_t id : one.image.triangle_ids) covered += id >= 0 ? 1 : 0;
    EXPECT_GT(covered, one.image.triangle_ids.size() / 20);
    for (const unsigned threads : counts) {
      SCOPED_TRACE(threads);
      const Drawn many = draw(*row.mesh, row.camera, row.size, row.ppp, threads);
      EXPECT_TRUE(many.image.rgba == one.image.rgba);
      EXPECT_TRUE(many.image.triangle_ids == one.image.triangle_ids);
      EXPECT_EQ(many.calls, one.calls);
      EXPECT_FALSE(many.calls_off_thread);
    }
  }
}

// The smallest box of the pixels that got a face or an edge, found from the maps.
PixelBox drawn_bound(const RasterImage& image) {
  PixelBox box{image.width, image.height, 0, 0};
  for (std::uint64_t r = 0; r < image.height; ++r) {
    for (std::uint64_t c = 0; c < image.width; ++c) {
      const std::uint64_t p = r * image.width + c;
      const bool drawn = image.triangle_ids[p] >= 0 || image.rgba[4 * p + 3] != 0;
      if (!drawn) continue;
      box = {std::min(box.x0, c), std::min(box.y0, r), std::max(box.x1, c + 1),
             std::max(box.y1, r + 1)};
    }
  }
  return box.empty() ? PixelBox{} : box;
}

// The covered box is exactly the bound of what was drawn, edges reaching past the faces
// included, for every thread count: the window draws and uploads only that box.
TEST(RasterCovered, BoxIsTheBoundOfEveryDrawnPixel) {
  const TestMesh& gear = benchmark_gear();
  Camera fitted{33, 28, {0, 0, 25}, 1};
  fit_camera_to_box(fitted, {-100, -100, 0}, {100, 100, 50}, {1000, 600});
  Camera close = fitted;
  close.scale *= 6;  // across every side of the image
  Camera aside = fitted;
  aside.centre_mm = {-140, 0, 25};  // only the gear's right part, at the image's left side
  // One triangle with its edges: its silhouette lines reach half a line past its faces.
  const RasterSize small{40, 30};
  const TestMesh one = triangles_at_pixels({{{10.2, 5.7, 30.4, 9.1, 18.0, 24.3}}}, small);
  struct Row {
    std::string name;
    const TestMesh* mesh;
    Camera camera;
    RasterSize size;
    float ppp;
  };
  const std::vector<Row> rows = {
      {"fitted gear", &gear, fitted, {1000, 600}, 1},
      {"gear across the sides", &gear, close, {333, 97}, 1},
      {"gear at the left side", &gear, aside, {1000, 600}, 1},
      {"gear at 1.5 pixels a point", &gear, fitted, {640, 400}, 1.5f},
      {"one triangle", &one, kExact, small, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn d = draw(*row.mesh, row.camera, row.size, row.ppp, 1);
    const PixelBox bound = drawn_bound(d.image);
    ASSERT_FALSE(bound.empty());
    EXPECT_EQ(d.image.covered, bound);
    for (const unsigned threads : {2u, 5u, max_raster_threads()}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(draw(*row.mesh, row.camera, row.size, row.ppp, threads).image.covered, bound);
    }
  }
}

TEST(RasterRounding, FixedPointAndHalfAwayRounding) {
  const double big = 4503599627370496.0;  // 2^52
  for (const double v : {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994,
                         -0.49999999999999994, big - 0.5, -(big - 0.5), big + 1, 2 * big + 2,
                         1e300, -1e300, 123456.75, -7.25}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(internal::round_half_away(v), std::round(v));
  }
  struct Row {
    double x;
    double y;
    std::array<std::int64_t, 2> fixed;
  };
  const std::vector<Row> rows = {
      {0.5 / 256, -0.5 / 256, {1, -1}},
      {1.5 / 256, 2.49 / 256, {2, 2}},
      {std::nan(""), 1, {0, 256}},
      {1e300, -1e300, {INT64_MAX, INT64_MIN}},
      {INFINITY, -INFINITY, {INT64_MAX, INT64_MIN}},
      {36028797018963968.0, -36028797018963968.0, {INT64_MAX, INT64_MIN}},  // 2^55 · 256 = 2^63
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    EXPECT_EQ(to_subpixel_fixed(row.x, row.y), row.fixed);
  }
}

}  // namespace
}  // namespace hv::viewport
