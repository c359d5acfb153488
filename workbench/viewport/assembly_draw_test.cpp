/*
 * Checks the drawing of preview requests and the turning of a placement into a summary, on block
 * assemblies small enough to work out by hand. The drawing tests take a matching summary and frame
 * from placed_blocks, pass them with a key to draw_assembly_view and read single pixels of the
 * result through rgb and pick. The summary tests give occurrences, a hand-written model and a
 * frame to check_assembly_preview, or fill a summary directly to read a path from it. Error texts
 * are compared whole, so rewording one in the implementation fails a test here. Cases that need
 * broken input change a copy and leave the shared fixture as it was.
 */
#include "workbench/viewport/assembly_draw.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "workbench/viewport/testing/assembly_fixtures.hpp"

namespace hv::viewport {
namespace {

using internal::placed_blocks;

const std::function<bool()> kListening = [] { return true; };

constexpr std::int64_t kMm = 1'000'000;

// Drops the alpha byte. The offset counts four bytes a pixel, row by row: in an image 8 wide,
// pixel (3, 2) starts at 4 * (2 * 8 + 3) = 76. Coordinates are not checked, so callers must stay
// inside the image.
std::array<std::uint8_t, 3> rgb(const AssemblyFrame& f, std::uint64_t x, std::uint64_t y) {
  const std::size_t p = 4 * (y * f.width + x);
  return {f.rgba[p], f.rgba[p + 1], f.rgba[p + 2]};
}
std::int32_t pick(const AssemblyFrame& f, std::uint64_t x, std::uint64_t y) {
  return f.pick[y * f.width + x];
}
// The outline's factor with rounding: adding 0.5 before the truncating cast rounds to the nearest
// integer, so 200 becomes 148 and 195 (144.3) becomes 144. The tests compare exactly, so factor
// and rounding must both match the drawing.
std::array<std::uint8_t, 3> darkened(std::array<std::uint8_t, 3> c) {
  for (auto& v : c) v = static_cast<std::uint8_t>(v * 0.74 + 0.5);
  return c;
}

// Leaves the angles and pans at 0 and the zoom at 1, with no selection, which is the fitted view
// from the front.
AssemblyViewKey front_key(std::uint64_t w, std::uint64_t h) {
  AssemblyViewKey k;
  k.width = w;
  k.height = h;
  return k;
}

TEST(AssemblyView, OnePixelRequestPicksThePlacementAtItsCentre) {
  const auto blocks = placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  const auto frame = draw_assembly_view(blocks.summary, blocks.frame, front_key(1, 1), kListening);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  EXPECT_EQ(frame->width, 1u);
  EXPECT_EQ(frame->height, 1u);
  ASSERT_EQ(frame->rgba.size(), 4u);
  EXPECT_EQ(frame->pick, std::vector<std::int32_t>{1});
  // Panned away, the pixel shows the background.
  AssemblyViewKey away = front_key(1, 1);
  // Pans count in image widths, so 2 moves the picture two whole widths and no part of the block
  // can remain over the pixel.
  away.pan_x = 2;
  const auto empty = draw_assembly_view(blocks.summary, blocks.frame, away, kListening);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->pick, std::vector<std::int32_t>{0});
  EXPECT_EQ(rgb(*empty, 0, 0), kAssemblyBackgroundLight);
}

TEST(AssemblyView, IsolateWithoutSelectionDrawsTheBackgroundOnly) {
  const auto blocks = placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    AssemblyViewKey k = front_key(8, 6);
    // With no selection there is nothing to isolate. The request still succeeds and gives an
    // opaque image with empty picks, not an error.
    k.isolate = true;
    k.dark = dark;
    const auto frame = draw_assembly_view(blocks.summary, blocks.frame, k, kListening);
    ASSERT_TRUE(frame.has_value());
    for (std::uint64_t y = 0; y < 6; ++y) {
      for (std::uint64_t x = 0; x < 8; ++x) {
        EXPECT_EQ(rgb(*frame, x, y), dark ? kAssemblyBackgroundDark : kAssemblyBackgroundLight);
        EXPECT_EQ(frame->rgba[4 * (y * 8 + x) + 3], 255);
        EXPECT_EQ(pick(*frame, x, y), 0);
      }
    }
  }
}

