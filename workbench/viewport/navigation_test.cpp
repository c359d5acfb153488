/*
 * Checks navigation at two levels. The gesture tests feed whole InputFacts frames through
 * handle_viewport_input, so the choice of gesture, the hover and focus conditions and the camera
 * arithmetic are tested together; the command tests call apply_view_event directly. The helpers at
 * the top build the frames, and the tables pair a starting state with the camera, orientation and
 * flags expected after the last frame. Rows build on a default Camera, so their numbers depend on
 * its yaw of 45 and scale of 5.
 */
#include "workbench/viewport/navigation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "workbench/viewport/viewport_input.hpp"

namespace hv::viewport {
namespace {

using platform::PinchEvent;
using platform::PointerEvent;
using platform::ScrollEvent;
using platform::ScrollSource;
using platform::ScrollUnit;

constexpr ui::Rect kRect{0, 0, 800, 600};
constexpr ScreenPoint kPointer{520, 210};  // away from the centre, so that anchoring shows

// The ctrl argument is written to two fields, the second and the fourth, so rows asking for ctrl
// do not tell Ctrl and the command modifier apart.
KeyModifiers mods(bool shift, bool ctrl, bool alt) { return {shift, ctrl, alt, ctrl}; }

// One frame of input over the area with the pointer at kPointer.
InputFacts over_area() {
  // Hovered but not focused by default: scrolls reach the camera from here, while arrow keys need
  // the focus that keys() sets.
  InputFacts f;
  f.pointer = kPointer;
  f.hovered = true;
  return f;
}

// A drag of (dx, dy) points in two frames, then the release.
std::vector<InputFacts> drag(bool middle, KeyModifiers m, float dx, float dy) {
  std::vector<InputFacts> frames;
  for (int k = 0; k < 2; ++k) {
    InputFacts f = over_area();
    // The press point differs from kPointer, so the two cannot be mixed up unnoticed.
    f.press = ScreenPoint{500, 200};
    f.middle_down = middle;
    f.primary_down = !middle;
    // Marks the start in the first frame alone; the second must carry on with the gesture already
    // stored in the state.
    f.drag_started = k == 0;
    f.dragging = true;
    // Half the movement goes into each frame, so the sum over the drag is (dx, dy) and rows can
    // state the total.
    f.delta = {dx / 2, dy / 2};
    f.modifiers = m;
    frames.push_back(f);
  }
  // The release frame has neither a button down nor a movement, so it ends the gesture without
  // moving the camera further.
  InputFacts end = over_area();
  end.drag_stopped = true;
  end.modifiers = m;
  frames.push_back(end);
  return frames;
}

// One frame is enough, since arrow keys act in the frame they are pressed in and leave no gesture
// running.
std::vector<InputFacts> keys(ArrowKeys arrows, KeyModifiers m, bool focused) {
  InputFacts f = over_area();
  f.focused = focused;
  f.arrows = arrows;
  f.modifiers = m;
  return {f};
}

ScrollEvent scroll(ScrollUnit unit, ScrollSource source, float dx, float dy, bool shift = false) {
  return {unit, source, dx, dy, mods(shift, false, false)};
}

// Works on its own copy of the camera. The expected centre comes from pan_camera itself, so the
// pan rows check the distance and direction handed to it, not its projection arithmetic.
Camera panned(Camera c, double dx, double dy) {
  pan_camera(c, dx, dy);
  return c;
}

// Runs the rows of a table through the input handler from a fresh state, then compares the camera,
// the orientation and, for anchored zooms, the place of a model point on the screen.
TEST(ViewportNavigationGestures, EventSequencesMoveTheCamera) {
  const Camera iso;  // yaw 45, isometric pitch, scale 5
  struct Row {
    const char* name;
    Camera start;
    std::vector<InputFacts> frames;
    std::vector<PointerEvent> events;  // given to the first frame
    double yaw;
    double pitch;
    double scale;
    // Left empty for zooms at the pointer: these shift the centre by an amount the row does not
    // spell out, and the anchored check covers them instead.
    std::optional<Vec3> centre;  // checked when set
    ViewOrientation orientation;
    bool anchored = false;  // the Front Plane point under the pointer stays under it
  };
  // The factor of a 100 point upward zoom drag: exp(-0.01 * -100). It is reached in two frames of
  // exp(0.5), so a start at scale 5 ends at 5e, about 13.59.
  const double e = std::exp(1.0);
  const double line = std::exp(0.15);
  Camera from_m178 = iso;
  // Ten points right turn by -4 degrees, to -182, which must come back into range as 178.
  from_m178.yaw_deg = -178;
  Camera scale150 = iso;
  // Here the first half of the drag would already give about 247, so the limit of 200 is met in
  // the first frame and must hold in the second.
  scale150.scale = 150;
  const std::vector<Row> rows = {
      {"middle drag 10 right wraps the yaw", from_m178, drag(true, {}, 10, 0), {}, 178,
       iso.pitch_deg, 5, iso.centre_mm, ViewOrientation::custom},
      {"middle drag 300 down stops at pitch 90", iso, drag(true, {}, 0, 300), {}, 45, 90, 5,
       iso.centre_mm, ViewOrientation::custom},
      {"shift middle drag up 100 zooms by e", iso, drag(true, mods(true, false, false), 0, -100),
       {}, 45, iso.pitch_deg, 5 * e, iso.centre_mm, ViewOrientation::isometric},
      {"shift middle drag up from 150 stops at 200", scale150,
       drag(true, mods(true, false, false), 0, -100), {}, 45, iso.pitch_deg, 200, iso.centre_mm,
       ViewOrientation::isometric},
      {"ctrl middle drag pans", iso, drag(true, mods(false, true, false), 30, -12), {}, 45,
       iso.pitch_deg, 5, panned(iso, 30, -12).centre_mm, ViewOrientation::isometric},
      {"ctrl shift middle drag pans", iso, drag(true, mods(true, true, false), 30, -12), {}, 45,
       iso.pitch_deg, 5, panned(iso, 30, -12).centre_mm, ViewOrientation::isometric},
      {"alt primary drag orbits", iso, drag(false, mods(false, false, true), 10, 5), {}, 41,
       iso.pitch_deg + 2, 5, iso.centre_mm, ViewOrientation::custom},
      {"alt shift primary drag pans", iso, drag(false, mods(true, false, true), 30, -12), {}, 45,
       iso.pitch_deg, 5, panned(iso, 30, -12).centre_mm, ViewOrientation::isometric},
      {"a primary drag without alt outside a sketch does nothing", iso,
       drag(false, {}, 30, -12), {}, 45, iso.pitch_deg, 5, iso.centre_mm,
       ViewOrientation::isometric},
      {"one wheel line up", iso, {over_area()},
       {scroll(ScrollUnit::line, ScrollSource::mouse, 0, 1)}, 45, iso.pitch_deg, 5 * line,
       std::nullopt, ViewOrientation::isometric, true},
      {"a mouse wheel of 40 points", iso, {over_area()},
       {scroll(ScrollUnit::point, ScrollSource::mouse, 0, 40)}, 45, iso.pitch_deg, 5 * line,
       std::nullopt, ViewOrientation::isometric, true},
      {"a page counts ten lines", iso, {over_area()},
       {scroll(ScrollUnit::page, ScrollSource::mouse, 0, -1)}, 45, iso.pitch_deg,
       5 * std::exp(-1.5), std::nullopt, ViewOrientation::isometric, true},
      {"a pinch zooms by its factor", iso, {over_area()}, {PinchEvent{2}}, 45, iso.pitch_deg, 10,
       std::nullopt, ViewOrientation::isometric, true},
      {"a trackpad scroll orbits", iso, {over_area()},
       {scroll(ScrollUnit::point, ScrollSource::trackpad, 10, 0)}, 41, iso.pitch_deg, 5,
       iso.centre_mm, ViewOrientation::custom},
      {"a trackpad scroll with shift pans", iso, {over_area()},
       {scroll(ScrollUnit::point, ScrollSource::trackpad, 10, 4, true)}, 45, iso.pitch_deg, 5,
       panned(iso, 10, 4).centre_mm, ViewOrientation::isometric},
      {"momentum changes nothing", iso, {over_area()},
       {scroll(ScrollUnit::point, ScrollSource::momentum, 10, 4),
        scroll(ScrollUnit::line, ScrollSource::momentum, 0, 3)},
       45, iso.pitch_deg, 5, iso.centre_mm, ViewOrientation::isometric},
      {"a wheel with the pointer elsewhere changes nothing", iso,
       {[] {
         // The same wheel line as in the zoom row above, with hovered cleared, so the missing
         // hover alone accounts for the unchanged scale.
         InputFacts f = over_area();
         f.hovered = false;
         return f;
       }()},
       {scroll(ScrollUnit::line, ScrollSource::mouse, 0, 1)}, 45, iso.pitch_deg, 5, iso.centre_mm,
       ViewOrientation::isometric},
      {"right arrow", iso, keys({.right = true}, {}, true), {}, 30, iso.pitch_deg, 5, iso.centre_mm,
       ViewOrientation::custom},
      {"shift up arrow clamps", iso, keys({.up = true}, mods(true, false, false), true), {}, 45, 90,
       5, iso.centre_mm, ViewOrientation::custom},
      {"left and right together", iso, keys({.right = true, .left = true}, {}, true), {}, 45,
       iso.pitch_deg, 5, iso.centre_mm, ViewOrientation::isometric},
      {"ctrl arrows pan by 40", iso,
       keys({.right = true, .up = true}, mods(false, true, false), true), {}, 45, iso.pitch_deg, 5,
       panned(iso, 40, -40).centre_mm, ViewOrientation::isometric},
      {"arrows without focus", iso, keys({.right = true}, {}, false), {}, 45, iso.pitch_deg, 5,
       iso.centre_mm, ViewOrientation::isometric},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportState state;
    state.rect = kRect;
    state.camera = row.start;
    // The centre of kRect, (800 / 2, 600 / 2), which is also the point navigation takes as the
    // area's centre.
    const ScreenPoint origin{400, 300};
    // Must be taken before the input runs: it is the plane point that has to be under the pointer
    // again afterwards.
    const std::optional<Vec2> under = unproject_to_front_plane(state.camera, kPointer, origin);
    const ViewportInput input;
    for (std::size_t k = 0; k < row.frames.size(); ++k) {
      InputFacts f = row.frames[k];
      // The events go in once; repeating them in later frames would apply their zoom or turn
      // again.
      if (k == 0) f.events = row.events;
      ViewportOutcome outcome;
      handle_viewport_input(state, input, f, outcome);
      // Navigation changes the state directly and asks for no action.
      EXPECT_TRUE(outcome.actions.empty());
    }
    EXPECT_EQ(state.gesture.kind, GestureKind::none);
    EXPECT_NEAR(state.camera.yaw_deg, row.yaw, 1e-9);
    EXPECT_NEAR(state.camera.pitch_deg, row.pitch, 1e-9);
    // The tolerance grows with the scale, so that 200 and 1.1 are held to the same relative
    // precision.
    EXPECT_NEAR(state.camera.scale, row.scale, 1e-9 * row.scale);
    if (row.centre) {
      EXPECT_NEAR(state.camera.centre_mm.x, row.centre->x, 1e-9);
      EXPECT_NEAR(state.camera.centre_mm.y, row.centre->y, 1e-9);
      EXPECT_NEAR(state.camera.centre_mm.z, row.centre->z, 1e-9);
    }
    EXPECT_EQ(state.orientation, row.orientation);
    if (row.anchored) {
      ASSERT_TRUE(under.has_value());
      const ScreenPoint now = project_front_plane_point(state.camera, origin, *under);
      // Looser than the camera checks because screen points are held in float.
      EXPECT_NEAR(now.x, kPointer.x, 1e-3);
      EXPECT_NEAR(now.y, kPointer.y, 1e-3);
    }
  }
}

// Looks at the stored gesture after each frame, which the table test sees only at the end.
TEST(ViewportNavigationGestures, MiddleDragHoldsItsGestureUntilTheRelease) {
  ViewportState state;
  state.rect = kRect;
  const std::vector<InputFacts> frames = drag(true, {}, 10, 0);
  ViewportOutcome outcome;
  handle_viewport_input(state, {}, frames[0], outcome);
  EXPECT_EQ(state.gesture.kind, GestureKind::orbit);
  // This frame has drag_started false, so the orbit must come from the state and not from a new
  // choice.
  handle_viewport_input(state, {}, frames[1], outcome);
  EXPECT_EQ(state.gesture.kind, GestureKind::orbit);
  handle_viewport_input(state, {}, frames[2], outcome);
  EXPECT_EQ(state.gesture.kind, GestureKind::none);
}

// Applies one event per row to a state with known angles and checks the camera, the orientation,
// the fit request and the effect returned to the shell.
TEST(ViewportNavigationCommands, ViewEventsSetTheCameraAndOrientation) {
  struct Row {
    const char* name;
    ViewEvent event;
    ViewportPick selection;
    ViewOrientation start;
    double yaw;
    double pitch;
    double scale;
    ViewOrientation orientation;
    // Standard views ask for a fit as well as turning the camera; the two zoom steps must not, or
    // the fit would undo them.
    bool fit;
    ViewEventEffect effect;
  };
  const double iso_pitch = kIsometricPitchDeg;
  const Row rows[] = {
      {"Front", ViewEvent::front, {}, ViewOrientation::custom, 0, 0, 5, ViewOrientation::front,
       true, {}},
      {"Top", ViewEvent::top, {}, ViewOrientation::custom, 0, 90, 5, ViewOrientation::top, true, {}},
      {"Right", ViewEvent::right, {}, ViewOrientation::custom, 90, 0, 5, ViewOrientation::right,
       true, {}},
      {"Isometric", ViewEvent::isometric, {}, ViewOrientation::custom, 45, iso_pitch, 5,
       ViewOrientation::isometric, true, {}},
      {"Normal To the Top Plane", ViewEvent::normal_to, ViewportPick::of_plane(1),
       ViewOrientation::custom, 0, 90, 5, ViewOrientation::top, true, {}},
      {"Normal To the Right Plane", ViewEvent::normal_to, ViewportPick::of_plane(2),
       ViewOrientation::custom, 90, 0, 5, ViewOrientation::right, true, {}},
      {"Normal To nothing", ViewEvent::normal_to, ViewportPick::none(), ViewOrientation::custom, 0,
       0, 5, ViewOrientation::front, true, {}},
      {"Normal To the sketch", ViewEvent::normal_to, ViewportPick::of_sketch(),
       ViewOrientation::custom, 0, 0, 5, ViewOrientation::front, true, {}},
      {"Zoom to Fit", ViewEvent::zoom_to_fit, {}, ViewOrientation::custom, 10, 20, 5,
       ViewOrientation::custom, true, {}},
      {"Zoom In", ViewEvent::zoom_in, {}, ViewOrientation::custom, 10, 20, 6.25,
       ViewOrientation::custom, false, {}},
      {"Zoom Out", ViewEvent::zoom_out, {}, ViewOrientation::custom, 10, 20, 4,
       ViewOrientation::custom, false, {}},
      {"a sketch opens", ViewEvent::sketch_opened, {}, ViewOrientation::custom, 0, 0, 5,
       ViewOrientation::front, true, {.clear_selection = true}},
      {"the dialog opens in the Front view", ViewEvent::extrude_dialog_opened, {},
       ViewOrientation::front, 45, iso_pitch, 5, ViewOrientation::isometric, true, {}},
      {"the dialog opens in another view", ViewEvent::extrude_dialog_opened, {},
       ViewOrientation::custom, 10, 20, 5, ViewOrientation::custom, false, {}},
      {"a changed depth applied", ViewEvent::depth_applied, {}, ViewOrientation::custom, 10, 20, 5,
       ViewOrientation::custom, true, {.focus_viewport = true}},
      {"the part replaced", ViewEvent::document_replaced, {}, ViewOrientation::custom, 45,
       iso_pitch, 5, ViewOrientation::isometric, true, {.clear_selection = true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportState state;
    // Yaw 10 and pitch 20 belong to no standard view, so a row expecting them shows that the event
    // left the angles alone.
    state.camera.yaw_deg = 10;
    state.camera.pitch_deg = 20;
    state.orientation = row.start;
    // Cleared first, so that a true value afterwards can only come from the event.
    state.fit_pending = false;
    EXPECT_EQ(apply_view_event(state, row.event, row.selection), row.effect);
    EXPECT_DOUBLE_EQ(state.camera.yaw_deg, row.yaw);
    EXPECT_DOUBLE_EQ(state.camera.pitch_deg, row.pitch);
    EXPECT_DOUBLE_EQ(state.camera.scale, row.scale);
    EXPECT_EQ(state.orientation, row.orientation);
    EXPECT_EQ(state.fit_pending, row.fit);
  }
}

// Starts close enough to both limits for one step to cross them: 180 * 1.25 is 225 and must stop
// at 200, and 0.06 * 0.8 is 0.048 and must stop at 0.05.
TEST(ViewportNavigationCommands, ZoomsStayWithinTheScaleLimits) {
  ViewportState state;
  state.camera.scale = 180;
  (void)apply_view_event(state, ViewEvent::zoom_in, {});
  EXPECT_DOUBLE_EQ(state.camera.scale, 200);
  state.camera.scale = 0.06;
  (void)apply_view_event(state, ViewEvent::zoom_out, {});
  EXPECT_DOUBLE_EQ(state.camera.scale, 0.05);
}

}  // namespace
}  // namespace hv::viewport
