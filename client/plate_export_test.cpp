// The plate export: the drawing against references written by hand from its group list, the
// built worker's plates exported by plate-export-sample and read back by ezdxf and admesh, the
// export in memory, and the refusals that build nothing.
#include "client/plate_export.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "client/stl_writer.hpp"
#include "client/testing/stl_readers.hpp"
#include "client/testing/worker_program.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/solids/plate_checks.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "curves/resolved_format.hpp"
#include "platform/check.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::client {
namespace {

using jobs::OperationKind;
using profiles::JobError;
using solids::Plate;

// Binary mode keeps the CR LF line ends that the byte comparisons rely on. A file that cannot be
// opened gives an empty string, not an error, so a missing file shows up as a size or content
// mismatch in the caller.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string reference(std::string_view name) {
  return read_file(std::string(HV_TEST_DATA) + "/" + std::string(name));
}

// `text` with `from` replaced by `to` exactly `times` times (a failed test otherwise).
std::string replaced(std::string text, std::string_view from, std::string_view to, int times) {
  int found = 0;
  // The search resumes after the text just put in, so `to` may itself contain `from` without being
  // found again. With a hit at 100 and a ten-character `to`, the next search begins at 110.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
    ++found;
  }
  EXPECT_EQ(found, times) << from;
  return text;
}

std::string stl_text(const std::vector<std::uint8_t>& stl) {
  return std::string(stl.begin(), stl.end());
}

// ---- The drawing ----------------------------------------------------------------------------

