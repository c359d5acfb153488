// The curved faces of the STEP solids as a strict reader takes them: every prism-like operation
// of the worker's test data, written and read back by the independent reader with no shape
// processing at all, must come back as one valid solid of its exact volume and box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/testing/pocket_testing.hpp"
#include "compute/step/step_operation.hpp"
#include "compute/step/step_turned.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "compute/step/testing/step_testing.hpp"
#include "platform/file.hpp"
#include "platform/sha256.hpp"
#include "platform/this_process.hpp"

namespace hv::step {
namespace {

constexpr double kPi = std::numbers::pi;

struct Case {
  std::string name;  // worker/testdata/<name>.json
  double volume_mm3 = 0;
  std::array<double, 6> box{};  // x0 y0 z0 x1 y1 z1, mm
};

// The exact volumes and boxes of the test data's solids, from their dimensions.
std::vector<Case> cases() {
  const std::array<double, 6> square{0, 0, 0, 10, 10, 5};
  return {
      // The flange: a 25 mm rim, a 3 mm hub and a quarter-turn slot between the radii 13 and 17
      // with round ends.
      {"curve_prism", 5 * (625 - 9 - 30 - 4) * kPi, {-25, -25, 0, 25, 25, 5}},
      // A 2 mm circle 1 mm deep from the top of the 10 mm square, 5 mm thick.
      {"pocket", 500 - kPi, square},
      // A 4 mm hole through it.
      {"profile", 500 - 20 * kPi, square},
      // 33 such holes through a 70 mm square.
      {"profile_many", 24500 - 33 * 20 * kPi, {0, 0, 0, 70, 70, 5}},
      // The hole, and one outline corner rounded by 1 mm.
      {"profile_round", 5 * (100 - 4 * kPi - (1 - kPi / 4)), square},
      // A slot 4 mm between its end centres, 2 mm wide.
      {"profile_v2", 5 * (100 - 8 - kPi), square},
      // The pocket with its four outline corners rounded by 1 mm.
      {"stock", 480 + 4 * kPi, square},
      // A cone of 0.5 mm radius and 1 mm height: the section's diameters are half-nm radii.
      {"revolve", kPi / 12, {-0.5, -0.5, 0, 0.5, 0.5, 1}},
  };
}

std::string read_text(const std::string& path) {
  auto text = platform::read_regular_file(path, 1 << 20);
  EXPECT_TRUE(text.has_value()) << path;
  return text ? std::move(*text) : std::string();
}

struct Written {
  Case c;
  std::string step;
};

// The faults the reader reports for a cone that ends at the axis: with no shape processing it
// builds no degenerated edge at the apex, which a STEP file cannot carry, so each face that
// reaches the apex has an open parameter-space wire. The reader's own writer gives the same.
bool only_apex_faults(const std::string& block) {
  std::size_t faults = 0;
  for (const std::string& line : internal::lines_of(block)) {
    if (!line.starts_with("BRepCheck_")) continue;
    ++faults;
    if (line != "BRepCheck_NotClosed" && line != "BRepCheck_UnorientableShape") return false;
  }
  return faults > 0;
}

// Writes each solid, reads them all without shape processing and checks each: one valid solid
// (or, for `apex` cases, only the apex faults) of the case's volume and box.
void expect_read_back(const std::vector<Written>& all, const std::string& tag,
                      const std::vector<std::string>& apex = {}) {
  if (!std::filesystem::exists(internal::kReader)) {
    GTEST_SKIP() << "occt-draw not installed (scripts/bootstrap installs it): STEP not read";
  }
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) /
      ("step_curved_" + tag + "_" + std::to_string(platform::process_id()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<std::string> names;
  for (const Written& w : all) {
    std::ofstream(dir / (w.c.name + ".step")) << w.step;
    names.push_back(w.c.name);
  }
  const internal::ReadResult r = internal::read_step_files(dir, names, internal::Healing::none);
  for (const Written& w : all) {
    const Case& c = w.c;
    SCOPED_TRACE(c.name);
    const std::string block = internal::block_of(r.output, c.name);
    ASSERT_FALSE(block.empty()) << r.output;
    if (std::find(apex.begin(), apex.end(), c.name) == apex.end()) {
      EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
    } else {
      EXPECT_TRUE(only_apex_faults(block)) << block;
    }
    const auto solids = internal::value_after(block, "SOLID");
    const auto mass = internal::value_after(block, "Mass");
    const auto box = internal::bounds_of(block);
    ASSERT_TRUE(solids && mass && box) << block;
    EXPECT_EQ(*solids, 1) << block;
    EXPECT_NEAR(*mass, c.volume_mm3, 1e-6 * c.volume_mm3) << block;
    // The reader widens the box by its tolerance, 1e-7 mm.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], c.box[i], 1e-6) << block;
  }
  std::filesystem::remove_all(dir);
}

TEST(StepCurvedFaces, TestDataReadsBackValidWithoutShapeProcessing) {
  std::vector<Written> all;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    auto operation = jobs::read_operation(
        read_text(std::string(HV_SOURCE_DIR) + "/worker/testdata/" + c.name + ".json"));
    ASSERT_TRUE(operation.has_value());
    auto exported = operation_to_step(*operation);
    ASSERT_TRUE(exported.has_value()) << int(exported.error().code);
    all.push_back({c, std::move(exported->step)});
  }
  expect_read_back(all, "data", {"revolve"});
}

struct TurnedRow {
  Case c;
  std::vector<std::pair<std::int64_t, std::int64_t>> points;  // diameter_nm (half-nm radius), z
};

// Turned walls of both kinds, cones widening and narrowing along z, sections either way round.
std::vector<TurnedRow> turned_rows() {
  constexpr std::int64_t kMm = 1000000;
  return {
      {{"cylinder", 3 * kPi, {-1, -1, 0, 1, 1, 3}},
       {{0, 0}, {2 * kMm, 0}, {2 * kMm, 3 * kMm}, {0, 3 * kMm}}},
      {{"ring", 6 * kPi, {-2, -2, 0, 2, 2, 2}},
       {{2 * kMm, 0}, {4 * kMm, 0}, {4 * kMm, 2 * kMm}, {2 * kMm, 2 * kMm}}},
      {{"narrowing", 14 * kPi / 3, {-2, -2, 0, 2, 2, 2}},
       {{0, 0}, {4 * kMm, 0}, {2 * kMm, 2 * kMm}, {0, 2 * kMm}}},
      {{"widening", 14 * kPi / 3, {-2, -2, 0, 2, 2, 2}},
       {{0, 0}, {2 * kMm, 0}, {4 * kMm, 2 * kMm}, {0, 2 * kMm}}},
      {{"clockwise", 14 * kPi / 3, {-2, -2, 0, 2, 2, 2}},
       {{0, 2 * kMm}, {2 * kMm, 2 * kMm}, {4 * kMm, 0}, {0, 0}}},
      {{"bored_spindle", 28 * kPi / 3 - 4 * kPi / 4, {-2, -2, 0, 2, 2, 4}},
       {{kMm, 0}, {2 * kMm, 0}, {4 * kMm, 2 * kMm}, {2 * kMm, 4 * kMm}, {kMm, 4 * kMm}}},
      // Below the origin along the axis, so that the turned frame's signs show in the box.
      {{"low_collar", 6 * kPi, {-2, -2, -3, 2, 2, -1}},
       {{2 * kMm, -3 * kMm}, {4 * kMm, -3 * kMm}, {4 * kMm, -kMm}, {2 * kMm, -kMm}}},
  };
}

solids::Section section_of(const TurnedRow& row) {
  solids::Section section;
  for (std::size_t i = 0; i < row.points.size(); ++i) {
    section.vertices.push_back({row.points[i].first, row.points[i].second, "e" + std::to_string(i)});
  }
  return section;
}

TEST(StepCurvedFaces, TurnedWallsReadBackValidWithoutShapeProcessing) {
  std::vector<Written> all;
  for (const TurnedRow& row : turned_rows()) {
    SCOPED_TRACE(row.c.name);
    auto exported =
        operation_to_step(jobs::make_operation<jobs::OperationKind::revolve>(section_of(row)));
    ASSERT_TRUE(exported.has_value()) << int(exported.error().code);
    all.push_back({row.c, std::move(exported->step)});
  }
  expect_read_back(all, "turned");
}

// The same solids about the file's y axis: the axis that was z runs along y, the y side goes to
// -z, and the box follows; the shape stays valid as written.
TEST(StepCurvedFaces, TurnedWallsAboutTheYAxisReadBackValidWithoutShapeProcessing) {
  std::vector<Written> all;
  for (TurnedRow row : turned_rows()) {
    SCOPED_TRACE(row.c.name);
    const solids::Section section = section_of(row);
    auto exported = write_turned_step(jobs::make_operation<jobs::OperationKind::revolve>(section),
                                      section, StepFrame::z_along_y);
    ASSERT_TRUE(exported.has_value()) << int(exported.error().code);
    const std::array<double, 6> b = row.c.box;
    row.c.box = {b[0], b[2], -b[4], b[3], b[5], -b[1]};
    // The representation's own placement stays the file's: up along z, reference along x.
    EXPECT_EQ(internal::count_of(exported->step, "DIRECTION('',(0.,0.,1.))"), 1u);
    all.push_back({row.c, std::move(exported->step)});
  }
  expect_read_back(all, "turned_y");
}

// Solids without an arc are written exactly as before the parameter curves: their texts keep
// the digests they had.
TEST(StepCurvedFaces, PlanarSolidsKeepTheirBytes) {
  constexpr std::int64_t kMm = 1000000;
  const profiles::Contour square_hole =
      profiles::internal::rectangle(3 * kMm, 3 * kMm, 7 * kMm, 7 * kMm, "h");
  const profiles::Profile profile{
      profiles::internal::rectangle(0, 0, 10 * kMm, 10 * kMm, "o"), {square_hole}, 5 * kMm};
  const solids::Stock pocket = solids::internal::square_stock(
      {solids::internal::cut("k", square_hole, solids::Limit::FromTop{kMm})});
  struct Row {
    const char* name;
    std::string text;
    const char* sha256;
  };
  auto through = operation_to_step(jobs::make_operation<jobs::OperationKind::profile>(profile));
  auto blind = operation_to_step(jobs::make_operation<jobs::OperationKind::pocket>(pocket));
  ASSERT_TRUE(through.has_value() && blind.has_value());
  const Row rows[] = {
      {"rectangle",
       write_plain_prism_step(internal::rectangle_fixture().prism, std::string(64, 'a')),
       "942cc80f3352620934c399accafb3f4d8956e834bf38340c4863142e2c76faf7"},
      {"square hole through", through->step,
       "ba02a00bb866bbe7ed24b2ef3142260852272efe9672f38768e39b766b0ed949"},
      {"square pocket", blind->step,
       "0bbce451e4eaa9bae0980584603a82339a4b04dba645a3df2e70947a4a9dfff9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(internal::count_of(row.text, "PCURVE"), 0u);
    EXPECT_EQ(platform::sha256_hex(row.text), row.sha256);
  }
}

}  // namespace
}  // namespace hv::step
