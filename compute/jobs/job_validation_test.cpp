/*
 * Pins down which operations, jobs and worker outputs are admitted, and with which error the rest
 * are refused. Most tests are tables: each row changes a known-good fixture in one respect and
 * names the expected JobError, with an empty optional standing for acceptance. The rows go through
 * check_bounds for an operation alone, validate_job for a stamped job and check_output for an
 * operation paired with an output. The preview arithmetic is compared bit by bit with a reference
 * script. The last tests cover the ordering of fillets and the choice of operation kind for a
 * rounded part.
 */
#include "compute/jobs/job_validation.hpp"

#include "compute/solids/curved_slot.hpp"
#include "compute/solids/testing/curve_testing.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/testing/job_output_testing.hpp"
#include "compute/jobs/testing/job_testing.hpp"
#include "compute/profiles/testing/script_testing.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "fmt/format.h"
#include "platform/check.hpp"

namespace hv::jobs {
namespace {

using internal::cpu_target;
using internal::point;
using profiles::internal::boundary;
using profiles::internal::circle;
using solids::internal::fillet;
using solids::internal::kMm;
using solids::internal::square_profile;
using K = OperationKind;

// An empty failure means that check_bounds must accept the operation.
struct BoundsRow {
  std::string name;
  Operation operation;
  std::optional<profiles::JobError> failure;
};

// Sizes are in millimetres and are handed on as given, so that NaN and out-of-range values reach
// the check under test.
Operation extrude(double w, double h, double d) {
  return make_operation<K::extrude>(Operation::Extrude{w, h, d});
}

// Keeps the fixture's rows and replaces its points with count copies of p, so a row in the table
// varies either the number of points or one coordinate value.
Operation preview_of(std::size_t count, PreviewPoint p = {1, 2, 3}) {
  Operation::Preview preview = internal::job_preview();
  preview.points_mm.assign(count, p);
  return make_operation<K::preview>(std::move(preview));
}

// Row 2, column 3 is the last value of the last row, so a check that stops early in the matrix
// would miss it.
Operation preview_with_row_value(float v) {
  Operation::Preview preview = internal::job_preview();
  preview.rows[2][3] = v;
  return make_operation<K::preview>(std::move(preview));
}

// Takes the sketch by value so that callers can pass a changed copy and still use their own.
Operation sketch_op(Sketch sketch) { return make_operation<K::sketch>(std::move(sketch)); }

// Puts every fillet on the same corner, between walls b and r, under distinct ids f000, f001 and
// so on. The three-digit padding keeps text order equal to number order up to f999. One fillet on
// a corner can be rounded; with two or more the part is still well formed in its ids, but the
// rounding refuses it.
solids::RoundPart with_fillets(std::size_t count) {
  solids::RoundPart part = internal::job_round_part();
  part.fillets.clear();
  for (std::size_t i = 0; i < count; ++i) {
    part.fillets.push_back(fillet("b", "r", fmt::format("f{:03}", i), kMm));
  }
  return part;
}

// Limits are tested from both sides where possible: the last accepted value and a value just past
// it. The fixtures changed at the top are each valid except for the one edit made to them.
TEST(OperationBounds, Table) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  profiles::ProfileV2 contours_only = internal::job_profile_v2();
  // The first hole of the fixture is its slot; without it the profile holds contours alone, which
  // the profile_v2 kind does not admit.
  contours_only.holes.erase(contours_only.holes.begin());
  Sketch bad_id = internal::job_sketch();
  bad_id.points[1].id = "B B";
  Sketch far = internal::job_sketch();
  // One past 10^12, the largest coordinate magnitude the row name refers to.
  far.points[1].xy_nm[0] = 1000000000001;
  profiles::Profile touching = internal::job_profile();
  std::get<profiles::Circle>(touching.holes[0]).diameter_nm = 1000000;

