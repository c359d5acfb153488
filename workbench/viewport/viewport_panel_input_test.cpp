// The panel's input steps over a headless toolkit frame: the facts the panel reads from the
// toolkit (press, release, drags, double clicks, keys, scrolls) reach the rules.
#include <gtest/gtest.h>

#include <vector>

#include "workbench/viewport/testing/headless_frame.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"
#include "workbench/viewport/viewport_panel.hpp"

namespace hv::viewport {
namespace {

// The area is 800 by 600 points, so a test's screen position minus (600, 400), divided by the
// camera scale, gives an offset from the camera's target; screen y grows downwards, so the
// vertical sign flips.
constexpr ui::Rect kRect{200, 100, 1000, 700};  // centre (600, 400)

// The toolkit context, `state_` and `focused_` outlive a frame, so a press, a drag or a double
// click can be spread over several `frame()` calls. Pointer and button changes reach the panel
// only with the next `frame()`.
class PanelInput : public ::testing::Test {
 protected:
  // With no sketch and no depth this fits the default box (0, 0, 0)–(40, 20, 10) and clears
  // `fit_pending`, so a camera that a test sets afterwards is not replaced.
  PanelInput() { frame(); }  // the fit

  // The context is rebuilt in each call, but it refers to `focused_`, so the focus the panel takes
  // is visible to the test and carries into the next frame. The registry is cleared first so that
  // it holds the entries of one frame only.
  ViewportOutcome frame(std::vector<platform::PointerEvent> events = {}) {
    ViewportOutcome outcome;
    headless_.run([&] {
      registry_.clear();
      ImDrawListPainter painter(*ImGui::GetWindowDrawList());
      ViewportContext ctx{painter, textures_, registry_, focused_, 1.0f, events};
      outcome = viewport_panel(ctx, kRect, state_, input_, colours_);
    });
    return outcome;
  }

  void pointer(float x, float y) { headless_.window().set_pointer(x, y); }
  void button(int b, bool down) { headless_.window().set_mouse_button(b, down); }

