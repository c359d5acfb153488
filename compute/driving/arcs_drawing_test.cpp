/*
 * Builds small drawings in memory, passes them through build_drawing and on to drawing_prism, and
 * checks either the exact error or the geometry that comes back. Helpers make the input: nested
 * squares, circles, rows of triangles and a drawing that sits right at the corner limit. The
 * ArcsDrawing tests centre on build_drawing, with its limits, name clashes, loop order and open
 * chains. The DrawingPrism tests hand its result on, some with an earlier drawing as the reference
 * for the outer region. Lengths are in nanometres, with kMm as one millimetre.
 */
#include "compute/driving/arcs_drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/sketch_testing.hpp"

namespace hv::driving {
namespace {

using jobs::internal::offset;
using jobs::internal::point;
using Error = DrivingArcsError;

constexpr std::int64_t kMm = 1000000;

// The square of side `side` from (x, y): points prefix + "0" ... "3" counter-clockwise from the
// lower left corner, lines prefix + "a" (bottom), "b", "c", "d" (left, running down).
void add_square(jobs::Sketch& sketch, std::vector<DrawingElement>& elements,
                const std::string& prefix, std::int64_t x, std::int64_t y, std::int64_t side) {
  const std::int64_t xs[] = {x, x + side, x + side, x};
  const std::int64_t ys[] = {y, y, y + side, y + side};
  for (int k = 0; k < 4; ++k)
    sketch.points.push_back(point(prefix + std::to_string(k), xs[k], ys[k]));
  // Line k runs from point k to point (k + 1) % 4, so the fourth line goes from "3" back to "0"
  // and closes the ring.
  for (int k = 0; k < 4; ++k) {
    elements.push_back({prefix + static_cast<char>('a' + k), prefix + std::to_string(k),
                        prefix + std::to_string((k + 1) % 4), std::nullopt});
  }
}

// The walls in name order, which is also the order add_square adds them in; the expected wall
// lists below rely on it.
std::vector<std::string> square_walls(const std::string& prefix) {
  return {prefix + "a", prefix + "b", prefix + "c", prefix + "d"};
}

// Squares given as (prefix, x, y, side) in mm.
DrivingDrawing squares(std::initializer_list<std::tuple<const char*, int, int, int>> list) {
  DrivingDrawing d;
  for (const auto& [prefix, x, y, side] : list) {
    add_square(d.sketch, d.elements, prefix, x * kMm, y * kMm, side * kMm);
  }
  d.depth_nm = 5000;
  return d;
}

DrivenBoundary circle(std::string id, std::string center, std::uint64_t diameter) {
  return DrivenContour{DrivenCircle{std::move(id), std::move(center), diameter}};
}

// ASSERT_FALSE leaves only this helper, so the calling test goes on after a failure. The kind is
// compared before the whole error, which tells a wrong kind from wrong fields in the right kind.
template <class T>
void expect_error(const std::expected<T, DrivingArcsError>& got, const DrivingArcsError& want) {
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), want.kind());
  EXPECT_TRUE(got.error() == want);
}

// 20 triangles of 1 mm in a row of 4 mm steps and `circles` circles of 1 mm above them.
DrivingDrawing triangles_and_circles(std::size_t circles) {
  DrivingDrawing d;
  d.depth_nm = 5000;
  for (int t = 0; t < 20; ++t) {
    const std::string p = "t" + std::to_string(t) + "_";
    // Triangle 3, for example, starts at x = 12 mm and is 1 mm wide, so neighbours stay 3 mm
    // apart. The circles lie between y = 4.5 and 5.5 mm, clear of the triangles, and no loop
    // encloses another.
    const std::int64_t x = t * 4 * kMm;
    d.sketch.points.push_back(point(p + "0", x, 0));
    d.sketch.points.push_back(point(p + "1", x + kMm, 0));
    d.sketch.points.push_back(point(p + "2", x, kMm));
    d.elements.push_back({p + "a", p + "0", p + "1", std::nullopt});
    d.elements.push_back({p + "b", p + "1", p + "2", std::nullopt});
    d.elements.push_back({p + "c", p + "2", p + "0", std::nullopt});
  }
  for (std::size_t c = 0; c < circles; ++c) {
    const std::string id = "c" + std::to_string(c);
    d.sketch.points.push_back(point(id + "m", static_cast<std::int64_t>(c) * 4 * kMm, 5 * kMm));
    d.boundaries.push_back(circle(id, id + "m", kMm));
  }
  return d;
}

