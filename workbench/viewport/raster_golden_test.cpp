// Golden images of the rasteriser: each scene's RGBA image (binary PAM) and triangle map (raw
// little-endian i32) must equal its reference under testdata/raster/ exactly.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "workbench/viewport/raster.hpp"
#include "workbench/viewport/testing/golden.hpp"
#include "workbench/viewport/testing/test_meshes.hpp"

namespace hv::viewport {
namespace {

using internal::TestMesh;
namespace golden = hv::viewport::golden;

// ids_bytes copies the ids as they lie in memory, so the host's byte order becomes that of the
// compared bytes.
static_assert(std::endian::native == std::endian::little, "the .ids files are little-endian");

// The colour depends on the triangle index alone, not on the order of the calls: triangle 5 takes
// entry 5 % 4 = 1, 0x40a0c0.
std::uint32_t scene_colour(std::uint32_t t) {
  constexpr std::uint32_t kPalette[] = {0x3080d0, 0x40a0c0, 0x60c060, 0xc060a0};
  return kPalette[t % 4];
}

// Every scene shares this style, so a change to the palette, the edge colour or alpha puts all the
// .pam references out of date.
RasterImage render(const TestMesh& mesh, const Camera& camera, RasterSize size, float ppp) {
  RasterStyle style;
  style.face_colour = scene_colour;
  style.edge_rgb = {20, 24, 32};
  style.alpha = 255;
  return rasterize_mesh({mesh.vertices_nm, mesh.triangles, camera, size, ppp}, style);
}

// Four bytes an id with no header, so 24000 ids give 96000 bytes; the image's width and height are
// recorded only in the PAM beside it.
std::string ids_bytes(const RasterImage& image) {
  std::string bytes(image.triangle_ids.size() * 4, '\0');
  std::memcpy(bytes.data(), image.triangle_ids.data(), bytes.size());
  return bytes;
}

golden::PamImage pam_of(const RasterImage& image) {
  return {image.width, image.height, std::vector<std::uint8_t>(image.rgba.begin(), image.rgba.end())};
}

// The scene's two files against the references in `dir`; the diff marks pixels whose colour or
// triangle differs.
testing::AssertionResult matches_scene(const std::string& scene, const RasterImage& image,
                                       const std::filesystem::path& dir,
                                       const std::filesystem::path& out) {
  return golden::matches_golden_with_ids(scene, pam_of(image), ids_bytes(image), dir, ".ids", out);
}

const std::filesystem::path kRasterDir = std::filesystem::path(HV_TEST_DATA) / "raster";

struct Scene {
  std::string name;
  RasterImage image;
};

// Each name is also the stem of the scene's reference files. box_isometric_ppp1 must stay first:
// the bless test takes front() and compares it under that name.
std::vector<Scene> scenes() {
  std::vector<Scene> out;
  // Mesh vertices are in nanometres and camera boxes in millimetres, so 40000000 here is the 40 in
  // the fit below.
  const TestMesh box = internal::box_mesh(40000000, 20000000, 10000000);
  Camera iso;
  fit_camera_to_box(iso, {0, 0, 0}, {40, 20, 10}, {200, 120});
  out.push_back({"box_isometric_ppp1", render(box, iso, {200, 120}, 1)});
  out.push_back({"box_isometric_ppp2", render(box, iso, {200, 120}, 2)});

  const TestMesh gear = internal::gear_mesh(12, 17, 20, 8);
  Camera gear_camera{-25, 30, {0, 0, 0}, 1};
  fit_camera_to_box(gear_camera, {-20, -20, 0}, {20, 20, 8}, {160, 120});
  out.push_back({"small_gear", render(gear, gear_camera, {160, 120}, 1)});

  // An open square sheet turned away from the viewer, and a triangle facing the viewer in the
  // same plane over part of it.
  TestMesh open;
  open.vertices_nm = {{-10000000, -10000000, 0}, {10000000, -10000000, 0},
                      {10000000, 10000000, 0},   {-10000000, 10000000, 0},
                      {-4000000, -12000000, 0},  {14000000, 0, 0},
                      {-4000000, 12000000, 0}};
  // Winding sets the facing. In mm, 0, 2, 1 gives (20, 20) × (20, 0) = −400, a normal toward −z,
  // while 4, 5, 6 gives (18, 12) × (0, 24) = +432. All lie at z = 0 and the sheet is listed first,
  // so it would win equal depths; the small backward shift of back faces lets the front triangle
  // win.
  open.triangles = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}};
  out.push_back({"open_surface_over_front_triangle",
                 render(open, Camera{20, 15, {0, 0, 0}, 4}, {120, 100}, 1)});

