/*
 * Checks solving, building and editing against one shared example, a square plate with a bore, a
 * triangle and a slot as holes. Each case takes a fresh plate() or a first result built from it
 * and changes one thing, so the expected error or boundary index follows from that change.
 * Refusals are kept in tables and compared as whole DrivingError values by expect_error. The later
 * tests pass edited results on, to show what an edit keeps from the one before.
 */
#include "compute/driving/mixed_driving.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compute/jobs/testing/sketch_testing.hpp"

namespace hv::driving {
namespace {

using jobs::internal::fixed;
using jobs::internal::horizontal;
using jobs::internal::offset;
using jobs::internal::point;
using jobs::internal::vertical;
using Error = DrivingError;
using Kind = profiles::ProfileErrorKind;

// One millimetre in nanometres, the unit of the coordinates and diameters here.
constexpr std::int64_t kMm = 1000000;

// A 10 mm square A B C D from the origin; a bore centre P at (3, 3) mm whose y is free; a
// triangle T0 (1, 6), T1 (3, 6), T2 (2, 8) mm; the slot ends S0 (5, 7) and S1 (8, 7) mm, whose
// y the slot's own constraint ties together; and a zero offset between B and C.
jobs::Sketch plate_sketch() {
  jobs::Sketch s;
  s.points = {point("A", 0, 0),
              point("B", 10 * kMm, 0),
              point("C", 10 * kMm, 10 * kMm),
              point("D", 0, 10 * kMm),
              point("P", 3 * kMm, 3 * kMm),
              point("T0", 1 * kMm, 6 * kMm),
              point("T1", 3 * kMm, 6 * kMm),
              point("T2", 2 * kMm, 8 * kMm),
              point("S0", 5 * kMm, 7 * kMm),
              point("S1", 8 * kMm, 7 * kMm)};
  // The ids matter, as the edits below address these constraints by name. `zero` says the same as
  // `vbc`, that B and C share x, and is there to be a distance of 0 that an edit must refuse. No
  // constraint here fixes the y of S1; the slot's added horizontal constraint does that.
  s.constraints = {fixed("fax", jobs::Axis::x, "A", 0),
                   fixed("fay", jobs::Axis::y, "A", 0),
                   offset("w", jobs::Axis::x, "A", "B", 10 * kMm),
                   horizontal("hab", "A", "B"),
                   offset("h", jobs::Axis::y, "B", "C", 10 * kMm),
                   vertical("vbc", "B", "C"),
                   horizontal("hcd", "C", "D"),
                   vertical("vda", "D", "A"),
                   offset("px", jobs::Axis::x, "A", "P", 3 * kMm),
                   offset("t0x", jobs::Axis::x, "A", "T0", 1 * kMm),
                   offset("t0y", jobs::Axis::y, "A", "T0", 6 * kMm),
                   offset("t1x", jobs::Axis::x, "A", "T1", 3 * kMm),
                   horizontal("ht", "T0", "T1"),
                   offset("t2x", jobs::Axis::x, "A", "T2", 2 * kMm),
                   offset("t2y", jobs::Axis::y, "A", "T2", 8 * kMm),
                   offset("s0x", jobs::Axis::x, "A", "S0", 5 * kMm),
                   offset("s0y", jobs::Axis::y, "A", "S0", 7 * kMm),
                   offset("s1x", jobs::Axis::x, "A", "S1", 8 * kMm),
                   offset("zero", jobs::Axis::x, "B", "C", 0)};
  return s;
}

// Each pair is an edge id followed by the sketch point of that corner.
DrivenContour polygon(std::vector<std::pair<std::string, std::string>> list) {
  DrivenPolygon p;
  for (auto& [edge, at] : list) p.corners.push_back({std::move(edge), std::move(at)});
  return DrivenContour{std::move(p)};
}

DrivenSlot plate_slot() { return {"slot", "S0", "se0", "S1", "se1", "ss0", "ss1", 1 * kMm, false}; }

// Outer square; holes: 1 the bore, 2 the triangle, 3 the slot.
DrivenProfileV2 plate() {
  DrivenProfileV2 d;
  d.sketch = plate_sketch();
  d.outer = polygon({{"e0", "A"}, {"e1", "B"}, {"e2", "C"}, {"e3", "D"}});
  // The order fixes the indices the tests expect: errors count the bore as 1, the triangle as 2
  // and the slot as 3, while holes[] counts them from 0.
  d.holes = {DrivenContour{DrivenCircle{"bore", "P", 2 * kMm}},
             polygon({{"t0", "T0"}, {"t1", "T1"}, {"t2", "T2"}}), plate_slot()};
  d.depth_nm = 5000;
  return d;
}

// A function that returns a value cannot use ASSERT_TRUE, so a failed build is recorded and an
// empty result handed on.
MixedResult first_result() {
  auto result = build_mixed_result(plate());
  EXPECT_TRUE(result.has_value());
  return result.value_or(MixedResult{});
}

// Goes round the same four points again and again, so a polygon of several hundred corners needs
// no more sketch points, while its edge ids stay distinct. Such an outline overlaps itself and
// suits only tests that stop at the solve, which does not judge polygon shapes.
DrivenContour cycle_polygon(std::size_t vertices, const std::string& prefix) {
  DrivenPolygon p;
  const char* points[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < vertices; ++i) {
    p.corners.push_back({prefix + std::to_string(i), points[i % 4]});
  }
  return DrivenContour{std::move(p)};
}

template <class T>
void expect_error(const std::expected<T, DrivingError>& got, const DrivingError& want) {
  ASSERT_FALSE(got.has_value());
  // Comparing the variant index first shows which kind of error came back when the full comparison
  // fails.
  EXPECT_EQ(got.error().index(), want.index());
  EXPECT_TRUE(got.error() == want);
}

TEST(MixedDriving, SolvesAndBuildsThePlate) {
  const auto solved = solve_driven_profile_v2(plate());
  ASSERT_TRUE(solved.has_value());
  // The square uses 4 vertices and the triangle 3. The bore and the slot are not polygons and cost
  // nothing.
  EXPECT_EQ(solved->vertex_budget_left, 512u - 7u);
  // The slot's constraint was added for the solve only, so the returned sketch must list exactly
  // the constraints it came with.
  EXPECT_EQ(solved->driven.sketch.constraints, plate_sketch().constraints);
  EXPECT_FALSE(solved->driven.sketch.drag.has_value());
  const profiles::WireSlot* slot = solved->profile.holes[2].as_slot();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->ends[1].center_nm, (profiles::Point2{8 * kMm, 7 * kMm}));
  EXPECT_EQ(solved->positions.at("S1"), (profiles::Point2{8 * kMm, 7 * kMm}));
  const auto result = build_mixed_result(plate());
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->status.has_value());
  EXPECT_EQ(result->owner_of_wall("se1"), "slot");
  EXPECT_EQ(result->owner_of_wall("bore"), "bore");
  // `e0` is an edge of the outer square, and polygon edges have no owner.
  EXPECT_EQ(result->owner_of_wall("e0"), std::nullopt);
}

