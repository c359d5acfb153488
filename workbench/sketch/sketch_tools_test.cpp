/*
 * Drives the sketch tools through small scripted sketches and checks labels, notices, field errors
 * and the resulting entities to the nanometre. A typical case builds a sketch with
 * `SketchBuilder`, opens a `SketchEditor` on it, sets the tool, selection or typed text, runs an
 * operation and compares what the editor then holds. The editor is the shared state: pending
 * input, the line chain, picked points and field texts carry from one call to the next, so the
 * order of calls within a case matters. The snapping cases work on a sketch and a projection
 * without an editor, and the builder cases at the end work on sketches directly. Entity numbers in
 * the expectations follow from the order in which the entities were added.
 */
#include "workbench/sketch/sketch_tools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;

// Nanometres per millimetre, once signed for coordinates and once unsigned for lengths and
// diameters. Keeping the two apart avoids narrowing errors in the braced initialisers and
// mixed-sign arithmetic with negative coordinates.
constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

// A target that hit no entity. The last member is the kind, and the tests below pin its values: 0
// a point, 1 a rectangle corner, 2 the origin, 3 the grid, 4 a free or typed position.
SnapTarget free_at(std::int64_t x_nm, std::int64_t y_nm) { return {false, 0, x_nm, y_nm, 4}; }
SnapTarget free_mm(std::int64_t x, std::int64_t y) { return free_at(x * kMm, y * kMm); }
// A target that hit point `p`. The position is taken as given and not looked up, so the caller
// must pass the point's real coordinates in millimetres.
SnapTarget on_point(EntityId p, std::int64_t x, std::int64_t y) {
  return {true, p, x * kMm, y * kMm, 0};
}

// "" for none, else the label.
std::string shown(const std::optional<std::string>& label) { return label.value_or(""); }

