#include "workbench/viewport/internal/raster_stages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "workbench/viewport/testing/test_meshes.hpp"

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
  for (profiles::Triangle& t : inside_out.triangles) std::swap(t[1], t[2]);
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

TEST(RasterBands, LayoutCoversEveryRowOnce) {
  struct Row {
    std::uint64_t height;
    unsigned threads;
    unsigned count;
  };
  const std::vector<Row> rows = {{600, 1, 1}, {600, 14, 42}, {10, 14, 10}, {1, 5, 1}, {7, 2, 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.height) + " rows, " + std::to_string(row.threads) + " threads");
    const BandLayout layout = band_layout(row.height, row.threads);
    ASSERT_EQ(layout.count, row.count);
    EXPECT_EQ(layout.rows(0).begin, 0);
    EXPECT_EQ(layout.rows(layout.count - 1).end, static_cast<std::int64_t>(row.height));
    for (unsigned b = 0; b < layout.count; ++b) {
      const BandRows r = layout.rows(b);
      EXPECT_LT(r.begin, r.end);
      if (b + 1 < layout.count) {
        EXPECT_EQ(r.end, layout.rows(b + 1).begin);
      }
    }
  }
}

template <typename Item>
Item rows_item(std::int32_t first, std::int32_t end) {
  Item item{};
  item.row_first = first;
  item.row_end = end;
  return item;
}

std::vector<std::uint32_t> listed(std::span<const std::uint32_t> s) { return {s.begin(), s.end()}; }

TEST(RasterBands, BinsHoldEachItemInExactlyTheBandsItReaches) {
  // Bands of rows [0, 3), [3, 6), [6, 10).
  const BandLayout layout{10, 3};
  Scene scene;
  for (const auto& [first, end] : {std::pair{0, 10}, {2, 4}, {3, 6}, {9, 10}, {5, 7}}) {
    scene.fills.push_back(rows_item<FillTriangle>(first, end));
  }
  scene.spans = {rows_item<EdgeSpan>(0, 1), rows_item<EdgeSpan>(6, 10)};
  Bins bins;
  bin_scene(scene, layout, bins);
  using List = std::vector<std::uint32_t>;
  EXPECT_EQ(listed(bins.fills_of(0)), (List{0, 1}));
  EXPECT_EQ(listed(bins.fills_of(1)), (List{0, 1, 2, 4}));
  EXPECT_EQ(listed(bins.fills_of(2)), (List{0, 3, 4}));
  EXPECT_EQ(listed(bins.spans_of(0)), (List{0}));
  EXPECT_EQ(listed(bins.spans_of(1)), (List{}));
  EXPECT_EQ(listed(bins.spans_of(2)), (List{1}));

  // Many ranges over uneven bands, enough for several parts: an item is listed in a band exactly
  // when its rows meet the band's, in increasing order, for every thread count. The bins of the
  // last call are replaced, not added to.
  const BandLayout uneven{600, 42};
  scene.fills.clear();
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (std::int32_t first = 0; first < 600; ++first) {
      for (const std::int32_t length : {1, 2, 13, 14, 15, 29, 200, 600}) {
        scene.fills.push_back(rows_item<FillTriangle>(first, std::min(first + length, 600)));
      }
    }
  }
  scene.spans.clear();
  for (std::int32_t first = 0; first < 600; first += 3) {
    scene.spans.push_back(rows_item<EdgeSpan>(first, std::min(first + 40, 600)));
  }
  const auto expected_of = [](const auto& items, BandRows r) {
    List expected;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
      if (items[i].row_first < r.end && items[i].row_end > r.begin) expected.push_back(i);
    }
    return expected;
  };
  for (const unsigned threads : {1u, 2u, 3u, 8u, max_raster_threads()}) {
    SCOPED_TRACE(threads);
    bin_scene(scene, uneven, bins, threads);
    for (unsigned b = 0; b < uneven.count; ++b) {
      const BandRows r = uneven.rows(b);
      EXPECT_EQ(listed(bins.fills_of(b)), expected_of(scene.fills, r)) << "band " << b;
      EXPECT_EQ(listed(bins.spans_of(b)), expected_of(scene.spans, r)) << "band " << b;
    }
  }
  scene.spans.clear();
  bin_scene(scene, uneven, bins, 3);
  for (unsigned b = 0; b < uneven.count; ++b) EXPECT_TRUE(bins.spans_of(b).empty());
}

