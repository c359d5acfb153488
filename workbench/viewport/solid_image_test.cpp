/*
 * Tests the solid image's cache, colours, uploads and picking against a recording texture sink,
 * whose event count stands for the number of renders. Most tests describe a frame as a Frame, pass
 * it through ask() with a ViewportState of their own, and then look at the answer, the cache left
 * in the state and the recorded events. Expected pictures come from calling the rasteriser
 * directly with one flat face colour, so they bypass the cache and the highlighting. The last
 * tests check the key's size rounding and the debug text without rendering.
 */
#include "workbench/viewport/solid_image.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "workbench/viewport/testing/test_meshes.hpp"

namespace hv::viewport {
namespace {

using platform::RecordingTextureSink;
using platform::TextureEvent;
using profiles::Extrusion;
using Record = std::shared_ptr<const Extrusion>;

// Each call allocates a new record, so two records with equal geometry still have different
// addresses and therefore different raster keys.
Record make_record(const internal::TestMesh& mesh, std::vector<std::string> wall_ids) {
  auto e = std::make_shared<Extrusion>();
  e->vertices_nm = mesh.vertices_nm;
  e->triangles = mesh.triangles;
  e->wall_ids = std::move(wall_ids);
  return e;
}

// A 40 × 20 × 10 mm box whose walls are the sides of rectangle 1.
Record box_record() {
  return make_record(internal::box_mesh(40'000'000, 20'000'000, 10'000'000),
                     {"R1.bottom", "R1.right", "R1.top", "R1.left"});
}

// The static local gives the colours a lasting address, which Frame::colours needs because it
// stores a plain pointer.
const ThemeColours& light() {
  static const ThemeColours c = make_theme_colours(ui::make_palette(false));
  return c;
}
const ThemeColours& dark() {
  static const ThemeColours c = make_theme_colours(ui::make_palette(true));
  return c;
}

// Only the rectangle's width and height enter the fit, so the same camera results wherever the
// area lies.
Camera fitted_isometric(ui::Rect rect) {
  Camera c;
  fit_camera_to_box(c, {0, 0, 0}, {40, 20, 10}, {rect.width(), rect.height()});
  return c;
}

// One frame's request of the solid image.
struct Frame {
  ui::Rect rect{10, 20, 810, 620};
  // Fitted to the literal default rectangle and not to `rect`, so a test that changes `rect` keeps
  // the camera and varies one input of the key at a time.
  Camera camera = fitted_isometric({10, 20, 810, 620});
  float ppp = 1;
  std::uint8_t alpha = 255;
  std::optional<std::string> highlight;
  bool solid = true;
  const ThemeColours* colours = &light();
};

// Sets state.rect as well, because solid_image takes the rectangle as an argument while
// triangle_at reads it from the state. The highlight is passed as a view into the frame's own
// string, which outlives the call.
std::optional<SolidImage> ask(ViewportState& state, const Record& record, const Frame& f,
                              platform::TextureSink& sink) {
  state.rect = f.rect;
  return solid_image(state, f.solid ? record : nullptr, f.camera, f.rect, f.ppp, f.alpha,
                     f.highlight ? std::optional<std::string_view>(*f.highlight) : std::nullopt,
                     *f.colours, sink);
}

// Builds a default frame and applies one change, so that each table row shows just what differs
// from the default.
Frame with(std::function<void(Frame&)> change) {
  Frame f;
  change(f);
  return f;
}

// Each row starts with an empty state and a new sink and plays its frames in order. A miss records
// one texture event, a create or a replace, and a hit records none, so the number of events is the
// number of renders.
TEST(SolidImage, HitsAndMisses) {
  struct Row {
    const char* name;
    std::vector<Frame> frames;
    std::size_t renders;
  };
  // Widths follow from x0 = 10: an x1 of 810.4 is 800.4 points and rounds to 800, while 810.6 is
  // 800.6 and rounds to 801. The camera is compared by its bits, so 0.0 and -0.0 differ although
  // they are equal as numbers. One cached image is kept, not a history, which is why going back
  // from R1 to no highlight renders a third time.
  const std::vector<Row> rows = {
      {"the same frame again", {Frame{}, Frame{}, Frame{}}, 1},
      {"800.2 to 800.4 points wide rounds to the same 800",
       {with([](Frame& f) { f.rect.x1 = 810.2F; }), with([](Frame& f) { f.rect.x1 = 810.4F; })},
       1},
      {"800.4 to 800.6 points wide",
       {with([](Frame& f) { f.rect.x1 = 810.4F; }), with([](Frame& f) { f.rect.x1 = 810.6F; })},
       2},
      {"the area moves, same size",
       {Frame{}, with([](Frame& f) { f.rect = {30, 40, 830, 640}; })},
       1},
      {"yaw 0.0 to -0.0",
       {with([](Frame& f) { f.camera.yaw_deg = 0.0; }),
        with([](Frame& f) { f.camera.yaw_deg = -0.0; })},
       2},
      {"one bit of the centre's x",
       {Frame{}, with([](Frame& f) {
          f.camera.centre_mm.x = std::nextafter(f.camera.centre_mm.x, 1e9);
        })},
       2},
      {"one bit of the centre's z",
       {Frame{}, with([](Frame& f) {
          f.camera.centre_mm.z = std::nextafter(f.camera.centre_mm.z, -1e9);
        })},
       2},
      {"the scale", {Frame{}, with([](Frame& f) { f.camera.scale *= 1.25; })}, 2},
      {"pixels per point", {Frame{}, with([](Frame& f) { f.ppp = 2; })}, 2},
      {"alpha", {Frame{}, with([](Frame& f) { f.alpha = 150; })}, 2},
      {"highlight none, R1, none",
       {Frame{}, with([](Frame& f) { f.highlight = "R1"; }), Frame{}},
       3},
      {"highlight R1 twice",
       {with([](Frame& f) { f.highlight = "R1"; }), with([](Frame& f) { f.highlight = "R1"; })},
       1},
      {"an empty highlight is not none", {Frame{}, with([](Frame& f) { f.highlight = ""; })}, 2},
      {"the theme", {Frame{}, with([](Frame& f) { f.colours = &dark(); })}, 2},
      {"a frame without a solid between two equal frames",
       {Frame{}, with([](Frame& f) { f.solid = false; }), Frame{}},
       1},
  };
  // Shared by all rows, so the mesh address is never the reason for a miss here.
  const Record record = box_record();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportState state;
    RecordingTextureSink sink;
    for (const Frame& f : row.frames) {
      // Copied before the call, so that a frame without a solid can be shown to leave the cached
      // key untouched.
      const std::optional<RasterKey> before =
          state.raster_cache ? std::optional(state.raster_cache->key) : std::nullopt;
      const auto answer = ask(state, record, f, sink);
      if (!f.solid) {
        EXPECT_FALSE(answer.has_value());
        ASSERT_TRUE(state.raster_cache.has_value());
        EXPECT_EQ(state.raster_cache->key, before);
        continue;
      }
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->texture, state.raster_cache->texture);
    }
    EXPECT_EQ(sink.events().size(), row.renders);
  }
}

