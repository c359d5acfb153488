/*
 * Feeds hand-built and random profiles to the profile checks and compares the complete error, not
 * just its kind. The main table pairs a deferred check with the error it must give, so it pins
 * limits to the nanometre and also which refusal wins when a profile has several faults. Later
 * tests cover slot ids, the pairwise box, touch and inside predicates, a concave outline, and
 * single contours. One randomized test holds the box-filtered pair pass to the result of the full
 * pass.
 */
#include "compute/profiles/profile_validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compute/profiles/internal/profile_pairs.hpp"
#include "compute/profiles/testing/profile_testing.hpp"

namespace hv::profiles {
namespace {

using internal::boundary;
using internal::circle;
using internal::polygon;
using internal::rectangle;
using internal::round_ring;
using Kind = ProfileErrorKind;
using Result = std::expected<void, ProfileError>;

// Largest depth and largest coordinate magnitude that the cases accept, in nm; kTera + 1 is
// refused.
constexpr std::int64_t kTera = 1000000000000;

// Fields left out are compared as 0, so a short call still demands zeros there. Contour 0 is the
// outer boundary and holes count from 1, but a refused number of holes puts that number in
// contour: 33 holes give contour 33.
ProfileError err(Kind kind, std::uint32_t contour, std::uint32_t a = 0, std::uint32_t b = 0,
                 std::uint32_t c = 0) {
  return {.kind = kind, .a = a, .b = b, .c = c, .contour = contour};
}

Profile v1(Contour outer, std::vector<Contour> holes = {}, std::int64_t depth = 1000) {
  // The default depth of 1000 lies within the accepted range, so cases that leave it out are
  // decided by their geometry and ids.
  return {std::move(outer), std::move(holes), depth};
}

ProfileV2 v2(ProfileBoundary outer, std::vector<ProfileBoundary> holes = {},
             std::int64_t depth = 1000) {
  return {std::move(outer), std::move(holes), depth};
}

// The prefix keeps the six ids distinct: "s" gives sp0, sp1, se0, se1, slo and shi. The points
// must share x or y and the diameter be at least 20000, or validation refuses the slot.
WireSlot slot(std::string id, Point2 a, Point2 b, std::int64_t diameter) {
  auto made = WireSlot::validate({End{id + "p0", a, id + "e0"}, End{id + "p1", b, id + "e1"}},
                                 {id + "lo", id + "hi"}, diameter);
  EXPECT_TRUE(made.has_value());
  return *made;
}

// Edge ids are the prefix plus the edge's index, o0 to o3. The table relies on this when a circle
// named "o2" must clash with edge 2.
Contour big_square() { return rectangle(0, 0, 1000000, 1000000, "o"); }

// Holes of `count` small squares in a row inside big_square.
std::vector<Contour> square_holes(std::size_t count) {
  std::vector<Contour> holes;
  for (std::size_t k = 0; k < count; ++k) {
    // Squares 100 wide start every 1000 nm, which leaves gaps of 900. The 33rd ends at x = 32110,
    // still far inside the square, so only the number of holes can be at fault.
    const auto x = static_cast<std::int64_t>(k) * 1000 + 10;
    holes.push_back(rectangle(x, 10, x + 100, 110, "h" + std::to_string(k) + "_"));
  }
  return holes;
}

// The check is stored as a callable so that it runs inside run, under the trace naming its row,
// and not while the table is being built.
struct Row {
  const char* name;
  std::function<Result()> check;
  std::optional<ProfileError> error;  // none: passes
};

void run(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result result = row.check();
    if (row.error) {
      // A fatal assertion, because error() may only be read when no value is held. It returns from
      // run, so the rows after an unexpected pass are not executed; a wrong error on the next line
      // lets them go on.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *row.error);
    } else {
      // The streamed text is evaluated only when the expectation fails, which is what allows
      // error() to be read here.
      EXPECT_TRUE(result.has_value()) << "kind " << static_cast<int>(result.error().kind)
                                      << " contour " << result.error().contour;
    }
  }
}

// The closure owns its profile, since the row's temporary is gone by the time run calls it.
std::function<Result()> validate(Profile profile) {
  return [p = std::move(profile)] { return validate_profile(p); };
}
// Calls the bounds check by itself, without validate_profile in front, so a row sees the budget or
// clearance verdict directly.
std::function<Result()> bounds(Profile profile) {
  return [p = std::move(profile)] { return check_profile_bounds(p); };
}
std::function<Result()> v2_geometry(ProfileV2 profile, std::size_t limit) {
  // The view is made at call time from the closure's own copy, so the profile outlives it.
  return [p = std::move(profile), limit] {
    return validate_profile_v2_geometry(ProfileView::of(p), limit);
  };
}
std::function<Result()> v2_budget(ProfileV2 profile) {
  return [p = std::move(profile)] {
    return check_profile_v2_budget(ProfileView::of(p), kHoleLimit, kSampleBudget);
  };
}

TEST(ProfileValidation, ErrorTable) {
  // 300 + 213 polygon vertices; the hole's ids are all empty, which is never reached.
  Contour many_outer = polygon(round_ring({0, 0}, 1000000000, 300), "o");
  Contour many_hole = polygon(round_ring({0, 0}, 100000000, 213), "h");
  for (auto& id : std::get<Polygon>(many_hole).edge_ids) id.clear();

  Contour short_ids = rectangle(0, 0, 10, 10, "q");
  std::get<Polygon>(short_ids).edge_ids.pop_back();
  // A second fault on purpose: the row expects edge_id_count, so the number of ids must be judged
  // before the coordinates.
  std::get<Polygon>(short_ids).vertices_nm[0] = {kTera + 1, 0};

  // Copies of one hole, which share their ids and lie on each other. The expected too_many shows
  // that the count is judged before ids or touching.
  std::vector<ProfileBoundary> many_holes(513, boundary(rectangle(10, 10, 20, 20, "h")));

  // The odd diameter puts the straight side at 50000.5 nm from the axis. An apex 50000 off the
  // axis leaves 0.5 nm and is refused; 49999 leaves 1.5 nm and passes.
  const WireSlot wide = slot("s", {0, 0}, {1000000, 0}, 100001);
  const WireSlot even = slot("s", {0, 0}, {1000000, 0}, 100000);
  const auto side_hole = [&](std::int64_t off_axis) {
    // The apex is vertex 2, where edges 1 and 2 meet. The refusal names edge 1, the lower index.
    return v2(ProfileBoundary{wide},
              {boundary(polygon({{400000, -10000}, {600000, -10000}, {500000, off_axis}}, "h"))});
  };
  const auto end_hole = [&](std::int64_t beyond) {
    // The round end reaches x = 1050000. An apex 45000 beyond the centre leaves a gap of exactly
    // 5000 and is refused, while 44999 leaves 5001 and passes. The concentric circle rows meet the
    // same limit: diameters 100000 and 90000 leave 5000, and 89998 leaves 5001.
    return v2(ProfileBoundary{even},
              {boundary(polygon({{900000, 10000}, {900000, -10000}, {1000000 + beyond, 0}}, "h"))});
  };

  // An outer circle of 2048 samples, a hole circle of 2048 (or 1024) and a triangle 3000 nm from
  // the rim, which is too close for the sampled outline.
  const auto budget_case = [](std::int64_t first_hole) {
    // With two circles of 2048 samples the triangle's three vertices go over the budget, so
    // contour 2 is refused for budget although it is also too close to the rim. With 1024 samples
    // in the hole circle the sum fits, and the clearance fault shows.
    return v1(circle("rim", {0, 0}, 8000000000),
              {circle("c", {-2000000000, 0}, first_hole),
               polygon({{3999997000, 0}, {3999000000, 1000}, {3999000000, -1000}}, "t")});
  };

  // For touching, contour is the later boundary and a its edge, b is the earlier boundary and c
  // the edge of that one; a circle or slot has edge 0. Thus (2, 3, 1, 0) means that edge 3 of hole
  // 2, its left side at x = 550000, meets hole 1, a circle reaching from 450000 to 550000. For
  // nested, a is the other hole. Coordinate limits apply to a circle's rim: diameter 20000 centred
  // at 10^12 - 10000 just fits, and 1 nm further is refused.
  const std::vector<Row> rows = {
      {"depth 0", validate(v1(big_square(), {}, 0)), err(Kind::depth, 0)},
      {"depth 10^12 + 1", validate(v1(big_square(), {}, kTera + 1)), err(Kind::depth, 0)},
      {"depth 1", validate(v1(big_square(), {}, 1)), std::nullopt},
      {"depth 10^12", validate(v1(big_square(), {}, kTera)), std::nullopt},
      {"negative depth", validate(v1(big_square(), {}, -5)), err(Kind::depth, 0)},
      {"32 holes", validate(v1(big_square(), square_holes(32))), std::nullopt},
      {"33 holes", validate(v1(big_square(), square_holes(33))), err(Kind::too_many, 33)},
      {"513 many holes", v2_geometry(v2(boundary(big_square()), many_holes), 512),
       err(Kind::too_many, 513)},
      {"300 + 213 vertices", validate(v1(many_outer, {many_hole})), err(Kind::too_many, 1)},
      {"4 vertices, 3 ids", validate(v1(short_ids)), err(Kind::edge_id_count, 0)},
      {"circle id repeats an edge id",
       validate(v1(big_square(), {circle("o2", {500000, 500000}, 100000)})),
       err(Kind::invalid_id, 1, 0)},
      {"edge id repeated in its polygon", validate(v1(Contour{Polygon{{{0, 0}, {10, 0}, {0, 10}},
                                                                       {"a", "b", "a"}}})),
       err(Kind::invalid_id, 0, 2)},
      {"edge id of 33 bytes",
       validate(v1(big_square(), {rectangle(10, 10, 20, 20, std::string(32, 'x'))})),
       err(Kind::invalid_id, 1, 0)},
      {"edge id with a space", validate(v1(rectangle(0, 0, 10, 10, "a b"))),
       err(Kind::invalid_id, 0, 0)},
      {"two vertices", validate(v1(polygon({{0, 0}, {10, 0}}, "e"))),
       err(Kind::too_few_vertices, 0)},
      {"vertex beyond 10^12", validate(v1(rectangle(0, 0, kTera + 1, 10, "e"))),
       err(Kind::coordinates, 0)},
      {"repeated vertex", validate(v1(polygon({{0, 0}, {0, 0}, {10, 0}, {0, 10}}, "e"))),
       err(Kind::repeated_vertex, 0, 0)},
      {"ring of a hole crosses itself",
       validate(v1(big_square(), {polygon({{10, 10}, {20, 20}, {20, 10}, {10, 20}}, "h")})),
       err(Kind::crossing, 1, 0, 2)},
      {"circle D 19999", validate(v1(circle("c", {0, 0}, 19999))), err(Kind::coordinates, 0)},
      {"circle D 20000 at 10^12 - 9999", validate(v1(circle("c", {kTera - 9999, 0}, 20000))),
       err(Kind::coordinates, 0)},
      {"circle D 20000 at 10^12 - 10000", validate(v1(circle("c", {kTera - 10000, 0}, 20000))),
       std::nullopt},
      {"circle D 20000 at -(10^12 - 9999) on y",
       validate(v1(circle("c", {0, -(kTera - 9999)}, 20000))), err(Kind::coordinates, 0)},
      {"hole edge on the outer's edge",
       validate(v1(rectangle(0, 0, 100, 100, "o"),
                   {polygon({{10, 90}, {20, 90}, {20, 100}, {10, 100}}, "h")})),
       err(Kind::touching, 1, 1, 0, 2)},
      {"hole circle tangent inside the outer circle",
       validate(v1(circle("o", {0, 0}, 200000), {circle("h", {50000, 0}, 100000)})),
       err(Kind::touching, 1, 0, 0, 0)},
      {"hole polygon touching an earlier hole circle",
       validate(v1(big_square(), {circle("c", {500000, 500000}, 100000),
                                  rectangle(550000, 400000, 600000, 600000, "h")})),
       err(Kind::touching, 2, 3, 1, 0)},
      {"hole outside", validate(v1(big_square(), {rectangle(2000000, 0, 2000100, 100, "h")})),
       err(Kind::not_inside, 1)},
      {"hole inside an earlier hole",
       validate(v1(big_square(), {square_holes(1)[0], rectangle(200, 10, 300, 100, "x"),
                                  rectangle(400000, 400000, 600000, 600000, "b"),
                                  circle("c", {500000, 500000}, 100000)})),
       err(Kind::nested, 4, 3)},
      {"hole containing an earlier hole",
       validate(v1(big_square(), {circle("c", {500000, 500000}, 100000),
                                  rectangle(400000, 400000, 600000, 600000, "b")})),
       err(Kind::nested, 2, 1)},
      {"90000 hole in a 100000 circle", bounds(v1(circle("o", {0, 0}, 100000),
                                                  {circle("h", {0, 0}, 90000)})),
       err(Kind::clearance, 1)},
      {"89998 hole in a 100000 circle", bounds(v1(circle("o", {0, 0}, 100000),
                                                  {circle("h", {0, 0}, 89998)})),
       std::nullopt},
      {"outer polygon needs no clearance",
       bounds(v1(rectangle(0, 0, 100000, 100000, "o"), {rectangle(1, 1, 99999, 99999, "h")})),
       std::nullopt},
      {"slot side, vertex 50000 off the axis", v2_budget(side_hole(50000)),
       err(Kind::clearance, 1, 1)},
      {"slot side, vertex 49999 off the axis", v2_budget(side_hole(49999)), std::nullopt},
      {"slot end, vertex 45000 beyond", v2_budget(end_hole(45000)), err(Kind::clearance, 1, 1)},
      {"slot end, vertex 44999 beyond", v2_budget(end_hole(44999)), std::nullopt},
      {"slot hole in an outer slot",
       v2_budget(v2(ProfileBoundary{even},
                    {ProfileBoundary{slot("t", {400000, 0}, {600000, 0}, 20000)}})),
       std::nullopt},
      {"pocket cuts: a slot and a circle",
       [&] {
         // The shapes and the vector are named locals because the span does not own the vector's
         // elements; they must live until the call returns.
         const WireSlot cut = slot("k", {100000, 100000}, {100000, 200000}, 40000);
         const Contour hole = circle("c", {500000, 500000}, 40000);
         const std::vector<BoundaryRef> cuts = {BoundaryRef::of(cut), BoundaryRef::of(hole)};
         const Contour outer = big_square();
         // A slot among the cuts is accepted here even though the view carries the V1 schema.
         return validate_pocket_profile(ProfileView{.outer = BoundaryRef::of(outer),
                                                    .holes = HoleList(std::span(cuts)),
                                                    .schema = kProfileSchemaV1,
                                                    .depth_nm = 10});
       },
       std::nullopt},
      {"pocket cuts: 33",
       [&] {
         const Contour hole = circle("c", {500000, 500000}, 40000);
         // All 33 entries refer to one circle, so the count must be refused before the cuts are
         // compared with each other.
         const std::vector<BoundaryRef> cuts(33, BoundaryRef::of(hole));
         const Contour outer = big_square();
         return validate_pocket_profile(ProfileView{.outer = BoundaryRef::of(outer),
                                                    .holes = HoleList(std::span(cuts)),
                                                    .schema = kProfileSchemaV1,
                                                    .depth_nm = 10});
       },
       err(Kind::too_many, 33)},
      {"pocket cuts: a slot crossing the outline",
       [&] {
         // The slot's axis runs along the outline's left side, x = 0, with half its width outside.
         // Overlap is reported as touching: the cut's place is 0 and the outline's edge is 3.
         const WireSlot cut = slot("k", {0, 100000}, {0, 200000}, 40000);
         const std::vector<BoundaryRef> cuts = {BoundaryRef::of(cut)};
         const Contour outer = big_square();
         return validate_pocket_profile(ProfileView{.outer = BoundaryRef::of(outer),
                                                    .holes = HoleList(std::span(cuts)),
                                                    .schema = kProfileSchemaV1,
                                                    .depth_nm = 10});
       },
       err(Kind::touching, 1, 0, 0, 3)},
      {"budget before a later clearance", bounds(budget_case(2500000000)),
       err(Kind::budget, 2)},
      {"clearance once within budget", bounds(budget_case(1000000000)),
       err(Kind::clearance, 2, 0)},
  };
  run(rows);
}

TEST(ProfileValidation, SlotIdsRepeatingOtherIds) {
  // The slot's six ids by position: centres, end walls, sides.
  const WireSlot s = slot("s", {100000, 500000}, {900000, 500000}, 40000);
  const std::array<std::string, 6> ids = {"sp0", "sp1", "se0", "se1", "slo", "shi"};
  for (std::uint32_t position = 0; position < 6; ++position) {
    SCOPED_TRACE(ids[position]);
    // Only the third edge id repeats one of the slot's. The outer boundary comes first, so the
    // repeat is charged to the slot, contour 1, with the id's position in a.
    const Contour outer = Contour{Polygon{{{0, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}},
                                          {"a", "b", ids[position], "d"}}};
    const ProfileV2 profile = v2(boundary(outer), {ProfileBoundary{s}});
    const Result result = validate_profile_v2_geometry(ProfileView::of(profile), kHoleLimit);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), err(Kind::invalid_id, 1, position));
  }
}

