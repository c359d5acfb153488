/*
 * Checks how loops are found, ordered and turned into a profile, and the exact sentences for what
 * goes wrong. SketchBuilder numbers entities in the order they are added, so a name such as L9
 * follows from the order of the calls, and a call put in between shifts the later numbers. Some
 * tests run extract_loops, order_loops_outer_first or sketch_profile on a sketch, while the
 * rendering tests hand made-up errors straight to render_profile_problem. Lengths are in
 * nanometres, often written as multiples of kMm.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/problems.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;
using profiles::ProfileError;
using profiles::ProfileErrorKind;

constexpr std::int64_t kMm = 1'000'000;

// Throws std::bad_variant_access when the contour is a circle, so a wrong kind of loop fails the
// test.
const profiles::Polygon& polygon(const profiles::Contour& contour) {
  return std::get<profiles::Polygon>(contour);
}

std::vector<std::string> messages(const std::vector<SketchProblem>& problems) {
  std::vector<std::string> texts;
  for (const SketchProblem& p : problems) {
    texts.push_back(p.message);
  }
  return texts;
}

// A depth turns the loop into a profile; without one the same loops come back and the profile
// stays empty. An empty sketch gives neither problem nor profile nor loops.
TEST(SketchLoops, OneRectangle) {
  const PartSketch sketch = rectangle_sketch({40 * kMm}, {20 * kMm});
  const SketchProfile answer = sketch_profile(sketch, 10'000'000);
  ASSERT_TRUE(answer.problems.empty()) << answer.problems.front().message;
  ASSERT_TRUE(answer.profile.has_value());
  const profiles::Polygon& outer = polygon(answer.profile->outer);
  EXPECT_EQ(outer.vertices_nm, (std::vector<profiles::Point2>{
                                   {0, 0}, {40000000, 0}, {40000000, 20000000}, {0, 20000000}}));
  // Edge k starts at vertex k: the bottom runs from (0, 0) to (40 mm, 0).
  EXPECT_EQ(outer.edge_ids,
            (std::vector<std::string>{"R1.bottom", "R1.right", "R1.top", "R1.left"}));
  EXPECT_TRUE(answer.profile->holes.empty());
  EXPECT_EQ(answer.profile->depth_nm, 10'000'000);
  const std::vector<LoopMembers> loops = {LoopMembers{
      {1},
      {{1, "R1.bottom"}, {1, "R1.right"}, {1, "R1.top"}, {1, "R1.left"}},
      {PointRef::corner_of(1, WhichCorner::sw), PointRef::corner_of(1, WhichCorner::se),
       PointRef::corner_of(1, WhichCorner::ne), PointRef::corner_of(1, WhichCorner::nw)}}};
  EXPECT_EQ(answer.loops, loops);

  const SketchProfile no_depth = sketch_profile(sketch, std::nullopt);
  EXPECT_TRUE(no_depth.problems.empty());
  EXPECT_FALSE(no_depth.profile.has_value());
  EXPECT_EQ(no_depth.loops, loops);

  const SketchProfile empty = sketch_profile(PartSketch{}, 10'000'000);
  EXPECT_FALSE(empty.profile.has_value());
  EXPECT_TRUE(empty.problems.empty());
  EXPECT_TRUE(empty.loops.empty());
}

// Draws one triangle in all 6 orders of its lines, each with the lines forward and reversed, and
// expects the same loop every time: the walk depends on positions, not on how the lines were
// drawn.
TEST(SketchLoops, TriangleStartsLeftmostInAnyLineOrder) {
  const std::array<std::array<EntityId, 2>, 3> edges = {{{1, 2}, {2, 3}, {3, 1}}};
  std::array<std::size_t, 3> order = {0, 1, 2};
  int orders = 0;
  do {
    for (const bool flip : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2]
                                        << (flip ? " reversed" : ""));
      SketchBuilder b;
      b.point(0, 0);
      b.point(10 * kMm, 0);
      b.point(0, 10 * kMm);
      for (const std::size_t i : order) {
        // The walk goes P1, P3, P2, so it passes the unflipped lines from end to start and the
        // flipped ones from start to end.
        b.line(edges[i][flip ? 1 : 0], edges[i][flip ? 0 : 1]);
      }
      const ExtractedLoops extracted = extract_loops(b.sketch());
      ASSERT_TRUE(extracted.problems.empty());
      ASSERT_EQ(extracted.loops.size(), 1u);
      const SketchLoop& loop = extracted.loops.front();
      // P1 and P3 share x = 0 and P1 has the smaller y, so the walk starts at P1. From there P3 at
      // x = 0 comes before P2 at x = 10 mm.
      EXPECT_EQ(polygon(loop.contour).vertices_nm,
                (std::vector<profiles::Point2>{{0, 0}, {0, 10 * kMm}, {10 * kMm, 0}}));
      EXPECT_EQ(loop.members.corners, (std::vector<PointRef>{PointRef::point(1), PointRef::point(3),
                                                              PointRef::point(2)}));
      EXPECT_EQ(loop.members.entities, (std::vector<EntityId>{1, 2, 3, 4, 5, 6}));
      // The box is doubled, so the 10 mm sides show as 20 mm.
      EXPECT_EQ(loop.box, (std::array<profiles::Int128, 4>{0, 0, 20 * kMm, 20 * kMm}));
      // Edge k runs from corner k to corner k + 1.
      const profiles::Polygon& p = polygon(loop.contour);
      for (std::size_t k = 0; k < 3; ++k) {
        const Line& line = std::get<Line>(find_entity(b.sketch(), loop.members.edges[k].first)->shape);
        const std::array<EntityId, 2> ends = {line.start, line.end};
        const EntityId from = loop.members.corners[k].id;
        const EntityId to = loop.members.corners[(k + 1) % 3].id;
        // Either order of the ends will do, since a line may be drawn against the walk. The % 3
        // above takes the last edge back to corner 0.
        EXPECT_TRUE((ends == std::array{from, to}) || (ends == std::array{to, from}));
        EXPECT_EQ(p.edge_ids[k], loop.members.edges[k].second);
      }
      ++orders;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  // 6 orders times 2 directions, so no case was skipped.
  EXPECT_EQ(orders, 12);
}

TEST(SketchLoops, HolesAndOuterLoop) {
  {
    SCOPED_TRACE("rectangle in a rectangle");
    SketchBuilder b;
    // The hole is drawn first, so the outer loop cannot be found by number: R2's doubled box of 0,
    // 0, 80, 60 mm encloses R1's 20, 20, 30, 30 mm.
    b.rectangle(10 * kMm, 10 * kMm, 5 * kMm, 5 * kMm);
    b.rectangle(0, 0, 40 * kMm, 30 * kMm);
    const SketchProfile answer = sketch_profile(b.sketch(), kMm);
    ASSERT_TRUE(answer.profile.has_value());
    EXPECT_EQ(polygon(answer.profile->outer).edge_ids.front(), "R2.bottom");
    ASSERT_EQ(answer.profile->holes.size(), 1u);
    EXPECT_EQ(polygon(answer.profile->holes[0]).edge_ids.front(), "R1.bottom");
    ASSERT_EQ(answer.loops.size(), 2u);
    EXPECT_EQ(answer.loops[0].entities, std::vector<EntityId>{2});
    EXPECT_EQ(answer.loops[1].entities, std::vector<EntityId>{1});
  }
  {
    SCOPED_TRACE("circle in a rectangle");
    SketchBuilder b;
    b.rectangle(0, 0, 40 * kMm, 30 * kMm);
    b.point(0, 0);  // numbers 2 and 3 go to other things
    b.point(1, 1);
    b.circle(20 * kMm, 15 * kMm, 10 * kMm);
    // Drops the two points again, which leaves R1 and the circle side by side in the list. The
    // circle keeps number 4, so its name C4 has to come from its number and not from its place.
    b.sketch().entities.erase(b.sketch().entities.begin() + 1, b.sketch().entities.begin() + 3);
    const SketchProfile answer = sketch_profile(b.sketch(), kMm);
    ASSERT_TRUE(answer.profile.has_value());
    ASSERT_EQ(answer.profile->holes.size(), 1u);
    EXPECT_EQ(std::get<profiles::Circle>(answer.profile->holes[0]),
              (profiles::Circle{"C4", {20 * kMm, 15 * kMm}, 10 * kMm}));
    EXPECT_EQ(answer.loops[1].edges, (std::vector<LoopEdge>{{4, "C4"}}));
    EXPECT_EQ(answer.loops[1].corners, std::vector<PointRef>{PointRef::center(4)});
  }
  {
    SCOPED_TRACE("the same box: lines before a rectangle before a circle");
    SketchBuilder b;
    // The circle reaches 5 mm each way from (5, 5) mm, so all three boxes are 0 to 10 mm and the
    // kind alone orders them, against the order they are drawn in.
    b.circle(5 * kMm, 5 * kMm, 10 * kMm);
    b.rectangle(0, 0, 10 * kMm, 10 * kMm);
    b.polygon({{0, 0}, {10 * kMm, 0}, {10 * kMm, 10 * kMm}, {0, 10 * kMm}});
    const std::vector<LoopMembers> loops = order_loops_outer_first(b.sketch());
    ASSERT_EQ(loops.size(), 3u);
    // The polygon's points are P3 to P6 and its lines L7 to L10. From P3 at (0, 0), L10 leads to
    // (0, 10 mm) and L7 to (10 mm, 0), so the smaller x picks L10.
    EXPECT_EQ(loops[0].edges.front().second, "L10");
    EXPECT_EQ(loops[1].entities, std::vector<EntityId>{2});
    EXPECT_EQ(loops[2].entities, std::vector<EntityId>{1});
  }
  {
    SCOPED_TRACE("two rectangles apart, loops without the check");
    SketchBuilder b;
    // Neither box encloses the other, so no loop moves to the front and the plain order stays: R2
    // with min x 0, then R1.
    b.rectangle(20 * kMm, 0, kMm, kMm);
    b.rectangle(0, 0, kMm, kMm);
    const std::vector<LoopMembers> loops = order_loops_outer_first(b.sketch());
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].entities, std::vector<EntityId>{2});
    EXPECT_EQ(loops[1].entities, std::vector<EntityId>{1});
  }
}

TEST(SketchLoops, ProblemsOfTheLoops) {
  {
    SCOPED_TRACE("a triangle with a fourth line");
    SketchBuilder b;
    b.polygon({{0, 0}, {10 * kMm, 0}, {0, 10 * kMm}});  // P1 P2 P3, L4 L5 L6
    b.point(20 * kMm, 0);                               // P7
    // R8 is closed and encloses everything, so the sentence that nothing is closed does not
    // appear; the broken chain still refuses the profile.
    b.rectangle(-50 * kMm, -50 * kMm, 200 * kMm, 200 * kMm);
    // Gives P2 a third line and leaves P7 with one, so the same chain is reported twice, once for
    // each reason.
    b.line(2, 7);  // L9
    const SketchProfile answer = sketch_profile(b.sketch(), kMm);
    EXPECT_EQ(messages(answer.problems),
              (std::vector<std::string>{
                  "3 lines meet at P2 (L4, L5 and L9): a corner of a loop joins exactly two lines.",
                  "The chain L4, L5, L6 and L9 is open (it ends at P7): draw a line to its first "
                  "point to close it, or delete it."}));
    ASSERT_EQ(answer.problems.size(), 2u);
    EXPECT_EQ(answer.problems[0].kind, ProblemKind{LoopProblem::lines_meet});
    EXPECT_EQ(answer.problems[0].entities, (std::vector<EntityId>{2, 4, 5, 9}));
    EXPECT_EQ(answer.problems[0].edges, (std::vector<std::string>{"L4", "L5", "L9"}));
    EXPECT_EQ(answer.problems[1].kind, ProblemKind{LoopProblem::open_chain});
    EXPECT_EQ(answer.problems[1].entities, (std::vector<EntityId>{4, 5, 6, 7, 9}));
    EXPECT_FALSE(answer.profile.has_value());
    EXPECT_TRUE(answer.loops.empty());
  }
  {
    SCOPED_TRACE("an open chain of three lines");
    SketchBuilder b;
    b.point(0, 0);
    b.point(kMm, 0);
    b.point(kMm, kMm);
    b.point(0, kMm);
    b.line(1, 2);
    b.line(2, 3);
    b.line(3, 4);
    // No loop is found at all, so the second sentence follows the first. The problems are given
    // without a depth too.
    EXPECT_EQ(messages(sketch_profile(b.sketch(), std::nullopt).problems),
              (std::vector<std::string>{
                  "The chain L5, L6 and L7 is open (it ends at P1 and P4): draw a line to its "
                  "first point to close it, or delete it.",
                  "Nothing is closed yet: close a chain of lines, or draw a rectangle or a "
                  "circle."}));
  }
  {
    SCOPED_TRACE("points only");
    PartSketch sketch{{{2, Point{{0, 0}}}, {5, Point{{1, 1}}}}, {}, 5};
    const SketchProfile answer = sketch_profile(sketch, kMm);
    ASSERT_EQ(answer.problems.size(), 1u);
    EXPECT_EQ(answer.problems[0].kind, ProblemKind{LoopProblem::nothing_closed});
    EXPECT_EQ(answer.problems[0].entities, (std::vector<EntityId>{2, 5}));
  }
  {
    SCOPED_TRACE("two rectangles apart");
    SketchBuilder b;
    b.rectangle(0, 0, kMm, kMm);
    b.rectangle(20 * kMm, 0, kMm, kMm);
    const SketchProfile answer = sketch_profile(b.sketch(), kMm);
    ASSERT_EQ(answer.problems.size(), 1u);
    EXPECT_EQ(answer.problems[0].message,
              "There is more than one outer loop (R1; R2): one loop must enclose all the others. "
              "Separate solids are not supported.");
    EXPECT_EQ(answer.problems[0].entities, (std::vector<EntityId>{1, 2}));
    EXPECT_EQ(answer.problems[0].stage, 0);
    // Both loops are closed, but with no outer one among them the answer stops before it fills in
    // the loops.
    EXPECT_TRUE(answer.loops.empty());
  }
}

// One outer rectangle R1, an inner rectangle R2, a triangle of lines (L6, L7, L8) and a circle C9.
struct RenderFixture {
  PartSketch sketch;
  std::vector<LoopMembers> loops;
  RenderFixture() {
    SketchBuilder b;
    b.rectangle(0, 0, 100 * kMm, 100 * kMm);
    // Touches R1's left side, which sketch_profile would refuse; order_loops_outer_first runs no
    // such check, so the fixture still gets its loops.
    b.rectangle(0, 10 * kMm, 10 * kMm, 10 * kMm);
    // The walk starts at (50, 50) mm and goes to (50, 60) mm first, so the edges run L8, L7, L6
    // and edge 0 of this loop is L8.
    b.polygon({{50 * kMm, 50 * kMm}, {60 * kMm, 50 * kMm}, {50 * kMm, 60 * kMm}});
    b.circle(80 * kMm, 80 * kMm, 5 * kMm);
    sketch = b.take();
    loops = order_loops_outer_first(sketch);
  }
};

// The errors are made up and need not be true of the sketch: what is tested is how their numbers
// become names, highlights and sentences.
TEST(SketchLoops, RenderedProblems) {
  const RenderFixture f;
  ASSERT_EQ(f.loops.size(), 4u);  // R1, then R2, the triangle and C9 by their boxes
  using E = ProfileErrorKind;
  struct Row {
    ProfileError error;
    std::uint8_t stage;
    std::string message;
    std::vector<EntityId> entities;
    std::vector<std::string> edges;
  };
  // The last number of an error picks the loop: 0 is R1, 1 is R2, 2 the triangle and 3 C9; left
  // out, it is 0. The numbers before it depend on the kind. For touching they are the loop's edge,
  // the other loop and that loop's edge, so 3, 0, 3, 1 reads R2.left against R1.left. For crossing
  // the first two are edges of the one loop, and for nested the first is the other loop. Edge 9
  // and loop 7 do not exist: those rows highlight nothing.
  const std::vector<Row> rows = {
      {{E::depth}, 1, "The depth must be from 0.000001 to 1,000,000 mm.", {1}, {}},
      {{E::too_many, 0, 0, 0, 2},
       1,
       "Too many corners: at most 512 straight-edge corners in all loops together (the inner "
       "loop L6, L7 and L8 goes over).",
       {3, 4, 5, 6, 7, 8},
       {}},
      {{E::budget, 0, 0, 0, 3},
       2,
       "The shape is valid, but this version cannot display or compute it: its circles and "
       "corners need more than 4096 display points (the inner loop C9 goes over). Use fewer or "
       "smaller circles.",
       {9},
       {}},
      {{E::clearance, 0, 0, 0, 2},
       2,
       "The shape is valid, but this version cannot display or compute it: the inner loop L6, L7 "
       "and L8 comes within 0.005 mm of the outer circle, and this version needs more room than "
       "that between an outer circle and what is inside it.",
       {1, 8},
       {"L8"}},
      {{E::too_few_vertices},
       1,
       "The outer loop (R1) has only two corners: a closed loop needs at least three.",
       {1},
       {}},
      {{E::coordinates, 0, 0, 0, 3},
       1,
       "Part of the inner loop C9 lies beyond ±1,000,000 mm, the coordinate limit (a circle's "
       "diameter must also be at least 0.02 mm).",
       {9},
       {}},
      {{E::repeated_vertex, 1, 0, 0, 1},
       1,
       "R2.right in the inner loop R2 has zero length: its two ends are at the same place.",
       {2},
       {"R2.right"}},
      {{E::repeated_vertex, 9, 0, 0, 1},
       1,
       " in the inner loop R2 has zero length: its two ends are at the same place.",
       {},
       {}},
      {{E::crossing, 0, 2, 0, 2},
       1,
       "The inner loop L6, L7 and L8 crosses or touches itself at L8 and L6: a loop must not "
       "cross itself.",
       {6, 8},
       {"L8", "L6"}},
      {{E::zero_area, 0, 0, 0, 2},
       1,
       "The inner loop L6, L7 and L8 encloses no area: its corners lie on one line.",
       {3, 4, 5, 6, 7, 8},
       {}},
      {{E::edge_id_count},
       1,
       "Internal error: the outer loop (R1) has an invalid wall ID. Please report this.",
       {1},
       {}},
      {{E::invalid_id, 3, 0, 0, 3},
       1,
       "Internal error: the inner loop C9 has an invalid wall ID. Please report this.",
       {9},
       {}},
      {{E::touching, 3, 0, 3, 1},
       1,
       "The inner loop R2 touches or crosses the outer loop (R1) at R2.left and R1.left: loops "
       "must be strictly apart.",
       {1, 2},
       {"R2.left", "R1.left"}},
      {{E::touching, 0, 1, 1, 3},
       1,
       "The inner loop C9 touches or crosses the inner loop R2 at C9 and R2.right: loops must be "
       "strictly apart.",
       {2, 9},
       {"C9", "R2.right"}},
      {{E::not_inside, 0, 0, 0, 3},
       1,
       "The inner loop C9 is not inside the outer loop (R1).",
       {9},
       {}},
      {{E::nested, 1, 0, 0, 2},
       1,
       "The inner loop L6, L7 and L8 and the inner loop R2 lie one inside the other: a loop "
       "inside a hole is not supported.",
       {2, 3, 4, 5, 6, 7, 8},
       {}},
      {{E::not_inside, 0, 0, 0, 7}, 1, "The inner loop a loop is not inside the outer loop (R1).",
       {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const SketchProblem problem = render_profile_problem(f.sketch, f.loops, row.stage, row.error);
    EXPECT_EQ(problem.message, row.message);
    EXPECT_EQ(problem.entities, row.entities);
    EXPECT_EQ(problem.edges, row.edges);
    EXPECT_EQ(problem.stage, row.stage);
    EXPECT_EQ(problem.kind, ProblemKind{row.error});
  }
}

TEST(SketchLoops, RenderedHoleCountAndTwoCorners) {
  SketchBuilder b;
  b.rectangle(0, 0, 1000 * kMm, 1000 * kMm);
  for (int i = 0; i < 33; ++i) {
    // The centres lie 20 mm apart, from 10 to 650 mm, and each circle is 1 mm wide, so no two
    // touch and their order by box is the order drawn.
    b.circle((10 + 20 * i) * kMm, 500 * kMm, kMm);
  }
  const PartSketch holes = b.take();
  const std::vector<LoopMembers> loops = order_loops_outer_first(holes);
  ASSERT_EQ(loops.size(), 34u);
  const SketchProblem many = render_profile_problem(
      holes, loops, 1, ProfileError{ProfileErrorKind::too_many, 0, 0, 0, 33});
  EXPECT_EQ(many.message, "Too many inner loops: at most 32 holes. 33 are drawn.");
  // R1 has number 1 and the circles 2 to 34. Loop 33 is the first hole past the limit of 32, which
  // is C34.
  EXPECT_EQ(many.entities, std::vector<EntityId>{34});

  // L1 and L2 both join P3 and P4.
  const PartSketch two{{{1, Line{3, 4}}, {2, Line{4, 3}}, {3, Point{{0, 0}}}, {4, Point{{kMm, 0}}}},
                       {},
                       4};
  const std::vector<LoopMembers> two_loops = order_loops_outer_first(two);
  ASSERT_EQ(two_loops.size(), 1u);
  // Both lines lead from P3 to P4, so the smaller line number decides, and the walk goes out by L1
  // and back by L2.
  EXPECT_EQ(two_loops[0].edges, (std::vector<LoopEdge>{{1, "L1"}, {2, "L2"}}));
  EXPECT_EQ(
      render_profile_problem(two, two_loops, 1, ProfileError{ProfileErrorKind::too_few_vertices})
          .message,
      "The outer loop (L1 and L2) has only two corners: a closed loop needs at least three.");
}

TEST(SketchLoops, SharedCheckRefusals) {
  {
    SCOPED_TRACE("two lines between the same points");
    const PartSketch two{
        {{1, Line{3, 4}}, {2, Line{4, 3}}, {3, Point{{0, 0}}}, {4, Point{{kMm, 0}}}}, {}, 4};
    // Each point joins two lines, so the chain counts as closed and the loop stage finds nothing;
    // the shared check is what refuses two corners.
    const SketchProfile answer = sketch_profile(two, kMm);
    ASSERT_EQ(answer.problems.size(), 1u);
    EXPECT_EQ(answer.problems[0].message,
              "The outer loop (L1 and L2) has only two corners: a closed loop needs at least "
              "three.");
    EXPECT_EQ(answer.problems[0].stage, 1);
    EXPECT_EQ(answer.problems[0].kind,
              ProblemKind{ProfileError{ProfileErrorKind::too_few_vertices}});
    // A refusal at stage 1 comes with the loops, unlike the loop problems at stage 0.
    EXPECT_EQ(answer.loops, order_loops_outer_first(two));
    EXPECT_FALSE(answer.profile.has_value());
  }
  {
    SCOPED_TRACE("33 circle holes");
    SketchBuilder b;
    b.rectangle(0, 0, 1000 * kMm, 1000 * kMm);
    for (int i = 0; i < 33; ++i) {
      b.circle((10 + 20 * i) * kMm, 500 * kMm, kMm);
    }
    const SketchProfile answer = sketch_profile(b.sketch(), std::nullopt);
    ASSERT_EQ(answer.problems.size(), 1u);
    EXPECT_EQ(answer.problems[0].message, "Too many inner loops: at most 32 holes. 33 are drawn.");
    EXPECT_EQ(answer.problems[0].entities, std::vector<EntityId>{34});
    EXPECT_EQ(answer.loops.size(), 34u);
  }
  {
    SCOPED_TRACE("an inner rectangle on the outer's left side");
    SketchBuilder b;
    b.rectangle(0, 0, 40 * kMm, 40 * kMm);
    // Its left side lies on the outer's left side, x = 0. By box that counts as enclosed, so R1 is
    // found as the outer loop and the contact is left to the shared check.
    b.rectangle(0, 10 * kMm, 10 * kMm, 10 * kMm);
    const SketchProfile answer = sketch_profile(b.sketch(), kMm);
    ASSERT_EQ(answer.problems.size(), 1u);
    // The shared check takes the hole's edges in order, and the bottom wall already meets the
    // outer's left wall at its first corner.
    EXPECT_EQ(answer.problems[0].message,
              "The inner loop R2 touches or crosses the outer loop (R1) at R2.bottom and R1.left: "
              "loops must be strictly apart.");
    EXPECT_EQ(answer.problems[0].kind,
              (ProblemKind{ProfileError{ProfileErrorKind::touching, 0, 0, 3, 1}}));
    EXPECT_EQ(answer.problems[0].entities, (std::vector<EntityId>{1, 2}));
    EXPECT_EQ(answer.problems[0].edges, (std::vector<std::string>{"R2.bottom", "R1.left"}));
  }
  {
    SCOPED_TRACE("a hole too close to an outer circle");
    SketchBuilder b;
    // The radii are 0.05 and 0.045 mm, so the gap is exactly the 0.005 mm that the sentence names,
    // and that is already refused.
    b.circle(0, 0, 100000);
    b.circle(0, 0, 90000);
    const SketchProfile answer = sketch_profile(b.sketch(), kMm);
    ASSERT_EQ(answer.problems.size(), 1u);
    EXPECT_EQ(answer.problems[0].stage, 2);
    EXPECT_EQ(answer.problems[0].message,
              "The shape is valid, but this version cannot display or compute it: the inner loop "
              "C2 comes within 0.005 mm of the outer circle, and this version needs more room "
              "than that between an outer circle and what is inside it.");
    EXPECT_EQ(answer.problems[0].entities, (std::vector<EntityId>{1, 2}));
  }
  {
    SCOPED_TRACE("depth 0");
    // A depth of 0 is a given depth and reaches the check as 0; a missing one is replaced by 1 nm
    // and passes.
    const SketchProfile answer = sketch_profile(rectangle_sketch({kMm}, {kMm}), 0);
    ASSERT_EQ(answer.problems.size(), 1u);
    EXPECT_EQ(answer.problems[0].message, "The depth must be from 0.000001 to 1,000,000 mm.");
    EXPECT_EQ(answer.problems[0].entities, std::vector<EntityId>{1});
  }
}

}  // namespace
}  // namespace hv::sketch