struct SolveCase {
  const char* name;
  DrivenProfileV2 driven;
  DrivingError want;
};

std::vector<SolveCase> solve_cases() {
  std::vector<SolveCase> cases;
  {
    DrivenProfileV2 d = plate();
    d.sketch.points.clear();  // invalid as well
    d.holes.assign(33, DrivenContour{DrivenCircle{"c", "P", 2 * kMm}});
    cases.push_back(
        {"33 holes", d, Error::InvalidProfile{{.kind = Kind::too_many, .contour = 33}}});
  }
  // One name from each source: a point, a constraint, an outer edge, a circle, an edge of another
  // hole, and a wall of the very slot that is being named.
  for (const char* taken : {"A", "w", "e0", "bore", "t2", "se0"}) {
    DrivenProfileV2 d = plate();
    std::get<DrivenSlot>(d.holes[2]).id = taken;
    cases.push_back({taken, d, Error::Slot{taken, 3, profiles::SlotError::duplicate_id}});
  }
  {
    DrivenProfileV2 d = plate();
    const std::string id(33, 's');
    std::get<DrivenSlot>(d.holes[2]).id = id;
    cases.push_back({"33-byte id", d, Error::Slot{id, 3, profiles::SlotError::invalid_id}});
  }
  {
    DrivenProfileV2 d = plate();
    // The plate's own slot stays as hole 3, so two slots now share all their wall names. Only the
    // bad id counts, and the outer boundary is visited first, hence index 0.
    d.outer = plate_slot();
    std::get<DrivenSlot>(d.outer).id = "bad id";
    cases.push_back(
        {"outer slot id", d, Error::Slot{"bad id", 0, profiles::SlotError::invalid_id}});
  }
  {
    DrivenProfileV2 d = plate();
    // 512 less 257 leaves 255, one too few for the 256 corners of the hole, so the hole is blamed
    // and not the larger outline.
    d.outer = cycle_polygon(257, "o");
    d.holes = {cycle_polygon(256, "h")};
    cases.push_back(
        {"outer 257", d, Error::InvalidProfile{{.kind = Kind::too_many, .contour = 1}}});
  }
  {
    DrivenProfileV2 d = plate();
    d.outer = cycle_polygon(513, "o");
    cases.push_back(
        {"outer 513", d, Error::InvalidProfile{{.kind = Kind::too_many, .contour = 0}}});
  }
  {
    DrivenProfileV2 d = plate();
    d.outer = cycle_polygon(256, "o");
    // The circle between the two polygons takes nothing from the budget but still counts as a
    // boundary: 256 are left, 257 are asked for, and the index is 2.
    d.holes = {DrivenContour{DrivenCircle{"bore", "P", 2 * kMm}}, cycle_polygon(257, "h")};
    cases.push_back({"hole 257", d, Error::InvalidProfile{{.kind = Kind::too_many, .contour = 2}}});
  }
  {
    DrivenProfileV2 d = plate();
    // The slot's id is also the id of the constraint added between its ends, so `slot` is named as
    // the user of the missing point.
    std::get<DrivenSlot>(d.holes[2]).end1_point = "Q";
    cases.push_back({"slot end missing", d, Error::UnknownPoint{"slot", "Q"}});
  }
  {
    DrivenProfileV2 d = plate();
    std::get<DrivenCircle>(std::get<DrivenContour>(d.holes[0])).center = "Q";
    cases.push_back({"circle centre missing", d, Error::UnknownPoint{"bore", "Q"}});
  }
  {
    DrivenProfileV2 d = plate();
    d.sketch.constraints.push_back(offset("bad", jobs::Axis::x, "A", "Q", 1));
    cases.push_back({"constraint point missing", d, Error::UnknownPoint{"bad", "Q"}});
  }
  {
    DrivenProfileV2 d = plate();
    // The plate has 19 constraints, so the fillers are named r19 to r255. The sketch then holds
    // 256, and the slot's own constraint makes 257.
    while (d.sketch.constraints.size() < 256) {
      d.sketch.constraints.push_back(
          horizontal("r" + std::to_string(d.sketch.constraints.size()), "A", "B"));
    }
    cases.push_back(
        {"256 constraints and a slot", d, Error::SolverError{profiles::JobError::bounds}});
  }
  {
    DrivenProfileV2 d = plate();
    // A drag has no constraint id to report, so the error stays the general identity error, unlike
    // in the case with the constraint `bad`.
    d.sketch.drag = jobs::Drag{"Q", {0, 0}};
    cases.push_back(
        {"drag on a missing point", d, Error::SolverError{profiles::JobError::identity}});
  }
  {
    DrivenProfileV2 d = plate();
    std::get<DrivenSlot>(d.holes[2]).diameter_nm = 19999;
    cases.push_back({"slot diameter", d, Error::Slot{"slot", 3, profiles::SlotError::diameter}});
  }
  return cases;
}