TEST(ProfileValidation, RelationTests) {
  const Contour square = rectangle(0, 0, 100, 100, "o");
  const Contour disc = circle("c", {50, 50}, 20000);
  const WireSlot s = slot("s", {0, 0}, {100000, 0}, 40000);
  // Boxes are in half nanometres, ordered min x, max x, min y, max y. Doubling keeps odd diameters
  // whole: the slot's x range is 0 - 40000 to 200000 + 40000.
  EXPECT_EQ(contour_box_twice(BoundaryRef::of(square)), (BoxTwice{0, 200, 0, 200}));
  EXPECT_EQ(contour_box_twice(BoundaryRef::of(disc)), (BoxTwice{-19900, 20100, -19900, 20100}));
  EXPECT_EQ(contour_box_twice(BoundaryRef::of(s)), (BoxTwice{-40000, 240000, -40000, 40000}));
  // A polygon edge on the slot's side: the polygon's edge in its own place, 0 in the slot's.
  const Contour on_side = polygon({{50000, 30000}, {60000, 30000}, {60000, 20000}}, "p");
  // Edges 1 and 2 share the vertex (60000, 20000), which lies on the slot's upper side at y =
  // 20000; the lower index is reported. Swapping the arguments swaps the two places.
  EXPECT_EQ(boundaries_touch(BoundaryRef::of(on_side), BoundaryRef::of(s)), (TouchAt{1, 0}));
  EXPECT_EQ(boundaries_touch(BoundaryRef::of(s), BoundaryRef::of(on_side)), (TouchAt{0, 1}));
  // Starts 1 nm above the slot's side, the closest whole coordinate that does not touch.
  const Contour apart = rectangle(50000, 20001, 60000, 30000, "p");
  EXPECT_FALSE(boundaries_touch(BoundaryRef::of(apart), BoundaryRef::of(s)));
  // Inside a slot: strictly within its radius of the axis.
  EXPECT_FALSE(boundary_inside(BoundaryRef::of(s), BoundaryRef::of(apart)));
  const Contour within = rectangle(50000, 0, 60000, 19999, "p");
  EXPECT_TRUE(boundary_inside(BoundaryRef::of(s), BoundaryRef::of(within)));
  // A circle's representative point is its rim at angle 0: a circle reaching past the square's
  // right side is not inside, whatever its centre.
  EXPECT_FALSE(boundary_inside(BoundaryRef::of(rectangle(0, 0, 100000, 100000, "o")),
                               BoundaryRef::of(circle("c", {95000, 50000}, 20000))));
  // The rim point is at x = 95000, inside the side at 100000; in the case before it was at 105000.
  EXPECT_TRUE(boundary_inside(BoundaryRef::of(rectangle(0, 0, 100000, 100000, "o")),
                              BoundaryRef::of(circle("c", {85000, 50000}, 20000))));
  // A vertical slot's representative end is the upper one.
  const WireSlot upright = slot("u", {0, 0}, {0, 100000}, 20000);
  // The slot's lower end at (0, 0) is outside this rectangle, yet the answer is true. One point
  // decides, so the result means containment only when the two boundaries are already known not to
  // touch.
  EXPECT_TRUE(boundary_inside(BoundaryRef::of(rectangle(-20000, 90000, 20000, 120000, "o")),
                              BoundaryRef::of(upright)));
  EXPECT_FALSE(boundary_inside(BoundaryRef::of(rectangle(-20000, -20000, 20000, 20000, "o")),
                               BoundaryRef::of(upright)));
}

