// The three files of a plate rebuilt from its features, read back by independent readers: the
// STEP by the solid kernel's reader without shape healing, the STL by admesh, the DXF by ezdxf.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "client/testing/stl_readers.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/exports/part_export.hpp"
#include "workbench/session/testing/feature_parts.hpp"
#include "workbench/session/testing/session_testing.hpp"

namespace hv::exports {
namespace {

namespace fs = std::filesystem;
using namespace hv::session::testing;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string run(const std::string& command) {
  const step::internal::ReadResult r = step::internal::run(command + " 2>&1");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << command << "\n" << r.output;
  return r.output;
}

TEST(PlateFeatures, TheSmokePlateExportsAsStepStlAndDxf) {
  if (!fs::exists(step::internal::kReader)) GTEST_SKIP() << "occt-draw not installed";
  session::Session s = session_of(HV_WORKER);
  settle(s);
  s.open_part("D-t-001", 4, smoke_plate());
  settle(s);
  const auto source = export_source(s, "smoke plate");
  ASSERT_TRUE(source.has_value()) << source.error();
  ASSERT_EQ(source->operation.kind(), jobs::OperationKind::stock);
  const platform::testing::ScratchFolder scratch("hv-feature-export-");
  const std::string dir = scratch.path;

  // STEP: one valid solid of the exact volume and box, read without shape healing.
  const auto step = export_bytes(ExportFormat::step, *source);
  ASSERT_TRUE(step.has_value()) << step.error();
  write_file(dir + "/plate.step", step->bytes);
  const step::internal::ReadResult read =
      step::internal::read_step_files(dir, {"plate"}, step::internal::Healing::none);
  const std::string block = step::internal::block_of(read.output, "plate");
  ASSERT_FALSE(block.empty()) << read.output;
  EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
  EXPECT_EQ(step::internal::value_after(block, "SOLID"), 1) << block;
  const auto mass = step::internal::value_after(block, "Mass");
  ASSERT_TRUE(mass.has_value()) << block;
  EXPECT_NEAR(*mass, kSmokePlateVolume, 1e-6 * kSmokePlateVolume) << block;
  const auto box = step::internal::bounds_of(block);
  ASSERT_TRUE(box.has_value()) << block;
  const std::array<double, 6> expected_box{0, 0, 0, 80, 40, 10};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], expected_box[i], 1e-6) << block;

  // STL: one closed part that needs no repair, its volume within the facets' chord error.
  const auto stl = export_bytes(ExportFormat::stl, *source);
  ASSERT_TRUE(stl.has_value()) << stl.error();
  write_file(dir + "/plate.stl", stl->bytes);
  const std::string report = run(fmt::format("timeout 60 /usr/bin/admesh '{}/plate.stl'", dir));
  EXPECT_EQ(client::testing::admesh_value(report, "Number of parts"), "1") << report;
  client::testing::expect_admesh_no_repairs(report);
  const double own = client::testing::stl_volume(read_file(dir + "/plate.stl"));
  EXPECT_NEAR(own, kSmokePlateVolume, 1e-3 * kSmokePlateVolume);

  // DXF: the outline's four sides and four quarter arcs, the pocket's four sides, the eight
  // holes and the two counterbores.
  const auto dxf = export_bytes(ExportFormat::dxf, *source);
  ASSERT_TRUE(dxf.has_value()) << dxf.error();
  write_file(dir + "/plate.dxf", dxf->bytes);
  const std::string drawn = run(fmt::format("/usr/bin/python3 '{}/client/testdata/dxf_check.py' --arcs '{}'",
                                            HV_SOURCE_DIR, dir + "/plate.dxf"));
  EXPECT_NE(drawn.find("audit errors 0 fixes 0\n"), std::string::npos) << drawn;
  EXPECT_EQ(step::internal::count_of(drawn, "LINE/0"), 8u) << drawn;
  EXPECT_EQ(step::internal::count_of(drawn, "ARC/0"), 4u) << drawn;
  EXPECT_EQ(step::internal::count_of(drawn, "CIRCLE/0"), 10u) << drawn;
  EXPECT_NE(drawn.find("extents 0 0 80 40\n"), std::string::npos) << drawn;
  // The lower-left rounding, counter-clockwise from the left side down to the bottom side.
  EXPECT_NE(drawn.find("arc 0.0000000000 5.0000000000 5.0000000000 0.0000000000"), std::string::npos)
      << drawn;
}

}  // namespace
}  // namespace hv::exports
