/*
 * Builds small sketches with fixed entity numbers, judges them against lists of earlier sketches
 * and compares the answer with the expected sentence word for word. The numbers matter twice:
 * loops of two sketches correspond through the edges of equally numbered entities, and the
 * sentences name those entities. The walk back is pinned by hand-written sentences, while the
 * trail is compared with the walk's own answers over the same sketches. Lists of earlier sketches
 * run most recent first, but undo and snapshot lists run oldest first, as the functions under test
 * expect.
 */
#include "workbench/sketch/outline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;

// One millimetre in the model's integer units, signed for positions because several sketches reach
// below zero; the unsigned twin below is for sizes.
constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

// A closed chain whose lines take the numbers first .. first + n - 1 and whose corner points
// the n numbers after them, so that the lines are L1, L2, ... when first is 1.
void add_line_loop(PartSketch& sketch, EntityId first, const std::vector<Position>& corners) {
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    sketch.entities.push_back({first + i, Line{first + n + i, first + n + (i + 1) % n}});
  }
  for (std::size_t i = 0; i < n; ++i) {
    sketch.entities.push_back({first + n + i, Point{corners[i]}});
  }
  // The highest number used is the last point's, 1 + 2 * 4 - 1 = 8 for a square. The maximum keeps
  // a higher number that the sketch already holds.
  sketch.last_id = std::max<std::uint64_t>(sketch.last_id, first + 2 * n - 1);
}

// The corners go round the square, so that joining neighbours gives its four sides: square_mm(10,
// 10, 10) yields (10, 10), (20, 10), (20, 20), (10, 20). Another order would make lines cross.
std::vector<Position> square_mm(std::int64_t x, std::int64_t y, std::int64_t side) {
  return {{x * kMm, y * kMm},
          {(x + side) * kMm, y * kMm},
          {(x + side) * kMm, (y + side) * kMm},
          {x * kMm, (y + side) * kMm}};
}

// R1 and C2, sizes in mm.
PartSketch rect_circle(std::int64_t rx, std::int64_t ry, std::uint64_t rw, std::uint64_t rh,
                       std::int64_t cx, std::int64_t cy, std::uint64_t cd) {
  // The builder numbers entities in call order, so the rectangle must come first to be R1 and the
  // circle second to be C2. The rectangle is placed by its low corner, the circle by its centre
  // and diameter: a circle at (20, 20) of 40 covers 0 to 40 both ways.
  SketchBuilder b;
  b.rectangle(rx * kMm, ry * kMm, rw * kUMm, rh * kUMm);
  b.circle(cx * kMm, cy * kMm, cd * kUMm);
  return b.take();
}

// R1 with the holes R2 and R3, sizes in mm.
PartSketch three_rects(std::int64_t x2, std::uint64_t s2, std::int64_t x3, std::uint64_t s3) {
  // Each hole is a square whose corner has the same x and y: three_rects(10, 20, 50, 20) puts R2
  // at 10 to 30 and R3 at 50 to 70 on both axes, both inside the 100 mm R1.
  SketchBuilder b;
  b.rectangle(0, 0, 100 * kUMm, 100 * kUMm);
  b.rectangle(x2 * kMm, x2 * kMm, s2 * kUMm, s2 * kUMm);
  b.rectangle(x3 * kMm, x3 * kMm, s3 * kUMm, s3 * kUMm);
  return b.take();
}

// The four lines L1 to L4 of a square as a hole of R9.
PartSketch square_in_r9(std::int64_t x, std::int64_t side) {
  PartSketch sketch;
  add_line_loop(sketch, 1, square_mm(x, x, side));
  // The lines and points take 1 to 8, so 9 is the next free number. The rectangle stays the last
  // entity, which a row below relies on when it replaces the shape of entities.back().
  sketch.entities.push_back({9, Rectangle{{0, 0}, {100 * kUMm}, {100 * kUMm}}});
  sketch.last_id = 9;
  return sketch;
}

// "accepted", the notice of an acceptance, or the sentence of a refusal.
std::string verdict_text(const OutlineVerdict& verdict) {
  // This tests for a refusal, not for a missing notice: an acceptance holds an optional text, and
  // only when that is empty does "accepted" stand in for it.
  if (!verdict) {
    return solver_refusal_text(verdict.error());
  }
  return verdict->value_or("accepted");
}

