/*
 * Drives the sketch editor through its public functions and checks the fields each step leaves
 * behind: the working sketch, undo and redo, notice, selection, typed fields and entity number
 * floor. Small fixture builders supply sketches whose entity numbers the tests then use literally,
 * and many tests are tables that open a fresh editor for every row. Some state is assigned
 * straight into the editor, after opening or selecting, because those calls refresh the same
 * fields. Two tests run seeded random sequences, one checking invariants after every step and one
 * comparing the bounded outline trail with a walk over a full list of snapshots.
 */
#include "workbench/sketch/sketch_editor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/outline.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;
namespace cmd = commands;

// Both constants are one millimetre in nanometres. The signed one scales positions, which may be
// negative, and the unsigned one scales widths, heights and diameters, so neither kind of value
// needs a cast at the call.
constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

using Names = std::vector<std::string>;

// R1 40 x 20 mm at the origin with the hole C2 of 10 mm at its middle.
PartSketch plate() {
  // Numbers follow the order of the builder calls, so the rectangle is 1 and the circle 2. The
  // tests rely on that, and on 3 being the first free number when the floor is not higher.
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  b.circle(20 * kMm, 10 * kMm, 10 * kUMm);
  return b.take();
}

// What a refusal must leave alone.
struct Kept {
  // The notice and the moved points are left out on purpose: a refusal sets the notice, and a
  // command that changes nothing still resets the moved points. Tests check those two separately.
  PartSketch sketch;
  std::vector<PartSketch> undo;
  std::vector<PartSketch> redo;
  std::optional<EntitySelection> selection;
  std::uint64_t floor = 0;
  friend bool operator==(const Kept&, const Kept&) = default;
};
// Takes copies, so the result still holds the earlier state after the editor has been changed by
// the next command.
Kept kept(const SketchEditor& e) {
  return {e.sketch, e.undo, e.redo, e.selection, e.entity_number_floor};
}

// Folds both outcomes into one string so that a single comparison covers them and a failure prints
// the label or the sentence. The prefix keeps an accepted label from matching an expected refusal.
std::string error_text(const std::expected<std::string, SketchError>& result) {
  return result ? "accepted: " + *result : sketch_error_text(result.error());
}

TEST(SketchEditor, OpensWithItsDerivedState) {
  // The floor of 9 is above the highest number in the plate, 2, so the check below shows that the
  // given floor is kept and not replaced by the sketch's own last number.
  SketchEditor e = open_sketch_editor(plate(), 9, SketchTool::rectangle);
  EXPECT_EQ(e.sketch, plate());
  EXPECT_EQ(e.opened_sketch, plate());
  EXPECT_TRUE(e.opened_with_entities);
  EXPECT_EQ(e.entity_number_floor, 9U);
  EXPECT_EQ(e.tool, SketchTool::rectangle);
  EXPECT_EQ(e.fix_axis, 2);
  EXPECT_TRUE(e.profile.problems.empty());
  ASSERT_EQ(e.profile.loops.size(), 2U);
  EXPECT_EQ(e.profile.loops[0].entities, std::vector<EntityId>{1});
  EXPECT_EQ(e.last_entry_form, (ShownForm{EntryForm::new_rectangle, 0}));
  // An empty sketch is the one case here where the flag is false; it is set at opening from the
  // sketch passed in.
  EXPECT_FALSE(open_sketch_editor(PartSketch{}, 0, SketchTool::select).opened_with_entities);
}

TEST(SketchEditor, AcceptedCommandPushesOneSnapshot) {
  SketchEditor e = open_sketch_editor(plate(), 5, SketchTool::select);
  // With the floor at 5 the circle is numbered 6, although the plate only uses 1 and 2. Undoing it
  // leaves one redo step, which the next accepted change has to clear.
  ASSERT_TRUE(apply_sketch_command(e, cmd::AddCircle{{10 * kMm, 10 * kMm}, 4 * kUMm}));
  ASSERT_TRUE(undo_sketch_edit(e));
  ASSERT_EQ(e.redo.size(), 1U);
  e.notice = "an older notice";

  const PartSketch before = e.sketch;
  const auto label =
      apply_sketch_command(e, cmd::ResizeRectangle{1, {0, 0}, {50 * kUMm}, {20 * kUMm}});
  EXPECT_EQ(error_text(label), "accepted: Rectangle R1 to 50 × 20 mm at (0, 0) mm");
  // The circle's snapshot moved to redo with the undo, so the resize leaves exactly one snapshot:
  // the sketch as it was just before it.
  EXPECT_EQ(e.undo, std::vector<PartSketch>{before});
  EXPECT_TRUE(e.redo.empty());
  // The width grows from 40 to 50 mm with the corner at (0, 0) held, so only the two corners on
  // the right side move, from x = 40 to x = 50.
  EXPECT_EQ(e.moved_points, Names({"R1.se", "R1.ne"}));
  // An accepted command also clears a notice left by something earlier.
  EXPECT_EQ(e.notice, std::nullopt);
  // The circle added before the undo used 6; the floor stays there.
  EXPECT_EQ(e.entity_number_floor, 6U);

  ASSERT_TRUE(apply_sketch_command(e, cmd::AddCircle{{10 * kMm, 10 * kMm}, 4 * kUMm}));
  // The undone circle's 6 is not given out again: the floor is 6, so the next entity is 7. Reusing
  // a number would let one name stand for two different entities across the snapshots.
  EXPECT_EQ(e.sketch.entities.back().id, 7U);
  EXPECT_EQ(e.entity_number_floor, 7U);
  EXPECT_EQ(e.undo.size(), 2U);
  // The list is present but empty: the command was applied and moved no existing point. That
  // differs from no list at all, which a freshly opened editor has.
  EXPECT_EQ(e.moved_points, Names{});
  EXPECT_EQ(e.profile.loops.size(), 3U);
}