// 500 lines between two points and a polygon of `corners` corners on a 100 mm circle's grid.
DrivingDrawing many_lines_and_polygon(std::size_t corners) {
  DrivingDrawing d;
  d.depth_nm = 5000;
  d.sketch.points = {point("p", 0, 0), point("q", kMm, 0)};
  // All 500 lines join the same two points, so they use up the element count without needing more
  // points.
  for (int k = 0; k < 500; ++k)
    d.elements.push_back({"l" + std::to_string(k), "p", "q", std::nullopt});
  DrivenPolygon polygon;
  // The tables hold 13 entries, so `corners` must not exceed 13.
  const std::int64_t xs[] = {0, 3, 5, 6, 6, 5, 3, 0, -2, -3, -3, -2, -1};
  const std::int64_t ys[] = {0, 0, 1, 3, 5, 7, 8, 8, 7, 5, 3, 1, 0};
  for (std::size_t k = 0; k < corners; ++k) {
    const std::string id = "v" + std::to_string(k);
    d.sketch.points.push_back(
        point(id, 100 * kMm + xs[k] * kMm, ys[k] * kMm + (k == 12 ? kMm / 2 : 0)));
    polygon.corners.push_back({"e" + std::to_string(k), id});
  }
  d.boundaries.push_back(DrivenContour{std::move(polygon)});
  return d;
}

