/*
 * Checks picking at two levels: the hit functions called directly, and whole pointer frames sent
 * through handle_viewport_input, whose actions, notices and picks are compared with expected ones.
 * Most tests use a Front view at 10 points per mm, where a distance in points can be worked out by
 * hand from millimetres; the mesh tests use the default camera. Small builders make the sketches,
 * clicks and drags. Mesh picks need a render before the click, because the triangle under the
 * pointer is read from the raster cache.
 */
#include "workbench/viewport/picking.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/texture_sink.hpp"
#include "workbench/viewport/solid_image.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"
#include "workbench/viewport/theme_colours.hpp"
#include "workbench/viewport/viewport_input.hpp"

namespace hv::viewport {
namespace {

using sketch::EntityId;
using sketch::PointRef;
using sketch::SketchTool;
using sketch::SnapTarget;

// Its centre is (400, 300), the origin that at_mm and the fixture's screen() have written into
// them; changing the size means changing them too.
constexpr ui::Rect kRect{0, 0, 800, 600};

// The Front view with the model origin at the area's centre (400, 300), 10 points per mm.
Camera front_camera() { return Camera{0, 0, {0, 0, 0}, 10}; }
// Turned by 90 so that the Front Plane is seen edge-on: no plane point exists under the pointer,
// and the drawing tools can only answer with kEdgeOnNotice.
Camera top_camera() { return Camera{0, 90, {0, 0, 0}, 10}; }

// The screen point of (x, y) mm in the Front view above.
ScreenPoint at_mm(double x, double y) {
  // Screen y grows downwards, so y is subtracted: (10.2, 5.7) mm lands at (502, 243).
  return {static_cast<float>(400 + 10 * x), static_cast<float>(300 - 10 * y)};
}

sketch::Position nm(double x_mm, double y_mm) {
  // The cast drops any fraction of a nanometre.
  return {static_cast<std::int64_t>(x_mm * 1e6), static_cast<std::int64_t>(y_mm * 1e6)};
}

sketch::Entity point(EntityId id, double x, double y) { return {id, sketch::Point{nm(x, y)}}; }
// Takes the ids of two points, not positions; the points must be in the same sketch for the line
// to be hit.
sketch::Entity line(EntityId id, EntityId a, EntityId b) { return {id, sketch::Line{a, b}}; }
// (x, y) is the corner with the lowest coordinates: (1, 10, 10, 20, 10) covers (10, 10) to (30,
// 20).
sketch::Entity rectangle(EntityId id, double x, double y, double w, double h) {
  return {id, sketch::Rectangle{nm(x, y), ui::Length{static_cast<std::uint64_t>(w * 1e6)},
                                ui::Length{static_cast<std::uint64_t>(h * 1e6)}}};
}
// The last argument is the diameter, so 20 gives an outline 10 mm from the centre.
sketch::Entity circle(EntityId id, double x, double y, double d) {
  return {id, sketch::Circle{nm(x, y), static_cast<std::uint64_t>(d * 1e6)}};
}

// Keeps the entities in the order given, so callers list them by ascending id; the tie rules of
// the hit functions rest on that order.
sketch::PartSketch sketch_of(std::vector<sketch::Entity> entities,
                             std::vector<sketch::SketchRelation> relations = {}) {
  sketch::PartSketch s;
  s.entities = std::move(entities);
  s.relations = std::move(relations);
  // last_id ends as the highest id in use over entities and relations alike.
  for (const auto& e : s.entities) s.last_id = std::max(s.last_id, e.id);
  for (const auto& r : s.relations) s.last_id = std::max(s.last_id, r.id);
  return s;
}

// One frame that holds the whole click, with no press or drag before it.
InputFacts click_at(ScreenPoint p, bool shift = false) {
  InputFacts f;
  f.pointer = p;
  f.hovered = true;
  f.click = true;
  f.modifiers.shift = shift;
  return f;
}

// Two frames: the first starts the drag with the pointer already 4 points right of the press, the
// second stops it at `to`. They must be handled in this order with the same state, which carries
// the gesture between them.
std::vector<InputFacts> primary_drag(ScreenPoint from, ScreenPoint to) {
  InputFacts start;
  start.pointer = ScreenPoint{from.x + 4, from.y};  // past the threshold
  // The press, not the pointer, marks where the drag began. From (10.2, 5.7) mm the pointer is
  // already at 10.6, which would snap to 11; the rows expect 10.
  start.press = from;
  start.hovered = true;
  start.primary_down = true;
  start.drag_started = true;
  start.dragging = true;
  start.delta = {4, 0};
  InputFacts end;
  end.pointer = to;
  end.hovered = true;
  end.drag_stopped = true;
  return {start, end};
}

// The target expected from grid snapping: no entity, and 3 as the last member. The row with shift
// expects 4 there, and the row that joins P5 expects true, the id 5 and 0.
SnapTarget grid(std::int64_t x, std::int64_t y) { return {false, 0, x, y, 3}; }

// Each row sends its frames through a new state and compares everything the input may leave
// behind: the actions, the notice and the edge request. A click that finds nothing to work on must
// still be answered, by a notice or by an empty selection.
TEST(ViewportPickingSketchInput, ClicksAndDragsBecomeRequests) {
  // P3 (10, 10), P5 (20, 10); rectangle R1 (10, 10)–(30, 20); the line L4 at x = 30.8 mm from
  // P6 to P7, far beyond its ends; a distance D9 and a horizontal relation D8.
  const sketch::PartSketch points = sketch_of({point(3, 10, 10), point(5, 20, 10)});
  const sketch::PartSketch fix_scene = sketch_of(
      {rectangle(1, 10, 10, 20, 10), line(4, 6, 7), point(6, 30.8, -40), point(7, 30.8, 60)});
  const sketch::PartSketch one_rectangle = sketch_of({rectangle(1, 10, 10, 20, 10)});
  // The members with defaults stand last, so a row names them only when it needs them.
  struct Row {
    const char* name;
    Camera camera;
    SketchTool tool;
    sketch::PartSketch sketch;
    std::vector<InputFacts> frames;
    std::vector<ViewportAction> actions;
    std::optional<std::string> notice;
    std::optional<EdgeRequest> edge = std::nullopt;
    std::optional<std::string> notice_before = std::nullopt;
    std::vector<RelationLabelBox> labels = {};
    bool distance_pending = false;
  };
  // In the fix rows the corner at (30, 20) mm is drawn at (700, 100) and L4 at x = 708. The click
  // at (705, 100) is 5 from the corner and 3 from the line, yet the corner wins because points are
  // tried first. The click at (711, 150) has no point in reach and is 3 from L4, so the line's
  // ends are taken. For smart dimension the bottom side is drawn at y = 200 and the left one at x
  // = 500, so both clicks fall 3 points outside the rectangle.
  const std::vector<Row> rows = {
      {"a rectangle click snaps to the grid", front_camera(), SketchTool::rectangle, {},
       {click_at(at_mm(10.2, 5.7))}, {action::ToolPoint{grid(10'000'000, 6'000'000)}},
       std::nullopt},
      {"with shift the exact point", front_camera(), SketchTool::rectangle, {},
       {click_at(at_mm(10.2, 5.7), true)},
       {action::ToolPoint{SnapTarget{false, 0, 10'200'000, 5'700'000, 4}}}, std::nullopt},
      {"a rectangle drag gives its start and end", front_camera(), SketchTool::rectangle, {},
       primary_drag(at_mm(10.2, 5.7), at_mm(30.4, 20.1)),
       {action::ToolPoint{grid(10'000'000, 6'000'000)},
        action::ToolPoint{grid(30'000'000, 20'000'000)}},
       std::nullopt},
      {"a line click in the Top view", top_camera(), SketchTool::line, {},
       {click_at(at_mm(10.2, 5.7))}, {}, kEdgeOnNotice},
      {"a rectangle drag in the Top view", top_camera(), SketchTool::rectangle, {},
       primary_drag(at_mm(10.2, 5.7), at_mm(30.4, 20.1)), {}, kEdgeOnNotice},
      {"dragging P3 onto P5 joins", front_camera(), SketchTool::select, points,
       primary_drag(at_mm(10, 10), at_mm(20.3, 10.2)),
       {action::DragEnd{SnapTarget{true, 5, 20'000'000, 10'000'000, 0}, 3}}, std::nullopt},
      {"dragging P3 onto empty space moves", front_camera(), SketchTool::select, points,
       primary_drag(at_mm(10, 10), at_mm(40.2, 30.1)),
       {action::DragEnd{grid(40'000'000, 30'000'000), 3}}, std::nullopt},
      {"the fix tool prefers a corner 5 points away to a line 3 points away", front_camera(),
       SketchTool::fix, fix_scene, {click_at({705, 100})},
       {action::RelationPoint{PointRef::corner_of(1, sketch::WhichCorner::ne)}}, std::nullopt,
       std::nullopt, "old notice"},
      {"the fix tool takes a line for its ends", front_camera(), SketchTool::fix, fix_scene,
       {click_at({711, 150})}, {action::RelationPoint{action::LineEnds{4}}}, std::nullopt},
      {"a relation tool on nothing", front_camera(), SketchTool::horizontal, fix_scene,
       {click_at({100, 500})}, {}, kRelationToolNotice},
      {"smart dimension near the bottom side", front_camera(), SketchTool::smart_dimension,
       one_rectangle, {click_at({600, 203})}, {}, std::nullopt,
       EdgeRequest{1, sketch::RectangleSide::width, {600, 203}}, "old notice"},
      {"smart dimension near the left side", front_camera(), SketchTool::smart_dimension,
       one_rectangle, {click_at({497, 150})}, {}, std::nullopt,
       EdgeRequest{1, sketch::RectangleSide::height, {497, 150}}},
      {"smart dimension on nothing", front_camera(), SketchTool::smart_dimension, one_rectangle,
       {click_at({100, 500})}, {}, kSmartDimensionNotice},
      {"smart dimension places a pending distance", front_camera(), SketchTool::smart_dimension,
       one_rectangle, {click_at(at_mm(12.25, -3.5))},
       {action::PlaceDistance{12'250'000, -3'500'000, at_mm(12.25, -3.5)}}, std::nullopt,
       std::nullopt, std::nullopt, {}, true},
      {"of two overlapping labels the last drawn is hit", front_camera(), SketchTool::select,
       points, {click_at({150, 150})}, {action::SelectRelation{9}}, std::nullopt, std::nullopt,
       std::nullopt, {{7, {140, 140, 170, 160}}, {9, {145, 145, 175, 165}}}},
      {"a label is hit within 2 points of its box", front_camera(), SketchTool::select, points,
       {click_at({177, 150})}, {action::SelectRelation{9}}, std::nullopt, std::nullopt,
       std::nullopt, {{7, {140, 140, 170, 160}}, {9, {145, 145, 175, 165}}}},
      {"a select click on nothing selects nothing", front_camera(), SketchTool::select, points,
       {click_at({100, 500})}, {action::SelectEntity{std::nullopt}}, std::nullopt},
      {"a drawing click clears the notice", front_camera(), SketchTool::circle, {},
       {click_at(at_mm(1.2, 1.4))}, {action::ToolPoint{grid(1'000'000, 1'000'000)}}, std::nullopt,
       std::nullopt, kEdgeOnNotice},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportState state;
    state.rect = kRect;
    state.camera = row.camera;
    state.orientation = ViewOrientation::custom;
    // Rows that start with a notice and expect none show that a successful click removes it.
    state.notice = row.notice_before;
    // At (150, 150) both boxes contain the click and the later one, 9, wins. At (177, 150) box 9
    // ends at 175 and reaches 177 with its slack, while box 7 reaches only 172.
    state.relation_label_boxes = row.labels;
    ViewportInput input;
    input.sketch = row.sketch;
    input.editor = internal::editor_with(row.tool);
    input.editor->distance_pending = row.distance_pending;
    ViewportOutcome outcome;
    // One outcome collects the actions of all frames, which is how a rectangle drag shows both its
    // start and its end.
    for (const InputFacts& f : row.frames) handle_viewport_input(state, input, f, outcome);
    EXPECT_EQ(outcome.actions, row.actions);
    EXPECT_EQ(state.notice, row.notice);
    EXPECT_EQ(outcome.edge_request, row.edge);
    // A drag that has stopped must leave no gesture that the next frame could continue.
    EXPECT_EQ(state.gesture.kind, GestureKind::none);
  }
}

// Follows one state through three frames: hover appears over the area, goes when the pointer
// leaves it, and stays away once editing ends.
TEST(ViewportPickingSketchInput, HoverSnapsWhileEditingOnly) {
  ViewportState state;
  state.rect = kRect;
  state.camera = front_camera();
  ViewportInput input;
  input.editor = internal::editor_with(SketchTool::line);
  InputFacts f;
  f.pointer = at_mm(3.3, 4.6);
  ViewportOutcome outcome;
  handle_viewport_input(state, input, f, outcome);
  // The grid step is 1 mm here, so (3.3, 4.6) goes to (3, 5).
  EXPECT_EQ(state.hover, grid(3'000'000, 5'000'000));
  f.pointer = ScreenPoint{900, 100};  // outside the area
  handle_viewport_input(state, input, f, outcome);
  EXPECT_EQ(state.hover, std::nullopt);
  // The pointer goes back to the spot that snapped at first; what differs from that frame is the
  // removed editor.
  input.editor.reset();
  f.pointer = at_mm(3.3, 4.6);
  handle_viewport_input(state, input, f, outcome);
  EXPECT_EQ(state.hover, std::nullopt);
}

TEST(ViewportPickingHits, EntitiesPointsAndTies) {
  const Camera c = front_camera();
  const ScreenPoint o{400, 300};
  // Two points at equal distance: the lower id wins.
  const auto tie = sketch_of({point(2, 0.5, 0), point(3, -0.5, 0)});
  // Both points are drawn 5 points from the click, well within reach, so only the order of the
  // entities decides.
  EXPECT_EQ(hit_sketch_point(tie, c, o, at_mm(0, 0)), 2u);
  // P3 is 2 points away and P2 just over 10, so the higher id wins when it is the nearer one.
  EXPECT_EQ(hit_sketch_point(tie, c, o, at_mm(-0.5, 0.2)), 3u);
  EXPECT_EQ(hit_sketch_point(tie, c, o, at_mm(0, 2)), std::nullopt);  // 20.6 points away
  // A circle is hit on its outline, not inside.
  const auto round = sketch_of({circle(1, 0, 0, 20)});
  // The radius is 100 points and the click is 105 from the centre, 5 outside the outline. The next
  // click, at 5 mm, is 50 points inside it and hits nothing.
  EXPECT_EQ(hit_sketch_entity(round, c, o, at_mm(10.5, 0)),
            (sketch::EntitySelection{sketch::EntityKind::circle, 1}));
  EXPECT_EQ(hit_sketch_entity(round, c, o, at_mm(5, 0)), std::nullopt);
  // An earlier entity keeps a tie: two rectangles sharing a side.
  const auto two = sketch_of({rectangle(1, 0, 0, 10, 10), rectangle(2, 10, 0, 10, 10)});
  // The click lies on the shared side x = 10, at distance 0 from both rectangles.
  EXPECT_EQ(hit_sketch_entity(two, c, o, at_mm(10, 5)),
            (sketch::EntitySelection{sketch::EntityKind::rectangle, 1}));
  // A point entity and a rectangle corner at the same place: the point wins; the origin is
  // pickable without being in the map.
  const auto shared = sketch_of({rectangle(1, 5, 5, 10, 10), point(7, 5, 5)});
  // The corner and P7 are both 1 point away; the corner must not win by being met first.
  EXPECT_EQ(pick_point_ref(shared, c, o, at_mm(5.1, 5)), PointRef::point(7));
  // About 3.6 points from the origin, with the rectangle's corners far out of reach.
  EXPECT_EQ(pick_point_ref(shared, c, o, at_mm(0.3, 0.2)), PointRef::origin());
  // A corner with no point entity on it is picked as itself, here from 3 points away.
  EXPECT_EQ(pick_point_ref(shared, c, o, at_mm(15, 15.3)),
            PointRef::corner_of(1, sketch::WhichCorner::ne));
}

TEST(ViewportPickingHits, TheCenterlineIsPickedLikeALineByTheSelectToolOnly) {
  const Camera c = front_camera();
  const ScreenPoint o{400, 300};
  // A half-section whose closing edge L5 runs along the axis from (0, 0) to (0, 20) mm, an edge
  // L6 at x = 0.5 mm beside it, and the centerline CL7 from (0, -10) to (0, 40) mm.
  sketch::PartSketch s = sketch_of({point(1, 0, 0), point(2, 0, 20), point(3, 0.5, 25),
                                    point(4, 0.5, 35), line(5, 1, 2), line(6, 3, 4)});
  // sketch_of counts only entities and relations, so the centerline's id 7 is recorded by hand.
  s.last_id = 7;
  s.centerline = sketch::Centerline{7, nm(0, -10).y, nm(0, 40).y};
  using K = sketch::EntityKind;
  struct Case {
    const char* where;
    ScreenPoint at;
    std::optional<sketch::EntitySelection> selected;
  };
  // Distances in points at 10 per mm: at (0.1, 30) the axis is 1 away and L6 4; at (0.4, 30) it is
  // the other way round. At (0, 10) the axis and L5 are both at 0 and the entity keeps the click.
  // At (0, 20.2) the click is on the axis but 2 points from P2, and a point comes before either.
  // (0, 41) is 10 points past the centerline's end, beyond the reach of 8.
  const std::vector<Case> cases{
      {"on the axis below the section", at_mm(0, -5), sketch::EntitySelection{K::centerline, 7}},
      {"7.5 points beside it", at_mm(0.75, -5), sketch::EntitySelection{K::centerline, 7}},
      {"8.5 points beside it", at_mm(-0.85, -5), std::nullopt},
      {"beyond its end", at_mm(0, 41), std::nullopt},
      {"on the closing edge along it", at_mm(0, 10), sketch::EntitySelection{K::line, 5}},
      {"nearer the axis than the edge beside it", at_mm(0.1, 30),
       sketch::EntitySelection{K::centerline, 7}},
      {"nearer the edge beside it", at_mm(0.4, 30), sketch::EntitySelection{K::line, 6}},
      {"on a point on the axis", at_mm(0, 20.2), sketch::EntitySelection{K::point, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    EXPECT_EQ(hit_sketch_selection(s, c, o, k.at), k.selected);
    // The relation and dimension tools pick past the centerline.
    const auto entity = hit_sketch_entity(s, c, o, k.at);
    // No entity at all is a right answer too, as on the axis below the section, where only the
    // centerline is near.
    EXPECT_TRUE(!entity || entity->kind != K::centerline);
  }
  // At the spot where the Select pick takes the centerline, the entity pick still finds L6, 4
  // points away.
  EXPECT_EQ(hit_sketch_entity(s, c, o, at_mm(0.1, 30)), (sketch::EntitySelection{K::line, 6}));

  // A Select click sends the centerline; the Vertical tool's click on it asks for a point.
  ViewportState state;
  state.rect = kRect;
  state.camera = c;
  ViewportInput input;
  input.sketch = s;
  // A default editor view behaves as the Select tool in this test; the tool is changed below for
  // the second click.
  input.editor = SketchEditorView{};
  ViewportOutcome outcome;
  handle_viewport_input(state, input, click_at(at_mm(0, -5)), outcome);
  ASSERT_EQ(outcome.actions.size(), 1u);
  EXPECT_EQ(outcome.actions[0],
            ViewportAction(action::SelectEntity{sketch::EntitySelection{K::centerline, 7}}));
  input.editor->tool = SketchTool::vertical;
  // A fresh outcome, so the selection from the first click is not counted among the second click's
  // actions.
  ViewportOutcome vertical;
  handle_viewport_input(state, input, click_at(at_mm(0, -5)), vertical);
  EXPECT_TRUE(vertical.actions.empty());
  EXPECT_EQ(state.notice, std::optional<std::string>(kRelationToolNotice));
}

TEST(ViewportPickingHits, PointSegmentDistance) {
  // The foot lies within the segment, at (5, 0) with u = 0.5, so the distance is the height alone.
  EXPECT_FLOAT_EQ(point_segment_distance({5, 3}, {0, 0}, {10, 0}), 3);
  EXPECT_FLOAT_EQ(point_segment_distance({13, 4}, {0, 0}, {10, 0}), 5);   // beyond the end
  EXPECT_FLOAT_EQ(point_segment_distance({-3, -4}, {0, 0}, {10, 0}), 5);  // before the start
  EXPECT_FLOAT_EQ(point_segment_distance({3, 4}, {0, 0}, {0, 0}), 5);     // a point segment
}

TEST(ViewportPickingHits, RectangleEdgeFromItsLabel) {
  const Camera c = front_camera();
  const auto one = sketch_of({rectangle(1, 10, 10, 20, 10)});
  // The label boxes lie far from the rectangle, which is drawn from (500, 100) to (700, 200), so
  // an answer near them can come only from a label.
  const std::vector<BoxLabelBox> labels = {{BoxDimension::width, {100, 400, 140, 416}},
                                           {BoxDimension::height, {150, 400, 190, 416}},
                                           {BoxDimension::depth, {200, 400, 240, 416}}};
  // 2 points below the box, whose lower border is at 416: the last position its slack still
  // admits.
  EXPECT_EQ(pick_rectangle_edge(one, labels, c, {400, 300}, {101, 418}),
            (EdgePick{sketch::RectangleSide::width, 1}));
  EXPECT_EQ(pick_rectangle_edge(one, labels, c, {400, 300}, {170, 410}),
            (EdgePick{sketch::RectangleSide::height, 1}));
  // Within the depth label, which is skipped, and no side is in reach, so the result is none.
  EXPECT_EQ(pick_rectangle_edge(one, labels, c, {400, 300}, {220, 410}), std::nullopt);
  // With two rectangles the labels name none of them.
  const auto two = sketch_of({rectangle(1, 10, 10, 20, 10), rectangle(2, -30, -30, 5, 5)});
  EXPECT_EQ(pick_rectangle_edge(two, labels, c, {400, 300}, {101, 418}), std::nullopt);
  // The top side of rectangle 2 is drawn at y = 550 and the click at 552. Its left and right sides
  // are 30 and 20 points away, so the pick is the width, found by side and not by label.
  EXPECT_EQ(pick_rectangle_edge(two, labels, c, {400, 300}, at_mm(-27, -25.2)),
            (EdgePick{sketch::RectangleSide::width, 2}));
}

TEST(ViewportPickingFaces, FaceEntityFromName) {
  // One entity of each kind a wall name can stand for, with ids that differ, so a wrong letter and
  // a wrong number can be tested apart.
  const auto s = sketch_of({point(1, 0, 0), point(2, 1, 1), rectangle(3, 0, 0, 5, 5),
                            line(4, 1, 2), circle(5, 0, 0, 4)});
  struct Row {
    const char* name;
    std::optional<EntityId> entity;
  };
  // The refused names each fail at their own step: "L" and "" are too short, "L9" finds no entity,
  // and "C4" and "L04" find entity 4 but differ from its name "L4". A rectangle needs a side after
  // its name and a line must have none. 18446744073709551616 is 2^64, one more than 64 bits can
  // hold, so it must not wrap to 0.
  const Row rows[] = {
      {"L4", 4},
      {"R3.bottom", 3},
      {"R3.left", 3},
      {"C5", 5},
      {"P1", 1},
      {"R3", std::nullopt},
      {"L", std::nullopt},
      {"", std::nullopt},
      {"L04", std::nullopt},
      {"L4.bottom", std::nullopt},
      {"C4", std::nullopt},   // entity 4 is a line
      {"R4.top", std::nullopt},
      {"L9", std::nullopt},   // no such entity
      {"L123456789012345678901", std::nullopt},  // too large for 64 bits
      {"L18446744073709551616", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(face_entity_from_name(s, row.name), row.entity);
  }
  EXPECT_EQ(face_entity_from_name(sketch_of({rectangle(1, 0, 0, 5, 5)}), "R1.bottom"), 1u);
}

// Picks outside sketch editing, on the default isometric camera over an 800 × 600 area.
class ViewportPickingOutsideEditing : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the raster cache starts empty every time; a
  // test that loops over several meshes has to reset it itself.
  ViewportPickingOutsideEditing() {
    state_.rect = kRect;
    state_.camera = Camera{};
  }

  // Renders the mesh into the state's raster cache as the painter would.
  void render(const ViewportInput& input) {
    // Must run before a pick on a mesh, since pick_in_viewport skips the solid when the cache has
    // no image. Only the cache matters here, so the returned value is dropped.
    const ThemeColours colours = make_theme_colours(ui::make_palette(false));
    (void)solid_image(state_, input.displayed_mesh, state_.camera, kRect, 1, 255, std::nullopt,
                      colours, sink_);
  }

  // Sends a single frame that carries only the double click and returns its pick. It also checks
  // that a double click leaves the selection as it was, which is what unchanged() says in contrast
  // to none().
  ViewportPick double_click(const ViewportInput& input, ScreenPoint at) {
    InputFacts f;
    f.pointer = at;
    f.hovered = true;
    f.double_click = true;
    ViewportOutcome outcome;
    handle_viewport_input(state_, input, f, outcome);
    EXPECT_EQ(outcome.selection_change, ViewportPick::unchanged());
    return outcome.double_click_pick;
  }

  // Uses the camera of the state and the centre of kRect, so a model point lands where the render
  // has drawn it.
  [[nodiscard]] ScreenPoint screen(Vec3 p) const {
    return project_to_screen(state_.camera, p, {400, 300});
  }

  ViewportState state_;
  // Takes the place of a real texture target when solid_image is called.
  platform::RecordingTextureSink sink_;
};

// The box whose right wall (x = 40) was made from line 4.
ViewportInput line_walled_box(ResultState result) {
  ViewportInput in = internal::plain_box_input();
  // The mesh is copied before its walls are renamed, so the one held by the plain box input stays
  // as it was.
  auto mesh = std::make_shared<profiles::Extrusion>(*in.displayed_mesh);
  // One name per side wall; the pick of the wall at x = 40 must come back as "L4".
  mesh->wall_ids = {"L3", "L4", "L5", "L6"};
  in.displayed_mesh = mesh;
  in.rectangle.reset();
  in.plain_box = false;
  // The lines all join the same two points, which is enough: a wall name is matched by kind and
  // id, never by position.
  in.sketch = sketch_of({point(1, 0, 0), point(2, 40, 0), line(3, 1, 2), line(4, 1, 2),
                         line(5, 1, 2), line(6, 1, 2)});
  in.result_state = result;
  return in;
}

// A click near the lower left corner of the area, away from the box, must clear the selection with
// none(). It is a single click, so the double-click pick stays empty.
TEST_F(ViewportPickingOutsideEditing, BackgroundClickClearsTheSelection) {
  const ViewportInput input = internal::plain_box_input();
  render(input);
  ViewportOutcome outcome;
  handle_viewport_input(state_, input, click_at({20, 580}), outcome);
  EXPECT_EQ(outcome.selection_change, ViewportPick::none());
  EXPECT_EQ(outcome.double_click_pick, ViewportPick::none());
}

TEST_F(ViewportPickingOutsideEditing, DoubleClicksPickFacesAndWalls) {
  struct Row {
    const char* name;
    // A builder called inside the loop, so each row makes its own input.
    std::function<ViewportInput()> input;
    Vec3 at;
    ViewportPick pick;
  };
  const Row rows[] = {
      {"the solid's top face", [] { return internal::plain_box_input(); }, {20, 10, 10},
       ViewportPick::of_feature()},
      {"the wall of line 4, current", [] { return line_walled_box(ResultState::current); },
       {40, 10, 5}, ViewportPick::of_entity(4)},
      {"the wall of line 4, stale", [] { return line_walled_box(ResultState::stale); },
       {40, 10, 5}, ViewportPick::of_feature()},
      {"the analytic box's face", [] { return internal::plain_analytic_box_input(); },
       {40, 10, 5}, ViewportPick::of_feature()},
      {"the background", [] { return internal::plain_box_input(); }, {-60, -60, 0},
       ViewportPick::none()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Drops the previous row's image, so a pick cannot be answered from another row's mesh.
    state_.raster_cache.reset();
    const ViewportInput input = row.input();
    render(input);
    EXPECT_EQ(double_click(input, screen(row.at)), row.pick);
  }
}

TEST_F(ViewportPickingOutsideEditing, SketchAndPlainRectanglePick) {
  ViewportInput rectangle_part = internal::plain_box_input();
  // Without depth and mesh neither solid branch of pick_in_viewport can answer, which leaves the
  // rectangle's area on the Front Plane.
  rectangle_part.depth_mm.reset();
  rectangle_part.displayed_mesh = nullptr;
  rectangle_part.result_state = ResultState::none;
  // Replaces the default camera, because at_mm is right only for this view.
  state_.camera = front_camera();
  // Well inside the rectangle, away from its sides: the area counts, not just the outline. The
  // next position, at x = 41 mm, is past the right side and picks nothing.
  EXPECT_EQ(pick_in_viewport(state_, rectangle_part, at_mm(20, 10)), ViewportPick::of_sketch());
  EXPECT_EQ(pick_in_viewport(state_, rectangle_part, at_mm(41, 10)), ViewportPick::none());
  // A circle sketch has no such filled area: a position at its outline picks the sketch, one away
  // from it picks nothing.
  ViewportInput circle = internal::circle_sketch_input(ResultState::none);
  EXPECT_EQ(pick_in_viewport(state_, circle, at_mm(10, 20)), ViewportPick::of_sketch());
  EXPECT_EQ(pick_in_viewport(state_, circle, at_mm(10, 5)), ViewportPick::none());
}

}  // namespace
}  // namespace hv::viewport
