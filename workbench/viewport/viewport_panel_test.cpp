/*
 * Checks which box a pending camera is fitted to, and what the whole panel does over a headless
 * toolkit frame. The fit tests call `fit_pending_camera` on a fresh state and compare the entire
 * camera with one fitted directly to the expected box. The panel tests run `viewport_panel`
 * through a fixture whose state, focus flag and textures last from frame to frame, so the order of
 * the frames within a test matters. They cover the first frame with a real area, the published
 * text, the painted solid and the focus taken by a press.
 */
#include "workbench/viewport/viewport_panel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"

namespace hv::viewport {
namespace {

using internal::plain_box_input;

// Starts from a default camera, so a comparison with it also requires that the angles were left at
// their defaults.
Camera fitted(Vec3 min, Vec3 max, ui::Rect rect) {
  Camera c;
  fit_camera_to_box(c, min, max, {rect.width(), rect.height()});
  return c;
}

// The rows follow the order of choice: a rectangle, then the sketch's bounds, then the default
// box. Within the first two, the preview depth wins over the depth, and 0 stands in when both are
// absent. The expected camera comes from the same fitting function, so the test pins the choice of
// the box and not the fitting arithmetic.
TEST(FitPendingCamera, BoxOfThePart) {
  const ui::Rect rect{232, 100, 1280, 692};
  struct Row {
    const char* name;
    std::function<ViewportInput()> input;
    Vec3 min;
    Vec3 max;
  };
  const Row rows[] = {
      {"the rectangle to the depth", [] { return plain_box_input(); }, {0, 0, 0}, {40, 20, 10}},
      {"the rectangle to the preview depth",
       [] {
         ViewportInput in = plain_box_input();
         // Replaces the depth of 10 mm, so the box ends at z = 12.5.
         in.preview_depth_mm = 12.5;
         return in;
       },
       {0, 0, 0},
       {40, 20, 12.5}},
      {"the rectangle without a depth",
       [] {
         ViewportInput in = plain_box_input();
         // Without either depth the box is flat: its z runs from 0 to 0, and the fit still has to
         // complete.
         in.depth_mm.reset();
         return in;
       },
       {0, 0, 0},
       {40, 20, 0}},
      {"the sketch bounds to the depth",
       [] { return internal::circle_sketch_input(ResultState::none); },
       {-5, -10, 0},
       {25, 20, 10}},
      {"the sketch bounds to the preview depth",
       [] {
         ViewportInput in = internal::circle_sketch_input(ResultState::none);
         in.preview_depth_mm = 3;
         return in;
       },
       {-5, -10, 0},
       {25, 20, 3}},
      {"no bounds", internal::empty_part_input, {0, 0, 0}, {40, 20, 10}},
      {"a sketch of lines only has no bounds",
       [] {
         ViewportInput in;
         // Only the line is added, without any point entities, so no bounds are found.
         in.sketch.entities.push_back({3, sketch::Line{1, 2}});
         // The default box is used whole, so this depth must not show: z ends at 10, not at 50.
         in.depth_mm = 50;
         return in;
       },
       {0, 0, 0},
       {40, 20, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportState state;
    state.camera.yaw_deg = 30;  // kept by the fit
    fit_pending_camera(state, row.input(), rect);
    EXPECT_FALSE(state.fit_pending);
    Camera expected;
    expected.yaw_deg = 30;
    fit_camera_to_box(expected, row.min, row.max, {rect.width(), rect.height()});
    EXPECT_EQ(state.camera, expected);
  }
}

TEST(FitPendingCamera, EmptyAreaWaitsAndNoPendingFitChangesNothing) {
  // Both sides zero, then only the height, then only the width, then the rect of a state that has
  // not been through a frame. Each must leave the fit pending for a later frame.
  for (const ui::Rect rect : {ui::Rect{10, 10, 10, 10}, ui::Rect{10, 10, 400, 10},
                              ui::Rect{10, 10, 10, 400}, ViewportState{}.rect}) {
    ViewportState state;
    fit_pending_camera(state, plain_box_input(), rect);
    EXPECT_TRUE(state.fit_pending);
    EXPECT_EQ(state.camera, Camera{});
  }
  ViewportState state;
  state.fit_pending = false;
  fit_pending_camera(state, plain_box_input(), {0, 0, 400, 300});
  EXPECT_EQ(state.camera, Camera{});
}

// Unlike a fixture that fits in its constructor, this one starts with the fit still pending, so a
// test decides which frame is the first with a real area.
class ViewportPanelTest : public ::testing::Test {
 protected:
  // One frame of the panel over `rect`.
  ViewportOutcome frame(ui::Rect rect, const ViewportInput& input) {
    ViewportOutcome outcome;
    headless_.run([&] {
      registry_.clear();
      ImDrawListPainter painter(*ImGui::GetWindowDrawList());
      ViewportContext ctx{painter, textures_, registry_, focused_, 1.0f};
      outcome = viewport_panel(ctx, rect, state_, input, colours_);
    });
    return outcome;
  }

  internal::HeadlessFrame headless_;
  platform::RecordingTextureSink textures_;
  ui::AccessibilityRegistry registry_;
  bool focused_ = false;
  ViewportState state_;
  ThemeColours colours_ = make_theme_colours(ui::make_palette(false));
};

TEST_F(ViewportPanelTest, FirstRealFrameFitsAndPublishesTheText) {
  ViewportInput in = plain_box_input();
  in.route = route::SimulatedRemote{};
  // An empty area must not use up the fit; otherwise the real frame below would keep the default
  // camera.
  frame({0, 0, 0, 0}, in);
  EXPECT_TRUE(state_.fit_pending);

  const ui::Rect rect{232, 100, 1280, 692};
  const ViewportOutcome outcome = frame(rect, in);
  EXPECT_FALSE(state_.fit_pending);
  EXPECT_EQ(state_.camera, fitted({0, 0, 0}, {40, 20, 10}, rect));
  EXPECT_EQ(state_.rect, rect);
  EXPECT_EQ(outcome.response.rect, rect);
  // The pointer has not been placed on the area and no button is down, so the outcome must carry
  // no pick, no selection change and no action.
  EXPECT_EQ(outcome.double_click_pick, ViewportPick::none());
  EXPECT_EQ(outcome.selection_change, ViewportPick::unchanged());
  EXPECT_TRUE(outcome.actions.empty());

  const auto control = registry_.find(kViewportControlName);
  ASSERT_TRUE(control.has_value());
  EXPECT_EQ(control->rect, rect);
  EXPECT_EQ(control->hover_text,
            "3D viewport. Part. Box 40 × 20 × 10 mm, simulated remote result, result current. "
            "Shown: Simulated result · simulated remote worker. Isometric view. Arrows rotate, "
            "Ctrl+arrows pan, Z and Shift+Z zoom, F fits, Space chooses a view, S opens the "
            "shortcut bar.");
  // The painter ran: the solid was rendered for the area and shown.
  ASSERT_FALSE(textures_.events().empty());
  EXPECT_EQ(textures_.events().back().name, "profile-solid");
  // The image is as wide as the area: 1280 - 232 = 1048.
  EXPECT_EQ(textures_.events().back().width, 1048u);
  EXPECT_EQ(state_.shown, (Shown{ShownKind::solid_image, true, 1}));

  // A later frame keeps the camera the user may have moved.
  state_.camera.scale = 3;
  frame(rect, in);
  EXPECT_EQ(state_.camera.scale, 3);
}

TEST_F(ViewportPanelTest, ClickTakesTheKeyboardFocus) {
  const ui::Rect rect{232, 100, 1280, 692};
  const ViewportInput in = internal::empty_part_input();
  auto& w = headless_.window();
  struct Row {
    const char* name;
    float x;
    float y;
    int button;
    bool focused;
  };
  const Row rows[] = {
      {"primary click inside", 600, 400, 0, true},
      {"secondary click inside", 600, 400, 1, true},
      {"click outside the area", 100, 400, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, since the focus taken by an earlier row would otherwise make the last
    // one fail.
    focused_ = false;
    w.set_pointer(row.x, row.y);
    frame(rect, in);
    w.set_mouse_button(row.button, true);
    // The outcome of the press frame is the one checked: the panel takes the focus on the press
    // and corrects `response.focused` in that same frame.
    const ViewportOutcome outcome = frame(rect, in);
    w.set_mouse_button(row.button, false);
    // The release frame ends the tracked press, so the next row begins with no button held.
    frame(rect, in);
    EXPECT_EQ(focused_, row.focused);
    EXPECT_EQ(outcome.response.focused, row.focused);
  }
}

}  // namespace
}  // namespace hv::viewport
