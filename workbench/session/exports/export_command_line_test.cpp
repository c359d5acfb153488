// The headless export from the outside: the real program's --export on the part files the smoke
// runs save (the arcs run's link among them), on the part file fuzz seeds and on a part with a
// curved outline, each file read back by an independent reader (STEP by OpenCASCADE's DRAW with
// and without shape healing, STL by admesh, DXF by ezdxf), its exit codes and one-line outputs,
// and a kill in the middle of an export.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "client/testing/stl_readers.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/stale_files.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/exports/part_export.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/part_files/part_file_save.hpp"
#include "workbench/session/testing/session_testing.hpp"

namespace hv::exports {
namespace {

namespace fs = std::filesystem;
using step::internal::Healing;

struct Ran {
  int code = -1;
  std::string out;
};

// Runs a shell command line, standard error with standard output.
Ran run(const std::string& command) {
  const step::internal::ReadResult r = step::internal::run(command + " 2>&1");
  return {WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1, r.output};
}

Ran export_run(const std::string& arguments) {
  return run(fmt::format("env -u DISPLAY '{}' {} --worker '{}'", HV_WORKBENCH, arguments, HV_WORKER));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the part is, worked out in this process: its exact volume and box, and the counts of the
// profile's lines and circles.
struct Expected {
  double volume_mm3 = 0;
  std::array<double, 6> box{};
  std::size_t lines = 0;
  std::size_t circles = 0;
};

std::optional<Expected> expected_of(const std::string& part_path) {
  auto opened = part_files::open_part_file(part_path);
  if (!opened) return std::nullopt;
  session::Session s = session::testing::session_of(HV_WORKER);
  session::testing::settle(s);
  const auto& file = opened->file;
  s.open_part(part_files::part_file_id(file), part_files::part_file_revision(file),
              part_files::part_from_file(file));
  session::testing::settle(s);
  auto source = export_source(s, "x");
  if (!source) return std::nullopt;
  Expected e;
  e.volume_mm3 = source->volume_mm3;
  profiles::Profile profile;
  if (const auto* extrude =
          std::get_if<static_cast<std::size_t>(jobs::OperationKind::extrude)>(&source->operation)) {
    profile = extrude_as_profile(*extrude);
  } else {
    profile = std::get<static_cast<std::size_t>(jobs::OperationKind::profile)>(source->operation);
  }
  double lo_x = std::numeric_limits<double>::max(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
  const auto take = [&](double x, double y) {
    lo_x = std::min(lo_x, x);
    lo_y = std::min(lo_y, y);
    hi_x = std::max(hi_x, x);
    hi_y = std::max(hi_y, y);
  };
  const auto count = [&](const profiles::Contour& contour, bool outer) {
    if (const auto* circle = std::get_if<profiles::Circle>(&contour)) {
      ++e.circles;
      const double r = static_cast<double>(circle->diameter_nm) / 2e6;
      if (outer) {
        take(static_cast<double>(circle->center_nm.x) / 1e6 - r,
             static_cast<double>(circle->center_nm.y) / 1e6 - r);
        take(static_cast<double>(circle->center_nm.x) / 1e6 + r,
             static_cast<double>(circle->center_nm.y) / 1e6 + r);
      }
      return;
    }
    const auto& polygon = std::get<profiles::Polygon>(contour);
    e.lines += polygon.vertices_nm.size();
    if (outer) {
      for (const auto& v : polygon.vertices_nm) {
        take(static_cast<double>(v.x) / 1e6, static_cast<double>(v.y) / 1e6);
      }
    }
  };
  count(profile.outer, true);
  for (const auto& hole : profile.holes) count(hole, false);
  e.box = {lo_x, lo_y, 0, hi_x, hi_y, static_cast<double>(profile.depth_nm) / 1e6};
  return e;
}

struct PartCase {
  std::string name;  // also the STEP file's stem
  std::string path;
};

// admesh reads the STL as one part with no repairs, and its volume is that of the mesh's own
// triangles; returns that volume.
double expect_admesh_reads(const std::string& stl_path) {
  const Ran admesh = run(fmt::format("timeout 60 /usr/bin/admesh '{}'", stl_path));
  EXPECT_EQ(admesh.code, 0) << admesh.out;
  EXPECT_EQ(client::testing::admesh_value(admesh.out, "Number of parts"), "1") << admesh.out;
  client::testing::expect_admesh_no_repairs(admesh.out);
  const double own = client::testing::stl_volume(read_file(stl_path));
  EXPECT_NEAR(std::stod("0" + client::testing::admesh_value(admesh.out, "Volume")), own,
              1e-6 * own)
      << admesh.out;
  return own;
}

TEST(ExportCommandLine, SmokeRunPartFilesAndSeedsReadBackIndependently) {
  if (!fs::exists(step::internal::kReader)) GTEST_SKIP() << "occt-draw not installed";
  const platform::testing::ScratchFolder scratch("hv-export-cli-");
  const std::string dir = scratch.path;
  // The smoke runs save their part files in the real window.
  for (const char* run_option : {"--smoke-part", "--smoke-profile", "--smoke-dimensions"}) {
    const Ran smoke = run(fmt::format("timeout 120 '{}' '{}' {} '{}/smoke' --worker '{}'", HV_XVFB,
                                      HV_WORKBENCH, run_option, dir, HV_WORKER));
    ASSERT_EQ(smoke.code, 0) << run_option << "\n" << smoke.out;
  }
  const std::string seeds = std::string(HV_SOURCE_DIR) + "/tools/fuzz-seeds/part_file_fuzz/";
  const std::vector<PartCase> parts = {
      {"fixture_a", dir + "/smoke/fixture-a.hvpart"},
      {"bracket", dir + "/smoke/bracket.hvpart"},
      {"dimensioned_bracket", dir + "/smoke/dimensioned-bracket.hvpart"},
      {"seed_v1", seeds + "v1.json"},
      {"seed_v2", seeds + "v2.json"},
      {"seed_v3", seeds + "v3.json"},
  };
  fs::create_directories(dir + "/out");
  std::vector<std::string> step_names;
  std::map<std::string, Expected> solids;
  for (const PartCase& part : parts) {
    SCOPED_TRACE(part.name);
    const std::optional<Expected> expected = expected_of(part.path);
    for (const char* extension : {"step", "stl", "dxf"}) {
      const std::string out = fmt::format("{}/out/{}.{}", dir, part.name, extension);
      const Ran ran = export_run(fmt::format("--export '{}' '{}'", part.path, out));
      if (!expected) {
        // A part without a current solid is refused in one line, and nothing is written.
        EXPECT_EQ(ran.code, 1) << ran.out;
        EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << ran.out;
        EXPECT_TRUE(ran.out.starts_with("halvermoss-workbench: ")) << ran.out;
        EXPECT_FALSE(fs::exists(out));
        std::cout << part.name << "." << extension << ": " << ran.out;
        continue;
      }
      ASSERT_EQ(ran.code, 0) << ran.out;
      const std::string bytes = read_file(out);
      const std::string head = fmt::format("exported {}: {} bytes, volume ", out, bytes.size());
      EXPECT_TRUE(ran.out.starts_with(head) && ran.out.ends_with(" mm³\n")) << ran.out;
      EXPECT_EQ(ran.out.substr(head.size()).find_first_not_of("0123456789,."),
                ran.out.size() - head.size() - std::string_view(" mm³\n").size())
          << ran.out;
    }
    if (!expected) continue;
    step_names.push_back(part.name);
    solids[part.name] = *expected;

    // STL: admesh finds one closed, consistent part of the mesh's own volume.
    const std::string stl_path = fmt::format("{}/out/{}.stl", dir, part.name);
    const double own = expect_admesh_reads(stl_path);
    EXPECT_GT(own, 0);

    // DXF: ezdxf's auditor finds nothing; one LINE per polygon edge, one CIRCLE per circle.
    const std::string dxf_path = fmt::format("{}/out/{}.dxf", dir, part.name);
    const Ran ezdxf = run(fmt::format("/usr/bin/python3 '{}/client/testdata/dxf_check.py' '{}'",
                                      HV_SOURCE_DIR, dxf_path));
    EXPECT_EQ(ezdxf.code, 0) << ezdxf.out;
    EXPECT_NE(ezdxf.out.find("audit errors 0 fixes 0\n"), std::string::npos) << ezdxf.out;
    const std::size_t lines = step::internal::count_of(ezdxf.out, "LINE/0");
    const std::size_t circles = step::internal::count_of(ezdxf.out, "CIRCLE/0");
    EXPECT_EQ(lines, expected->lines) << ezdxf.out;
    EXPECT_EQ(circles, expected->circles) << ezdxf.out;
    EXPECT_EQ(step::internal::count_of(ezdxf.out, "ARC/0"), 0u) << ezdxf.out;
  }
  EXPECT_GE(step_names.size(), 3u);

  // STEP: one valid solid of the part's exact volume and box, with and without shape healing.
  for (const Healing healing : {Healing::none, Healing::full}) {
    SCOPED_TRACE(healing == Healing::none ? "no shape healing" : "full shape healing");
    const step::internal::ReadResult r =
        step::internal::read_step_files(dir + "/out", step_names, healing);
    for (const std::string& name : step_names) {
      SCOPED_TRACE(name);
      const Expected& e = solids[name];
      const std::string block = step::internal::block_of(r.output, name);
      ASSERT_FALSE(block.empty()) << r.output;
      EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
      const auto count = step::internal::value_after(block, "SOLID");
      const auto mass = step::internal::value_after(block, "Mass");
      const auto box = step::internal::bounds_of(block);
      ASSERT_TRUE(count && mass && box) << block;
      EXPECT_EQ(*count, 1) << block;
      EXPECT_NEAR(*mass, e.volume_mm3, 1e-6 * e.volume_mm3) << block;
      for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], e.box[i], 1e-6) << block;
    }
  }
}

// The parts with arcs, their exact figures worked out by hand: the link the arcs smoke run saves
// (all its rings plain: a version 2 profile job) and a block with one end rounded (a curve prism).
struct ArcPart {
  std::string name;
  std::string path;
  jobs::OperationKind kind;
  double volume_mm3;
  std::array<double, 6> box;
  std::size_t lines, arcs, circles;
  // Each arc's ends counter-clockwise, in millimetres: x0 y0 x1 y1.
  std::vector<std::array<double, 4>> arc_ends;
};

TEST(ExportCommandLine, PartsWithArcsReadBackIndependently) {
  if (!fs::exists(step::internal::kReader)) GTEST_SKIP() << "occt-draw not installed";
  const platform::testing::ScratchFolder scratch("hv-export-arcs-");
  const std::string dir = scratch.path;
  const Ran smoke = run(fmt::format("timeout 120 '{}' '{}' --smoke-arcs '{}/smoke' --worker '{}'",
                                    HV_XVFB, HV_WORKBENCH, dir, HV_WORKER));
  ASSERT_EQ(smoke.code, 0) << smoke.out;
  const double pi = std::numbers::pi;
  const std::vector<ArcPart> parts = {
      {"link",
       dir + "/smoke/link.hvpart",
       jobs::OperationKind::profile_v2,
       (740 + 75 * pi) * 5,
       {-10, -10, 0, 50, 10, 5},
       4,
       4,
       1,
       {{40, -10, 40, 10}, {0, 10, 0, -10}, {25, -3, 25, 3}, {15, 3, 15, -3}}},
      {"rounded_end",
       std::string(HV_SOURCE_DIR) + "/workbench/session/exports/testdata/rounded-end.hvpart",
       jobs::OperationKind::curve_prism,
       (800 + 50 * pi - 9 * pi) * 5,
       {0, -10, 0, 50, 10, 5},
       3,
       1,
       1,
       {{40, -10, 40, 10}}},
  };
  fs::create_directories(dir + "/out");
  std::vector<std::string> names;
  for (const ArcPart& part : parts) {
    SCOPED_TRACE(part.name);
    // The rebuild sends the operation kind the row names.
    {
      auto opened = part_files::open_part_file(part.path);
      ASSERT_TRUE(opened.has_value());
      session::Session s = session::testing::session_of(HV_WORKER);
      session::testing::settle(s);
      s.open_part(part_files::part_file_id(opened->file), part_files::part_file_revision(opened->file),
                  part_files::part_from_file(opened->file));
      session::testing::settle(s);
      auto source = export_source(s, "x");
      ASSERT_TRUE(source.has_value()) << source.error();
      EXPECT_EQ(source->operation.kind(), part.kind);
      EXPECT_NEAR(source->volume_mm3, part.volume_mm3, 1e-9 * part.volume_mm3);
    }
    for (const char* extension : {"step", "stl", "dxf"}) {
      const std::string out = fmt::format("{}/out/{}.{}", dir, part.name, extension);
      const Ran ran = export_run(fmt::format("--export '{}' '{}'", part.path, out));
      ASSERT_EQ(ran.code, 0) << ran.out;
      EXPECT_TRUE(ran.out.starts_with(fmt::format("exported {}: {} bytes, volume ", out,
                                                  fs::file_size(out))))
          << ran.out;
    }
    names.push_back(part.name);

    // STL: one closed part, no repairs, admesh's volume that of the mesh's own triangles.
    const std::string stl_path = fmt::format("{}/out/{}.stl", dir, part.name);
    const double own = expect_admesh_reads(stl_path);
    EXPECT_NEAR(own, part.volume_mm3, 1e-3 * part.volume_mm3);

    // DXF: clean for ezdxf's auditor, the profile's counts, its box, and every arc's ends as
    // ezdxf forms them within 1e-7 mm of the exact ones.
    const std::string dxf_path = fmt::format("{}/out/{}.dxf", dir, part.name);
    const Ran ezdxf = run(fmt::format("/usr/bin/python3 '{}/client/testdata/dxf_check.py' --arcs '{}'",
                                      HV_SOURCE_DIR, dxf_path));
    EXPECT_EQ(ezdxf.code, 0) << ezdxf.out;
    EXPECT_NE(ezdxf.out.find("audit errors 0 fixes 0\n"), std::string::npos) << ezdxf.out;
    EXPECT_EQ(step::internal::count_of(ezdxf.out, "LINE/0"), part.lines) << ezdxf.out;
    EXPECT_EQ(step::internal::count_of(ezdxf.out, "ARC/0"), part.arcs) << ezdxf.out;
    EXPECT_EQ(step::internal::count_of(ezdxf.out, "CIRCLE/0"), part.circles) << ezdxf.out;
    EXPECT_NE(ezdxf.out.find(fmt::format("extents {} {} {} {}\n", part.box[0], part.box[1],
                                         part.box[3], part.box[4])),
              std::string::npos)
        << ezdxf.out;
    std::vector<bool> matched(part.arc_ends.size(), false);
    std::istringstream lines(ezdxf.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("arc ")) continue;
      std::istringstream values(line.substr(4));
      std::array<double, 4> ends{};
      values >> ends[0] >> ends[1] >> ends[2] >> ends[3];
      const auto near = [&](const std::array<double, 4>& exact) {
        for (std::size_t i = 0; i < 4; ++i) {
          if (std::abs(ends[i] - exact[i]) > 1e-7) return false;
        }
        return true;
      };
      const auto found = std::ranges::find_if(part.arc_ends, near);
      ASSERT_NE(found, part.arc_ends.end()) << line;
      matched[static_cast<std::size_t>(found - part.arc_ends.begin())] = true;
    }
    EXPECT_EQ(std::ranges::count(matched, true), static_cast<std::ptrdiff_t>(matched.size()))
        << ezdxf.out;
  }