TEST(SketchEditor, UnchangedSketchAddsNoSnapshot) {
  struct Row {
    const char* name;
    PartSketch sketch;
    SketchCommand command;
    // The notice expected afterwards. None means that the older notice was cleared, not that it
    // was left in place.
    std::optional<std::string> notice;
  };
  // P1 at the origin is fixed in X and in Y, so a move of it to (5, 5) mm is solved back to (0,
  // 0). P2 has no relation of its own; its row moves it to the position it already has and expects
  // the same sentence.
  SketchBuilder held;
  const EntityId p1 = held.point(0, 0);
  const EntityId p2 = held.point(10 * kMm, 0);
  held.line(p1, p2);
  held.relate(Fixed{PointRef::point(p1), Axis::x});
  held.relate(Fixed{PointRef::point(p1), Axis::y});
  const std::vector<Row> rows = {
      {"a move the relations cancel", held.sketch(), cmd::Move{p1, {5 * kMm, 5 * kMm}},
       "Nothing moved: its relations hold that point where it is."},
      {"a resize to the same size", plate(),
       cmd::ResizeRectangle{1, {0, 0}, {40 * kUMm}, {20 * kUMm}}, std::nullopt},
      {"a move to where the point is", held.sketch(), cmd::Move{p2, {10 * kMm, 0}},
       "Nothing moved: its relations hold that point where it is."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(row.sketch, 0, SketchTool::select);
    // Adding a circle and undoing it leaves one redo step. A command that ends in an equal sketch
    // must keep that step, while a real change would clear it.
    ASSERT_TRUE(apply_sketch_command(e, cmd::AddCircle{{50 * kMm, 50 * kMm}, 4 * kUMm}));
    ASSERT_TRUE(undo_sketch_edit(e));
    e.notice = "an older notice";
    const Kept before = kept(e);
    const auto label = apply_sketch_command(e, row.command);
    // Such a command still counts as accepted and returns its label; only the snapshot is skipped.
    ASSERT_TRUE(label.has_value()) << sketch_error_text(label.error());
    EXPECT_EQ(kept(e), before);
    EXPECT_EQ(e.redo.size(), 1U);
    EXPECT_EQ(e.moved_points, Names{});
    EXPECT_EQ(e.notice, row.notice);
  }
}

TEST(SketchEditor, RefusalChangesNothingButTheNotice) {
  struct Row {
    const char* name;
    SketchCommand command;
    std::string notice;
  };
  // The rows are refused at different stages. The coordinate is one nanometre over the limit of
  // 1,000,000 mm, which is 1,000,000,000,000 nm. The 100 mm circle at (20, 10) mm has a radius of
  // 50 mm and the corners of R1 are about 22.4 mm away, so it would enclose the whole rectangle.
  const std::vector<Row> rows = {
      {"a relation of one point",
       cmd::AddRelation{Horizontal{PointRef::center(2), PointRef::center(2)}},
       "A relation needs two different points."},
      {"a coordinate out of range", cmd::AddCircle{{1'000'000'000'001, 0}, 4 * kUMm},
       "Out of range: coordinates are limited to ±1,000,000 mm."},
      {"the hole grown past the outline", cmd::ResizeCircle{2, {20 * kMm, 10 * kMm}, 100 * kUMm},
       "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. Resize "
       "R1 first, or delete and redraw."},
      {"a missing point", cmd::Move{9, {0, 0}}, "Entity 9 is not a point."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(plate(), 3, SketchTool::select);
    // With the floor at 3 these circles become C4 and C5. Undoing the second leaves one entry each
    // in undo and redo, so a refusal that cleared or pushed either list would show up in the
    // comparison.
    ASSERT_TRUE(apply_sketch_command(e, cmd::AddCircle{{10 * kMm, 10 * kMm}, 4 * kUMm}));
    ASSERT_TRUE(apply_sketch_command(e, cmd::AddCircle{{30 * kMm, 10 * kMm}, 4 * kUMm}));
    ASSERT_TRUE(undo_sketch_edit(e));
    select_sketch_entity(e, EntitySelection{EntityKind::circle, 2});
    // Set by hand to a value the commands of the table would not produce, so the last check proves
    // the list was left alone and not merely computed again.
    e.moved_points = Names{"C4.center"};
    const Kept before = kept(e);
    const auto result = apply_sketch_command(e, row.command);
    EXPECT_EQ(error_text(result), row.notice);
    EXPECT_EQ(e.notice, row.notice);
    EXPECT_EQ(kept(e), before);
    EXPECT_EQ(e.moved_points, Names{"C4.center"});
  }
}

TEST(SketchEditor, UndoAndRedoWithEmptyListsChangeNothing) {
  SketchEditor e = open_sketch_editor(plate(), 0, SketchTool::line);
  e.notice = "kept";
  // A successful undo returns pending input to Idle, so the pending click surviving here shows
  // that a failed step stops before touching anything.
  e.pending = pending::LineFromPosition{{1, 2}};
  EXPECT_FALSE(undo_sketch_edit(e));
  EXPECT_FALSE(redo_sketch_edit(e));
  EXPECT_EQ(e.notice, "kept");
  EXPECT_EQ(e.pending, (PendingInput{pending::LineFromPosition{{1, 2}}}));
  EXPECT_EQ(e.moved_points, std::nullopt);
  EXPECT_EQ(e.sketch, plate());
}

TEST(SketchEditor, UndoRestoresAndReportsMovedPoints) {
  SketchEditor e = open_sketch_editor(plate(), 0, SketchTool::select);
  // Only the centre changes, from x = 20 to x = 22 mm, while the diameter stays 10 mm. The centre
  // is therefore the one point reported, by the undo and again by the redo.
  ASSERT_TRUE(apply_sketch_command(e, cmd::ResizeCircle{2, {22 * kMm, 10 * kMm}, 10 * kUMm}));
  e.notice = "kept";
  ASSERT_TRUE(undo_sketch_edit(e));
  EXPECT_EQ(e.sketch, plate());
  EXPECT_EQ(e.moved_points, Names{"C2.center"});
  // Unlike an accepted command, a step through the snapshots leaves the notice as it was.
  EXPECT_EQ(e.notice, "kept");
  EXPECT_EQ(e.redo.size(), 1U);
  ASSERT_TRUE(redo_sketch_edit(e));
  EXPECT_EQ(e.moved_points, Names{"C2.center"});
  EXPECT_EQ(std::get<Circle>(e.sketch.entities[1].shape).center, (Position{22 * kMm, 10 * kMm}));
  EXPECT_TRUE(e.redo.empty());
  EXPECT_EQ(e.undo.size(), 1U);
}

TEST(SketchEditor, UndoDropsWhatNamesRemovedThings) {
  SketchEditor e = open_sketch_editor(plate(), 0, SketchTool::select);
  // The new rectangle is number 3, the next after the plate's 1 and 2. The selection, the picked
  // point and the pending dimension below all name it.
  ASSERT_TRUE(
      apply_sketch_command(e, cmd::AddRectangle{{5 * kMm, 5 * kMm}, {2 * kUMm}, {2 * kUMm}}));
  const PointRef r3_sw = PointRef::corner_of(3, WhichCorner::sw);
  select_sketch_entity(e, EntitySelection{EntityKind::rectangle, 3});
  e.picked_points = {r3_sw};
  // The origin still exists after the undo, but the pair is dropped as a whole as soon as one of
  // its two points is gone.
  e.pending_dimension = std::pair{PointRef::origin(), r3_sw};
  ASSERT_TRUE(undo_sketch_edit(e));
  EXPECT_EQ(e.selection, std::nullopt);
  EXPECT_TRUE(e.picked_points.empty());
  EXPECT_EQ(e.pending_dimension, std::nullopt);

  // What still exists survives.
  ASSERT_TRUE(redo_sketch_edit(e));
  select_sketch_entity(e, EntitySelection{EntityKind::circle, 2});
  // One pick that survives and one that does not: the list is filtered entry by entry and not
  // emptied.
  e.picked_points = {PointRef::center(2), r3_sw};
  ASSERT_TRUE(undo_sketch_edit(e));
  EXPECT_EQ(e.selection, (EntitySelection{EntityKind::circle, 2}));
  EXPECT_EQ(e.picked_points, std::vector<PointRef>{PointRef::center(2)});

  // A line chain from a point the undo removes ends.
  SketchEditor lines = open_sketch_editor(PartSketch{}, 0, SketchTool::line);
  ASSERT_TRUE(apply_sketch_command(lines, cmd::AddLine{NewPoint{{0, 0}}, NewPoint{{kMm, 0}}}));
  ASSERT_TRUE(apply_sketch_command(lines, cmd::AddLine{ExistingPoint{2}, NewPoint{{kMm, kMm}}}));
  lines.pending = pending::LineFromPoint{4};
  ASSERT_TRUE(undo_sketch_edit(lines));
  EXPECT_EQ(lines.pending, PendingInput{pending::Idle{}});
  // An undo returns any pending input to Idle, even when its point remains.
  lines.pending = pending::LineFromPoint{2};
  ASSERT_TRUE(redo_sketch_edit(lines));
  EXPECT_EQ(lines.pending, PendingInput{pending::Idle{}});
}

TEST(SketchEditor, SelectedRelationDroppedWhenUndone) {
  SketchEditor e = open_sketch_editor(plate(), 0, SketchTool::select);
  // Relations draw their numbers from the same sequence as entities, so after R1 and C2 this one
  // is 3.
  ASSERT_TRUE(apply_sketch_command(
      e, cmd::AddRelation{Horizontal{PointRef::center(2), PointRef::origin()}}));
  ASSERT_EQ(e.sketch.relations.size(), 1U);
  EXPECT_EQ(e.sketch.relations.front().id, 3U);
  select_relation(e, 3);
  ASSERT_TRUE(undo_sketch_edit(e));
  EXPECT_EQ(e.selected_relation, std::nullopt);
}

// Random commands, undos and redos keep the editor's invariants.
TEST(SketchEditor, HistoryInvariantsOverRandomSequences) {
  // Fixed seeds make a failing run repeatable with the same standard library, and the seed appears
  // in the failure trace. The distributions may yield other sequences elsewhere, so the checks
  // hold for any sequence and name no particular result.
  for (const std::uint32_t seed : {1U, 2U, 3U, 4U}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto pick = [&](std::int64_t lo, std::int64_t hi) {
      return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
    };
    SketchEditor e = open_sketch_editor(plate(), 2, SketchTool::select);
    // Starts at 2, which is both the plate's last number and the floor passed in. It never goes
    // down, even when an undo brings back a sketch with a lower last number.
    std::uint64_t issued = 2;  // the highest number ever handed out
    for (int step = 0; step < 120; ++step) {
      const std::uint64_t floor_before = e.entity_number_floor;
      // Actions 6 and 7 are undo and redo, 1 to 4 choose a particular command below, and 0 and 5
      // keep the circle that the command starts as.
      const std::int64_t action = pick(0, 7);
      if (action == 6) {
        const bool had_undo = !e.undo.empty();
        EXPECT_EQ(undo_sketch_edit(e), had_undo);
      } else if (action == 7) {
        (void)redo_sketch_edit(e);
      } else {
        SketchCommand command = cmd::AddCircle{{pick(-60, 60) * kMm, pick(-60, 60) * kMm},
                                               static_cast<std::uint64_t>(pick(1, 30)) * kUMm};
        // Any entity may be picked, whatever its kind, so a circle resize can land on a rectangle
        // and refusals are exercised too. An empty sketch falls back to 1, because a range from 0
        // to -1 is not valid for the distribution.
        const EntityId some =
            e.sketch.entities.empty()
                ? 1
                : e.sketch
                      .entities[static_cast<std::size_t>(
                          pick(0, static_cast<std::int64_t>(e.sketch.entities.size()) - 1))]
                      .id;
        if (action == 1) {
          command = cmd::AddRectangle{{pick(-60, 60) * kMm, pick(-60, 60) * kMm},
                                      {static_cast<std::uint64_t>(pick(1, 80)) * kUMm},
                                      {static_cast<std::uint64_t>(pick(1, 80)) * kUMm}};
        } else if (action == 2) {
          command = cmd::DeleteEntities{{some}};
        } else if (action == 3) {
          command = cmd::ResizeCircle{
              some, {pick(-60, 60) * kMm, 0}, static_cast<std::uint64_t>(pick(1, 30)) * kUMm};
        } else if (action == 4) {
          command = cmd::ResizeRectangle{some,
                                         {pick(-60, 60) * kMm, 0},
                                         {static_cast<std::uint64_t>(pick(1, 80)) * kUMm},
                                         {static_cast<std::uint64_t>(pick(1, 80)) * kUMm}};
        }
        const PartSketch before = e.sketch;
        std::set<EntityId> old_ids;
        for (const Entity& x : before.entities) {
          old_ids.insert(x.id);
        }
        const auto label = apply_sketch_command(e, command);
        // An accepted command may leave the sketch equal, in which case no snapshot is pushed and
        // the undo list need not end with the earlier sketch. Only real changes are checked here.
        if (label && e.sketch != before) {
          EXPECT_TRUE(e.redo.empty());
          ASSERT_FALSE(e.undo.empty());
          EXPECT_EQ(e.undo.back(), before);
          for (const Entity& x : e.sketch.entities) {
            // An entity absent before the command must be numbered above everything handed out so
            // far. If 5 was issued and then undone, the next new entity must be 6 or more.
            if (!old_ids.contains(x.id)) {
              EXPECT_GT(x.id, issued) << "a number was reused";
            }
          }
        } else if (!label) {
          EXPECT_EQ(e.sketch, before);
        }
      }
      issued = std::max(issued, e.sketch.last_id);
      // The floor may rise or stay, but never fall, even on an undo. It must also cover the last
      // number of the current sketch, or the next new entity could collide with an existing one.
      EXPECT_GE(e.entity_number_floor, floor_before);
      EXPECT_GE(e.entity_number_floor, e.sketch.last_id);
      if (!e.undo.empty()) {
        // The round trip runs on a copy so that it does not disturb the random sequence; undo
        // followed by redo has to give back the very same sketch.
        SketchEditor copy = e;
        ASSERT_TRUE(undo_sketch_edit(copy));
        ASSERT_TRUE(redo_sketch_edit(copy));
        EXPECT_EQ(copy.sketch, e.sketch);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

// R1 40 x 20 mm at (-1.5, 0), the point P2 at (3, -4.25), C3 of 12.5 mm at (7, 8) and the line L6
// between P4 and P5.
PartSketch mixed() {
  // Fractions and negative coordinates are there for the field texts: -1,500,000 nm must read as
  // -1.5, -4,250,000 nm as -4.25 and 12,500,000 nm as 12.5.
  SketchBuilder b;
  b.rectangle(-1'500'000, 0, 40 * kUMm, 20 * kUMm);
  b.point(3 * kMm, -4'250'000);
  b.circle(7 * kMm, 8 * kMm, 12'500'000);
  const EntityId p4 = b.point(0, 30 * kMm);
  const EntityId p5 = b.point(10 * kMm, 30 * kMm);
  b.line(p4, p5);
  return b.take();
}

TEST(EditorFields, FormByToolAndSelection) {
  struct Row {
    const char* name;
    PartSketch sketch;
    SketchTool tool;
    std::optional<EntitySelection> selection;
    ShownForm expected;
  };
  SketchBuilder two;
  two.rectangle(0, 0, kUMm, kUMm);
  two.rectangle(5 * kMm, 0, kUMm, kUMm);
  SketchBuilder lines;
  // The order in which the two arguments are evaluated is unspecified, so either end may get
  // number 1. The rows using this sketch expect no entity number and do not depend on it.
  lines.line(lines.point(0, 0), lines.point(kMm, 0));
  using K = EntityKind;
  using F = EntryForm;
  const auto select = SketchTool::select;
  // The line-only sketch separates the two tools that can show the only rectangle's form. With
  // nothing selected, Select gives no form for it, while Smart Dimension gives the rectangle form
  // with entity 0. With two rectangles both give no form, since neither rectangle is the only one.
  const std::vector<Row> rows = {
      {"select a point", mixed(), select, EntitySelection{K::point, 2}, {F::selected_point, 2}},
      {"select a line", mixed(), select, EntitySelection{K::line, 6}, {F::no_form, 0}},
      {"select a rectangle",
       mixed(),
       select,
       EntitySelection{K::rectangle, 1},
       {F::selected_rectangle, 1}},
      {"select a circle", mixed(), select, EntitySelection{K::circle, 3}, {F::selected_circle, 3}},
      {"nothing selected, empty sketch", PartSketch{}, select, std::nullopt, {F::rectangle, 0}},
      {"nothing selected, one rectangle among others",
       mixed(),
       select,
       std::nullopt,
       {F::rectangle, 1}},
      {"nothing selected, two rectangles", two.sketch(), select, std::nullopt, {F::no_form, 0}},
      {"nothing selected, lines only", lines.sketch(), select, std::nullopt, {F::no_form, 0}},
      {"line", mixed(), SketchTool::line, std::nullopt, {F::next_point, 0}},
      {"rectangle", mixed(), SketchTool::rectangle, std::nullopt, {F::new_rectangle, 0}},
      {"circle", mixed(), SketchTool::circle, std::nullopt, {F::new_circle, 0}},
      {"smart dimension, lines only",
       lines.sketch(),
       SketchTool::smart_dimension,
       std::nullopt,
       {F::rectangle, 0}},
      {"smart dimension, one rectangle",
       mixed(),
       SketchTool::smart_dimension,
       std::nullopt,
       {F::rectangle, 1}},
      {"smart dimension, two rectangles",
       two.sketch(),
       SketchTool::smart_dimension,
       std::nullopt,
       {F::no_form, 0}},
      {"horizontal", mixed(), SketchTool::horizontal, std::nullopt, {F::no_form, 0}},
      {"vertical", mixed(), SketchTool::vertical, std::nullopt, {F::no_form, 0}},
      {"fix", mixed(), SketchTool::fix, std::nullopt, {F::no_form, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(row.sketch, 0, row.tool);
    // Assigned directly, without the refresh that selecting would do, because the form is worked
    // out from the tool, the selection and the sketch at the moment of the call.
    e.selection = row.selection;
    EXPECT_EQ(entry_form(e), row.expected);
  }
}

TEST(EditorFields, ValuesOfTheShownEntity) {
  struct Row {
    const char* name;
    SketchTool tool;
    std::optional<EntitySelection> selection;
    std::array<std::string, 5> expected;  // X, Y, Width, Height, Diameter
  };
  // The row with the wrong kind selects number 2, which is a point, as a rectangle. The lookup has
  // to check the kind as well as the number, so the form has no values and every field stays
  // empty.
  const std::vector<Row> rows = {
      {"rectangle",
       SketchTool::select,
       EntitySelection{EntityKind::rectangle, 1},
       {"-1.5", "0", "40", "20", ""}},
      {"point",
       SketchTool::select,
       EntitySelection{EntityKind::point, 2},
       {"3", "-4.25", "", "", ""}},
      {"circle",
       SketchTool::select,
       EntitySelection{EntityKind::circle, 3},
       {"7", "8", "", "", "12.5"}},
      {"the only rectangle", SketchTool::smart_dimension, std::nullopt, {"", "", "40", "20", ""}},
      {"a point selected as a rectangle",
       SketchTool::select,
       EntitySelection{EntityKind::rectangle, 2},
       {"", "", "", "", ""}},
      {"a new rectangle", SketchTool::rectangle, std::nullopt, {"", "", "", "", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(mixed(), 0, row.tool);
    // Selecting refreshes the fields, so the loop can compare the stored text and the freshly
    // computed value with the same expectation.
    select_sketch_entity(e, row.selection);
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(e.fields[i].text, row.expected[i]);
      EXPECT_EQ(field_value_text(e, i).value_or(""), row.expected[i]);
    }
  }
}

TEST(EditorFields, AFieldWithAnErrorKeepsItsText) {
  SketchEditor e = open_sketch_editor(mixed(), 0, SketchTool::select);
  select_sketch_entity(e, EntitySelection{EntityKind::rectangle, 1});
  // One field holds an error and the other only typed text. The command refreshes both: the text
  // with the error stays for the user to correct, while the plain one is overwritten with the
  // model's -1.5.
  e.fields[kFieldWidth] = {"4o", "Not a number."};
  e.fields[kFieldX] = {"typed", std::nullopt};
  ASSERT_TRUE(
      apply_sketch_command(e, cmd::ResizeRectangle{1, {-1'500'000, 0}, {40 * kUMm}, {25 * kUMm}}));
  EXPECT_EQ(e.fields[kFieldWidth], (FieldText{"4o", "Not a number."}));
  EXPECT_EQ(e.fields[kFieldHeight], (FieldText{"25", std::nullopt}));
  EXPECT_EQ(e.fields[kFieldX], (FieldText{"-1.5", std::nullopt}));
  // Another entity is another form: the error goes.
  select_sketch_entity(e, EntitySelection{EntityKind::circle, 3});
  // A circle has no width, so this field is emptied; the error protects its text only while the
  // same form and entity are shown.
  EXPECT_EQ(e.fields[kFieldWidth], FieldText{});
  EXPECT_EQ(e.fields[kFieldX], (FieldText{"7", std::nullopt}));
}

TEST(EditorFields, NewEntityFormsKeepWhatWasTyped) {
  SketchEditor e = open_sketch_editor(mixed(), 0, SketchTool::rectangle);
  // Nothing in the model stands behind a new rectangle's fields, so a command and an undo must
  // leave even plain typed text in place, with or without an error.
  e.fields[kFieldX] = {"5", std::nullopt};
  e.fields[kFieldWidth] = {"abc", "Not a number."};
  ASSERT_TRUE(apply_sketch_command(e, cmd::AddCircle{{50 * kMm, 50 * kMm}, 4 * kUMm}));
  ASSERT_TRUE(undo_sketch_edit(e));
  EXPECT_EQ(e.fields[kFieldX], (FieldText{"5", std::nullopt}));
  EXPECT_EQ(e.fields[kFieldWidth], (FieldText{"abc", "Not a number."}));
  // Both forms have X and Y, yet these are emptied as well: a change of form starts all the fields
  // afresh.
  set_sketch_tool(e, SketchTool::circle);
  for (const FieldText& f : e.fields) {
    EXPECT_EQ(f, FieldText{});
  }
}

TEST(EditorFields, EditedComparesTrimmedText) {
  struct Row {
    const char* name;
    SketchTool tool;
    std::string width;
    bool expected;
  };
  // The comparison is between texts, after trimming. " 40 " equals the model's "40", but "40.0"
  // counts as edited although it is the same length. A new-entity form has no model value to
  // differ from, so it is never edited.
  const std::vector<Row> rows = {
      {"padded value", SketchTool::select, " 40 ", false},
      {"same value", SketchTool::select, "40", false},
      {"another value", SketchTool::select, "41", true},
      {"emptied", SketchTool::select, "", true},
      {"same text written differently", SketchTool::select, "40.0", true},
      {"new-entity form", SketchTool::rectangle, "41", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(mixed(), 0, row.tool);
    select_sketch_entity(e, row.tool == SketchTool::select
                                ? std::optional{EntitySelection{EntityKind::rectangle, 1}}
                                : std::nullopt);
    // Written after the selection, because selecting refreshes the fields and would overwrite it.
    e.fields[kFieldWidth].text = row.width;
    EXPECT_EQ(entry_field_edited(e, kFieldWidth), row.expected);
  }
  // A field the form does not use: any text is an edit of the empty value.
  SketchEditor e = open_sketch_editor(mixed(), 0, SketchTool::select);
  select_sketch_entity(e, EntitySelection{EntityKind::rectangle, 1});
  EXPECT_FALSE(entry_field_edited(e, kFieldDiameter));
  e.fields[kFieldDiameter].text = "3";
  EXPECT_TRUE(entry_field_edited(e, kFieldDiameter));
}

// ---------------------------------------------------------------------------------------------

// R1 40 x 20 mm at (40, 0) mm with the relations D2, D3 and D4 (its corner 40 mm right of the
// origin).
PartSketch related() {
  // The rectangle takes 1 and the relations 2, 3 and 4 from the same sequence, in the order they
  // are added. The stepping test walks that order.
  SketchBuilder b;
  b.rectangle(40 * kMm, 0, 40 * kUMm, 20 * kUMm);
  b.relate(Fixed{PointRef::corner_of(1, WhichCorner::sw), Axis::y});
  b.relate(Fixed{PointRef::corner_of(1, WhichCorner::ne), Axis::y});
  b.relate(
      Distance{Axis::x, PointRef::origin(), PointRef::corner_of(1, WhichCorner::sw), 40 * kMm});
  return b.take();
}

TEST(EditorSelection, StepThroughRelations) {
  struct Row {
    const char* name;
    std::optional<EntityId> from;
    bool forward;
    EntityId expected;
  };
  // Stepping wraps at both ends: back from 2 gives 4, and forward from 4 gives 2. Without a
  // selection, or with a number that is not in the list, either direction starts at the first
  // relation.
  const std::vector<Row> rows = {
      {"nothing selected, forward", std::nullopt, true, 2},
      {"nothing selected, back", std::nullopt, false, 2},
      {"back from the first", 2, false, 4},
      {"forward from the last", 4, true, 2},
      {"forward", 2, true, 3},
      {"back", 4, false, 3},
      {"a relation not in the list", 9, false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(related(), 0, SketchTool::select);
    // The relation and the entity are both set by hand, a pair that selecting would not leave,
    // since selecting an entity clears the relation. This also allows the number 9, which the
    // sketch does not have.
    e.selected_relation = row.from;
    e.selection = EntitySelection{EntityKind::rectangle, 1};
    step_relation_selection(e, row.forward);
    EXPECT_EQ(e.selected_relation, row.expected);
    EXPECT_EQ(e.selection, std::nullopt);
    EXPECT_TRUE(e.relations_view);
  }
  // With no relations there is nothing to step to, and the relations view must not open on an
  // empty list.
  SketchEditor none = open_sketch_editor(plate(), 0, SketchTool::select);
  step_relation_selection(none, true);
  EXPECT_EQ(none.selected_relation, std::nullopt);
  EXPECT_FALSE(none.relations_view);
}

TEST(EditorSelection, SelectRelationShowsIt) {
  SketchEditor e = open_sketch_editor(related(), 0, SketchTool::select);
  // Each value is the opposite of what selecting should leave. The error matters most: filling the
  // distance value alone keeps a text with an error, so selecting has to drop the old one before
  // it loads the new relation's 40.
  e.add_relation_open = true;
  e.dimension_box = DimensionBox{};
  e.distance_value.error = "Not a number.";
  select_relation(e, 4);
  EXPECT_TRUE(e.relations_view);
  EXPECT_FALSE(e.add_relation_open);
  EXPECT_TRUE(e.scroll_to_relation);
  EXPECT_EQ(e.dimension_box, std::nullopt);
  EXPECT_EQ(e.distance_value, (FieldText{"40", std::nullopt}));
  // Selecting an entity clears the relation.
  select_sketch_entity(e, EntitySelection{EntityKind::rectangle, 1});
  EXPECT_EQ(e.selected_relation, std::nullopt);
  // None clears the selection and the value but leaves the view.
  select_relation(e, 4);
  // Cleared first, because the earlier selection set it; otherwise the last check could not tell
  // whether selecting none asks for scrolling.
  e.scroll_to_relation = false;
  select_relation(e, std::nullopt);
  EXPECT_EQ(e.distance_value, FieldText{});
  EXPECT_TRUE(e.relations_view);
  EXPECT_FALSE(e.scroll_to_relation);
}

TEST(EditorSelection, DistanceValueText) {
  struct Row {
    const char* name;
    std::int64_t offset;
    FieldText before;
    FieldText expected;
  };
  // The field shows the size of the offset without its sign. The most negative 64-bit value has no
  // positive counterpart in the same type, so it is shown as the largest one,
  // 9,223,372,036,854,775,807 nm, one nanometre less than its true size.
  const std::vector<Row> rows = {
      {"negative offset", -40'000'000, {}, {"40", std::nullopt}},
      {"the most negative offset",
       std::numeric_limits<std::int64_t>::min(),
       {},
       {"9223372036854.775807", std::nullopt}},
      {"fraction", 1'250'000, {"old", std::nullopt}, {"1.25", std::nullopt}},
      {"a text with an error stays", 5, {"4o", "Not a number."}, {"4o", "Not a number."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The relations are appended by hand, so their numbers and the last number have to be kept in
    // step here. The offset need not match the 20 mm between the corners, because the text comes
    // from the relation and not from the geometry.
    PartSketch s = rectangle_sketch({40 * kUMm}, {20 * kUMm});
    s.relations.push_back({2, Distance{Axis::y, PointRef::corner_of(1, WhichCorner::sw),
                                       PointRef::corner_of(1, WhichCorner::nw), row.offset}});
    s.relations.push_back({3, Fixed{PointRef::corner_of(1, WhichCorner::sw), Axis::x}});
    s.last_id = 3;
    SketchEditor e = open_sketch_editor(s, 0, SketchTool::select);
    // Set directly, since selecting the relation would replace the text and error that the row
    // wants to start from.
    e.selected_relation = 2;
    e.distance_value = row.before;
    load_distance_value(e);
    EXPECT_EQ(e.distance_value, row.expected);
    // A relation that is no distance shows nothing.
    e.distance_value = {};
    e.selected_relation = 3;
    load_distance_value(e);
    EXPECT_EQ(e.distance_value, FieldText{});
  }
}

TEST(EditorSelection, ChoosingATool) {
  struct Row {
    const char* name;
    SketchTool from;
    SketchTool to;
    bool view_before;
    bool view_after;
    bool selection_kept;
  };
  using T = SketchTool;
  // The drawing tools close the relations view and the relation tools open it, while Smart
  // Dimension and Select leave it as it is. The selection survives only a return to Select or
  // choosing the tool that is already active.
  const std::vector<Row> rows = {
      {"line clears the relations view", T::select, T::line, true, false, false},
      {"rectangle clears it", T::horizontal, T::rectangle, true, false, false},
      {"circle clears it", T::select, T::circle, true, false, false},
      {"horizontal sets it", T::select, T::horizontal, false, true, false},
      {"vertical sets it", T::line, T::vertical, false, true, false},
      {"fix sets it", T::line, T::fix, false, true, false},
      {"smart dimension leaves it", T::horizontal, T::smart_dimension, true, true, false},
      {"back to select keeps the selection and view", T::horizontal, T::select, true, true, true},
      {"back to select keeps a closed view", T::line, T::select, false, false, true},
      {"the same tool keeps everything", T::line, T::line, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(mixed(), 0, row.from);
    e.selection = EntitySelection{EntityKind::circle, 3};
    e.relations_view = row.view_before;
    e.pending = pending::RectangleCorner{{1, 1}};
    e.picked_points = {PointRef::origin()};
    e.pending_dimension = std::pair{PointRef::origin(), PointRef::point(2)};
    e.dimension_box = DimensionBox{};
    set_sketch_tool(e, row.to);
    EXPECT_EQ(e.tool, row.to);
    EXPECT_EQ(e.relations_view, row.view_after);
    EXPECT_EQ(e.selection.has_value(), row.selection_kept);
    // Unfinished input belongs to the tool that began it, so any real change of tool drops it,
    // even when the selection is kept. Choosing the active tool again must not lose a
    // half-finished click sequence.
    const bool changed = row.from != row.to;
    EXPECT_EQ(std::holds_alternative<pending::Idle>(e.pending), changed);
    EXPECT_EQ(e.picked_points.empty(), changed);
    EXPECT_EQ(e.pending_dimension.has_value(), !changed);
    EXPECT_EQ(e.dimension_box.has_value(), !changed);
    EXPECT_EQ(e.last_entry_form, entry_form(e));
  }
}

TEST(EditorSelection, CancelPendingInput) {
  SketchEditor e = open_sketch_editor(plate(), 0, SketchTool::circle);
  // False tells the caller that there was nothing to cancel; the circle tool is active but no
  // centre has been clicked yet.
  EXPECT_FALSE(cancel_pending_input(e));
  e.pending = pending::CircleCentre{{3, 4}};
  EXPECT_TRUE(cancel_pending_input(e));
  EXPECT_EQ(e.pending, PendingInput{pending::Idle{}});
}

TEST(EditorSelection, DeletingAndResizing) {
  SketchEditor e = open_sketch_editor(mixed(), 0, SketchTool::select);
  EXPECT_EQ(error_text(delete_selected_entity(e)), "Nothing is selected to delete.");
  EXPECT_EQ(e.notice, "Nothing is selected to delete.");
  EXPECT_TRUE(e.undo.empty());

  select_sketch_entity(e, EntitySelection{EntityKind::circle, 3});
  EXPECT_EQ(error_text(delete_selected_entity(e)), "accepted: Delete C3");
  EXPECT_EQ(e.selection, std::nullopt);
  EXPECT_EQ(find_entity(e.sketch, 3), nullptr);
  // With C3 deleted and nothing selected, Select falls back to the sketch's only rectangle, so the
  // fields now stand for R1.
  EXPECT_EQ(e.last_entry_form, (ShownForm{EntryForm::rectangle, 1}));

  // Only the height is given. The width of 40 mm and the corner at (-1.5, 0) mm are read from the
  // sketch and passed on unchanged, as the label shows.
  EXPECT_EQ(error_text(set_rectangle_side(e, 1, RectangleSide::height, {30 * kUMm})),
            "accepted: Rectangle R1 to 40 × 30 mm at (-1.5, 0) mm");
  EXPECT_EQ(error_text(set_rectangle_side(e, 7, RectangleSide::width, {30 * kUMm})),
            "Entity 7 no longer exists.");
  EXPECT_EQ(e.notice, "Entity 7 no longer exists.");
  // Number 2 does exist, but it is a point. A number that is no rectangle is answered in the same
  // way as one that is gone.
  EXPECT_EQ(error_text(set_rectangle_side(e, 2, RectangleSide::width, {30 * kUMm})),
            "Entity 2 no longer exists.");
}

TEST(EditorSelection, RelationEdits) {
  SketchEditor e = open_sketch_editor(related(), 0, SketchTool::select);
  select_relation(e, 4);
  // The origin end of D4 cannot move, so R1 follows to 30 mm. The value field is refreshed from
  // the relation afterwards.
  EXPECT_EQ(set_distance_value(e, 4, {30 * kUMm}), "D4 40 to 30 mm");
  EXPECT_EQ(e.distance_value.text, "30");
  // These calls answer none when refused, so the sentence can only be read from the notice.
  EXPECT_EQ(set_distance_value(e, 9, {30 * kUMm}), std::nullopt);
  EXPECT_EQ(e.notice, "D9 is not a relation of this sketch.");
  const auto removed = delete_relation(e, 4);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(e.selected_relation, std::nullopt);
  EXPECT_EQ(e.distance_value, FieldText{});
  EXPECT_EQ(e.sketch.relations.size(), 2U);
}

// "accepted", an acceptance's notice or a refusal's sentence.
std::string verdict_text(const OutlineVerdict& verdict) {
  if (!verdict) {
    return solver_refusal_text(verdict.error());
  }
  return verdict->value_or("accepted");
}

TEST(SketchEditor, KeepsTheLastEditsAndRefusesUndoPastThem) {
  SketchEditor e = open_sketch_editor(plate(), 2, SketchTool::select);
  // Five more than the bound. Each edit stores the sketch before it, so the list would run from
  // the opened sketch to after[edits - 2]. Dropping the five oldest, the opened sketch and
  // after[0] to after[3], leaves after[4] in front.
  const std::size_t edits = kMaxUndoSteps + 5;
  std::vector<PartSketch> after;  // the sketch after each edit
  for (std::size_t i = 0; i < edits; ++i) {
    // The diameter grows by 0.01 mm each time, starting at 0.1 mm. Every edit therefore really
    // changes the sketch; an equal one would add no snapshot and spoil the count.
    ASSERT_TRUE(
        apply_sketch_command(e, cmd::ResizeCircle{2, {20 * kMm, 10 * kMm}, (10 + i) * kUMm / 100})
            .has_value());
    after.push_back(e.sketch);
  }
  ASSERT_EQ(e.undo.size(), kMaxUndoSteps);
  EXPECT_TRUE(e.undo_dropped);
  // The oldest kept snapshot is the sketch after the sixth edit: the opened sketch and the
  // first five edits' results dropped out.
  EXPECT_EQ(e.undo.front(), after[edits - kMaxUndoSteps - 1]);
  for (std::size_t i = 0; i < kMaxUndoSteps; ++i) {
    ASSERT_TRUE(undo_sketch_edit(e));
  }
  EXPECT_EQ(e.sketch, after[edits - kMaxUndoSteps - 1]);
  // The list is used up, but the sketch is still not the opened one. The step is refused and the
  // sketch stays at the oldest one kept.
  EXPECT_FALSE(undo_sketch_edit(e));
  EXPECT_EQ(e.sketch, after[edits - kMaxUndoSteps - 1]);
  EXPECT_EQ(undo_bound_text(), "Nothing more to undo: only the last 200 edits are kept.");
  // Redo still walks forward to the last edit.
  for (std::size_t i = 0; i < kMaxUndoSteps; ++i) {
    ASSERT_TRUE(redo_sketch_edit(e));
  }
  EXPECT_EQ(e.sketch, after.back());
}

TEST(SketchEditor, TheGuardStillJudgesAgainstAnOutlineWhoseSnapshotWasDropped) {
  // Opened with C2 beside R1 (no outline), then C2 moved into R1 (R1 the outline), then
  // C2 moved out again and about beside R1 until that snapshot is dropped.
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  b.circle(100 * kMm, 10 * kMm, 10 * kUMm);
  SketchEditor e = open_sketch_editor(b.take(), 2, SketchTool::select);
  ASSERT_TRUE(apply_sketch_command(e, cmd::ResizeCircle{2, {20 * kMm, 10 * kMm}, 10 * kUMm}));
  // Together with the first edit this makes three snapshots more than the bound. The one with C2
  // inside R1 is the second oldest, so it is among those dropped.
  for (std::size_t i = 0; i < kMaxUndoSteps + 2; ++i) {
    // Runs from 100 to 149 mm and starts over. Neighbouring moves always differ, also at the wrap
    // from 149 to 100, so each adds a snapshot, and C2 with its 5 mm radius stays clear of R1,
    // which ends at 40 mm.
    const std::int64_t x = 100 + static_cast<std::int64_t>(i % 50);
    ASSERT_TRUE(apply_sketch_command(e, cmd::ResizeCircle{2, {x * kMm, 10 * kMm}, 10 * kUMm}));
  }
  ASSERT_TRUE(e.undo_dropped);
  // C2 grown around R1 would make R1 a hole of the outline R1 had.
  const auto grown = apply_sketch_command(e, cmd::ResizeCircle{2, {20 * kMm, 10 * kMm}, 300 * kUMm});
  EXPECT_EQ(error_text(grown),
            "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. "
            "Resize R1 first, or delete and redraw.");
}

TEST(SketchEditor, TheGuardAnswersAsTheUnboundedWalkOverRandomSequences) {
  for (const std::uint32_t seed : {7U, 8U, 9U}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto pick = [&](std::int64_t lo, std::int64_t hi) {
      return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
    };
    // Most recent first, as the editor expects. These sketches go both into the editor's trail and
    // into the full walk below, so both judge from the same past.
    const std::vector<PartSketch> history = {plate(), PartSketch{}};
    SketchEditor e =
        with_history_sketches(open_sketch_editor(plate(), 2, SketchTool::select), history);
    // Every snapshot ever kept, as the editor kept them before the bound.
    std::vector<PartSketch> undo;
    std::vector<PartSketch> redo;
    for (int step = 0; step < 600; ++step) {
      // Undo is 10 and redo is 11, each about one step in twelve, so the edits outnumber them and
      // the undo list can outgrow its bound.
      const std::int64_t action = pick(0, 11);
      if (action == 10) {
        // The full lists follow only when the editor really stepped. When the editor has used up
        // its bounded list, the full one may still hold older sketches, and those must stay for
        // the guard to read.
        if (undo_sketch_edit(e)) {
          redo.push_back(e.redo.back());
          undo.pop_back();
        }
        continue;
      }
      if (action == 11) {
        if (redo_sketch_edit(e)) {
          undo.push_back(e.undo.back());
          redo.pop_back();
        }
        continue;
      }
      // The newest entity is the target, so the circle and rectangle resizes are often given the
      // wrong kind; those commands fail and are skipped further down.
      const EntityId some = e.sketch.entities.empty() ? 1 : e.sketch.entities.back().id;
      SketchCommand command = cmd::ResizeCircle{
          some, {pick(-60, 60) * kMm, pick(-5, 5) * kMm}, static_cast<std::uint64_t>(pick(1, 90)) * kUMm};
      if (action == 1) {
        command = cmd::ResizeRectangle{some,
                                       {pick(-60, 0) * kMm, pick(-30, 0) * kMm},
                                       {static_cast<std::uint64_t>(pick(1, 120)) * kUMm},
                                       {static_cast<std::uint64_t>(pick(1, 60)) * kUMm}};
      } else if (action == 2 && e.sketch.entities.size() < 4) {
        command = cmd::AddCircle{{pick(-60, 60) * kMm, pick(-5, 5) * kMm},
                                 static_cast<std::uint64_t>(pick(1, 30)) * kUMm};
      } else if (action == 3 && e.sketch.entities.size() > 1) {
        command = cmd::DeleteEntities{{some}};
      }
      // Applies the command to the sketch alone, without the guard, to get the candidate that both
      // walks are to judge. A command that fails by itself never reaches the guard and says
      // nothing about it.
      const auto applied = apply_command_to_sketch(e.sketch, command, e.entity_number_floor);
      if (!applied) {
        continue;
      }
      const std::string unbounded = verdict_text(resolve_outline_in_editor(
          applied->sketch, e.sketch, undo, e.opened_sketch, e.history_sketches));
      // The trail holds a condensed past and the full walk reads every snapshot; the two have to
      // agree word for word, including a notice given on acceptance. This is asked before the
      // command is applied, while both still describe the same past.
      EXPECT_EQ(verdict_text(e.trail.resolve(applied->sketch, false)), unbounded);
      const PartSketch before = e.sketch;
      const auto label = apply_sketch_command(e, command);
      // The editor must act on the same verdict: a text that begins with "Refused" means that the
      // command returns no label.
      EXPECT_EQ(label.has_value(), unbounded.starts_with("Refused") ? false : true);
      // Mirrors the editor's own rule: a snapshot is added and redo emptied only when the sketch
      // has changed.
      if (label && e.sketch != before) {
        undo.push_back(before);
        redo.clear();
      }
    }
    // Guards the test itself. If the full list were no longer than the bounded one at the end, the
    // run might never have judged against a dropped snapshot, and the agreement above would prove
    // little.
    EXPECT_GT(undo.size(), e.undo.size()) << "the bound never dropped a snapshot";
  }
}

}  // namespace
}  // namespace hv::sketch
