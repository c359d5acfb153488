/*
 * Checks planned pockets against numbers worked out by hand on a 10 mm square stock, with lengths
 * in nanometres. Two tests compare whole plans exactly, a table pins the codes and data words of
 * refusals, and a last table maps error words back to cut ids. A plan borrows its stock, so the
 * planning tests keep the stock in a local or a table row until the plan has been read.
 */
#include "compute/solids/pocket_plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compute/solids/testing/pocket_testing.hpp"

namespace hv::solids {
namespace {

using internal::counterbore_cut;
using internal::cut;
using internal::kPocketThickness;
using internal::square_stock;
using profiles::internal::boundary;
using profiles::internal::circle;
using profiles::internal::rectangle;

// 5000000 nm: the one-floor volume below, 200 · 10^12 · T, is written there as 10^21.
constexpr std::int64_t T = kPocketThickness;
// One square millimetre in nm². It is 128 bits wide because the volume terms reach 10^21, while a
// signed 64-bit integer ends near 9.2 · 10^18.
constexpr profiles::Int128 kE12 = 1000000000000;

// A round pocket of 2 mm goes 1 mm down from the top. Only the top face loses its circle, 4 ·
// 10^12, and the volume loses that times the depth of 1000000; the bottom keeps the full square,
// whose doubled area is 200 · 10^12.
TEST(PocketPlanning, OneFloorFixture) {
  const Stock stock = internal::one_floor_stock();
  const auto plan = pocket_profile(stock);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->volume, (FaceTerms{profiles::Int128{1000000000} * kE12, -4 * kE12 * 1000000}));
  EXPECT_EQ(plan->top, (FaceTerms{200 * kE12, -4 * kE12}));
  EXPECT_EQ(plan->bottom, (FaceTerms{200 * kE12, 0}));
  EXPECT_EQ(plan->stock, &stock);
  ASSERT_EQ(plan->cuts.size(), 1u);
  const PocketCutPlan& c = plan->cuts[0];
  EXPECT_EQ(c.cut_id, "k");
  EXPECT_EQ(c.lo, 4000000);
  EXPECT_EQ(c.hi, T);
  EXPECT_EQ(c.floor_z, 4000000);
  EXPECT_EQ(c.floor_facing, FloorFacing::up);
  EXPECT_EQ(c.floor, (FaceTerms{0, 4 * kE12}));
  EXPECT_EQ(c.counterbore_wall_id, std::nullopt);
  EXPECT_EQ(pocket_vertex_budget(*plan), 36u);
}

// One stock carries each kind of limit, with a counterbore from either side, so the sums show
// which cut changes which face.
TEST(PocketPlanning, EveryLimitTakesItsShareOfTheFaces) {
  // Circles of 1 mm (d² = 10^12) and 3 mm (9·10^12); a 2 mm square (twice area 8·10^12).
  const Stock stock = square_stock(
      {cut("through", circle("t", {2000000, 2000000}, 1000000), Limit::Through{}),
       cut("bottom", circle("b", {2000000, 7500000}, 1000000), Limit::FromBottom{1500000}),
       cut("top", rectangle(6000000, 1000000, 8000000, 3000000, "p"), Limit::FromTop{2000000}),
       counterbore_cut("up", Entry::top, {5000000, 5000000}),
       counterbore_cut("down", Entry::bottom, {8000000, 8000000})});
  const auto plan = pocket_profile(stock);
  ASSERT_TRUE(plan.has_value());
  struct Row {
    std::optional<std::string_view> bore;
    std::int64_t lo, hi, floor_z;
    FloorFacing facing;
    FaceTerms floor;
    std::int64_t bore_lo, bore_hi;
  };
  // A counterbore's lo and hi are those of its pilot; the bore takes the remaining 1000000 at the
  // entry side. Its shoulder is a ring, so the floor term is 9 · 10^12 less the pilot's 10^12, or
  // 8 · 10^12.
  const Row rows[] = {
      {std::nullopt, 0, T, 0, FloorFacing::none, {}, 0, 0},
      {std::nullopt, 0, 1500000, 1500000, FloorFacing::down, {0, kE12}, 0, 0},
      {std::nullopt, 3000000, T, 3000000, FloorFacing::up, {8 * kE12, 0}, 0, 0},
      {"up-bore", 0, 4000000, 4000000, FloorFacing::up, {0, 8 * kE12}, 4000000, T},
      {"down-bore", 1000000, T, 1000000, FloorFacing::down, {0, 8 * kE12}, 0, 1000000},
  };
  ASSERT_EQ(plan->cuts.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(stock.cuts[i].id);
    const PocketCutPlan& c = plan->cuts[i];
    const Row& r = rows[i];
    EXPECT_EQ(c.cut_id, stock.cuts[i].id);
    EXPECT_EQ(c.counterbore_wall_id, r.bore);
    EXPECT_EQ(c.lo, r.lo);
    EXPECT_EQ(c.hi, r.hi);
    EXPECT_EQ(c.floor_facing, r.facing);
    // A through cut leaves no floor, so the zeros in its row are fillers and are not compared.
    if (r.facing != FloorFacing::none) {
      EXPECT_EQ(c.floor_z, r.floor_z);
      EXPECT_EQ(c.floor, r.floor);
    }
    if (r.bore) {
      EXPECT_EQ(c.counterbore_lo, r.bore_lo);
      EXPECT_EQ(c.counterbore_hi, r.bore_hi);
    }
  }
  // Top: the through hole, the square, the top bore's circle and the bottom bore's pilot.
  EXPECT_EQ(plan->top, (FaceTerms{200 * kE12 - 8 * kE12, -(kE12 + 9 * kE12 + kE12)}));
  // Bottom: the through hole, the bottom-floor circle, the top bore's pilot, the bottom bore.
  EXPECT_EQ(plan->bottom, (FaceTerms{200 * kE12, -(kE12 + kE12 + kE12 + 9 * kE12)}));
  // Each round cut removes d² times its height: 5 · 10^18 through, 1.5 · 10^18 from the bottom,
  // and 4 · 10^18 of pilot plus 9 · 10^18 of bore for either counterbore, 32.5 · 10^18 in all.
  const profiles::Int128 removed_round =
      kE12 * T + kE12 * 1500000 + (kE12 * 4000000 + 9 * kE12 * 1000000) * 2;
  // The square pocket is the one straight-edged cut, so it alone lowers polygon_twice: 10^21 − 16
  // · 10^18 = 984 · 10^18.
  EXPECT_EQ(plan->volume, (FaceTerms{200 * kE12 * T - 8 * kE12 * 2000000, -removed_round}));
  // 4 + 32 + 32 + 4 + 2 × (32 + 64).
  EXPECT_EQ(pocket_vertex_budget(*plan), 264u);
}

// The cut index here counts from 0, unlike the boundary numbers of the validation codes, where 0
// is the outline and cut 0 is boundary 1.
PocketError at_cut(std::uint8_t code, std::uint64_t cut, std::uint64_t detail = 0) {
  return {code, {cut, detail, 0, 0}};
}

TEST(PocketPlanning, RefusalsWithTheirCodesAndData) {
  const auto limited = [](Limit limit) {
    return square_stock({cut("k", circle("c", {5000000, 5000000}, 2000000), std::move(limit))});
  };
  const auto bore = [](std::int64_t diameter, std::int64_t depth, std::string wall) {
    return Limit{Counterbore{std::move(wall), diameter, depth, Entry::top}};
  };
  // Circle ids are numbered by the cut's position, so that cut ids alone may repeat.
  const auto through = [](std::string id, int k, profiles::Point2 centre) {
    return cut(std::move(id), circle("c" + std::to_string(k), centre, 1000000), Limit::Through{});
  };
  Stock polygon_bore = square_stock(
      {cut("k", rectangle(1000000, 1000000, 2000000, 2000000, "p"), bore(3000000, 1000, "w"))});
  Stock slot_bore = square_stock({{"k",
                                   profiles::ProfileBoundary{profiles::internal::slot(
                                       "s", {2000000, 2000000}, {4000000, 2000000}, 500000)},
                                   bore(3000000, 1000, "w")}});
  Stock other_pilot = square_stock({counterbore_cut("a", Entry::top, {3000000, 3000000}),
                                    counterbore_cut("b", Entry::bottom, {7000000, 7000000})});
  // The second counterbore takes the first one's pilot id as its wall id; the refusal names cut 1,
  // which carries the wall id.
  std::get<Counterbore>(other_pilot.cuts[1].limit).wall_id = "a-pilot";
  const std::string long_id(33, 'w');
  struct Row {
    const char* name;
    Stock stock;
    std::optional<PocketError> error;
  };
  // The 10 mm bore around the centre just reaches the sides of the outline, which counts as
  // touching. In the later-cut row the bore ends at x = 6500000 and the other circle starts at
  // 6450000, while the pilot ends at 6000000, so the bore alone collides. The row with a bad depth
  // also repeats an id in cut 2, yet cut 1 is reported, because id and depth are checked together,
  // cut by cut.
  const std::vector<Row> rows = {
      {"from_top T - 1", limited(Limit::FromTop{T - 1}), std::nullopt},
      {"from_top T", limited(Limit::FromTop{T}), at_cut(16, 0)},
      {"from_top 0", limited(Limit::FromTop{0}), at_cut(16, 0)},
      {"from_top -1", limited(Limit::FromTop{-1}), at_cut(16, 0)},
      {"from_bottom T - 1", limited(Limit::FromBottom{T - 1}), std::nullopt},
      {"from_bottom T", limited(Limit::FromBottom{T}), at_cut(16, 0)},
      {"from_bottom 0", limited(Limit::FromBottom{0}), at_cut(16, 0)},
      {"from_bottom -1", limited(Limit::FromBottom{-1}), at_cut(16, 0)},
      {"counterbore", limited(bore(3000000, 1000000, "w")), std::nullopt},
      {"counterbore depth T - 1", limited(bore(3000000, T - 1, "w")), std::nullopt},
      {"counterbore as wide as its pilot", limited(bore(2000000, 1000000, "w")), at_cut(17, 0, 1)},
      {"counterbore narrower than its pilot", limited(bore(1999999, 1000000, "w")),
       at_cut(17, 0, 1)},
      {"counterbore on a polygon", polygon_bore, at_cut(17, 0, 0)},
      {"counterbore on a slot", slot_bore, at_cut(17, 0, 0)},
      {"counterbore depth T", limited(bore(3000000, T, "w")), at_cut(16, 0)},
      {"counterbore depth 0", limited(bore(3000000, 0, "w")), at_cut(16, 0)},
      {"counterbore wall named as its own pilot", limited(bore(3000000, 1000000, "c")),
       at_cut(17, 0, 2)},
      {"counterbore wall named as another bore's pilot", other_pilot, at_cut(17, 1, 2)},
      {"counterbore wall id of 33 bytes", limited(bore(3000000, 1000000, long_id)),
       at_cut(17, 0, 2)},
      {"counterbore wall id not an identifier", limited(bore(3000000, 1000000, "w w")),
       at_cut(17, 0, 2)},
      {"counterbore circle meets the outline", limited(bore(10000000, 1000000, "w")),
       at_cut(14, 0)},
      {"counterbore wall named as an outline edge", limited(bore(3000000, 1000000, "o0")),
       PocketError{10, {0, 0, 0, 1}}},
      {"counterbore circle meets a later cut whose pilot it clears",
       square_stock(
           {cut("k", circle("c", {5000000, 5000000}, 2000000), bore(3000000, 1000000, "w")),
            cut("n", circle("nc", {6700000, 5000000}, 500000), Limit::Through{})}),
       PocketError{11, {0, 1, 0, 2}}},
      {"repeated cut id",
       square_stock({through("a", 0, {3000000, 3000000}), through("b", 1, {5000000, 5000000}),
                     through("a", 2, {7000000, 7000000})}),
       at_cut(15, 2)},
      {"cut id of 33 bytes", square_stock({through(long_id, 0, {3000000, 3000000})}),
       at_cut(15, 0)},
      {"a bad depth before a later repeated id",
       square_stock({through("a", 0, {3000000, 3000000}),
                     cut("b", circle("c1", {5000000, 5000000}, 1000000), Limit::FromTop{T}),
                     through("a", 2, {7000000, 7000000})}),
       at_cut(16, 1)},
      {"second cut touches the outline",
       square_stock({through("a", 0, {3000000, 3000000}), through("b", 1, {500000, 5000000})}),
       at_cut(14, 1)},
      {"thickness 0", Stock{boundary(rectangle(0, 0, 10000000, 10000000, "o")), 0, {}},
       PocketError{0, {0, 0, 0, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto plan = pocket_profile(row.stock);
    // Success becomes an empty optional, so accepted and refused rows share one comparison;
    // plan.error() is evaluated only when there is no plan.
    EXPECT_EQ(plan ? std::nullopt : std::optional(plan.error()), row.error);
  }
}

// This stock is never planned, so its two coinciding circles do no harm; the lookup needs the cuts
// for their ids.
TEST(PocketPlanning, CutIdsOfErrors) {
  const Stock stock = square_stock({internal::cut("a", circle("ac", {0, 0}, 1), Limit::Through{}),
                                    internal::cut("b", circle("bc", {0, 0}, 1), Limit::Through{})});
  using Ids = std::array<std::optional<std::string_view>, 2>;
  struct Row {
    const char* name;
    PocketError error;
    Ids ids;
  };
  // In the validation rows the last word is the boundary, so 2 names cut 1, "b". The other
  // boundary is the second word for code 11 but the first for code 13, hence the different place
  // of the 1. Codes 18 and 19 give no id even where their words would fit a cut.
  const Row rows[] = {
      {"14 names cut 1", {14, {1, 0, 0, 0}}, {"b", std::nullopt}},
      {"17 names cut 0", {17, {0, 2, 0, 0}}, {"a", std::nullopt}},
      {"15 past the cuts", {15, {2, 0, 0, 0}}, {std::nullopt, std::nullopt}},
      {"11 between both cuts", {11, {0, 1, 0, 2}}, {"b", "a"}},
      {"11 with the outline", {11, {0, 0, 0, 2}}, {"b", std::nullopt}},
      {"13 nested", {13, {1, 0, 0, 2}}, {"b", "a"}},
      {"10 on cut 0", {10, {0, 0, 0, 1}}, {"a", std::nullopt}},
      {"10 on the outline", {10, {0, 0, 0, 0}}, {std::nullopt, std::nullopt}},
      {"12 past the cuts", {12, {0, 0, 0, 3}}, {std::nullopt, std::nullopt}},
      {"18", {18, {1, 1, 1, 1}}, {std::nullopt, std::nullopt}},
      {"19", {19, {0, 0, 0, 1}}, {std::nullopt, std::nullopt}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pocket_error_cut_ids(row.error, stock.cuts), row.ids);
  }
}

}  // namespace
}  // namespace hv::solids