// With no record and an empty cache the call returns before it touches the state or the sink, so
// even the render time stays unset.
TEST(SolidImage, NoSolidBeforeAnyLeavesNoCache) {
  ViewportState state;
  RecordingTextureSink sink;
  EXPECT_FALSE(ask(state, box_record(), with([](Frame& f) { f.solid = false; }), sink));
  EXPECT_FALSE(state.raster_cache.has_value());
  EXPECT_FALSE(state.last_render_ms.has_value());
  EXPECT_TRUE(sink.events().empty());
}

// The key identifies the mesh by address and not by content, so the second box misses although it
// looks the same; the third request repeats the second and hits.
TEST(SolidImage, EveryNewRecordRendersOnce) {
  ViewportState state;
  RecordingTextureSink sink;
  const Record first = box_record();
  const Record second = box_record();  // the same geometry, another result
  ASSERT_TRUE(ask(state, first, Frame{}, sink));
  ASSERT_TRUE(ask(state, second, Frame{}, sink));
  ASSERT_TRUE(ask(state, second, Frame{}, sink));
  EXPECT_EQ(sink.events().size(), 2U);
  EXPECT_EQ(state.raster_cache->key.mesh, reinterpret_cast<std::uintptr_t>(second.get()));
}

// A result dropped by its owner while its image is cached stays alive in the cache, so the next
// result cannot be placed at its address and mistaken for it.
TEST(SolidImage, DroppedRecordsCannotComeBackUnderTheirAddress) {
  ViewportState state;
  RecordingTextureSink sink;
  // A weak pointer watches the record without owning it, so expiry shows exactly when the cache
  // lets go.
  std::weak_ptr<const Extrusion> shown;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    Record record = box_record();
    ASSERT_TRUE(ask(state, record, Frame{}, sink));
    EXPECT_EQ(sink.events().size(), static_cast<std::size_t>(i + 1));
    // In the first round the pointer is still empty and counts as expired. In later rounds the
    // cache was the last owner of the previous record, and this round's miss has just overwritten
    // that entry.
    EXPECT_TRUE(shown.expired());  // released by this miss
    shown = record;
    record.reset();
    // The local owner is gone, so only the cache can be keeping the record alive. Its memory
    // therefore cannot be reused for the box made in the next round.
    EXPECT_FALSE(shown.expired());
  }
}