// The outline is one-sided: a pixel darkens where the pick changes from its left or upper
// neighbour. Right and bottom silhouettes therefore keep the plain shade, and a border between two
// parts is one pixel wide, on the right-hand part.
TEST(AssemblyView, OutlineDarkensLeftAndTopEdgesAndTheBoundary) {
  // Front view: x to the right, z up. Two 10 mm blocks side by side along x.
  const auto blocks = placed_blocks({{"L", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}},
                                     {"R", {10 * kMm, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  const auto f = draw_assembly_view(blocks.summary, blocks.frame, front_key(100, 60), kListening);
  ASSERT_TRUE(f.has_value()) << f.error();
  // The picture: 20 × 10 mm fitted at 92 % of the width, 46 × 23 pixels centred.
  std::uint64_t left = 100;
  // The extremes start inverted, left at the width and right at 0, so the first drawn pixel
  // replaces both. If nothing is drawn they stay inverted and the assertions after the scan stop
  // the test.
  std::uint64_t right = 0;
  std::uint64_t top = 60;
  std::uint64_t bottom = 0;
  std::uint64_t boundary = 0;  // the first column of the right block
  for (std::uint64_t y = 0; y < 60; ++y) {
    for (std::uint64_t x = 0; x < 100; ++x) {
      if (pick(*f, x, y) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      // Zero stands for "not found yet". That is unambiguous here because the left block occupies
      // the columns before the right one.
      if (pick(*f, x, y) == 2 && (boundary == 0 || x < boundary)) boundary = x;
    }
  }
  // These margins keep the samples off the outline: with more than ten rows between top and
  // bottom, mid lies at least five rows below the top edge, and left + 3 is clear of the left one.
  ASSERT_LT(left + 20, right);
  ASSERT_LT(top + 10, bottom);
  const std::uint64_t mid = (top + bottom) / 2;
  const auto inner = rgb(*f, left + 3, mid);  // the front face's shade, not darkened
  EXPECT_EQ(rgb(*f, left, mid), darkened(inner)) << "left silhouette";
  EXPECT_EQ(rgb(*f, left + 3, top), darkened(inner)) << "top silhouette";
  EXPECT_EQ(rgb(*f, right, mid), inner) << "right silhouette";
  EXPECT_EQ(rgb(*f, left + 3, bottom), inner) << "bottom silhouette";
  EXPECT_EQ(rgb(*f, boundary, mid), darkened(inner)) << "right of the boundary";
  EXPECT_EQ(rgb(*f, boundary - 1, mid), inner) << "left of the boundary";
  EXPECT_EQ(pick(*f, boundary - 1, mid), 1);
  EXPECT_EQ(pick(*f, boundary, mid), 2);
}

// Both blocks fill the same space, so their surfaces tie in depth at each pixel. The earlier
// placement must win the tie; otherwise the result would be pick 2 in the selection's colour.
TEST(AssemblyView, TriangleDrawnTwiceKeepsItsFirstDrawing) {
  const auto blocks = placed_blocks({{"B1", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}},
                                     {"B2", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  AssemblyViewKey k = front_key(20, 20);
  k.selection = 1;  // the second drawing would be orange
  const auto f = draw_assembly_view(blocks.summary, blocks.frame, k, kListening);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(pick(*f, 10, 10), 1);
  const auto c = rgb(*f, 10, 10);
  // Shading scales the three channels alike and adds the same glint, so their order survives: the
  // block colour has red 104 below blue 195, the selection colour red 255 above blue 49.
  EXPECT_LT(c[0], c[2]) << "blue block colour, not the selection's orange";
}

TEST(AssemblyView, SelectedPlacementIsOrange) {
  const auto blocks = placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  AssemblyViewKey k = front_key(20, 20);
  k.selection = 0;
  const auto f = draw_assembly_view(blocks.summary, blocks.frame, k, kListening);
  ASSERT_TRUE(f.has_value());
  // The front face (normal toward the viewer): d = 0.65, h = 0.91^16.
  const double shade = 0.53 + 0.52 * 0.65;
  // The shade is 0.868 and the glint about 5.97, which gives 227, 141 and 49. Green comes to
  // 140.51 and blue to 48.50, so truncating instead of rounding would fail both.
  const double glint = 27 * std::pow(0.91, 16);
  const auto c = rgb(*f, 10, 10);
  EXPECT_EQ(c[0], static_cast<std::uint8_t>(std::lround(255 * shade + glint)));
  EXPECT_EQ(c[1], static_cast<std::uint8_t>(std::lround(155 * shade + glint)));
  EXPECT_EQ(c[2], static_cast<std::uint8_t>(std::lround(49 * shade + glint)));
}

TEST(AssemblyView, FailuresAndRecovery) {
  const auto blocks = placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  {
    const auto f = draw_assembly_view(blocks.summary, blocks.frame, front_key(4, 4), [] { return false; });
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error(), "Preview closed.");
  }
  {
    auto missing = blocks;
    missing.frame.items[0].surface = nullptr;
    const auto f = draw_assembly_view(missing.summary, missing.frame, front_key(4, 4), kListening);
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error(), "Unresolved geometry.");
  }
  {
    auto turned = blocks;
    // A rotation that apply_transform refuses. The expected text is taken from that same call, so
    // the test checks that the drawing passes the error on unchanged and holds no wording of its
    // own.
    turned.frame.items[0].transform.rotation = 24;
    const auto f = draw_assembly_view(turned.summary, turned.frame, front_key(4, 4), kListening);
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error(), placement::apply_transform({24, {0, 0, 0}}, {1, 0, 0}).error().message());
  }
  // A dense stack: 300 copies of a flat block whose front face, fitted, covers a twelfth of the
  // image and, zoomed far in, all of it.
  auto dense = placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 1 * kMm}}});
  // A copy of the mesh, since the frame holds its surface through a pointer and the triangles are
  // about to be multiplied.
  auto mesh = std::make_shared<solids::PreviewMesh>(*dense.frame.items[0].surface);
  // Kept apart from the growing list: inserting a vector's own range into itself is not allowed,
  // as growth invalidates the iterators being read.
  const auto one = mesh->triangles;
  for (int i = 1; i < 300; ++i) mesh->triangles.insert(mesh->triangles.end(), one.begin(), one.end());
  dense.frame.items[0].surface = mesh;
  AssemblyViewKey zoomed = front_key(1000, 1000);
  // At this zoom the 300 front faces alone cover 300 × 1,000,000 = 300 million pixels, against a
  // budget of 160 million. Fitted, they cover about 920 × 92 pixels each, some 25 million
  // together, so the same geometry is accepted below.
  zoomed.zoom = 200;
  const auto far = draw_assembly_view(dense.summary, dense.frame, zoomed, kListening);
  ASSERT_FALSE(far.has_value());
  EXPECT_EQ(far.error(), "Too many overlapping surfaces at this zoom. Fit the view or isolate a part.");
  const auto fitted = draw_assembly_view(dense.summary, dense.frame, front_key(1000, 1000), kListening);
  EXPECT_TRUE(fitted.has_value());
}