  // Rows are pushed one at a time because Operation values are built at run time and some need a
  // local fixture prepared between them.
  std::vector<BoundsRow> rows;
  rows.push_back({"extrude 0.000001", extrude(0.000001, 20, 5), std::nullopt});
  rows.push_back({"extrude 1000000", extrude(40, 1000000, 5), std::nullopt});
  rows.push_back({"extrude 0.0000009", extrude(0.0000009, 20, 5), profiles::JobError::bounds});
  // Doubles near 1000000 are about 1.2e-10 apart, so the extra 1e-7 survives in the literal and
  // the value really lies above the limit.
  rows.push_back({"extrude height above 1000000", extrude(40, 1000000.0000001, 5),
                  profiles::JobError::bounds});
  rows.push_back({"extrude NaN depth", extrude(40, 20, kNaN), profiles::JobError::bounds});
  rows.push_back({"preview of 65536 points", preview_of(65536), std::nullopt});
  rows.push_back({"preview of 65537 points", preview_of(65537), profiles::JobError::bounds});
  rows.push_back({"preview of no points", preview_of(0), profiles::JobError::bounds});
  rows.push_back({"preview at -1000000", preview_of(1, {-1000000, 0, 1000000}), std::nullopt});
  rows.push_back({"preview row value 1000000", preview_with_row_value(1000000), std::nullopt});
  // Floats just below 2^20 are 0.0625 apart, so the next value after 1000000 is 1000000.0625. A
  // smaller excess could not be written in 32 bits.
  rows.push_back({"preview row value just above 1000000",
                  preview_with_row_value(std::nextafter(1000000.0f, 2000000.0f)),
                  profiles::JobError::bounds});
  // All three points carry the NaN. Every ordered comparison with NaN is false, so a range test
  // written as "below the minimum or above the maximum" would let it through; this row and the
  // next guard against that.
  rows.push_back({"preview NaN coordinate",
                  preview_of(3, {0, std::numeric_limits<float>::quiet_NaN(), 0}),
                  profiles::JobError::bounds});
  rows.push_back({"preview NaN row value",
                  preview_with_row_value(std::numeric_limits<float>::quiet_NaN()),
                  profiles::JobError::bounds});
  rows.push_back({"profile", make_operation<K::profile>(internal::job_profile()), std::nullopt});
  rows.push_back({"profile whose hole touches", make_operation<K::profile>(touching),
                  profiles::JobError::bounds});
  rows.push_back({"profile_v2 with a slot",
                  make_operation<K::profile_v2>(internal::job_profile_v2()), std::nullopt});
  rows.push_back({"profile_v2 of contours only", make_operation<K::profile_v2>(contours_only),
                  profiles::JobError::bounds});
  rows.push_back({"pocket", make_operation<K::pocket>(internal::job_stock()), std::nullopt});
  // With its first cut made a through cut the stock has no pocket floor left, and such a stock has
  // to travel as a profile instead of a pocket.
  solids::Stock through_only = internal::job_stock();
  through_only.cuts[0].limit = solids::Limit::Through{};
  rows.push_back({"pocket of through cuts", make_operation<K::pocket>(through_only),
                  profiles::JobError::bounds});
  // The 32 and 33 hole rows fix the lower edge of profile_many: 32 holes still fit the ordinary
  // profile, so the larger kind refuses them and each part has one kind.
  rows.push_back({"profile_many with 32 holes",
                  make_operation<K::profile_many>(internal::job_profile_many(32)),
                  profiles::JobError::bounds});
  rows.push_back({"profile_many with 33 holes",
                  make_operation<K::profile_many>(internal::job_profile_many(33)), std::nullopt});
  rows.push_back(
      {"curve_prism admitted",
       make_operation<K::curve_prism>(solids::PrismPart{solids::internal::dome_fixture()}),
       std::nullopt});
  // A circle split into spans is already expressible as a plain profile, so curve_prism refuses it
  // although its geometry is sound.
  rows.push_back({"curve_prism of a plain circle",
                  make_operation<K::curve_prism>(solids::PrismPart{solids::internal::make_boundary(
                      solids::split_circle_spans("o", {0, 0}, 20000, false), {})}),
                  profiles::JobError::bounds});
  rows.push_back({"sketch", sketch_op(internal::job_sketch()), std::nullopt});
  rows.push_back({"sketch with a bad id", sketch_op(bad_id), profiles::JobError::identity});
  rows.push_back({"sketch beyond 10^12", sketch_op(far), profiles::JobError::bounds});
  // 10.0000005 mm is 10000000.5 nm. The plain plate accepts such a width, while plate_mesh and
  // fillet need whole nanometres and refuse it, each with its own error.
  const solids::Plate off_nm{.width_mm = 10.0000005, .height_mm = 20, .depth_mm = 5, .hole = {}};
  rows.push_back({"plate",
                  make_operation<K::plate>(
                      solids::Plate{.width_mm = 40, .height_mm = 20, .depth_mm = 5, .hole = {}}),
                  std::nullopt});
  rows.push_back({"plate not in whole nm", make_operation<K::plate>(off_nm), std::nullopt});
  rows.push_back({"plate_mesh not in whole nm", make_operation<K::plate_mesh>(off_nm),
                  profiles::JobError::bounds});
  rows.push_back({"fillet on a plate not in whole nm",
                  make_operation<K::fillet>(solids::Fillet{off_nm, 1000000, false}),
                  profiles::JobError::fillet_bounds});
  rows.push_back({"fillet radius 99999",
                  make_operation<K::fillet>(solids::Fillet{{40, 20, 5, {}}, 99999, false}),
                  profiles::JobError::fillet_bounds});
  rows.push_back(
      {"plate_mesh with a hole too wide",
       make_operation<K::plate_mesh>(solids::Plate{40, 20, 5, solids::Hole{19.9, false}}),
       profiles::JobError::hole_bounds});
  rows.push_back({"revolve of no vertices", make_operation<K::revolve>(solids::Section{}),
                  profiles::JobError::bounds});
  rows.push_back({"revolve", make_operation<K::revolve>(internal::job_section()), std::nullopt});
  rows.push_back({"stock", make_operation<K::stock>(internal::job_stock_part()), std::nullopt});
  // A stock with no fillets has the pocket kind for itself, so the stock kind refuses an empty
  // list.
  rows.push_back({"stock without fillets",
                  make_operation<K::stock>(solids::StockPart{internal::job_stock(), {}}),
                  profiles::JobError::bounds});
  rows.push_back({"profile_round with one fillet",
                  make_operation<K::profile_round>(internal::job_round_part()), std::nullopt});
  // 513 is one past the limit on the number of fillets; the refusal has the same error as a failed
  // rounding.
  rows.push_back({"profile_round with 513 fillets",
                  make_operation<K::profile_round>(with_fillets(513)), profiles::JobError::bounds});
  // The trace adds the row's name to a failure, which would otherwise show just the shared line of
  // the expectation.
  for (const BoundsRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(check_bounds(row.operation), row.failure);
  }
}

// Returns a fresh job on each call, so a test can damage its copy without affecting the next row.
// The digest is already filled in by build_job and matches the extrude operation.
Job valid_job() {
  auto job = build_job("part-7", 1, "R-1", cpu_target(),
                       make_operation<K::extrude>(internal::job_extrude()));
  HV_CHECK(job.has_value(), "the extrude job builds");
  return std::move(*job);
}

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, and plain char may be signed. Digits stay as they are, so a hex digest changes in its
// letters alone.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Rows with two kinds of fault show which check comes first: the version is reported before bad
// ids, and bounds before a wrong digest. The other rows carry a single fault and show that each
// check is made at all.
TEST(JobValidation, ChecksInOrder) {
  struct Row {
    const char* name;
    // Applied to a valid job after its digest was computed. The digest covers the operation and
    // not the stamp, so edits to ids or target leave it matching, while an edit to the operation
    // makes it stale unless an earlier check refuses the job first.
    std::function<void(Job&)> change;
    std::optional<profiles::JobError> failure;
  };
  const Row rows[] = {
      {"as built", [](Job&) {}, std::nullopt},
      {"revision 0 with valid ids", [](Job& j) { j.stamp.revision = 0; },
       profiles::JobError::identity},
      {"version 2 with bad ids",
       [](Job& j) {
         // Revision, document and request are all bad as well, so this row fails if the ids are
         // looked at before the version.
         j.stamp.version = 2;
         j.stamp.revision = 0;
         j.stamp.document = "";
         j.stamp.request = "a b";
       },
       profiles::JobError::version},
      {"version 0", [](Job& j) { j.stamp.version = 0; }, profiles::JobError::version},
      {"empty document", [](Job& j) { j.stamp.document.clear(); }, profiles::JobError::identity},
      {"request with a space", [](Job& j) { j.stamp.request = "R 1"; },
       profiles::JobError::identity},
      {"worker of 129 bytes", [](Job& j) { j.stamp.target.worker.assign(129, 'w'); },
       profiles::JobError::identity},
      {"worker of 128 bytes", [](Job& j) { j.stamp.target.worker.assign(128, 'w'); }, std::nullopt},
      {"evaluator with a slash", [](Job& j) { j.stamp.target.evaluator = "exact/cpu"; },
       profiles::JobError::identity},
      {"digest in upper case", [](Job& j) { j.stamp.input_sha256 = upper(j.stamp.input_sha256); },
       profiles::JobError::digest},
      {"digest of another operation",
       [](Job& j) { std::get<Operation::Extrude>(j.operation).depth_mm = 6; },
       profiles::JobError::digest},
      {"bounds before a wrong digest",
       [](Job& j) {
         // A depth of 0 is out of bounds and the emptied digest is wrong too; the expected answer
         // is the bounds error. The row above changes the depth to 6, which is within bounds, and
         // so gets as far as the digest.
         std::get<Operation::Extrude>(j.operation).depth_mm = 0;
         j.stamp.input_sha256.clear();
       },
       profiles::JobError::bounds},
      {"backend amd", [](Job& j) { j.stamp.target.backend = Backend::amd; }, std::nullopt},
  };
  // Each row starts from its own valid job, so changes do not add up from row to row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Job job = valid_job();
    row.change(job);
    EXPECT_EQ(validate_job(job), row.failure);
  }
}

