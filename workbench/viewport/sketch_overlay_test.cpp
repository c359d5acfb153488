/*
 * Draws the sketch overlay into a painter that records each call as a line of text, then checks
 * the screen coordinates, colours and widths in those lines and the hit boxes left in the viewport
 * state. The fixture's fixed camera turns millimetres into easy screen numbers, so expected values
 * are worked by hand. Most tests build an input, change the fixture's state, pointer or colours,
 * call draw() and read the result back through lines_with and text_line. Candidate places, hint
 * texts and the hint and notice layout are tested by direct calls. The golden scenes instead
 * record a whole paint frame and compare it with stored text.
 */
#include "workbench/viewport/sketch_overlay.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "workbench/sketch/arcs.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/viewport/paint.hpp"
#include "workbench/viewport/testing/golden.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"
#include "workbench/viewport/testing/recorded_paint.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"

namespace hv::viewport {
namespace {

using internal::editor_with;
using sketch::Axis;
using sketch::PointRef;

// Gives the colour as eight lower-case hex digits with alpha last, the form the recorded lines
// use, so the result can be searched for as a substring. {255, 100, 3, 200} becomes "#ff6403c8".
std::string hex(Colour c) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a); }
// The quotes are part of the match in text_line: a search for "5" must not accept a label "15" or
// "5 (redundant)".
std::string quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

// Nanometres in a millimetre. Sketch coordinates and distances are integers in nanometres, so the
// tests multiply by this.
constexpr std::int64_t kMm = 1'000'000;

// Serves two purposes: the viewport's centre becomes the origin handed to the overlay, and a label
// box is reduced to its centre to be compared with a candidate place.
ScreenPoint centre_of(const ui::Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// The label box of a text by draw_label_box or a relation label: text size + (8, 4).
TextSize label_size(std::string_view text) {
  // The font size has to equal the one the overlay draws its labels with, because the expected
  // boxes are derived from this measurement. The text is inset by (4, 2), which on both sides adds
  // up to (8, 4).
  const TextSize t = measure_sans_text(text, 11.5f);
  return {t.x + 8, t.y + 4};
}

// Takes whole millimetres. Positions with a fraction, such as the 12.345678 mm hover point, are
// written in nanometres where they are used.
sketch::Entity point(sketch::EntityId id, std::int64_t x_mm, std::int64_t y_mm) {
  return {id, sketch::Point{{x_mm * kMm, y_mm * kMm}}};
}

// The overlay over a 1000 × 600 viewport in the Front view at 10 points per mm with the origin
// at the viewport's centre (500, 300): the point (x, y) mm is on screen at (500 + 10x, 300 − 10y).
class SketchOverlayTest : public ::testing::Test {
 protected:
  SketchOverlayTest() {
    // Zero angles look straight at the sketch plane, and the target (0, 0, 0) puts the sketch's
    // origin on the viewport's centre. The last value is the scale of 10 points per mm that the
    // expected coordinates rest on.
    state_.camera = Camera{0, 0, Vec3{0, 0, 0}, 10};
    state_.rect = rect_;
  }

  // The overlay appends to the three box lists, so they are emptied here along with the recording;
  // without that a second draw in one test would count the first one's boxes too. Hover point,
  // notice and camera are left alone and carry over from one draw to the next until the test
  // changes them.
  HintAndNotice draw(const ViewportInput& input) {
    painter_.clear();
    state_.box_label_boxes.clear();
    state_.relation_label_boxes.clear();
    state_.dimension_line_boxes.clear();
    return draw_sketch_overlay(
        {painter_, rect_, state_, input, colours_, centre_of(rect_), pointer_, false});
  }

  // Keeps the recorded order, so a test may index the result or compare it with an ordered list.
  // The part is matched anywhere in the line, so it needs enough of the prefix, width and colour
  // to single out one kind of line.
  [[nodiscard]] std::vector<std::string> lines_with(std::string_view part) const {
    std::vector<std::string> out;
    for (const std::string& line : painter_.lines()) {
      if (line.find(part) != std::string::npos) out.push_back(line);
    }
    return out;
  }
  // Returns the first matching line whole, so that the caller can also look for the colour in it.
  // The result is empty when the text was not drawn.
  [[nodiscard]] std::optional<std::string> text_line(std::string_view text) const {
    for (const std::string& line : painter_.lines()) {
      if (line.starts_with("text ") && line.ends_with(quoted(text))) return line;
    }
    return std::nullopt;
  }
  // A point is recorded as "(x,y)", so counting opening brackets counts points. This holds for the
  // polylines and dashed lines it is used on; a text line such as "5 (redundant)" would add a
  // bracket of its own.
  [[nodiscard]] std::size_t point_count(const std::string& line) const {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), '('));
  }

  // Declared first, so it is built before the other members and destroyed after them. Both the
  // overlay and label_size measure text, and the expected sizes match because they use the same
  // fonts.
  internal::HeadlessFrame headless_;  // the fonts
  ui::Rect rect_{0, 0, 1000, 600};
  RecordingPainter painter_{{0, 0, 1000, 600}};
  ViewportState state_;
  // Empty unless a test sets it, so the highlight that depends on the pointer stays out of the
  // other tests. It is separate from state_.hover, the sketch position that the drawing tools
  // follow.
  std::optional<ScreenPoint> pointer_;
  ThemeColours colours_ = make_theme_colours(ui::make_palette(false));
};

// P1 (0, 0), P2 (0, 5) and P3 (10, 0) mm.
ViewportInput three_points_editing() {
  // On screen the points are at (500, 300), (500, 250) and (600, 300). Tests that add relations
  // number them from 10, clear of the point ids, and raise last_id to match.
  ViewportInput in;
  in.sketch.entities = {point(1, 0, 0), point(2, 0, 5), point(3, 10, 0)};
  in.sketch.last_id = 3;
  in.editor = editor_with(sketch::SketchTool::select);
  return in;
}