  // A triangle with a vertex 10^7 pixels right of the image, tilted in depth, over a flat one.
  TestMesh guard;
  // At 0.25 pixels per mm, x = −128 mm lands on column position 0 and 4·10^7 mm about 10^7 pixels
  // to the right. The tilted face rises 10^5 mm over that distance, 0.01 mm a pixel, so it would
  // reach the flat face's 0.4 mm only near x = 40, where the flat one ends. The flat face is
  // therefore narrowly in front, and a depth slope spoilt by clipping would show.
  guard.vertices_nm = {{-128000000, 96000000, 0},         {-128000000, -96000000, 0},
                       {40000000000000, 0, 100000000000}, {-160000000, 128000000, 400000},
                       {-160000000, -96000000, 400000},   {32000000, 128000000, 400000}};
  guard.triangles = {{0, 1, 2}, {3, 4, 5}};
  out.push_back({"guard_band_triangle", render(guard, Camera{0, 0, {0, 0, 0}, 0.25}, {64, 48}, 1)});
  return out;
}

TEST(RasterGolden, Scenes) {
  for (const Scene& scene : scenes()) {
    SCOPED_TRACE(scene.name);
    // EXPECT rather than ASSERT, so one run compares every scene even after a mismatch.
    EXPECT_TRUE(matches_scene(scene.name, scene.image, kRasterDir, golden::golden_out_dir()));
  }
}

TEST(RasterGolden, ChangedPixelFailsAndBlessAcceptsIt) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / "raster_golden_bless";
  // A failed ASSERT returns before the removal at the end, and copy_file fails on a file that
  // already exists, so leftovers must go first.
  std::filesystem::remove_all(root);
  // Blessing rewrites references, so the test works on copies and leaves those in kRasterDir
  // alone.
  const std::filesystem::path refs = root / "refs";
  const std::filesystem::path out = root / "out";
  std::filesystem::create_directories(refs);
  const std::string scene = "box_isometric_ppp1";
  for (const char* suffix : {".pam", ".ids"}) {
    std::filesystem::copy_file(kRasterDir / (scene + suffix), refs / (scene + suffix));
  }
  RasterImage image = std::move(scenes().front().image);
  // The unchanged image must match first; otherwise the failure below could have another cause
  // than the changed pixel.
  ASSERT_TRUE(matches_scene(scene, image, refs, out));

  const std::size_t changed = 37 * image.width + 91;
  // Flipping one bit of green always alters the value. At a width of 200 the pixel is 37 · 200 +
  // 91 = 7491 and the byte 29965. The ids stay as they were, so colour alone must cause the
  // mismatch.
  image.rgba[4 * changed + 1] ^= 0x40;
  const testing::AssertionResult result = matches_scene(scene, image, refs, out);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  for (const char* file : {".actual.pam", ".actual.ids", ".diff.pam"}) {
    SCOPED_TRACE(file);
    const std::filesystem::path path = out / (scene + file);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
  }
  // Only the changed pixel is magenta in the diff.
  const auto diff = golden::decode_pam(*golden::read_bytes(out / (scene + ".diff.pam")));
  ASSERT_TRUE(diff) << diff.error();
  std::size_t magenta = 0;
  for (std::size_t p = 0; p < diff->rgba.size() / 4; ++p) {
    const std::uint8_t* px = diff->rgba.data() + 4 * p;
    if (px[0] == 255 && px[1] == 0 && px[2] == 255) {
      ++magenta;
      EXPECT_EQ(p, changed);
    }
  }
  // The loop rejects magenta at any other pixel; the count also catches a diff with none.
  EXPECT_EQ(magenta, 1u);

  // run_bless gets only the output directory, yet the copy in refs must take the new image and the
  // actual and diff files must go.
  ASSERT_EQ(golden::run_bless(out), 0);
  EXPECT_EQ(golden::read_bytes(refs / (scene + ".pam")), golden::encode_pam(pam_of(image)));
  EXPECT_FALSE(std::filesystem::exists(out / (scene + ".actual.pam")));
  EXPECT_FALSE(std::filesystem::exists(out / (scene + ".diff.pam")));
  EXPECT_TRUE(matches_scene(scene, image, refs, out));
  std::filesystem::remove_all(root);
}

TEST(RasterGolden, PamReaderRefusesMalformedFiles) {
  const golden::PamImage image{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::string good = golden::encode_pam(image);
  // The round trip shows that `good` decodes, so the "short" row below fails only for its missing
  // byte: 2 · 1 · 4 = 8 expected, 7 left.
  ASSERT_EQ(golden::decode_pam(good), image);
  struct Row {
    std::string name;
    std::string bytes;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"not PAM", "P6\n2 1\n255\n", "not a PAM file (no P7 line)"},
      {"no end of header", "P7\nWIDTH 2\n", "PAM header has no ENDHDR line"},
      {"grey", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01",
       "PAM image is not 8-bit RGB_ALPHA"},
      {"unknown line", "P7\nCOLOURS 3\nENDHDR\n", "PAM header has an unknown line \"COLOURS\""},
      {"no width", "P7\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
       "PAM header lacks a usable WIDTH or HEIGHT"},
      {"short", good.substr(0, good.size() - 1), "PAM image holds 7 pixel bytes, its header says 8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoded = golden::decode_pam(row.bytes);
    // Stops here if a malformed file decodes, since there would then be no error to read.
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), row.error);
  }
}

}  // namespace
}  // namespace hv::viewport
