/*
 * Tests the export of job operations in two ways. The first tests pass operations to
 * operation_to_step and compare error codes, cut ids, inner errors, near pairs and digests, with
 * inputs on both sides of the 10 nm limits. The rest build a shared list of fixtures, including
 * polar and loft parts from their own writers, and check that the text is repeatable. An external
 * reader, where installed, then has to find one solid with the expected face count and volume in
 * each file.
 */
#include "compute/step/step_operation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "compute/solids/testing/pocket_testing.hpp"
#include "compute/step/step_loft.hpp"
#include "compute/step/step_polar.hpp"
#include "compute/step/testing/polar_testing.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/this_process.hpp"

namespace hv::step {
namespace {

using profiles::internal::boundary;
using profiles::internal::circle;
using solids::internal::cut;
using solids::internal::kMm;
using solids::internal::square_stock;

jobs::Operation pocket_op(solids::Stock s) {
  return jobs::make_operation<jobs::OperationKind::pocket>(std::move(s));
}

jobs::Operation profile_op(profiles::Profile p) {
  return jobs::make_operation<jobs::OperationKind::profile>(std::move(p));
}

// A 10 mm square, 5 mm deep, with outline walls s0 to s3; s3 is the left wall at x = 0.
profiles::Profile square_v1(std::vector<profiles::Contour> holes = {}) {
  return {solids::internal::rectangle(0, 0, 10 * kMm, 10 * kMm, "s"), std::move(holes), 5 * kMm};
}

// The square stock's four outline corners rounded to 1 mm, convex, in list order.
std::vector<solids::CornerFillet> square_fillets() {
  // The corner pairs rise from (o0, o1) to (o2, o3). The export refuses a fillet list that is not
  // strictly ordered, so entries cannot be shuffled or repeated.
  return {solids::internal::fillet("o0", "o1", "r0", kMm),
          solids::internal::fillet("o0", "o3", "r1", kMm),
          solids::internal::fillet("o1", "o2", "r2", kMm),
          solids::internal::fillet("o2", "o3", "r3", kMm)};
}

// The bore is 4 mm wide and 1 mm deep from the top, the pilot 2 mm wide through the remaining 4
// mm. They remove 4 pi and 4 pi, the 8 pi mm3 missing from the reader fixture's 500.
solids::Stock counterbore_stock() {
  return square_stock({cut("k", circle("pilot", {5 * kMm, 5 * kMm}, 2 * kMm),
                           solids::Counterbore{"bore", 4 * kMm, kMm, solids::Entry::top})});
}

// A v2 profile with `holes` small square holes in rows inside a 1 m square.
profiles::ProfileV2 holes_profile(std::size_t holes) {
  std::vector<profiles::ProfileBoundary> list;
  for (std::size_t i = 0; i < holes; ++i) {
    // Twenty holes go in a row, 40 mm apart: hole 31 starts at x = 10 + 11 * 40 = 450 mm, y = 50
    // mm. Row 24 starts at 970 mm and still fits, while row 25 would start at 1010 mm, so the
    // outline has room for 500 holes.
    const std::int64_t x = 10 * kMm + static_cast<std::int64_t>(i % 20) * 40 * kMm;
    const std::int64_t y = 10 * kMm + static_cast<std::int64_t>(i / 20) * 40 * kMm;
    // Holes have to run the opposite way round to the outline, hence the reversal.
    profiles::Polygon p = solids::internal::reversed(
        solids::internal::rectangle({x, y}, {x + 5 * kMm, y + 5 * kMm}, "h" + std::to_string(i)));
    list.push_back(boundary(profiles::Contour{std::move(p)}));
  }
  return {boundary(solids::internal::rectangle(0, 0, 1000 * kMm, 1000 * kMm, "o")), std::move(list),
          5 * kMm};
}

TEST(OperationStep, RefusalsCarryTheirCodeAndPayload) {
  solids::StockPart many_fillets{solids::internal::one_floor_stock(), {}};
  for (int i = 0; i < 513; ++i) {
    // The zero-padded wall ids w0000 to w0512 are distinct and sort as text in list order, which
    // w9 and w10 would not.
    many_fillets.fillets.push_back(
        solids::internal::fillet("o0", "o1", fmt::format("w{:04}", i), kMm));
  }
  solids::StockPart equal_walls{solids::internal::one_floor_stock(), square_fillets()};
  // The corners stay distinct and in order, so the repeated wall id alone causes the refusal.
  equal_walls.fillets[1].wall_id = equal_walls.fillets[0].wall_id;
  const solids::Stock polygon_bore =
      square_stock({cut("k", solids::internal::rectangle(4 * kMm, 4 * kMm, 6 * kMm, 6 * kMm, "p"),
                        solids::Counterbore{"bore", 4 * kMm, kMm, solids::Entry::top})});
  // Nine nanometres passes profile validation and is stopped by the later depth check, so the row
  // expects 26 and not 23.
  profiles::Profile thin = square_v1();
  thin.depth_nm = 9;
  profiles::ProfileV2 no_slot =
      solids::internal::square_profile({boundary(circle("c", {5 * kMm, 5 * kMm}, 2 * kMm))});
  struct Row {
    const char* name;
    jobs::Operation operation;
    std::uint8_t code;
    std::string id;
  };
  // Where two checks could refuse an input, the code shows which runs first. The counterbore on a
  // polygon gives 27 because the pocket plan refuses it before stock_boundary_rings can answer 25.
  // The six kinds with code 14 carry default payloads, as the kind alone decides. Just the two
  // floor refusals name a cut; the other rows expect an empty id, which catches an id filled in by
  // mistake.
  const std::vector<Row> rows = {
      {"sketch", jobs::make_operation<jobs::OperationKind::sketch>(jobs::Sketch{}), 14, ""},
      {"plate", jobs::make_operation<jobs::OperationKind::plate>(solids::Plate{}), 14, ""},
      {"fillet", jobs::make_operation<jobs::OperationKind::fillet>(solids::Fillet{}), 14, ""},
      {"plate_mesh", jobs::make_operation<jobs::OperationKind::plate_mesh>(solids::Plate{}), 14,
       ""},
      {"extrude", jobs::make_operation<jobs::OperationKind::extrude>(jobs::Operation::Extrude{}),
       14, ""},
      {"preview", jobs::make_operation<jobs::OperationKind::preview>(jobs::Operation::Preview{}),
       14, ""},
      {"a pocket with no cut", pocket_op(square_stock()), 25, ""},
      {"a pocket with through cuts only",
       pocket_op(square_stock(
           {cut("t", circle("c", {5 * kMm, 5 * kMm}, 2 * kMm), solids::Limit::Through{})})),
       25, ""},
      {"a cut 9 nm deep",
       pocket_op(square_stock(
           {cut("k", circle("c", {5 * kMm, 5 * kMm}, 2 * kMm), solids::Limit::FromTop{9})})),
       29, "k"},
      {"a cut leaving 9 nm",
       pocket_op(square_stock({cut("k", circle("c", {5 * kMm, 5 * kMm}, 2 * kMm),
                                   solids::Limit::FromTop{5 * kMm - 9})})),
       30, "k"},
      {"a counterbore on a polygon", pocket_op(polygon_bore), 27, ""},
      {"depth 9", profile_op(thin), 26, ""},
      {"profile_many with 32 holes",
       jobs::make_operation<jobs::OperationKind::profile_many>(holes_profile(32)), 25, ""},
      {"profile_v2 without a slot", jobs::make_operation<jobs::OperationKind::profile_v2>(no_slot),
       25, ""},
      {"a stock with 513 fillets", jobs::make_operation<jobs::OperationKind::stock>(many_fillets),
       25, ""},
      {"a stock with two equal wall ids",
       jobs::make_operation<jobs::OperationKind::stock>(equal_walls), 25, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = operation_to_step(row.operation);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, row.code);
    EXPECT_EQ(result.error().id, row.id);
  }
}

TEST(OperationStep, PassedOnFailuresKeepTheirInnerError) {
  const solids::Stock polygon_bore =
      square_stock({cut("k", solids::internal::rectangle(4 * kMm, 4 * kMm, 6 * kMm, 6 * kMm, "p"),
                        solids::Counterbore{"bore", 4 * kMm, kMm, solids::Entry::top})});
  const auto pocket = operation_to_step(pocket_op(polygon_bore));
  ASSERT_FALSE(pocket.has_value());
  // The expected detail comes from calling the planner directly, so the test holds whatever that
  // error contains as long as it arrives unchanged.
  EXPECT_EQ(pocket.error().detail, StepErrorDetail{solids::pocket_profile(polygon_bore).error()});
  profiles::Profile bad = square_v1();
  // Depth 0 fails validation itself, unlike the depth of 9 in the table above, and so tests the
  // path that carries a validation error.
  bad.depth_nm = 0;
  const auto profile = operation_to_step(profile_op(bad));
  ASSERT_FALSE(profile.has_value());
  EXPECT_EQ(profile.error().code, 23);
  EXPECT_EQ(profile.error().detail, StepErrorDetail{profiles::validate_profile(bad).error()});
}

TEST(OperationStep, CutsTenNanometresFromEitherFaceExport) {
  // The two depths put the floor at z = 4999990 and z = 10. One leaves exactly 10 nm of cut, the
  // other exactly 10 nm of material, and both have to pass.
  for (const std::int64_t depth : {std::int64_t{10}, 5 * kMm - 10}) {
    SCOPED_TRACE(depth);
    const auto result = operation_to_step(pocket_op(square_stock(
        {cut("k", circle("c", {5 * kMm, 5 * kMm}, 2 * kMm), solids::Limit::FromTop{depth})})));
    EXPECT_TRUE(result.has_value()) << int(result.error().code);
  }
}

TEST(OperationStep, WallsFiveNanometresApartExportWithTheirPair) {
  // A hole whose left wall runs 5 nm from the outline's left wall.
  const profiles::Profile p = square_v1(
      {profiles::internal::polygon({{5, kMm}, {5, 2 * kMm}, {kMm, 2 * kMm}, {kMm, kMm}}, "h")});
  const auto result = operation_to_step(profile_op(p));
  ASSERT_TRUE(result.has_value()) << int(result.error().code);
  ASSERT_TRUE(result->near_pair.has_value());
  // Hole wall h0 runs along x = 5 from y = 1 mm to 2 mm, facing s3 at x = 0. Such a gap is
  // reported but does not stop the export.
  EXPECT_EQ(*result->near_pair, (NearPair{"s3", "h0"}));
}

TEST(OperationStep, HeaderCarriesTheJobInputDigest) {
  const jobs::Operation op = pocket_op(solids::internal::one_floor_stock());
  const auto result = operation_to_step(op);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->input_sha256, jobs::input_sha256(op));
  // The quotes are part of the search, so the digest has to end the header string with nothing
  // after it.
  EXPECT_NE(result->step.find("'halvermoss input sha256 " + jobs::input_sha256(op) + "'"),
            std::string::npos);
  EXPECT_EQ(result->near_pair, std::nullopt);
}

// --- the fixtures read back by the independent reader ---

struct Fixture {
  std::string name;
  std::expected<StepExport, StepError> result;
  std::size_t faces = 0;
  double volume_mm3 = 0;
  // A cone's apex has no degenerate edge, which only the reader's healing supplies.
  bool needs_healing = false;
};

// Each point is a diameter and a position along the axis, not a radius: the cylinder fixture's 2
// mm by 3 mm section has a volume of 3 pi, that of radius 1.
solids::Section revolve_section(std::vector<std::pair<std::int64_t, std::int64_t>> points) {
  solids::Section s;
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.vertices.push_back({points[i].first, points[i].second, "e" + std::to_string(i)});
  }
  return s;
}

