/*
 * Tests sketch editing from the command down to the solver. The command tests build a small
 * PartSketch, pass it with a command to apply_command_to_sketch, and compare the label, the
 * refusal sentence or the resulting sketch with literals. Others call the layer below directly:
 * the solver input built from entities and relations, the write-back of a solution, the driving
 * errors, and the texts for relations and free axes. The tests share only constants and helpers
 * that return a new sketch, so their order does not matter. The last test checks rules after
 * random edits instead of literals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/solver_bridge.hpp"
#include "workbench/sketch/stored.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;
namespace cmd = commands;

// Coordinates and lengths are whole nanometres, so tests compare them exactly, without a
// tolerance: 40 * kMm is 40,000,000 nm and 12'500'000 is 12.5 mm. The 64-bit type is needed
// because the coordinate limit of 1,000,000 mm is 10^12 nm, beyond 32 bits.
constexpr std::int64_t kMm = 1'000'000;

// Takes only a number and no sketch, so it can also refer to a point that does not exist; the
// refusal tests use pt(7) that way.
PointRef pt(EntityId n) { return PointRef::point(n); }
PointRef corner(EntityId n, WhichCorner c) { return PointRef::corner_of(n, c); }

// The label of an accepted command or the sentence of a refused one.
std::string outcome(const PartSketch& sketch, const SketchCommand& command, std::uint64_t floor) {
  // New numbers start above the larger of the sketch's last_id and floor: with last_id 3 and floor
  // 4 the next relation is D5, and with last_id 5 and floor 9 the next circle is C10. Floor 0
  // leaves last_id in charge.
  const auto result = apply_command_to_sketch(sketch, command, floor);
  // Either way the caller gets a string, so one EXPECT_EQ covers acceptance and refusal, and a
  // mismatch prints the sentence that came instead. The edited sketch is dropped; tests that need
  // it call apply_command_to_sketch themselves.
  return result ? result->label : sketch_error_text(result.error());
}

// P1 (0, 0) and P2 (40, 0) mm joined by L3.
PartSketch line_sketch() {
  SketchBuilder b;
  const EntityId p1 = b.point(0, 0);
  const EntityId p2 = b.point(40 * kMm, 0);
  b.line(p1, p2);
  return b.take();
}

// R1 40 x 20 at the origin, C2 inside it, and the open chain P3 - P4 - P6 above it.
PartSketch shapes_sketch() {
  // All entity kinds share one counter, so the two lines take 5 and 7 and last_id ends at 7. Tests
  // use these numbers as literals: an entity inserted here would renumber those after it.
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kMm, 20 * kMm);
  b.circle(20 * kMm, 10 * kMm, 10 * kMm);
  const EntityId p3 = b.point(0, 30 * kMm);
  const EntityId p4 = b.point(40 * kMm, 30 * kMm);
  b.line(p3, p4);
  const EntityId p6 = b.point(40 * kMm, 50 * kMm);
  b.line(p4, p6);
  return b.take();
}

// ---------------------------------------------------------------------------------------------

TEST(SolverInput, PointsConstraintsAndLimits) {
  struct Row {
    const char* name;
    PartSketch sketch;
    std::vector<std::string> points;       // empty when refused
    std::vector<std::string> constraints;  // empty when refused
    std::string refusal;
  };
  const PartSketch rectangle = rectangle_sketch({40 * kMm}, {20 * kMm});
  PartSketch bound = rectangle;
  bound.relations.push_back({2, Fixed{corner(1, WhichCorner::ne), Axis::y}});
  // This one use of the origin brings it into the solver input, as the first point and as origin.x
  // and origin.y after the rectangle's constraints. The plain rectangle row has neither.
  bound.relations.push_back({3, Horizontal{PointRef::origin(), corner(1, WhichCorner::sw)}});
  bound.last_id = 3;

  SketchBuilder many_points;
  for (int i = 0; i < 129; ++i) {
    many_points.point(i * kMm, 0);
  }
  // 300 relations break the limit of 256 as well, yet the expected text speaks of points, so this
  // row also pins which limit is reported when both are exceeded.
  for (int i = 0; i < 300; ++i) {
    many_points.relate(Horizontal{pt(1), pt(2)});
  }
  SketchBuilder many_constraints;
  // 21 rectangles bring 21 × 6 = 126 constraints, and the 131 relations below make it 257. Their
  // 21 × 4 = 84 corners stay under the point limit and nothing refers to the origin, so only the
  // constraint limit is exceeded.
  for (int i = 0; i < 21; ++i) {
    many_constraints.rectangle(i * 50 * kMm, 0, 40 * kMm, 20 * kMm);
  }
  for (int i = 0; i < 131; ++i) {
    many_constraints.relate(Horizontal{corner(1, WhichCorner::sw), corner(2, WhichCorner::sw)});
  }
  // The order is part of the expectation: the sketch's own relations come first, then these six
  // for the rectangle, then the origin's two. The next test depends on it when it picks
  // constraints by index.
  const std::vector<std::string> rect_constraints = {"R1.bh", "R1.th",    "R1.lv",
                                                     "R1.rv", "R1.width", "R1.height"};
  std::vector<Row> rows;
  rows.push_back(
      {"rectangle", rectangle, {"R1.sw", "R1.se", "R1.ne", "R1.nw"}, rect_constraints, ""});
  rows.push_back({"origin bound",
                  bound,
                  {"origin", "R1.sw", "R1.se", "R1.ne", "R1.nw"},
                  {"D2", "D3", "R1.bh", "R1.th", "R1.lv", "R1.rv", "R1.width", "R1.height",
                   "origin.x", "origin.y"},
                  ""});
  rows.push_back({"129 points",
                  many_points.take(),
                  {},
                  {},
                  "Refused, nothing changed: relations work on at most 128 points (the solver's "
                  "limit), counting points, circle centres, rectangle corners and the origin; this "
                  "sketch would have 129."});
  rows.push_back({"257 constraints",
                  many_constraints.take(),
                  {},
                  {},
                  "Refused, nothing changed: at most 256 relations (the solver's limit), counting "
                  "six for each rectangle and two for the origin; this sketch would have 257."});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto input = build_solver_sketch(row.sketch.entities, row.sketch.relations, std::nullopt);
    if (!row.refusal.empty()) {
      ASSERT_FALSE(input.has_value());
      EXPECT_EQ(solver_refusal_text(input.error()), row.refusal);
      continue;
    }
    ASSERT_TRUE(input.has_value());
    std::vector<std::string> points;
    for (const jobs::Point& p : input->points) {
      points.push_back(p.id);
    }
    std::vector<std::string> constraints;
    for (const jobs::Constraint& c : input->constraints) {
      constraints.push_back(c.id);
    }
    EXPECT_EQ(points, row.points);
    EXPECT_EQ(constraints, row.constraints);
    EXPECT_FALSE(input->drag.has_value());
  }
}

TEST(SolverInput, RelationsCarryTheirValues) {
  PartSketch sketch = rectangle_sketch({40 * kMm}, {20 * kMm});
  // The relation holds a point and an axis but no coordinate. The value for the solver is read
  // from the sketch: the y of R1.ne, which is 20 mm.
  sketch.relations.push_back({2, Fixed{corner(1, WhichCorner::ne), Axis::y}});
  sketch.relations.push_back(
      {3, Distance{Axis::x, corner(1, WhichCorner::sw), corner(1, WhichCorner::se), 40 * kMm}});
  sketch.last_id = 3;
  const auto input = build_solver_sketch(sketch.entities, sketch.relations,
                                         SolverDrag{corner(1, WhichCorner::nw), {1, 2}});
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->constraints[0].relation,
            jobs::Relation(jobs::Relation::Fixed{jobs::Axis::y, "R1.ne", 20 * kMm}));
  EXPECT_EQ(input->constraints[1].relation,
            jobs::Relation(jobs::Relation::Offset{jobs::Axis::x, "R1.sw", "R1.se", 40 * kMm}));
  // Index 6 is R1.width: D2 and D3 take 0 and 1, and R1.bh, R1.th, R1.lv and R1.rv take 2 to 5. It
  // equals D3's relation because both span R1.sw to R1.se at 40 mm.
  EXPECT_EQ(input->constraints[6].relation,
            jobs::Relation(jobs::Relation::Offset{jobs::Axis::x, "R1.sw", "R1.se", 40 * kMm}));
  EXPECT_EQ(input->drag, (jobs::Drag{"R1.nw", {1, 2}}));
  EXPECT_EQ(rectangle_constraint_id(4, "width"), "R4.width");
}

// ---------------------------------------------------------------------------------------------

TEST(SketchCommands, Labels) {
  struct Row {
    PartSketch sketch;
    SketchCommand command;
    std::uint64_t floor;
    std::string label;
  };
  PartSketch join = line_sketch();
  {
    SketchBuilder b;
    // A builder that is given a sketch goes on counting from its last_id, here 3, so the next
    // point is P4 and the line is L5.
    b.sketch() = join;
    const EntityId p4 = b.point(40 * kMm, 20 * kMm);
    b.line(2, p4);
    join = b.take();
  }
  PartSketch three;  // P1, P2, P3, L4 (P1-P2), L5 (P2-P3)
  {
    SketchBuilder b;
    b.point(0, 0);
    b.point(40 * kMm, 0);
    b.point(40 * kMm, 20 * kMm);
    b.line(1, 2);
    b.line(2, 3);
    three = b.take();
  }
  PartSketch dimensioned = line_sketch();
  // Numbers 4 to 6 stay unused. Relations are found by id and not by place: D7 is at index 0 of
  // the list.
  dimensioned.relations.push_back({7, Distance{Axis::x, pt(1), pt(2), 40 * kMm}});
  dimensioned.last_id = 7;

  // The Move row puts P3 inside R1, so its line to P4 at (40, 30) crosses R1's top edge at x = 26
  // mm, and the command is still accepted. DeleteEntities gets {4, 3} but lists P3 before L4.
  // AddDimension with nullopt takes the measured 40 mm as its length.
  const std::vector<Row> rows = {
      {{},
       cmd::AddLine{NewPoint{{0, 0}}, NewPoint{{40 * kMm, 0}}},
       0,
       "Line L3 from (0, 0) mm to (40, 0) mm"},
      {{},
       cmd::AddRectangle{{0, 0}, {40 * kMm}, {20 * kMm}},
       0,
       "Rectangle R1 40 × 20 mm at (0, 0) mm"},
      {rectangle_sketch({40 * kMm}, {20 * kMm}), cmd::AddCircle{{20 * kMm, 10 * kMm}, 10 * kMm}, 0,
       "Circle C2 Ø 10 mm at (20, 10) mm"},
      {shapes_sketch(), cmd::Move{3, {5 * kMm, 5 * kMm}}, 0, "Move P3 to (5, 5) mm"},
      {join, cmd::Join{4, 1}, 0, "Join P4 to P1"},
      {shapes_sketch(), cmd::ResizeRectangle{1, {0, 0}, {50 * kMm}, {20 * kMm}}, 0,
       "Rectangle R1 to 50 × 20 mm at (0, 0) mm"},
      {shapes_sketch(), cmd::ResizeCircle{2, {20 * kMm, 10 * kMm}, 12'500'000}, 0,
       "Circle C2 to Ø 12.5 mm at (20, 10) mm"},
      {three, cmd::DeleteEntities{{4, 3}}, 0, "Delete P3, L4"},
      {line_sketch(), cmd::AddRelation{Horizontal{pt(1), pt(2)}}, 4,
       "Add D5 · Horizontal · P1 and P2"},
      {three, cmd::FixPoint{pt(3), true, true}, 0, "Fix P3 in X and Y (D6 and D7)"},
      {line_sketch(), cmd::FixPoint{pt(2), false, true}, 4, "Fix P2 in Y (D5)"},
      {line_sketch(), cmd::AddDimension{std::nullopt, pt(1), pt(2), Axis::x}, 6,
       "Add D7 · X distance · P1 to P2 · 40 mm"},
      {dimensioned, cmd::SetDistance{7, {55'500'000}}, 0, "D7 40 to 55.5 mm"},
      {dimensioned, cmd::RemoveRelation{7}, 0, "Delete D7 · X distance · P1 to P2 · 40 mm"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].label);
    EXPECT_EQ(outcome(rows[i].sketch, rows[i].command, rows[i].floor), rows[i].label);
  }
  PartSketch four = three;
  // Lowering last_id is valid only because the entity numbered 5 goes too. It has to stay at or
  // above the highest number in use, or a new item would share a number with an old one.
  four.last_id = 4;
  four.entities.pop_back();  // L5 gone: last_id 4, so FixPoint numbers D5 and D6
  EXPECT_EQ(outcome(four, cmd::FixPoint{pt(3), true, true}, 0), "Fix P3 in X and Y (D5 and D6)");
}

// Pins how line ends are resolved: a new end that lies exactly on an existing point uses that
// point instead of creating a second one there.
TEST(SketchCommands, LineEnds) {
  const PartSketch sketch = line_sketch();
  // P1 already sits at (0, 0), so only P4 and the line are created, which gives last_id 5 and not
  // 6.
  const auto reused =
      apply_command_to_sketch(sketch, cmd::AddLine{NewPoint{{0, 0}}, NewPoint{{0, 40 * kMm}}}, 0);
  ASSERT_TRUE(reused.has_value());
  EXPECT_EQ(reused->label, "Line L5 from (0, 0) mm to (0, 40) mm");
  EXPECT_EQ(reused->sketch.last_id, 5U);
  ASSERT_EQ(reused->sketch.entities.size(), 5U);
  EXPECT_EQ(reused->sketch.entities[3], (Entity{4, Point{{0, 40 * kMm}}}));
  EXPECT_EQ(reused->sketch.entities[4], (Entity{5, Line{1, 4}}));

  struct Row {
    const char* name;
    SketchCommand command;
    std::string text;
  };
  // Ends are compared after they are resolved, so P1 and a new end at (0, 0) count as the same
  // point twice. The resize rows differ in their wording: number 3 exists but is a line, so the
  // text uses the command's own letter (C3), whereas nothing has number 9 and the text says Entity
  // 9.
  const std::vector<Row> rows = {
      {"two new ends at one place", cmd::AddLine{NewPoint{{7, 7}}, NewPoint{{7, 7}}},
       "A line needs two different end points."},
      {"an existing point and a new one on it", cmd::AddLine{ExistingPoint{1}, NewPoint{{0, 0}}},
       "A line needs two different end points."},
      {"a line as an end", cmd::AddLine{ExistingPoint{3}, NewPoint{{0, 0}}},
       "Entity 3 is not a point."},
      {"an end out of range", cmd::AddLine{NewPoint{{0, 0}}, NewPoint{{kMaxCoordinate + 1, 0}}},
       "Out of range: coordinates are limited to ±1,000,000 mm."},
      {"moving a line", cmd::Move{3, {0, 0}}, "Entity 3 is not a point."},
      {"resizing a line", cmd::ResizeCircle{3, {0, 0}, kMinDiameter}, "C3 is not a circle."},
      {"resizing nothing", cmd::ResizeRectangle{9, {0, 0}, {1}, {1}}, "Entity 9 no longer exists."},
      {"joining a point onto itself", cmd::Join{1, 1}, "A line needs two different end points."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outcome(sketch, row.command, 0), row.text);
  }
}

TEST(SketchCommands, LimitsAndNumbers) {
  // 2113 entities leave room for one more, but a line with two new ends needs three, and 2113 + 3
  // = 2116 is over 2114. The ends lie at y = 5 and the existing points at y = 0, so neither end
  // can reuse one. The command is refused as a whole instead of adding what still fits.
  SketchBuilder full;
  for (int i = 0; i < 2113; ++i) {
    full.point(i, 0);
  }
  const PartSketch sketch_2113 = full.take();
  const auto refused =
      apply_command_to_sketch(sketch_2113, cmd::AddLine{NewPoint{{-1, 5}}, NewPoint{{-2, 5}}}, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(sketch_error_text(refused.error()),
            "The sketch is full: at most 2114 entities. Delete something first.");
  EXPECT_EQ(sketch_2113.entities.size(), 2113U);

  PartSketch five = rectangle_sketch({40 * kMm}, {20 * kMm});
  // last_id may be higher than any number present, as it is after deletions; here only R1 exists.
  five.last_id = 5;
  // 20,000 nm is 0.02 mm, the smallest diameter accepted. The refusal below uses 19,999 nm, one
  // nanometre less.
  const auto circle =
      apply_command_to_sketch(five, cmd::AddCircle{{20 * kMm, 10 * kMm}, 20'000}, 9);
  ASSERT_TRUE(circle.has_value());
  EXPECT_EQ(circle->label, "Circle C10 Ø 0.02 mm at (20, 10) mm");
  EXPECT_EQ(circle->sketch.last_id, 10U);
  EXPECT_EQ(outcome(five, cmd::AddCircle{{0, 0}, 19'999}, 0),
            "A circle's diameter must be from 0.02 mm to 2,000,000 mm.");
  // A direct resize to zero width is accepted in this sketch without relations, whereas
  // write_back_solution refuses a solution that takes a rectangle's size away.
  EXPECT_EQ(outcome(five, cmd::ResizeRectangle{1, {0, 0}, {0}, {20 * kMm}}, 0),
            "Rectangle R1 to 0 × 20 mm at (0, 0) mm");

  // At the last number: what creates is refused, everything else still works.
  PartSketch last = shapes_sketch();
  {
    SketchBuilder b;
    b.sketch() = last;
    // Becomes D8, the target of the SetDistance and RemoveRelation rows. It binds P3 and P4 on X
    // only, so the Move row can lift P3 to y = 35 mm without breaking it. Join and DeleteEntities
    // remove P6 and C2, which no relation binds.
    b.relate(Distance{Axis::x, pt(3), pt(4), 40 * kMm});
    last = b.take();
  }
  // Raised only after the builder is done, because relate itself needs a free number.
  last.last_id = kMaxLastId;
  struct Row {
    const char* name;
    SketchCommand command;
    bool creates;
  };
  const std::vector<Row> rows = {
      {"AddLine", cmd::AddLine{NewPoint{{1, 1}}, NewPoint{{2, 2}}}, true},
      {"AddRectangle", cmd::AddRectangle{{kMm, kMm}, {kMm}, {kMm}}, true},
      {"AddCircle", cmd::AddCircle{{kMm, kMm}, kMm}, true},
      {"AddRelation", cmd::AddRelation{Vertical{pt(3), pt(6)}}, true},
      {"FixPoint", cmd::FixPoint{pt(3), true, false}, true},
      {"AddDimension", cmd::AddDimension{std::nullopt, pt(4), pt(6), Axis::y}, true},
      {"Move", cmd::Move{3, {0, 35 * kMm}}, false},
      {"Join", cmd::Join{6, 4}, false},
      {"ResizeRectangle", cmd::ResizeRectangle{1, {0, 0}, {50 * kMm}, {20 * kMm}}, false},
      {"ResizeCircle", cmd::ResizeCircle{2, {20 * kMm, 10 * kMm}, 12 * kMm}, false},
      {"DeleteEntities", cmd::DeleteEntities{{2}}, false},
      {"SetDistance", cmd::SetDistance{8, {50 * kMm}}, false},
      {"RemoveRelation", cmd::RemoveRelation{8}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from the same sketch, so no row sees the effect of an earlier one.
    const auto result = apply_command_to_sketch(last, row.command, 0);
    if (row.creates) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(sketch_error_text(result.error()),
                "This part has used every entity number; nothing was added.");
    } else {
      ASSERT_TRUE(result.has_value()) << sketch_error_text(result.error());
      EXPECT_EQ(result->sketch.last_id, kMaxLastId);
    }
  }
}

TEST(SketchCommands, JoinAndDelete) {
  // L3 would run from P1 to P1, so the join drops it, and P1, left without a line, goes as well.
  // last_id stays at 3 although the sketch is empty, so the freed numbers are not handed out
  // again.
  const auto joined = apply_command_to_sketch(line_sketch(), cmd::Join{2, 1}, 0);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->label, "Join P2 to P1");
  EXPECT_TRUE(joined->sketch.entities.empty());
  EXPECT_EQ(joined->sketch.last_id, 3U);

  PartSketch branched = line_sketch();  // and L5 from P1 to P4
  branched.entities.push_back({4, Point{{0, 9 * kMm}}});
  branched.entities.push_back({5, Line{1, 4}});
  branched.last_id = 5;
  // The same join, but here P1 survives because L5 still ends at it.
  const auto kept = apply_command_to_sketch(branched, cmd::Join{2, 1}, 0);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->sketch.entities,
            (std::vector<Entity>{{1, Point{{0, 0}}}, {4, Point{{0, 9 * kMm}}}, {5, Line{1, 4}}}));

  EXPECT_EQ(outcome(branched, cmd::DeleteEntities{{99}}, 0), "Nothing is selected to delete.");
  // Unknown and repeated numbers are ignored as long as one real entity remains in the list; 99
  // alone is refused above. P2 goes with L3 because no other line uses it, while P1 stays as an
  // end of L5. The label names what was asked for, not what went along with it.
  const auto deleted = apply_command_to_sketch(branched, cmd::DeleteEntities{{3, 99, 3}}, 0);
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ(deleted->label, "Delete L3");
  EXPECT_EQ(deleted->sketch.entities,
            (std::vector<Entity>{{1, Point{{0, 0}}}, {4, Point{{0, 9 * kMm}}}, {5, Line{1, 4}}}));
  // Deleting a point takes the lines that end there: L3 and L5 go with P1, then P2 and P4 have no
  // line left and go too.
  const auto point_gone = apply_command_to_sketch(branched, cmd::DeleteEntities{{1}}, 0);
  ASSERT_TRUE(point_gone.has_value());
  EXPECT_EQ(point_gone->label, "Delete P1");
  EXPECT_TRUE(point_gone->sketch.entities.empty());

  PartSketch circle;
  circle.entities.push_back({2, Circle{{0, 0}, 10 * kMm}});
  circle.last_id = 2;
  // Number 2 is a circle, but the refusal uses the letter of the command, so it says R2.
  EXPECT_EQ(outcome(circle, cmd::ResizeRectangle{2, {0, 0}, {kMm}, {kMm}}, 0),
            "R2 is not a rectangle.");
}

// ---------------------------------------------------------------------------------------------

TEST(RelationCommands, BoundPoints) {
  PartSketch rect = rectangle_sketch({40 * kMm}, {20 * kMm});
  // One bound corner is enough to block the deletion of the whole rectangle.
  rect.relations.push_back({2, Fixed{corner(1, WhichCorner::sw), Axis::x}});
  rect.last_id = 2;
  EXPECT_EQ(outcome(rect, cmd::DeleteEntities{{1}}, 0),
            "Refused, nothing changed: R1.sw is bound by D2. Delete that relation first.");

  SketchBuilder b;
  b.point(0, 0);
  b.point(40 * kMm, 0);
  b.relate(Fixed{pt(1), Axis::x});
  b.relate(Fixed{pt(2), Axis::y});
  b.line(1, 2);
  const PartSketch two = b.take();
  // No relation names L5 itself. Deleting it would leave P1 and P2 without a line and so remove
  // them, and both are bound, which is why the delete is refused.
  EXPECT_EQ(outcome(two, cmd::DeleteEntities{{5}}, 0),
            "Refused, nothing changed: P1 and P2 are bound by D3 and D4. Delete those relations "
            "first.");
  // A join removes its first point and keeps its second, so only D4 on P2 stands in the way; D3 on
  // P1 is not mentioned.
  EXPECT_EQ(outcome(two, cmd::Join{2, 1}, 0),
            "Refused, nothing changed: P2 is bound by D4. Delete that relation first.");

  SketchBuilder c;
  c.sketch() = rect;
  const EntityId p3 = c.point(0, 30 * kMm);
  const EntityId p4 = c.point(40 * kMm, 30 * kMm);
  const EntityId l5 = c.line(p3, p4);
  // Relations elsewhere in the sketch do not block a delete, since P3 and P4 are unbound.
  // Comparing with rect shows that both points went with the line and that R1 and D2 stayed as
  // they were.
  const auto deleted = apply_command_to_sketch(c.sketch(), cmd::DeleteEntities{{l5}}, 0);
  ASSERT_TRUE(deleted.has_value()) << sketch_error_text(deleted.error());
  EXPECT_EQ(deleted->label, "Delete L5");
  EXPECT_EQ(deleted->sketch.entities, rect.entities);
  EXPECT_EQ(deleted->sketch.relations, rect.relations);
}

TEST(RelationCommands, Refusals) {
  PartSketch dimensioned = line_sketch();
  dimensioned.relations.push_back({4, Distance{Axis::x, pt(1), pt(2), 40 * kMm}});
  dimensioned.last_id = 4;
  // P1 and P2 share x = 0 and differ in y, so they are level on X: their X distance is zero and
  // cannot become a dimension.
  PartSketch level;
  level.entities = {{1, Point{{0, 0}}}, {2, Point{{0, 40 * kMm}}}, {3, Line{1, 2}}};
  level.last_id = 3;
  PartSketch vertical = level;
  vertical.relations.push_back({4, Vertical{pt(1), pt(2)}});
  vertical.last_id = 4;

  struct Row {
    const char* name;
    PartSketch sketch;
    SketchCommand command;
    std::string text;
  };
  // D5 in the first row is the number the refused relation would have had; D4 wants 40 mm and the
  // new one 50 mm, hence the 10 mm. A zero distance is refused even on Y, where the points really
  // are 40 mm apart. D4 in the vertical sketch exists but is not a distance, so it has no length
  // to set.
  const std::vector<Row> rows = {
      {"conflicting distances", dimensioned,
       cmd::AddRelation{Distance{Axis::x, pt(1), pt(2), 50 * kMm}},
       "Refused, nothing changed: D4 and D5 conflict on X by 10 mm."},
      {"level points", level, cmd::AddDimension{std::nullopt, pt(1), pt(2), Axis::x},
       "P1 and P2 are level on X: a distance needs them apart. Use Vertical to keep them level."},
      {"a zero distance", level, cmd::AddRelation{Distance{Axis::y, pt(1), pt(2), 0}},
       "Refused, nothing changed: A distance has no length to set: a length belongs to an X or "
       "Y distance, from 0.000001 to 1,000,000 mm."},
      {"one point twice", level, cmd::AddRelation{Horizontal{pt(1), pt(1)}},
       "A relation needs two different points."},
      {"a missing point", level, cmd::AddRelation{Fixed{pt(7), Axis::x}},
       "P7 is not a point of this sketch: relations bind points, circle centres, rectangle "
       "corners and the origin."},
      {"a length of a vertical", vertical, cmd::SetDistance{4, {kMm}},
       "Refused, nothing changed: D4 has no length to set: a length belongs to an X or Y "
       "distance, from 0.000001 to 1,000,000 mm."},
      {"an unknown relation", vertical, cmd::RemoveRelation{9},
       "D9 is not a relation of this sketch."},
      {"fixing no axis", level, cmd::FixPoint{pt(1), false, false},
       "Refused, nothing changed: fixing needs X, Y or both."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outcome(row.sketch, row.command, 0), row.text);
  }
}

// An offset is the second point minus the first along the axis, so it carries a direction. Lengths
// are typed and shown without a sign, and the edit has to keep the present one, or the points
// would swap sides.
TEST(RelationCommands, LengthsKeepTheirSign) {
  PartSketch reversed;
  reversed.entities = {{1, Point{{40 * kMm, 0}}}, {2, Point{{0, 0}}}, {3, Line{1, 2}}};
  reversed.relations = {{4, Distance{Axis::x, pt(1), pt(2), -40 * kMm}},
                        {5, Fixed{pt(1), Axis::x}}};
  reversed.last_id = 5;
  // P2 - P1 is 0 - 40 = -40 mm, so a typed 50 is stored as -50. D5 holds P1 at x = 40 mm, so P2
  // has to move: 40 - 50 = -10 mm.
  const auto set = apply_command_to_sketch(reversed, cmd::SetDistance{4, {50 * kMm}}, 0);
  ASSERT_TRUE(set.has_value()) << sketch_error_text(set.error());
  EXPECT_EQ(set->label, "D4 40 to 50 mm");
  EXPECT_EQ(std::get<Distance>(set->sketch.relations[0].kind).offset_nm, -50 * kMm);
  EXPECT_EQ(point_position(set->sketch, pt(2)), (Position{-10 * kMm, 0}));

  // From P2 to P1 the present difference is 0 - 40 = -40 mm, so the typed 55 becomes -55. No point
  // is fixed here, so the test checks the difference between the points and not which of them
  // moved.
  const auto typed = apply_command_to_sketch(
      line_sketch(), cmd::AddDimension{Length{55 * kMm}, pt(2), pt(1), Axis::x}, 0);
  ASSERT_TRUE(typed.has_value()) << sketch_error_text(typed.error());
  EXPECT_EQ(typed->label, "Add D4 · X distance · P2 to P1 · 55 mm");
  EXPECT_EQ(std::get<Distance>(typed->sketch.relations[0].kind).offset_nm, -55 * kMm);
  const auto p1 = *point_position(typed->sketch, pt(1));
  const auto p2 = *point_position(typed->sketch, pt(2));
  EXPECT_EQ(p1.x - p2.x, -55 * kMm);
}

// ---------------------------------------------------------------------------------------------

TEST(SolverBridge, RefusalsLeaveTheSketch) {
  PartSketch dimensioned = line_sketch();
  dimensioned.relations.push_back({4, Distance{Axis::x, pt(1), pt(2), 40 * kMm}});
  dimensioned.last_id = 4;
  // One unknown length refuses the whole batch: the result holds an error and no sketch, so the
  // valid move before it cannot take effect on its own.
  const std::vector<DriveRequest> three = {MovePoint{{5 * kMm, 0}, pt(1)}, SetLength{kMm, "D9"},
                                           MovePoint{{6 * kMm, 0}, pt(2)}};
  const auto refused = resolve_sketch_edit(dimensioned, three);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(sketch_error_text(refused.error()),
            "Refused, nothing changed: D9 has no length to set: a length belongs to an X or Y "
            "distance, from 0.000001 to 1,000,000 mm.");
  // Number 2 is a point in this sketch; the refusal builds the name C2 from the requested number.
  const std::vector<DriveRequest> diameter = {SetDiameter{2, 12 * kMm}};
  const auto no_circle = resolve_sketch_edit(dimensioned, diameter);
  ASSERT_FALSE(no_circle.has_value());
  EXPECT_EQ(sketch_error_text(no_circle.error()),
            "Refused, nothing changed: C2 is not a circle of the profile.");

  PartSketch rect = rectangle_sketch({40 * kMm}, {20 * kMm});
  // Starts from solver input that matches rect and damages it by hand, so write_back_solution is
  // tested without running the solver.
  jobs::Sketch solved = *build_solver_sketch(rect.entities, rect.relations, std::nullopt);
  // The corners come in the order sw, se, ne, nw, so index 1 is R1.se, and xy_nm[0] is its x. With
  // both bottom corners at x = 0 the bottom edge shrinks from 40 mm to nothing.
  solved.points[1].xy_nm[0] = 0;  // R1.se onto R1.sw
  const auto lost = write_back_solution(rect, solved);
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(solver_refusal_text(lost.error()), "Refused, nothing changed: R1 would lose its size.");
}

TEST(SolverBridge, DrivingFailures) {
  using E = driving::DrivingError;
  struct Row {
    E error;
    std::string text;
  };
  // The four numbers in the touching row are all different, so the text shows where each one ends
  // up: edge 2, other 0, other_edge 3 and ring 1. In the OrientationFlipped rows loop 0 is the
  // outer loop and a higher number is the inner loop of that number.
  const std::vector<Row> rows = {
      {E::SolverError{profiles::JobError::bounds},
       "a position or length is beyond the solver's range of ±1,000,000 mm."},
      {E::SolverError{profiles::JobError::invalid_output},
       "the solver refused it (InvalidOutput)."},
      {E::UnknownPoint{"D3", "P9"}, "D3 refers to P9, which no longer exists."},
      {E::OutOfRange{"P2", jobs::Axis::y}, "P2 would move beyond ±1,000,000 mm on Y."},
      {E::InvalidProfile{{profiles::ProfileErrorKind::zero_area}},
       "the shared check refused it (Diagnostic { ring: 0, issue: ZeroArea })."},
      {E::InvalidProfile{{profiles::ProfileErrorKind::touching, 2, 0, 3, 1}},
       "the shared check refused it (Diagnostic { ring: 1, issue: BoundaryConflict { edge: 2, "
       "other: 0, other_edge: 3 } })."},
      {E::NotADistance{"R1.width"},
       "R1.width has no length to set: a length belongs to an X or Y distance, from 0.000001 to "
       "1,000,000 mm."},
      {E::UnknownCircle{"C4"}, "C4 is not a circle of the profile."},
      {E::OrientationFlipped{0},
       "the outer loop would turn inside out (its direction would reverse); lengths keep their "
       "direction."},
      {E::OrientationFlipped{2},
       "inner loop 2 would turn inside out (its direction would reverse); lengths keep their "
       "direction."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(solver_refusal_text(refusal_from_driving_error(row.error)),
              "Refused, nothing changed: " + row.text);
  }
  PartSketch sketch = rectangle_sketch({40 * kMm}, {20 * kMm});
  sketch.entities.push_back({2, Circle{{20 * kMm, 10 * kMm}, 10 * kMm}});
  sketch.last_id = 2;
  // This order gives the loop numbers in an error their meaning: R1 encloses C2, so R1 is loop 0
  // and C2 is loop 1. With the loops at hand map_driving_failure can name the entities, where the
  // sentences above can only give a number.
  const std::vector<LoopMembers> loops = order_loops_outer_first(sketch);
  EXPECT_EQ(map_driving_failure(sketch, loops, E::OrientationFlipped{1}).first,
            "the inner loop C2");
  EXPECT_EQ(map_driving_failure(sketch, loops, E::OrientationFlipped{0}).first,
            "the outer loop (R1)");
}

// Shifts the first solved point by 1 nm on every rebuild.
class OffByOne : public DrivingApi {
 public:
  std::expected<driving::DrivenResult, driving::DrivingError> rebuild(
      const driving::DrivenProfile& input) const override {
    // Runs the real rebuild and alters only a successful result, so real errors pass through
    // unchanged.
    auto result = DrivingApi::rebuild(input);
    if (result) {
      // One nanometre is the smallest step a whole-number coordinate can take. InternalChecks uses
      // a sketch with R1 alone, so the shifted point is one of its corners, and with the other
      // three in place the four no longer form an exact rectangle.
      result->driven.sketch.points.front().xy_nm[0] += 1;
    }
    return result;
  }
};

// Reports every driven profile as passing the shared check.
class AlwaysPasses : public DrivingApi {
 public:
  std::expected<driving::DrivenResult, driving::DrivingError> rebuild(
      const driving::DrivenProfile& input) const override {
    auto result = DrivingApi::rebuild(input);
    if (result) {
      // Clears the reported problem but leaves the driven geometry as it is, so a second check of
      // the same sketch can still find it.
      result->problem.reset();
    }
    return result;
  }
};

// The two internal checks guard against disagreement between layers, which the real DrivingApi
// does not show on these sketches, so a fake one provokes each. The same edit must first succeed
// with the real API, which ties the refusal to the fake.
TEST(SolverBridge, InternalChecks) {
  PartSketch sketch = rectangle_sketch({40 * kMm}, {20 * kMm});
  sketch.relations.push_back({2, Fixed{corner(1, WhichCorner::ne), Axis::x}});
  sketch.last_id = 2;
  const std::vector<DriveRequest> resolve = {Resolve{}};
  ASSERT_TRUE(resolve_sketch_edit(sketch, resolve).has_value());
  const auto off = resolve_sketch_edit(sketch, resolve, OffByOne{});
  ASSERT_FALSE(off.has_value());
  EXPECT_EQ(sketch_error_text(off.error()),
            "Refused, nothing changed: the solved sketch does not read back the same way (an "
            "internal check failed). Please report this.");

  PartSketch touching = sketch;  // C3 touches R1's left wall
  // The radius is 5 mm and the centre is at x = 5 mm, so the circle's leftmost point is at 5 - 5 =
  // 0, exactly on the wall.
  touching.entities.push_back({3, Circle{{5 * kMm, 10 * kMm}, 10 * kMm}});
  touching.last_id = 3;
  // A touching profile does not block the edit by itself; what counts is that the driving API and
  // the stored sketch agree about it. AlwaysPasses hides the problem on one side only, and that
  // difference is refused.
  ASSERT_TRUE(resolve_sketch_edit(touching, resolve).has_value());
  const auto disagree = resolve_sketch_edit(touching, resolve, AlwaysPasses{});
  ASSERT_FALSE(disagree.has_value());
  EXPECT_EQ(sketch_error_text(disagree.error()),
            "Refused, nothing changed: the driving API and the stored sketch disagree about the "
            "profile (an internal check failed). Please report this.");
}

// ---------------------------------------------------------------------------------------------

TEST(RelationTexts, RowsAndFreedom) {
  struct Row {
    SketchRelation relation;
    std::string kind;
    std::string row;
  };
  // Lengths are shown without their sign, so an offset of -40 mm reads 40 mm, and with a comma
  // between thousands.
  const std::vector<Row> rows = {
      {{5, Fixed{pt(3), Axis::y}}, "Fixed Y", "D5 · Fixed Y · P3"},
      {{5, Horizontal{pt(1), pt(2)}}, "Horizontal", "D5 · Horizontal · P1 and P2"},
      {{6, Vertical{PointRef::origin(), PointRef::center(4)}},
       "Vertical",
       "D6 · Vertical · origin and C4.center"},
      {{2, Distance{Axis::x, corner(1, WhichCorner::sw), pt(4), -40 * kMm}},
       "X distance",
       "D2 · X distance · R1.sw to P4 · 40 mm"},
      {{2, Distance{Axis::y, pt(1), pt(4), 1'234'500'000}},
       "Y distance",
       "D2 · Y distance · P1 to P4 · 1,234.5 mm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    EXPECT_EQ(relation_kind_name(row.relation), row.kind);
    EXPECT_EQ(relation_row_text(row.relation), row.row);
  }
  // The group is made by hand, since both functions only format what they are given: the same
  // group passed twice counts as 2 free axes.
  const jobs::Freedom group{jobs::Axis::x, "P1", {"P1", "P2"}};
  EXPECT_EQ(freedom_text(group), "X: P1, P2 (anchor P1)");
  EXPECT_EQ(free_axes_text({}), "Fully defined: no free axes");
  EXPECT_EQ(free_axes_text(std::vector<jobs::Freedom>{group, group}), "2 free axes");
}

TEST(RelationTexts, Status) {
  PartSketch loose;
  // Number 10 is there to show the sorting: names compare as text, so P10 comes before P2, and the
  // X axis comes before Y. Without relations each point is free by itself on both axes, which
  // gives 3 × 2 = 6 lines.
  loose.entities = {{1, Point{{0, 0}}}, {2, Point{{1, 0}}}, {10, Point{{2, 0}}}};
  loose.last_id = 10;
  const RelationStatus free = sketch_relation_status(loose);
  std::vector<std::string> lines;
  for (const jobs::Freedom& f : free.free) {
    lines.push_back(freedom_text(f));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"X: P1 (anchor P1)", "X: P10 (anchor P10)",
                                             "X: P2 (anchor P2)", "Y: P1 (anchor P1)",
                                             "Y: P10 (anchor P10)", "Y: P2 (anchor P2)"}));
  EXPECT_TRUE(free.redundant.empty());

  PartSketch rect = rectangle_sketch({40 * kMm}, {20 * kMm});
  const auto sw = corner(1, WhichCorner::sw);
  // Four corners have 8 coordinates and R1's own six constraints settle 6 of them, so the
  // rectangle can still slide along X and Y. D2 takes away X and leaves one free axis; D3 takes
  // away Y and leaves none.
  rect.relations.push_back({2, Fixed{sw, Axis::x}});
  rect.last_id = 2;
  EXPECT_EQ(free_axes_text(sketch_relation_status(rect).free), "1 free axis");
  rect.relations.push_back({3, Fixed{sw, Axis::y}});
  rect.last_id = 3;
  EXPECT_EQ(free_axes_text(sketch_relation_status(rect).free), "Fully defined: no free axes");
  // States again what R1.bh already says. Either could be dropped without loss, so both are listed
  // and not just the one added last.
  rect.relations.push_back({4, Horizontal{sw, corner(1, WhichCorner::se)}});
  rect.last_id = 4;
  const RelationStatus redundant = sketch_relation_status(rect);
  EXPECT_EQ(redundant.redundant, (std::vector<std::string>{"D4", "R1.bh"}));
}

// ---------------------------------------------------------------------------------------------

// Random edits of small sketches with relations: what is accepted keeps every relation and reads
// back as a stored sketch; what is refused leaves the sketch as it was.
TEST(RelationCommands, RandomSequencesKeepRelations) {
  // Fixed seeds repeat a run on one platform. mt19937 gives the same numbers everywhere, but the
  // C++ standard does not fix how the distributions use them, so the steps may differ between
  // standard libraries. The checks below are rules that hold for any sequence.
  for (const std::uint32_t seed : {1U, 2U, 3U}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    SketchBuilder b;
    b.rectangle(0, 0, 40 * kMm, 20 * kMm);
    const EntityId p2 = b.point(60 * kMm, 0);
    const EntityId p3 = b.point(80 * kMm, 10 * kMm);
    b.line(p2, p3);
    // R1, P2, P3 and L4 come first, so these are D5 and D6. Both already hold: R1.sw and P2 are at
    // y = 0.
    b.relate(Fixed{corner(1, WhichCorner::sw), Axis::x});
    b.relate(Horizontal{corner(1, WhichCorner::sw), pt(p2)});
    PartSketch sketch = b.take();
    const auto coordinate = [&] {
      return std::uniform_int_distribution<std::int64_t>(-50, 120)(random) * kMm;
    };
    // sketch is captured by reference and replaced after each accepted step, so the map is built
    // anew for each draw; a map kept from earlier could offer points that are gone.
    const auto any_point = [&]() -> PointRef {
      const PointMap map = build_point_map(sketch.entities, sketch.relations);
      auto it = map.begin();
      std::advance(it, std::uniform_int_distribution<std::size_t>(0, map.size() - 1)(random));
      return it->first;
    };
    // Reaches one past last_id and also hits relation numbers and deleted entities, so commands
    // with a missing or wrong target are part of the mix.
    const auto any_id = [&] {
      return std::uniform_int_distribution<EntityId>(1, sketch.last_id + 1)(random);
    };
    int accepted = 0;
    for (int step = 0; step < 120; ++step) {
      SketchCommand command;
      switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
          // Braces evaluate their arguments from left to right, so the draws happen in a fixed
          // order. As arguments in the parentheses of a function call their order would be left to
          // the compiler, and a seed would no longer stand for one sequence.
          command = cmd::AddLine{NewPoint{{coordinate(), coordinate()}},
                                 NewPoint{{coordinate(), coordinate()}}};
          break;
        case 1:
          command = cmd::Move{any_id(), {coordinate(), coordinate()}};
          break;
        case 2:
          // Aims at R1 by its number, which a delete may have removed by then; that is simply
          // refused. Sides are 10 to 59 mm, so never zero.
          command = cmd::ResizeRectangle{1,
                                         {coordinate(), coordinate()},
                                         {static_cast<std::uint64_t>(10 + random() % 50) * kMm},
                                         {static_cast<std::uint64_t>(10 + random() % 50) * kMm}};
          break;
        case 3:
          command = cmd::AddRelation{Horizontal{any_point(), any_point()}};
          break;
        case 4:
          command = cmd::AddRelation{Vertical{any_point(), any_point()}};
          break;
        case 5:
          command =
              cmd::AddDimension{Length{static_cast<std::uint64_t>(1 + random() % 80) * kMm},
                                any_point(), any_point(), random() % 2 == 0 ? Axis::x : Axis::y};
          break;
        case 6:
          command =
              cmd::SetDistance{any_id(), {static_cast<std::uint64_t>(1 + random() % 80) * kMm}};
          break;
        case 7:
          command = cmd::RemoveRelation{any_id()};
          break;
        case 8:
          // Y is always included, so the refusal for fixing no axis cannot come up here.
          command = cmd::FixPoint{any_point(), random() % 2 == 0, true};
          break;
        default:
          command = cmd::DeleteEntities{{any_id()}};
          break;
      }
      const PartSketch before = sketch;
      const auto result = apply_command_to_sketch(sketch, command, 0);
      if (!result) {
        EXPECT_EQ(sketch, before);
        continue;
      }
      ++accepted;
      // Deletions must not lower last_id, or a later command would reuse the number of something
      // that is gone.
      EXPECT_GE(result->sketch.last_id, before.last_id);
      // Built from the result, because the relations have to hold at the new positions. For
      // relation_discrepancy, nullopt means that the relation holds exactly.
      const PointMap map = build_point_map(result->sketch.entities, result->sketch.relations);
      for (const SketchRelation& relation : result->sketch.relations) {
        EXPECT_EQ(relation_discrepancy(relation, map), std::nullopt)
            << result->label << " breaks " << relation_row_text(relation);
      }
      EXPECT_TRUE(recheck_sketch(result->sketch).has_value()) << result->label;
      // The next step edits this result, so changes accumulate and later commands meet
      // combinations that the tests above do not spell out.
      sketch = result->sketch;
    }
    // Without a minimum, a run in which almost every command was refused would pass while checking
    // almost nothing.
    EXPECT_GT(accepted, 10);
  }
}

}  // namespace
}  // namespace hv::sketch
