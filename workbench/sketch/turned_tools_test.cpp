#include "workbench/sketch/turned_tools.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/turned.hpp"

namespace hv::sketch {
namespace {

constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kMmLength = 1'000'000;

void click(SketchEditor& editor, std::int64_t x, std::int64_t y) {
  (void)apply_drawing_click(editor, typed_position_target(editor.sketch, x * kMm, y * kMm));
}

std::size_t line_count(const PartSketch& s) {
  return static_cast<std::size_t>(std::ranges::count_if(
      s.entities, [](const Entity& e) { return e.kind() == EntityKind::line; }));
}

// An editor with the centerline from (0, 0) to (0, 50) mm and the Line tool.
SketchEditor with_centerline() {
  SketchEditor editor = open_sketch_editor({}, 0, SketchTool::centerline);
  click(editor, 0, 0);
  click(editor, 0, 50);
  set_sketch_tool(editor, SketchTool::line);
  return editor;
}

// The closed half-section of a Ø20 × 30 pin from (0, 10) mm.
SketchEditor pin() {
  SketchEditor editor = with_centerline();
  for (const auto& [x, y] : std::vector<std::pair<std::int64_t, std::int64_t>>{
           {0, 10}, {10, 10}, {10, 40}, {0, 40}, {0, 10}}) {
    click(editor, x, y);
  }
  return editor;
}

TEST(TurnedTools, TheCenterlineIsDrawnOnTheVerticalOriginAxisOnly) {
  const SketchEditor drawn = with_centerline();
  ASSERT_TRUE(drawn.sketch.centerline.has_value());
  EXPECT_EQ(drawn.sketch.centerline->y0_nm, 0);
  EXPECT_EQ(drawn.sketch.centerline->y1_nm, 50 * kMm);
  EXPECT_EQ(drawn.undo.size(), 1u);
  // Numbered above the part's floor, as every new entity is.
  SketchEditor floored = open_sketch_editor({}, 40, SketchTool::centerline);
  click(floored, 0, 0);
  click(floored, 0, 5);
  ASSERT_TRUE(floored.sketch.centerline.has_value());
  EXPECT_GT(floored.sketch.centerline->id, 40u);

  // Off the axis: the first click is refused with the tool's sentence; a second centerline with
  // the model's, and the sketch keeps the first.
  SketchEditor off = open_sketch_editor({}, 0, SketchTool::centerline);
  click(off, 3, 0);
  EXPECT_TRUE(std::holds_alternative<pending::Idle>(off.pending));
  ASSERT_TRUE(off.notice.has_value());
  EXPECT_TRUE(off.notice->starts_with("Refused, nothing changed: ")) << *off.notice;
  EXPECT_FALSE(off.sketch.centerline.has_value());

  SketchEditor second = with_centerline();
  set_sketch_tool(second, SketchTool::centerline);
  click(second, 0, 60);
  click(second, 0, 70);
  EXPECT_EQ(second.sketch.centerline, drawn.sketch.centerline);
  ASSERT_TRUE(second.notice.has_value());
  EXPECT_TRUE(second.notice->starts_with("Refused, nothing changed: ")) << *second.notice;
  EXPECT_TRUE(std::holds_alternative<pending::Idle>(second.pending));
}

TEST(TurnedTools, ALineTheSectionCannotTurnIsRefusedWithItsSentence) {
  SketchEditor editor = with_centerline();
  click(editor, 10, 10);
  click(editor, 10, 30);
  ASSERT_EQ(line_count(editor.sketch), 1u);
  const PartSketch before = editor.sketch;
  click(editor, -5, 30);  // across the axis
  EXPECT_EQ(editor.sketch, before);
  ASSERT_TRUE(editor.notice.has_value());
  EXPECT_TRUE(editor.notice->starts_with("Refused, nothing changed: ")) << *editor.notice;
  // The sentence is the section rules' own.
  const auto end = point_entity_at(before.entities, {10 * kMm, 30 * kMm});
  ASSERT_TRUE(end.has_value());
  auto drawn = apply_command_to_sketch(
      before, commands::AddLine{ExistingPoint{*end}, NewPoint{{-5 * kMm, 30 * kMm}}},
      editor.entity_number_floor);
  ASSERT_TRUE(drawn.has_value());
  const auto problem = turned_drawing_problem(drawn->sketch);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(*editor.notice, "Refused, nothing changed: " + problem->message);
  // The open section is the sketch's problem until it closes.
  ASSERT_EQ(editor.profile.problems.size(), 1u);
  EXPECT_EQ(editor.profile.problems.front().kind, ProblemKind{LoopProblem::turned_section});
  EXPECT_TRUE(pin().profile.problems.empty());
}

TEST(TurnedTools, ChamferBreaksTheCornerByTheTypedDistance) {
  SketchEditor editor = pin();
  set_sketch_tool(editor, SketchTool::chamfer);
  ASSERT_EQ(entry_form(editor).form, EntryForm::chamfer);
  // A click before a distance keeps the corner and asks for it; Enter then breaks it.
  click(editor, 10, 40);
  EXPECT_EQ(line_count(editor.sketch), 4u);
  ASSERT_TRUE(editor.notice.has_value());
  EXPECT_NE(editor.notice->find("type the chamfer's distance"), std::string::npos);
  editor.fields[kFieldDiameter].text = "1";
  const auto label = commit_chamfer_entry(editor, kFieldDiameter);
  ASSERT_TRUE(label.has_value()) << editor.notice.value_or("");
  EXPECT_EQ(line_count(editor.sketch), 5u);
  EXPECT_TRUE(editor.profile.problems.empty());
  EXPECT_TRUE(editor.sketch.entities.size() > pin().sketch.entities.size());

  // A distance no shorter than a line, a bad distance and a click beside every point.
  struct Row {
    const char* name;
    const char* distance;
    std::int64_t x, y;
    bool field_error;
  };
  const Row rows[] = {
      {"longer than the corner's line", "40", 10, 40, false},
      {"no length", "0", 10, 40, true},
      {"not a number", "abc", 10, 40, true},
      {"beside every point", "1", 5, 25, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = pin();
    set_sketch_tool(e, SketchTool::chamfer);
    e.fields[kFieldDiameter].text = row.distance;
    const PartSketch before = e.sketch;
    click(e, row.x, row.y);
    EXPECT_EQ(e.sketch, before);
    EXPECT_EQ(e.fields[kFieldDiameter].error.has_value(), row.field_error);
    EXPECT_TRUE(e.notice.has_value());
  }
}

TEST(TurnedTools, DimensionsFromTheCenterlineAreShownAndTypedAsDiameters) {
  SketchEditor editor = pin();
  const auto shoulder = point_entity_at(editor.sketch.entities, {10 * kMm, 10 * kMm});
  ASSERT_TRUE(shoulder.has_value());
  ASSERT_TRUE(apply_relation_command(editor, Axis::x, PointRef::origin(),
                                     PointRef::point(*shoulder), 0, 0)
                  .has_value())
      << editor.notice.value_or("");
  ASSERT_EQ(editor.sketch.relations.size(), 1u);
  const SketchRelation& d = editor.sketch.relations.front();
  EXPECT_TRUE(shows_diameter(editor.sketch, d.id));
  EXPECT_EQ(dimension_label_text(editor.sketch, d), "\u00d820");
  const DimensionTarget target = dimension_target::ExistingDistance{d.id};
  // The typed diameter is twice the distance; an odd number of nanometres is refused.
  EXPECT_EQ(dimension_value_of_box(editor.sketch, target, Length{18 * kMmLength}), Length{9 * kMmLength});
  EXPECT_FALSE(dimension_value_of_box(editor.sketch, target, Length{1}).has_value());
  // A new horizontal distance from the origin measures a diameter; a vertical one does not.
  EXPECT_TRUE(measures_diameter(editor.sketch, dimension_target::NewDistance{
                                                   Axis::x, PointRef::origin(), PointRef::point(1)}));
  EXPECT_FALSE(measures_diameter(editor.sketch, dimension_target::NewDistance{
                                                    Axis::y, PointRef::origin(), PointRef::point(1)}));
  // Without a centerline a distance is shown and typed as it is.
  PartSketch plain = editor.sketch;
  plain.centerline.reset();
  EXPECT_FALSE(shows_diameter(plain, d.id));
  EXPECT_EQ(dimension_label_text(plain, d), "10");
  EXPECT_EQ(dimension_value_of_box(plain, target, Length{18 * kMmLength}), Length{18 * kMmLength});
}

TEST(TurnedTools, TheSelectedCenterlineIsDeletedAsOneStepUnlessRevolve1TurnsAboutIt) {
  struct Case {
    const char* name;
    bool revolved;
  };
  for (const Case& c : {Case{"a drawn section", false}, Case{"Revolve1's axis", true}}) {
    SCOPED_TRACE(c.name);
    SketchEditor editor = pin();
    ASSERT_TRUE(editor.sketch.centerline.has_value());
    const EntityId axis = editor.sketch.centerline->id;
    if (c.revolved) editor.revolve_axis = axis;
    set_sketch_tool(editor, SketchTool::select);
    select_sketch_entity(editor, EntitySelection{EntityKind::centerline, axis});
    const PartSketch before = editor.sketch;
    const std::size_t steps = editor.undo.size();
    const std::string refusal =
        "CL" + std::to_string(axis) +
        " cannot be deleted: Revolve1 turns about it. Make the part an extrusion first.";
    EXPECT_EQ(centerline_delete_refusal(editor),
              c.revolved ? std::optional<std::string>(refusal) : std::nullopt);

    const auto deleted = delete_selected_entity(editor);
    if (c.revolved) {
      ASSERT_FALSE(deleted.has_value());
      EXPECT_EQ(editor.notice, "Refused, nothing changed: " + refusal);
      EXPECT_EQ(editor.sketch, before);
      EXPECT_EQ(editor.undo.size(), steps);
      // The centerline stays selected, so the refusal stays in view.
      EXPECT_EQ(editor.selection, (EntitySelection{EntityKind::centerline, axis}));
      continue;
    }
    ASSERT_TRUE(deleted.has_value()) << editor.notice.value_or("");
    EXPECT_EQ(*deleted, "Delete CL" + std::to_string(axis));
    EXPECT_FALSE(editor.sketch.centerline.has_value());
    // Only the centerline goes: the section's lines and points stay, the number is not reused.
    EXPECT_EQ(editor.sketch.entities, before.entities);
    EXPECT_EQ(editor.sketch.last_id, before.last_id);
    EXPECT_FALSE(editor.selection.has_value());
    EXPECT_EQ(editor.undo.size(), steps + 1);
    ASSERT_TRUE(undo_sketch_edit(editor));
    EXPECT_EQ(editor.sketch, before);
    ASSERT_TRUE(redo_sketch_edit(editor));
    EXPECT_FALSE(editor.sketch.centerline.has_value());
    // With nothing selected, Delete says so.
    EXPECT_FALSE(delete_selected_entity(editor).has_value());
  }
}

TEST(TurnedTools, ASelectedCenterlineThatUndoTakesBackIsNoLongerSelected) {
  SketchEditor editor = with_centerline();
  const EntityId axis = editor.sketch.centerline->id;
  set_sketch_tool(editor, SketchTool::select);
  select_sketch_entity(editor, EntitySelection{EntityKind::centerline, axis});
  EXPECT_EQ(entry_form(editor).form, EntryForm::no_form);
  ASSERT_TRUE(undo_sketch_edit(editor));
  EXPECT_FALSE(editor.sketch.centerline.has_value());
  EXPECT_FALSE(editor.selection.has_value());
  // A selection naming the centerline's number as another kind is no selection of it.
  ASSERT_TRUE(redo_sketch_edit(editor));
  select_sketch_entity(editor, EntitySelection{EntityKind::line, axis});
  EXPECT_FALSE(centerline_delete_refusal(editor).has_value());
  EXPECT_FALSE(delete_selected_entity(editor).has_value());
  EXPECT_TRUE(editor.sketch.centerline.has_value());
}

}  // namespace
}  // namespace hv::sketch