TEST_F(SketchOverlayTest, RelationLabelTextColourAndFirstPlace) {
  struct Row {
    const char* name;
    sketch::Distance distance;
    bool redundant;
    bool selected;
    std::string text;
    Colour colour;
    bool vertical;
  };
  // The offset is signed, from the first point to the second. `up` runs from y 0 to y 5, which
  // gives +5 mm; `across` runs from x 10 to x 0, which gives -10 mm, and its label must still read
  // "10".
  const sketch::Distance up{Axis::y, PointRef::point(1), PointRef::point(2), 5 * kMm};
  const sketch::Distance across{Axis::x, PointRef::point(3), PointRef::point(1), -10 * kMm};
  const Row rows[] = {
      {"vertical distance", up, false, false, "5", colours_.dimension, true},
      {"redundant", up, true, false, "5 (redundant)", colours_.attention, true},
      {"selected wins over redundant", up, true, true, "5 (redundant)", colours_.selection, true},
      {"horizontal distance, negative offset", across, false, false, "10", colours_.dimension,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportInput in = three_points_editing();
    in.sketch.relations = {{10, row.distance}};
    in.sketch.last_id = 10;
    // Redundant relations are named by "D" and their id. D9 matches no relation here, so the label
    // is marked because of the second entry, which shows that the list is searched past its first
    // name.
    if (row.redundant) in.editor->redundant_relations = {"D9", "D10"};
    // Selection changes the colour alone: the text keeps its "(redundant)" suffix, as the third
    // row expects.
    if (row.selected) in.editor->selected_relation = 10;
    (void)draw(in);
    const auto line = text_line(row.text);
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find(hex(row.colour)), std::string::npos) << *line;
    ASSERT_EQ(state_.relation_label_boxes.size(), 1u);
    const RelationLabelBox& box = state_.relation_label_boxes[0];
    EXPECT_EQ(box.relation, 10u);
    const TextSize size = label_size(row.text);
    EXPECT_NEAR(box.rect.width(), size.x, 1e-3);
    EXPECT_NEAR(box.rect.height(), size.y, 1e-3);
    const ScreenPoint c = centre_of(box.rect);
    if (row.vertical) {
      // Left of the leftmost point (x 500), at the points' mean y (300 and 250).
      EXPECT_FLOAT_EQ(c.x, 500 - 6 - size.x / 2);
      // The box's right edge therefore ends 6 points left of the points, at x 494, and 275 is the
      // mean of 300 and 250.
      EXPECT_FLOAT_EQ(c.y, 275);
    } else {
      // Below the lower point (y 300), at the points' mean x (600 and 500).
      EXPECT_FLOAT_EQ(c.x, 550);
      // The box's top edge sits 6 points below the points, at y 306, however tall the font makes
      // the label.
      EXPECT_FLOAT_EQ(c.y, 300 + 6 + size.y / 2);
    }
    // A placed distance adds its four lines, all under its id.
    ASSERT_EQ(state_.dimension_line_boxes.size(), 4u);
    // The lines carry the relation's id just as the label box does, so a hit on a line leads to
    // the same relation as a hit on its label.
    for (const DimensionLineBox& b : state_.dimension_line_boxes) EXPECT_EQ(b.relation, 10u);
    if (row.vertical) {
      // The dimension line runs at the label centre's x from y 300 to 250.
      EXPECT_EQ(state_.dimension_line_boxes[2].rect, (ui::Rect{c.x, 250, c.x, 300}));
    }
  }
}

// Fixes the order of the places as well as their number, since the overlay takes the first clear
// one and a changed order would move labels on screen. The sizes are plain numbers here, so the
// test does not depend on the fonts.
TEST_F(SketchOverlayTest, CandidatesInOrder) {
  const std::vector<ScreenPoint> one{{100, 200}};
  const std::vector<ScreenPoint> two{{0, 0}, {100, 0}};
  const float w = 30;
  const float h = 16;
  const auto fixed = relation_label_candidates({1, sketch::Fixed{PointRef::point(1), Axis::x}},
                                               one, w, h);
  // The 32 places are four rings of eight around the point. The first ring lies at dx 25 and dy
  // 24; a step of k adds 20 across and 6 down, so k = 1 gives (45, 30) and k = 3 gives dy 24 + 18
  // = 42.
  ASSERT_EQ(fixed.size(), 32u);
  EXPECT_EQ(fixed[0].centre, (ScreenPoint{100 + 25, 200 + 24}));   // (dx, dy)
  EXPECT_EQ(fixed[1].centre, (ScreenPoint{100 + 25, 200}));        // (dx, 0)
  EXPECT_EQ(fixed[7].centre, (ScreenPoint{100, 200 - 24}));        // (0, -dy)
  EXPECT_EQ(fixed[8].centre, (ScreenPoint{100 + 45, 200 + 30}));   // k = 1
  EXPECT_EQ(fixed[31].centre, (ScreenPoint{100, 200 - 42}));       // k = 3, (0, -dy)
  const auto horizontal = relation_label_candidates(
      {2, sketch::Horizontal{PointRef::point(1), PointRef::point(2)}}, two, w, h);
  // The 56 places are four distances from the line with 14 places at each: seven positions along
  // the line, each tried on both sides before the next. So index 13 is the last at distance 21,
  // and index 14 starts again at the midpoint with 21 + 34 = 55.
  ASSERT_EQ(horizontal.size(), 56u);
  // d0 = 21, s = 34; the normal of (0, 0) → (100, 0) is (0, 1).
  EXPECT_EQ(horizontal[0].centre, (ScreenPoint{50, 21}));
  EXPECT_EQ(horizontal[1].centre, (ScreenPoint{50, -21}));
  EXPECT_EQ(horizontal[2].centre, (ScreenPoint{30, 21}));
  EXPECT_EQ(horizontal[13].centre, (ScreenPoint{100, -21}));
  EXPECT_EQ(horizontal[14].centre, (ScreenPoint{50, 55}));
  // Coincident points fall back to the normal (0, 1).
  const std::vector<ScreenPoint> same{{10, 10}, {10.5f, 10}};
  const auto vertical = relation_label_candidates(
      {3, sketch::Vertical{PointRef::point(1), PointRef::point(2)}}, same, w, h);
  ASSERT_EQ(vertical.size(), 56u);
  // The points' mean is (10.25, 10), and the normal (0, 1) moves the label by 21, to y 31. Points
  // half a screen point apart already count as coincident.
  EXPECT_EQ(vertical[0].centre, (ScreenPoint{10.25f, 31}));
  const auto distance = relation_label_candidates(
      {4, sketch::Distance{Axis::x, PointRef::point(1), PointRef::point(2), 1}}, two, w, h);
  // The 80 places are eight steps of ten, five below the points and then five above. The first
  // offset is 6 + 16 / 2 = 14 and a step adds 20, so index 10 lies at 34.
  ASSERT_EQ(distance.size(), 80u);
  EXPECT_EQ(distance[0].centre, (ScreenPoint{50, 14}));
  EXPECT_EQ(distance[0].offset, 14);
  EXPECT_EQ(distance[4].centre, (ScreenPoint{50 - 68, 14}));   // m − 2(W + 4)
  EXPECT_EQ(distance[5].centre, (ScreenPoint{50, -14}));       // above
  EXPECT_EQ(distance[10].centre, (ScreenPoint{50, 34}));       // k = 1 below
  // A Fixed relation whose point list is not one point gets none.
  EXPECT_TRUE(relation_label_candidates({5, sketch::Fixed{}}, two, w, h).empty());
}