// Plays a list of clicks into an empty sketch and compares the label after each click, then the
// notice, the pending input and the entity count after the last one. A first click that only
// starts a shape and a refused click both give an empty label; the notice and the pending input
// tell them apart.
TEST(DrawingClicks, ScriptedTargets) {
  struct Row {
    const char* name;
    SketchTool tool;
    std::vector<SnapTarget> clicks;
    std::vector<std::string> results;
    std::optional<std::string> notice;
    PendingInput pending;
    std::size_t entities;
  };
  // In the closed chain the second click adds P1, P2 and L3, the third P4 and L5, and the last
  // click hits P1, so it adds L6 alone: six entities. A refused rectangle drops its first corner,
  // while a click out of range keeps it. A circle's diameter is twice the distance clicked,
  // brought to a whole millimetre on a grid target: 0.4 mm gives 0.8, shown as 1 mm on the grid
  // and 0.8 mm when free. From (1, 1) to (4, 5) the offsets 3 and 4 give radius 5 and Ø 10 mm.
  const std::vector<Row> rows = {
      {"a line chain closed on its first point",
       SketchTool::line,
       {free_mm(0, 0), free_mm(10, 0), free_mm(10, 10), on_point(1, 0, 0)},
       {"", "Line L3 from (0, 0) mm to (10, 0) mm", "Line L5 from (10, 0) mm to (10, 10) mm",
        "Line L6 from (10, 10) mm to (0, 0) mm"},
       std::nullopt,
       pending::Idle{},
       6},
      {"a line click at the last click's position",
       SketchTool::line,
       {free_mm(0, 0), free_mm(0, 0)},
       {"", ""},
       std::nullopt,
       pending::LineFromPosition{{0, 0}},
       0},
      {"a chain continues from the new line's end",
       SketchTool::line,
       {free_mm(0, 0), free_mm(5, 0)},
       {"", "Line L3 from (0, 0) mm to (5, 0) mm"},
       std::nullopt,
       pending::LineFromPoint{2},
       3},
      {"rectangle corners with the same x",
       SketchTool::rectangle,
       {free_mm(5, 0), free_mm(5, 10)},
       {"", ""},
       "No rectangle: its two corners must differ in X and in Y (Must be greater than 0 mm.)",
       pending::Idle{},
       0},
      {"rectangle corners with the same y",
       SketchTool::rectangle,
       {free_mm(0, 3), free_mm(5, 3)},
       {"", ""},
       "No rectangle: its two corners must differ in X and in Y (Must be greater than 0 mm.)",
       pending::Idle{},
       0},
      {"a side above the largest length",
       SketchTool::rectangle,
       {free_at(-kMaxCoordinate, 0), free_at(kMaxCoordinate, 5 * kMm)},
       {"", ""},
       "No rectangle: its two corners must differ in X and in Y (Too large. The maximum is "
       "1,000,000 mm.)",
       pending::Idle{},
       0},
      {"a rectangle from its far corner",
       SketchTool::rectangle,
       {free_mm(10, 5), free_mm(0, 0)},
       {"", "Rectangle R1 10 × 5 mm at (0, 0) mm"},
       std::nullopt,
       pending::Idle{},
       1},
      {"a click at the coordinate limit",
       SketchTool::rectangle,
       {free_at(kMaxCoordinate, 0)},
       {""},
       std::nullopt,
       pending::RectangleCorner{{kMaxCoordinate, 0}},
       0},
      {"a click beyond the coordinate limit",
       SketchTool::rectangle,
       {free_mm(0, 0), free_at(kMaxCoordinate + 1, 5)},
       {"", ""},
       "Out of range: coordinates are limited to ±1,000,000 mm.",
       pending::RectangleCorner{{0, 0}},
       0},
      {"a circle on a grid target 0.4 mm from its centre",
       SketchTool::circle,
       {free_mm(0, 0), SnapTarget{false, 0, 400'000, 0, 3}},
       {"", "Circle C1 Ø 1 mm at (0, 0) mm"},
       std::nullopt,
       pending::Idle{},
       1},
      {"a circle on a free target 0.4 mm from its centre",
       SketchTool::circle,
       {free_mm(0, 0), free_at(400'000, 0)},
       {"", "Circle C1 Ø 0.8 mm at (0, 0) mm"},
       std::nullopt,
       pending::Idle{},
       1},
      {"a circle on a grid target 3 mm by 4 mm away",
       SketchTool::circle,
       {free_mm(1, 1), SnapTarget{false, 0, 4 * kMm, 5 * kMm, 3}},
       {"", "Circle C1 Ø 10 mm at (1, 1) mm"},
       std::nullopt,
       pending::Idle{},
       1},
      {"the select tool draws nothing",
       SketchTool::select,
       {free_mm(0, 0), free_mm(5, 5)},
       {"", ""},
       std::nullopt,
       pending::Idle{},
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new editor for each row, so no pending corner or chain leaks from the row before; within a
    // row the clicks share it on purpose.
    SketchEditor e = open_sketch_editor(PartSketch{}, 0, row.tool);
    ASSERT_EQ(row.clicks.size(), row.results.size());
    for (std::size_t i = 0; i < row.clicks.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(shown(apply_drawing_click(e, row.clicks[i])), row.results[i]);
    }
    EXPECT_EQ(e.notice, row.notice);
    EXPECT_EQ(e.pending, row.pending);
    EXPECT_EQ(e.sketch.entities.size(), row.entities);
  }
}

// Checks the stored diameter, since a label is text and could hide a difference of nanometres. The
// second click is 0.4 mm above the centre: kind 3 must store exactly 1'000'000 nm and kind 4
// exactly 800'000 nm.
TEST(DrawingClicks, TwoClickDiametersAreExact) {
  for (const auto& [kind, diameter] :
       {std::pair{std::uint8_t{3}, std::uint64_t{1'000'000}}, {std::uint8_t{4}, 800'000}}) {
    SCOPED_TRACE(kind);
    SketchEditor e = open_sketch_editor(PartSketch{}, 0, SketchTool::circle);
    (void)apply_drawing_click(e, free_mm(0, 0));
    ASSERT_TRUE(apply_drawing_click(e, SnapTarget{false, 0, 0, 400'000, kind}));
    EXPECT_EQ(std::get<Circle>(e.sketch.entities.front().shape).diameter, diameter);
  }
}

TEST(DrawingClicks, LineChainKeepsItsFirstPoint) {
  SketchBuilder b;
  const EntityId p1 = b.point(0, 0);
  SketchEditor e = open_sketch_editor(b.take(), 0, SketchTool::line);
  (void)apply_drawing_click(e, on_point(p1, 0, 0));
  // Because the click hit an existing point, the pending input refers to that point by number. A
  // click on empty space would hold a bare position and add its point together with the line.
  EXPECT_EQ(e.pending, (PendingInput{pending::LineFromPoint{p1}}));
  EXPECT_EQ(e.chain, (LineChain{true, p1, {0, 0}}));
  ASSERT_TRUE(apply_drawing_click(e, free_mm(3, 0)));
  // The chain's point stays P1 while its last click moves on to (3, 0) mm. That remembered first
  // point is separate from the pending one, which has moved to the new line's end.
  EXPECT_EQ(e.chain, (LineChain{true, p1, {3 * kMm, 0}}));
  // A refused line keeps the chain pending: the point at the far end is loose, the line to
  // the first point would have no length.
  e.pending = pending::LineFromPoint{p1};
  // Moves the last click away from (0, 0). A line click at the last click's position is ignored
  // without a notice, so with equal positions the refusal expected below would not appear.
  e.chain.last_click = {7, 7};
  EXPECT_EQ(apply_drawing_click(e, on_point(p1, 0, 0)), std::nullopt);
  EXPECT_EQ(e.notice, "A line needs two different end points.");
  EXPECT_EQ(e.pending, (PendingInput{pending::LineFromPoint{p1}}));
}

// ---------------------------------------------------------------------------------------------

ScreenPoint identity(double x_mm, double y_mm) {
  // One pixel per millimetre, so the 8 px reach is 8 mm in the rows below and distances can be
  // read straight from the coordinates.
  return {static_cast<float>(x_mm), static_cast<float>(y_mm)};
}

// Checks the order in which snapping looks for a target: candidates in reach, then the origin,
// then the grid or the free position. The screen pointer can be set apart from the sketch
// position, which puts candidates and origin out of reach without changing the position to be
// rounded.
TEST(PointerSnap, OnePixelPerMillimetre) {
  struct Row {
    const char* name;
    PartSketch sketch;
    double x_mm;
    double y_mm;
    std::optional<ScreenPoint> screen;  // the pointer's own position when none
    bool grid;
    std::optional<EntityId> held;
    SnapTarget expected;
  };
  // C1's centre (0, 10) and P2 (10, 0) are both about 7.07 px from (5, 5). The circle has the
  // smaller number, so P2 can win only if the class is compared before the number.
  SketchBuilder centre_first;  // C1 and P2 as far from (5, 5)
  centre_first.circle(0, 10 * kMm, 4 * kUMm);
  centre_first.point(10 * kMm, 0);
  // The same two places, now both points: with distance and class equal, number 1 wins.
  SketchBuilder two_points;
  two_points.point(10 * kMm, 0);
  two_points.point(0, 10 * kMm);
  // From x = 100 this point is exactly 8 px away and must still be hit, so the reach includes its
  // limit. The next sketch puts the point 9 px away, where the grid takes over.
  SketchBuilder at_108;
  at_108.point(108 * kMm, 0);
  SketchBuilder at_109;
  at_109.point(109 * kMm, 0);
  // From (1, 1) the corner (3, 3) is about 2.83 px away and the origin about 1.41 px. The corner
  // still wins, because the origin is tried only when no candidate is in reach.
  SketchBuilder corner_near_origin;
  corner_near_origin.rectangle(3 * kMm, 3 * kMm, 10 * kUMm, 10 * kUMm);
  // P1 is the held point and P2 lies 1 mm beside it. With the pointer on P1 the snap must pass
  // over it and take P2, otherwise a dragged point would keep snapping to itself.
  SketchBuilder held_pair;
  held_pair.point(100 * kMm, 0);
  held_pair.point(101 * kMm, 0);
  // Serves the row where the grid rounds 20.3 to 20, exactly where P1 lies. The target then
  // reports a hit on P1 with kind 0, although the pointer itself is far out of reach.
  SketchBuilder at_20;
  at_20.point(20 * kMm, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Halves round away from zero on the grid, so -3.5 becomes -4. A free position rounds to the
  // nanometre: 12.3456789 mm is 12'345'678.9 nm and becomes 12'345'679. At 3'000'000 mm the
  // position would be 3e12 nm and is clamped to 2e12. In "the held point is never hit" the grid
  // lands on held P1 and must stay a plain grid target. The rows with a value that is not a number
  // place the pointer at (500, 500), so the origin is out of reach and the fallback kinds 3 and 4
  // show.
  const std::vector<Row> rows = {
      {"a point beats a centre at the same distance",
       centre_first.sketch(),
       5,
       5,
       std::nullopt,
       false,
       std::nullopt,
       {true, 2, 10 * kMm, 0, 0}},
      {"of two points the smaller number",
       two_points.sketch(),
       5,
       5,
       std::nullopt,
       false,
       std::nullopt,
       {true, 1, 10 * kMm, 0, 0}},
      {"a candidate 8 mm away",
       at_108.sketch(),
       100,
       0,
       std::nullopt,
       true,
       std::nullopt,
       {true, 1, 108 * kMm, 0, 0}},
      {"a candidate 9 mm away",
       at_109.sketch(),
       100,
       0,
       std::nullopt,
       true,
       std::nullopt,
       {false, 0, 100 * kMm, 0, 3}},
      {"a corner beats the nearer origin",
       corner_near_origin.sketch(),
       1,
       1,
       std::nullopt,
       false,
       std::nullopt,
       {false, 0, 3 * kMm, 3 * kMm, 1}},
      {"the origin", PartSketch{}, 1, 1, std::nullopt, true, std::nullopt, {false, 0, 0, 0, 2}},
      {"the held point is skipped",
       held_pair.sketch(),
       100,
       0,
       std::nullopt,
       false,
       1,
       {true, 2, 101 * kMm, 0, 0}},
      {"the held point is never hit",
       held_pair.sketch(),
       100.2,
       0,
       ScreenPoint{500, 500},
       true,
       1,
       {false, 0, 100 * kMm, 0, 3}},
      {"grid",
       PartSketch{},
       12.4,
       -3.5,
       std::nullopt,
       true,
       std::nullopt,
       {false, 0, 12'000'000, -4'000'000, 3}},
      {"free",
       PartSketch{},
       12.3456789,
       20,
       std::nullopt,
       false,
       std::nullopt,
       {false, 0, 12'345'679, 20 * kMm, 4}},
      {"a grid position exactly on a point",
       at_20.sketch(),
       20.3,
       0,
       ScreenPoint{500, 500},
       true,
       std::nullopt,
       {true, 1, 20 * kMm, 0, 0}},
      {"free far out",
       PartSketch{},
       3'000'000,
       0,
       std::nullopt,
       false,
       std::nullopt,
       {false, 0, 2'000'000'000'000, 0, 4}},
      {"grid far out",
       PartSketch{},
       1e13,
       -1e13,
       std::nullopt,
       true,
       std::nullopt,
       {false, 0, 2'000'000'000'000, -2'000'000'000'000, 3}},
      {"not a number",
       PartSketch{},
       nan,
       nan,
       ScreenPoint{500, 500},
       false,
       std::nullopt,
       {false, 0, 0, 0, 4}},
      {"not a number on the grid",
       PartSketch{},
       nan,
       3,
       ScreenPoint{500, 500},
       true,
       std::nullopt,
       {false, 0, 0, 3 * kMm, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without a screen position of its own, a row's pointer is where `identity` projects its
    // sketch position, so both describe the same place.
    const ScreenPoint pointer = row.screen.value_or(
        ScreenPoint{static_cast<float>(row.x_mm), static_cast<float>(row.y_mm)});
    EXPECT_EQ(snap_pointer_to_sketch(row.sketch, row.x_mm, row.y_mm, pointer, identity, row.grid,
                                     row.held),
              row.expected);
  }
}

// Snapping clamps at 2e12 nm, twice the limit a click accepts. A pointer far outside therefore
// yields a target that is still out of range, and the click refuses it instead of quietly placing
// a point on the limit.
TEST(PointerSnap, FarTargetIsRefusedByTheClick) {
  const SnapTarget far =
      snap_pointer_to_sketch(PartSketch{}, 3'000'000, 0, {3'000'000, 0}, identity, false, {});
  SketchEditor e = open_sketch_editor(PartSketch{}, 0, SketchTool::line);
  EXPECT_EQ(apply_drawing_click(e, far), std::nullopt);
  EXPECT_EQ(e.notice, "Out of range: coordinates are limited to ±1,000,000 mm.");
  EXPECT_EQ(e.pending, PendingInput{pending::Idle{}});
}

TEST(PointerSnap, CandidatesLeaveOutCornersBeyondTheLimit) {
  SketchBuilder b;
  b.rectangle(kMaxCoordinate - 5, 0, 10, 10);  // its east corners lie beyond the limit
  b.circle(0, 0, 4 * kUMm);
  const std::vector<SnapCandidate> candidates = snap_candidates(b.sketch());
  // The rectangle gives its two west corners, lower then upper, and the circle its centre. The
  // east corners would lie at the limit plus 5 nm and are left out one by one; the rest of the
  // rectangle stays usable.
  ASSERT_EQ(candidates.size(), 3U);
  EXPECT_EQ(candidates[0].at, (Position{kMaxCoordinate - 5, 0}));
  EXPECT_EQ(candidates[1].at, (Position{kMaxCoordinate - 5, 10}));
  EXPECT_EQ(candidates[2].kind, SnapClass::centre);
}

// ---------------------------------------------------------------------------------------------

void type(SketchEditor& e, std::size_t field, std::string text) {
  // Replaces the text alone. An error already in the field stays, so a test can see whether a
  // commit sets or clears it.
  e.fields[field].text = std::move(text);
}

// The form of Smart Dimension follows the sketch: with nothing drawn, Width and Height describe a
// new rectangle, and once there is one rectangle they resize it. The same two fields thus lead to
// two different commands in this test.
TEST(TypedEntry, SmartDimensionOnAnEmptySketchAddsARectangle) {
  SketchEditor e = open_sketch_editor(PartSketch{}, 0, SketchTool::smart_dimension);
  type(e, kFieldWidth, "40");
  type(e, kFieldHeight, "20");
  EXPECT_EQ(shown(commit_typed_entry(e, kFieldWidth)), "Rectangle R1 40 × 20 mm at (0, 0) mm");
  // Now the one rectangle's height alone.
  type(e, kFieldHeight, "30");
  // Not a length, so reading it would put a sentence in Width's error and stop the commit. The
  // commit from Height succeeds, and the rectangle keeps its width of 40 mm.
  type(e, kFieldWidth, "not read");
  EXPECT_EQ(shown(commit_typed_entry(e, kFieldHeight)), "Rectangle R1 to 40 × 30 mm at (0, 0) mm");
  EXPECT_EQ(e.fields[kFieldWidth].error, std::nullopt);
}

TEST(TypedEntry, CircleCentreThenDiameter) {
  SketchEditor e = open_sketch_editor(PartSketch{}, 0, SketchTool::circle);
  type(e, kFieldX, "5");
  type(e, kFieldY, "-6");
  type(e, kFieldDiameter, "10");
  // With no centre pending, Enter in X only places the centre, even though a diameter is already
  // typed. No command runs, hence no label and no entity.
  EXPECT_EQ(commit_typed_entry(e, kFieldX), std::nullopt);
  EXPECT_EQ(e.pending, (PendingInput{pending::CircleCentre{{5 * kMm, -6 * kMm}}}));
  EXPECT_TRUE(e.sketch.entities.empty());
  // With a centre pending, Enter in X adds the circle at the typed position.
  type(e, kFieldX, "7");
  EXPECT_EQ(shown(commit_typed_entry(e, kFieldX)), "Circle C1 Ø 10 mm at (7, -6) mm");
  EXPECT_EQ(e.pending, PendingInput{pending::Idle{}});
}

// Covers refusals field by field and two successes. P1 is in the sketch from the start, which is
// why the new rectangle is R2 and why a refusal must leave exactly one entity.
TEST(TypedEntry, FormsAndFieldErrors) {
  struct Row {
    const char* name;
    SketchTool tool;
    std::optional<EntitySelection> selection;
    std::array<std::string, 5> typed;  // X, Y, Width, Height, Diameter
    std::size_t enter;
    std::string result;
    std::array<std::optional<std::string>, 5> errors;
  };
  const std::optional<std::string> none;
  const std::string x_range =
      "Out of range: from -1,000,000 to 1,000,000 mm (the worker's coordinate limit).";
  // The rows sit just beyond the limits: 1000001 mm is 1 mm past the coordinate range, 0.01 mm is
  // half the smallest diameter, and 1.0000001 has seven decimals where six reach a nanometre. " 2
  // mm" shows that spaces and the unit are accepted around a number.
  const std::vector<Row> rows = {
      {"X out of range",
       SketchTool::rectangle,
       std::nullopt,
       {"1000001", "0", "1", "1", ""},
       kFieldX,
       "",
       {x_range, none, none, none, none}},
      {"the first failing field stops the commit",
       SketchTool::rectangle,
       std::nullopt,
       {"1000001", "0", "abc", "1", ""},
       kFieldX,
       "",
       {x_range, none, none, none, none}},
      {"a diameter below the smallest",
       SketchTool::circle,
       std::nullopt,
       {"0", "0", "", "", "0.01"},
       kFieldDiameter,
       "",
       {none, none, none, none,
        "Out of range: from 0.02 to 2,000,000 mm (the worker's smallest diameter and its "
        "coordinate limit)."}},
      {"a width finer than a nanometre",
       SketchTool::rectangle,
       std::nullopt,
       {"0", "0", "1.0000001", "1", ""},
       kFieldWidth,
       "",
       {none, none, "At most six decimals (1 nm). Finer values are refused, not rounded.", none,
        none}},
      {"a new rectangle",
       SketchTool::rectangle,
       std::nullopt,
       {"-1.5", "2", "3", "4", ""},
       kFieldHeight,
       "Rectangle R2 3 × 4 mm at (-1.5, 2) mm",
       {}},
      {"move the selected point",
       SketchTool::select,
       EntitySelection{EntityKind::point, 1},
       {"1", " 2 mm", "", "", ""},
       kFieldY,
       "Move P1 to (1, 2) mm",
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchBuilder b;
    b.point(0, 0);
    SketchEditor e = open_sketch_editor(b.take(), 0, row.tool);
    select_sketch_entity(e, row.selection);
    for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
      type(e, i, row.typed[i]);
      // An old sentence in the field makes sure that the expected one was written by this commit.
      e.fields[i].error = "an old error";
    }
    EXPECT_EQ(shown(commit_typed_entry(e, row.enter)), row.result);
    if (row.result.empty()) {
      for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
        SCOPED_TRACE(i);
        // A field is compared only where the row gives a sentence; an entry of none leaves that
        // field's error open.
        if (row.errors[i]) {
          EXPECT_EQ(e.fields[i].error, row.errors[i]);
        }
      }
      EXPECT_EQ(e.sketch.entities.size(), 1U);
    }
  }
}

// Placing a first point for a line also rewrites X and Y in their shortest form, " 1.50 " to "1.5"
// and "2mm" to "2". The second Enter then adds P1, P2 and L3, and it comes from X instead of Y, as
// either field commits the position.
TEST(TypedEntry, NextPointRewritesTheFields) {
  SketchEditor e = open_sketch_editor(PartSketch{}, 0, SketchTool::line);
  type(e, kFieldX, " 1.50 ");
  type(e, kFieldY, "2mm");
  EXPECT_EQ(commit_typed_entry(e, kFieldY), std::nullopt);
  EXPECT_EQ(e.pending, (PendingInput{pending::LineFromPosition{{1'500'000, 2 * kMm}}}));
  EXPECT_EQ(e.fields[kFieldX], (FieldText{"1.5", std::nullopt}));
  EXPECT_EQ(e.fields[kFieldY], (FieldText{"2", std::nullopt}));
  type(e, kFieldX, "1.5");
  type(e, kFieldY, "0");
  EXPECT_EQ(shown(commit_typed_entry(e, kFieldX)), "Line L3 from (1.5, 2) mm to (1.5, 0) mm");
}

// Resizing from one field keeps the rest of the shape: the rectangle keeps its height of 20 mm and
// its corner, the circle its centre.
TEST(TypedEntry, SelectedShapesResize) {
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  b.circle(20 * kMm, 10 * kMm, 10 * kUMm);
  SketchEditor e = open_sketch_editor(b.take(), 0, SketchTool::select);
  select_sketch_entity(e, EntitySelection{EntityKind::rectangle, 1});
  type(e, kFieldWidth, "50");
  EXPECT_EQ(shown(commit_typed_entry(e, kFieldWidth)), "Rectangle R1 to 50 × 20 mm at (0, 0) mm");
  select_sketch_entity(e, EntitySelection{EntityKind::circle, 2});
  type(e, kFieldDiameter, "12.5");
  EXPECT_EQ(shown(commit_typed_entry(e, kFieldDiameter)), "Circle C2 to Ø 12.5 mm at (20, 10) mm");
  // A lines-only sketch with the select tool has no form.
  SketchBuilder lines;
  // C++ does not fix the order in which the two point arguments are evaluated, so either end may
  // become P1. The check below relies on the entity count alone.
  lines.line(lines.point(0, 0), lines.point(kMm, 0));
  SketchEditor l = open_sketch_editor(lines.take(), 0, SketchTool::select);
  type(l, kFieldWidth, "5");
  EXPECT_EQ(commit_typed_entry(l, kFieldWidth), std::nullopt);
  EXPECT_EQ(l.sketch.entities.size(), 3U);
}

// ---------------------------------------------------------------------------------------------

// P1 (0, 0), P2 (0, 10) mm joined by L3, and R4 10 x 5 mm at (20, 0).
PartSketch pick_sketch() {
  // The order of these calls gives the numbers 1 to 4 that the tests below use literally;
  // inserting an entity before the end would shift them. R4's corners are sw (20, 0), se (30, 0),
  // ne (30, 5) and nw (20, 5) mm.
  SketchBuilder b;
  const EntityId p1 = b.point(0, 0);
  const EntityId p2 = b.point(0, 10 * kMm);
  b.line(p1, p2);
  b.rectangle(20 * kMm, 0, 10 * kUMm, 5 * kUMm);
  return b.take();
}

// Walks one editor through Horizontal, Vertical and Fix. The notice guides between the picks and
// is cleared once a relation is added, and the picks are emptied with it.
TEST(RelationPicks, PicksAndTheirNotices) {
  SketchEditor e = open_sketch_editor(pick_sketch(), 0, SketchTool::horizontal);
  EXPECT_EQ(pick_relation_point(e, PointRef::point(1)), std::nullopt);
  EXPECT_EQ(e.notice, "P1: now click the second point.");
  EXPECT_EQ(pick_relation_point(e, PointRef::point(1)), std::nullopt);
  EXPECT_EQ(e.notice, "A relation needs two different points.");
  // The refused second click keeps the first pick, so the user can go on with another point
  // without starting again.
  EXPECT_EQ(e.picked_points, std::vector<PointRef>{PointRef::point(1)});
  EXPECT_TRUE(e.sketch.relations.empty());

  e.picked_points.clear();
  const PointRef sw = PointRef::corner_of(4, WhichCorner::sw);
  (void)pick_relation_point(e, sw);
  EXPECT_EQ(e.notice, "R4.sw: now click the second point.");
  // Relations draw their numbers from the same sequence as entities: the last entity is R4, so
  // this relation is D5.
  EXPECT_EQ(shown(pick_relation_point(e, PointRef::corner_of(4, WhichCorner::se))),
            "Add D5 · Horizontal · R4.sw and R4.se");
  EXPECT_EQ(e.notice, std::nullopt);
  EXPECT_TRUE(e.picked_points.empty());

  set_sketch_tool(e, SketchTool::vertical);
  (void)pick_relation_point(e, sw);
  (void)pick_relation_point(e, PointRef::point(2));
  ASSERT_FALSE(e.sketch.relations.empty());
  EXPECT_EQ(e.sketch.relations.back().kind, (RelationKind{Vertical{sw, PointRef::point(2)}}));

  set_sketch_tool(e, SketchTool::fix);
  EXPECT_EQ(pick_relation_point(e, PickedLine{3}), std::nullopt);
  EXPECT_EQ(e.notice, "Fix holds a point: click a point, a corner, a centre or the origin.");
  // Choice 1 fixes Y alone, so the relation added next holds P1 on that axis.
  e.fix_axis = 1;
  ASSERT_TRUE(pick_relation_point(e, PointRef::point(1)));
  EXPECT_EQ(e.sketch.relations.back().kind, (RelationKind{Fixed{PointRef::point(1), Axis::y}}));
}

// A line brings both operands by itself. The corner picked before it is discarded and does not
// become part of the relation, and the list is empty afterwards.
TEST(RelationPicks, ALineGivesBothEnds) {
  SketchEditor e = open_sketch_editor(pick_sketch(), 0, SketchTool::vertical);
  e.picked_points = {PointRef::corner_of(4, WhichCorner::sw)};
  ASSERT_TRUE(pick_relation_point(e, PickedLine{3}));
  EXPECT_EQ(e.sketch.relations.back().kind,
            (RelationKind{Vertical{PointRef::point(1), PointRef::point(2)}}));
  EXPECT_TRUE(e.picked_points.empty());
  // No line with that number: nothing.
  EXPECT_EQ(pick_relation_point(e, PickedLine{9}), std::nullopt);
  EXPECT_EQ(e.sketch.relations.size(), 1U);
}

// Follows a pair from its two picks to the opened dimension box. A distance that is zero leaves
// the pair pending, a placed one consumes it, and a pair that no longer resolves is dropped.
TEST(RelationPicks, SmartDimensionPlacing) {
  SketchEditor e = open_sketch_editor(pick_sketch(), 0, SketchTool::smart_dimension);
  (void)pick_relation_point(e, PointRef::point(1));
  (void)pick_relation_point(e, PointRef::point(2));
  EXPECT_EQ(e.notice,
            "P1 to P2: click above or below them for their X distance, or beside them for their "
            "Y distance.");
  const auto pair = std::pair{PointRef::point(1), PointRef::point(2)};
  EXPECT_EQ(e.pending_dimension, pair);
  // Above them: X, and they are level on X.
  EXPECT_FALSE(place_dimension(e, {0, 20 * kMm}, 1, 2));
  EXPECT_EQ(e.notice,
            "P1 and P2 are level on X: a distance needs them apart. Use Vertical to keep them "
            "level.");
  EXPECT_EQ(e.pending_dimension, pair);
  // Beside them: Y.
  EXPECT_TRUE(place_dimension(e, {30 * kMm, 5 * kMm}, 1, 2));
  EXPECT_EQ(e.pending_dimension, std::nullopt);
  EXPECT_EQ(e.notice, std::nullopt);
  EXPECT_EQ(e.dimension_box,
            (DimensionBox{{"10", std::nullopt},
                          dimension_target::NewDistance{Axis::y, pair.first, pair.second},
                          1,
                          2}));
  // The pair was consumed by the placement above, so there is nothing left to place.
  EXPECT_FALSE(place_dimension(e, {0, 0}, 0, 0));

  // Equal dx and dy measure X.
  e.pending_dimension = std::pair{PointRef::point(1), PointRef::corner_of(4, WhichCorner::ne)};
  // The middle of P1 (0, 0) and R4.ne (30, 5) is (15, 2.5) mm, and the pointer lies 7 mm from it
  // both ways. The tie goes to X, whose distance is 30 mm.
  ASSERT_TRUE(place_dimension(e, {15 * kMm + 7 * kMm, 2'500'000 + 7 * kMm}, 0, 0));
  EXPECT_EQ(std::get<dimension_target::NewDistance>(e.dimension_box->target).axis, Axis::x);
  EXPECT_EQ(e.dimension_box->field.text, "30");

  // A pair whose point is gone is dropped.
  e.pending_dimension = std::pair{PointRef::point(1), PointRef::point(8)};
  EXPECT_FALSE(place_dimension(e, {0, 0}, 0, 0));
  EXPECT_EQ(e.pending_dimension, std::nullopt);
}

TEST(RelationPicks, TypedPointNames) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::vector<PointRef>> points;
    std::optional<std::string> error;
  };
  // Names are split at spaces and tabs and keep their typed order. In "P1 P9" the sentence names
  // P9, the one that fails, and P1 is not returned by itself. L3 does exist in the sketch but is a
  // line, so it is refused in the same words as a missing point.
  const std::vector<Row> rows = {
      {"two names", " P1\tR4.sw ",
       std::vector{PointRef::point(1), PointRef::corner_of(4, WhichCorner::sw)}, std::nullopt},
      {"the origin", "origin", std::vector{PointRef::origin()}, std::nullopt},
      {"a missing point", "P1 P9", std::nullopt,
       "P9 is not a point of this sketch: relations bind points, circle centres, rectangle "
       "corners and the origin."},
      {"a line is no point", "L3", std::nullopt,
       "L3 is not a point of this sketch: relations bind points, circle centres, rectangle "
       "corners and the origin."},
      {"blank", "  ", std::nullopt,
       "Type one or two point names, for example P1 P2, C5.center, R4.sw or origin."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchEditor e = open_sketch_editor(pick_sketch(), 0, SketchTool::horizontal);
    e.point_names = {row.text, "an old error"};
    EXPECT_EQ(typed_relation_points(e), row.points);
    EXPECT_EQ(e.point_names.error, row.error);
    // Reading the names only resolves them; adding a relation is a separate step.
    EXPECT_TRUE(e.sketch.relations.empty());
  }
}

// Shows which operand source wins. A selected line is used until "Add a relation" is open with
// names typed; from then on the names win, even when there are too few of them to be accepted.
TEST(RelationPicks, EntryOperands) {
  SketchEditor e = open_sketch_editor(pick_sketch(), 0, SketchTool::vertical);
  select_sketch_entity(e, EntitySelection{EntityKind::line, 3});
  e.point_names.text = "P1 R4.ne";
  EXPECT_EQ(relation_entry_points(e), (std::pair{PointRef::point(1), PointRef::point(2)}));
  EXPECT_FALSE(typed_names_in_use(e));
  e.add_relation_open = true;
  EXPECT_TRUE(typed_names_in_use(e));
  EXPECT_EQ(relation_entry_points(e),
            (std::pair{PointRef::point(1), PointRef::corner_of(4, WhichCorner::ne)}));
  e.point_names.text = "P1";
  EXPECT_EQ(relation_entry_points(e), std::nullopt);
  EXPECT_EQ(e.point_names.error, "Type two point names (for example P1 P2), or select a line.");
  // Fix with a line selected reads the typed names.
  e.point_names.text = "P1 P2";
  EXPECT_EQ(relation_entry_point(e), std::nullopt);
  EXPECT_EQ(e.point_names.error, "Type one point name (for example P1), or select a point.");
  e.point_names.text = "R4.sw";
  EXPECT_EQ(relation_entry_point(e), PointRef::corner_of(4, WhichCorner::sw));
  select_sketch_entity(e, EntitySelection{EntityKind::point, 2});
  // Blank names count as not in use, so the selection is read again although the section is still
  // open.
  e.point_names.text = "";
  EXPECT_EQ(relation_entry_point(e), PointRef::point(2));
}

TEST(RelationPicks, DroppingADraggedPoint) {
  struct Row {
    const char* name;
    SnapTarget target;
    std::string label;
    std::size_t points;
  };
  // A join removes the dragged point, while a move keeps it. When the target hit the dragged point
  // itself, the drop must become a move to where it already is, since a point cannot be joined to
  // itself.
  const std::vector<Row> rows = {
      {"onto another point", on_point(1, 0, 0), "Join P2 to P1", 1},
      {"elsewhere", free_mm(3, 4), "Move P2 to (3, 4) mm", 2},
      {"where only itself lies", on_point(2, 0, 10), "Move P2 to (0, 10) mm", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SketchBuilder b;
    const EntityId p1 = b.point(0, 0);
    const EntityId p2 = b.point(0, 10 * kMm);
    const EntityId p3 = b.point(10 * kMm, 10 * kMm);
    b.line(p2, p3);
    b.line(p3, p1);
    SketchEditor e = open_sketch_editor(b.take(), 0, SketchTool::select);
    EXPECT_EQ(shown(drop_dragged_point(e, 2, row.target)), row.label) << e.notice.value_or("");
    const auto points = std::ranges::count_if(
        e.sketch.entities, [](const Entity& x) { return x.kind() == EntityKind::point; });
    // The rows count P1 and P2 alone; the added one is P3, which stays in each case. After the
    // join P1 and P3 remain, so 1 + 1 = 2.
    EXPECT_EQ(static_cast<std::size_t>(points), row.points + 1);
  }
}

TEST(RelationPicks, RelationCommands) {
  SketchEditor e = open_sketch_editor(pick_sketch(), 0, SketchTool::smart_dimension);
  const PointRef p1 = PointRef::point(1);
  const PointRef sw = PointRef::corner_of(4, WhichCorner::sw);
  // Mode 0 takes the distance as drawn, from P1 at x = 0 to R4.sw at x = 20 mm, and ignores the
  // value of 0 passed with it.
  ASSERT_TRUE(apply_relation_command(e, Axis::x, p1, sw, 0, 0));
  EXPECT_EQ(e.sketch.relations.back().kind, (RelationKind{Distance{Axis::x, p1, sw, 20 * kMm}}));
  ASSERT_TRUE(apply_relation_command(e, Axis::y, PointRef::point(2),
                                     PointRef::corner_of(4, WhichCorner::nw), 1, 3 * kUMm));
  // The value sets the size; the offset keeps the direction from P2 down to R4.nw.
  EXPECT_EQ(std::get<Distance>(e.sketch.relations.back().kind).offset_nm, -3 * kMm);
  ASSERT_TRUE(apply_fix_relation(e, p1, 2));
  ASSERT_TRUE(apply_level_relation(e, Horizontal{p1, sw}));
  // Two distances, two relations from the fix and one horizontal. Choice 2 is neither 0 nor 1, so
  // it holds P1 in X and in Y, one relation for each axis.
  EXPECT_EQ(e.sketch.relations.size(), 5U);
}

// ---------------------------------------------------------------------------------------------

TEST(SketchSummaries, PolygonFromMillimetres) {
  MillimetreSketch d;
  d.corners = {{0, 0}, {10, 0}, {0, 10}};
  d.rectangles = {{20, 0, 5, 5}};
  d.circles = {{2, 2, 500'000}};
  const auto sketch = sketch_polygon_from_mm(d);
  ASSERT_TRUE(sketch.has_value());
  // P1, P2, L3, P4, L5, L6 closing on P1, R7, C8.
  ASSERT_EQ(sketch->entities.size(), 8U);
  EXPECT_EQ(sketch->entities[5], (Entity{6, Line{4, 1}}));
  EXPECT_EQ(sketch->entities[6], (Entity{7, Rectangle{{20 * kMm, 0}, {5 * kUMm}, {5 * kUMm}}}));
  EXPECT_EQ(sketch->entities[7], (Entity{8, Circle{{2 * kMm, 2 * kMm}, 500'000}}));

  struct Row {
    const char* name;
    MillimetreSketch description;
    std::string error;
  };
  // A zero width is reported as a range error here, not as a zero length. The largest 64-bit value
  // does not fit once multiplied by 1'000'000, and signed overflow is undefined, so the range has
  // to be tested before the conversion to nanometres.
  const std::vector<Row> rows = {
      {"a rectangle of zero width",
       {"", {}, {{0, 0, 0, 5}}, {}},
       "Out of range: coordinates are limited to ±1,000,000 mm."},
      {"a rectangle too wide",
       {"", {}, {{0, 0, 1'000'001, 5}}, {}},
       "Out of range: coordinates are limited to ±1,000,000 mm."},
      {"a corner too far",
       {"", {{0, 0}, {1'000'001, 0}}, {}, {}},
       "Out of range: coordinates are limited to ±1,000,000 mm."},
      {"a corner far beyond nanometres",
       {"", {{0, 0}, {std::numeric_limits<std::int64_t>::max(), 0}}, {}, {}},
       "Out of range: coordinates are limited to ±1,000,000 mm."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto built = sketch_polygon_from_mm(row.description);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(sketch_error_text(built.error()), row.error);
  }
  // One corner makes no line and leaves no loose point behind: the result is an empty sketch and
  // not an error.
  EXPECT_EQ(sketch_polygon_from_mm({"one corner", {{0, 0}}, {}, {}}), PartSketch{});
}

TEST(SketchSummaries, MillimetrePairs) {
  EXPECT_EQ(parse_mm_pair(40, 12.5), (std::pair{Length{40 * kUMm}, Length{12'500'000}}));
  EXPECT_EQ(parse_mm_pair(std::nan(""), 0).error().kind, ui::LengthInputErrorKind::not_finite);
  // Both values are wrong, and the first one's refusal is reported: zero, not negative. The next
  // line makes the first value valid so that the second one's refusal comes through.
  EXPECT_EQ(parse_mm_pair(0, -1).error().kind, ui::LengthInputErrorKind::zero);
  EXPECT_EQ(parse_mm_pair(1, -1).error().kind, ui::LengthInputErrorKind::negative);
}

// Separates the last entity still present from the last number given out. After the delete there
// is no last entity, yet `last_id` stays 1, so the number is not handed out again.
TEST(SketchSummaries, ReportingTheLastEntity) {
  PartSketch s;
  const auto added = apply_command_reporting_last(s, commands::AddCircle{{0, 0}, 4 * kUMm});
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(*added, EntityId{1});
  const auto removed = apply_command_reporting_last(s, commands::DeleteEntities{{1}});
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, std::nullopt);
  EXPECT_EQ(s.last_id, 1U);
  // Entity 1 is already gone, so nothing remains to delete. The refusal comes back as the error,
  // and the sketch keeps its last number.
  const auto refused = apply_command_reporting_last(s, commands::DeleteEntities{{1}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(sketch_error_text(refused.error()), "Nothing is selected to delete.");
  EXPECT_EQ(s.last_id, 1U);
}

}  // namespace
}  // namespace hv::sketch