  // STEP: one valid solid of the exact volume and box, with and without shape healing.
  for (const Healing healing : {Healing::none, Healing::full}) {
    SCOPED_TRACE(healing == Healing::none ? "no shape healing" : "full shape healing");
    const step::internal::ReadResult r = step::internal::read_step_files(dir + "/out", names, healing);
    for (const ArcPart& part : parts) {
      SCOPED_TRACE(part.name);
      const std::string block = step::internal::block_of(r.output, part.name);
      ASSERT_FALSE(block.empty()) << r.output;
      EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
      const auto count = step::internal::value_after(block, "SOLID");
      const auto mass = step::internal::value_after(block, "Mass");
      const auto box = step::internal::bounds_of(block);
      ASSERT_TRUE(count && mass && box) << block;
      EXPECT_EQ(*count, 1) << block;
      EXPECT_NEAR(*mass, part.volume_mm3, 1e-6 * part.volume_mm3) << block;
      for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], part.box[i], 1e-6) << block;
    }
  }
}

TEST(ExportCommandLine, ExitCodesAndReplacing) {
  const platform::testing::ScratchFolder scratch("hv-export-cli-");
  const std::string part = std::string(HV_SOURCE_DIR) + "/tools/fuzz-seeds/part_file_fuzz/v1.json";
  const std::string out = scratch.at("box.stl");

  Ran ran = export_run(fmt::format("--export '{}' '{}'", part, out));
  ASSERT_EQ(ran.code, 0) << ran.out;
  EXPECT_EQ(ran.out, "exported " + out + ": 684 bytes, volume 8,000 mm³\n");
  const std::string first = read_file(out);

  // An existing file needs --replace.
  ran = export_run(fmt::format("--export '{}' '{}'", part, out));
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.out,
            "halvermoss-workbench: " + out + " already exists: give --replace to write over it.\n");
  std::ofstream(out) << "something else";
  ran = export_run(fmt::format("--export '{}' '{}' --replace", part, out));
  EXPECT_EQ(ran.code, 0) << ran.out;
  EXPECT_EQ(read_file(out), first);

  struct Row {
    const char* name;
    std::string arguments;
    int code;
    std::string first_line;
  };
  const std::string usage_head = "usage: halvermoss-workbench ";
  const std::vector<Row> rows = {
      {"relative part", fmt::format("--export part.json '{}'", scratch.at("a.step")), 2,
       "halvermoss-workbench: --export: part.json is not an absolute path"},
      // The runs add --worker, which is then taken for the output path.
      {"one path", fmt::format("--export '{}'", part), 2,
       "halvermoss-workbench: --export: --worker is not an absolute path"},
      {"unknown format", fmt::format("--export '{}' '{}'", part, scratch.at("a.obj")), 2,
       "halvermoss-workbench: --export: the output " + scratch.at("a.obj") +
           " must end with .step, .stp, .stl or .dxf"},
      {"replace alone", "--replace", 2, "halvermoss-workbench: --replace needs --export"},
      {"with a smoke run",
       fmt::format("--export '{}' '{}' --smoke-part '{}'", part, scratch.at("a.step"), scratch.path),
       2,
       "halvermoss-workbench: --export runs without a window: give it only with --worker, "
       "--worker-timeout-ms and --replace"},
      {"missing part", fmt::format("--export '{}' '{}'", scratch.at("none.json"), scratch.at("a.step")),
       1, "halvermoss-workbench: " + scratch.at("none.json") + " does not exist (it was moved or deleted)."},
      {"a folder as output", fmt::format("--export '{}' '{}/sub.dxf'", part, scratch.path), 1,
       "halvermoss-workbench: " + scratch.path + "/sub.dxf is a folder: give the name of a file inside it."},
  };
  fs::create_directory(scratch.path + "/sub.dxf");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ran = export_run(row.arguments);
    EXPECT_EQ(ran.code, row.code) << ran.out;
    const std::string first_line = ran.out.substr(0, ran.out.find('\n'));
    EXPECT_EQ(first_line, row.first_line) << ran.out;
    if (row.code == 2) {
      EXPECT_NE(ran.out.find("\n" + usage_head), std::string::npos) << ran.out;
    } else {
      EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << ran.out;
    }
    EXPECT_FALSE(fs::exists(scratch.at("a.step")));
  }
}