TEST(MixedDriving, SolveRefusals) {
  for (const SolveCase& c : solve_cases()) {
    SCOPED_TRACE(c.name);
    expect_error(solve_driven_profile_v2(c.driven), c.want);
  }
}

// The second polygon needs exactly the 256 that the first leaves. Using up the budget is allowed;
// only going beyond it is refused.
TEST(MixedDriving, TwoPolygonsOf256VerticesPassTheBudget) {
  DrivenProfileV2 d = plate();
  d.outer = cycle_polygon(256, "o");
  d.holes = {cycle_polygon(256, "h")};
  const auto solved = solve_driven_profile_v2(d);
  ASSERT_TRUE(solved.has_value());
  EXPECT_EQ(solved->vertex_budget_left, 0u);
}

// The solve collects wall names without comparing them, so the repeated `e0` gets through. The
// bounds check finds it at the triangle, and since it is not a shape problem the build returns an
// error instead of a status.
TEST(MixedDriving, RepeatedWallIdPassesTheSolveAndFailsTheBuild) {
  DrivenProfileV2 d = plate();
  std::get<DrivenPolygon>(std::get<DrivenContour>(d.holes[1])).corners[2].edge_id = "e0";
  ASSERT_TRUE(solve_driven_profile_v2(d).has_value());
  const auto built = build_mixed_result(d);
  ASSERT_FALSE(built.has_value());
  const auto* invalid = std::get_if<Error::InvalidProfile>(&built.error());
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(invalid->error.kind, Kind::invalid_id);
  EXPECT_EQ(invalid->error.contour, 2u);
}

