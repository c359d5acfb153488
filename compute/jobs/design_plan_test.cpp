/*
 * Tests the planner through whole designs built on one 400 mm plate. A shared table of designs
 * that must succeed feeds the tests of the chosen kind, of the counts and payloads, and of
 * soundness; a second table pairs faulty designs with the exact error expected. A last test
 * generates designs at random and puts their plans through the same soundness helper. The shared
 * table is read by position in two places, so its order matters.
 */
#include "compute/jobs/design_plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/testing/pocket_testing.hpp"

namespace hv::jobs {
namespace {

using profiles::internal::boundary;
using profiles::internal::circle;
using profiles::internal::rectangle;

// One millimetre in the nanometres that the geometry uses.
constexpr std::int64_t kMm = 1000000;

// A 400 mm square plate, 5 mm thick, with the cuts given.
StockDesign plate_design(std::vector<solids::Cut> cuts) {
  StockDesign design;
  // The prefix o gives the walls that the fillet helpers name o0, o1 and o2.
  design.outer = boundary(rectangle(0, 0, 400 * kMm, 400 * kMm, "o"));
  design.thickness_nm = 5 * kMm;
  design.cuts = std::move(cuts);
  return design;
}

// Circles of 1 mm on a 10 mm grid from (10, 10) mm, 30 to a row; ids k<n> with wall c<n>.
std::vector<solids::Cut> circle_cuts(std::size_t n, std::size_t blind = 0) {
  // The first `blind` cuts stop 1 mm from the top and the others go through, so one blind cut is
  // enough to lead a design to the pocket planner.
  std::vector<solids::Cut> cuts;
  for (std::size_t k = 0; k < n; ++k) {
    // Cut 31 is in column 1 of row 1, at (20, 20) mm. Even cut 512 is only in row 17, at y = 180
    // mm, so the largest set used here stays inside the plate.
    const std::int64_t x = 10 * kMm + static_cast<std::int64_t>(k % 30) * 10 * kMm;
    const std::int64_t y = 10 * kMm + static_cast<std::int64_t>(k / 30) * 10 * kMm;
    solids::Limit limit = k < blind ? solids::Limit{solids::Limit::FromTop{kMm}}
                                    : solids::Limit{solids::Limit::Through{}};
    cuts.push_back(solids::internal::cut(
        "k" + std::to_string(k), circle("c" + std::to_string(k), {x, y}, kMm), std::move(limit)));
  }
  return cuts;
}

// The counts include the seed itself: 16 by 32 makes 512 places and thus 511 copies, while 2 by 1
// makes one copy. The 5 mm step puts that copy midway between two circles of the 10 mm grid. No
// overrides are given, so copy ids are derived.
solids::PatternFeature grid_of(std::string id, std::string source, std::uint16_t first,
                               std::uint16_t second) {
  return solids::PatternFeature{std::move(id), std::move(source),
                                solids::GridLayout{first, second, {5 * kMm, 0}, {0, 5 * kMm}, {}},
                                std::nullopt};
}

// The walls are kept in the order given, so a caller can name a corner the wrong way round on
// purpose.
solids::CornerFillet outline_fillet(std::string first, std::string second, std::string wall) {
  return solids::CornerFillet{
      solids::Corner{
          {std::move(first), std::move(second)}, profiles::Role::outline, solids::Sense::convex},
      std::move(wall), 2 * kMm};
}

// Two outline corners named in descending order, their fillets out of wall id order.
std::vector<solids::CornerFillet> unsorted_fillets() {
  return {outline_fillet("o1", "o0", "fb"), outline_fillet("o2", "o1", "fa")};
}

// What the planner must make of the unsorted list: each wall pair in ascending order, and the
// fillets ordered by their own wall id. The pair o1, o0 becomes o0, o1, and fa moves ahead of fb.
std::vector<solids::CornerFillet> sorted_fillets() {
  return {outline_fillet("o1", "o2", "fa"), outline_fillet("o0", "o1", "fb")};
}

// The slot lies at y = 300 mm, far above the single row that 20 circles fill at y = 10 mm. It
// makes the plan need profile_v2 instead of profile.
StockDesign with_slot(StockDesign design) {
  design.cuts.push_back(solids::Cut{"slot",
                                    profiles::ProfileBoundary{profiles::internal::slot(
                                        "s", {100 * kMm, 300 * kMm}, {150 * kMm, 300 * kMm}, kMm)},
                                    solids::Limit::Through{}});
  return design;
}

StockDesign with_fillets(StockDesign design) {
  design.fillets = unsorted_fillets();
  return design;
}

StockDesign with_patterns(StockDesign design, std::vector<solids::PatternFeature> patterns) {
  design.patterns = std::move(patterns);
  return design;
}

// Takes the outline, thickness and cuts of a stock built to a wanted vertex count. 28 polygon
// vertices give exactly 4096 and 29 give 4097, the two sides of the pocket budget.
StockDesign budget_design(std::size_t polygon_vertices) {
  const solids::Stock stock = solids::internal::budget_stock(polygon_vertices);
  StockDesign design;
  design.outer = stock.outer;
  design.thickness_nm = stock.thickness_nm;
  design.cuts = stock.cuts;
  return design;
}

// Built on the first call and not deleted, so the reference stays valid for the whole run.
// ChoosesTheLeastOperation matches the entries by position, and CountsAndPayloads picks entries 4
// and 6; a new design in the middle shifts both.
const std::vector<std::pair<const char*, StockDesign>>& successful_designs() {
  static const auto* designs = new std::vector<std::pair<const char*, StockDesign>>{
      {"20 holes", plate_design(circle_cuts(20))},
      {"20 holes and a slot", with_slot(plate_design(circle_cuts(20)))},
      {"40 holes", plate_design(circle_cuts(40))},
      {"no cut", plate_design({})},
      {"through with fillets", with_fillets(plate_design(circle_cuts(20)))},
      {"32 cuts, one blind", plate_design(circle_cuts(32, 1))},
      {"pocket with fillets", with_fillets(plate_design(circle_cuts(3, 1)))},
      {"pocket of 4096 vertices", budget_design(28)},
      {"grid of 511 copies",
       with_patterns(plate_design(circle_cuts(1)), {grid_of("p1", "c0", 16, 32)})},
  };
  return *designs;
}

TEST(DesignPlan, ChoosesTheLeastOperation) {
  struct Expected {
    PlanKind kind;
    OperationKind operation;
    std::uint64_t budget;
  };
  // Row k belongs to design k. The larger budget comes with the hole count, not the vertex count:
  // 40 circles of 32 samples need only 40 · 32 + 4 = 1284 vertices, yet they are planned as
  // profile_many. The 512 circles of the grid would need 16388 at that rate and could not fit in
  // 4096.
  const std::vector<Expected> expected = {
      {PlanKind::profile, OperationKind::profile, 4096},
      {PlanKind::profile_v2, OperationKind::profile_v2, 4096},
      {PlanKind::profile_many, OperationKind::profile_many, 32767},
      {PlanKind::profile, OperationKind::profile, 4096},
      {PlanKind::profile_round, OperationKind::profile_round, 4096},
      {PlanKind::pocket, OperationKind::pocket, 4096},
      {PlanKind::stock, OperationKind::stock, 4096},
      {PlanKind::pocket, OperationKind::pocket, 4096},
      {PlanKind::profile_many, OperationKind::profile_many, 32767},
  };
  const auto& designs = successful_designs();
  // Stops the test on a mismatch, since the loop below would otherwise index past the end of the
  // shorter list.
  ASSERT_EQ(designs.size(), expected.size());
  for (std::size_t k = 0; k < designs.size(); ++k) {
    SCOPED_TRACE(designs[k].first);
    const auto plan = plan_design_operation(designs[k].second);
    ASSERT_TRUE(plan.has_value()) << static_cast<int>(plan.error().kind);
    EXPECT_EQ(plan->kind, expected[k].kind);
    EXPECT_EQ(plan->operation.kind(), expected[k].operation);
    EXPECT_EQ(plan->vertex_budget, expected[k].budget);
    EXPECT_LE(plan->vertex_count, plan->vertex_budget);
  }
}

TEST(DesignPlan, CountsAndPayloads) {
  // 20 circles of 1 mm (32 samples each) in a 4-vertex outline.
  const auto profile = plan_design_operation(plate_design(circle_cuts(20)));
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->vertex_count, 4u + 20 * 32);
  // std::get throws if the operation holds another alternative, so this line also checks the type
  // chosen for a plain profile.
  const auto& v1 = std::get<profiles::Profile>(profile->operation);
  EXPECT_EQ(v1.holes.size(), 20u);
  EXPECT_EQ(v1.depth_nm, 5 * kMm);

