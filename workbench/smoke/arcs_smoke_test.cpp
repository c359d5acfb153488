/*
 * Runs the workbench as a child process in its arcs smoke mode and checks its standard output
 * twice. The test first compares all seven lines with expected text, leaving open the ends that
 * vary from run to run. It then writes three of those lines to a scratch file and pipes them into
 * a Python script that recomputes area and volume from the geometry alone. A last call feeds that
 * script a figure that is slightly wrong, to show that it can fail.
 */
#include "workbench/smoke/arcs_smoke.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/testing/scratch_files.hpp"

namespace hv::smoke {
namespace {

using Ran = platform::testing::CommandRun;
using platform::testing::run_command;

// Splits at each newline and drops the newline itself. Empty lines inside the text are kept, but a
// final newline adds no entry: "a\nb\n" gives two lines, "a\n\nb" gives three and an empty text
// gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// The reference, worked out apart from the workbench: the link's section from its geometry in
// exact fractions, π only as the certified enclosure [3.14159265358979, 3.14159265358980]. Each
// printed area and volume must lie between the ends of its enclosure rounded to the printed
// decimals. Prints "ok" per checked line, or what disagrees.
constexpr const char* kReference = R"PY(
import re, sys
from fractions import Fraction as F
PI_LO, PI_HI = F("3.14159265358979"), F("3.14159265358980")
DEPTH = F(5)

def section(r):
    # (rational, pi) of the stadium of two ends R r, 40 apart, less the bore Ø8 and the slot
    # 6 wide with centres 10 apart.
    stadium = (F(40) * 2 * r, r * r)
    bore = (F(0), F(4) ** 2)
    slot = (F(10) * 6, F(3) ** 2)
    return (stadium[0] - bore[0] - slot[0], stadium[1] - bore[1] - slot[1])

def rounded(v, decimals):
    q = F(1, 10 ** decimals)
    return (v / q + F(1, 2)).__floor__() * q

def check(printed, exact, scale):
    text = printed.replace(",", "")
    decimals = len(text.split(".")[1]) if "." in text else 0
    a, b = exact
    lo, hi = (a + b * PI_LO) * scale, (a + b * PI_HI) * scale
    return rounded(lo, decimals) <= F(text) <= rounded(hi, decimals)

pattern = re.compile(r"area ([0-9,.]+) mm² .*, volume ([0-9,.]+) mm³")
for line, radius in zip(sys.stdin.read().splitlines(), sys.argv[1:]):
    m = pattern.search(line)
    if not m:
        print("no figures: " + line)
        continue
    exact = section(F(radius))
    area_ok = check(m.group(1), exact, F(1))
    volume_ok = check(m.group(2), exact, DEPTH)
    print("ok" if area_ok and volume_ok else "disagrees: " + line)
)PY";

// The program itself under a display of its own: its report, and every printed area and
// volume against the reference.
TEST(ArcsSmoke, TheProgramPrintsTheExactAreaAndVolume) {
  platform::testing::ScratchFolder folder{"hv-arcs-smoke-"};
  const std::string dir = folder.path + "/arcs";
  // Error output is thrown away so that stray messages cannot change the line count below. On a
  // hang, timeout ends the command with a nonzero code, which the next check catches.
  const Ran ran = run_command(fmt::format("timeout 120 '{}' '{}' --smoke-arcs '{}' --worker '{}' 2>/dev/null",
                                  HV_XVFB, HV_WORKBENCH, dir, HV_WORKER));
  ASSERT_EQ(ran.code, 0) << ran.out;
  std::vector<std::string> lines = lines_of(ran.out);
  // This has to be an ASSERT, because the code below indexes up to lines[6] and must not run with
  // fewer lines.
  ASSERT_EQ(lines.size(), 7u) << ran.out;
  EXPECT_EQ(lines[0], "smoke-arcs: files in " + dir);
  // Area for R10: 40 · 20 − 60 = 740, and 100 − 16 − 9 = 75 parts of π. Five millimetres deep,
  // that makes 3700 + 375π.
  const std::string link = "smoke: link R10/R10, bore Ø8, slot 6 mm, extruded 5 mm: area 975.619449 mm² "
                           "(740 + 75π mm²), volume 4,878.097245 mm³ (3700 + 375π mm³) at revision ";
  EXPECT_TRUE(lines[1].starts_with(link)) << lines[1];
  // With R12 the same sum gives 960 − 60 = 900 and 144 − 25 = 119 parts of π.
  EXPECT_TRUE(lines[2].starts_with("smoke: radius D24 set to 12 mm: area 1,273.849526 mm² (900 + "
                                   "119π mm²), volume 6,369.247629 mm³ (4500 + 595π mm³) at "
                                   "revision "))
      << lines[2];
  EXPECT_TRUE(lines[3].starts_with("smoke: undo: area 975.619449 mm² (740 + 75π mm²), volume "
                                   "4,878.097245 mm³ (3700 + 375π mm³) at revision "))
      << lines[3];
  EXPECT_TRUE(lines[4].starts_with("smoke: saved " + dir + "/link.hvpart as version 4 ("))
      << lines[4];
  EXPECT_TRUE(lines[5].starts_with("smoke: reopened: area 975.619449 mm² (740 + 75π mm²), volume "
                                   "4,878.097245 mm³ (3700 + 375π mm³) at revision "))
      << lines[5];
  EXPECT_TRUE(lines[6].starts_with("smoke: PASS after ")) << lines[6];

  const std::string figures = folder.path + "/figures.txt";
  {
    FILE* out = std::fopen(figures.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (std::size_t i = 1; i <= 3; ++i) std::fprintf(out, "%s\n", lines[i].c_str());
    // Closing flushes the text to disk before the child process opens the file.
    std::fclose(out);
  }
  const std::string script = folder.path + "/reference.py";
  {
    FILE* out = std::fopen(script.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(kReference, out);
    std::fclose(out);
  }
  const Ran reference = run_command(fmt::format("python3 '{}' 10 12 10 < '{}' 2>&1", script, figures));
  ASSERT_EQ(reference.code, 0) << reference.out;
  // The script stops at the shorter of its two inputs, so the full text is compared to prove that
  // three lines were really checked.
  EXPECT_EQ(reference.out, "ok\nok\nok\n");
  // The reference tells a figure off by one in its last decimal.
  const Ran doctored =
      run_command(fmt::format("echo 'x: area 975.619450 mm² (y), volume 4,878.097245 mm³' | python3 '{}' 10 2>&1",
                      script));
  // The volume fed in is right, so only the area, 975.619450 instead of 975.619449, can cause the
  // disagreement.
  EXPECT_TRUE(doctored.out.starts_with("disagrees: ")) << doctored.out;
}

}  // namespace
}  // namespace hv::smoke