TEST(AssemblySummary, CheckTurnsThePlacementIntoTheSummary) {
  const auto blocks = placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  records::Model model;
  model.root = "A";
  model.components = {{"A", records::shapes::Assembly{{"B"}}},
                      {"B", records::shapes::Block{10000, 10000, 10000}}};
  const auto s = check_assembly_preview(blocks.summary.occurrences, model, blocks.frame);
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->colours, std::vector<AssemblyColour>{kBlockColour});
  // Occurrence 0 is the root, so the first placement's occurrence has index 1.
  EXPECT_EQ(s->order, std::vector<std::size_t>{1});
  EXPECT_EQ(s->part_definitions, 1u);
  // Six faces of two triangles each.
  EXPECT_EQ(s->placed_triangles, 12u);
  EXPECT_EQ(s->bounds, blocks.summary.occurrences[0].bounds);
  EXPECT_EQ(placement_path_text(*s, 0), "A / s1");
  // There is one placement, so index 1 is past the end and gives an empty text instead of a
  // failure.
  EXPECT_EQ(placement_path_text(*s, 1), "");
}

TEST(AssemblySummary, CheckRefusals) {
  const auto base = placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}},
                                   {"B", {20 * kMm, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  records::Model model;
  model.root = "A";
  model.components = {{"A", records::shapes::Assembly{{"B", "B"}}},
                      {"B", records::shapes::Block{10000, 10000, 10000}}};
  struct Row {
    const char* name;
    std::function<void(internal::PlacedBlocks&, records::Model&)> change;
    std::string error;  // empty: accepted
  };
  // Repeats one valid triangle n times, to reach an exact count without building real geometry.
  const auto triangles = [](std::size_t n) {
    auto m = std::make_shared<solids::PreviewMesh>();
    m->vertices_pm = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->triangles.assign(n, profiles::Triangle{0, 1, 2});
    return m;
  };
  // Each row makes one change to an otherwise valid input. Moving an item by a single nanometre is
  // refused, so the comparison is exact, without tolerance. A missing frame item and a surplus one
  // give different texts, so the order of the checks behind them matters.
  const Row rows[] = {
      {"as placed", [](auto&, auto&) {}, ""},
      {"unresolved", [](auto& p, auto&) { p.frame.missing = 2; },
       "2 unresolved placements. Reduce the assembly before opening the view."},
      {"exactly six million triangles",
       [&](auto& p, auto&) {
         // Triangles count per placement: 3,000,000 + 3,000,000 equals kMaxPlacedTriangles, which
         // is still accepted. The next row adds one triangle and is refused.
         p.frame.items[0].surface = triangles(3'000'000);
         p.frame.items[1].surface = triangles(3'000'000);
       },
       ""},
      {"one more",
       [&](auto& p, auto&) {
         p.frame.items[0].surface = triangles(3'000'000);
         p.frame.items[1].surface = triangles(3'000'001);
       },
       "The view exceeds six million placed triangles."},
      {"no part definition", [](auto&, auto& m) { m.components.pop_back(); },
       "Incomplete placement index."},
      {"no occurrences", [](auto& p, auto&) { p.summary.occurrences.clear(); },
       "Incomplete placement index."},
      {"moved in the frame", [](auto& p, auto&) { p.frame.items[1].transform.translation_nm[0] += 1; },
       "The placement index and preview disagree."},
      {"turned in the frame", [](auto& p, auto&) { p.frame.items[1].transform.rotation = 3; },
       "The placement index and preview disagree."},
      {"other bounds", [](auto& p, auto&) { p.frame.items[0].bounds.max_nm[2] += 1; },
       "The placement index and preview disagree."},
      {"fewer frame items", [](auto& p, auto&) { p.frame.items.pop_back(); },
       "The placement index and preview disagree."},
      {"more frame items",
       [](auto& p, auto&) { p.frame.items.push_back(p.frame.items.back()); },
       "Incomplete placement index."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh copies for each row, so that one row's change cannot reach the next. The surface rows
    // swap the pointer in the copy and leave the mesh behind base untouched.
    auto p = base;
    auto m = model;
    row.change(p, m);
    const auto s = check_assembly_preview(p.summary.occurrences, m, p.frame);
    if (row.error.empty()) {
      ASSERT_TRUE(s.has_value()) << s.error();
      EXPECT_EQ(s->order, (std::vector<std::size_t>{1, 2}));
    } else {
      ASSERT_FALSE(s.has_value());
      EXPECT_EQ(s.error(), row.error);
    }
  }
}

TEST(AssemblySummary, PathOfAPartTwoLevelsDown) {
  AssemblySummary s;
  // The first field is the parent's index and the last the slot id. From occurrence 2 the parents
  // lead through 1 to 0, and the path reads in the opposite direction. The component ids "Sub" and
  // "P" do not appear in it; only the root is named by its component.
  s.occurrences = {{std::nullopt, "A", {}, {}, std::nullopt},
                   {0, "Sub", {}, {}, "s1"},
                   {1, "P", {}, {}, "s2"}};
  // The single placement points straight at occurrence 2; the subassembly between is an occurrence
  // but not a placement.
  s.order = {2};
  s.colours = {kPinColour};
  EXPECT_EQ(placement_path_text(s, 0), "A / s1 / s2");
}

}  // namespace
}  // namespace hv::viewport