// A concave outline: the crossing count must see both arms of the U.
TEST(ProfileValidation, HolesOfAConcaveOutline) {
  const Contour u = polygon(
      {{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 100}, {100, 100}, {100, 300}, {0, 300}},
      "u");
  // Along a horizontal ray to the right, the left arm's hole crosses x = 100, 200 and 300, an odd
  // count and so inside. The hole in the gap crosses only 200 and 300, an even count and so
  // outside.
  const std::vector<std::pair<Contour, bool>> holes = {
      {rectangle(20, 150, 80, 250, "h"), true},     // left arm
      {rectangle(220, 150, 280, 250, "h"), true},   // right arm
      {rectangle(120, 150, 180, 250, "h"), false},  // in the gap between the arms
      {rectangle(120, 20, 180, 80, "h"), true},     // in the base
  };
  for (const auto& [hole, inside] : holes) {
    SCOPED_TRACE(std::get<Polygon>(hole).vertices_nm[0].x);
    const Result result = validate_profile(v1(u, {hole}));
    if (inside) {
      EXPECT_TRUE(result.has_value());
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), err(Kind::not_inside, 1));
    }
  }
}

TEST(ProfileValidation, BoxFilteredPairsAgreeWithTheFullPass) {
  // The fixed seed gives the same engine sequence on each run, so a failing round can be repeated.
  std::mt19937_64 rng(1411);
  int failures = 0;
  for (int round = 0; round < 300; ++round) {
    internal::RandomProfileShape shape;
    // Gives 33 to 64 holes, more than the 32 that the V1 row accepts.
    shape.holes = 33 + static_cast<std::size_t>(round % 32);
    // Set in 200 of the 300 rounds, so that both verdicts come up.
    shape.clash = round % 3 != 0;
    shape.circle_outline = round % 5 == 0;
    const ProfileV2 profile = internal::random_profile(rng, shape);
    SCOPED_TRACE(round);
    const ProfileView view = ProfileView::of(profile);
    const Result boxes = internal::check_boundary_pairs(view, internal::PairFilter::boxes);
    const Result full = internal::check_boundary_pairs(view, internal::PairFilter::full);
    // Must be fatal and come first: once both agree, a failed full pass guarantees that boxes
    // holds an error to read.
    ASSERT_EQ(boxes.has_value(), full.has_value());
    if (!full) {
      EXPECT_EQ(boxes.error(), full.error());
      ++failures;
    }
    // Only the outcome is compared, not the error.
    EXPECT_EQ(validate_profile_v2_geometry(view, kManyHoleLimit).has_value(), full.has_value());
  }
  // Both outcomes are exercised.
  EXPECT_GT(failures, 50);
  EXPECT_LT(failures, 250);
}

TEST(ProfileValidation, ValidateContourAlone) {
  EXPECT_TRUE(validate_contour(rectangle(0, 0, 10, 10, "")).has_value());
  EXPECT_EQ(validate_contour(polygon({{0, 0}}, "e")).error(), err(Kind::too_few_vertices, 0));
  // A circle at the origin may have a diameter of up to 2 * kTera, where its rim reaches 10^12.
  EXPECT_EQ(validate_contour(circle("", {0, 0}, 2 * kTera + 1)).error(), err(Kind::coordinates, 0));
  // Edge 2 closes the ring by running from x = 20 back to 0 over the other two edges. Such a flat
  // ring counts as crossing, reported for edges 1 and 2.
  EXPECT_EQ(validate_contour(polygon({{0, 0}, {10, 0}, {20, 0}}, "e")).error(),
            err(Kind::crossing, 0, 1, 2));
}

}  // namespace
}  // namespace hv::profiles
