// The stepped shaft of the turned smoke run: its exact volumes worked out apart from the
// workbench (turned_volumes.py: exact fractions and a certified enclosure of π), the same
// section turned by the real worker program, and the program's run end to end: every printed
// volume against the reference, its STEP read back by OpenCASCADE's DRAW without shape
// processing, its STL by admesh, the headless export of the saved part giving the same STEP
// bytes, and a DXF of the turned part refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "client/testing/stl_readers.hpp"
#include "compute/jobs/job.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/smoke/testing/reference_runs.hpp"

namespace hv::smoke {
namespace {

namespace fs = std::filesystem;

using testing::Ran;

struct Reference {
  std::string name;         // "shaft", "edited"
  std::string coefficient;  // the volume is π/12 times it, nm³
  std::string text;         // "6250π mm³"
  std::string decimal;      // "19,634.954085"
};

std::vector<Reference> reference_volumes() {
  std::vector<Reference> refs;
  for (auto& [name, coefficient, text, decimal] : testing::reference_rows(HV_TURNED_VOLUMES)) {
    refs.push_back({std::move(name), std::move(coefficient), std::move(text), std::move(decimal)});
  }
  return refs;
}

std::string u128_text(profiles::UInt128 v) {
  if (v == 0) return "0";
  std::string digits;
  for (; v != 0; v /= 10) digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
  return digits;
}

constexpr std::int64_t kMm = 1'000'000;

// The run's half-section as the revolve operation takes it: (diameter, z) in mm, counter-
// clockwise, the last diameter given.
solids::Section shaft_section(std::int64_t last_diameter_mm) {
  const std::int64_t d = last_diameter_mm;
  const std::array<std::array<std::int64_t, 2>, 12> mm = {{
      {0, 0}, {20, 0}, {20, 30}, {16, 30}, {16, 49}, {14, 49},
      {14, 51}, {16, 51}, {16, 70}, {d, 70}, {d, 90}, {0, 90},
  }};
  solids::Section section;
  for (std::size_t i = 0; i < mm.size(); ++i) {
    section.vertices.push_back({mm[i][0] * kMm, mm[i][1] * kMm, fmt::format("L{}", 14 + i)});
  }
  return section;
}

TEST(TurnedSmoke, TheReferenceHoldsTheShaftsVolumes) {
  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].name, "shaft");
  EXPECT_EQ(refs[0].coefficient, "75000000000000000000000");
  EXPECT_EQ(refs[0].text, "6250π mm³");
  EXPECT_EQ(refs[0].decimal, "19,634.954085");
  EXPECT_EQ(refs[1].name, "edited");
  EXPECT_EQ(refs[1].text, "6030π mm³");
  // The script's own checks: a groove across a shoulder, or one deeper than the axis, is
  // refused; so is a cylinder sum that disagrees with the frustum sum.
  platform::testing::ScratchFolder folder{"hv-turned-reference-"};
  const std::string script = folder.path + "/reference.py";
  for (const auto& [from, to, reason] :
       {std::tuple{"GROOVE = (49, 51, 14)", "GROOVE = (69, 71, 14)",
                   "does not lie inside one step"},
        std::tuple{"GROOVE = (49, 51, 14)", "GROOVE = (49, 51, 0)", "AssertionError: (49, 51, 0)"},
        std::tuple{"total += 3 * (d * NM) ** 2 * (length * NM)",
                   "total += 3 * (d * NM) ** 2 * (length * NM + 1)",
                   "disagrees with the cylinders"}}) {
    const Ran ran = testing::run_changed_script(HV_TURNED_VOLUMES, script, from, to);
    EXPECT_EQ(ran.code, 1) << to << ": " << ran.out;
    EXPECT_NE(ran.out.find(reason), std::string::npos) << to << ": " << ran.out;
  }
}