TEST(PlateDxf, MatchesTheHandWrittenReferences) {
  struct Row {
    const char* name;
    std::uint32_t width_nm, height_nm, hole_nm;
    const char* file;
    std::size_t bytes;
    const char* sha256;
  };
  const std::vector<Row> rows = {
      {"40 x 20 mm", 40000000, 20000000, 0, "plate_40x20.dxf", 3591,
       "bc475a0bacc559ad40f2317ebcdac40147899257a539af1f420bdaa66675a890"},
      {"with a 10 mm hole", 40000000, 20000000, 10000000, "plate_40x20_hole_10.dxf", 3724,
       "4098a24a431b1fb4499f4300a2b747bb1e4ffd61ed794d42428adc4fa15fdd9e"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string expected = reference(row.file);
    // The reference is the file its size and digest name (no line end rewritten on the way).
    ASSERT_EQ(expected.size(), row.bytes);
    EXPECT_EQ(solids::step_sha256_hex(expected), row.sha256);
    EXPECT_EQ(write_plate_dxf(row.width_nm, row.height_nm, row.hole_nm), expected);
  }
}

TEST(PlateDxf, LengthsAreExactWholeAndHalfNanometres) {
  // One nanometre more on the width and on the hole: the corners move in the sixth decimal, the
  // centre and the radius by half a nanometre in the seventh.
  std::string odd = reference("plate_40x20_hole_10.dxf");
  // Four places, since x = 40 is the end of the bottom side, both ends of the right side and the
  // start of the top side. The count also shows that the width stands nowhere else in this form.
  odd = replaced(odd, "40.0000000", "40.0000010", 4);
  // The centre lies at half the width, 40000001 / 2 = 20000000.5 nm. Group code 10 is part of the
  // pattern because the height is written as 20.0000000 too, under other codes, and must stay.
  odd = replaced(odd, " 10\r\n20.0000000\r\n", " 10\r\n20.0000005\r\n", 1);
  odd = replaced(odd, " 40\r\n5.0000000\r\n", " 40\r\n5.0000005\r\n", 1);
  EXPECT_EQ(write_plate_dxf(40000001, 20000000, 10000001), odd);

  // The largest sizes the drawing takes, and one nanometre, without wrapping.
  const std::string largest = write_plate_dxf(4294967295, 1, 4294967295);
  // 4294967295 is 2^32 - 1, the top of the 32-bit range. It reads 4294.9672950 mm, and its half,
  // used for the centre and the radius, 2147.4836475 mm. The height of 1 nm gives 0.0000010 and
  // the centre's y 0.0000005.
  for (const char* group :
       {" 11\r\n4294.9672950\r\n 21\r\n0.0000000\r\n", " 21\r\n0.0000010\r\n",
        "AcDbCircle\r\n 10\r\n2147.4836475\r\n 20\r\n0.0000005\r\n 30\r\n0.0\r\n 40\r\n"
        "2147.4836475\r\n  0\r\nENDSEC\r\n"}) {
    EXPECT_NE(largest.find(group), std::string::npos) << group;
  }
}

TEST(ProfileDxf, SharesThePlateLayoutAndDrawsLinesArcsAndCircles) {
  // The plate's own outline through the general writer: the same file but for the handles the
  // plate keeps for its bore.
  const std::vector<DxfEntity> outline = {
      DxfLine{{0, 0}, {80000000, 0}}, DxfLine{{80000000, 0}, {80000000, 40000000}},
      DxfLine{{80000000, 40000000}, {0, 40000000}}, DxfLine{{0, 40000000}, {0, 0}}};
  // Line coordinates count half nanometres: 80000000 of them make 40 mm, so the outline above is
  // the 40 x 20 mm plate. The edits below lower handles by one and leave the rest of the file
  // alone.
  std::string expected = reference("plate_40x20.dxf");
  expected = replaced(expected, "$HANDSEED\r\n  5\r\n1E\r\n", "$HANDSEED\r\n  5\r\n1D\r\n", 1);
  // The owner after code 330 is part of the pattern, so the seed just turned into 1D in the header
  // is not matched.
  expected = replaced(expected, "  5\r\n1D\r\n330\r\n1C\r\n", "  5\r\n1C\r\n330\r\n1B\r\n", 1);
  // Owner 0 tells this 1C from the one that the edit before has just made, which is followed by
  // owner 1B.
  expected = replaced(expected, "  5\r\n1C\r\n330\r\n0\r\n", "  5\r\n1B\r\n330\r\n0\r\n", 1);
  expected = replaced(expected, "350\r\n1D\r\n", "350\r\n1C\r\n", 1);
  EXPECT_EQ(write_profile_dxf(outline), expected);

  // A slot of two lines and two half circles about negative centres, and a circle: signs and
  // half nanometres exact, angles with seven decimals, read clean by ezdxf.
  const std::vector<DxfEntity> slot = {
      DxfLine{{-20000000, -10000000}, {20000000, -10000000}},
      DxfArc{{half_nm_decimal(20000000), half_nm_decimal(0)}, half_nm_decimal(10000000),
             DxfDecimal{2700000000, 7}, DxfDecimal{900000000, 7}},
      DxfLine{{20000000, 10000000}, {-20000000, 10000000}},
      DxfArc{{half_nm_decimal(-20000000), half_nm_decimal(0)}, half_nm_decimal(10000000),
             DxfDecimal{900000000, 7}, DxfDecimal{2700000000, 7}},
      dxf_circle({-3, 0}, 1000001),
  };
  // The slot's centres are 20000000 half nanometres from the origin, 10 mm, and its radius
  // 10000000 is 5 mm. An angle of 2700000000 with 7 decimals is 270 degrees. The circle's second
  // argument is a radius in half nanometres, the same number as its diameter in nanometres:
  // 1000001 gives 0.5000005 mm.
  const std::string text = write_profile_dxf(slot);
  // The first arc is second in the list and has handle 18. The fifth entity pushes the seed to 1E,
  // where four entities left it at 1D. The circle's centre at -3 half nanometres reads -0.0000015.
  for (const char* group :
       {" 10\r\n-10.0000000\r\n 20\r\n-5.0000000\r\n",
        "ARC\r\n  5\r\n18\r\n330\r\n11\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n100\r\nAcDbCircle\r\n 10\r\n"
        "10.0000000\r\n 20\r\n0.0000000\r\n 30\r\n0.0\r\n 40\r\n5.0000000\r\n100\r\nAcDbArc\r\n 50\r\n"
        "270.0000000\r\n 51\r\n90.0000000\r\n",
        " 10\r\n-0.0000015\r\n", " 40\r\n0.5000005\r\n", "$HANDSEED\r\n  5\r\n1E\r\n"}) {
    EXPECT_NE(text.find(group), std::string::npos) << group;
  }
  const platform::testing::ScratchFolder scratch("profile-dxf-");
  const std::string path = scratch.at("slot.dxf");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the Python script opens the file.
  std::ofstream(path, std::ios::binary) << text;
  // Unit code 4 is the millimetre. The extents are the centres at x = -10 and x = 10 mm widened by
  // the radius of 5 mm; the small circle near the origin lies inside them.
  EXPECT_EQ(
      testing::run_test_program("/usr/bin/python3", {HV_TEST_DATA "/dxf_check.py", path}, {},
                                std::chrono::seconds(60)),
      "version AC1015\ninsunits 4\naudit errors 0 fixes 0\nentities LINE/0 ARC/0 LINE/0 ARC/0 "
      "CIRCLE/0\nextents -15 -5 15 5\n");
}

TEST(ProfileDxf, AProfileIsItsOutlineThenItsHoles) {
  profiles::Profile profile;
  profile.outer = profiles::Polygon{{{0, 0}, {10, 0}, {0, 10}}, {"a", "b", "c"}};
  // The circle's last number goes to the drawing unchanged while its centre doubles from {2, 3} to
  // {4, 6}: a diameter in nanometres is already the radius in half nanometres.
  profile.holes = {profiles::Circle{"C", {2, 3}, 2}, profiles::Polygon{{{1, 1}, {2, 1}, {1, 2}}, {"d", "e", "f"}}};
  const std::vector<DxfEntity> expected = {
      DxfLine{{0, 0}, {20, 0}}, DxfLine{{20, 0}, {0, 20}}, DxfLine{{0, 20}, {0, 0}},
      dxf_circle({4, 6}, 2),
      DxfLine{{2, 2}, {4, 2}}, DxfLine{{4, 2}, {2, 4}}, DxfLine{{2, 4}, {2, 2}}};
  EXPECT_EQ(profile_dxf_entities(profile), expected);
}

// What a reader makes of a written decimal.
double read_decimal(const DxfDecimal& d) {
  return static_cast<double>(d.units) / std::pow(10.0, d.decimals);
}

// The end points a reader forms from an arc: centre + radius · (cos, sin) of each angle.
std::array<std::array<double, 2>, 2> read_arc_ends(const DxfArc& arc) {
  const double cx = read_decimal(arc.center[0]);
  const double cy = read_decimal(arc.center[1]);
  const double r = read_decimal(arc.radius);
  std::array<std::array<double, 2>, 2> out{};
  for (std::size_t k = 0; k < 2; ++k) {
    const double a = read_decimal(k == 0 ? arc.start_deg : arc.end_deg) * std::numbers::pi / 180;
    out[k] = {cx + r * std::cos(a), cy + r * std::sin(a)};
  }
  return out;
}

curves::ResolvedSpan span_at(std::string wall, std::int64_t x_twice, std::int64_t y_twice,
                             std::optional<curves::Support::Arc> arc = std::nullopt) {
  // A span carries its wall's name and its start point in half nanometres. It ends where the next
  // span starts, and the last one runs back to the first. Without an arc the support keeps its
  // default, which is drawn as a straight line.
  curves::ResolvedSpan span{std::move(wall), {x_twice, y_twice}, {}};
  if (arc) span.support.value = std::move(*arc);
  return span;
}

TEST(ProfileDxf, ArcEndsReadBackWithinATenthOfANanometre) {
  struct Row {
    const char* name;
    // A fraction held as text can name points between the half nanometres: 5000005 over 4 is
    // 1250001.25 nm.
    std::array<std::string, 3> center;  // x, y numerators and the denominator, in nm
    std::array<std::int64_t, 2> from_nm, to_nm;
    bool clockwise;
    std::uint8_t length_decimals, angle_decimals;
  };
  // An angle rounded to n decimals is off by up to half a unit, and the end point moves by that
  // angle times the radius. At 10 mm and 7 decimals this is about 9e-9 mm. At 98995 mm the same 7
  // decimals would give 9e-5 mm, far over the tolerance, and 11 bring it back to 9e-9. At 10^6 mm
  // it takes 12 to get there.
  const Row rows[] = {
      {"whole centre, whole radius", {"0", "0", "1"}, {10000000, 0}, {0, 10000000}, false, 7, 7},
      {"clockwise: drawn from its end", {"0", "0", "1"}, {10000000, 0}, {0, 10000000}, true, 7, 7},
      {"irrational radius of 99 m", {"0", "0", "1"}, {70000000000, 70000000000},
       {-70000000000, 70000000000}, false, 7, 11},
      {"largest radius, 10^6 mm", {"0", "0", "1"}, {600000000000, 800000000000},
       {-800000000000, 600000000000}, false, 7, 12},
      // The centre (5/4, 5/4) · 1000001 nm is off the 0.1 nm grid.
      {"centre off the grid", {"5000005", "5000005", "4"}, {3000003, 1000001},
       {1000001, 3000003}, false, 10, 7},
      {"negative denominator", {"-5000005", "-5000005", "-4"}, {3000003, 1000001},
       {1000001, 3000003}, true, 10, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    curves::Boundary boundary;
    boundary.outline = {
        span_at("A", 2 * row.from_nm[0], 2 * row.from_nm[1],
                curves::Support::Arc{{row.center[0], row.center[1]}, row.center[2], row.clockwise}),
        span_at("B", 2 * row.to_nm[0], 2 * row.to_nm[1])};
    const auto entities = boundary_dxf_entities(boundary);
    ASSERT_TRUE(entities.has_value()) << entities.error();
    ASSERT_EQ(entities->size(), 2u);
    const auto* arc = std::get_if<DxfArc>(&entities->front());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(std::get<DxfLine>(entities->back()),
              (DxfLine{{2 * row.to_nm[0], 2 * row.to_nm[1]}, {2 * row.from_nm[0], 2 * row.from_nm[1]}}));
    EXPECT_EQ(arc->radius.decimals, row.length_decimals);
    EXPECT_EQ(arc->start_deg.decimals, row.angle_decimals);
    // Counter-clockwise in the file: a clockwise span's end is the arc's start.
    auto from = row.from_nm, to = row.to_nm;
    // In the second row the span goes clockwise from (10, 0) to (0, 10) mm, three quarters of a
    // turn. The file's arc covers the same points but starts at 90 degrees, so the two ends are
    // exchanged before comparing.
    if (row.clockwise) std::swap(from, to);
    const auto ends = read_arc_ends(*arc);
    for (std::size_t k = 0; k < 2; ++k) {
      const auto& exact = k == 0 ? from : to;
      // The exact points are in nanometres, hence the division by 1e6; 1e-7 mm is a tenth of a
      // nanometre.
      EXPECT_NEAR(ends[k][0], static_cast<double>(exact[0]) / 1e6, 1e-7) << k;
      EXPECT_NEAR(ends[k][1], static_cast<double>(exact[1]) / 1e6, 1e-7) << k;
    }
  }

  // A ring of arcs about one centre is one circle; a centre that is not a number is refused.
  curves::Boundary circle;
  const curves::Support::Arc about{{"5000000", "0"}, "1", false};
  // The spans start at x = 8 mm and x = 2 mm and both turn about x = 5 mm, so the radius is 3 mm:
  // 6000000 half nanometres about 10000000.
  circle.outline = {span_at("C1", 16000000, 0, about), span_at("C2", 4000000, 0, about)};
  const auto drawn = boundary_dxf_entities(circle);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_EQ(*drawn, (std::vector<DxfEntity>{dxf_circle({10000000, 0}, 6000000)}));
  // The outline stays the good circle, so the refusal comes from the opening, and the message
  // names its wall H.
  circle.openings = {{span_at("H", 0, 0, curves::Support::Arc{{"1", "x"}, "1", false}),
                      span_at("H2", 2, 0)}};
  EXPECT_EQ(boundary_dxf_entities(circle).error(), "the centre of the arc H is not a point");
  circle.openings = {{span_at("H", 0, 0, curves::Support::Arc{{"1", "1"}, "0", false}),
                      span_at("H2", 2, 0)}};
  EXPECT_FALSE(boundary_dxf_entities(circle).has_value());
}

TEST(ProfileDxf, AVersion2SlotIsTwoSidesAndTwoHalfCircles) {
  const auto slot = [](profiles::Point2 a, profiles::Point2 b) {
    // The ends are the centres of the half circles, and 6000000 nm is the full width, so the
    // radius is 3 mm. The same number serves below as the radius in half nanometres.
    auto made = profiles::WireSlot::validate({profiles::End{"a", a, "ea"}, profiles::End{"b", b, "eb"}},
                                             {"s0", "s1"}, 6000000);
    EXPECT_TRUE(made.has_value());
    return *made;
  };
  const auto deg = [](std::int64_t d) { return DxfDecimal{d * 10000000, 7}; };
  const auto arc = [&](std::int64_t cx, std::int64_t cy, std::int64_t from, std::int64_t to) {
    return DxfArc{{half_nm_decimal(2 * cx), half_nm_decimal(2 * cy)}, half_nm_decimal(6000000),
                  deg(from), deg(to)};
  };
  profiles::ProfileV2 profile;
  // A horizontal slot given right end first, a vertical one below it as the opening.
  profile.outer = slot({25000000, 0}, {15000000, 0});
  profile.holes = {slot({0, -5000000}, {0, -15000000}),
                   profiles::Contour{profiles::Circle{"C", {1, 2}, 4}}};
  const std::vector<DxfEntity> expected = {
      DxfLine{{30000000, -6000000}, {50000000, -6000000}},
      arc(25000000, 0, 270, 90),
      DxfLine{{50000000, 6000000}, {30000000, 6000000}},
      arc(15000000, 0, 90, 270),
      DxfLine{{6000000, -30000000}, {6000000, -10000000}},
      arc(0, -5000000, 0, 180),
      DxfLine{{-6000000, -10000000}, {-6000000, -30000000}},
      arc(0, -15000000, 180, 0),
      dxf_circle({2, 4}, 4),
  };
  // A slot starts with the side that runs to its first end, followed by the half circle about that
  // end, the other side and the second half circle. For the outline that is y = -6000000 from x =
  // 30000000 to 50000000 half nanometres, then 270 to 90 degrees about x = 25 mm. The opening runs
  // counter-clockwise as well.
  EXPECT_EQ(profile_v2_dxf_entities(profile), expected);
}

// ---- The built worker's plates, exported and read back independently ------------------------

TEST(PlateExport, WorkerPlatesReadBackByEzdxfAndAdmesh) {
  // The bore's 128 segments cut 10 mm of an inscribed 128-gon of radius 5 mm.
  const double bored = 8000 - 10 * 64 * 25 * std::sin(2 * std::numbers::pi / 128);
  // The 128-gon cut leaves about 7214.92 cubic millimetres and a true cylinder would leave
  // 7214.60, so a tolerance of 0.02 tells the two apart.
  struct Row {
    const char* name;
    std::vector<std::string> hole;  // the sample's optional argument
    const char* reference;
    std::string entities;
    std::size_t facets;
    double volume, tolerance;
    std::string header;
    const char* bound;
  };
  // The facets can be counted. A box has 12. With the bore, the four sides keep 8, the wall of 128
  // segments has 256, and top and bottom each take 4 + 128 = 132 to fill the ring between
  // rectangle and polygon: 8 + 256 + 264 = 528. The bound without a bore is 22, not 0.
  const std::vector<Row> rows = {
      {"no hole",
       {},
       "plate_40x20.dxf",
       "LINE/0 LINE/0 LINE/0 LINE/0",
       12,
       8000,
       0.01,
       "halvermoss.io | mm | uncut",
       "22"},
      {"10 mm hole",
       {"10"},
       "plate_40x20_hole_10.dxf",
       "LINE/0 LINE/0 LINE/0 LINE/0 CIRCLE/0",
       528,
       bored,
       0.02,
       "halvermoss.io | mm | polygonal bore radial error <= 1549 nm",
       "1549"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A folder of its own: runs of this test in other build trees share the temporary folder.
    const platform::testing::ScratchFolder scratch("plate-export-");
    ASSERT_FALSE(scratch.path.empty());
    const std::filesystem::path folder = scratch.path;
    std::vector<std::string> arguments = {folder.string()};
    arguments.insert(arguments.end(), row.hole.begin(), row.hole.end());
    const std::string printed =
        testing::run_test_program(std::string(HV_BIN_DIR) + "/plate-export-sample", arguments);

    // The same plate is meshed again in this process, so the sample's printed digest is checked
    // against a mesh made here. The sizes must be the ones the sample uses; it is told just the
    // folder and the hole.
    Plate plate{40, 20, 10, std::nullopt};
    if (!row.hole.empty()) plate.hole = solids::Hole{10, false};
    const auto rebuilt = solids::run_plate_mesh(plate);
    ASSERT_TRUE(rebuilt.has_value());
    // The polygon's sides lie up to 5000000 · (1 - cos(π / 128)), about 1506 nm, inside the true
    // circle, which the printed bound of 1549 covers.
    EXPECT_EQ(printed, "digest " + solids::plate_mesh_digest(*rebuilt) + "\nhas_bore " +
                           (row.hole.empty() ? "0" : "1") + "\nbore_bound_nm " + row.bound + "\n");

    const std::string dxf_path = (folder / "plate.dxf").string();
    EXPECT_EQ(read_file(dxf_path), reference(row.reference));
    EXPECT_EQ(
        testing::run_test_program("/usr/bin/python3", {HV_TEST_DATA "/dxf_check.py", dxf_path}, {},
                                  std::chrono::seconds(60)),
        "version AC1015\ninsunits 4\naudit errors 0 fixes 0\nentities " + row.entities +
            "\nextents 0 0 40 20\n");

    const std::string stl_path = (folder / "plate.stl").string();
    const std::string stl = read_file(stl_path);
    // A binary STL is an 80-byte header, a 4-byte count and 50 bytes per triangle: 684 bytes for
    // 12 facets, 26484 for 528.
    ASSERT_EQ(stl.size(), 84 + 50 * row.facets);
    EXPECT_EQ(stl.substr(0, 80), row.header + std::string(80 - row.header.size(), '\0'));
    // admesh reads a file as text, and never ends, when no byte of 80..207 is above 127.
    const std::string report =
        testing::run_test_program("/usr/bin/admesh", {stl_path}, {}, std::chrono::seconds(20));
    EXPECT_EQ(testing::admesh_value(report, "Number of facets"), std::to_string(row.facets))
        << report;
    // The leading 0 keeps stod from throwing on an empty value: it reads as 0, fails the
    // comparison and prints the report. A minus sign after the 0 ends the number there, so a
    // negative volume fails as well.
    EXPECT_NEAR(std::stod("0" + testing::admesh_value(report, "Volume")), row.volume, row.tolerance)
        << report;
    EXPECT_EQ(testing::admesh_value(report, "Number of parts"), "1") << report;
    const std::vector<std::pair<const char*, const char*>> size = {
        {"Min X", "0.000000"},  {"Max X", "40.000000"}, {"Min Y", "0.000000"},
        {"Max Y", "20.000000"}, {"Min Z", "0.000000"},  {"Max Z", "10.000000"}};
    for (const auto& [label, value] : size) {
      EXPECT_EQ(testing::admesh_value(report, label), value) << label << "\n" << report;
    }
    testing::expect_admesh_no_repairs(report);
  }
}

// ---- In memory ------------------------------------------------------------------------------

jobs::Target target() { return {"w1", "exact-cpu", jobs::Backend::cpu}; }

jobs::Job job_of(jobs::Operation operation, std::uint64_t revision = 1) {
  auto job = jobs::build_job("part-1", revision, "R-" + std::to_string(revision), target(),
                             std::move(operation));
  HV_CHECK(job.has_value(), "the test job builds");
  return std::move(*job);
}

jobs::Job plate_job(const Plate& plate, std::uint64_t revision = 1) {
  return job_of(jobs::make_operation<OperationKind::plate_mesh>(plate), revision);
}

solids::Mesh plate_mesh(const Plate& plate) {
  auto mesh = solids::run_plate_mesh(plate);
  HV_CHECK(mesh.has_value(), "the test plate has a mesh");
  return std::move(*mesh);
}

// The worker's answer to `job`: the mesh the plate gives, or `output`.
WorkerResult answer(const jobs::Job& job, std::optional<jobs::Output> output = std::nullopt) {
  // The default output meshes the plate in the job, so the job must be of kind plate_mesh;
  // std::get throws for another kind. A caller with such a job passes the output itself.
  if (!output) {
    output = jobs::make_output<OperationKind::plate_mesh>(
        plate_mesh(std::get<static_cast<std::size_t>(OperationKind::plate_mesh)>(job.operation)));
  }
  return WorkerResult{jobs::Reply{job.stamp, std::move(*output)}, job.stamp};
}

TEST(PlateExport, BuildsTheFilesOfTheAcceptedMesh) {
  struct Row {
    const char* name;
    Plate plate;
    std::string dxf;
    std::uint32_t has_bore;
    std::uint64_t bore_bound_nm;
  };
  // The odd sizes, 40.000001 and 10.000001 mm, are doubles that must arrive as 40000001 and
  // 10000001 nm; a conversion that cut off instead of rounding could lose the last nanometre.
  const std::vector<Row> rows = {
      {"1 mm cube", {1, 1, 1, std::nullopt}, write_plate_dxf(1000000, 1000000, 0), 0, 22},
      // Kept in the record, not cut: drawn and meshed as a plate without a hole.
      {"suppressed hole",
       {40, 20, 10, solids::Hole{10, true}},
       reference("plate_40x20.dxf"),
       0,
       22},
      {"odd nanometres",
       {40.000001, 20, 10, solids::Hole{10.000001, false}},
       write_plate_dxf(40000001, 20000000, 10000001),
       1,
       1549},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const jobs::Job job = plate_job(row.plate);
    jobs::JobSlot slot("part-1");
    ASSERT_EQ(slot.submit(job), std::nullopt);
    const WorkerResult result = answer(job);
    const solids::Mesh& mesh = std::get<solids::Mesh>(
        std::get<jobs::Output>(std::get<jobs::Reply>(result.outcome).outcome));

    const auto exported = export_plate_mesh(job, result, slot);
    ASSERT_TRUE(exported.has_value()) << worker_error_display(exported.error());
    EXPECT_EQ(exported->mesh_digest, solids::plate_mesh_digest(mesh));
    EXPECT_EQ(exported->dxf, row.dxf);
    EXPECT_EQ(exported->stl, *write_binary_stl(mesh));
    EXPECT_EQ(exported->has_bore, row.has_bore);
    EXPECT_EQ(exported->bore_bound_nm, row.bore_bound_nm);
    // A successful export takes the job out of the slot, so a second export of the same result
    // would find no pending job.
    EXPECT_FALSE(slot.pending().has_value());
  }
  {
    SCOPED_TRACE("1 mm cube corners");
    const Plate cube{1, 1, 1, std::nullopt};
    const jobs::Job job = plate_job(cube);
    jobs::JobSlot slot("part-1");
    ASSERT_EQ(slot.submit(job), std::nullopt);
    const auto exported = export_plate_mesh(job, answer(job), slot);
    ASSERT_TRUE(exported.has_value());
    const std::string stl = stl_text(exported->stl);
    ASSERT_EQ(stl.size(), 84u + 12 * 50);
    // Every corner coordinate is 0 or 1,000,000,000 pm: 0.0f or 1.0f (00 00 80 3F).
    int ones = 0;
    for (std::size_t t = 0; t < 12; ++t) {
      for (std::size_t k = 0; k < 9; ++k) {
        // Record t begins at 84 + 50 · t. Its first 12 bytes are the normal and are skipped; then
        // come nine 4-byte floats, three per corner. For t = 1 and k = 2 the offset is 84 + 50 +
        // 12 + 8 = 154.
        const std::string value = stl.substr(84 + 50 * t + 12 + 4 * k, 4);
        // The length is given because the text starts with a zero byte, which would end a plain C
        // string at once.
        if (value == std::string("\x00\x00\x80\x3f", 4)) {
          ++ones;
        } else {
          EXPECT_EQ(value, std::string(4, '\0')) << "triangle " << t << " value " << k;
        }
      }
    }
    EXPECT_GT(ones, 0);
  }
}

TEST(PlateExport, RefusalsBuildNothing) {
  const Plate plate{40, 20, 10, solids::Hole{10, false}};
  struct Case {
    jobs::Job job;
    WorkerResult result;
    jobs::JobSlot slot{"part-1"};
  };
  const auto mismatch = WorkerError{WorkerErrorKind::mismatch};
  const std::string mismatch_text = "reply does not match the submitted job";
  // The result of another job: the run's stamp copy and the reply's stamp both changed.
  const auto restamp = [](std::function<void(jobs::Stamp&)> change) {
    // Reply and run still agree with each other, so the mismatch has to come from comparing them
    // with the job.
    return [change](Case& c) {
      change(c.result.submitted);
      std::get<jobs::Reply>(c.result.outcome).stamp = c.result.submitted;
    };
  };
  // The job as given to the export (and its result's stamps), changed after it was submitted.
  const auto rejob = [](std::function<void(jobs::Job&)> change) {
    // The stamps are copied again after the change, so they match the job and the refusal comes
    // from the check of the job itself. The slot still holds the job as submitted.
    return [change](Case& c) {
      change(c.job);
      c.result.submitted = c.job.stamp;
      std::get<jobs::Reply>(c.result.outcome).stamp = c.job.stamp;
    };
  };
  const auto another_kind = [](jobs::Operation operation) {
    // The export gets a job of another kind with a prism as its answer, while the plate mesh job
    // stays pending in the slot.
    return [operation](Case& c) {
      c.job = job_of(operation);
      c.result = answer(c.job, jobs::make_output<OperationKind::extrude>(
                                   jobs::Output::Prism{{40, 20, 10}, 8000}));
    };
  };
  struct Row {
    const char* name;
    std::function<void(Case&)> change;
    WorkerError error;
    std::string text;
    // The slot's pending job before the export is still pending after it.
    bool slot_unchanged;
  };
  // `slot_unchanged` shows where a refusal falls. Mismatched stamps, a stale result and a job that
  // fails its own checks leave the pending job alone. A run error, a failure from the worker and a
  // bad output use up the submitted job, and the slot is empty afterwards.
  const std::vector<Row> rows = {
      {"stamp version", restamp([](jobs::Stamp& s) { s.version = 2; }), mismatch, mismatch_text,
       true},
      {"stamp document", restamp([](jobs::Stamp& s) { s.document = "part-2"; }), mismatch,
       mismatch_text, true},
      {"stamp revision", restamp([](jobs::Stamp& s) { s.revision = 2; }), mismatch, mismatch_text,
       true},
      {"stamp request", restamp([](jobs::Stamp& s) { s.request = "R-9"; }), mismatch, mismatch_text,
       true},
      {"stamp worker", restamp([](jobs::Stamp& s) { s.target.worker = "w2"; }), mismatch,
       mismatch_text, true},
      {"stamp evaluator", restamp([](jobs::Stamp& s) { s.target.evaluator = "exact-gpu"; }),
       mismatch, mismatch_text, true},
      {"stamp backend", restamp([](jobs::Stamp& s) { s.target.backend = jobs::Backend::nvidia; }),
       mismatch, mismatch_text, true},
      {"stamp input digest", restamp([](jobs::Stamp& s) { s.input_sha256[0] ^= 1; }), mismatch,
       mismatch_text, true},
      {"an older job",
       [&](Case& c) { ASSERT_EQ(c.slot.submit(plate_job(plate, 2)), std::nullopt); },
       protocol_error(JobError::stale), "worker protocol error (Stale)", true},
      {"a run error for a retired job",
       [](Case& c) {
         // The job is retired first, so its own error no longer counts: the expected answer is
         // Stale, not the deadline.
         c.slot.finish(c.job.stamp);
         c.result.outcome = WorkerError{WorkerErrorKind::deadline};
       },
       protocol_error(JobError::stale), "worker protocol error (Stale)", true},
      {"a prism output",
       [](Case& c) {
         std::get<jobs::Reply>(c.result.outcome).outcome =
             jobs::make_output<OperationKind::extrude>(jobs::Output::Prism{{40, 20, 10}, 8000});
       },
       protocol_error(JobError::invalid_output), "worker protocol error (InvalidOutput)", false},
      {"a mesh 1 pm off the plate",
       [](Case& c) {
         auto& output = std::get<jobs::Output>(std::get<jobs::Reply>(c.result.outcome).outcome);
         // A shift of one picometre, a thousandth of a nanometre, is enough for a refusal, so the
         // output check works without a tolerance.
         std::get<solids::Mesh>(output).vertices_pm[3].y += 1;
       },
       protocol_error(JobError::invalid_output), "worker protocol error (InvalidOutput)", false},
      {"job version 2", rejob([](jobs::Job& j) { j.stamp.version = 2; }),
       protocol_error(JobError::version), "worker protocol error (Version)", true},
      {"job revision 0", rejob([](jobs::Job& j) { j.stamp.revision = 0; }),
       protocol_error(JobError::identity), "worker protocol error (Identity)", true},
      {"a plate 600 mm wide", rejob([](jobs::Job& j) {
         // The stamp keeps the digest of the 40 mm plate, yet the expected error is BaseBounds:
         // the sizes are checked ahead of the digest.
         std::get<static_cast<std::size_t>(OperationKind::plate_mesh)>(j.operation).width_mm = 600;
       }),
       protocol_error(JobError::base_bounds), "worker protocol error (BaseBounds)", true},
      {"job digest", rejob([](jobs::Job& j) { j.stamp.input_sha256[5] ^= 1; }),
       protocol_error(JobError::digest), "worker protocol error (Digest)", true},
      {"a plate job", another_kind(jobs::make_operation<OperationKind::plate>(plate)),
       protocol_error(JobError::unsupported), "worker protocol error (Unsupported)", true},
      {"an extrude job",
       another_kind(
           jobs::make_operation<OperationKind::extrude>(jobs::Operation::Extrude{40, 20, 10})),
       protocol_error(JobError::unsupported), "worker protocol error (Unsupported)", true},
      {"a run error", [](Case& c) { c.result.outcome = WorkerError{WorkerErrorKind::deadline}; },
       WorkerError{WorkerErrorKind::deadline}, "worker deadline exceeded", false},
      {"an exited worker",
       [](Case& c) {
         c.result.outcome = exited_error(platform::ExitStatus{false, 3});
       },
       exited_error(platform::ExitStatus{false, 3}), "worker stopped with exit code: 3", false},
      {"a failure the worker answered",
       [](Case& c) { std::get<jobs::Reply>(c.result.outcome).outcome = JobError::hole_cut; },
       protocol_error(JobError::hole_cut), "worker protocol error (HoleCut)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Case c{plate_job(plate), {}, jobs::JobSlot("part-1")};
    c.result = answer(c.job);
    ASSERT_EQ(c.slot.submit(c.job), std::nullopt);
    // The order counts: the answer is made from the good job, the good job is submitted, and then
    // the row spoils it. `before` is read last because some rows change the slot as well.
    row.change(c);
    const std::optional<jobs::Job> before = c.slot.pending();

    const auto exported = export_plate_mesh(c.job, c.result, c.slot);
    ASSERT_FALSE(exported.has_value());
    EXPECT_EQ(exported.error(), row.error);
    EXPECT_EQ(worker_error_display(exported.error()), row.text);
    if (row.slot_unchanged) {
      EXPECT_EQ(c.slot.pending(), before);
    } else {
      EXPECT_FALSE(c.slot.pending().has_value());
    }
  }
}

}  // namespace
}  // namespace hv::client