// build_job fills in the version and the digest itself and refuses what validate_job would refuse,
// so a caller gets either a complete job or the error.
TEST(JobValidation, BuildJob) {
  const Operation operation = make_operation<K::preview>(internal::job_preview());
  const auto job = build_job("part-7", 3, "R-3", cpu_target(), operation);
  ASSERT_TRUE(job.has_value());
  // Comparing the whole stamp also catches a field that was filled from the wrong argument.
  EXPECT_EQ(job->stamp, (Stamp{.version = 1,
                               .document = "part-7",
                               .revision = 3,
                               .request = "R-3",
                               .target = cpu_target(),
                               .input_sha256 = input_sha256(operation)}));
  EXPECT_EQ(job->operation, operation);
  // The same arguments with one change each: revision 0 fails on identity, and a preview without
  // points fails on bounds.
  EXPECT_EQ(build_job("part-7", 0, "R-3", cpu_target(), operation).error(),
            profiles::JobError::identity);
  EXPECT_EQ(build_job("part-7", 3, "R-3", cpu_target(), preview_of(0)).error(),
            profiles::JobError::bounds);
}

// Each row holds three factors and an offset. For the point (1, 2, 3) the first row gives 1*1 +
// 0*2 + 0*3 + 10 = 11, and the others give 22 and 33. No points give no output.
TEST(JobValidation, RunPreviewSmallCases) {
  const PreviewRows rows = {{{1, 0, 0, 10}, {0, 1, 0, 20}, {0, 0, 1, 30}}};
  EXPECT_TRUE(run_preview({}, rows).empty());
  const std::vector<PreviewPoint> points = {{1, 2, 3}};
  EXPECT_EQ(run_preview(points, rows), (std::vector<PreviewPoint>{{11, 22, 33}}));
}