std::expected<StepExport, StepError> revolve_step(
    std::vector<std::pair<std::int64_t, std::int64_t>> points) {
  return operation_to_step(
      jobs::make_operation<jobs::OperationKind::revolve>(revolve_section(points)));
}

solids::PlanarLoft inset_loft() {
  const profiles::Point2 bottom[] = {{0, 0}, {10 * kMm, 0}, {10 * kMm, 10 * kMm}, {0, 10 * kMm}};
  const profiles::Point2 top[] = {{kMm, kMm}, {9 * kMm, kMm}, {9 * kMm, 9 * kMm}, {kMm, 9 * kMm}};
  solids::PlanarLoft loft;
  loft.height_nm = 3 * kMm;
  for (int i = 0; i < 4; ++i) {
    loft.vertices.push_back({"c" + std::to_string(i), "s" + std::to_string(i), bottom[i], top[i]});
  }
  return loft;
}

// Volumes are exact values in mm3. The face counts take a full round wall as two faces: the
// cylinder has 2 + 2 flat ends = 4, and the counterbore has 4 sides, 2 caps, 2 bore faces, 1 floor
// and 2 pilot faces = 11.
std::vector<Fixture> reader_fixtures() {
  constexpr double pi = std::numbers::pi;
  std::vector<Fixture> all;
  all.push_back(
      {"pocket", operation_to_step(pocket_op(solids::internal::one_floor_stock())), 9, 500 - pi});
  all.push_back(
      {"counterbore", operation_to_step(pocket_op(counterbore_stock())), 11, 500 - 8 * pi});
  // Rounding four corners to 1 mm removes (4 - pi) * 5 = 20 - 5 pi from the pocket's 500 - pi,
  // which leaves 480 + 4 pi, and adds four faces to its nine.
  all.push_back({"stock",
                 operation_to_step(jobs::make_operation<jobs::OperationKind::stock>(
                     solids::StockPart{solids::internal::one_floor_stock(), square_fillets()})),
                 13, 480 + 4 * pi});
  all.push_back({"cylinder", revolve_step({{0, 0}, {2 * kMm, 0}, {2 * kMm, 3 * kMm}, {0, 3 * kMm}}),
                 4, 3 * pi});
  // Radius 0.5 and height 1 give pi * 0.25 / 3 = pi / 12.
  all.push_back({"cone", revolve_step({{0, 0}, {kMm, 0}, {0, kMm}}), 3, pi / 12, true});
  // Radii 1 and 2 with height 2 give (4 - 1) * 2 * pi = 6 pi.
  all.push_back({"ring",
                 revolve_step({{2 * kMm, 0}, {4 * kMm, 0}, {4 * kMm, 2 * kMm}, {2 * kMm, 2 * kMm}}),
                 6, 6 * pi});
  all.push_back({"polar_exact", write_polar_step(internal::quarter_slot_disc()), 10, 2910 * pi});
  all.push_back({"polar_rounded", write_polar_step(internal::eighth_slot_disc()), 14, 2740 * pi});
  // The square shrinks from 100 to 64 mm2 over 3 mm, so the volume is 3 / 3 * (100 + 80 + 64) =
  // 244.
  all.push_back({"loft", write_loft_step(inset_loft()), 6, 244});
  return all;
}