TEST(MixedEdits, OffsetMovingAHoleAcrossTheOutlineGivesAStatus) {
  const MixedResult first = first_result();
  // The bore has a radius of 1 mm, so with its centre at x = 9.5 mm it reaches from 8.5 to 10.5 mm
  // and crosses the right edge at 10 mm. The edit still succeeds and reports this as the status.
  const auto moved = MixedResult::set_offset(first, "px", 9500000);
  ASSERT_TRUE(moved.has_value());
  ASSERT_TRUE(moved->status.has_value());
  EXPECT_EQ(moved->status->kind, Kind::touching);
}

// The edit is stored as a function, so offset, diameter and drag edits can share one table and one
// loop.
struct RefusedEdit {
  const char* name;
  std::function<std::expected<MixedResult, DrivingError>(const MixedResult&)> edit;
  DrivingError want;
};

TEST(MixedEdits, RefusedEditsLeaveThePreviousResult) {
  const std::vector<RefusedEdit> cases = {
      {"triangle reversed",
       [](const MixedResult& r) { return MixedResult::set_offset(r, "t2y", 5 * kMm); },
       Error::OrientationFlipped{2}},
      {"slot ends swapped",
       [](const MixedResult& r) { return MixedResult::set_offset(r, "s1x", 4 * kMm); },
       Error::OrientationFlipped{3}},
      {"zero offset",
       [](const MixedResult& r) { return MixedResult::set_offset(r, "zero", 5 * kMm); },
       Error::NotADistance{"zero"}},
      {"zero offset, value 1",
       [](const MixedResult& r) { return MixedResult::set_offset(r, "zero", 1); },
       Error::NotADistance{"zero"}},
      {"not an offset", [](const MixedResult& r) { return MixedResult::set_offset(r, "hab", 1); },
       Error::NotADistance{"hab"}},
      {"value 0", [](const MixedResult& r) { return MixedResult::set_offset(r, "w", 0); },
       Error::NotADistance{"w"}},
      {"polygon edge diameter",
       [](const MixedResult& r) { return MixedResult::set_diameter(r, "e0", kMm); },
       Error::UnknownShape{"e0"}},
      {"slot wall diameter",
       [](const MixedResult& r) { return MixedResult::set_diameter(r, "se0", kMm); },
       Error::UnknownShape{"se0"}},
      {"slot too narrow",
       [](const MixedResult& r) { return MixedResult::set_diameter(r, "slot", 19999); },
       Error::Slot{"slot", 3, profiles::SlotError::diameter}},
      {"drag a missing point",
       [](const MixedResult& r) {
         return MixedResult::drag_point(r, "Q", {0, 0});
       },
       Error::SolverError{profiles::JobError::identity}},
  };
  const MixedResult first = first_result();
  for (const RefusedEdit& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy taken before the edit is compared afterwards, to show that a refused edit has changed
    // nothing in the result it was given.
    const MixedResult before = first;
    expect_error(c.edit(first), c.want);
    EXPECT_TRUE(first == before);
  }
}