// The section turned by the worker program: the volume coefficient of its reply is the
// reference's integer, exactly.
TEST(TurnedSmoke, TheWorkerTurnsTheShaftToTheReference) {
  platform::testing::ScratchFolder folder{"hv-turned-worker-"};
  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 2u);
  const std::pair<std::int64_t, const Reference*> rows[] = {{12, &refs[0]}, {10, &refs[1]}};
  for (const auto& [last, ref] : rows) {
    SCOPED_TRACE(ref->name);
    const auto operation =
        jobs::make_operation<jobs::OperationKind::revolve>(shaft_section(last));
    const Ran ran = testing::run_worker_job(folder.path, operation);
    ASSERT_EQ(ran.code, 0) << ran.out;
    const auto reply = jobs::read_reply(ran.out);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    const auto* output = std::get_if<jobs::Output>(&reply->outcome);
    ASSERT_NE(output, nullptr) << ran.out;
    ASSERT_EQ(output->kind(), jobs::OperationKind::revolve);
    const auto& turned = std::get<static_cast<std::size_t>(jobs::OperationKind::revolve)>(*output);
    EXPECT_EQ(u128_text(static_cast<profiles::UInt128>(turned.volume_coefficient.value)),
              ref->coefficient);
  }
}

// The STEP file `dir`/NAME.step: one valid solid of the volume standing along y from the origin.
void expect_shaft_step(const std::string& dir, const std::string& name, double volume_mm3) {
  testing::expect_one_solid_step(dir, name, volume_mm3, {-10, 0, -10, 10, 90, 10});
}

// The program itself: the smoke run under a display of its own, every printed volume against
// the reference; its STEP and STL read back; the saved shaft exported again by --export.
TEST(TurnedSmoke, TheProgramsShaftMatchesTheReferenceAndExports) {
  platform::testing::ScratchFolder folder{"hv-turned-program-"};
  const std::string dir = folder.path + "/smoke";
  const Ran smoke = testing::run_smoke_program("--smoke-turned", dir);
  ASSERT_EQ(smoke.code, 0) << smoke.out;
  const Ran checked =
      testing::check_report(HV_TURNED_VOLUMES, folder.path + "/report.txt", smoke.out);
  EXPECT_EQ(checked.code, 0) << checked.out << smoke.out;
  // The checker itself catches a report that is one digit off.
  std::string off = smoke.out;
  const std::size_t digit = off.find("19,634.954085");
  ASSERT_NE(digit, std::string::npos) << smoke.out;
  off[digit + 12] = '4';
  const Ran caught = testing::check_report(HV_TURNED_VOLUMES, folder.path + "/off.txt", off);
  EXPECT_EQ(caught.code, 1) << caught.out;

  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 2u);
  const double shaft_mm3 = testing::decimal_value(refs[0].decimal);
  if (fs::exists(step::internal::kReader)) {
    expect_shaft_step(dir, "shaft", shaft_mm3);
  }

  // STL: one closed part that needs no repair, its volume within the facets' chord error.
  const std::string report =
      testing::run_command(fmt::format("timeout 60 /usr/bin/admesh '{}/shaft.stl' 2>&1", dir)).out;
  EXPECT_EQ(client::testing::admesh_value(report, "Number of parts"), "1") << report;
  client::testing::expect_admesh_no_repairs(report);
  const double own = client::testing::stl_volume(testing::read_text(dir + "/shaft.stl"));
  EXPECT_LT(own, shaft_mm3);
  EXPECT_NEAR(own, shaft_mm3, 1e-3 * shaft_mm3);

  // The headless export of the saved part writes the same STEP bytes as the run did.
  const std::string again = folder.path + "/again.step";
  const Ran exported = testing::export_part(dir + "/shaft.hvpart", again);
  ASSERT_EQ(exported.code, 0) << exported.out;
  EXPECT_EQ(exported.out, fmt::format("exported {}: {} bytes, volume 19,634.954 mm³\n", again,
                                      fs::file_size(again)));
  EXPECT_EQ(testing::read_text(again), testing::read_text(dir + "/shaft.step"));

  // A turned part has no outline of its own to draw: its DXF is refused and nothing written.
  const std::string dxf = folder.path + "/shaft.dxf";
  const Ran refused = testing::export_part(dir + "/shaft.hvpart", dxf);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out,
            "halvermoss-workbench: Only an extruded profile has an outline to write as DXF.\n");
  EXPECT_FALSE(fs::exists(dxf));
}

}  // namespace
}  // namespace hv::smoke