TEST(StepFixturesRead, FixturesAreRepeatableAndCarryTheirDigest) {
  const std::vector<Fixture> first = reader_fixtures();
  // Building everything a second time in the same process exposes text that depends on addresses
  // or on state kept between calls.
  const std::vector<Fixture> second = reader_fixtures();
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].name);
    ASSERT_TRUE(first[i].result.has_value()) << int(first[i].result.error().code);
    ASSERT_TRUE(second[i].result.has_value());
    EXPECT_EQ(first[i].result->step, second[i].result->step);
    EXPECT_NE(first[i].result->step.find("'halvermoss input sha256 " +
                                         first[i].result->input_sha256 + "'"),
              std::string::npos);
  }
}

TEST(StepFixturesRead, FixturesReadBackAsValidSolidsOfTheirVolume) {
  if (!std::filesystem::exists(internal::kReader)) {
    GTEST_SKIP() << "occt-draw not installed: STEP fixtures not read";
  }
  // The process id keeps test runs that overlap from sharing a directory, and the removal below
  // clears files left under a reused id.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("step_fixtures_" + std::to_string(platform::process_id()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<Fixture> fixtures = reader_fixtures();
  std::vector<std::string> names;
  for (const Fixture& f : fixtures) {
    ASSERT_TRUE(f.result.has_value()) << f.name;
    // The temporary stream closes at the end of this statement, so each file is complete before
    // the reader starts.
    std::ofstream(dir / (f.name + ".step")) << f.result->step;
    names.push_back(f.name);
  }
  using internal::Healing;
  for (const Healing healing : {Healing::full, Healing::pcurves_only, Healing::none}) {
    SCOPED_TRACE(healing == Healing::full           ? "with shape healing"
                 : healing == Healing::pcurves_only ? "with parameter curves added"
                                                    : "without shape processing");
    const internal::ReadResult r = internal::read_step_files(dir, names, healing);
    for (const Fixture& f : fixtures) {
      SCOPED_TRACE(f.name);
      const std::string block = internal::block_of(r.output, f.name);
      ASSERT_FALSE(block.empty()) << r.output;
      // The comparison works both ways: the cone has to be reported as not valid in the two modes
      // without full healing, so a change that makes it valid there fails as well. The counts and
      // volume below have to hold in every mode, for the cone too.
      EXPECT_EQ(block.find("This shape seems to be valid") != std::string::npos,
                healing == Healing::full || !f.needs_healing)
          << block;
      const auto solids = internal::value_after(block, "SOLID");
      const auto faces = internal::value_after(block, "FACE");
      const auto mass = internal::value_after(block, "Mass");
      ASSERT_TRUE(solids && faces && mass) << block;
      EXPECT_EQ(*solids, 1) << block;
      EXPECT_EQ(*faces, static_cast<double>(f.faces)) << block;
      // The tolerance is relative: for the loft's 244 mm3 it is 0.000244 mm3.
      EXPECT_NEAR(*mass, f.volume_mm3, 1e-6 * f.volume_mm3) << block;
    }
  }
  // A failed ASSERT returns before this line, which leaves the written files in place for
  // inspection.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hv::step