TEST(MixedEdits, CirclesNeverFlip) {
  // The bore moved onto the outline's left edge: a shape problem, never a flipped boundary.
  const auto moved = MixedResult::set_offset(first_result(), "px", 1);
  // The offset is 1 because 0 is refused as a distance. The bore's centre then lies 1 nm from the
  // left edge, so the circle crosses it, and contour 1 is the bore.
  ASSERT_TRUE(moved.has_value());
  ASSERT_TRUE(moved->status.has_value());
  EXPECT_EQ(moved->status->kind, Kind::touching);
  EXPECT_EQ(moved->status->contour, 1u);
}

TEST(MixedEdits, DiameterEditsReachCirclesAndSlots) {
  const MixedResult first = first_result();
  const auto bore = MixedResult::set_diameter(first, "bore", 1 * kMm);
  ASSERT_TRUE(bore.has_value());
  EXPECT_EQ(
      std::get<profiles::Circle>(std::get<profiles::Contour>(bore->profile.holes[0])).diameter_nm,
      1 * kMm);
  const auto slot = MixedResult::set_diameter(first, "slot", 500000);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->profile.holes[2].as_slot()->diameter_nm, 500000);
  // The member function only stores the number and does not solve, so the driven slot is read back
  // here instead of a built profile.
  DrivenProfileV2 d = plate();
  ASSERT_TRUE(d.set_diameter("slot", 700000).has_value());
  EXPECT_EQ(std::get<DrivenSlot>(d.holes[2]).diameter_nm, 700000u);
  // `t0` is an edge of the triangle, and a polygon has no diameter to set.
  expect_error(std::expected<int, DrivingError>(std::unexpected(d.set_diameter("t0", 1).error())),
               Error::UnknownShape{"t0"});
}

TEST(MixedEdits, AfterADragTheNextEditStartsFromTheSolvedPositions) {
  // `px` holds P at x = 3 mm, so only the free y can follow the drag, to 2.5 mm. The drag is used
  // once and is gone from the result.
  const auto dragged = MixedResult::drag_point(first_result(), "P", {0, 2500000});
  ASSERT_TRUE(dragged.has_value());
  EXPECT_FALSE(dragged->driven.sketch.drag.has_value());
  const auto next = MixedResult::set_offset(*dragged, "px", 4 * kMm);
  ASSERT_TRUE(next.has_value());
  // x comes from the new offset and y from the drag. Had the solved positions not been written
  // back into the sketch, the second solve would have started from the plate's y of 3 mm.
  EXPECT_EQ(
      std::get<profiles::Circle>(std::get<profiles::Contour>(next->profile.holes[0])).center_nm,
      (profiles::Point2{4 * kMm, 2500000}));
}

}  // namespace
}  // namespace hv::driving
