// The golden records of two mixed sections: every interval end of their measurements, written
// once in hexadecimal; the first is also checked against an independent mpmath evaluation. Any
// change that would alter a measurement digest fails here. After a reviewed, intended change,
// rerun with HV_BLESS=1 to rewrite the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "curves/prism.hpp"
#include "curves/testing/test_rings.hpp"

namespace hv::curves {
namespace {

using internal::about;
using internal::region_of;
using internal::ring;

constexpr const char* kGoldenFile = HV_TEST_DATA "/prism_mixed_section.txt";
constexpr const char* kHalfGridGoldenFile = HV_TEST_DATA "/prism_half_grid_section.txt";
constexpr std::uint64_t kDepth = 25;

std::string hex(const mpz_class& v) {
  return v < 0 ? "-0x" + mpz_class(-v).get_str(16) : "0x" + v.get_str(16);
}

// A sector of radius 901 (two lines and a 59.96 degree arc) with a band of width 100 about the
// arc of radius 500 from (480, 140) to (300, 400), 36.87 degrees.
PrismMeasurement mixed_section() {
  const Region sector = region_of({ring({{{0, 0}}, {{901, 0}, about({0, 0})}, {{451, 780}}})});
  const EdgeSpec::Arc spec{"slot-arc",
                           {"slot-s", {480, 140}},
                           {"slot-e", {300, 400}},
                           {ArcShape::Center{{0, 0}, false}}};
  const auto arc = resolve_curve_edge(spec);
  EXPECT_TRUE(arc.has_value());
  const auto band = build_band(*arc, 100, "slot");
  EXPECT_TRUE(band.has_value());
  const auto m = measure_prism_sections(sector, kDepth, 1, std::span(&*band, 1));
  EXPECT_TRUE(m.has_value());
  return *m;
}

// On the half-nanometre grid: a rectangle capped by a half circle (one exact run), a clockwise
// 59.96 degree sector opening and a counter-clockwise opening of two half circles about
// (10001/4, 4001/4) nm; cut by a fully exact quarter band and by a clockwise quarter band whose
// radius, √(25/2), is irrational.
PrismMeasurement half_grid_section() {
  const Region region = region_of(
      {ring({{{0, 0}}, {{8000, 0}}, {{8000, 4000}, about({8000, 8000})}, {{0, 4000}}}),
       ring({{{1000, 1000}}, {{1451, 1780}, about({2000, 2000}, true)}, {{1901, 1000}}}, "h"),
       ring({{{5004, 2000}, about({10001, 4001})}, {{4997, 2001}, about({10001, 4001})}}, "c")});
  const auto band = [](const char* name, Pair64 start, Pair64 end, Pair64 twice_center,
                       bool clockwise, std::uint64_t width) {
    const std::string prefix(name);
    const EdgeSpec::Arc spec{prefix + "-arc",
                             {prefix + "-s", start},
                             {prefix + "-e", end},
                             {ArcShape::Center{twice_center, clockwise}}};
    const auto arc = resolve_curve_edge(spec);
    EXPECT_TRUE(arc.has_value());
    auto built = build_band(*arc, width, name);
    EXPECT_TRUE(built.has_value());
    return *built;
  };
  const std::vector<Band> bands = {
      band("q", {1300, 1000}, {1000, 1300}, {2000, 2000}, false, 40),
      band("i", {3004, 1500}, {3000, 1497}, {6001, 3001}, true, 2),
  };
  const auto m = measure_prism_sections(region, 7, 2, bands);
  EXPECT_TRUE(m.has_value());
  return *m;
}

// One line per value: its key and its hexadecimal value (or text).
std::vector<std::pair<std::string, std::string>> golden_lines(const PrismMeasurement& m) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto interval = [&](const std::string& key, const ExactInterval& v) {
    out.emplace_back(key + ".lo", hex(v.lo));
    out.emplace_back(key + ".hi", hex(v.hi));
  };
  for (std::size_t i = 0; i < m.walls.size(); ++i) {
    const std::string key = "walls." + std::to_string(i);
    out.emplace_back(key + ".wall", m.walls[i].wall);
    out.emplace_back(key + ".ring", std::to_string(m.walls[i].ring));
    interval(key + ".length", m.walls[i].length);
    interval(key + ".face_area", m.walls[i].face_area);
  }
  interval("perimeter", m.perimeter);
  out.emplace_back("exact_area.rational", hex(m.exact_area.rational));
  out.emplace_back("exact_area.pi_coefficient", hex(m.exact_area.pi_coefficient));
  out.emplace_back("exact_area.denominator", hex(m.exact_area.denominator));
  if (m.exact_area.residual) {
    interval("exact_area.residual", *m.exact_area.residual);
  } else {
    out.emplace_back("exact_area.residual", "none");
  }
  interval("area", m.area);
  interval("surface", m.surface);
  interval("volume", m.volume);
  out.emplace_back("depth_nm", std::to_string(m.depth_nm));
  return out;
}

std::string golden_text(const PrismMeasurement& m, const std::string& function) {
  std::string text = "# Every interval end of the measurement of " + function +
                     " in prism_golden_test.cpp.\n"
                     "# Rewrite only after review: HV_BLESS=1 curves_test "
                     "--gtest_filter='PrismGolden.*'\n";
  for (const auto& [key, value] : golden_lines(m)) text += key + " " + value + "\n";
  return text;
}

// Compares the record with its golden file line by line, or rewrites the file under HV_BLESS.
void expect_golden(const PrismMeasurement& m, const std::string& function, const char* file) {
  const std::string actual = golden_text(m, function);
  if (std::getenv("HV_BLESS") != nullptr) {
    std::ofstream(file) << actual;
    GTEST_SKIP() << "rewrote " << file;
  }
  std::ifstream in(file);
  ASSERT_TRUE(in.good()) << "missing " << file;
  std::stringstream expected;
  expected << in.rdbuf();
  std::istringstream want(expected.str()), got(actual);
  std::string want_line, got_line;
  for (int line = 1; std::getline(want, want_line); ++line) {
    ASSERT_TRUE(std::getline(got, got_line)) << "line " << line << " missing: " << want_line;
    ASSERT_EQ(got_line, want_line) << "line " << line;
  }
  EXPECT_FALSE(std::getline(got, got_line)) << "extra line: " << got_line;
}

TEST(PrismGolden, EveryIntervalEndIsPinned) {
  expect_golden(mixed_section(), "the mixed section", kGoldenFile);
}

TEST(PrismGolden, HalfGridSectionIsPinned) {
  expect_golden(half_grid_section(), "half_grid_section()", kHalfGridGoldenFile);
}

// The golden values enclose the true quantities, evaluated by mpmath at high precision from the
// geometry alone: the record is right, not only unchanged.
TEST(PrismGolden, EnclosesTheTrueValues) {
  const PrismMeasurement m = mixed_section();
  // ts: the sector's sweep; tb: the band's sweep; d: the depth.
  const std::vector<std::pair<std::string, std::string>> truth = {
      {"walls.0.length", "901"},
      {"walls.1.length", "901 * ts"},
      {"walls.2.length", "901"},
      {"walls.3.length", "550 * tb"},
      {"walls.4.length", "50 * pi"},
      {"walls.5.length", "450 * tb"},
      {"walls.6.length", "50 * pi"},
      {"perimeter", "1802 + 901 * ts + 1000 * tb + 100 * pi"},
      {"exact_area.residual", "(901**2 * ts - 702780) / 2 - 50000 * tb"},
      {"area", "901**2 * ts / 2 - 50000 * tb - 2500 * pi"},
      {"surface",
       "901**2 * ts - 100000 * tb - 5000 * pi + d * (1802 + 901 * ts + 1000 * tb + "
       "100 * pi)"},
      {"volume", "d * (901**2 * ts / 2 - 50000 * tb - 2500 * pi)"},
  };
  std::string program =
      "from mpmath import mp, mpf, acos, pi\n"
      "mp.prec = 1600\n"
      "ts = acos(mpf(451) / 901)\n"
      "tb = acos(mpf(4) / 5)\n"
      "d = " +
      std::to_string(kDepth) +
      "\n"
      "bad = []\n"
      "def check(key, lo, hi, v):\n"
      "    s = v * mpf(2) ** 384\n"
      "    if not (lo <= s <= hi and hi - lo < 2 ** 352): bad.append(key)\n";
  const auto find = [&](const std::string& key) {
    for (const auto& [k, v] : golden_lines(m)) {
      if (k == key) return v;
    }
    ADD_FAILURE() << "no key " << key;
    return std::string("0");
  };
  for (const auto& [key, expression] : truth) {
    program += "check('" + key + "', " + find(key + ".lo") + ", " + find(key + ".hi") + ", " +
               expression + ")\n";
    if (key.starts_with("walls.")) {
      const std::string face = key.substr(0, key.size() - 6) + "face_area";
      program += "check('" + face + "', " + find(face + ".lo") + ", " + find(face + ".hi") +
                 ", d * (" + expression + "))\n";
    }
  }
  program += "print('ok' if not bad else ' '.join(bad))\n";
  const std::string script = ::testing::TempDir() + "prism_golden_check.py";
  std::ofstream(script) << program;
  FILE* pipe = popen(("/usr/bin/python3 " + script).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  EXPECT_EQ(out, "ok\n");
  EXPECT_EQ(m.exact_area.rational, 351390);
  EXPECT_EQ(m.exact_area.pi_coefficient, -2500);
  EXPECT_EQ(m.exact_area.denominator, 1);
  EXPECT_EQ(m.walls[3].wall, "slot-arc");
  EXPECT_EQ(m.walls[4].wall, "slot-e");
  EXPECT_EQ(m.walls[5].wall, "slot");
  EXPECT_EQ(m.walls[6].wall, "slot-s");
  EXPECT_EQ(m.walls[6].ring, 1u);
}

}  // namespace
}  // namespace hv::curves
