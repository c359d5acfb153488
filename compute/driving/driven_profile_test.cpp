/*
 * Rebuilds a small constrained sketch into a profile, then edits it by distance or diameter, and
 * compares every outcome with an exact value or a specific error. The tests start from shared
 * fixtures, mostly a bored square, and change one thing at a time. Several of them reach points
 * and constraints by vector index, so the order in the fixture is part of what they rely on.
 * Shapes that clash with each other come back as a result carrying a problem, while inputs that
 * cannot be rebuilt come back as errors. Contour 0 is the outline and holes count from 1.
 */
#include "compute/driving/driven_profile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/jobs/testing/sketch_testing.hpp"

namespace hv::driving {
namespace {

using jobs::internal::coincident;
using jobs::internal::fixed;
using jobs::internal::horizontal;
using jobs::internal::offset;
using jobs::internal::point;
using jobs::internal::vertical;
using Error = DrivingError;
using Kind = profiles::ProfileErrorKind;

// The largest distance an edit accepts: the SetDistance table takes exactly this value on "q" and
// refuses one more as not a distance.
constexpr std::uint64_t kTera = 1000000000000;

// A 1 mm square A B C D held by offsets from A at the origin, a bore centre P in its middle, a
// point Q 2 mm to the left of A, a redundant zero offset between B and C, and a point F 0.5 mm
// to the right of B.
jobs::Sketch square_sketch() {
  jobs::Sketch s;
  // The coordinates already satisfy the constraints below. Tests address points by index: 1 is B,
  // 2 is C and 5 is Q, so a new point belongs at the end.
  s.points = {point("A", 0, 0),       point("B", 1000000, 0),     point("C", 1000000, 1000000),
              point("D", 0, 1000000), point("P", 500000, 500000), point("Q", -2000000, 0),
              point("F", 1500000, 0)};
  // Tests address constraints by index too: 2 is "w", 4 is "h" and 10 is "q". "zx" repeats what
  // "vbc" already says about the x of C, which is why the tests expect exactly one redundant
  // entry. F hangs on B, so its x is always the width plus 500000.
  s.constraints = {fixed("fax", jobs::Axis::x, "A", 0),
                   fixed("fay", jobs::Axis::y, "A", 0),
                   offset("w", jobs::Axis::x, "A", "B", 1000000),
                   horizontal("hab", "A", "B"),
                   offset("h", jobs::Axis::y, "B", "C", 1000000),
                   vertical("vbc", "B", "C"),
                   horizontal("hcd", "C", "D"),
                   vertical("vda", "D", "A"),
                   offset("px", jobs::Axis::x, "A", "P", 500000),
                   offset("py", jobs::Axis::y, "A", "P", 500000),
                   offset("q", jobs::Axis::x, "A", "Q", -2000000),
                   horizontal("hq", "A", "Q"),
                   offset("zx", jobs::Axis::x, "B", "C", 0),
                   offset("fx", jobs::Axis::x, "B", "F", 500000),
                   horizontal("hf", "A", "F")};
  return s;
}

// Each pair is an edge id and the point where that edge starts; the edge ends at the next pair's
// point. The list is taken by value so that its strings can be moved out.
DrivenContour corners(std::vector<std::pair<std::string, std::string>> list) {
  DrivenPolygon p;
  for (auto& [edge, at] : list) p.corners.push_back({std::move(edge), std::move(at)});
  return DrivenContour{std::move(p)};
}

DrivenContour square_outline() {
  return corners({{"e0", "A"}, {"e1", "B"}, {"e2", "C"}, {"e3", "D"}});
}

// The bore has a radius of 100000 around (500000, 500000), which leaves 400000 to every side, so
// the unedited profile has no problem.
DrivenProfile bored_square() {
  return {
      square_sketch(), square_outline(), {DrivenContour{DrivenCircle{"bore", "P", 200000}}}, 5000};
}

DrivenResult first_result(const DrivenProfile& driven) {
  auto result = driven.rebuild();
  EXPECT_TRUE(result.has_value());
  return *result;
}

// The alternative index is compared before the whole value, so a failure shows whether the wrong
// kind of error came back or only wrong fields. The assert leaves this helper only, not the
// calling test.
void expect_error(const std::expected<DrivenResult, DrivingError>& got, const DrivingError& want) {
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().index(), want.index());
  EXPECT_TRUE(got.error() == want);
}

DrivingError invalid(Kind kind, std::uint32_t contour) {
  return Error::InvalidProfile{profiles::ProfileError{.kind = kind, .contour = contour}};
}

TEST(DrivenProfile, RebuildPlacesTheSolvedPoints) {
  DrivenProfile driven = bored_square();
  // Stale positions and a drag: the solver places every point and the result keeps no drag.
  driven.sketch.points[2].xy_nm = {7, 7};
  // P is pinned by "px" and "py", so the drag towards (1, 1) cannot move it and the bore stays
  // centred at 500000.
  driven.sketch.drag = jobs::Drag{"P", {1, 1}};
  const DrivenResult result = first_result(driven);
  const profiles::Polygon& outer = std::get<profiles::Polygon>(result.profile.outer);
  EXPECT_EQ(outer.vertices_nm, (std::vector<profiles::Point2>{
                                   {0, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}}));
  EXPECT_EQ(outer.edge_ids, (std::vector<std::string>{"e0", "e1", "e2", "e3"}));
  ASSERT_EQ(result.profile.holes.size(), 1u);
  EXPECT_EQ(std::get<profiles::Circle>(result.profile.holes[0]),
            (profiles::Circle{"bore", {500000, 500000}, 200000}));
  EXPECT_EQ(result.profile.depth_nm, 5000);
  EXPECT_EQ(result.problem, std::nullopt);
  EXPECT_FALSE(result.driven.sketch.drag.has_value());
  EXPECT_EQ(result.driven.sketch.points[2].xy_nm, (std::array<std::int64_t, 2>{1000000, 1000000}));
  EXPECT_EQ(result.driven.outer, driven.outer);
  EXPECT_EQ(result.redundant.size(), 1u);
}

TEST(DrivenProfile, SetDistance) {
  const DrivenResult previous = first_result(bored_square());
  // An untouched copy, compared at the end to show that neither accepted nor refused edits alter
  // the state they start from.
  const DrivenResult kept = previous;
  struct Case {
    const char* name;
    std::string id;
    std::uint64_t value;
    std::optional<DrivingError> error;
  };
  // A zero offset has no sign to keep, so "zx" cannot be driven. With "w" at 10^12, B lands
  // exactly on the limit, but F lies 500000 further out and is the point the error names. "q" can
  // take the same value because nothing hangs on Q. The hole moved outside still counts as a
  // success here.
  const std::vector<Case> cases = {
      {"a horizontal relation", "hab", 10, Error::NotADistance{"hab"}},
      {"value 0", "w", 0, Error::NotADistance{"w"}},
      {"value 10^12 + 1", "w", kTera + 1, Error::NotADistance{"w"}},
      {"an unknown id", "nothing", 10, Error::NotADistance{"nothing"}},
      {"a point's id", "A", 10, Error::NotADistance{"A"}},
      {"a zero offset", "zx", 10, Error::NotADistance{"zx"}},
      {"value 10^12", "q", kTera, std::nullopt},
      {"a point pushed out of range", "w", kTera, Error::OutOfRange{"F", jobs::Axis::x}},
      {"a hole moved outside", "px", 5000000, std::nullopt},
      {"narrower", "w", 800000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = DrivenProfile::set_distance(previous, c.id, c.value);
    if (c.error) {
      expect_error(result, *c.error);
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
  EXPECT_TRUE(previous == kept);
}

// The edit takes a magnitude and the existing offset supplies the sign: "q" is -2000000, so
// setting 5000000 stores -5000000 and Q moves further left.
TEST(DrivenProfile, SetDistanceKeepsTheSign) {
  const DrivenResult previous = first_result(bored_square());
  const auto result = DrivenProfile::set_distance(previous, "q", 5000000);
  ASSERT_TRUE(result.has_value());
  const auto& q = std::get<jobs::Relation::Offset>(result->driven.sketch.constraints[10].relation);
  EXPECT_EQ(q.delta_nm, -5000000);
  EXPECT_EQ(result->driven.sketch.points[5].xy_nm, (std::array<std::int64_t, 2>{-5000000, 0}));
  // A width change moves the corners that hang on B.
  const auto narrow = DrivenProfile::set_distance(previous, "w", 800000);
  ASSERT_TRUE(narrow.has_value());
  // B and C follow the new width, while D stays at x = 0 because "vda" ties it to A.
  EXPECT_EQ(std::get<profiles::Polygon>(narrow->profile.outer).vertices_nm,
            (std::vector<profiles::Point2>{{0, 0}, {800000, 0}, {800000, 1000000}, {0, 1000000}}));
  // P moves to x = 5000000, far right of the 1000000 wide square. The edit is kept and the result
  // reports the hole as not inside.
  const auto moved = DrivenProfile::set_distance(previous, "px", 5000000);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->problem, (profiles::ProfileError{.kind = Kind::not_inside, .contour = 1}));
}

TEST(DrivenProfile, SetDiameter) {
  const DrivenResult previous = first_result(bored_square());
  const DrivenResult kept = previous;
  // "e0" is an edge of the outline and not a circle, and ids are matched with case, so "Bore" does
  // not find "bore".
  EXPECT_TRUE(DrivenProfile::set_diameter(previous, "e0", 100000).error() ==
              Error::UnknownCircle{"e0"});
  EXPECT_TRUE(DrivenProfile::set_diameter(previous, "Bore", 100000).error() ==
              Error::UnknownCircle{"Bore"});
  // A diameter of 10000 is below the accepted range, whereas 20000 is accepted further down.
  expect_error(DrivenProfile::set_diameter(previous, "bore", 10000), invalid(Kind::coordinates, 1));
  // Beyond the signed range: refused, never wrapped into range.
  expect_error(DrivenProfile::set_diameter(previous, "bore", (std::uint64_t{1} << 63) + 20000),
               invalid(Kind::coordinates, 1));
  // The radius becomes 500000, exactly the distance from P to each side, so the bore touches the
  // outline. That is a reported problem, not a refusal.
  const auto grown = DrivenProfile::set_diameter(previous, "bore", 1000000);
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(grown->problem, (profiles::ProfileError{.kind = Kind::touching, .contour = 1}));
  EXPECT_EQ(std::get<profiles::Circle>(grown->profile.holes[0]).diameter_nm, 1000000);
  const auto smaller = DrivenProfile::set_diameter(previous, "bore", 20000);
  ASSERT_TRUE(smaller.has_value());
  EXPECT_EQ(smaller->problem, std::nullopt);
  EXPECT_TRUE(previous == kept);
}

TEST(DrivenProfile, OrientationFlipped) {
  // A triangle hole T1 T2 T3 whose apex T3 hangs 200 µm below E; lowering E brings the apex
  // below the base, although every offset keeps its sign.
  DrivenProfile driven = bored_square();
  driven.holes.clear();
  jobs::Sketch& s = driven.sketch;
  // The new points start at the origin and the solver places them: T1 (300000, 300000), T2
  // (600000, 300000), E (450000, 600000) and T3 (450000, 400000).
  s.points.push_back(point("T1", 0, 0));
  s.points.push_back(point("T2", 0, 0));
  s.points.push_back(point("T3", 0, 0));
  s.points.push_back(point("E", 0, 0));
  s.constraints.push_back(offset("t1x", jobs::Axis::x, "A", "T1", 300000));
  s.constraints.push_back(offset("t1y", jobs::Axis::y, "A", "T1", 300000));
  s.constraints.push_back(offset("t2x", jobs::Axis::x, "T1", "T2", 300000));
  s.constraints.push_back(horizontal("h12", "T1", "T2"));
  s.constraints.push_back(offset("ex", jobs::Axis::x, "T1", "E", 150000));
  s.constraints.push_back(offset("ey", jobs::Axis::y, "T1", "E", 300000));
  s.constraints.push_back(vertical("ve3", "E", "T3"));
  s.constraints.push_back(offset("drop", jobs::Axis::y, "E", "T3", -200000));
  driven.holes.push_back(corners({{"t0", "T1"}, {"t1", "T2"}, {"t2", "T3"}}));
  const DrivenResult previous = first_result(driven);
  const DrivenResult kept = previous;
  // E drops to y = 400000 and T3 with it to 200000, below the base at 300000. The triangle now
  // turns the other way, and the error names contour 1.
  expect_error(DrivenProfile::set_distance(previous, "ey", 100000), Error::OrientationFlipped{1});
  EXPECT_TRUE(previous == kept);
  // Raising the apex keeps the turn.
  EXPECT_TRUE(DrivenProfile::set_distance(previous, "ey", 500000).has_value());
  // The outline flips when its width is set through a negative offset.
  DrivenProfile mirrored = bored_square();
  std::get<jobs::Relation::Offset>(mirrored.sketch.constraints[2].relation).delta_nm = -1000000;
  // P keeps its x of 500000 while the mirrored square spans -1000000 to 0, so the bore would lie
  // outside it.
  mirrored.holes.clear();
  const DrivenResult left = first_result(mirrored);
  // The sign is kept, so B goes from x = -1000000 to x = -10. Both outlines turn the same way and
  // the edit is accepted.
  EXPECT_TRUE(DrivenProfile::set_distance(left, "w", 10).has_value());
}

TEST(DrivenProfile, RefusalsBeforeAndWhileResolving) {
  DrivenProfile many = bored_square();
  many.outer = corners({{"e0", "ghost"}, {"e1", "B"}, {"e2", "C"}});
  // These 32 holes join the bore that is already there, which makes 33.
  for (int k = 0; k < 32; ++k) {
    many.holes.push_back(DrivenContour{DrivenCircle{"c" + std::to_string(k), "P", 20000}});
  }
  // 33 holes: refused before the outline's missing point is looked up.
  expect_error(many.rebuild(), invalid(Kind::too_many, 33));

  // 300 + 213 corners: the hole's corners are never looked up.
  DrivenProfile cornered = bored_square();
  std::vector<std::pair<std::string, std::string>> outline;
  const char* const ring[] = {"A", "B", "C", "D"};
  // The corners cycle through four existing points, so every lookup in the outline succeeds and
  // the corner count is what gets refused: 513 is one more than the 512 allowed in total.
  for (int i = 0; i < 300; ++i) outline.push_back({"o" + std::to_string(i), ring[i % 4]});
  std::vector<std::pair<std::string, std::string>> hole;
  for (int i = 0; i < 213; ++i) hole.push_back({"h" + std::to_string(i), "ghost"});
  cornered.outer = corners(outline);
  cornered.holes = {corners(hole)};
  expect_error(cornered.rebuild(), invalid(Kind::too_many, 1));

  DrivenProfile corner_missing = bored_square();
  corner_missing.outer = corners({{"e0", "A"}, {"e1", "B"}, {"e2", "ghost"}, {"e3", "D"}});
  expect_error(corner_missing.rebuild(), Error::UnknownPoint{"e2", "ghost"});

  DrivenProfile centre_missing = bored_square();
  std::get<DrivenCircle>(centre_missing.holes[0]).center = "ghost";
  expect_error(centre_missing.rebuild(), Error::UnknownPoint{"bore", "ghost"});

  DrivenProfile constraint_missing = bored_square();
  // For a missing point, the first field of the error is the id of whatever names it: an edge, a
  // circle or, here, a constraint.
  constraint_missing.sketch.constraints.push_back(offset("cx", jobs::Axis::y, "A", "ghost", 5));
  expect_error(constraint_missing.rebuild(), Error::UnknownPoint{"cx", "ghost"});

  DrivenProfile fixed_missing = bored_square();
  fixed_missing.sketch.constraints.insert(fixed_missing.sketch.constraints.begin(),
                                          fixed("fg", jobs::Axis::x, "nowhere", 0));
  expect_error(fixed_missing.rebuild(), Error::UnknownPoint{"fg", "nowhere"});

  DrivenProfile bad_id = bored_square();
  bad_id.sketch.points.push_back(point("bad id", 0, 0));
  expect_error(bad_id.rebuild(), Error::SolverError{profiles::JobError::identity});

  DrivenProfile repeated = bored_square();
  // The relation's id "A" is already the id of a point, so points and constraints share one set of
  // ids.
  repeated.sketch.constraints.push_back(coincident("A", "B", "C"));
  expect_error(repeated.rebuild(), Error::SolverError{profiles::JobError::identity});

  DrivenProfile empty = bored_square();
  // The outline still names A to D, yet the solver's refusal of the empty sketch is what comes
  // back.
  empty.sketch.points.clear();
  empty.sketch.constraints.clear();
  expect_error(empty.rebuild(), Error::SolverError{profiles::JobError::bounds});

  DrivenProfile crossing = bored_square();
  // Edge 0 now runs from A to C and edge 2 from B to D, the two diagonals, which is where a = 0
  // and b = 2 come from.
  crossing.outer = corners({{"e0", "A"}, {"e1", "C"}, {"e2", "B"}, {"e3", "D"}});
  expect_error(crossing.rebuild(), Error::InvalidProfile{profiles::ProfileError{
                                       .kind = Kind::crossing, .a = 0, .b = 2}});

  DrivenProfile repeated_edge = bored_square();
  // The fourth edge takes the id of the circle. The repeat is reported on the later contour, the
  // hole.
  repeated_edge.outer = corners({{"e0", "A"}, {"e1", "B"}, {"e2", "C"}, {"bore", "D"}});
  expect_error(repeated_edge.rebuild(), Error::InvalidProfile{profiles::ProfileError{
                                            .kind = Kind::invalid_id, .contour = 1}});

  DrivenProfile deep = bored_square();
  deep.depth_nm = std::uint64_t{1} << 63;
  expect_error(deep.rebuild(), invalid(Kind::depth, 0));
}

TEST(DrivenProfile, ConflictCarriesItsLoops) {
  DrivenProfile driven = bored_square();
  // "w" and "w2" give the same pair of points 1000000 and 999, one loop that fails to close by
  // 999001. The redundant "zx" agrees with the rest and adds no loop.
  driven.sketch.constraints.push_back(offset("w2", jobs::Axis::x, "A", "B", 999));
  const auto result = driven.rebuild();
  ASSERT_FALSE(result.has_value());
  const auto* conflict = std::get_if<Error::Conflict>(&result.error());
  ASSERT_NE(conflict, nullptr);
  ASSERT_EQ(conflict->cycles.size(), 1u);
  EXPECT_EQ(conflict->cycles[0].discrepancy_nm, 1000000u - 999u);
}

TEST(DrivenProfile, BareSketches) {
  jobs::Sketch s = square_sketch();
  s.drag = jobs::Drag{"P", {3, 3}};
  s.points[1].xy_nm = {0, 0};
  const auto solved = solve_sketch_positions(s);
  ASSERT_TRUE(solved.has_value());
  EXPECT_FALSE(solved->sketch.drag.has_value());
  EXPECT_EQ(solved->sketch.points[1].xy_nm, (std::array<std::int64_t, 2>{1000000, 0}));
  EXPECT_EQ(solved->sketch.constraints, s.constraints);
  EXPECT_EQ(solved->redundant.size(), 1u);

  const auto driven = drive_distance(s, "h", 300);
  ASSERT_TRUE(driven.has_value());
  EXPECT_EQ(driven->sketch.points[2].xy_nm, (std::array<std::int64_t, 2>{1000000, 300}));
  EXPECT_EQ(std::get<jobs::Relation::Offset>(driven->sketch.constraints[4].relation).delta_nm, 300);
  EXPECT_TRUE(drive_distance(s, "vbc", 300).error() == Error::NotADistance{"vbc"});

  // The value is set in place, so a refused one must leave the sketch as it was, including the
  // drag and the stale position of B.
  jobs::Sketch unchanged = s;
  EXPECT_TRUE(set_distance_value(unchanged, "w", 0).error() == Error::NotADistance{"w"});
  EXPECT_EQ(unchanged, s);
}

TEST(DrivenProfile, ResolvedHolesAreNumberedFromOne) {
  SolvedPoints solved;
  // A solver result made by hand, so that hole lookup is tested without solving anything.
  solved.points = {{"P", {5, 6}}};
  const std::vector<DrivenContour> holes = {
      DrivenContour{DrivenCircle{"c", "P", 30000}},
      corners({{"a", "P"}, {"b", "P"}}),
      corners({{"x", "P"}, {"y", "lost"}}),
  };
  const auto resolved = collect_resolved_holes(std::span(holes).first(2), solved);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->size(), 2u);
  // The two polygon corners are taken from an allowance of 512 and the circle costs nothing. The
  // allowance lives in the solved points and carries over from call to call.
  EXPECT_EQ(solved.corner_allowance, 510u);
  EXPECT_TRUE(collect_resolved_holes(holes, solved).error() == (Error::UnknownPoint{"y", "lost"}));
  // With one corner left, the circle still passes and the two-corner hole, number 2, is refused
  // before the missing point of hole 3 is reached.
  solved.corner_allowance = 1;
  EXPECT_TRUE(collect_resolved_holes(holes, solved).error() == invalid(Kind::too_many, 2));
}

}  // namespace
}  // namespace hv::driving