// The maps of a small image, filled with values no stage writes, so a pixel left alone shows.
struct Maps {
  std::uint64_t width;
  std::uint64_t height;
  std::vector<float> depth;
  std::vector<std::int32_t> ids;
  std::vector<std::uint8_t> rgba;

  Maps(std::uint64_t w, std::uint64_t h)
      : width(w), height(h), depth(w * h, 1e6f), ids(w * h, 77), rgba(4 * w * h, 0xab) {}
  [[nodiscard]] ImageMaps view() { return {width, height, depth.data(), ids.data(), rgba.data()}; }
  // One character a pixel and a line a row: '.' for no face, else the id's digit.
  [[nodiscard]] std::string id_art() const {
    std::string art;
    for (std::uint64_t r = 0; r < height; ++r) {
      for (std::uint64_t c = 0; c < width; ++c) {
        const std::int32_t id = ids[r * width + c];
        art += id == -1 ? '.' : id == 77 ? '?' : static_cast<char>('0' + id);
      }
      art += '\n';
    }
    return art;
  }
};

// Sets up the mesh and rasters its bands one by one, last band first.
Maps raster_bands(const TestMesh& mesh, RasterSize size, unsigned bands,
                  std::vector<Touched>* touched = nullptr) {
  const Prepared s = set_up(mesh, kExact, size);
  Maps maps(s.frame.width, s.frame.height);
  const BandLayout layout{s.frame.height, bands};
  Bins bins;
  bin_scene(s.scene, layout, bins);
  for (unsigned b = bands; b-- > 0;) {
    const Touched t = raster_band(maps.view(), s.scene, bins.fills_of(b), layout.rows(b));
    if (touched != nullptr) touched->insert(touched->begin(), t);
  }
  return maps;
}