TEST(ArcsDrawing, CountsAndNames) {
  struct Case {
    const char* name;
    DrivingDrawing drawing;
    std::optional<DrivingArcsError> want;  // none: the drawing builds
  };
  std::vector<Case> cases;
  {
    DrivingDrawing d;  // the sketch is never read: it has no points
    // The 513 elements also share one name and refer to points that do not exist. Expecting
    // TooMany means that the count is judged ahead of both.
    d.elements.assign(513, DrawingElement{"x", "p", "q", std::nullopt});
    cases.push_back({"513 elements", d, Error::TooMany{}});
  }
  {
    DrivingDrawing d;
    // Again one name for all and a centre that does not exist, yet the count has to win.
    d.boundaries.assign(34, circle("c", "m", kMm));
    cases.push_back({"34 boundaries", d, Error::TooMany{}});
  }
  // Loops and boundaries share one limit: 20 + 14 = 34 is refused, while 20 + 13 = 33 in the next
  // case still builds.
  cases.push_back({"20 loops and 14 boundaries", triangles_and_circles(14), Error::TooMany{}});
  cases.push_back({"20 loops and 13 boundaries", triangles_and_circles(13), std::nullopt});
  // Polygon corners count together with the elements: 500 + 13 = 513 is refused, and 500 + 12 =
  // 512 just fits.
  cases.push_back({"500 elements, 13 corners", many_lines_and_polygon(13), Error::TooMany{}});
  cases.push_back({"500 elements, 12 corners", many_lines_and_polygon(12), std::nullopt});
  {
    DrivingDrawing d = squares({{"s", 0, 0, 10}});
    d.sketch.points.push_back(point("m", 5 * kMm, 5 * kMm));
    // The square's right wall is already called "sb", so this shows that circles and elements draw
    // their names from one namespace.
    d.boundaries.push_back(circle("sb", "m", kMm));
    cases.push_back({"circle named like an element", d, Error::InvalidElement{"sb"}});
  }
  {
    DrivingDrawing d = squares({{"s", 0, 0, 10}});
    d.sketch.points.push_back(point("m", 5 * kMm, 5 * kMm));
    d.boundaries.push_back(circle("c", "m", kMm));
    // The second circle differs in diameter, so it is the name alone that clashes.
    d.boundaries.push_back(circle("c", "m", 2 * kMm));
    cases.push_back({"two circles of one name", d, Error::InvalidElement{"c"}});
  }
  {
    DrivingDrawing d = squares({{"s", 0, 0, 10}});
    d.sketch.constraints.push_back(offset("o", jobs::Axis::x, "s0", "nowhere", kMm));
    cases.push_back({"sketch names a missing point", d,
                     Error::Driving{DrivingError::SolverError{profiles::JobError::identity}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto built = build_drawing(c.drawing);
    if (c.want) {
      expect_error(built, *c.want);
    } else {
      EXPECT_TRUE(built.has_value());
    }
  }
}

TEST(ArcsDrawing, LoopsAreSortedByTheirWalls) {
  // The outer square comes first in the input but its name sorts last, so neither input order nor
  // size could give the expected a, k, z.
  DrivingDrawing d = squares({{"z", 0, 0, 10}, {"a", 2, 2, 2}});
  d.sketch.points.push_back(point("m", 7 * kMm, 7 * kMm));
  d.boundaries.push_back(circle("k", "m", kMm));
  const auto built = build_drawing(d);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->region_walls,
            (std::vector<std::vector<std::string>>{square_walls("a"), {"k"}, square_walls("z")}));
  EXPECT_EQ(built->outer, OuterRegion{OuterRegion::Unique{square_walls("z")}});
  ASSERT_EQ(built->regions.size(), 3u);
  EXPECT_EQ(built->regions[2].box.max_x, curves::nm_coord(10 * kMm));
  // Region 1 is the circle: its centre is at y = 7 mm and its radius is 0.5 mm, so the box starts
  // at 6.5 mm.
  EXPECT_EQ(built->regions[1].box.min_y, curves::nm_coord(6500000));
  ASSERT_TRUE(built->closed.has_value());
  EXPECT_EQ(built->sketch(), built->closed->drawing.sketch);
}

TEST(ArcsDrawing, OpenDrawings) {
  jobs::Sketch s;
  s.points = {point("p", 0, 0), point("q", 5, 5)};
  s.constraints = {offset("o", jobs::Axis::x, "p", "q", kMm)};
  s.drag = jobs::Drag{"p", {7, 7}};
  const auto open = build_drawing({s, {}, {}, 5000});
  ASSERT_TRUE(open.has_value());
  ASSERT_TRUE(open->open.has_value());
  EXPECT_FALSE(open->closed.has_value());
  const auto solved = solve_sketch_positions(s);
  ASSERT_TRUE(solved.has_value());
  EXPECT_EQ(open->sketch(), solved->sketch);
  // The drag takes p to (7, 7). The offset then puts q at x = 7 + 1000000, while its y has no
  // constraint and stays 5.
  EXPECT_EQ(open->sketch().points[1].xy_nm, (std::array<std::int64_t, 2>{7 + kMm, 5}));
  EXPECT_EQ(open->outer, OuterRegion{OuterRegion::None{}});
  expect_error(drawing_prism(*open, nullptr), Error::NoOuter{});

  // One line between two points closes nothing, so it is reported as a chain from p to q and
  // drawing_prism refuses it as a leftover.
  const auto chain = build_drawing({s, {{"l", "p", "q", std::nullopt}}, {}, 5000});
  ASSERT_TRUE(chain.has_value());
  EXPECT_EQ(chain->open_chains, (std::vector<OpenChain>{{"p", "q", {"l"}}}));
  expect_error(drawing_prism(*chain, nullptr), Error::Leftovers{});

  // Here a closed square exists as well, but the extra line hanging from its corner is enough for
  // drawing_prism to refuse the drawing.
  DrivingDrawing dangling = squares({{"s", 0, 0, 10}});
  dangling.sketch.points.push_back(point("x", -kMm, 0));
  dangling.elements.push_back({"tail", "s0", "x", std::nullopt});
  const auto built = build_drawing(dangling);
  ASSERT_TRUE(built.has_value());
  EXPECT_TRUE(built->closed.has_value());
  expect_error(drawing_prism(*built, nullptr), Error::Leftovers{});
}

// ---------------------------------------------------------------------------------------------
// DrawingPrism

Drawing built(const DrivingDrawing& d) {
  auto drawing = build_drawing(d);
  EXPECT_TRUE(drawing.has_value());
  // value() throws if the build failed, so a test never goes on with a drawing that does not
  // exist.
  return std::move(drawing.value());
}

TEST(DrawingPrism, OuterRegionContinuity) {
  const Drawing a_outside = built(squares({{"a", 0, 0, 10}, {"b", 2, 2, 2}}));
  const Drawing b_outside = built(squares({{"a", 2, 2, 2}, {"b", 0, 0, 10}}));
  // Two squares with the same box leave no single outermost loop, which makes the outer region
  // ambiguous.
  const Drawing same_box = built(squares({{"a", 0, 0, 10}, {"b", 0, 0, 10}}));
  const Drawing three = built(squares({{"a", 2, 2, 2}, {"b", 0, 0, 10}, {"c", 6, 6, 2}}));
  const OuterRegion ambiguous = OuterRegion::Ambiguous{{square_walls("a"), square_walls("b")}};
  EXPECT_TRUE(same_box.outer == ambiguous);

  expect_error(drawing_prism(same_box, nullptr), Error::NoOuter{});
  expect_error(drawing_prism(same_box, &a_outside),
               Error::OuterChanged{square_walls("a"), {square_walls("a"), square_walls("b")}});
  // Both drawings have two regions, so they can be matched, and the outer walls moving from square
  // a to square b is reported as a change.
  expect_error(drawing_prism(b_outside, &a_outside),
               Error::OuterChanged{square_walls("a"), {square_walls("b")}});
  // An ambiguous previous outer region is no reference.
  EXPECT_TRUE(drawing_prism(b_outside, &same_box).has_value());
  // A changed region count makes no correspondence.
  EXPECT_TRUE(drawing_prism(three, &a_outside).has_value());
  EXPECT_TRUE(drawing_prism(a_outside, &a_outside).has_value());
}

// The loops sort as a, b, c, which puts the outer square second. The profile must still take b as
// its outer contour and keep a and c as holes in sorted order.
TEST(DrawingPrism, AnOuterLoopThatSortsAfterAHoleIsPromoted) {
  const auto prism =
      drawing_prism(built(squares({{"a", 2, 2, 2}, {"b", 0, 0, 10}, {"c", 6, 6, 2}})), nullptr);
  ASSERT_TRUE(prism.has_value());
  EXPECT_EQ(prism->ring_order, (std::vector<std::uint64_t>{0, 1, 2}));
  const auto* op = std::get_if<ArcOutcome::OperationOutcome>(&prism->outcome);
  ASSERT_NE(op, nullptr);
  const auto& profile = std::get<profiles::Profile>(op->operation);
  const auto& outer = std::get<profiles::Polygon>(profile.outer);
  EXPECT_EQ(outer.edge_ids, square_walls("b"));
  ASSERT_EQ(profile.holes.size(), 2u);
  EXPECT_EQ(std::get<profiles::Polygon>(profile.holes[0]).edge_ids, square_walls("a"));
  EXPECT_EQ(std::get<profiles::Polygon>(profile.holes[1]).edge_ids, square_walls("c"));
}

TEST(DrawingPrism, EndToEnd) {
  DrivingDrawing lines = squares({{"s", 0, 0, 10}});
  const auto plain = drawing_prism(built(lines), nullptr);
  ASSERT_TRUE(plain.has_value());
  const auto* op = std::get_if<ArcOutcome::OperationOutcome>(&plain->outcome);
  ASSERT_NE(op, nullptr);
  ASSERT_TRUE(std::holds_alternative<profiles::Profile>(op->operation));
  EXPECT_EQ(jobs::check_bounds(op->operation), std::nullopt);

  // The copy differs from the plain square in one wall only, so that arc alone moves the outcome
  // from a plain profile to a resolved boundary.
  DrivingDrawing arced = lines;
  arced.sketch.points.push_back(point("m", 0, 5 * kMm));
  // The centre (0, 5 mm) is 5 mm from both s3 at (0, 10 mm) and s0 at (0, 0), as an arc needs.
  // Running counter-clockwise from the top, it passes through (-5 mm, 5 mm).
  arced.elements[3].curve = ArcCurve::Center{"m", false};  // s3 to s0, bulging to the left
  const auto curved = drawing_prism(built(arced), nullptr);
  ASSERT_TRUE(curved.has_value());
  const auto* resolved = std::get_if<ArcOutcome::ResolvedBoundary>(&curved->outcome);
  ASSERT_NE(resolved, nullptr);
  EXPECT_TRUE(solids::compute_curve_prism(resolved->boundary).has_value());
  const auto& outline = resolved->boundary.outline;
  // The span is looked up by wall name, so the test does not depend on where the outline starts.
  const auto sd = std::find_if(outline.begin(), outline.end(),
                               [](const curves::ResolvedSpan& s) { return s.wall == "sd"; });
  ASSERT_NE(sd, outline.end());
  const auto* support = std::get_if<curves::Support::Arc>(&sd->support.value);
  ASSERT_NE(support, nullptr);
  // These are the coordinates of the centre m in nanometres, written as decimal strings.
  EXPECT_EQ(support->numerators, (std::array<std::string, 2>{"0", "5000000"}));
  EXPECT_FALSE(support->clockwise);
}

}  // namespace
}  // namespace hv::driving
