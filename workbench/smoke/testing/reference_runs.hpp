// Pieces the tests of the solid smoke runs share: the rows their exact-reference scripts print,
// a script run with one line changed, the worker program's answer to one operation, a STEP file
// read back as one valid solid, and the program's own smoke run with its report checked by the
// reference script.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "compute/jobs/job.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::smoke::testing {

using Ran = platform::testing::CommandRun;
using platform::testing::run_command;

inline std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, at)) parts.push_back(part);
  return parts;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// "29,913.672618" as a number.
inline double decimal_value(std::string decimal) {
  std::erase(decimal, ',');
  return std::stod(decimal);
}

// The rows of four fields "a|b|c|d" that the reference script prints; its other lines are
// passed over. The script must exit 0.
inline std::vector<std::array<std::string, 4>> reference_rows(const std::string& script) {
  const Ran ran = run_command(fmt::format("python3 '{}' 2>&1", script));
  EXPECT_EQ(ran.code, 0) << ran.out;
  std::vector<std::array<std::string, 4>> rows;
  for (const std::string& line : split(ran.out, '\n')) {
    const std::vector<std::string> f = split(line, '|');
    if (f.size() == 4) rows.push_back({f[0], f[1], f[2], f[3]});
  }
  return rows;
}

// The reference script with `from` replaced by `to`, written to `path` and run with the modules
// beside the script (exact_volumes.py): its exit code and output. A `from` the script does not
// hold is a failure of the test itself.
inline Ran run_changed_script(const std::string& script, const std::string& path,
                              std::string_view from, std::string_view to) {
  std::string changed = read_text(script);
  const std::size_t at = changed.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "the script holds no " << from;
    return {};
  }
  changed.replace(at, from.size(), to);
  write_text(path, changed);
  return run_command(fmt::format("PYTHONPATH='{}' python3 '{}' 2>&1",
                                 std::filesystem::path(script).parent_path().string(), path));
}

// The worker program's answer to the operation: its example job run as one request, the files
// in `folder`.
inline Ran run_worker_job(const std::string& folder, const jobs::Operation& operation) {
  write_text(folder + "/operation.json", jobs::write_operation(operation));
  return run_command(
      fmt::format("'{0}' w1 example cpu < '{1}/operation.json' > '{1}/job.json' && "
                  "'{0}' w1 run < '{1}/job.json' 2>&1",
                  HV_WORKER, folder));
}

// The STEP file `dir`/NAME.step read without any shape processing: one valid solid of the
// volume (a B-rep volume integration, so to a relative 1e-6) in the box (x, y, z low, then
// high). Prints the volume the reader found.
inline void expect_one_solid_step(const std::string& dir, const std::string& name,
                                  double volume_mm3, const std::array<double, 6>& bounds) {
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
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], bounds[i], 1e-6) << block;
  std::printf("%s: STEP volume %.9f mm³, relative difference %.3g\n", name.c_str(), *mass,
              (*mass - volume_mm3) / volume_mm3);
}

// The program's smoke run `option` ("--smoke-features") under a display of its own, writing
// into `dir`: its exit code and report.
inline Ran run_smoke_program(std::string_view option, const std::string& dir) {
  return run_command(fmt::format("timeout 120 '{}' '{}' {} '{}' --worker '{}' 2>/dev/null", HV_XVFB,
                                 HV_WORKBENCH, option, dir, HV_WORKER));
}

// The report written to `path` and checked by the reference script: its exit code and output.
inline Ran check_report(const std::string& script, const std::string& path,
                        const std::string& report) {
  write_text(path, report);
  return run_command(fmt::format("python3 '{}' '{}' 2>&1", script, path));
}

// The headless export of a saved part file to `target`: its exit code and output.
inline Ran export_part(const std::string& part, const std::string& target) {
  return run_command(fmt::format("env -u DISPLAY '{}' --export '{}' '{}' --worker '{}' 2>&1",
                                 HV_WORKBENCH, part, target, HV_WORKER));
}

}  // namespace hv::smoke::testing