TEST_F(SketchOverlayTest, CoincidentLabelsTakeTheNextClearPlace) {
  ViewportInput in = three_points_editing();
  const sketch::Distance up{Axis::y, PointRef::point(1), PointRef::point(2), 5 * kMm};
  // Relations 10 and 11 are the same distance and so try the same places in the same order. Labels
  // are placed in relation order, which means that 10 gets the first place and 11 has to move on.
  in.sketch.relations = {{10, up}, {11, up}, {12, sketch::Fixed{PointRef::point(3), Axis::y}}};
  in.sketch.last_id = 12;
  (void)draw(in);
  ASSERT_EQ(state_.relation_label_boxes.size(), 3u);
  EXPECT_EQ(state_.relation_label_boxes[0].relation, 10u);
  EXPECT_EQ(state_.relation_label_boxes[1].relation, 11u);
  EXPECT_EQ(state_.relation_label_boxes[2].relation, 12u);
  const TextSize size = label_size("5");
  const std::vector<ScreenPoint> points{{500, 300}, {500, 250}};
  // Rebuilds the list relation 11 chose from, using its points on the screen and the measured
  // label size. Five places lie on each side, so index 5 is the first one on the right.
  const auto candidates = relation_label_candidates({11, up}, points, size.x, size.y);
  // The first four places on the left meet the first label or its dimension line; the first on
  // the right is clear.
  EXPECT_EQ(centre_of(state_.relation_label_boxes[1].rect), candidates[5].centre);
  // Two placed distances with four lines each. The Fix relation gets a label but adds no dimension
  // lines.
  EXPECT_EQ(state_.dimension_line_boxes.size(), 8u);
  EXPECT_EQ(lines_with("\"Fix Y\"").size(), 1u);
}

TEST_F(SketchOverlayTest, LabelThatFitsNowhereIsLeftOutAndItsPointsRinged) {
  // draw() takes the origin from this rectangle, so P1 moves to (50, 50). P3 lands at (150, 50),
  // outside the viewport, and is still expected to have a ring when the relation is selected.
  rect_ = {0, 0, 100, 100};  // the label area is 6 points high
  ViewportInput in = three_points_editing();
  in.sketch.relations = {{10, sketch::Distance{Axis::x, PointRef::point(1), PointRef::point(3),
                                               10 * kMm}}};
  in.sketch.last_id = 10;
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    in.editor->selected_relation = selected ? std::optional<sketch::EntityId>(10) : std::nullopt;
    (void)draw(in);
    EXPECT_TRUE(state_.relation_label_boxes.empty());
    // A distance is placed as a whole: without room for its label it leaves no dimension lines
    // either, and so nothing to hit.
    EXPECT_TRUE(state_.dimension_line_boxes.empty());
    EXPECT_FALSE(text_line("10").has_value());
    const auto rings = lines_with("polyline closed=1 width=1.60 " + hex(colours_.selection));
    // The rings stand in for the missing label, one around each of the distance's two points, and
    // they appear just when the relation is selected.
    ASSERT_EQ(rings.size(), selected ? 2u : 0u);
    if (selected) {
      // P1 at the centre (50, 50): the ring's first point is 7 to its right.
      EXPECT_NE(rings[0].find("(57.00,50.00)"), std::string::npos) << rings[0];
    }
  }
}