// The point and row of the first case are chosen so that rounding matters: (1 + 2^-12)² rounds
// to 1 + 2^-11 in 32 bits, which the second product cancels exactly, while a double sum or a
// fused multiply-add keeps the 2^-24 that the first rounding dropped.
TEST(JobValidation, RunPreviewRoundsEveryStepTo32Bits) {
  // The exact square of a is 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so this is a
  // tie between two neighbours, and rounding to even picks 1 + 2^-11, which is b.
  const float a = 1.0f + 0x1p-12f;
  const float b = 1.0f + 0x1p-11f;
  std::vector<PreviewPoint> points = {{a, b, 0.0f}};
  // Entry k of rows belongs to entry k of points; the random cases below extend both together.
  std::vector<PreviewRows> rows = {
      {{{a, -1.0f, 0.0f, 0.0f}, {a, -1.0f, 0.5f, 1e-9f}, {0.1f, 0.2f, 0.3f, 0.4f}}}};
  // The double and fused forms of row 0 differ from the 32-bit one.
  const double wide = static_cast<double>(a) * a - static_cast<double>(b);
  // These two expectations test the case itself: if wider arithmetic also gave 0, the comparison
  // below could not tell the implementations apart.
  EXPECT_EQ(static_cast<float>(wide), 0x1p-24f);
  EXPECT_EQ(std::fma(a, a, -b), 0x1p-24f);

  // A fixed seed repeats the same sequence, so a failing case can be run again.
  std::mt19937 rng(3102);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (int i = 0; i < 200; ++i) {
    points.push_back({value(rng), value(rng), value(rng)});
    PreviewRows r{};
    for (auto& row : r) {
      // Dividing by 997 keeps the factors and offsets near the range -1 to 1, and since 997 is no
      // power of two the quotients seldom have short mantissas, so the products have something to
      // round.
      for (float& v : row) v = value(rng) / 997.0f;
    }
    rows.push_back(r);
  }
  // One line per output coordinate, with seven hex words: the three point coordinates, then the
  // four values of the row. Bit patterns are sent instead of decimals so that no value changes on
  // its way to the script.
  std::string request;
  for (std::size_t k = 0; k < points.size(); ++k) {
    for (const auto& row : rows[k]) {
      for (const float v : points[k])
        request += fmt::format("{:x} ", std::bit_cast<std::uint32_t>(v));
      for (const float v : row) request += fmt::format("{:x} ", std::bit_cast<std::uint32_t>(v));
      request += "\n";
    }
  }
  const auto expected = profiles::internal::run_reference_script(HV_TEST_DATA "/preview_rows.py",
                                                                 "preview_rows.txt", request);
  ASSERT_TRUE(expected.has_value());
  // Three answers per point, so 201 points need 603. Checking this first keeps the index 3 * k + r
  // below within range.
  ASSERT_EQ(expected->size(), 3 * points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    SCOPED_TRACE(k);
    // Points are run singly because each has its own rows, while run_preview applies one set of
    // rows to all the points it is given.
    const std::vector<PreviewPoint> out = run_preview(std::span(&points[k], 1), rows[k]);
    ASSERT_EQ(out.size(), 1u);
    for (std::size_t r = 0; r < 3; ++r) {
      // The bits are compared as eight hex digits, so even a difference in the last place or in
      // the sign of zero counts. The answer for row r of point k is at 3 * k + r.
      EXPECT_EQ(fmt::format("{:08x}", std::bit_cast<std::uint32_t>(out[0][r])),
                (*expected)[3 * k + r])
          << "row " << r;
    }
  }
  // States the chosen case outright, so that it holds without relying on the script's answer.
  EXPECT_EQ(run_preview(std::span(points.data(), 1), rows[0])[0][0], 0.0f);
}

