/*
 * Checks the icons twice over: as data, by reading the shape lists directly, and as drawing, by
 * counting or comparing the vertices that painting adds to an ImGui draw list. The drawing tests
 * run one pass of a headless window and look at the foreground list before and after the call.
 */
#include "workbench/ui/icons.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "platform/desktop/window.hpp"

namespace hv::ui {
namespace {

// Going through the numbers finds a kind whose table slot was never filled; the trace puts its
// number in the failure message.
TEST(Icons, EveryKindHasShapes) {
  for (int i = 0; i < kIconCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(icon_shapes(static_cast<IconKind>(i)).empty());
  }
}

// The mirror axis is x = 0.5, so 0.85 in undo must be 0.15 in redo. The size assertions stop the
// test before it could index past the shorter list.
TEST(Icons, UndoAndRedoAreMirrorImages) {
  const auto& undo = icon_shapes(IconKind::undo);
  const auto& redo = icon_shapes(IconKind::redo);
  ASSERT_EQ(undo.size(), redo.size());
  for (std::size_t s = 0; s < undo.size(); ++s) {
    ASSERT_EQ(undo[s].points.size(), redo[s].points.size());
    EXPECT_EQ(undo[s].ink, redo[s].ink);
    for (std::size_t i = 0; i < undo[s].points.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "shape " << s << " point " << i);
      EXPECT_FLOAT_EQ(redo[s].points[i].x, 1.0f - undo[s].points[i].x);
      EXPECT_FLOAT_EQ(redo[s].points[i].y, undo[s].points[i].y);
    }
  }
}

TEST(Icons, RebuildArc) {
  const auto& shapes = icon_shapes(IconKind::rebuild);
  ASSERT_EQ(shapes.size(), 2u);
  const auto& arc = shapes[0];
  ASSERT_EQ(arc.points.size(), 17u);
  EXPECT_FALSE(arc.closed);
  EXPECT_EQ(arc.ink, IconShape::Ink::outline);
  const double last = 0.6 + 16 * 0.3063053;
  EXPECT_NEAR(arc.points.back().x, 0.5 + 0.32 * std::cos(last), 1e-6);
  EXPECT_NEAR(arc.points.back().y, 0.5 + 0.32 * std::sin(last), 1e-6);
  EXPECT_NEAR(arc.points.front().x, 0.5 + 0.32 * std::cos(0.6), 1e-6);
  EXPECT_EQ(shapes[1].type, IconShape::Type::triangle);
  // Exact equality holds because the head's point is a copy of the arc's last point, not a second
  // calculation.
  EXPECT_EQ(shapes[1].points[0].x, arc.points.back().x);
}

TEST(Icons, BoxFaceFillRoundsHalfAwayFromZero) {
  // 111 × 0.7 is 77.7 and gives 78, while 209 × 0.7 is 146.3 and gives 146. The halfway cases are
  // 255, which gives 178.5 and then 179, and the 5 below, which gives 3.5 and then 4.
  EXPECT_EQ(box_face_fill(rgba_from_hex(0x1f6fd1ff)), (Rgba{22, 78, 146, 179}));
  EXPECT_EQ(box_face_fill(Rgba{1, 3, 5, 255}), (Rgba{1, 2, 4, 179}));
}

// The vertices one icon adds to a draw list.
std::vector<ImDrawVert> vertices(IconKind icon, Rgba outline, Rgba accent) {
  std::vector<ImDrawVert> out;
  struct App : desktop::WindowApp {
    IconKind icon;
    Rgba outline, accent;
    // A local struct can't use the function's variables, so the result is reached through a
    // pointer, which must be set before the pass runs.
    std::vector<ImDrawVert>* out;
    void logic_pass(desktop::WindowPass&) override {}
    void frame_pass(desktop::WindowPass&) override {
      ImDrawList* list = ImGui::GetForegroundDrawList();
      // Remembering the size first leaves out vertices that were in the list already. They are
      // copied within the pass because ImGui reuses its draw lists in the next frame.
      const int first = list->VtxBuffer.Size;
      paint_icon(list, {100, 100, 136, 136}, icon, outline, accent);
      for (int i = first; i < list->VtxBuffer.Size; ++i) out->push_back(list->VtxBuffer[i]);
    }
  } app;
  app.icon = icon;
  app.outline = outline;
  app.accent = accent;
  app.out = &out;
  desktop::HeadlessWindow window;
  window.run_pass(app);
  return out;
}

TEST(Icons, TransparentOutlineDrawsOnlyTheAccent) {
  const Rgba text = rgba_from_hex(0x1d2127ff);
  const Rgba accent = rgba_from_hex(0x1f6fd1ff);
  const Rgba none{};
  EXPECT_FALSE(vertices(IconKind::file, text, accent).empty());
  // This icon has only outline shapes, so nothing may remain. The sketch profile below is one
  // accent line, so its vertices must not change at all.
  EXPECT_TRUE(vertices(IconKind::file, none, accent).empty());
  const auto profile = vertices(IconKind::sketch_profile, text, accent);
  const auto profile_bare = vertices(IconKind::sketch_profile, none, accent);
  ASSERT_FALSE(profile.empty());
  ASSERT_EQ(profile.size(), profile_bare.size());
  for (std::size_t i = 0; i < profile.size(); ++i) {
    EXPECT_EQ(profile[i].pos.x, profile_bare[i].pos.x);
    EXPECT_EQ(profile[i].pos.y, profile_bare[i].pos.y);
    EXPECT_EQ(profile[i].col, profile_bare[i].col);
  }
  // The box keeps its filled face without an outline.
  EXPECT_FALSE(vertices(IconKind::extrude, none, accent).empty());
  // This box has no filled face, so without an outline nothing is left.
  EXPECT_TRUE(vertices(IconKind::isometric, none, accent).empty());
  // A zero-width stroke draws nothing.
  std::vector<ImDrawVert> out;
  struct App : desktop::WindowApp {
    std::size_t* count;
    void logic_pass(desktop::WindowPass&) override {}
    void frame_pass(desktop::WindowPass&) override {
      ImDrawList* list = ImGui::GetForegroundDrawList();
      const int first = list->VtxBuffer.Size;
      // Two points are the fewest that scale_icon_points accepts, so only the width can stop the
      // drawing.
      const ImVec2 pts[] = {{0, 0}, {1, 1}};
      scale_icon_points(list, {0, 0, 18, 18}, pts, {0.0f, rgba_from_hex(0x1f6fd1ff)});
      scale_icon_points(list, {0, 0, 18, 18}, pts, {-1.0f, rgba_from_hex(0x1f6fd1ff)});
      *count = static_cast<std::size_t>(list->VtxBuffer.Size - first);
    }
  } app;
  // Starts at a value other than 0, so the test fails if the pass never reaches frame_pass.
  std::size_t count = 99;
  app.count = &count;
  desktop::HeadlessWindow window;
  window.run_pass(app);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace hv::ui