// Draws the frame straight through the rasteriser with every triangle in one colour. The mesh,
// camera, size, density and alpha match what solid_image passes on, so the bytes can be compared
// exactly.
RasterImage reference(const Record& record, const Frame& f, std::uint32_t face_rgb,
                      std::array<std::uint8_t, 3> edge_rgb) {
  RasterStyle style;
  style.face_colour = [face_rgb](std::uint32_t) { return face_rgb; };
  style.edge_rgb = edge_rgb;
  style.alpha = f.alpha;
  return rasterize_mesh(
      {record->vertices_nm, record->triangles, f.camera, {f.rect.width(), f.rect.height()}, f.ppp},
      style);
}

// Must use the same byte order as the packing in solid_image, red lowest, or the reference
// pictures would have red and blue swapped.
std::uint32_t packed(const Colour& c) {
  return static_cast<std::uint32_t>(c.r | c.g << 8 | c.b << 16);
}

TEST(SolidImage, ThemeSwitchRendersOnceInTheDarkColours) {
  ViewportState state;
  RecordingTextureSink sink;
  const Record record = box_record();
  const Frame in_dark = with([](Frame& f) { f.colours = &dark(); });
  ASSERT_TRUE(ask(state, record, Frame{}, sink));
  ASSERT_TRUE(ask(state, record, in_dark, sink));
  ASSERT_TRUE(ask(state, record, in_dark, sink));
  ASSERT_EQ(sink.events().size(), 2U);
  const RasterImage expected =
      reference(record, in_dark, packed(dark().solid_face), dark().solid_edge.rgb());
  EXPECT_TRUE(state.raster_cache->image->rgba == expected.rgba);
  // Guards the comparison above: if both themes had the same face colour, a picture left over from
  // the light theme could pass as the dark one.
  EXPECT_NE(light().solid_face, dark().solid_face);
}