TEST_F(SketchOverlayTest, HintAndNoticePlaces) {
  struct Row {
    const char* name;
    ui::Rect rect;
    sketch::SketchTool tool;
    bool below_band;
  };
  // The rows cover both reasons for moving the hint below the band: a viewport under 560 points
  // wide, and a hint that would take three rows in the narrow space beside the band. At 560 that
  // space is 560 - 408 = 152 points; the last row is 1048 wide and leaves 640.
  const Row rows[] = {
      {"559 wide: below the band", {100, 50, 659, 650}, sketch::SketchTool::fix, true},
      {"560 wide but three rows: below", {100, 50, 660, 650}, sketch::SketchTool::horizontal,
       true},
      {"wide: beside the band", {100, 50, 1148, 650}, sketch::SketchTool::select, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportInput in;
    in.editor = editor_with(row.tool);
    state_.notice = "Click two points (or a line) for a distance, or a rectangle's edge.";
    const HintAndNotice hn = layout_hint_and_notice(row.rect, state_, in);
    ASSERT_TRUE(hn.hint.has_value());
    ASSERT_TRUE(hn.notice.has_value());
    EXPECT_EQ(hn.hint->text, fmt::format("Sketch on Front Plane · {}", tool_hint(*in.editor)));
    const float width = row.rect.width();
    EXPECT_FLOAT_EQ(hn.hint->wrap_width, row.below_band ? width - 20 : width - 408);
    const TextSize text = measure_sans_text(hn.hint->text, 11.5f, hn.hint->wrap_width);
    // The box follows the wrapped text, not the wrap width, so a short hint gets a narrow box. Its
    // top is 8 points below the viewport's top beside the band and 44 below it otherwise.
    EXPECT_EQ(hn.hint->box, (ui::Rect{row.rect.x0 + 6, row.rect.y0 + (row.below_band ? 44 : 8),
                                      row.rect.x0 + 6 + text.x + 8,
                                      row.rect.y0 + (row.below_band ? 44 : 8) + text.y + 4}));
    const ui::Rect& notice = hn.notice->box;
    EXPECT_FLOAT_EQ(hn.notice->wrap_width, width - 40);
    EXPECT_FLOAT_EQ((notice.x0 + notice.x1) / 2, (row.rect.x0 + row.rect.x1) / 2);
    // The notice goes 6 points under whichever ends lower, the band or the hint. With the
    // viewport's top at 50 the band ends at 88, so a hint that ends above that puts the notice at
    // 94, and a longer hint pushes it down.
    EXPECT_FLOAT_EQ(notice.y0, std::max(row.rect.y0 + 38, hn.hint->box.y1) + 6);
    EXPECT_EQ(state_.painter_boxes.hint, hn.hint->box);
    EXPECT_EQ(state_.painter_boxes.notice, hn.notice->box);
  }
  // No editor and no notice: nothing, and the stored boxes are cleared.
  state_.notice.reset();
  // state_ still holds the boxes of the last row, so this call has something to clear. Stale boxes
  // would leave hit areas where nothing is drawn.
  const HintAndNotice none = layout_hint_and_notice(rect_, state_, ViewportInput{});
  EXPECT_FALSE(none.hint.has_value());
  EXPECT_FALSE(none.notice.has_value());
  EXPECT_FALSE(state_.painter_boxes.hint.has_value());
  EXPECT_FALSE(state_.painter_boxes.notice.has_value());
}

TEST_F(SketchOverlayTest, ToolHints) {
  using sketch::SketchTool;
  namespace pending = sketch::pending;
  struct Row {
    SketchTool tool;
    sketch::PendingInput pending;
    bool distance_pending;
    const char* hint;
  };
  // The pending state picks the hint within a tool: a line begun from a point and one begun from a
  // free position read the same, an idle line tool differs. Smart Dimension stays Idle in both its
  // rows and is told apart by distance_pending. The last row casts a number that belongs to none
  // of the tools above and expects the Select hint.
  const Row rows[] = {
      {SketchTool::select, pending::Idle{}, false,
       "Select: click a point, line, circle or rectangle; drag a point to move it"},
      {SketchTool::line, pending::LineFromPoint{3}, false,
       "Line: click the next point; click the first point to close; Enter or Esc ends"},
      {SketchTool::line, pending::LineFromPosition{{1, 2}}, false,
       "Line: click the next point; click the first point to close; Enter or Esc ends"},
      {SketchTool::line, pending::Idle{}, false, "Line: click the first point"},
      {SketchTool::rectangle, pending::RectangleCorner{}, false,
       "Rectangle: click the opposite corner"},
      {SketchTool::rectangle, pending::Idle{}, false, "Rectangle: click or drag two corners"},
      {SketchTool::circle, pending::CircleCentre{}, false,
       "Circle: click a point on the circle, or type the diameter"},
      {SketchTool::circle, pending::Idle{}, false, "Circle: click the centre"},
      {SketchTool::smart_dimension, pending::Idle{}, false,
       "Smart Dimension: click two points or a line, or a rectangle's edge"},
      {SketchTool::smart_dimension, pending::Idle{}, true,
       "Smart Dimension: click above or below for X, beside for Y"},
      {SketchTool::horizontal, pending::Idle{}, false, "Horizontal: click two points, or a line"},
      {SketchTool::vertical, pending::Idle{}, false, "Vertical: click two points, or a line"},
      {SketchTool::fix, pending::Idle{}, false,
       "Fix: click a point, a corner, a centre or the origin"},
      {SketchTool::centerpoint_arc, pending::CurvePoints{{{0, 0}}}, false,
       "Centerpoint Arc: click or type the start (it sets the radius)."},
      {SketchTool::tangent_arc, pending::TangentStart{1, 2}, false,
       "Tangent Arc: click or type the end; the arc leaves the line tangent to it."},
      {SketchTool::straight_slot, pending::CurvePoints{{{0, 0}, {1, 0}}}, false,
       "Straight Slot: click at its side for the width, or type the width."},
      {static_cast<SketchTool>(200), pending::Idle{}, false,
       "Select: click a point, line, circle or rectangle; drag a point to move it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hint);
    SketchEditorView e = editor_with(row.tool);
    e.pending = row.pending;
    e.distance_pending = row.distance_pending;
    EXPECT_EQ(tool_hint(e), row.hint);
  }
}

TEST_F(SketchOverlayTest, EntitiesAndPoints) {
  ViewportInput in;
  // P1 (0, 0), P2 (10, 0), P3 (10, 5); L4 P1–P2 and L5 P2–P3; C6 at (−20, 0), 10 mm across.
  in.sketch.entities = {point(1, 0, 0), point(2, 10, 0), point(3, 10, 5),
                        {4, sketch::Line{1, 2}}, {5, sketch::Line{2, 3}},
                        {6, sketch::Circle{{-20 * kMm, 0}, 10 * kMm}}};
  in.sketch.last_id = 6;
  // L4 carries the marks 2 and 0 and is expected in the loop colour, while L5 has just the 2 and
  // is expected in the attention colour. One mark of 2 therefore does not decide the colour of an
  // entity that has another mark as well.
  in.loop_marks = {{4, 2}, {4, 0}, {5, 2}};
  in.editor = editor_with(sketch::SketchTool::select);
  // P3 is selected, which changes its size as well as its colour: its square reaches 4.5 points
  // from the centre, against 3 for the others.
  in.editor->selected_entity = 3;
  (void)draw(in);
  const std::string sketch = hex(colours_.sketch);
  EXPECT_EQ(lines_with("polyline closed=0 width=3.00 " + hex(colours_.loop) +
                       " (500.00,300.00) (600.00,300.00)").size(), 1u);
  EXPECT_EQ(lines_with("polyline closed=0 width=3.00 " + hex(colours_.attention) +
                       " (600.00,300.00) (600.00,250.00)").size(), 1u);
  const auto circle = lines_with("polyline closed=1 width=2.00 " + sketch);
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_EQ(point_count(circle[0]), 97u);
  EXPECT_NE(circle[0].find("(350.00,300.00)"), std::string::npos);  // angle 0
  // The centre's dot, radius 2.
  EXPECT_EQ(lines_with("polygon " + sketch + " (302.00,300.00)").size(), 1u);
  // P1: an open end, hollow; P2: joins two lines, filled; P3: selected and open.
  EXPECT_EQ(lines_with("polyline closed=1 width=1.50 " + sketch +
                       " (497.00,297.00) (503.00,297.00) (503.00,303.00) (497.00,303.00)").size(),
            1u);
  // P2 is at (600, 300) and belongs to both L4 and L5. Its filled square is a polygon, whereas the
  // hollow one of an open end is a closed polyline, so the two cannot be mistaken for each other
  // in the recording.
  EXPECT_EQ(lines_with("polygon " + sketch +
                       " (597.00,297.00) (603.00,297.00) (603.00,303.00) (597.00,303.00)").size(),
            1u);
  EXPECT_EQ(lines_with("polyline closed=1 width=1.50 " + hex(colours_.selection) +
                       " (595.50,245.50) (604.50,245.50) (604.50,254.50) (595.50,254.50)").size(),
            1u);
  // Outside editing, with the sketch selected: the entities in `selection`, no points, no dot.
  in.editor.reset();
  in.selection = ViewportPick::of_sketch();
  in.loop_marks.clear();
  (void)draw(in);
  // The two are L4 and L5. The circle is a closed polyline and does not match closed=0.
  EXPECT_EQ(lines_with("polyline closed=0 width=2.00 " + hex(colours_.selection)).size(), 2u);
  EXPECT_TRUE(lines_with("polygon ").empty());
  EXPECT_TRUE(lines_with("width=1.50").empty());
  // Nothing selected, not editing: nothing drawn.
  in.selection = ViewportPick::none();
  (void)draw(in);
  EXPECT_TRUE(painter_.lines().empty());
}

TEST_F(SketchOverlayTest, ToolFeedbackAtTheHoverPoint) {
  namespace pending = sketch::pending;
  const std::string sel = hex(colours_.selection);
  // The rubber bands of the circle, rectangle and line tools share this dash pattern and colour,
  // so one search string finds any of them.
  const std::string band = "dashed width=1.80 dash=6.00 gap=3.00 " + sel;
  ViewportInput in;
  in.sketch.entities = {point(1, 0, 0)};
  in.sketch.last_id = 1;

  // Circle with its centre at the origin, the hover point 5 mm to the right (free).
  in.editor = editor_with(sketch::SketchTool::circle);
  in.editor->pending = pending::CircleCentre{{0, 0}};
  // A free position 5 mm from the centre. The circle passes through the hover point, so the radius
  // is 5 mm and the label gives the diameter, 10 mm.
  state_.hover = sketch::SnapTarget{false, 0, 5 * kMm, 0, 4};
  (void)draw(in);
  auto dashes = lines_with(band);
  ASSERT_EQ(dashes.size(), 1u);
  EXPECT_EQ(point_count(dashes[0]), 97u);
  ASSERT_TRUE(text_line("Ø 10 mm").has_value());
  const TextSize size = label_size("Ø 10 mm");
  // The label is centred 14 points below the hover point, which is at (550, 300). Half the label's
  // size is taken off to get the box's top-left corner as recorded.
  EXPECT_EQ(lines_with(fmt::format("box ({:.2f},{:.2f})", 550 - size.x / 2, 314 - size.y / 2))
                .size(),
            1u);
  EXPECT_EQ(lines_with("polygon " + sel + " (552.00,300.00)").size(), 1u);  // free: a dot
  EXPECT_TRUE(lines_with("polyline closed=1 width=1.60 " + sel).empty());

  // Rectangle from the origin, the hover point on the grid: the exact sizes and a ring.
  in.editor = editor_with(sketch::SketchTool::rectangle);
  in.editor->pending = pending::RectangleCorner{{0, 0}};
  // Neither side is rounded, and the height is shown without its sign although the point lies
  // below the origin. On screen the point is at (623.46, 305), so the ring of radius 6 starts at x
  // 629.46.
  state_.hover = sketch::SnapTarget{false, 0, 12'345'678, -500'000, 2};
  (void)draw(in);
  dashes = lines_with(band);
  ASSERT_EQ(dashes.size(), 1u);
  // Four corners, with the first repeated to close the dashed outline.
  EXPECT_EQ(point_count(dashes[0]), 5u);
  EXPECT_TRUE(text_line("12.345678 × 0.5 mm").has_value());
  EXPECT_EQ(lines_with("polyline closed=1 width=1.60 " + sel + " (629.46,305.00)").size(), 1u);

  // A line chain from P1: the closing ring only over the chain's first point.
  in.editor = editor_with(sketch::SketchTool::line);
  // Point 2 is not among the entities, so the band's start at (600, 300) comes from the position
  // of 10 mm kept in the chain. The chain also names P1 as its first point, the one that closes
  // it.
  in.editor->pending = pending::LineFromPoint{2};
  in.editor->chain = {true, 1, {10 * kMm, 0}};
  const std::string close = "polyline closed=1 width=2.00 " + hex(colours_.close_ring);
  for (const bool on_first : {true, false}) {
    SCOPED_TRACE(on_first ? "on the first point" : "elsewhere");
    state_.hover = on_first ? sketch::SnapTarget{true, 1, 0, 0, 0}
                            : sketch::SnapTarget{false, 0, 0, 3 * kMm, 3};
    (void)draw(in);
    dashes = lines_with(band);
    ASSERT_EQ(dashes.size(), 1u);
    EXPECT_TRUE(dashes[0].ends_with(on_first ? "(600.00,300.00) (500.00,300.00)"
                                             : "(600.00,300.00) (500.00,270.00)"))
        << dashes[0];
    // The ring depends on the hovered point being the chain's first one; its radius of 9 puts its
    // first point at x 509. Elsewhere the band is drawn without it.
    EXPECT_EQ(lines_with(close).size(), on_first ? 1u : 0u);
    if (on_first) {
      EXPECT_NE(lines_with(close)[0].find("(509.00,300.00)"), std::string::npos);
    }
  }
  // No hover point: no feedback.
  state_.hover.reset();
  (void)draw(in);
  EXPECT_TRUE(lines_with(band).empty());
}

TEST_F(SketchOverlayTest, BoxDimensions) {
  struct Row {
    const char* name;
    bool editing;
    ViewportPick selection;
    bool isometric;
    std::vector<BoxDimension> dims;
  };
  using enum BoxDimension;
  // The expected lists are compared in order: width, height, depth. Editing drops the depth even
  // in the isometric view, where it would be visible. The front view row has to stay last, because
  // the checks after the loop read the frame it leaves behind.
  const Row rows[] = {
      {"sketch selected", false, ViewportPick::of_sketch(), true, {width, height, depth}},
      {"feature selected", false, ViewportPick::of_feature(), true, {width, height, depth}},
      {"nothing selected", false, ViewportPick::none(), true, {}},
      {"editing", true, ViewportPick::none(), true, {width, height}},
      {"front view: the depth projects to nothing", false, ViewportPick::of_feature(), false,
       {width, height}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportInput in = internal::plain_analytic_box_input();
    in.selection = row.selection;
    if (row.editing) in.editor = editor_with(sketch::SketchTool::select);
    // The isometric camera looks at (20, 10, 5) mm, so that all three dimensions have some length
    // on the screen.
    state_.camera = row.isometric ? Camera{45, kIsometricPitchDeg, Vec3{20, 10, 5}, 10}
                                  : Camera{0, 0, Vec3{0, 0, 0}, 10};
    (void)draw(in);
    std::vector<BoxDimension> dims;
    for (const BoxLabelBox& b : state_.box_label_boxes) dims.push_back(b.dimension);
    EXPECT_EQ(dims, row.dims);
  }
  // In the front view the width's line sits 26 points below the bottom edge (away from the
  // box's centre), its label "40" centred on it.
  const std::string dim = hex(colours_.dimension);
  EXPECT_EQ(lines_with("polyline closed=0 width=1.00 " + dim + " (500.00,326.00) (900.00,326.00)")
                .size(),
            1u);
  // An extension line starts 4 points away from the corner at y 300 and runs 4 points past the
  // dimension line at y 326.
  EXPECT_EQ(lines_with("polyline closed=0 width=1.00 " + dim + " (500.00,304.00) (500.00,330.00)")
                .size(),
            1u);
  // The first label box is the width's, and x 700 is halfway between 500 and 900, the ends of the
  // 40 mm side.
  EXPECT_EQ(centre_of(state_.box_label_boxes[0].rect), (ScreenPoint{700, 326}));
  EXPECT_TRUE(text_line("40").has_value());
  // The height's line 26 points left of the left edge, with an arrowhead at each end.
  EXPECT_EQ(lines_with("polyline closed=0 width=1.00 " + dim + " (474.00,300.00) (474.00,100.00)")
                .size(),
            1u);
  // The tip touches the line's lower end at (474, 300); the base lies 8 points up the line and is
  // 6 points wide.
  EXPECT_EQ(lines_with("polygon " + dim + " (474.00,300.00) (471.00,292.00) (477.00,292.00)")
                .size(),
            1u);
}

TEST_F(SketchOverlayTest, SmartDimensionHighlightsTheSidesOfTheHoveredDimension) {
  ViewportInput in = internal::plain_analytic_box_input();
  in.editor = editor_with(sketch::SketchTool::smart_dimension);
  const std::string sides = "polyline closed=0 width=3.00 " + hex(colours_.selection);
  struct Row {
    const char* name;
    std::optional<ScreenPoint> pointer;
    sketch::SketchTool tool;
    std::vector<std::string> lines;  // the highlighted sides
  };
  // The rectangle covers x 500 to 900 and y 100 to 300 on screen. The first pointer is 3 points
  // below the bottom side and the second 5 points right of the right side. Being near one side
  // lights up both sides that the dimension measures, while the centre of the rectangle is too far
  // from all four.
  const Row rows[] = {
      {"near the bottom side: both width sides", ScreenPoint{700, 303},
       sketch::SketchTool::smart_dimension,
       {sides + " (500.00,300.00) (900.00,300.00)", sides + " (500.00,100.00) (900.00,100.00)"}},
      {"near the right side: both height sides", ScreenPoint{905, 200},
       sketch::SketchTool::smart_dimension,
       {sides + " (500.00,300.00) (500.00,100.00)", sides + " (900.00,300.00) (900.00,100.00)"}},
      {"far from every side", ScreenPoint{700, 200}, sketch::SketchTool::smart_dimension, {}},
      {"outside the viewport", ScreenPoint{700, 601}, sketch::SketchTool::smart_dimension, {}},
      {"another tool", ScreenPoint{700, 303}, sketch::SketchTool::select, {}},
      {"no pointer", std::nullopt, sketch::SketchTool::smart_dimension, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pointer_ = row.pointer;
    in.editor->tool = row.tool;
    (void)draw(in);
    // Compares the whole list, so an empty row means that no side is highlighted, and the order
    // counts too: bottom before top, left before right.
    EXPECT_EQ(lines_with(sides), row.lines);
  }
}

TEST_F(SketchOverlayTest, ExtensionLinesTakeSixTenthsOfEveryChannel) {
  // The channels are chosen to show the rounding: 0.6 times them is 153, 60, 1.8 and 120, which
  // gives #993c0278. The 1.8 has to become 2; cutting it off would give 1. Alpha is scaled like
  // the others.
  colours_.dimension = {255, 100, 3, 200};
  ViewportInput in = three_points_editing();
  in.sketch.relations = {{10, sketch::Distance{Axis::y, PointRef::point(1), PointRef::point(2),
                                               5 * kMm}}};
  in.sketch.last_id = 10;
  (void)draw(in);
  EXPECT_EQ(lines_with("polyline closed=0 width=0.80 #993c0278").size(), 2u);
  // The dimension line itself keeps the full colour and is wider, which is how the search tells it
  // from the two extension lines.
  EXPECT_EQ(lines_with("polyline closed=0 width=1.20 #ff6403c8").size(), 1u);
}

// ---- Golden frames ---------------------------------------------------------------------------

const std::filesystem::path kOverlayDir = std::filesystem::path(HV_TEST_DATA) / "overlay";

// The input and state are functions, so a scene builds fresh values when its frame is recorded and
// shares nothing with the others. The name is used twice, for the golden comparison's label and
// for the file name in kOverlayDir.
struct GoldenScene {
  const char* name;
  std::function<ViewportInput()> input;
  std::function<ViewportState()> state;
  std::optional<ScreenPoint> pointer;
};

std::vector<GoldenScene> golden_scenes() {
  // The scenes capture this helper by value, because their functions are called after
  // golden_scenes has returned and a reference to it would dangle.
  const auto front = [] {
    ViewportState s;
    s.camera = Camera{0, 0, Vec3{20, 10, 0}, 12};
    s.orientation = ViewOrientation::front;
    return s;
  };
  return {
      {"rectangle_smart_dimension",
       [] {
         ViewportInput in = internal::plain_box_input();
         in.editor = editor_with(sketch::SketchTool::smart_dimension);
         return in;
       },
       [front] {
         ViewportState s = front();
         // The same place as the scene's pointer, the middle of the bottom side at (20, 0) mm. The
         // two are set separately, so a change to the camera or to one of them means working out
         // the other again.
         s.hover = sketch::SnapTarget{false, 0, 20 * kMm, 0, 3};
         return s;
       },
       // Over the middle of the bottom side: (756, 396) + (0, 10 · 12).
       ScreenPoint{756, 516}},
      {"chain_circle_relations",
       [] {
         ViewportInput in;
         in.sketch.entities = {point(1, 0, 0), point(2, 30, 0), point(3, 30, 20), point(4, 0, 20),
                               {5, sketch::Line{1, 2}}, {6, sketch::Line{2, 3}},
                               {7, sketch::Line{3, 4}}, {8, sketch::Line{4, 1}},
                               {9, sketch::Circle{{15 * kMm, 10 * kMm}, 8 * kMm}}};
         // Relations 11 and 13 share the points P1 and P2, and 12 and 14 share P2 and P3, so their
         // labels compete for the same area and the frame records how they are kept apart.
         in.sketch.relations = {
             {10, sketch::Fixed{PointRef::point(1), Axis::x}},
             {11, sketch::Horizontal{PointRef::point(1), PointRef::point(2)}},
             {12, sketch::Vertical{PointRef::point(2), PointRef::point(3)}},
             {13, sketch::Distance{Axis::x, PointRef::point(1), PointRef::point(2), 30 * kMm}},
             {14, sketch::Distance{Axis::y, PointRef::point(2), PointRef::point(3), 20 * kMm}},
             {15, sketch::Distance{Axis::x, PointRef::point(4), PointRef::point(3), 30 * kMm}},
         };
         in.sketch.last_id = 15;
         in.loop_marks = {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 2}};
         in.editor = editor_with(sketch::SketchTool::select);
         in.editor->selected_relation = 14;
         // Relation 15 repeats along the top the 30 mm that 13 sets along the bottom. The frame
         // thus holds a redundant distance, a selected one (14) and an ordinary one (13).
         in.editor->redundant_relations = {"D15"};
         return in;
       },
       [front] {
         ViewportState s = front();
         s.camera.centre_mm = {15, 10, 0};
         return s;
       },
       std::nullopt},
      {"circle_centre_placed",
       [] {
         ViewportInput in;
         in.sketch.entities = {point(1, 0, 0)};
         in.sketch.last_id = 1;
         in.editor = editor_with(sketch::SketchTool::circle);
         in.editor->pending = sketch::pending::CircleCentre{{0, 0}};
         return in;
       },
       [front] {
         ViewportState s = front();
         s.hover = sketch::SnapTarget{false, 0, 5 * kMm, 0, 3};
         s.notice = "Type the diameter and press Enter";
         return s;
       },
       std::nullopt},
  };
}

TEST(SketchOverlayGolden, EditingFrames) {
  // Has to come before the GetIO calls and the recording: Dear ImGui needs a current context, and
  // the labels need fonts to be measured.
  const internal::HeadlessFrame fonts;
  for (const GoldenScene& scene : golden_scenes()) {
    SCOPED_TRACE(scene.name);
    // The frame function takes just the input and state, so the pointer reaches the overlay
    // through Dear ImGui's mouse position. -FLT_MAX is that library's value for no mouse; setting
    // it also keeps one scene's pointer out of the next.
    ImGui::GetIO().MousePos =
        scene.pointer ? ImVec2{scene.pointer->x, scene.pointer->y} : ImVec2{-FLT_MAX, -FLT_MAX};
    const std::string frame = internal::recorded_paint_frame(scene.input(), scene.state());
    EXPECT_TRUE(golden::matches_golden_text(std::string("overlay_") + scene.name,
                                            kOverlayDir / (std::string(scene.name) + ".txt"),
                                            frame));
  }
  ImGui::GetIO().MousePos = ImVec2{-FLT_MAX, -FLT_MAX};
}

}  // namespace
}  // namespace hv::viewport

namespace hv::viewport {
namespace {

// The link: arcs R10 about (0, 0) and (40, 0), two tangent lines, the bore and the slot.
ViewportInput link_input(bool editing) {
  // Either the editor or the selection is set, never both, so the two frames show the same curves
  // once as an edited sketch and once as a selected one.
  ViewportInput in;
  in.sketch = sketch::reference_link_sketch();
  if (editing) {
    in.editor = editor_with(sketch::SketchTool::select);
  } else {
    in.selection.kind = PickKind::sketch;
  }
  return in;
}

TEST_F(SketchOverlayTest, ArcsSlotsTangencyMarksAndRadiusDimensions) {
  (void)draw(link_input(true));
  // The right end from (40, −10) round to (40, 10): its first and last points on screen.
  const auto starts_at = [&](std::string_view first, std::string_view last) {
    for (const std::string& line : lines_with("polyline closed=0")) {
      // The first " (" in a polyline's line ends the colour and begins the points. The comparison
      // starts one character later, at the bracket, so `first` is matched against the first point
      // and not just any point on the curve.
      const auto colour_end = line.find(" (");
      if (colour_end == std::string::npos) continue;
      if (line.substr(colour_end + 1).starts_with(first) && line.ends_with(last)) return true;
    }
    return false;
  };
  // At 10 points per mm, (40, -10) is (900, 400) and (40, 10) is (900, 200). The order matters: an
  // arc recorded from its other end would not match.
  EXPECT_TRUE(starts_at("(900.00,400.00)", "(900.00,200.00)"));
  EXPECT_TRUE(starts_at("(500.00,200.00)", "(500.00,400.00)"));
  // The slot's outline is closed on itself: 6 mm across is 30 points each side of its axis.
  bool slot = false;
  for (const std::string& line : lines_with("polyline closed=0")) {
    // (750, 330) is (25, -3) mm: the far end of the slot's axis, moved sideways by half the 6 mm
    // width.
    slot = slot || line.find("(750.00,330.00)") != std::string::npos;
  }
  EXPECT_TRUE(slot);
  // D24 is shown with R; the four tangents each draw two short strokes.
  ASSERT_TRUE(text_line("R 10 mm").has_value());
  EXPECT_NE(text_line("R 10 mm")->find(hex(colours_.dimension)), std::string::npos);
  // Four tangent relations with two strokes each. Width and colour together set the strokes apart
  // from the other dimension lines.
  EXPECT_EQ(lines_with(fmt::format("width=1.60 {}", hex(colours_.dimension))).size(), 8u);

  // Shown as the selected sketch outside the editor: the curves without marks or dimensions.
  (void)draw(link_input(false));
  EXPECT_TRUE(starts_at("(900.00,400.00)", "(900.00,200.00)"));
  // draw() has cleared the recording, so this looks at the second frame alone; the radius label
  // belongs to editing and must be gone.
  EXPECT_FALSE(text_line("R 10 mm").has_value());
  EXPECT_TRUE(lines_with(fmt::format("width=1.60 {}", hex(colours_.dimension))).empty());
}

TEST_F(SketchOverlayTest, TheArcToolsRubberBandToThePointer) {
  ViewportInput in;
  in.editor = editor_with(sketch::SketchTool::centerpoint_arc);
  // The centre and the start are placed, and the start sets the radius at 10 mm. The hover point
  // at (0, 10) mm then gives the end, (500, 200) on screen.
  in.editor->pending = sketch::pending::CurvePoints{{{0, 0}, {10 * kMm, 0}}};
  state_.hover = sketch::SnapTarget{false, 0, 0, 10 * kMm, 3};
  (void)draw(in);
  // A quarter from (10, 0) to (0, 10) mm, dashed in the selection colour.
  bool band = false;
  for (const std::string& line : lines_with("dashed")) {
    band = band || (line.find("(600.00,300.00)") != std::string::npos &&
                    line.ends_with("(500.00,200.00)"));
  }
  EXPECT_TRUE(band);

  in.editor = editor_with(sketch::SketchTool::straight_slot);
  in.editor->pending = sketch::pending::CurvePoints{{{15 * kMm, 0}, {25 * kMm, 0}}};
  state_.hover = sketch::SnapTarget{false, 0, 20 * kMm, 3 * kMm, 3};
  (void)draw(in);
  // The axis runs along y 0 and the hover point is 3 mm from it. That distance is half the width,
  // so the label reads 6 mm.
  EXPECT_TRUE(text_line("width 6 mm").has_value());
}

}  // namespace
}  // namespace hv::viewport