  internal::HeadlessFrame headless_;
  platform::RecordingTextureSink textures_;
  ui::AccessibilityRegistry registry_;
  bool focused_ = false;
  ViewportState state_;
  ViewportInput input_;
  ThemeColours colours_ = make_theme_colours(ui::make_palette(false));
};

TEST_F(PanelInput, ViewportPickingClickOnRelease) {
  pointer(250, 650);
  frame();
  button(0, true);
  EXPECT_EQ(frame().selection_change, ViewportPick::unchanged());  // the press
  EXPECT_TRUE(focused_);
  button(0, false);
  // The click fact needs the tracked left button to be up again. The same frame then resets the
  // tracked button to -1, which is why the next frame reports no second click.
  EXPECT_EQ(frame().selection_change, ViewportPick::none());  // the release: a background click
  EXPECT_EQ(frame().selection_change, ViewportPick::unchanged());
}

TEST_F(PanelInput, ViewportPickingRectangleDragIsNoClick) {
  input_.editor = internal::editor_with(sketch::SketchTool::rectangle);
  state_.camera = Camera{0, 0, {0, 0, 0}, 10};  // Front; 1 mm is 10 points from (600, 400)
  pointer(702, 343);  // (10.2, 5.7) mm
  frame();
  button(0, true);
  // Actions are gathered over the whole gesture, because the test checks their order and number: a
  // stray click on release would add a third.
  std::vector<ViewportAction> actions;
  const auto collect = [&](const ViewportOutcome& o) {
    actions.insert(actions.end(), o.actions.begin(), o.actions.end());
  };
  collect(frame());
  // The moves end at (902, 199), which is (30.2, 20.1) mm. The expected points are in nanometres
  // and on whole millimetres: (10.2, 5.7) becomes (10, 6) and the end becomes (30, 20).
  for (int k = 1; k <= 10; ++k) {
    pointer(702 + 20.0f * static_cast<float>(k), 343 - 14.4f * static_cast<float>(k));
    collect(frame());
  }
  EXPECT_EQ(state_.gesture.kind, GestureKind::rectangle_drag);
  button(0, false);
  collect(frame());
  // One more frame after the release shows that nothing arrives late.
  collect(frame());
  EXPECT_EQ(state_.gesture.kind, GestureKind::none);
  const std::vector<ViewportAction> expected = {
      action::ToolPoint{{false, 0, 10'000'000, 6'000'000, 3}},
      action::ToolPoint{{false, 0, 30'000'000, 20'000'000, 3}}};
  EXPECT_EQ(actions, expected);
}

TEST_F(PanelInput, ViewportPickingDoubleClickRunsOnlyItsRule) {
  input_ = internal::plain_analytic_box_input();
  frame();
  // The middle of the box's face at z = 10. The constructor's default fit has the same 40 × 20 ×
  // 10 size as this box, so the point lies inside the area.
  const ScreenPoint top = project_to_screen(state_.camera, {20, 10, 10}, {600, 400});
  pointer(top.x, top.y);
  frame();
  button(0, true);
  frame();
  button(0, false);
  EXPECT_EQ(frame().selection_change, ViewportPick::of_feature());  // the first click
  button(0, true);
  const ViewportOutcome second = frame();
  EXPECT_EQ(second.double_click_pick, ViewportPick::of_feature());
  EXPECT_EQ(second.selection_change, ViewportPick::unchanged());
  button(0, false);
  const ViewportOutcome release = frame();
  // The toolkit's last click count is 2 by now, and the click fact asks for 1, so this release
  // neither selects again nor repeats the double click.
  EXPECT_EQ(release.selection_change, ViewportPick::unchanged());
  EXPECT_EQ(release.double_click_pick, ViewportPick::none());
}

TEST_F(PanelInput, ViewportNavigationMiddleDragOrbits) {
  // The start is close to the wrap of the yaw: the 10 points turn it by -4 degrees to -182, which
  // is stored as 178.
  state_.camera.yaw_deg = -178;
  pointer(600, 400);
  frame();
  button(2, true);
  frame();
  // One move of 10 points passes the drag threshold at once: its frame is the drag's first.
  pointer(610, 400);
  frame();
  EXPECT_EQ(state_.gesture.kind, GestureKind::orbit);
  // The pointer rests in this frame, so its movement is zero and the running drag must not turn
  // the camera further.
  frame();
  button(2, false);
  frame();
  EXPECT_NEAR(state_.camera.yaw_deg, 178, 1e-9);
  EXPECT_EQ(state_.orientation, ViewOrientation::custom);
  EXPECT_EQ(state_.gesture.kind, GestureKind::none);
}

TEST_F(PanelInput, ViewportNavigationWheelOverTheAreaOnly) {
  const double scale = state_.camera.scale;
  pointer(100, 50);  // outside the area
  frame({platform::ScrollEvent{}});
  EXPECT_EQ(state_.camera.scale, scale);
  pointer(700, 300);
  frame();
  platform::ScrollEvent up;
  up.dy = 1;
  frame({up});
  // One unit of `dy` multiplies the scale by exp(0.15), about 1.16.
  EXPECT_NEAR(state_.camera.scale, scale * std::exp(0.15), 1e-9);
}

TEST_F(PanelInput, ViewportNavigationArrowsNeedTheFocus) {
  auto& w = headless_.window();
  const double yaw = state_.camera.yaw_deg;
  w.set_key(ImGuiKey_RightArrow, true);
  frame();
  // The key has to be seen up for a frame, or setting it down again below would not be a new
  // press.
  w.set_key(ImGuiKey_RightArrow, false);
  frame();
  EXPECT_EQ(state_.camera.yaw_deg, yaw);
  // Set directly instead of by a click, so that the arrow key is the only input that can change
  // the camera.
  focused_ = true;
  w.set_key(ImGuiKey_RightArrow, true);
  frame();
  w.set_key(ImGuiKey_RightArrow, false);
  frame();
  EXPECT_NEAR(state_.camera.yaw_deg, yaw - 15, 1e-9);
}

}  // namespace
}  // namespace hv::viewport