// Walls named as the worker names them; the outline's sides in order.
TEST(SolidImage, HighlightFlags) {
  const std::vector<std::string> walls = {"R1.bottom", "R1.right", "R1.top", "R1.left",
                                          "R10.bottom", "L4", "L40"};
  // Seven corners on a circle of 1e7 nm, or 10 mm, one for each wall name. The coordinates are
  // rounded to whole nanometres.
  std::vector<profiles::Point2> outline;
  for (std::size_t k = 0; k < walls.size(); ++k) {
    const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(walls.size());
    outline.push_back({std::llround(1e7 * std::cos(a)), std::llround(1e7 * std::sin(a))});
  }
  const Record record = make_record(internal::extrude_outline(outline, 5'000'000, false), walls);
  // Each wall has two triangles and the caps come first in the list. A seven-sided cap splits into
  // five triangles, so the two caps take 10 and the walls the 14 after them.
  const std::size_t caps = record->triangles.size() - 2 * walls.size();
  ASSERT_EQ(caps, 10U);
  struct Row {
    const char* name;
    std::optional<std::string_view> highlight;
    std::set<std::string> marked;
  };
  // A name marks a wall when it is the whole id or the part in front of a full stop. That keeps R1
  // from marking R10.bottom and L4 from marking L40, and it makes a bare R match nothing.
  const std::vector<Row> rows = {
      {"no highlight", std::nullopt, {}},
      {"rectangle 1: its four sides, not rectangle 10's",
       "R1",
       {"R1.bottom", "R1.right", "R1.top", "R1.left"}},
      {"rectangle 10", "R10", {"R10.bottom"}},
      {"line 4: its one wall, not line 40's", "L4", {"L4"}},
      {"a whole wall id", "R1.top", {"R1.top"}},
      {"a prefix without the full stop", "R", {}},
      {"the empty name", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> flags = highlight_flags(*record, row.highlight);
    ASSERT_EQ(flags.size(), record->triangles.size());
    for (std::size_t t = 0; t < caps; ++t) EXPECT_EQ(flags[t], 0) << "cap triangle " << t;
    for (std::size_t t = caps; t < flags.size(); ++t) {
      // Wall triangles come in pairs in the order of the names: with 10 cap triangles, 10 and 11
      // belong to wall 0, and 12 and 13 to wall 1.
      const std::string& wall = walls[(t - caps) / 2];
      EXPECT_EQ(flags[t], row.marked.contains(wall) ? 1 : 0) << wall;
    }
  }
}

// Every pixel of a highlighted wall is the all-selection picture's, every other pixel the plain
// picture's.
TEST(SolidImage, HighlightedWallsAreDrawnInSelection) {
  const Record record = box_record();
  const Frame f;
  const RasterImage plain = reference(record, f, packed(light().solid_face), light().solid_edge.rgb());
  const RasterImage selected =
      reference(record, f, packed(light().selection), light().solid_edge.rgb());
  // For the box this is 12 - 2 * 4 = 4, two triangles for each rectangular cap.
  const std::size_t caps = record->triangles.size() - 2 * record->wall_ids.size();
  struct Row {
    const char* name;
    std::optional<std::string> highlight;
    std::set<std::string> marked;
  };
  const std::vector<Row> rows = {
      {"none", std::nullopt, {}},
      {"R1", "R1", {"R1.bottom", "R1.right", "R1.top", "R1.left"}},
      {"R10 marks nothing of rectangle 1", "R10", {}},
      {"one side", "R1.right", {"R1.right"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportState state;
    RecordingTextureSink sink;
    Frame frame = f;
    frame.highlight = row.highlight;
    ASSERT_TRUE(ask(state, record, frame, sink));
    const RasterImage& image = *state.raster_cache->image;
    // A highlight changes colours and not coverage. The pixel loop relies on this, since it picks
    // the expected picture by the triangle id at the same index.
    ASSERT_EQ(image.triangle_ids, plain.triangle_ids);
    std::size_t selection_pixels = 0;
    for (std::size_t p = 0; p < image.triangle_ids.size(); ++p) {
      const std::int32_t t = image.triangle_ids[p];
      // The sign is tested first: an empty pixel holds -1, which as an unsigned number would pass
      // the comparison with caps and index far outside the wall names.
      const bool marked = t >= 0 && static_cast<std::size_t>(t) >= caps &&
                          row.marked.contains(record->wall_ids[(t - caps) / 2]);
      const RasterImage& want = marked ? selected : plain;
      // Four bytes per pixel, so pixel p starts at byte 4 * p.
      ASSERT_TRUE(std::equal(image.rgba.begin() + 4 * p, image.rgba.begin() + 4 * p + 4,
                             want.rgba.begin() + 4 * p))
          << "pixel " << p;
      // Counts only pixels where the two references differ. Edges have the same colour in both, so
      // an edge pixel on a marked wall proves nothing about the highlight.
      if (marked && !std::equal(plain.rgba.begin() + 4 * p, plain.rgba.begin() + 4 * p + 4,
                                selected.rgba.begin() + 4 * p)) {
        ++selection_pixels;
      }
    }
    // Makes sure a row with marked walls really shows some of them; without this the loop would
    // also pass if every marked wall were hidden from the camera.
    EXPECT_EQ(selection_pixels > 0, !row.marked.empty());
  }
}

TEST(SolidImage, Picking) {
  // Seen from the front at 100 points per mm the box covers the whole 200 × 100 point area.
  const Record record = box_record();
  Frame f;
  f.rect = {5, 7, 205, 107};
  f.camera = {0, 0, {20, 10, 5}, 100};
  // Two pixels per point, so the pointer's offset from the corner has to be doubled: the 200 by
  // 100 point area is an image of 400 by 200 pixels.
  f.ppp = 2;
  ViewportState state;
  RecordingTextureSink sink;
  EXPECT_FALSE(triangle_at(state, {5, 7}).has_value());  // no cache yet
  const auto answer = ask(state, record, f, sink);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->width, 400U);
  ASSERT_EQ(answer->height, 200U);
  const auto& ids = state.raster_cache->image->triangle_ids;
  // The corner must show a triangle, otherwise the first row would expect the id -1 turned into a
  // large unsigned number.
  ASSERT_NE(ids[0], -1);
  struct Row {
    const char* name;
    ScreenPoint pointer;
    std::optional<std::uint32_t> triangle;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The last pixel is (204.75 - 5) * 2 = 399.5 across and (106.75 - 7) * 2 = 199.5 down, which
  // floor to 399 and 199. At x = 205 the result is exactly 400, the width, and already outside. At
  // x = 4.9 it is about -0.2, which must be rejected and not cut off to pixel 0.
  const std::vector<Row> rows = {
      {"top-left corner", {5, 7}, static_cast<std::uint32_t>(ids[0])},
      {"last pixel", {204.75F, 106.75F}, static_cast<std::uint32_t>(ids[199 * 400 + 399])},
      {"px == width", {205, 7}, std::nullopt},
      {"py == height", {5, 107}, std::nullopt},
      {"left of the area", {4.9F, 50}, std::nullopt},
      {"above the area", {50, 6.9F}, std::nullopt},
      {"not a number", {nan, 50}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(triangle_at(state, row.pointer), row.triangle);
    EXPECT_EQ(solid_hit(state, row.pointer), row.triangle.has_value());
  }
}

TEST(SolidImage, PickingWhereNothingWasDrawn) {
  ViewportState state;
  RecordingTextureSink sink;
  const Frame f;  // the fitted box fills at most 60 % of the area: the corners are empty
  ASSERT_TRUE(ask(state, box_record(), f, sink));
  ASSERT_EQ(state.raster_cache->image->triangle_ids[0], -1);
  // The area's own corner maps to pixel 0, the one just checked to be empty, so the pointer lies
  // inside the image and is turned down for the missing triangle alone.
  EXPECT_FALSE(triangle_at(state, {f.rect.x0, f.rect.y0}).has_value());
  EXPECT_FALSE(solid_hit(state, {f.rect.x0, f.rect.y0}));
  EXPECT_TRUE(solid_hit(state, {(f.rect.x0 + f.rect.x1) / 2, (f.rect.y0 + f.rect.y1) / 2}));
}

// 5000 points at one pixel per point would be 5000 pixels: the image is drawn at 0.8192 and the
// pick scales the pointer by that.
TEST(SolidImage, PickingUsesTheImagesPixelsPerPoint) {
  // A 4000 × 1000 mm box seen from the front at 1 point per mm, covering x = 0 ... 4000 points.
  const Record record = make_record(
      internal::box_mesh(4'000'000'000, 1'000'000'000, 10'000'000), {"a", "b", "c", "d"});
  Frame f;
  f.rect = {0, 0, 5000, 600};
  f.camera = {0, 0, {2500, 300, 5}, 1};
  ViewportState state;
  RecordingTextureSink sink;
  const auto answer = ask(state, record, f, sink);
  ASSERT_TRUE(answer.has_value());
  // The width is held to 4096 pixels, and 4096 / 5000 = 0.8192. The answer reports this reduced
  // density and not the 1 that was asked for.
  EXPECT_EQ(answer->pixels_per_point, 0.8192F);
  EXPECT_EQ(answer->width, 4096U);
  const RasterImage& image = *state.raster_cache->image;
  const double p = image.pixels_per_point;
  // Works out the index independently of triangle_at. No origin is subtracted because this frame's
  // rectangle starts at (0, 0).
  const auto expected_at = [&](ScreenPoint s) {
    return image.triangle_ids[image.width * static_cast<std::uint64_t>(std::floor(s.y * p)) +
                              static_cast<std::uint64_t>(std::floor(s.x * p))];
  };
  // 3900 points is pixel 3194 inside the box; as pixel 3900 it would be outside.
  const ScreenPoint inside{3900, 300};
  // Checks that the pointer can tell the two densities apart: 3900 * 0.8192 = 3194.88 lies on the
  // box, whose right side is at 4000 * 0.8192 = 3276.8, while pixel 3900 is empty. A pick that
  // ignored the image's density would find nothing.
  ASSERT_NE(expected_at(inside), -1);
  ASSERT_EQ(image.triangle_ids[300 * image.width + 3900], -1);
  EXPECT_EQ(triangle_at(state, inside), static_cast<std::uint32_t>(expected_at(inside)));
  EXPECT_FALSE(triangle_at(state, {4100, 300}).has_value());  // pixel 3358, beyond the box
}

TEST(SolidImage, TextureUploads) {
  ViewportState state;
  RecordingTextureSink sink;
  const Record record = box_record();
  const auto first = ask(state, record, Frame{}, sink);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(sink.events().size(), 1U);
  const TextureEvent& created = sink.events()[0];
  EXPECT_EQ(created.kind, TextureEvent::Kind::create);
  EXPECT_EQ(created.name, "profile-solid");
  EXPECT_EQ(created.sampling, (platform::TextureSampling{true, true, false}));
  EXPECT_EQ(created.texture, first->texture);
  const RasterImage& image = *state.raster_cache->image;
  EXPECT_EQ(created.width, image.width);
  EXPECT_EQ(created.height, image.height);
  EXPECT_EQ((SolidImage{first->texture, 800, 600, 1}), *first);
  EXPECT_TRUE(std::equal(created.rgba.begin(), created.rgba.end(), image.rgba.begin(),
                         image.rgba.end()));
  ASSERT_TRUE(state.last_render_ms.has_value());
  EXPECT_GE(*state.last_render_ms, 0);

  // A hit renders nothing and keeps the time.
  state.last_render_ms = -1;
  ASSERT_TRUE(ask(state, record, Frame{}, sink));
  EXPECT_EQ(sink.events().size(), 1U);
  EXPECT_EQ(state.last_render_ms, -1);

  // Later misses replace the image under the same handle, even at another size.
  const Frame bigger = with([](Frame& f) { f.ppp = 2; });
  const auto second = ask(state, record, bigger, sink);
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(sink.events().size(), 2U);
  const TextureEvent& replaced = sink.events()[1];
  EXPECT_EQ(replaced.kind, TextureEvent::Kind::replace);
  EXPECT_EQ(replaced.texture, first->texture);
  EXPECT_EQ(replaced.name, "profile-solid");
  EXPECT_EQ(replaced.sampling, (platform::TextureSampling{true, true, false}));
  EXPECT_EQ(second->texture, first->texture);
  EXPECT_EQ(replaced.width, 1600U);
  EXPECT_EQ(replaced.height, 1200U);
  const RasterImage& again = *state.raster_cache->image;
  EXPECT_TRUE(std::equal(replaced.rgba.begin(), replaced.rgba.end(), again.rgba.begin(),
                         again.rgba.end()));
  ASSERT_TRUE(state.last_render_ms.has_value());
  EXPECT_GE(*state.last_render_ms, 0);
}

// The rectangle starts at x = 0, so its right side is the width under test. The size is stored as
// 32-bit unsigned numbers: negative widths and NaN become 0, and 5e9 is held at the largest value
// instead of wrapping. No mesh is read, so a null record will do.
TEST(SolidImage, KeySizeRounding) {
  struct Row {
    const char* name;
    float width;
    std::uint32_t rounded;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Row rows[] = {
      {"half rounds away from zero", 800.5F, 801},
      {"below half", 800.49F, 800},
      {"negative", -3, 0},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
      {"beyond 32 bits", 5e9F, 4294967295U},
      {"the empty area", -inf, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RasterKey key = make_raster_key(nullptr, Camera{}, {0, 0, row.width, 600}, 1, 255,
                                          std::nullopt, light());
    EXPECT_EQ(key.size[0], row.rounded);
    EXPECT_EQ(key.size[1], 600U);
  }
}

// Floating-point fields are printed as their bit patterns, the form in which the key compares
// them: the camera's scale of 1 appears as 4607182418800017408, and 1 and 2 pixels per point as
// 1065353216 and 1073741824. A given highlight is quoted and a missing one is the bare word none,
// which keeps it distinct from an entity of that name.
TEST(SolidImage, DebugForms) {
  const RasterKey key =
      make_raster_key(nullptr, Camera{0, 0, {0, 0, 0}, 1}, {0, 0, 800, 600}, 1, 255, "R1", light());
  EXPECT_EQ(debug_text(key),
            "RasterKey { mesh: 0, camera: [0, 0, 0, 4607182418800017408, 0], size: [800, 600], "
            "pixels_per_point: 1065353216, alpha: 255, highlight: \"R1\", "
            "palette: [199, 124, 0, 142, 165, 193, 38, 53, 74] }");
  // Only the key is filled in, since the cache's text is made of the key alone.
  RasterCache cache;
  cache.key = make_raster_key(nullptr, Camera{0, 0, {0, 0, 0}, 1}, {0, 0, 1, 2}, 2, 7,
                              std::nullopt, dark());
  EXPECT_EQ(debug_text(cache),
            "RasterCache { key: RasterKey { mesh: 0, camera: [0, 0, 0, 4607182418800017408, 0], "
            "size: [1, 2], pixels_per_point: 1073741824, alpha: 7, highlight: none, "
            "palette: [255, 204, 77, 127, 154, 184, 219, 228, 239] } }");
}

}  // namespace
}  // namespace hv::viewport