  const auto pocket = plan_design_operation(budget_design(28));
  ASSERT_TRUE(pocket.has_value());
  // The count sits exactly on the budget and must still be accepted.
  EXPECT_EQ(pocket->vertex_count, 4096u);
  // Without patterns or corner features, the stock must come out equal to the one the design was
  // taken from.
  EXPECT_EQ(std::get<solids::Stock>(pocket->operation), solids::internal::budget_stock(28));

  // The two table entries with fillets: 4 goes through and becomes profile_round, 6 has a blind
  // cut and becomes stock. Both must carry the sorted list.
  for (const std::size_t k : {std::size_t{4}, std::size_t{6}}) {
    SCOPED_TRACE(successful_designs()[k].first);
    const auto rounded = plan_design_operation(successful_designs()[k].second);
    ASSERT_TRUE(rounded.has_value());
    // Both branches are lvalues of the same type, so the reference binds into the plan itself,
    // which lives until the end of the iteration.
    const std::vector<solids::CornerFillet>& fillets =
        rounded->kind == PlanKind::stock ? std::get<solids::StockPart>(rounded->operation).fillets
                                         : std::get<solids::RoundPart>(rounded->operation).fillets;
    EXPECT_EQ(fillets, sorted_fillets());
  }
}

TEST(DesignPlan, Refusals) {
  struct Case {
    const char* name;
    StockDesign design;
    PlanErrorKind kind;
    PlanPayload payload;
  };
  // The number of patterns is checked before anything else, so it does not matter that these could
  // not all be applied.
  StockDesign many_patterns = plate_design(circle_cuts(1));
  for (int k = 0; k < 513; ++k)
    many_patterns.patterns.push_back(grid_of("p" + std::to_string(k), "c0", 1, 1));
  StockDesign many_cuts = plate_design(circle_cuts(513));
  StockDesign repeated = plate_design(circle_cuts(3));
  // The failure names index 2, the later of the two equal ids, not the first cut.
  repeated.cuts[2].id = "k0";
  const std::string long_cut = "abcdefghijklmnopqrst";
  StockDesign long_copy_id = plate_design(circle_cuts(1));
  // The seed id is valid on its own with 20 bytes; only the id derived for the copy passes the
  // limit of 32.
  long_copy_id.cuts[0].id = long_cut;
  long_copy_id.patterns = {grid_of("abcdefghijkl", "c0", 2, 1)};
  StockDesign copy_clash = plate_design(circle_cuts(2));
  // This cut already has the name that the copy of k0 will derive. The ids are unique until the
  // pattern has run, so the second check has to find the clash, at index 2 behind the two original
  // cuts.
  copy_clash.cuts[1].id = "k0.p1.1.0";
  copy_clash.patterns = {grid_of("p1", "c0", 2, 1)};
  StockDesign bad_corner = plate_design(circle_cuts(2));
  // o0 and o2 are opposite sides of the rectangle and share no corner.
  bad_corner.corner_features = {outline_fillet("o0", "o2", "x")};
  StockDesign many_fillets = plate_design(circle_cuts(2, 1));
  // One of the two cuts is blind, so the pocket planner sees the fillets. It refuses their number
  // before it looks at any of them, which is why identical fillets do here.
  many_fillets.fillets.assign(513, outline_fillet("o0", "o1", "f"));
  StockDesign thin_fillet = plate_design(circle_cuts(2));
  thin_fillet.fillets = {outline_fillet("o0", "o1", "f")};
  // 10 nm in place of 2 mm; both cuts go through, so the refusal comes from the rounding of the
  // profile.
  thin_fillet.fillets[0].radius_nm = 10;

  // Each design must reach the check it is meant for without failing an earlier one, because only
  // the first failure is returned. A change to the planning order can therefore change the
  // expected kind of a row.
  const std::vector<Case> cases = {
      {"513 pattern features", many_patterns, PlanErrorKind::too_many_patterns, {}},
      {"513 cuts", many_cuts, PlanErrorKind::profile,
       profiles::ProfileError{.kind = profiles::ProfileErrorKind::too_many, .contour = 513}},
      {"repeated cut id", repeated, PlanErrorKind::pocket,
       solids::PocketError{.code = solids::pocket_code::kCutId, .data = {2}}},
      {"source wall on the outline",
       with_patterns(plate_design(circle_cuts(2)), {grid_of("p1", "o0", 2, 1)}),
       PlanErrorKind::pattern,
       PlanPatternError{"p1",
                        solids::PatternError{.kind = solids::PatternErrorKind::missing_source}}},
      {"source wall of no cut",
       with_patterns(plate_design(circle_cuts(2)), {grid_of("p1", "zz", 2, 1)}),
       PlanErrorKind::pattern,
       PlanPatternError{"p1",
                        solids::PatternError{.kind = solids::PatternErrorKind::missing_source}}},
      {"derived cut id of 37 bytes", long_copy_id, PlanErrorKind::pattern,
       PlanPatternError{"abcdefghijkl",
                        solids::PatternError{.kind = solids::PatternErrorKind::derived_id,
                                             .copy = {0, 1, 0},
                                             .source_id = long_cut}}},
      {"copy cut id repeats a cut", copy_clash, PlanErrorKind::pocket,
       solids::PocketError{.code = solids::pocket_code::kCutId, .data = {2}}},
      {"repeated pattern id",
       with_patterns(plate_design(circle_cuts(2)),
                     {grid_of("p1", "c0", 2, 1), grid_of("p1", "c1", 2, 1)}),
       PlanErrorKind::duplicate_pattern, std::string("p1")},
      {"pattern failure",
       with_patterns(plate_design(circle_cuts(2)), {grid_of("p1", "c0", 33, 32)}),
       PlanErrorKind::pattern,
       PlanPatternError{"p1", solids::PatternError{.kind = solids::PatternErrorKind::count_range}}},
      {"33 cuts, one blind",
       plate_design(circle_cuts(33, 1)),
       PlanErrorKind::too_many_pocket_cuts,
       {}},
      {"pocket of 4097 vertices", budget_design(29), PlanErrorKind::vertex_budget,
       VertexBudget{4097, 4096}},
      {"513 fillets on a pocket", many_fillets, PlanErrorKind::rounding,
       solids::CornerError{solids::corner_error::TooMany{}}},
      {"corner feature of walls that never meet", bad_corner, PlanErrorKind::corners,
       solids::CornerError{
           solids::corner_error::CornerNotFound{solids::ordered_walls("o0", "o2")}}},
      {"fillet radius below the least", thin_fillet, PlanErrorKind::rounding,
       solids::CornerError{solids::corner_error::RadiusTooSmall{"f"}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const auto plan = plan_design_operation(row.design);
    // Ends the test on an unexpected success, since error() may not be called on a plan that holds
    // a value.
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error().kind, row.kind);
    // Compares the held alternative as well as its value, so a right kind with the wrong payload
    // type fails too.
    EXPECT_EQ(plan.error().payload, row.payload);
  }
}

// Every successful plan is an operation the worker accepts, and every copied cut keeps its seed's
// limit, a counterbore with its wall renamed for the copy.
void expect_sound_plan(const StockDesign& design, const OperationPlan& plan) {
  EXPECT_EQ(check_bounds(plan.operation), std::nullopt);
  const solids::Stock* stock = std::get_if<solids::Stock>(&plan.operation);
  if (const auto* part = std::get_if<solids::StockPart>(&plan.operation)) stock = &part->stock;
  // The profile kinds carry no cut limits, so for them the bounds check above is the whole test.
  if (stock == nullptr) return;
  for (const solids::PatternFeature& feature : design.patterns) {
    const solids::Cut* seed = nullptr;
    for (const solids::Cut& cut : stock->cuts) {
      if (solids::boundary_has_wall_id(cut.boundary, feature.source_wall_id)) {
        seed = &cut;
        break;
      }
    }
    // In a helper, ASSERT returns from this function only; the calling test goes on.
    ASSERT_NE(seed, nullptr);
    // The closing dot of the seed part matters: the prefix "k1.g." does not match a copy of k10,
    // whose id begins with "k10.g.".
    const std::string prefix = seed->id + "." + feature.id + ".";
    for (const solids::Cut& cut : stock->cuts) {
      if (!cut.id.starts_with(prefix)) continue;
      SCOPED_TRACE(cut.id);
      // What the copy added to the seed id, such as ".g.1.0" for k3.g.1.0. The same suffix must
      // appear on the counterbore wall, so k3-bore becomes k3-bore.g.1.0.
      const std::string cell = cut.id.substr(seed->id.size());
      if (const auto* bore = std::get_if<solids::Counterbore>(&seed->limit)) {
        solids::Counterbore renamed = *bore;
        renamed.wall_id += cell;
        EXPECT_EQ(cut.limit, solids::Limit{renamed});
      } else {
        EXPECT_EQ(cut.limit, seed->limit);
      }
    }
  }
}

TEST(DesignPlan, PlansAreSoundForTheTable) {
  for (const auto& [name, design] : successful_designs()) {
    SCOPED_TRACE(name);
    const auto plan = plan_design_operation(design);
    ASSERT_TRUE(plan.has_value());
    expect_sound_plan(design, *plan);
  }
}

// Generated plates: a few circles (some blind, some counterbored), a grid pattern of one of them,
// fillets on outline corners now and then.
TEST(DesignPlan, PlansAreSoundForGeneratedDesigns) {
  // The fixed seed lets a failing round, named by the trace, be repeated.
  std::mt19937_64 rng(5119);
  int pockets = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::size_t n = 1 + rng() % 6;
    StockDesign design = plate_design(circle_cuts(n));
    for (solids::Cut& cut : design.cuts) {
      // One cut in four on average gets a limit of 1 to 4 mm from the top, less than the 5 mm
      // plate, one in four a counterbore, and the other half stay through.
      switch (rng() % 4) {
        case 0:
          cut.limit = solids::Limit::FromTop{static_cast<std::int64_t>(1 + rng() % 4) * kMm};
          break;
        case 1:
          // The bore wall is named after its cut, so it is unique in the design before the pattern
          // makes copies.
          cut.limit =
              solids::Counterbore{cut.id + "-bore", 3 * kMm, 2 * kMm,
                                  rng() % 2 == 0 ? solids::Entry::top : solids::Entry::bottom};
          break;
        default:
          break;
      }
    }
    const std::size_t seed = rng() % n;
    solids::PatternFeature grid =
        grid_of("g", "c" + std::to_string(seed), 1 + rng() % 3, 1 + rng() % 3);
    // Beyond the grid of seeds so that the copies meet no other cut.
    std::get<solids::GridLayout>(grid.layout).first_step_nm = {0, 100 * kMm};
    std::get<solids::GridLayout>(grid.layout).second_step_nm = {0, 50 * kMm};
    // Replaces the count drawn above. Both steps run along y, and with three places in the second
    // direction the copy at 2 · 50 mm would fall on the one at 1 · 100 mm. One place leaves the
    // seed and up to two copies, at y = 110 and 210 mm.
    std::get<solids::GridLayout>(grid.layout).second_count = 1;
    design.patterns = {grid};
    // About a third of the rounds have fillets, which turns a pocket plan into stock and a profile
    // plan into profile_round.
    if (rng() % 3 == 0) design.fillets = unsorted_fillets();
    const auto plan = plan_design_operation(design);
    ASSERT_TRUE(plan.has_value()) << static_cast<int>(plan.error().kind);
    if (plan->kind == PlanKind::pocket || plan->kind == PlanKind::stock) ++pockets;
    expect_sound_plan(design, *plan);
  }
  // The generator reaches the pocket and stock kinds, whose cuts carry the limits checked.
  EXPECT_GT(pockets, 10);
}

}  // namespace
}  // namespace hv::jobs