TEST(RasterBands, RasterCoversPixelCentresByTheFillRule) {
  // A pixel is covered when its centre lies inside, or on a left or top edge. The tall, narrow
  // triangle takes the column walk, the other the row walk; both in three bands.
  struct Row {
    std::string name;
    RasterSize size;
    std::array<PixelVertex, 3> tri;
    std::string art;
    std::vector<std::pair<std::int64_t, std::int64_t>> touched;
  };
  const std::vector<Row> rows = {
      {"right angle at the top left",
       {8, 8},
       {{{0, 0, 0}, {8, 0, 0}, {0, 8, 0}}},
       "0000000.\n"
       "000000..\n"
       "00000...\n"
       "0000....\n"
       "000.....\n"
       "00......\n"
       "0.......\n"
       "........\n",
       {{0, 2}, {2, 5}, {5, 7}}},
      {"tall and narrow",
       {6, 12},
       {{{2, 0, 0}, {4, 0, 0}, {2, 12, 0}}},
       "..00..\n..00..\n..00..\n..0...\n..0...\n..0...\n"
       "..0...\n..0...\n..0...\n......\n......\n......\n",
       {{0, 4}, {4, 8}, {8, 9}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TestMesh mesh = pixel_mesh({row.tri}, row.size);
    std::vector<Touched> touched;
    const Maps banded = raster_bands(mesh, row.size, 3, &touched);
    EXPECT_EQ(banded.id_art(), row.art);
    ASSERT_EQ(touched.size(), row.touched.size());
    for (std::size_t b = 0; b < touched.size(); ++b) {
      EXPECT_EQ(touched[b].first, row.touched[b].first) << "band " << b;
      EXPECT_EQ(touched[b].end, row.touched[b].second) << "band " << b;
    }
    const Maps whole = raster_bands(mesh, row.size, 1);
    EXPECT_EQ(whole.ids, banded.ids);
    EXPECT_EQ(whole.depth, banded.depth);
  }
}

TEST(RasterBands, RasterLeavesOtherRowsAlone) {
  const RasterSize size{8, 8};
  const Prepared s = set_up(pixel_mesh({{{{0, 0, 0}, {8, 0, 0}, {0, 8, 0}}}}, size), kExact, size);
  Maps maps(8, 8);
  const std::vector<std::uint32_t> all{0};
  raster_band(maps.view(), s.scene, all, {3, 5});
  EXPECT_EQ(maps.id_art(),
            "????????\n????????\n????????\n"
            "0000....\n000.....\n"
            "????????\n????????\n????????\n");
  EXPECT_EQ(maps.depth[3 * 8 + 7], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(maps.depth[2 * 8 + 7], 1e6f);
}

TEST(RasterBands, NearerFaceWinsAndEqualDepthsKeepTheFirst) {
  // A sloped triangle under the whole image; a flat one nearer in its middle, and after it a
  // coincident copy, which loses every pixel to it.
  const RasterSize size{8, 8};
  const std::array<PixelVertex, 3> small{{{2, 2, 1}, {2, 6, 1}, {6, 2, 1}}};
  const TestMesh mesh = pixel_mesh({{{{0, 0, -1}, {0, 16, 0}, {16, 0, 0}}}, small, small}, size);
  const Maps maps = raster_bands(mesh, size, 2);
  EXPECT_EQ(maps.id_art(),
            "00000000\n00000000\n00111000\n00110000\n00100000\n00000000\n00000000\n00000000\n");
  // Depths centred on the middle of [−1, 1]: the flat face at 1, the slope at its plane's value
  // at each pixel centre.
  EXPECT_EQ(maps.depth[2 * 8 + 2], 1.0f);
  for (const auto& [c, r] : {std::pair{0, 0}, {7, 0}, {0, 7}, {5, 5}}) {
    const double z = -1 + (c + 0.5 + r + 0.5) / 16;
    EXPECT_NEAR(maps.depth[r * 8 + c], z, 1e-6) << c << "," << r;
  }
}

// A scene of three face colours, 0 to 2.
Scene coloured_scene() {
  Scene scene;
  scene.colours = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  return scene;
}

constexpr Ink kInk{{255, 255, 0}, 200};

std::array<std::uint8_t, 4> pixel(const Maps& m, std::uint64_t c, std::uint64_t r) {
  const std::uint8_t* p = m.rgba.data() + 4 * (r * m.width + c);
  return {p[0], p[1], p[2], p[3]};
}

TEST(RasterBands, ResolveShadesFacesAndClearsTheRest) {
  const Scene scene = coloured_scene();
  Maps maps(4, 4);
  maps.ids = {-1, 0, 1, -1, 1, 1, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0};
  // The band of rows 0 to 2, faces on its first two; row 3 belongs to another band.
  resolve_band(maps.view(), scene, {}, {0, 3}, {0, 2}, kInk);
  using Px = std::array<std::uint8_t, 4>;
  const Px none{0, 0, 0, 0};
  const Px c0{10, 20, 30, 200};
  const Px c1{40, 50, 60, 200};
  const std::vector<Px> expected = {none, c0, c1, none, c1, c1, c0, c0, none, none, none, none};
  for (std::uint64_t p = 0; p < 12; ++p) EXPECT_EQ(pixel(maps, p % 4, p / 4), expected[p]) << p;
  for (std::uint64_t c = 0; c < 4; ++c) EXPECT_EQ(pixel(maps, c, 3), (Px{0xab, 0xab, 0xab, 0xab}));
}

TEST(RasterBands, ResolveDrawsEdgesThroughTheHiddenLineTest) {
  // A horizontal edge along row 1 at depth 0.25 between triangles 1 and 2; a vertical one down
  // column 6 on the boundary of triangle 1.
  Scene scene = coloured_scene();
  EdgeSpan across{};
  across.s_minor = across.e_minor = 1.5;
  across.length = 8;
  across.half_minor = 0.5;
  across.bias = 0.25;
  across.j_first = 0;
  across.j_end = 8;
  across.row_first = 0;
  across.row_end = 3;
  across.major_x = true;
  across.a = 1;
  across.b = 2;
  EdgeSpan down{};
  down.s_minor = down.e_minor = 6.5;
  down.length = 4;
  down.half_minor = 0.5;
  down.bias = 0.25;
  down.j_first = 0;
  down.j_end = 4;
  down.row_first = 0;
  down.row_end = 4;
  down.a = 1;
  down.b = -2;
  scene.spans = {across, down};
  const float far = -std::numeric_limits<float>::infinity();
  const auto fresh = [&] {
    Maps maps(8, 4);
    std::fill(maps.depth.begin(), maps.depth.end(), far);
    std::fill(maps.ids.begin(), maps.ids.end(), -1);
    // Row 1: behind the edge, level with it, in front of it, in front but one of its own faces
    // (either).
    for (const auto& [c, z, id] :
         {std::tuple{0, -1.0f, 0}, {1, 0.25f, 0}, {2, 1.0f, 0}, {3, 1.0f, 1}, {4, 1.0f, 2}}) {
      maps.depth[8 + c] = z;
      maps.ids[8 + c] = id;
    }
    // Column 6, row 3: a face in front of the vertical edge.
    maps.depth[3 * 8 + 6] = 1;
    maps.ids[3 * 8 + 6] = 0;
    return maps;
  };
  const std::vector<std::uint32_t> both{0, 1};
  Maps whole = fresh();
  resolve_band(whole.view(), scene, both, {0, 4}, {1, 4}, kInk);
  Maps halves = fresh();
  resolve_band(halves.view(), scene, both, {2, 4}, {3, 4}, kInk);
  resolve_band(halves.view(), scene, both, {0, 2}, {1, 2}, kInk);
  for (const Maps* m : {&whole, &halves}) {
    std::string art;
    for (std::uint64_t r = 0; r < 4; ++r) {
      for (std::uint64_t c = 0; c < 8; ++c) {
        const auto p = pixel(*m, c, r);
        art += p == std::array<std::uint8_t, 4>{255, 255, 0, 200} ? 'E' : p[3] == 0 ? '.' : 'F';
      }
      art += '\n';
    }
    EXPECT_EQ(art,
              "......E.\n"
              "EEFEEEEE\n"
              "......E.\n"
              "......F.\n");
  }
}

}  // namespace
}  // namespace hv::viewport::internal

namespace hv::viewport::internal {
namespace {

// Every field of a scene as 64-bit words, doubles by their bits, so that two scenes compare
// exactly (-0.0 differs from 0.0) and padding plays no part.
std::vector<std::uint64_t> scene_words(const Scene& scene) {
  std::vector<std::uint64_t> w;
  const auto bits = [&](double v) { w.push_back(std::bit_cast<std::uint64_t>(v)); };
  const auto num = [&](std::int64_t v) { w.push_back(static_cast<std::uint64_t>(v)); };
  w.push_back(scene.planes.size());
  for (const Plane& p : scene.planes) {
    for (const double v : {p.x0, p.y0, p.z0, p.dzdx, p.dzdy, p.zlo, p.zhi}) bits(v);
    num(p.id);
  }
  w.push_back(scene.fills.size());
  for (const FillTriangle& f : scene.fills) {
    for (int k = 0; k < 3; ++k) {
      num(f.x[k]);
      num(f.y[k]);
    }
    for (const std::int64_t v : {std::int64_t{f.row_first}, std::int64_t{f.row_end},
                                 std::int64_t{f.row_mid}, std::int64_t{f.long_edge_right},
                                 std::int64_t{f.column_first}, std::int64_t{f.column_end},
                                 std::int64_t{f.plane}}) {
      num(v);
    }
  }
  w.push_back(scene.colours.size());
  for (const auto& c : scene.colours) num(c[0] | c[1] << 8 | c[2] << 16);
  w.push_back(scene.spans.size());
  for (const EdgeSpan& e : scene.spans) {
    for (const double v : {e.s_major, e.s_minor, e.s_depth, e.e_minor, e.e_depth, e.length,
                           e.half_minor, e.bias}) {
      bits(v);
    }
    for (const std::int64_t v : {e.j_first, e.j_end, std::int64_t{e.row_first},
                                 std::int64_t{e.row_end}, std::int64_t{e.major_x},
                                 std::int64_t{e.a}, std::int64_t{e.b}}) {
      num(v);
    }
  }
  return w;
}

// The benchmark's gear opened up: every seventh triangle gone (boundaries, no culling), one
// triangle repeated (non-manifold edges), one of zero area and one past the vertices (skipped).
TestMesh open_gear() {
  TestMesh m = gear_mesh(275, 92, 100, 50);
  std::vector<profiles::Triangle> kept;
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    if (t % 7 != 3) kept.push_back(m.triangles[t]);
  }
  kept.push_back(kept[100]);
  kept.push_back({kept[5][0], kept[5][0], kept[5][1]});
  kept.push_back({0, 1, 65535});
  m.triangles = std::move(kept);
  return m;
}

// The mesh with every triangle on three vertices of its own, the vertices shuffled, so that the
// copies of a position lie far apart in index order.
TestMesh soup_of(const TestMesh& m) {
  std::vector<std::uint16_t> place(3 * m.triangles.size());
  std::iota(place.begin(), place.end(), std::uint16_t{0});
  std::mt19937 random(7);
  std::shuffle(place.begin(), place.end(), random);
  TestMesh soup;
  soup.vertices_nm.resize(place.size());
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    profiles::Triangle tri{};
    for (int k = 0; k < 3; ++k) {
      tri[k] = place[3 * t + k];
      soup.vertices_nm[tri[k]] = m.vertices_nm[m.triangles[t][k]];
    }
    soup.triangles.push_back(tri);
  }
  return soup;
}

// The same triangles on the first vertex of each position, found by a plain lookup: what welding
// must give.
TestMesh welded_by_hand(const TestMesh& m) {
  std::map<profiles::Point3, std::uint16_t> first;
  for (std::size_t i = 0; i < m.vertices_nm.size(); ++i) {
    first.try_emplace(m.vertices_nm[i], static_cast<std::uint16_t>(i));
  }
  TestMesh welded = m;
  for (profiles::Triangle& tri : welded.triangles) {
    for (std::uint16_t& k : tri) k = first.at(m.vertices_nm[k]);
  }
  return welded;
}

// A cone of 5000 triangles round its apex, vertex 0, so that one vertex holds more edges than a
// part's share; three fins on one edge and a triangle repeated (non-manifold edges); the gear
// below.
TestMesh hub_and_fins() {
  TestMesh m;
  constexpr int kRim = 5000;
  m.vertices_nm.push_back({0, 0, 90'000'000});
  for (int k = 0; k < kRim; ++k) {
    const double angle = 2 * std::numbers::pi * k / kRim;
    m.vertices_nm.push_back(
        {std::llround(80e6 * std::cos(angle)), std::llround(80e6 * std::sin(angle)), 60'000'000});
  }
  for (int k = 0; k < kRim; ++k) {
    m.triangles.push_back({0, static_cast<std::uint16_t>(1 + k),
                           static_cast<std::uint16_t>(1 + (k + 1) % kRim)});
  }
  const auto base = static_cast<std::uint16_t>(m.vertices_nm.size());
  const TestMesh gear = gear_mesh(275, 92, 100, 50);
  m.vertices_nm.insert(m.vertices_nm.end(), gear.vertices_nm.begin(), gear.vertices_nm.end());
  for (const profiles::Triangle& tri : gear.triangles) {
    m.triangles.push_back({static_cast<std::uint16_t>(base + tri[0]),
                           static_cast<std::uint16_t>(base + tri[1]),
                           static_cast<std::uint16_t>(base + tri[2])});
  }
  const auto fin_base = static_cast<std::uint16_t>(m.vertices_nm.size());
  for (const profiles::Point3 v :
       {profiles::Point3{-20'000'000, 0, 100'000'000}, {20'000'000, 0, 100'000'000},
        {0, 15'000'000, 110'000'000}, {0, -15'000'000, 110'000'000}, {0, 0, 125'000'000}}) {
    m.vertices_nm.push_back(v);
  }
  for (std::uint16_t apex = 2; apex < 5; ++apex) {
    m.triangles.push_back({fin_base, static_cast<std::uint16_t>(fin_base + 1),
                           static_cast<std::uint16_t>(fin_base + apex)});
  }
  m.triangles.push_back(m.triangles[4321]);
  return m;
}

// The scene of each mesh is the one of its reference (itself, or what welding must make of it)
// at one thread, bit for bit, for every thread count; face_colour sees the same calls.
TEST(RasterSetupThreads, SceneIsTheSameForEveryThreadCount) {
  const TestMesh gear = gear_mesh(275, 92, 100, 50);
  const TestMesh open = open_gear();
  const TestMesh soup = soup_of(gear);
  const TestMesh soup_welded = welded_by_hand(soup);
  const TestMesh hub = hub_and_fins();
  struct Row {
    std::string name;
    const TestMesh* mesh;
    const TestMesh* reference;
    Camera camera;
    RasterSize size;
  };
  Camera turned{33, 28, {0, 0, 25}, 1};
  fit_camera_to_box(turned, {-100, -100, 0}, {100, 100, 50}, {1000, 600});
  Camera close = turned;
  close.scale *= 6;  // most triangles beyond the image, some across its sides
  Camera above{33, 28, {0, 0, 60}, 1};
  fit_camera_to_box(above, {-100, -100, 0}, {100, 100, 125}, {1000, 600});
  const std::vector<Row> rows = {
      {"closed gear", &gear, &gear, turned, {1000, 600}},
      {"open gear", &open, &open, turned, {1000, 600}},
      {"open gear, close up", &open, &open, close, {333, 97}},
      {"gear of separate triangles, shuffled", &soup, &soup_welded, turned, {1000, 600}},
      {"cone hub, fins and gear", &hub, &hub, above, {1000, 600}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto scene_of = [&](const TestMesh& mesh, unsigned threads,
                              std::vector<std::uint32_t>& calls) {
      const RasterRequest request{mesh.vertices_nm, mesh.triangles, row.camera, row.size, 1};
      RasterStyle style;
      style.face_colour = [&](std::uint32_t t) {
        calls.push_back(t);
        return 0x102030u + t % 91;
      };
      Scene scene;
      setup_scene(request, style, image_frame(request), scene, threads);
      return scene;
    };
    std::vector<std::uint32_t> one_calls;
    const Scene one = scene_of(*row.reference, 1, one_calls);
    ASSERT_GT(one.fills.size(), 1000u);
    ASSERT_GT(one.spans.size(), 100u);
    const std::vector<std::uint64_t> expected = scene_words(one);
    for (const unsigned threads : {1u, 2u, 3u, 5u, 8u, max_raster_threads()}) {
      SCOPED_TRACE(threads);
      std::vector<std::uint32_t> calls;
      const Scene many = scene_of(*row.mesh, threads, calls);
      EXPECT_TRUE(scene_words(many) == expected);
      EXPECT_EQ(calls, one_calls);
    }
  }
}

TEST(RasterSetupThreads, OpenMeshKeepsItsBackFacesAndBoundaries) {
  const TestMesh open = open_gear();
  Camera camera{33, 28, {0, 0, 25}, 1};
  fit_camera_to_box(camera, {-100, -100, 0}, {100, 100, 50}, {1000, 600});
  const Prepared closed_scene = set_up(gear_mesh(275, 92, 100, 50), camera, {1000, 600});
  const Prepared open_scene = set_up(open, camera, {1000, 600});
  // The closed gear culls its back faces; the open one draws every valid triangle, all but the
  // one of zero area and the one past the vertices.
  EXPECT_LT(closed_scene.scene.planes.size(), 16500u * 3 / 4);
  EXPECT_EQ(open_scene.scene.planes.size(), open.triangles.size() - 2);
  EXPECT_EQ(open_scene.calls.size(), open.triangles.size() - 2);
}

// The whole image at sizes whose rows split unevenly into bands, against one thread.
TEST(RasterSetupThreads, ImageIsTheSameAtUnevenSizes) {
  const TestMesh gear = gear_mesh(275, 92, 100, 50);
  for (const RasterSize size : {RasterSize{1, 1}, RasterSize{13, 7}, RasterSize{333, 97},
                                RasterSize{1001, 601}, RasterSize{64, 1500}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    Camera camera{-20, 35, {0, 0, 25}, 1};
    fit_camera_to_box(camera, {-100, -100, 0}, {100, 100, 50}, {size.width, size.height});
    RasterStyle style;
    style.face_colour = [](std::uint32_t t) { return 0x405060u + t % 53; };
    style.edge_rgb = {1, 2, 3};
    style.alpha = 200;
    const RasterRequest request{gear.vertices_nm, gear.triangles, camera, size, 1};
    const RasterImage one = rasterize_mesh(request, style, 1);
    for (const unsigned threads : {2u, 3u, 5u, 8u, max_raster_threads()}) {
      SCOPED_TRACE(threads);
      const RasterImage many = rasterize_mesh(request, style, threads);
      EXPECT_TRUE(many.rgba == one.rgba);
      EXPECT_TRUE(many.triangle_ids == one.triangle_ids);
    }
  }
}


// The scene and bins of one request set up in one go, against setup_scene then bin_scene.
struct SceneAndBins {
  Scene scene;
  Bins bins;
  std::vector<std::uint32_t> calls;
};

SceneAndBins set_up_and_bin(const TestMesh& mesh, const Camera& camera, RasterSize size,
                            const BandLayout& layout, unsigned threads, bool fused) {
  SceneAndBins s;
  const RasterRequest request{mesh.vertices_nm, mesh.triangles, camera, size, 1};
  RasterStyle style;
  style.face_colour = [&](std::uint32_t t) {
    s.calls.push_back(t);
    return 0x203040u + t % 71;
  };
  if (fused) {
    setup_and_bin_scene(request, style, image_frame(request), layout, s.scene, s.bins, threads);
  } else {
    setup_scene(request, style, image_frame(request), s.scene, threads);
    bin_scene(s.scene, layout, s.bins, threads);
  }
  return s;
}

void expect_same_bins(const Bins& got, const Bins& expected) {
  EXPECT_EQ(got.fill_start, expected.fill_start);
  EXPECT_EQ(got.fills, expected.fills);
  EXPECT_EQ(got.span_start, expected.span_start);
  EXPECT_EQ(got.spans, expected.spans);
  EXPECT_EQ(got.row_band, expected.row_band);
}

// Binning while the parts are joined lists every item in the bands setup then binning would,
// for band counts tied to the thread count and not, and for scenes with nothing to draw. The
// same output buffers are reused from row to row, as the rasteriser reuses its own.
TEST(RasterSetupThreads, BinningWhileJoiningGivesTheBinsOfSetupThenBinning) {
  const TestMesh gear = gear_mesh(275, 92, 100, 50);
  const TestMesh open = open_gear();
  const TestMesh hub = hub_and_fins();
  TestMesh degenerate = gear;
  for (profiles::Triangle& tri : degenerate.triangles) tri = {tri[0], tri[0], tri[1]};
  Camera turned{33, 28, {0, 0, 25}, 1};
  fit_camera_to_box(turned, {-100, -100, 0}, {100, 100, 50}, {1000, 600});
  Camera close = turned;
  close.scale *= 6;
  Camera flat = turned;
  flat.scale = 0;  // no usable camera: the blank image
  struct Row {
    std::string name;
    const TestMesh* mesh;
    Camera camera;
    RasterSize size;
    unsigned threads;
    unsigned bands;  // 0: as the rasteriser lays them out for the thread count
  };
  const std::vector<Row> rows = {
      {"closed gear, one thread", &gear, turned, {1000, 600}, 1, 0},
      {"closed gear, 3 threads", &gear, turned, {1000, 600}, 3, 0},
      {"closed gear, all threads", &gear, turned, {1000, 600}, max_raster_threads(), 0},
      {"closed gear, 7 bands on 5 threads", &gear, turned, {1000, 600}, 5, 7},
      {"open gear close up, 97 rows in 97 bands", &open, close, {333, 97}, 8, 97},
      {"cone hub and fins, 2 threads", &hub, turned, {1000, 600}, 2, 0},
      {"no valid triangle", &degenerate, turned, {1000, 600}, 8, 0},
      {"no usable camera", &gear, flat, {1000, 600}, 8, 5},
  };
  SceneAndBins fused;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto height = static_cast<std::uint64_t>(row.size.height);
    const BandLayout layout =
        row.bands == 0 ? band_layout(height, row.threads) : BandLayout{height, row.bands};
    const SceneAndBins apart =
        set_up_and_bin(*row.mesh, row.camera, row.size, layout, row.threads, false);
    const RasterRequest request{row.mesh->vertices_nm, row.mesh->triangles, row.camera, row.size,
                                1};
    RasterStyle style;
    fused.calls.clear();
    style.face_colour = [&](std::uint32_t t) {
      fused.calls.push_back(t);
      return 0x203040u + t % 71;
    };
    setup_and_bin_scene(request, style, image_frame(request), layout, fused.scene, fused.bins,
                        row.threads);
    EXPECT_TRUE(scene_words(fused.scene) == scene_words(apart.scene));
    EXPECT_EQ(fused.calls, apart.calls);
    expect_same_bins(fused.bins, apart.bins);
  }
}

// Setup keeps its working buffers between calls on a thread. A mesh set up after another of the
// same size (one whose first copies of some positions came later, one that stopped before its
// edges as none of its triangles is valid) gets the scene it gets on a fresh thread.
TEST(RasterSetupThreads, SceneDoesNotDependOnTheCallBefore) {
  const TestMesh gear = gear_mesh(275, 92, 100, 50);
  const std::size_t n = gear.vertices_nm.size();
  // Every position twice, at i and n + i; the triangles alternate between the copies.
  TestMesh twice;
  twice.vertices_nm = gear.vertices_nm;
  twice.vertices_nm.insert(twice.vertices_nm.end(), gear.vertices_nm.begin(),
                           gear.vertices_nm.end());
  for (std::size_t t = 0; t < gear.triangles.size(); ++t) {
    profiles::Triangle tri = gear.triangles[t];
    if (t % 2 == 1) {
      for (std::uint16_t& k : tri) k = static_cast<std::uint16_t>(k + n);
    }
    twice.triangles.push_back(tri);
  }
  // The same size, with every even vertex of the first copy moved away: there the second copy
  // comes first.
  TestMesh moved = twice;
  for (std::size_t i = 0; i < n; i += 2) moved.vertices_nm[i].z += 500'000'000;
  TestMesh degenerate = twice;
  for (profiles::Triangle& tri : degenerate.triangles) tri = {tri[0], tri[0], tri[1]};
  Camera camera{33, 28, {0, 0, 25}, 1};
  fit_camera_to_box(camera, {-100, -100, 0}, {100, 100, 50}, {1000, 600});
  const RasterSize size{1000, 600};
  const BandLayout layout = band_layout(600, 3);
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    SceneAndBins fresh;
    std::thread([&] { fresh = set_up_and_bin(twice, camera, size, layout, threads, true); }).join();
    ASSERT_GT(fresh.scene.spans.size(), 100u);
    for (const TestMesh* before : {&moved, &degenerate}) {
      (void)set_up_and_bin(*before, camera, size, layout, threads, true);
      const SceneAndBins after = set_up_and_bin(twice, camera, size, layout, threads, true);
      EXPECT_TRUE(scene_words(after.scene) == scene_words(fresh.scene));
      expect_same_bins(after.bins, fresh.bins);
    }
  }
}

}  // namespace
}  // namespace hv::viewport::internal