// A part whose files take a while: a 180 × 180 mm plate with 16 bores (the sampled circles stay within the budget).
std::string many_bores_part() {
  std::string entities =
      R"(    {"id": 1, "kind": "rectangle", "x_nm": 0, "y_nm": 0, "width_nm": 180000000, "height_nm": 180000000})";
  for (int k = 0; k < 16; ++k) {
    entities += fmt::format(
        ",\n    {{\"id\": {}, \"kind\": \"circle\", \"x_nm\": {}, \"y_nm\": {}, \"diameter_nm\": "
        "10000000}}",
        k + 2, 30000000 + 40000000 * (k % 4), 30000000 + 40000000 * (k / 4));
  }
  return "{\n  \"format\": \"halvermoss.io/part\",\n  \"version\": 2,\n  \"id\": \"D-k-001\",\n"
         "  \"revision\": 1,\n  \"last_entity\": 17,\n  \"entities\": [\n" +
         entities + "\n  ],\n  \"depth_nm\": 5000000\n}\n";
}

TEST(ExportCommandLine, AKilledExportLeavesTheTargetAbsentOrWhole) {
  const platform::testing::ScratchFolder scratch("hv-export-kill-");
  const std::string part = scratch.at("bores.hvpart");
  std::ofstream(part) << many_bores_part();
  fs::create_directory(scratch.at("out"));
  const std::string reference = scratch.at("reference.stl");
  Ran ran = export_run(fmt::format("--export '{}' '{}'", part, reference));
  ASSERT_EQ(ran.code, 0) << ran.out;
  const std::string whole = read_file(reference);
  ASSERT_GT(whole.size(), 400000u);
  const auto started = std::chrono::steady_clock::now();
  ran = export_run(fmt::format("--export '{}' '{}'", part, scratch.at("timed.stl")));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(ran.code, 0);

  const std::string target = scratch.at("out/part.stl");
  bool saw_absent = false;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      ::execl(HV_WORKBENCH, HV_WORKBENCH, "--export", part.c_str(), target.c_str(), "--worker",
              HV_WORKER, "--replace", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Spread over the run, the last rounds near its end where the file is written.
    std::this_thread::sleep_for(took * (round + 1) / 13);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (fs::exists(target)) {
      EXPECT_EQ(read_file(target), whole);
      fs::remove(target);
    } else {
      saw_absent = true;
    }
  }
  EXPECT_TRUE(saw_absent);
  // Whatever a kill left staged is removed by the next export into the folder (an empty one once
  // it is old enough to belong to no writer between its creation and its lock).
  std::this_thread::sleep_for(std::chrono::seconds(platform::kFreshSeconds + 1));
  ran = export_run(fmt::format("--export '{}' '{}'", part, target));
  ASSERT_EQ(ran.code, 0) << ran.out;
  EXPECT_EQ(read_file(target), whole);
  for (const auto& entry : fs::directory_iterator(scratch.at("out"))) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "part.stl" || name == ".part.stl.hv-lock") << name;
  }
}

}  // namespace
}  // namespace hv::exports
