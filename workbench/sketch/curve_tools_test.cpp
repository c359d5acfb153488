/*
 * Drives the arc, fillet and slot tools through the editor's own entry points, by clicks and typed
 * fields, and compares the resulting sketch, pending input, undo steps and messages. Each test
 * opens its own editor, so none depends on another. The helpers take whole millimetres and turn
 * them into nanometres, which lets expected centres and ends be compared exactly. One test calls
 * the integer centre search directly, with points for which it has or lacks an answer.
 */
#include "workbench/sketch/curve_tools.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/sketch_tools.hpp"

namespace hv::sketch {
namespace {

constexpr std::int64_t kMm = 1'000'000;

SnapTarget at_mm(const SketchEditor& editor, std::int64_t x, std::int64_t y) {
  // A click lands on a point lying there, as the snapping would.
  return typed_position_target(editor.sketch, x * kMm, y * kMm);
}

Position mm(std::int64_t x, std::int64_t y) { return {x * kMm, y * kMm}; }

std::optional<Position> point_of(const PartSketch& s, EntityId id) {
  return point_position(s, PointRef::point(id));
}

// The returned label is dropped, so a refused click shows only in the sketch or the notice; the
// tests print that notice when an assertion fails.
void click(SketchEditor& editor, std::int64_t x, std::int64_t y) {
  (void)apply_drawing_click(editor, at_mm(editor, x, y));
}

// Both texts have to be in place before the commit, because Enter in Y reads X as well.
void type_point(SketchEditor& editor, const char* x, const char* y) {
  editor.fields[kFieldX].text = x;
  editor.fields[kFieldY].text = y;
  (void)commit_typed_entry(editor, kFieldY);
}

// Takes the last curve, so the sketch must have one and it must be an arc. The reference points
// into s and needs s to stay alive and unchanged.
const Arc& only_arc(const PartSketch& s) { return std::get<Arc>(s.curves.back().shape); }

// The arc's centre, start and end positions.
std::vector<Position> arc_points(const PartSketch& s, const Arc& a) {
  return {*point_of(s, a.center), *point_of(s, a.start), *point_of(s, a.end)};
}

TEST(CurveTools, ArcsByClicksAndTypedValuesRunCounterClockwise) {
  struct Row {
    const char* name;
    SketchTool tool;
    std::vector<std::pair<std::int64_t, std::int64_t>> clicks;
    std::vector<Position> arc;  // centre, start, end
  };
  // In the second row the last click is 3 mm from the centre but the radius is 10 mm, so the end
  // is expected at (0, 10). The last row expects the clicked ends in swapped order, since the arc
  // through the bottom runs counter-clockwise from (-10, 0).
  const std::vector<Row> rows = {
      {"centerpoint: a half circle on the right", SketchTool::centerpoint_arc,
       {{40, 0}, {40, -10}, {40, 10}}, {mm(40, 0), mm(40, -10), mm(40, 10)}},
      {"centerpoint: the end is brought onto the circle", SketchTool::centerpoint_arc,
       {{0, 0}, {10, 0}, {0, 3}}, {mm(0, 0), mm(10, 0), mm(0, 10)}},
      {"3-point through the top", SketchTool::three_point_arc,
       {{10, 0}, {-10, 0}, {0, 10}}, {mm(0, 0), mm(10, 0), mm(-10, 0)}},
      {"3-point through the bottom turns the ends round", SketchTool::three_point_arc,
       {{10, 0}, {-10, 0}, {0, -10}}, {mm(0, 0), mm(-10, 0), mm(10, 0)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The same row runs once by clicks and once by typed values, and both must give the identical
    // arc.
    for (const bool typed : {false, true}) {
      SketchEditor editor = open_sketch_editor({}, 0, row.tool);
      for (const auto& [x, y] : row.clicks) {
        if (typed) {
          type_point(editor, std::to_string(x).c_str(), std::to_string(y).c_str());
        } else {
          click(editor, x, y);
        }
      }
      ASSERT_EQ(editor.sketch.curves.size(), 1u) << editor.notice.value_or("");
      EXPECT_EQ(arc_points(editor.sketch, only_arc(editor.sketch)), row.arc);
      EXPECT_TRUE(std::holds_alternative<pending::Idle>(editor.pending));
      // Three inputs make one undo step, because the first two only fill the pending points.
      EXPECT_EQ(editor.undo.size(), 1u);
    }
  }
}

TEST(CurveTools, ExactCentresLieOnTheBisectorAtWholeNanometres) {
  // 2x + y = 5 is the bisector of (0, 0) and (4, 2).
  EXPECT_EQ(exact_centre_near({0, 0}, {4, 2}, 1.2, 2.9), (Position{1, 3}));
  // The midpoint of (0, 0) and (3, 0) lies between two nanometres.
  EXPECT_EQ(exact_centre_near({0, 0}, {3, 0}, 1.5, 7), std::nullopt);
  // Equal points have no bisector, so there is no single line to search.
  EXPECT_EQ(exact_centre_near({5, 5}, {5, 5}, 0, 0), std::nullopt);
  // Far-apart, odd coordinates: the answer is exact and near the wanted centre.
  const Position a{-999'999'999'999, 3};
  const Position b{777'777'777'777, -555'555'555'551};
  const auto c = exact_centre_near(a, b, -1e11, -2e11);
  ASSERT_TRUE(c.has_value());
  // Squared distances here are around 10²⁴, so they are formed in 128 bits; doubles could hide a
  // difference of a few nanometres.
  const auto d2 = [](Position p, Position q) {
    const profiles::Int128 dx = profiles::Int128{p.x} - q.x;
    const profiles::Int128 dy = profiles::Int128{p.y} - q.y;
    return dx * dx + dy * dy;
  };
  EXPECT_TRUE(d2(*c, a) == d2(*c, b));
}

// The link's outline by the tools: a line, a tangent arc round the right end, a line typed
// back, a tangent arc round the left end closing on the first point; the bore and the slot.
SketchEditor draw_link() {
  SketchEditor editor = open_sketch_editor({}, 0, SketchTool::line);
  click(editor, 0, 10);
  click(editor, 40, 10);
  (void)cancel_pending_input(editor);
  set_sketch_tool(editor, SketchTool::tangent_arc);
  // The tangent arc needs a free line end, and (40, 10) is used by one line end and nothing else
  // at this moment.
  click(editor, 40, 10);
  click(editor, 40, -10);
  set_sketch_tool(editor, SketchTool::line);
  click(editor, 40, -10);
  type_point(editor, "0", "-10");
  (void)cancel_pending_input(editor);
  set_sketch_tool(editor, SketchTool::tangent_arc);
  click(editor, 0, -10);
  // The click lands on the outline's first point, so the arc ends on that point and closes the
  // loop.
  click(editor, 0, 10);
  set_sketch_tool(editor, SketchTool::circle);
  editor.fields[kFieldX].text = "0";
  editor.fields[kFieldY].text = "0";
  editor.fields[kFieldDiameter].text = "8";
  (void)commit_typed_entry(editor, kFieldDiameter);
  set_sketch_tool(editor, SketchTool::straight_slot);
  click(editor, 15, 0);
  click(editor, 25, 0);
  // The centres come from clicks and the width from its field, so the two ways of input are mixed
  // within one slot.
  editor.fields[kFieldWidth].text = "6";
  (void)commit_typed_entry(editor, kFieldWidth);
  return editor;
}

TEST(CurveTools, TheLinkDrawnByTheToolsIsOneClosedDrawing) {
  const SketchEditor editor = draw_link();
  // The two arcs and the slot are the three curves, in the order they were drawn; the bore is not
  // counted among them.
  ASSERT_EQ(editor.sketch.curves.size(), 3u) << editor.notice.value_or("");
  const PartSketch& s = editor.sketch;
  const Arc& right = std::get<Arc>(s.curves[0].shape);
  const Arc& left = std::get<Arc>(s.curves[1].shape);
  // Each tangent arc turns right off its line, so it is kept from its end back to the line.
  EXPECT_EQ(arc_points(s, right), (std::vector{mm(40, 0), mm(40, -10), mm(40, 10)}));
  EXPECT_EQ(arc_points(s, left), (std::vector{mm(0, 0), mm(0, 10), mm(0, -10)}));
  std::size_t tangents = 0;
  for (const CurveRelation& r : s.curve_relations) {
    tangents += std::holds_alternative<Tangent>(r.kind) ? 1 : 0;
  }
  EXPECT_EQ(tangents, 2u);
  EXPECT_EQ(std::get<Slot>(s.curves[2].shape).width_nm, 6'000'000u);
  // Matching positions alone do not show that the pieces join up, so the drawing is also solved
  // and has to yield a boundary.
  const auto solved = solve_arc_sketch(s, 5 * kMm, std::nullopt, nullptr);
  ASSERT_TRUE(solved.has_value()) << sketch_error_text(solved.error());
  EXPECT_TRUE(solved->boundary.has_value());
}

// Each row starts from the same corner at (0, 0) with two 10 mm lines, and its refused action must
// leave both the sketch and the undo steps as they were.
TEST(CurveTools, RefusalsKeepTheSketchAndSayWhy) {
  struct Row {
    const char* name;
    std::function<void(SketchEditor&)> act;
    const char* notice_part;
  };
  const std::vector<Row> rows = {
      {"a tangent arc straight ahead of its line",
       [](SketchEditor& e) {
         // The line arrives at (10, 0) along x, and (20, 0) lies on its extension, so no circle
         // tangent to the line there passes through both points.
         set_sketch_tool(e, SketchTool::tangent_arc);
         click(e, 10, 0);
         click(e, 20, 0);
       },
       "straight ahead"},
      {"a tangent arc from a point that ends no line",
       [](SketchEditor& e) {
         set_sketch_tool(e, SketchTool::tangent_arc);
         click(e, 5, 5);
       },
       "free end of a line"},
      {"a slot narrower than 0.02 mm",
       [](SketchEditor& e) {
         set_sketch_tool(e, SketchTool::straight_slot);
         click(e, 30, 0);
         click(e, 40, 0);
         e.fields[kFieldWidth].text = "0.01";
         (void)commit_typed_entry(e, kFieldWidth);
       },
       "narrower than 0.02 mm"},
      {"a fillet larger than its corner's lines",
       [](SketchEditor& e) {
         // At a right angle the fillet takes its own radius off each line, so 50 mm cannot fit on
         // lines of 10 mm.
         set_sketch_tool(e, SketchTool::sketch_fillet);
         e.fields[kFieldDiameter].text = "50";
         click(e, 0, 0);
       },
       "too large"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor editor = open_sketch_editor({}, 0, SketchTool::line);
    click(editor, 10, 0);
    click(editor, 0, 0);
    click(editor, 0, 10);
    (void)cancel_pending_input(editor);
    // Taken after the lines are drawn and the pending input is cancelled, so only the row's own
    // action can cause a difference.
    const PartSketch before = editor.sketch;
    const std::size_t undo = editor.undo.size();
    row.act(editor);
    EXPECT_EQ(editor.sketch, before);
    EXPECT_EQ(editor.undo.size(), undo);
    // A refusal may speak through the notice or through the Width field's error, so both are
    // accepted and searched together.
    ASSERT_TRUE(editor.notice.has_value() || editor.fields[kFieldWidth].error.has_value());
    const std::string said = editor.notice.value_or("") + editor.fields[kFieldWidth].error.value_or("");
    EXPECT_NE(said.find(row.notice_part), std::string::npos) << said;
  }
}

TEST(CurveTools, AFilletTrimsBothLinesAndTouchesThem) {
  SketchEditor editor = open_sketch_editor({}, 0, SketchTool::line);
  click(editor, 20, 0);
  click(editor, 0, 0);
  click(editor, 0, 20);
  (void)cancel_pending_input(editor);
  set_sketch_tool(editor, SketchTool::sketch_fillet);
  click(editor, 0, 0);  // no radius yet: the corner waits for it
  EXPECT_TRUE(editor.sketch.curves.empty());
  editor.fields[kFieldDiameter].text = "5";
  // The radius alone completes the fillet, because the earlier click left the corner pending.
  const auto label = commit_typed_entry(editor, kFieldDiameter);
  ASSERT_TRUE(label.has_value()) << editor.notice.value_or("");
  const PartSketch& s = editor.sketch;
  ASSERT_EQ(s.curves.size(), 1u);
  // The sharp corner's point must be gone, not merely unused by the trimmed lines.
  EXPECT_EQ(point_entity_at(s.entities, mm(0, 0)), std::nullopt);
  const Arc& arc = only_arc(s);
  // The quarter near the corner, counter-clockwise from the upright line to the level one.
  EXPECT_EQ(arc_points(s, arc), (std::vector{mm(5, 5), mm(0, 5), mm(5, 0)}));
  EXPECT_EQ(s.curve_relations.size(), 2u);
  // Undo brings the sharp corner back.
  ASSERT_TRUE(undo_sketch_edit(editor));
  // A single undo takes back the arc and the trimming together.
  EXPECT_TRUE(editor.sketch.curves.empty());
  EXPECT_TRUE(point_entity_at(editor.sketch.entities, mm(0, 0)).has_value());
}

// Two clicks are one short of a shape for all three tools. The points live only in the pending
// input, so cancelling leaves no entity behind.
TEST(CurveTools, EscDropsThePendingPoints) {
  for (const SketchTool tool :
       {SketchTool::centerpoint_arc, SketchTool::three_point_arc, SketchTool::straight_slot}) {
    SketchEditor editor = open_sketch_editor({}, 0, tool);
    click(editor, 0, 0);
    click(editor, 10, 0);
    EXPECT_FALSE(std::holds_alternative<pending::Idle>(editor.pending));
    EXPECT_TRUE(cancel_pending_input(editor));
    EXPECT_TRUE(std::holds_alternative<pending::Idle>(editor.pending));
    EXPECT_TRUE(editor.sketch.entities.empty());
  }
}

TEST(CurveTools, DeletingAPointAnArcUsesIsRefused) {
  SketchEditor editor = open_sketch_editor({}, 0, SketchTool::centerpoint_arc);
  click(editor, 0, 0);
  click(editor, 10, 0);
  click(editor, 0, 10);
  ASSERT_EQ(editor.sketch.curves.size(), 1u);
  // A copy, so the arc's start can be read from it and the editor's sketch compared with it after
  // the refused delete.
  const PartSketch before = editor.sketch;
  const EntityId start = only_arc(before).start;
  const auto refused = apply_sketch_command(editor, commands::DeleteEntities{{start}});
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(editor.sketch, before);
  EXPECT_TRUE(editor.notice.has_value());
}

TEST(CurveTools, DraggingATangentArcsEndDrivesTheDrawing) {
  SketchEditor editor = open_sketch_editor({}, 0, SketchTool::line);
  click(editor, 0, 0);
  click(editor, 10, 0);
  (void)cancel_pending_input(editor);
  set_sketch_tool(editor, SketchTool::tangent_arc);
  click(editor, 10, 0);
  click(editor, 10, 10);
  ASSERT_EQ(editor.sketch.curves.size(), 1u) << editor.notice.value_or("");
  // Copied by value, because the drag and the undo change the editor's sketch while the point
  // numbers are still needed.
  const Arc arc = only_arc(editor.sketch);
  EXPECT_EQ(*point_of(editor.sketch, arc.center), mm(10, 5));
  // The end dragged to (14, 8): the arc still leaves the line tangent to it, its centre follows
  // on the upright through (10, 0): 4² + (8 − c)² = c², so c = 5.
  const PartSketch before = editor.sketch;
  set_sketch_tool(editor, SketchTool::select);
  const auto dragged =
      drop_dragged_point(editor, arc.end, SnapTarget{false, 0, 14 * kMm, 8 * kMm, 3});
  ASSERT_TRUE(dragged.has_value()) << editor.notice.value_or("");
  EXPECT_EQ(*point_of(editor.sketch, arc.end), mm(14, 8));
  // The dragged end lies on the old circle, 4 mm across and 3 mm up from (10, 5), which is again 5
  // mm away, so the centre stays where it was.
  EXPECT_EQ(*point_of(editor.sketch, arc.center), mm(10, 5));
  ASSERT_TRUE(undo_sketch_edit(editor));
  EXPECT_EQ(editor.sketch, before);
}

TEST(CurveTools, CurveRelationsByTypedNamesAddDeleteAndRefuse) {
  SketchEditor editor = open_sketch_editor(reference_link_sketch(), 28, SketchTool::select);
  // D24 (Radius of A9) goes through the curve path and can be put back at another value.
  ASSERT_TRUE(delete_relation(editor, 24).has_value()) << editor.notice.value_or("");
  EXPECT_EQ(editor.sketch.curve_relations.size(), 5u);
  editor.point_names.text = "A9";
  editor.typed_distance.text = "10";
  const auto added = add_typed_curve_relation(editor, CurveRelationChoice::radius);
  ASSERT_TRUE(added.has_value()) << editor.notice.value_or("");
  // The relation gets number 29 and not the freed 24: the editor was opened with 28, and numbers
  // go on from there.
  EXPECT_EQ(*added, "Add D29 · Radius · A9 · R 10 mm");

  struct Row {
    const char* names;
    CurveRelationChoice choice;
    const char* said;  // in the names' error or the notice
  };
  // The rows cover a repeated relation, a missing name, a refused pair of arcs, a point paired
  // with itself and a wrong letter. The empty text in the third row matches any message, so there
  // only its presence is checked.
  const Row rows[] = {
      {"L7 A10", CurveRelationChoice::tangent, "repeats D27"},
      {"A9", CurveRelationChoice::tangent, "type both"},
      {"A9 A10", CurveRelationChoice::concentric, ""},
      {"P12 P12", CurveRelationChoice::coincident, "coincide with itself"},
      {"L7", CurveRelationChoice::radius, "one arc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names);
    const PartSketch before = editor.sketch;
    // Replacing the whole field clears the previous row's error along with its text.
    editor.point_names = {row.names, std::nullopt};
    editor.typed_distance = {"10", std::nullopt};
    EXPECT_FALSE(add_typed_curve_relation(editor, row.choice).has_value());
    EXPECT_EQ(editor.sketch, before);
    const std::string said =
        editor.point_names.error.value_or("") + editor.notice.value_or("");
    EXPECT_FALSE(said.empty());
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace hv::sketch