// The finite extremes, a denormal and negative zero must pass. The failing rows place infinities
// and NaNs in different coordinates, once in the last coordinate of a second point, so a scan that
// skips a position or a sign is caught.
TEST(JobValidation, NonFiniteValues) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kTiny = std::numeric_limits<float>::denorm_min();
  struct Row {
    const char* name;
    std::vector<PreviewPoint> points;
    bool non_finite;
  };
  const Row rows[] = {
      {"no points", {}, false},
      {"largest, smallest and negative zero", {{kMax, -kMax, kTiny}, {-0.0f, 0, 1}}, false},
      {"infinite z of the second point", {{1, 2, 3}, {4, 5, kInf}}, true},
      {"negative infinite x", {{-kInf, 0, 0}}, true},
      {"NaN y", {{0, kNaN, 0}}, true},
      {"negative NaN", {{0, 0, -kNaN}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(has_non_finite_value(row.points), row.non_finite);
  }
}

// Evaluates the operation to get an output that check_output should accept for it. The tables also
// pair such an output with a different operation, or damage a copy, to get an answer that is well
// formed but wrong.
Output right(const Operation& operation) {
  auto output = internal::right_output(operation);
  HV_CHECK(output.has_value(), "the test operation evaluates");
  return std::move(*output);
}

// Covers three outcomes: an accepted output, invalid_output when the output does not fit the
// operation, and bounds when the operation itself cannot be evaluated for comparison.
TEST(OutputChecks, Table) {
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // 20.1 and 5.3 have no exact binary form, so the volume is a rounded product and depends on how
  // it is computed.
  const Operation extrude_op = extrude(40, 20.1, 5.3);
  const Operation preview_op = make_operation<K::preview>(internal::job_preview());
  const Operation profile_op = make_operation<K::profile>(internal::job_profile());
  const Operation profile_v2_op = make_operation<K::profile_v2>(internal::job_profile_v2());
  const Operation sketch_op_ = sketch_op(internal::job_sketch());

  const auto prism = [](std::array<double, 3> size, double volume) {
    return make_output<K::extrude>(Output::Prism{size, volume});
  };
  // The brackets fix the order of multiplication. The check accepts this value and refuses its
  // upper neighbour, so another order could produce a last bit that no longer matches.
  const double volume = (40 * 20.1) * 5.3;
  const auto points = [](std::vector<PreviewPoint> p) {
    return make_output<K::preview>(Output::Preview{std::move(p)});
  };

  Output shifted_vertex = right(profile_op);
  // The output is picked by index because profile and profile_v2 share one output type, which
  // std::get by type could not tell apart. The variant's positions follow the values of
  // OperationKind. A shift of a single unit must be noticed.
  std::get<static_cast<std::size_t>(K::profile)>(shifted_vertex).vertices_nm[0].x += 1;
  profiles::Profile touching = internal::job_profile();
  std::get<profiles::Circle>(touching.holes[0]).diameter_nm = 1000000;
  profiles::ProfileV2 contours_only = internal::job_profile_v2();
  contours_only.holes.erase(contours_only.holes.begin());
  const Operation contours_op = make_operation<K::profile_v2>(contours_only);
  // The slotless shape is evaluated as a version 1 profile, since the profile_v2 kind does not
  // take it. This yields believable geometry for a row that must be refused all the same.
  Output contours_output = right(make_operation<K::profile>(
      profiles::Profile{std::get<profiles::Contour>(contours_only.outer),
                        {std::get<profiles::Contour>(contours_only.holes[0])},
                        5000}));
  // Moves the same data under the profile_v2 kind, so the row fails for the lack of a slot and not
  // for a mismatch of kinds.
  contours_output = make_output<K::profile_v2>(
      std::get<static_cast<std::size_t>(K::profile)>(std::move(contours_output)));

  // Two fixed values for one coordinate: the loop through the ground does not close.
  Sketch conflicting = internal::job_sketch();
  conflicting.constraints.push_back(internal::fixed("c5", Axis::x, "A", 7));
  // Two steps: the Solution out of the output, then its solved alternative out of the Solution. It
  // serves as the claimed answer for the conflicting and far sketches as well.
  Solution::Solved solved = std::get<Solution::Solved>(std::get<Solution>(right(sketch_op_)));
  Sketch far = internal::job_sketch();
  far.points[1].xy_nm[0] = 1000000000001;
  Solution::Solved moved = solved;
  // One nanometre on one coordinate, the smallest change the integer type can hold.
  moved.points[1].xy_nm[0] += 1;

  const Operation round_op = make_operation<K::profile_round>(internal::job_round_part());
  const Operation pocket_op = make_operation<K::pocket>(internal::job_stock());
  solids::Stock deeper = internal::job_stock();
  // Differs from the fixture in the depth of its first cut, so its output is right for its own
  // stock and must be refused for the other.
  deeper.cuts[0].limit = solids::Limit::FromTop{100001};
  const Operation other_pocket_op = make_operation<K::pocket>(deeper);
  const Operation many_op = make_operation<K::profile_many>(internal::job_profile_many(33));
  Output upper_digest = right(round_op);
  auto& digest = std::get<static_cast<std::size_t>(K::profile_round)>(upper_digest).section_sha256;
  // Upper and lower case spell the same hash, yet the check accepts just the lower-case text.
  digest = upper(digest);
  Output round_short = right(round_op);
  // The remaining triangles are all correct, so this is caught through the count or a full
  // comparison and not by looking at single triangles.
  std::get<static_cast<std::size_t>(K::profile_round)>(round_short).triangles.pop_back();
  Output round_swapped = right(round_op);
  {
    auto& triangles = std::get<static_cast<std::size_t>(K::profile_round)>(round_swapped).triangles;
    // Swapping two corners keeps the same three points but reverses their winding, so the triangle
    // faces the other way.
    std::swap(triangles[0][1], triangles[0][2]);
  }

  struct Row {
    std::string name;
    Operation operation;
    Output output;
    std::optional<profiles::JobError> failure;
  };
  // A wrong kind is reported before the operation's own bounds: the refused profile answered with
  // a preview gives invalid_output, but answered with a profile gives bounds. Previews are not
  // recomputed; a reply with the right number of finite points passes, whatever their values. The
  // preview fixture has two points, so one and three are refused. NaN answered with NaN is refused
  // too, although the output repeats its input.
  const std::vector<Row> rows = {
      {"prism for a preview", preview_op, prism({40, 20.1, 5.3}, volume),
       profiles::JobError::invalid_output},
      {"preview for a refused profile", make_operation<K::profile>(touching), points({}),
       profiles::JobError::invalid_output},
      {"extrude", extrude_op, prism({40, 20.1, 5.3}, volume), std::nullopt},
      {"extrude volume one ulp above", extrude_op,
       prism({40, 20.1, 5.3}, std::nextafter(volume, 1e9)), profiles::JobError::invalid_output},
      {"extrude height before width", extrude_op, prism({20.1, 40, 5.3}, volume),
       profiles::JobError::invalid_output},
      {"extrude NaN volume", extrude_op, prism({40, 20.1, 5.3}, kNaN),
       profiles::JobError::invalid_output},
      {"extrude of NaN answered with NaN", extrude(40, kNaN, 5), prism({40, kNaN, 5}, kNaN),
       profiles::JobError::invalid_output},
      {"preview run", preview_op, right(preview_op), std::nullopt},
      {"preview of arbitrary finite points", preview_op,
       points({{1e30f, -7, 0}, {0.5f, 3, -1e-30f}}), std::nullopt},
      {"preview with an infinite coordinate", preview_op, points({{1, 2, 3}, {4, kInfF, 6}}),
       profiles::JobError::invalid_output},
      {"preview with a NaN coordinate", preview_op,
       points({{1, 2, 3}, {4, 5, std::numeric_limits<float>::quiet_NaN()}}),
       profiles::JobError::invalid_output},
      {"preview with one point too many", preview_op, points({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
       profiles::JobError::invalid_output},
      {"preview with one point too few", preview_op, points({{1, 2, 3}}),
       profiles::JobError::invalid_output},
      {"sketch solved", sketch_op_, right(sketch_op_), std::nullopt},
      {"sketch with a moved point", sketch_op_, make_output<K::sketch>(Solution{moved}),
       profiles::JobError::invalid_output},
      {"solved for a conflict", sketch_op(conflicting), make_output<K::sketch>(Solution{solved}),
       profiles::JobError::invalid_output},
      {"sketch beyond 10^12", sketch_op(far), make_output<K::sketch>(Solution{solved}),
       profiles::JobError::bounds},
      {"profile", profile_op, right(profile_op), std::nullopt},
      {"profile with a moved vertex", profile_op, shifted_vertex,
       profiles::JobError::invalid_output},
      {"profile whose rebuild is refused", make_operation<K::profile>(touching), right(profile_op),
       profiles::JobError::bounds},
      {"profile_v2", profile_v2_op, right(profile_v2_op), std::nullopt},
      {"profile_v2 without a slot", contours_op, contours_output,
       profiles::JobError::invalid_output},
      {"pocket", pocket_op, right(pocket_op), std::nullopt},
      {"pocket answered for another stock", pocket_op, right(other_pocket_op),
       profiles::JobError::invalid_output},
      {"pocket answered as profile_many", pocket_op, right(many_op),
       profiles::JobError::invalid_output},
      {"profile_many", many_op, right(many_op), std::nullopt},
      {"profile_many answered for another profile", many_op,
       right(make_operation<K::profile_many>(internal::job_profile_many(34))),
       profiles::JobError::invalid_output},
      {"profile_round", round_op, right(round_op), std::nullopt},
      {"profile_round with an upper-case digest", round_op, upper_digest,
       profiles::JobError::invalid_output},
      {"profile_round one triangle short", round_op, round_short,
       profiles::JobError::invalid_output},
      {"profile_round with a triangle turned over", round_op, round_swapped,
       profiles::JobError::invalid_output},
      {"profile_round whose rounding is refused", make_operation<K::profile_round>(with_fillets(2)),
       right(round_op), profiles::JobError::bounds},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(check_output(row.operation, row.output), row.failure);
  }
}

// The two walls within a fillet are put in order, then the fillets are sorted by id alone. Ids a,
// a, ab, b, b, w show text order. The two fillets with id b keep their input order, x-y before
// k-kk, although k sorts before x, so the sort has to be stable. The distinct numbers 1000 to 1005
// let each fillet be followed.
TEST(ProfileV2Steps, SortCornerPairs) {
  std::vector<solids::CornerFillet> fillets = {
      fillet("b", "a", "w", 1000),  fillet("x", "y", "b", 1001),  fillet("q", "p", "ab", 1002),
      fillet("k", "kk", "a", 1003), fillet("kk", "k", "b", 1004), fillet("m", "n", "a", 1005)};
  sort_corner_pairs(fillets);
  const std::vector<solids::CornerFillet> expected = {
      fillet("k", "kk", "a", 1003), fillet("m", "n", "a", 1005),  fillet("p", "q", "ab", 1002),
      fillet("x", "y", "b", 1001),  fillet("k", "kk", "b", 1004), fillet("a", "b", "w", 1000)};
  EXPECT_EQ(fillets, expected);
}

// With fillets the part becomes profile_round, with its fillets in sorted order. Without any it is
// sent as a bare profile, and the number of holes and the presence of a slot decide the kind.
TEST(ProfileV2Steps, OperationForRoundPart) {
  solids::RoundPart two = internal::job_round_part();
  two.fillets = {fillet("t", "r", "g", kMm), fillet("b", "r", "f", kMm)};
  const auto rounded = operation_for_round_part(two);
  ASSERT_TRUE(rounded.has_value());
  solids::RoundPart sorted = two;
  // Both steps of the sort show here: t-r is turned into r-t, and f moves ahead of g.
  sorted.fillets = {fillet("b", "r", "f", kMm), fillet("r", "t", "g", kMm)};
  EXPECT_EQ(*rounded, make_operation<K::profile_round>(sorted));

  // 513 fillets exceed the count limit, so the refusal does not depend on the rounding.
  EXPECT_EQ(operation_for_round_part(with_fillets(513)).error(), profiles::JobError::bounds);
  // 512 fillets are sorted and then refused by the rounding itself (one corner, many fillets).
  EXPECT_EQ(operation_for_round_part(with_fillets(512)).error(), profiles::JobError::bounds);

  const profiles::ProfileV2 many = internal::job_profile_many(33);
  EXPECT_EQ(operation_for_round_part(solids::RoundPart{many, {}}),
            make_operation<K::profile_many>(many));
  // 32 holes stay within a version 1 profile.
  const auto thirty_two =
      operation_for_round_part(solids::RoundPart{internal::job_profile_many(32), {}});
  ASSERT_TRUE(thirty_two.has_value());
  EXPECT_EQ(thirty_two->kind(), K::profile);

  // A slot cannot be expressed in version 1, so this part keeps the profile_v2 kind.
  const profiles::ProfileV2 slotted = internal::job_profile_v2();
  EXPECT_EQ(operation_for_round_part(solids::RoundPart{slotted, {}}),
            make_operation<K::profile_v2>(slotted));
  const auto plain = operation_for_round_part(solids::RoundPart{square_profile(), {}});
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->kind(), K::profile);
}

}  // namespace
}  // namespace hv::jobs
