// The exports of a turned part: its STEP through the turned writer with the axis along the Front
// Plane's vertical, read back by the solid kernel's reader without shape processing, and the
// sentence of each refusal of the turned writer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/exports/part_export.hpp"

namespace hv::exports {
namespace {

namespace fs = std::filesystem;
using jobs::OperationKind;

constexpr std::int64_t kMm = 1'000'000;

// A section of (diameter, z) corners in nm with the edge ids L1, L2, ….
solids::Section section_of(const std::vector<std::pair<std::int64_t, std::int64_t>>& corners) {
  solids::Section section;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    section.vertices.push_back({corners[i].first, corners[i].second, fmt::format("L{}", i + 1)});
  }
  return section;
}

ExportSource turned_source(const solids::Section& section) {
  return ExportSource{"shaft", jobs::make_operation<OperationKind::revolve>(section), nullptr, 0};
}

// The stepped shaft: Ø20 × 30, Ø16 × 40 with a 2 mm groove to Ø14 from 49 to 51, Ø12 × 20.
solids::Section shaft() {
  const std::vector<std::pair<std::int64_t, std::int64_t>> mm = {
      {0, 0},   {20, 0},  {20, 30}, {16, 30}, {16, 49}, {14, 49},
      {14, 51}, {16, 51}, {16, 70}, {12, 70}, {12, 90}, {0, 90}};
  std::vector<std::pair<std::int64_t, std::int64_t>> nm;
  for (const auto& [d, z] : mm) nm.emplace_back(d * kMm, z * kMm);
  return section_of(nm);
}

TEST(TurnedExport, TheShaftsStepStandsAlongTheFrontPlanesVerticalAndReadsBackValid) {
  if (!fs::exists(step::internal::kReader)) GTEST_SKIP() << "occt-draw not installed";
  const auto step = export_bytes(ExportFormat::step, turned_source(shaft()));
  ASSERT_TRUE(step.has_value()) << step.error();
  EXPECT_FALSE(step->warning.has_value());
  EXPECT_NE(step->bytes.find("PRODUCT('part','shaft','',("), std::string::npos);
  // Every wall a cylinder or a plane; the closing edge on the axis writes no face.
  EXPECT_EQ(step::internal::count_of(step->bytes, "CYLINDRICAL_SURFACE("), 2u * 5);
  EXPECT_EQ(step::internal::count_of(step->bytes, "ADVANCED_FACE("), 2u * 5 + 6);

  const platform::testing::ScratchFolder scratch("hv-turned-export-");
  std::ofstream(scratch.path + "/shaft.step", std::ios::binary) << step->bytes;
  const auto read =
      step::internal::read_step_files(scratch.path, {"shaft"}, step::internal::Healing::none);
  const std::string block = step::internal::block_of(read.output, "shaft");
  ASSERT_FALSE(block.empty()) << read.output;
  EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
  EXPECT_EQ(step::internal::value_after(block, "SOLID"), 1) << block;
  const auto mass = step::internal::value_after(block, "Mass");
  ASSERT_TRUE(mass.has_value()) << block;
  const double exact = 6250 * std::numbers::pi;
  EXPECT_NEAR(*mass, exact, 1e-6 * exact) << block;
  // The axis along y from the first end at the origin; the largest diameter across x and z.
  const auto box = step::internal::bounds_of(block);
  ASSERT_TRUE(box.has_value()) << block;
  const std::array<double, 6> expected{-10, 0, -10, 10, 90, 10};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], expected[i], 1e-6) << block;
}

// Each refusal of the turned writer as its own sentence, naming the edge it points at.
TEST(TurnedExport, EveryTurnedWriterRefusalHasItsSentence) {
  struct Row {
    const char* name;
    solids::Section section;
    std::string sentence;
  };
  solids::Section long_name = section_of({{0, 0}, {2 * kMm, 0}, {2 * kMm, kMm}, {0, kMm}});
  long_name.vertices[2].edge_id = std::string(33, 'L');
  const std::vector<Row> rows = {
      {"a corner across the axis",
       section_of({{0, 0}, {2 * kMm, 0}, {-2 * kMm, kMm}, {0, kMm}}),
       "No STEP file was written: the turned section failed its checks: a corner of the section "
       "lies across the axis (STEP error 15, at L3)."},
      {"two corners only", section_of({{0, 0}, {2 * kMm, 0}}),
       "No STEP file was written: the turned section failed its checks: the section has fewer "
       "than three corners (STEP error 15)."},
      {"an edge name over 32 bytes", long_name,
       "No STEP file was written: the turned section failed its checks: an edge of the section "
       "has a name longer than 32 bytes, not valid or used twice (STEP error 15, at " +
           std::string(33, 'L') + ")."},
      {"a corner 9 nm from the axis",
       section_of({{0, 0}, {18, 0}, {18, kMm}, {0, kMm}}),
       "No STEP file was written: a corner of the section lies within 10 nm of the axis without "
       "touching it; put it on the axis or farther out (STEP error 16, at L2)."},
      {"an edge 1 in 2,000,000 off the axis direction",
       section_of({{0, 0}, {2 * kMm, 0}, {2 * kMm + 1, kMm}, {0, kMm}}),
       "No STEP file was written: an edge of the section runs within one part in a million of "
       "the axis direction or of square to it without being so; draw it exactly so or slant it "
       "more (STEP error 22, at L2)."},
      {"an edge of 9 nm", section_of({{0, 0}, {2 * kMm, 0}, {2 * kMm, 9}, {0, 9}}),
       "No STEP file was written: an edge of the section is shorter than 10 nm (STEP error 31, at "
       "L2)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto step = export_bytes(ExportFormat::step, turned_source(row.section));
    ASSERT_FALSE(step.has_value());
    EXPECT_EQ(step.error(), row.sentence);
  }
}

}  // namespace
}  // namespace hv::exports
