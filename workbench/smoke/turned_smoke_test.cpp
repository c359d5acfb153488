// The stepped shaft of the turned smoke run: its exact volumes worked out apart from the
// workbench (turned_volumes.py: exact fractions and a certified enclosure of π), the same
// section turned by the real worker program, and the program's run end to end: every printed
// volume against the reference, its STEP read back by OpenCASCADE's DRAW without shape
// processing, its STL by admesh, the headless export of the saved part giving the same STEP
// bytes, and a DXF of the turned part refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "client/testing/stl_readers.hpp"
#include "compute/jobs/job.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::smoke {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out;
};

Ran run(const std::string& command) {
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  const int status = pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, at)) parts.push_back(part);
  return parts;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Reference {
  std::string name;         // "shaft", "edited"
  std::string coefficient;  // the volume is π/12 times it, nm³
  std::string text;         // "6250π mm³"
  std::string decimal;      // "19,634.954085"
};

std::vector<Reference> reference_volumes(const std::string& script = HV_TURNED_VOLUMES) {
  const Ran ran = run(fmt::format("python3 '{}' 2>&1", script));
  EXPECT_EQ(ran.code, 0) << ran.out;
  std::vector<Reference> refs;
  for (const std::string& line : split(ran.out, '\n')) {
    const std::vector<std::string> f = split(line, '|');
    if (f.size() == 4) refs.push_back({f[0], f[1], f[2], f[3]});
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
  for (const auto& [from, to] :
       {std::pair{"GROOVE = (49, 51, 14)", "GROOVE = (69, 71, 14)"},
        std::pair{"GROOVE = (49, 51, 14)", "GROOVE = (49, 51, 0)"},
        std::pair{"total += 3 * (d * NM) ** 2 * (length * NM)",
                  "total += 3 * (d * NM) ** 2 * (length * NM + 1)"}}) {
    std::string changed = read_text(HV_TURNED_VOLUMES);
    ASSERT_NE(changed.find(from), std::string::npos) << from;
    changed.replace(changed.find(from), std::string(from).size(), to);
    write_text(script, changed);
    const Ran ran = run(fmt::format("python3 '{}' 2>&1", script));
    EXPECT_EQ(ran.code, 1) << to << ": " << ran.out;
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
    write_text(folder.path + "/operation.json", jobs::write_operation(operation));
    const Ran ran = run(fmt::format("'{0}' w1 example cpu < '{1}/operation.json' > '{1}/job.json' && "
                                    "'{0}' w1 run < '{1}/job.json' 2>&1",
                                    HV_WORKER, folder.path));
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

// The STEP file `dir`/NAME.step read without any shape processing: one valid solid of the
// volume (a B-rep volume integration, so to a relative 1e-6) standing along y from the origin.
void expect_shaft_step(const std::string& dir, const std::string& name, double volume_mm3) {
  const auto r = step::internal::read_step_files(dir, {name}, step::internal::Healing::none);
  const std::string block = step::internal::block_of(r.output, name);
  ASSERT_FALSE(block.empty()) << r.output;
  EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
  const auto solids = step::internal::value_after(block, "SOLID");
  const auto mass = step::internal::value_after(block, "Mass");
  const auto box = step::internal::bounds_of(block);
  ASSERT_TRUE(solids && mass && box) << block;
  EXPECT_EQ(*solids, 1) << block;
  EXPECT_NEAR(*mass, volume_mm3, 1e-6 * volume_mm3) << block;
  const std::array<double, 6> shaft_box{-10, 0, -10, 10, 90, 10};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], shaft_box[i], 1e-6) << block;
  std::printf("%s: STEP volume %.9f mm³, relative difference %.3g\n", name.c_str(), *mass,
              (*mass - volume_mm3) / volume_mm3);
}

double decimal_value(std::string decimal) {
  std::erase(decimal, ',');
  return std::stod(decimal);
}

// The program itself: the smoke run under a display of its own, every printed volume against
// the reference; its STEP and STL read back; the saved shaft exported again by --export.
TEST(TurnedSmoke, TheProgramsShaftMatchesTheReferenceAndExports) {
  platform::testing::ScratchFolder folder{"hv-turned-program-"};
  const std::string dir = folder.path + "/smoke";
  const Ran smoke = run(fmt::format("timeout 120 '{}' '{}' --smoke-turned '{}' --worker '{}' 2>/dev/null",
                                    HV_XVFB, HV_WORKBENCH, dir, HV_WORKER));
  ASSERT_EQ(smoke.code, 0) << smoke.out;
  write_text(folder.path + "/report.txt", smoke.out);
  const Ran checked = run(fmt::format("python3 '{}' '{}/report.txt' 2>&1", HV_TURNED_VOLUMES, folder.path));
  EXPECT_EQ(checked.code, 0) << checked.out << smoke.out;
  // The checker itself catches a report that is one digit off.
  std::string off = smoke.out;
  const std::size_t digit = off.find("19,634.954085");
  ASSERT_NE(digit, std::string::npos) << smoke.out;
  off[digit + 12] = '4';
  write_text(folder.path + "/off.txt", off);
  const Ran caught = run(fmt::format("python3 '{}' '{}/off.txt' 2>&1", HV_TURNED_VOLUMES, folder.path));
  EXPECT_EQ(caught.code, 1) << caught.out;

  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 2u);
  const double shaft_mm3 = decimal_value(refs[0].decimal);
  if (fs::exists(step::internal::kReader)) {
    expect_shaft_step(dir, "shaft", shaft_mm3);
  }

  // STL: one closed part that needs no repair, its volume within the facets' chord error.
  const std::string report = run(fmt::format("timeout 60 /usr/bin/admesh '{}/shaft.stl' 2>&1", dir)).out;
  EXPECT_EQ(client::testing::admesh_value(report, "Number of parts"), "1") << report;
  client::testing::expect_admesh_no_repairs(report);
  const double own = client::testing::stl_volume(read_text(dir + "/shaft.stl"));
  EXPECT_LT(own, shaft_mm3);
  EXPECT_NEAR(own, shaft_mm3, 1e-3 * shaft_mm3);

  // The headless export of the saved part writes the same STEP bytes as the run did.
  const std::string again = folder.path + "/again.step";
  const Ran exported = run(fmt::format("env -u DISPLAY '{}' --export '{}/shaft.hvpart' '{}' --worker '{}' 2>&1",
                                       HV_WORKBENCH, dir, again, HV_WORKER));
  ASSERT_EQ(exported.code, 0) << exported.out;
  EXPECT_EQ(exported.out, fmt::format("exported {}: {} bytes, volume 19,634.954 mm³\n", again,
                                      fs::file_size(again)));
  EXPECT_EQ(read_text(again), read_text(dir + "/shaft.step"));

  // A turned part has no outline of its own to draw: its DXF is refused and nothing written.
  const std::string dxf = folder.path + "/shaft.dxf";
  const Ran refused = run(fmt::format("env -u DISPLAY '{}' --export '{}/shaft.hvpart' '{}' --worker '{}' 2>&1",
                                      HV_WORKBENCH, dir, dxf, HV_WORKER));
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out,
            "halvermoss-workbench: Only an extruded profile has an outline to write as DXF.\n");
  EXPECT_FALSE(fs::exists(dxf));
}

}  // namespace
}  // namespace hv::smoke
