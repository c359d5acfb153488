/*
 * Pins down the rounding of a pocketed plate with fixed numbers: which inputs are refused and at
 * which stage, what one arc adds to the volume terms and the vertex budget, and what reaches the
 * section, the mesh and the digests. Small builders assemble a StockPart, which goes through
 * build_rounded_pocket, where the refusals can be told apart, and through run_stock and the job
 * interface, where they collapse into none or bounds. Several tests are tables whose rows run
 * under SCOPED_TRACE, so a failure names its row. The digest tests compare the hashed input with a
 * reference and the rounded floor with that of the plain pocket job.
 */
#include "compute/solids/stock_rounding.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/job_output_testing.hpp"
#include "compute/jobs/testing/job_testing.hpp"
#include "compute/profiles/testing/script_testing.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "compute/solids/testing/pocket_testing.hpp"
#include "platform/hex.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {
namespace {

using internal::cut;
using internal::fillet;
using internal::kMm;
using internal::kPocketThickness;
using internal::square_stock;
using profiles::internal::circle;

// The expected volumes multiply by this thickness, and a FromTop limit of T is a cut as deep as
// the plate.
constexpr std::int64_t T = kPocketThickness;

// The square of walls o0 (bottom), o1, o2, o3 with cuts, and fillets.
StockPart part_of(Stock stock, std::vector<CornerFillet> fillets) {
  return {std::move(stock), std::move(fillets)};
}

// A 2 mm square hole about (cx, cy) with walls id + "0" … id + "3".
profiles::Contour square_hole(const std::string& id, std::int64_t cx, std::int64_t cy) {
  // With the centre at (5, 5) mm the hole spans 4 to 6 mm on both axes. The overload of
  // corner_testing.hpp takes two points instead and names its walls b, r, t and l.
  return internal::rectangle(cx - kMm, cy - kMm, cx + kMm, cy + kMm, id);
}

// A fillet on the lower left corner of such a hole (walls id3 and id0).
CornerFillet hole_fillet(const std::string& id, std::string wall) {
  // The corner's walls are listed ascending, id0 before id3, although the ring runs from id3 into
  // id0; fillets_strictly_ordered refuses the other order. The radius of 0.2 mm fits well within
  // the 2 mm sides.
  return fillet(id + "0", id + "3", std::move(wall), 200000, profiles::Role::opening,
                Sense::concave);
}

// Which refusal build_rounded_pocket keeps: the alternative of RoundedPocketError, or none.
enum class Kept { corner, nothing_to_round, pocket, fillet_on_pocket_wall, none };

Kept kept(const std::expected<RoundedPocket, RoundedPocketError>& r) {
  if (r) return Kept::none;
  // The cast works only while the enumerators of Kept stand in the order of the variant's
  // alternatives: CornerError is index 0, NothingToRound 1, Pocket 2 and FilletOnPocketWall 3. A
  // new alternative needs its enumerator at the same place, before none.
  return static_cast<Kept>(r.error().index());
}

TEST(StockFillets, ListRules) {
  std::vector<CornerFillet> ascending;
  // The three-digit padding makes string order follow the number; without it "w10" would sort
  // before "w9" and the list would not ascend.
  for (int i = 0; i < 512; ++i)
    ascending.push_back(fillet("a", "b", fmt::format("w{:03}", i), kMm));
  std::vector<CornerFillet> too_many = ascending;
  // "w999" sorts after "w511", so the list of 513 still ascends and can only be refused for its
  // length.
  too_many.push_back(fillet("a", "b", "w999", kMm));
  struct Row {
    const char* name;
    std::vector<CornerFillet> fillets;
    bool in_order;
  };
  // Each refused row breaks a single rule: the count from 1 to 512, strictly ascending wall ids,
  // or two strictly ascending walls per corner. Strictness shows in the rows with equal names, and
  // "f" before "fa" counts as ascending.
  const std::vector<Row> rows = {
      {"none", {}, false},
      {"512 ascending", ascending, true},
      {"513", too_many, false},
      {"a proper prefix first", {fillet("a", "b", "f", kMm), fillet("a", "b", "fa", kMm)}, true},
      {"equal wall ids", {fillet("a", "b", "f", kMm), fillet("c", "d", "f", kMm)}, false},
      {"descending wall ids", {fillet("a", "b", "g", kMm), fillet("c", "d", "f", kMm)}, false},
      {"a corner of one wall twice", {fillet("a", "a", "f", kMm)}, false},
      {"corner walls descending", {fillet("b", "a", "f", kMm)}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fillets_strictly_ordered(row.fillets), row.in_order);
  }
}

TEST(StockFillets, RefusalsOfRunStock) {
  const Stock blind = internal::one_floor_stock();
  const auto hole_stock = [](Limit limit) {
    return square_stock({cut("h", square_hole("p", 5 * kMm, 5 * kMm), std::move(limit))});
  };
  const std::vector<CornerFillet> corner = {fillet("o0", "o1", "f", kMm)};
  struct Row {
    const char* name;
    StockPart part;
    bool runs;
    Kept kept;
  };
  // The last two columns are separate because run_stock checks the list order before it builds.
  // The two descending rows therefore do not run, yet build_rounded_pocket accepts them. A fillet
  // on a through cut needs a blind cut elsewhere in the plate, since otherwise there is nothing to
  // round as a pocket.
  const std::vector<Row> rows = {
      {"one outline fillet", part_of(blind, corner), true, Kept::none},
      {"no fillets", part_of(blind, {}), false, Kept::nothing_to_round},
      {"fillets listed descending",
       part_of(blind, {fillet("o1", "o2", "g", kMm), fillet("o0", "o1", "f", kMm)}), false,
       Kept::none},
      {"corner walls descending", part_of(blind, {fillet("o1", "o0", "f", kMm)}), false,
       Kept::none},
      {"no cut", part_of(square_stock(), corner), false, Kept::nothing_to_round},
      {"only through cuts", part_of(hole_stock(Limit::Through{}), corner), false,
       Kept::nothing_to_round},
      {"a corner of a through cut", part_of(hole_stock(Limit::Through{}), {hole_fillet("p", "f")}),
       false, Kept::nothing_to_round},
      {"a corner of a through cut beside a blind one",
       part_of(square_stock({cut("h", square_hole("p", 3 * kMm, 3 * kMm), Limit::Through{}),
                             cut("k", circle("c", {7 * kMm, 7 * kMm}, kMm), Limit::FromTop{kMm})}),
               {hole_fillet("p", "f")}),
       true, Kept::none},
      {"a corner of a from_top cut",
       part_of(hole_stock(Limit::FromTop{kMm}), {hole_fillet("p", "f")}), false,
       Kept::fillet_on_pocket_wall},
      {"a corner of a from_bottom cut",
       part_of(hole_stock(Limit::FromBottom{kMm}), {hole_fillet("p", "f")}), false,
       Kept::fillet_on_pocket_wall},
      {"a refused pocket",
       part_of(square_stock({cut("k", circle("c", {5 * kMm, 5 * kMm}, kMm), Limit::FromTop{T})}),
               corner),
       false, Kept::pocket},
      {"an unknown wall", part_of(blind, {fillet("o0", "x", "f", kMm)}), false, Kept::corner},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(run_stock(row.part).has_value(), row.runs);
    EXPECT_EQ(kept(build_rounded_pocket(row.part)), row.kept);
    // The same part as a job: whatever reason build_rounded_pocket keeps, and also a mere ordering
    // fault, must come out as bounds.
    const jobs::Operation operation = jobs::make_operation<jobs::OperationKind::stock>(row.part);
    EXPECT_EQ(jobs::check_bounds(operation),
              row.runs ? std::nullopt : std::optional(profiles::JobError::bounds));
  }
  // The part is a temporary that is gone after this statement. A successful result would borrow
  // from it, but the error owns its strings and can still be read below.
  const auto on_wall =
      build_rounded_pocket(part_of(hole_stock(Limit::FromTop{kMm}), {hole_fillet("p", "f")}));
  ASSERT_FALSE(on_wall.has_value());
  // The error names the fillet's own wall "f" and the cut "h", not the hole's walls p0 and p3.
  EXPECT_EQ(std::get<rounded_pocket_error::FilletOnPocketWall>(on_wall.error()),
            (rounded_pocket_error::FilletOnPocketWall{"f", "h"}));
}

TEST(StockFillets, CorrectionOverflowIsPocketFailure19) {
  constexpr profiles::Int128 kMax = curves::kI128Max;
  struct Row {
    const char* name;
    FaceTerms volume;
    std::int64_t thickness;
    FaceTerms correction;
    bool overflows;
  };
  // The limit is exact: kMax − 4 plus 5 · 1 is one above the maximum, while kMax − 5 plus 5 · 1
  // equals it and passes. The product rows put the overflow once in each term and once on each
  // side of zero.
  const Row rows[] = {
      {"small", {10, 20}, 5, {-1, 1}, false},
      {"product too large", {0, 0}, 1000000000000, {kMax / 1000, 0}, true},
      {"product too small", {0, 0}, 1000000000000, {0, -(kMax / 1000)}, true},
      {"sum too large", {kMax - 4, 0}, 5, {1, 0}, true},
      {"sum just fits", {kMax - 5, 0}, 5, {1, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto corrected = correct_stock_volume(row.volume, row.thickness, row.correction);
    EXPECT_EQ(!corrected.has_value(), row.overflows);
    if (!corrected) {
      EXPECT_EQ(corrected.error(), (PocketError{19, {}}));
    }
  }
}

TEST(StockRounding, TermsOfOneArc) {
  struct Row {
    std::int64_t radius;
    Sense sense;
    ArcTerms terms;
  };
  // A sharp corner and its arc differ in area by r² − πr²/4, hence 2r² in the twice-area term and
  // r² with the opposite sign in the squared-diameter term. A convex corner loses that area and a
  // concave one gains it. Between 1023590 and 1023591 nm the sample count of the diameter goes
  // from 32 to 64, so a quarter circle goes from 8 to 16 vertices.
  const Row rows[] = {
      {1000, Sense::convex, {8, {-2000000, 1000000}}},
      {1000, Sense::concave, {8, {2000000, -1000000}}},
      {1023590,
       Sense::convex,
       {8, {-2 * profiles::Int128{1023590} * 1023590, profiles::Int128{1023590} * 1023590}}},
      {1023591,
       Sense::convex,
       {16, {-2 * profiles::Int128{1023591} * 1023591, profiles::Int128{1023591} * 1023591}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.radius);
    EXPECT_EQ(stock_arc_terms(row.radius, row.sense), row.terms);
  }
}

TEST(StockRounding, TermsOfOneCorner) {
  struct Row {
    const char* name;
    StockPart part;
    FaceTerms correction;
    std::uint64_t budget;
  };
  // The L has six outline vertices and the 1 mm circle 32 samples, so with 8 for the arc the
  // budget is 46. The circle ends at 3 mm on both axes, short of the concave corner at (4, 4) mm.
  Stock l_stock{internal::l_profile().outer,
                T,
                {cut("k", circle("c", {2 * kMm, 2 * kMm}, kMm), Limit::FromTop{kMm})}};
  const std::vector<Row> rows = {
      {"concave, r = 10^6",
       part_of(l_stock, {fillet("in", "up", "f", kMm, profiles::Role::outline, Sense::concave)}),
       {2 * profiles::Int128{kMm} * kMm, -profiles::Int128{kMm} * kMm},
       6 + 32 + 8},
      {"convex, r = 10^6",
       part_of(internal::one_floor_stock(), {fillet("o0", "o1", "f", kMm)}),
       {-2 * profiles::Int128{kMm} * kMm, profiles::Int128{kMm} * kMm},
       36 + 8},
      {"convex, r = 2·10^6 (64 samples)",
       part_of(internal::one_floor_stock(), {fillet("o0", "o1", "f", 2 * kMm)}),
       {-8 * profiles::Int128{kMm} * kMm, 4 * profiles::Int128{kMm} * kMm},
       36 + 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto rounded = build_rounded_pocket(row.part);
    ASSERT_TRUE(rounded.has_value());
    EXPECT_EQ(rounded->correction, row.correction);
    EXPECT_EQ(rounded->budget, row.budget);
    // The plan keeps its uncorrected volume beside the corrected one, so the difference must be
    // exactly the thickness times the correction.
    EXPECT_EQ(rounded->volume.polygon_twice,
              rounded->plan.volume.polygon_twice + T * row.correction.polygon_twice);
    EXPECT_EQ(rounded->volume.diameter_squared,
              rounded->plan.volume.diameter_squared + T * row.correction.diameter_squared);
    ASSERT_EQ(rounded->arcs.size(), 1u);
    EXPECT_EQ(rounded->arcs[0].wall_id, "f");
  }
}

TEST(StockRounding, CounterboreIsRoundedWithItsCircleToo) {
  // A 3 mm rounding of the upper right corner keeps clear of a 0.5 mm circle at (8.8, 8.8) mm
  // but not of a 1.5 mm counterbore about it.
  const std::vector<CornerFillet> corner = {fillet("o1", "o2", "f", 3 * kMm)};
  const Stock pilot_only =
      square_stock({cut("k", circle("c", {8800000, 8800000}, 500000), Limit::FromTop{kMm})});
  const Stock bored = square_stock({cut("k", circle("c", {8800000, 8800000}, 500000),
                                        Counterbore{"w", 1500000, kMm, Entry::top})});
  EXPECT_TRUE(run_stock(part_of(pilot_only, corner)).has_value());
  EXPECT_EQ(kept(build_rounded_pocket(part_of(bored, corner))), Kept::corner);
  EXPECT_FALSE(run_stock(part_of(bored, corner)).has_value());
  // The same counterbore in the middle of the plate passes, so the refusal above comes from where
  // the circle lies and not from having a counterbore.
  const Stock wide_clear = square_stock({cut("k", circle("c", {5 * kMm, 5 * kMm}, 500000),
                                             Counterbore{"w", 1500000, kMm, Entry::top})});
  EXPECT_TRUE(run_stock(part_of(wide_clear, corner)).has_value());
}

// The pocket fixture with its four outline corners rounded by 1 mm.
StockPart rounded_fixture() {
  // The wall ids fa to fd ascend in list order, as run_stock requires. The corner where the ring
  // closes is written o0, o3 to keep its walls ascending too.
  return part_of(internal::one_floor_stock(),
                 {fillet("o0", "o3", "fa", kMm), fillet("o0", "o1", "fb", kMm),
                  fillet("o1", "o2", "fc", kMm), fillet("o2", "o3", "fd", kMm)});
}

TEST(StockRounding, RoundedFixture) {
  const StockPart part = rounded_fixture();
  const auto section = run_stock(part);
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(section->schema, "xy-stock-nm-v1");
  // Four convex corners of 1 mm change the terms by 4 · (−2·10^12) and 4 · 10^12 nm² before the
  // thickness multiplies them.
  EXPECT_EQ(section->volume.polygon_twice, profiles::Int128{960} * 1000000000000000000);
  EXPECT_EQ(section->volume.diameter_squared, profiles::Int128{16} * 1000000000000000000);
  ASSERT_EQ(section->faces.size(), 3u);
  // Each arc puts nine points in place of one corner, so the outline grows from 4 to 36 vertices.
  // The face with the circle adds 32, the opposite face has the outline alone and the floor the
  // circle alone. The 68 walls are the 36 outline edges and the 32 of the circle.
  EXPECT_EQ(section->faces[0].section.vertices.size(), 36u + 32u);
  EXPECT_EQ(section->faces[1].section.vertices.size(), 4u + 32u);
  EXPECT_EQ(section->faces[2].section.vertices.size(), 32u);
  EXPECT_EQ(section->walls.size(), 68u);

  const auto output =
      jobs::internal::right_output(jobs::make_operation<jobs::OperationKind::stock>(part));
  ASSERT_TRUE(output.has_value());
  const VolumeMesh& mesh = std::get<static_cast<std::size_t>(jobs::OperationKind::stock)>(*output);
  // Each volume term is written as four 32-bit words, least significant first: 3725290298 · 2^32 +
  // 1983905792 = 16·10^18, the squared-diameter term checked above.
  EXPECT_EQ(platform::write_json_compact(mesh.volume),
            R"({"polygon_twice_nm3":[3070230528,179118515,52,0],)"
            R"("diameter_squared_depth_nm3":[1983905792,3725290298,0,0]})");
  const auto checked = check_stock_cap_digests(part, mesh);
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(jobs::check_output(jobs::make_operation<jobs::OperationKind::stock>(part), *output),
            std::nullopt);
  // Swapping two vertices of one triangle reverses its winding and leaves its points alone; that
  // must be enough to make the output invalid.
  VolumeMesh turned = mesh;
  std::swap(turned.caps[0].triangles[0][1], turned.caps[0].triangles[0][2]);
  EXPECT_EQ(jobs::check_output(jobs::make_operation<jobs::OperationKind::stock>(part),
                               jobs::make_output<jobs::OperationKind::stock>(turned)),
            profiles::JobError::invalid_output);
  // An input that is itself refused yields bounds, even with an output that was accepted for the
  // rounded part.
  StockPart refused = part;
  refused.fillets.clear();
  EXPECT_EQ(jobs::check_output(jobs::make_operation<jobs::OperationKind::stock>(refused), *output),
            profiles::JobError::bounds);
}

TEST(StockRounding, PlanQueries) {
  const Stock stock = internal::every_limit_stock();
  const auto plan = pocket_profile(stock);
  ASSERT_TRUE(plan.has_value());
  const PocketCutPlan* found = find_cut_plan(*plan, "bottom");
  ASSERT_NE(found, nullptr);
  // The result points into the plan's own list, so it is valid only as long as the plan.
  EXPECT_EQ(found, &plan->cuts[2]);
  // Ids must match whole: "bottomx" merely begins with an existing id.
  EXPECT_EQ(find_cut_plan(*plan, "bottomx"), nullptr);
  const auto deeper = set_cut_limit(*plan, "top", Limit::FromTop{3 * kMm});
  ASSERT_TRUE(deeper.has_value());
  EXPECT_EQ(deeper->cuts[1].limit, Limit{Limit::FromTop{3 * kMm}});
  // The edit went into a copy; the stock that was planned still has its 2 mm limit.
  EXPECT_EQ(stock.cuts[1].limit, Limit{Limit::FromTop{2 * kMm}});
  // The changed copy is planned again before it is returned, so a cut as deep as the plate is
  // refused. The first detail number, 1, equals the place of "top" in the list of cuts.
  EXPECT_EQ(set_cut_limit(*plan, "top", Limit::FromTop{T}).error(),
            (PocketError{16, {1, 0, 0, 0}}));
  EXPECT_EQ(set_cut_limit(*plan, "none", Limit::Through{}).error(), (PocketError{18, {}}));
  const auto section = build_pocket_section_from_plan(*plan);
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(*section, *run_pocket(stock));
}

TEST(StockDigests, InputDigestAgreesWithTheReference) {
  const StockPart part = rounded_fixture();
  StockPart swapped = part;
  std::swap(swapped.fillets[0], swapped.fillets[1]);
  std::string requests;
  std::vector<std::string> expected;
  for (const StockPart* p : std::initializer_list<const StockPart*>{&part, &swapped}) {
    const jobs::Operation operation = jobs::make_operation<jobs::OperationKind::stock>(*p);
    // One JSON object per line; the reference must return its digests in the same order as these
    // lines.
    requests += R"({"op":)" + jobs::write_operation(operation) + "}\n";
    platform::Sha256 h;
    hash_stock_input(*p, h);
    expected.push_back(platform::lower_hex(h.finish()));
    EXPECT_EQ(expected.back(), jobs::input_sha256(operation));
  }
  EXPECT_EQ(profiles::internal::input_digest_reference(requests, "stock_input.txt"), expected);
  // The fillet order is part of the digest. Hashing does not check that order, so the swapped list
  // gets a digest of its own although run_stock refuses it.
  EXPECT_NE(expected[0], expected[1]);
  EXPECT_TRUE(run_stock(part).has_value());
  EXPECT_FALSE(run_stock(swapped).has_value());
}

TEST(StockDigests, CapDigestsEmbedTheSectionDigest) {
  const auto stock = run_stock(rounded_fixture());
  ASSERT_TRUE(stock.has_value());
  const auto pocket = run_pocket(internal::one_floor_stock());
  ASSERT_TRUE(pocket.has_value());
  // The floor is the same face section in both; its digests differ by the schema and the
  // embedded section digest.
  EXPECT_EQ(stock->faces[2].section, pocket->faces[2].section);
  EXPECT_NE(pocket_cap_digest(*stock, 2), pocket_cap_digest(*pocket, 2));
  // Changing nothing but the schema of the plain pocket must reproduce the rounded floor's digest,
  // which shows that no outline rounding leaks into the digest of a face it does not touch.
  PocketSection as_stock = *pocket;
  as_stock.schema = kStockSchema;
  EXPECT_EQ(pocket_cap_digest(*stock, 2), pocket_cap_digest(as_stock, 2));
}

}  // namespace
}  // namespace hv::solids