std::string resolve(const PartSketch& sketch, const std::vector<PartSketch>& earlier,
                    bool stays_open) {
  // The walk takes pointers, so `earlier` must outlive the call; the order of the vector is passed
  // on unchanged.
  std::vector<const PartSketch*> pointers;
  for (const PartSketch& e : earlier) {
    pointers.push_back(&e);
  }
  return verdict_text(resolve_outline(sketch, pointers, stays_open));
}

constexpr const char* kStaysOpen = " The sketch stays open with your changes.";

// Each row names the one reason for its verdict: the walk stops at once, an earlier outline is
// found and judged, or only sketches without a single outline are passed.
TEST(OutlineResolution, JudgesTheChangeAgainstTheEarlierSketches) {
  struct Row {
    const char* name;
    PartSketch sketch;
    std::vector<PartSketch> earlier;  // most recent first
    bool stays_open;
    std::string expected;
  };
  // The boxes decide the outline. Here R1 covers 0 to 40 by 0 to 20 and C2 covers 15 to 25 by 5 to
  // 15, so R1 is the outline. In the next sketch C2 covers -30 to 70 by -40 to 60 and encloses R1
  // instead.
  const PartSketch small_hole = rect_circle(0, 0, 40, 20, 20, 10, 10);
  const PartSketch hole_past_outline = rect_circle(0, 0, 40, 20, 20, 10, 100);
  const PartSketch square_with_hole = rect_circle(0, 0, 40, 40, 20, 20, 10);
  const PartSketch hole_fills_square = rect_circle(0, 0, 40, 40, 20, 20, 40);
  // R1 ends at x = 40 and C2 starts at x = 95, so neither box encloses the other and there is no
  // outline. The two sketches after it hold the same pair of entities with R1, then C2, as the
  // outline.
  const PartSketch side_by_side = rect_circle(0, 0, 40, 20, 100, 10, 10);
  const PartSketch r1_encloses = rect_circle(0, 0, 200, 20, 100, 10, 10);
  const PartSketch c2_outline = rect_circle(90, 5, 5, 5, 100, 10, 100);
  SketchBuilder only_r1;
  only_r1.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  SketchBuilder replaced;  // R1 and C3: as many loops as R1 and C2, none of them shared
  replaced.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  // Skips number 2, so the circle becomes C3. C2 of the earlier sketch then finds no owner among
  // the new edges, which breaks the correspondence although both sketches have two loops.
  replaced.sketch().last_id = 2;
  replaced.circle(20 * kMm, 10 * kMm, 100 * kUMm);

  const std::string outline_and_hole =
      "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. Resize "
      "R1 first, or delete and redraw.";
  const std::string fills =
      "Refused, nothing changed: C2 would exactly fill R1, so the outline of the part would be "
      "ambiguous. Use a smaller size, or resize R1 first.";
  // In the row with only_r1 first, one loop against two stops the walk before small_hole, which
  // would have refused the change. In the row with two holes, neither new candidate shares an edge
  // with R1, so both are named and the sentence speaks of sharing a box, not of filling R1.
  const std::vector<Row> rows = {
      {"no earlier sketch", hole_past_outline, {}, false, "accepted"},
      {"first earlier sketch with another number of loops",
       hole_past_outline,
       {only_r1.sketch(), small_hole},
       false,
       "accepted"},
      {"a loop replaced by another: no correspondence",
       replaced.sketch(),
       {small_hole},
       false,
       "accepted"},
      {"hole enlarged past the outline", hole_past_outline, {small_hole}, false, outline_and_hole},
      {"hole enlarged past the outline, stays open",
       hole_past_outline,
       {small_hole},
       true,
       outline_and_hole + kStaysOpen},
      {"centred hole set to the square's side",
       hole_fills_square,
       {square_with_hole},
       false,
       fills},
      {"centred hole set to the square's side, stays open",
       hole_fills_square,
       {square_with_hole},
       true,
       fills + kStaysOpen},
      {"two holes share a box larger than the outline",
       three_rects(-10, 200, -10, 200),
       {three_rects(10, 20, 50, 20)},
       false,
       "Refused, nothing changed: R2 and R3 would exactly share the box around the part, so the "
       "outline of the part would be ambiguous. Use a smaller size, or resize R1 first."},
      {"side by side, then one encloses the other",
       r1_encloses,
       {side_by_side, side_by_side},
       false,
       "The outline was not determined; R1 is now the outline of the part."},
      {"side by side, judged against an older outline C2",
       r1_encloses,
       {side_by_side, c2_outline},
       false,
       "Refused, nothing changed: R1 would become the outline of the part and C2 a hole. Resize "
       "C2 first, or delete and redraw."},
      {"side by side still", side_by_side, {side_by_side}, false, "accepted"},
      {"growing the outline",
       rect_circle(-5, -5, 80, 60, 20, 10, 10),
       {small_hole},
       false,
       "accepted"},
      {"moving a hole inside the outline",
       rect_circle(0, 0, 40, 20, 30, 12, 10),
       {small_hole},
       false,
       "accepted"},
      {"a loop of lines grown past the outline",
       square_in_r9(-10, 200),
       {square_in_r9(10, 10)},
       false,
       "Refused, nothing changed: the loop L1, L2, L3 and L4 would become the outline of the "
       "part and R9 a hole. Resize R9 first, or delete and redraw."},
      {"the outline shrunk inside a loop of lines",
       [] {
         PartSketch s = square_in_r9(10, 10);
         // The last entity is R9. Its new box, 12 to 14, lies inside the lines' box, 10 to 20, so
         // the outline changes although the lines did not move.
         s.entities.back().shape = Rectangle{{12 * kMm, 12 * kMm}, {2 * kUMm}, {2 * kUMm}};
         return s;
       }(),
       {square_in_r9(10, 10)},
       false,
       "Refused, nothing changed: the loop L1, L2, L3 and L4 would become the outline of the "
       "part and R9 a hole. Resize R9 first, or delete and redraw."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(resolve(row.sketch, row.earlier, row.stays_open), row.expected);
  }
}

// Checks the fields behind the sentence. R1 and C2 both enclose everything, but R1 shares an edge
// with the old outline: that sets `fills` and leaves C2 alone in `first`, while `second` holds the
// old outline's name.
TEST(OutlineResolution, RefusalsCarryTheirNamesAndFlags) {
  std::vector<const PartSketch*> earlier;
  const PartSketch square_with_hole = rect_circle(0, 0, 40, 40, 20, 20, 10);
  earlier.push_back(&square_with_hole);
  const OutlineVerdict fills =
      resolve_outline(rect_circle(0, 0, 40, 40, 20, 20, 40), earlier, true);
  // Must stop the test on failure, since error() may not be read from an accepted verdict.
  ASSERT_FALSE(fills.has_value());
  EXPECT_EQ(fills.error().kind, SolverErrorKind::exact_box);
  EXPECT_EQ(fills.error().first, "C2");
  EXPECT_EQ(fills.error().second, "R1");
  EXPECT_TRUE(fills.error().fills);
  EXPECT_TRUE(fills.error().stays_open);
}

TEST(OutlineResolution, LoopNames) {
  struct Row {
    const char* name;
    PartSketch sketch;
    std::string expected;
  };
  PartSketch four;
  add_line_loop(four, 1, square_mm(0, 0, 10));
  PartSketch ten;
  std::vector<Position> decagon;
  // Five corners along y = 0 and five back along y = 10 make a closed chain of ten lines. That is
  // two more than the eight a list names, so the text ends in "and 2 more".
  for (std::int64_t i = 0; i < 5; ++i) {
    decagon.push_back({i * kMm, 0});
  }
  for (std::int64_t i = 4; i >= 0; --i) {
    decagon.push_back({i * kMm, 10 * kMm});
  }
  add_line_loop(ten, 1, decagon);
  SketchBuilder shapes;
  shapes.rectangle(0, 0, 10 * kUMm, 10 * kUMm);
  SketchBuilder circle;
  // The next number is then 5, which shows that the name C5 comes from the entity's number and not
  // from its place in the sketch.
  circle.sketch().last_id = 4;
  circle.circle(0, 0, 10 * kUMm);
  const std::vector<Row> rows = {
      {"four lines", four, "the loop L1, L2, L3 and L4"},
      {"ten lines", ten, "the loop L1, L2, L3, L4, L5, L6, L7, L8 and 2 more"},
      {"a rectangle", shapes.sketch(), "R1"},
      {"a circle", circle.sketch(), "C5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<LoopMembers> outline = outer_loop_of(row.sketch);
    // A lone loop encloses itself and so is the single candidate; front() below needs this to
    // hold.
    ASSERT_EQ(outline.size(), 1U);
    EXPECT_EQ(outline_loop_name(row.sketch, outline.front()), row.expected);
  }
}

TEST(OutlineResolution, OuterLoopCandidatesInLoopOrder) {
  // C2 and R1 share one box: both enclose every loop, R1 first as a rectangle sorts before a
  // circle; a loop beside them leaves no candidate.
  const PartSketch equal = rect_circle(0, 0, 40, 40, 20, 20, 40);
  const std::vector<LoopMembers> both = outer_loop_of(equal);
  ASSERT_EQ(both.size(), 2U);
  EXPECT_EQ(both[0].entities, std::vector<EntityId>{1});
  EXPECT_EQ(both[1].entities, std::vector<EntityId>{2});
  // The common box runs from x = 0 to 105, and neither R1, up to 40, nor C2, from 95, covers it. A
  // sketch without loops gives an empty list as well.
  EXPECT_TRUE(outer_loop_of(rect_circle(0, 0, 40, 20, 100, 10, 10)).empty());
  EXPECT_TRUE(outer_loop_of(PartSketch{}).empty());
}

// Each sketch is judged only against those before it, so a list of none or one passes without any
// comparison. In the last row the third sketch meets larger_hole first, whose outline is R1, and
// is refused.
TEST(OutlineResolution, SnapshotsResolveInOrder) {
  const PartSketch small_hole = rect_circle(0, 0, 40, 20, 20, 10, 10);
  const PartSketch larger_hole = rect_circle(0, 0, 40, 20, 20, 10, 16);
  const PartSketch hole_past_outline = rect_circle(0, 0, 40, 20, 20, 10, 100);
  struct Row {
    const char* name;
    std::vector<PartSketch> sketches;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"none", {}, true},
      {"one refused-looking sketch alone", {hole_past_outline}, true},
      {"a hole growing within the outline", {small_hole, larger_hole}, true},
      {"the hole passing the outline", {small_hole, larger_hole, hole_past_outline}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sketches_resolve_in_order(row.sketches, {}), row.expected);
  }
  // The history is read after the snapshots.
  const std::vector<const PartSketch*> history = {&small_hole};
  EXPECT_EQ(verdict_text(resolve_outline_from_snapshots(hole_past_outline, {}, history, false)),
            "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. "
            "Resize R1 first, or delete and redraw.");
  // larger_hole already settles the refusal here, so the history is passed on but not reached; the
  // check above, with no snapshots, is the one that depends on it.
  EXPECT_FALSE(
      sketches_resolve_in_order(std::vector<PartSketch>{larger_hole, hole_past_outline}, history));
}

// The sketch before the command is side_by_side in every row. It corresponds but has no single
// outline, so the walk always goes on to the lists whose order is tested. A walk that then meets
// small_hole refuses; one that meets only_r1 first stops at its single loop and gives the notice.
TEST(OutlineResolution, EditorFormReadsTheSketchesInItsOrder) {
  const PartSketch small_hole = rect_circle(0, 0, 40, 20, 20, 10, 10);
  const PartSketch hole_past_outline = rect_circle(0, 0, 40, 20, 20, 10, 100);
  const PartSketch side_by_side = rect_circle(0, 0, 40, 20, 100, 10, 10);
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  const PartSketch only_r1 = b.take();
  const std::string refused =
      "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. Resize "
      "R1 first, or delete and redraw.";
  const std::string notice = "The outline was not determined; C2 is now the outline of the part.";
  struct Row {
    const char* name;
    std::vector<PartSketch> undo;  // oldest first
    PartSketch opened;
    std::vector<PartSketch> history;  // most recent first
    std::string expected;
  };
  // The first two rows hold the same two snapshots in opposite order and expect opposite results,
  // so reading the undo list from the wrong end fails both.
  const std::vector<Row> rows = {
      {"newest snapshot first", {only_r1, small_hole}, only_r1, {}, refused},
      {"an older snapshot that no longer corresponds stops the walk",
       {small_hole, only_r1},
       small_hole,
       {},
       notice},
      {"the opened sketch after the snapshots", {}, small_hole, {only_r1}, refused},
      {"the history after the opened sketch", {}, only_r1, {small_hole}, notice},
      {"the history read most recent first", {}, side_by_side, {small_hole, only_r1}, refused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(verdict_text(resolve_outline_in_editor(hole_past_outline, side_by_side, row.undo,
                                                     row.opened, row.history)),
              row.expected);
  }
}

// The trail skips whole runs of sketches with the same loops, whereas the walk reads them singly.
// The pool mixes sketches that share loops, differ in loop count, have a loop replaced, have
// several candidates or have no loops, so that runs begin, end and carry an outline in different
// places.
TEST(OutlineTrail, AnswersAsTheWalkOverTheSameSketches) {
  const PartSketch small_hole = rect_circle(0, 0, 40, 20, 20, 10, 10);
  const PartSketch hole_past_outline = rect_circle(0, 0, 40, 20, 20, 10, 100);
  const PartSketch square_with_hole = rect_circle(0, 0, 40, 40, 20, 20, 10);
  const PartSketch hole_fills_square = rect_circle(0, 0, 40, 40, 20, 20, 40);
  const PartSketch side_by_side = rect_circle(0, 0, 40, 20, 100, 10, 10);
  // Only C2's position differs from side_by_side, so the two have the same loops and fall into one
  // run of the trail.
  const PartSketch side_by_side_moved = rect_circle(0, 0, 40, 20, 120, 10, 10);
  const PartSketch r1_encloses = rect_circle(0, 0, 200, 20, 100, 10, 10);
  const PartSketch c2_outline = rect_circle(90, 5, 5, 5, 100, 10, 100);
  SketchBuilder only_r1;
  only_r1.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  SketchBuilder replaced;
  replaced.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  replaced.sketch().last_id = 2;
  replaced.circle(20 * kMm, 10 * kMm, 100 * kUMm);
  const std::vector<PartSketch> pool = {small_hole,
                                        hole_past_outline,
                                        square_with_hole,
                                        hole_fills_square,
                                        side_by_side,
                                        side_by_side_moved,
                                        r1_encloses,
                                        c2_outline,
                                        only_r1.sketch(),
                                        replaced.sketch(),
                                        three_rects(10, 20, 50, 20),
                                        three_rects(-10, 200, -10, 200),
                                        square_in_r9(10, 10),
                                        square_in_r9(-10, 200),
                                        PartSketch{}};
  struct Row {
    const char* name;
    std::vector<PartSketch> earlier;  // most recent first
  };
  std::vector<Row> rows = {
      {"none", {}},
      {"a run without an outline, then an outline",
       {side_by_side, side_by_side_moved, side_by_side, c2_outline}},
      {"runs without an outline around an outline",
       {side_by_side, c2_outline, side_by_side_moved, small_hole}},
      {"an outline, then a run without one", {r1_encloses, side_by_side, side_by_side_moved}},
      {"other loop counts", {only_r1.sketch(), small_hole, side_by_side}},
      {"a loop replaced", {replaced.sketch(), small_hole, side_by_side}},
      {"three loops", {three_rects(10, 20, 50, 20), three_rects(10, 20, 50, 20),
                       three_rects(-10, 200, -10, 200)}},
      {"a loop of lines", {square_in_r9(10, 10), square_in_r9(-10, 200), square_in_r9(10, 10)}},
      {"an empty sketch between", {side_by_side, PartSketch{}, small_hole}},
      {"the pool", pool},
      {"the pool reversed", {pool.rbegin(), pool.rend()}},
  };
  // Puts each pool sketch at the oldest end, behind two sketches without an outline. One with the
  // same loops, such as small_hole, must lend its outline to the whole run; one with other loops,
  // such as only_r1, must start a run of its own. With 11 rows above and two for each of 15
  // sketches, 41 rows are checked.
  for (const PartSketch& one : pool) {
    rows.push_back({"one sketch", {one}});
    rows.push_back({"one sketch after a run without an outline", {side_by_side, side_by_side_moved, one}});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<const PartSketch*> pointers;
    for (const PartSketch& e : row.earlier) {
      pointers.push_back(&e);
    }
    const OutlineTrail trail = outline_trail(pointers);
    // A sketch joined and taken off again leaves the trail as it was.
    const OutlineTrail back = trail.with(c2_outline).with(side_by_side).without_latest().without_latest();
    // Every pool sketch is judged as the new one, with and without the closing sentence, which
    // gives 15 * 2 = 30 verdicts a row for each trail.
    for (const PartSketch& now : pool) {
      for (const bool stays_open : {false, true}) {
        const std::string walked = resolve(now, row.earlier, stays_open);
        EXPECT_EQ(verdict_text(trail.resolve(now, stays_open)), walked);
        EXPECT_EQ(verdict_text(back.resolve(now, stays_open)), walked);
      }
    }
  }
}

}  // namespace
}  // namespace hv::sketch
