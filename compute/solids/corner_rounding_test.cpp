#include "compute/solids/corner_rounding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/solids/testing/corner_testing.hpp"

namespace hv::solids {
namespace {

using internal::fillet;
using internal::kMm;
using internal::l_profile;
using internal::rectangle;
using internal::square_profile;
using profiles::internal::boundary;
using profiles::internal::circle;

constexpr profiles::Int128 kSquareTwice = profiles::Int128{2} * 10 * kMm * 10 * kMm;  // 2·(10 mm)²
constexpr profiles::Int128 kMm2 = profiles::Int128{kMm} * kMm;

TEST(CornerRounding, ConvexSquareCorner) {
  const profiles::ProfileV2 p = square_profile();
  const std::vector fillets{fillet("b", "r", "f", kMm)};
  const auto rounded = round_profile_corners(p, fillets);
  ASSERT_TRUE(rounded.has_value());
  EXPECT_EQ(rounded->profile, &p);
  ASSERT_EQ(rounded->arcs.size(), 1u);
  const FilletArc& arc = rounded->arcs[0];
  EXPECT_EQ(arc, (FilletArc{"f",
                            0,
                            1,
                            {10 * kMm, 0},
                            {9 * kMm, 0},
                            {9 * kMm, kMm},
                            {10 * kMm, kMm},
                            kMm,
                            Sense::convex}));
  EXPECT_EQ(rounded->measure.polygon_twice_nm2.value, kSquareTwice - 2 * kMm2);
  EXPECT_EQ(rounded->measure.diameter_squared_nm2.value, kMm2);
  EXPECT_EQ(rounded->measure.depth_nm, p.depth_nm);

  // The corner's own offsets turn it into the positive quadrant.
  EXPECT_EQ(signed_corner_offsets({0, 1}, arc.corner, arc), (profiles::Point2{kMm, kMm}));
  EXPECT_EQ(signed_corner_offsets({1, 0}, {9'500'000, 200'000}, arc),
            (profiles::Point2{800'000, 500'000}));
}

TEST(CornerRounding, ConcaveCornerGrowsTheMeasure) {
  const profiles::ProfileV2 l = l_profile();
  const profiles::Int128 l_twice = 2 * (profiles::Int128{100} - 36) * kMm2;
  const auto rounded = round_profile_corners(
      l, std::vector{fillet("in", "up", "f", 2 * kMm, profiles::Role::outline, Sense::concave)});
  ASSERT_TRUE(rounded.has_value());
  EXPECT_EQ(rounded->measure.polygon_twice_nm2.value, l_twice + 8 * kMm2);
  EXPECT_EQ(rounded->measure.diameter_squared_nm2.value, -4 * kMm2);
  EXPECT_EQ(rounded->arcs[0].centre, (profiles::Point2{6 * kMm, 6 * kMm}));
}

TEST(CornerRounding, Refusals) {
  // An L-shaped hole whose convex corner (8, 2) mm has its square [8, 9] × [1, 2] mm, touching
  // the square of the outline's corner (10, 0) mm at (9, 1) mm.
  const profiles::ProfileBoundary l_hole =
      boundary(profiles::Polygon{{{5 * kMm, 500'000},
                                  {8 * kMm, 500'000},
                                  {8 * kMm, 2 * kMm},
                                  {9'500'000, 2 * kMm},
                                  {9'500'000, 5 * kMm},
                                  {5 * kMm, 5 * kMm}},
                                 {"l0", "l1", "l2", "l3", "l4", "l5"}});
  const auto hole_near = [](profiles::Point2 lo, profiles::Point2 hi) {
    return square_profile({boundary(rectangle(lo, hi, "h"))});
  };
  std::vector<CornerFillet> too_many(513, fillet("x", "y", "f", 1));

  struct Case {
    const char* name;
    profiles::ProfileV2 profile;
    std::vector<CornerFillet> fillets;
    std::optional<CornerError> error;  // none: rounded
  };
  const Case cases[] = {
      {"radius 9999",
       square_profile(),
       {fillet("b", "r", "f", 9999)},
       corner_error::RadiusTooSmall{"f"}},
      {"radius 9999 on no corner",
       square_profile(),
       {fillet("b", "t", "f", 9999)},
       corner_error::RadiusTooSmall{"f"}},
      {"radius 10000", square_profile(), {fillet("b", "r", "f", 10000)}, std::nullopt},
      {"513 fillets", square_profile(), too_many, corner_error::TooMany{}},
      {"binding refusal",
       square_profile(),
       {fillet("b", "t", "f", kMm)},
       corner_error::CornerNotFound{{"b", "t"}}},
      {"squares touching at a point",
       square_profile({l_hole}),
       {fillet("b", "r", "f", kMm),
        fillet("l1", "l2", "g", kMm, profiles::Role::opening, Sense::convex)},
       corner_error::Conflict{"g", "f"}},
      {"hole edge through the square",
       hole_near({8'500'000, 500'000}, {9'500'000, 3 * kMm}),
       {fillet("b", "r", "f", kMm)},
       corner_error::Conflict{"f", "hb"}},
      {"hole edge close outside",
       hole_near({5 * kMm, 500'000}, {8'999'999, 3 * kMm}),
       {fillet("b", "r", "f", kMm)},
       std::nullopt},
      {"hole circle beyond the arc",
       square_profile({circle("c", {9'900'000, 100'000}, 100'000)}),
       {fillet("b", "r", "f", kMm)},
       corner_error::CircleConflict{"f", "c", true}},
      {"hole circle crossing the arc",
       square_profile({circle("c", {9'700'000, 300'000}, 200'000)}),
       {fillet("b", "r", "f", kMm)},
       corner_error::CircleConflict{"f", "c", false}},
      {"hole circle inside the arc's circle",
       square_profile({circle("c", {9'200'000, 800'000}, 100'000)}),
       {fillet("b", "r", "f", kMm)},
       std::nullopt},
      {"outer circle holding the hole corner",
       internal::profile(circle("o", {0, 0}, 40 * kMm),
                         {boundary(rectangle({-5 * kMm, -5 * kMm}, {5 * kMm, 5 * kMm}, "h"))}),
       {fillet("hb", "hr", "f", kMm, profiles::Role::opening, Sense::concave)},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rounded = round_profile_corners(c.profile, c.fillets);
    if (!c.error) {
      EXPECT_TRUE(rounded.has_value());
      continue;
    }
    ASSERT_FALSE(rounded.has_value());
    EXPECT_EQ(rounded.error(), *c.error);
  }
}

TEST(CornerRounding, ArcsComeInBoundaryAndVertexOrder) {
  const profiles::ProfileV2 p =
      internal::profile(boundary(rectangle({0, 0}, {100 * kMm, 100 * kMm}, "")),
                        {boundary(rectangle({40 * kMm, 40 * kMm}, {60 * kMm, 60 * kMm}, "h"))});
  const std::vector fillets{fillet("ht", "hl", "e", kMm, profiles::Role::opening, Sense::concave),
                            fillet("t", "l", "d", kMm), fillet("b", "r", "b2", kMm),
                            fillet("hl", "hb", "a", kMm, profiles::Role::opening, Sense::concave),
                            fillet("l", "b", "c", kMm)};
  const auto rounded = round_profile_corners(p, fillets);
  ASSERT_TRUE(rounded.has_value());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
  std::vector<std::string> walls;
  for (const FilletArc& arc : rounded->arcs) {
    order.emplace_back(arc.ring, arc.vertex);
    walls.push_back(arc.wall_id);
  }
  EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                       {0, 0}, {0, 1}, {0, 3}, {1, 0}, {1, 3}}));
  EXPECT_EQ(walls, (std::vector<std::string>{"c", "b2", "d", "a", "e"}));
  // Three convex corners remove material and two concave ones add it back.
  EXPECT_EQ(rounded->measure.polygon_twice_nm2.value,
            2 * (profiles::Int128{10000} - 400) * kMm2 - 2 * kMm2);
  EXPECT_EQ(rounded->measure.diameter_squared_nm2.value, kMm2);
}

}  // namespace
}  // namespace hv::solids
