/*
 * Checks the text that the prism writer emits in two ways: by exact entity numbers and strings,
 * and by handing files to an external CAD reader. The first group parses the text into a map from
 * entity number to body, then looks entities up at positions computed from the writer's order:
 * ring walls, opening floors, bottom cap, top cap, tail. Adding or reordering a single entity in
 * the writer therefore shifts the expected numbers in several tests. The reader test writes every
 * fixture to a temporary directory and compares validity, face count and volume; it is skipped
 * where the reader is not installed.
 */
#include "compute/step/step_prism.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compute/step/testing/step_reader_testing.hpp"
#include "compute/step/testing/step_testing.hpp"
#include "platform/this_process.hpp"

namespace hv::step {
namespace {

using internal::block_of;
using internal::count_of;
using internal::entities_of;
using internal::kReader;
using internal::lines_of;
using internal::ReadResult;
using internal::value_after;
using solids::internal::kMm;

// Sixty-four hex digits, the length of a SHA-256 digest. The parentheses matter: with braces the
// string would hold just the two characters with codes 64 and 'a'.
const std::string kDigest(64, 'a');

TEST(StepPrism, RectangleNumbersEveryEntityAndEndsWithTheTail) {
  const internal::PrismFixture f = internal::rectangle_fixture();
  const std::string text = write_plain_prism_step(f.prism, kDigest);
  const std::vector<std::string> lines = lines_of(text);
  // The time stamp in the expected header is a constant; a clock value here would break the byte
  // comparison of two writes further down.
  const std::vector<std::string> header{
      "ISO-10303-21;",
      "HEADER;",
      "FILE_DESCRIPTION(('halvermoss input sha256 " + kDigest + "'),'2;1');",
      "FILE_NAME('part.step','1970-01-01T00:00:00',(''),(''),'halvermoss','halvermoss','');",
      "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));",
      "ENDSEC;",
      "DATA;",
  };
  // Seven header lines plus the two closing ones, so that lines[7] and lines[size - 2] below
  // exist.
  ASSERT_GE(lines.size(), header.size() + 2);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), header);
  EXPECT_EQ(lines[7].substr(0, 5), "#1 = ");
  EXPECT_EQ(lines[lines.size() - 2], "ENDSEC;");
  EXPECT_EQ(lines.back(), "END-ISO-10303-21;");
  EXPECT_TRUE(text.ends_with("END-ISO-10303-21;\n"));

  const auto entities = entities_of(text);
  // Four line spans at 30 make 120; each cap adds 4 oriented edges, a loop, a bound and 6 for
  // placement, plane and face, so 24 for both; the tail adds 22: 120 + 24 + 22 = 166. With first
  // number 1 and last 166, the numbering has no gaps.
  ASSERT_EQ(entities.size(), 166u);
  EXPECT_EQ(entities.begin()->first, 1u);
  EXPECT_EQ(entities.rbegin()->first, 166u);
  EXPECT_EQ(entities.at(166), "SHAPE_DEFINITION_REPRESENTATION(#165,#156);");
  EXPECT_EQ(count_of(text, "ADVANCED_FACE('side"), 4u);
  EXPECT_EQ(count_of(text, "ADVANCED_FACE('cap:bottom'"), 1u);
  EXPECT_EQ(count_of(text, "ADVANCED_FACE('cap:top'"), 1u);
  // The top cap is the last face; its plane's placement sits at z = 10 mm.
  EXPECT_EQ(entities.at(139), "CARTESIAN_POINT('',(0.,0.,10.));");
  EXPECT_EQ(entities.at(140), "DIRECTION('',(0.,0.,1.));");
  EXPECT_EQ(entities.at(143), "PLANE('',#142);");
  EXPECT_EQ(entities.at(144).substr(0, 24), "ADVANCED_FACE('cap:top',");
  // All vertical edges are written before the first face: 4 at 8 entities fill #1 to #32. Each
  // wall then takes 22 and ends with its face, giving 54, 76, 98 and 120, and each cap takes 12,
  // giving 132 and 144.
  EXPECT_EQ(entities.at(145), "CLOSED_SHELL('',(#54,#76,#98,#120,#132,#144));");
}

TEST(StepPrism, BlindOpeningFromTheTopWallsFromItsFloorAndFacesUp) {
  internal::PrismFixture f = internal::square_with("blind", OpeningKind::blind, true, 2 * kMm);
  const std::string text = write_plain_prism_step(f.prism, kDigest);
  const auto entities = entities_of(text);
  // The opening's two cylinders come first (5 entities each), then its first vertical edge: its
  // two points at 2 mm and 5 mm.
  const std::uint64_t first = 4 * 30 + 2 * 5 + 1;
  // An opening cut from the top passes its floor as the lower height, so the lower point of the
  // edge lies at 2 mm and not at 0.
  EXPECT_EQ(entities.at(first), "CARTESIAN_POINT('',(6.,5.,2.));");
  EXPECT_EQ(entities.at(first + 1), "CARTESIAN_POINT('',(6.,5.,5.));");
  // Two cylinder walls of clockwise arcs.
  EXPECT_EQ(count_of(text, "CYLINDRICAL_SURFACE("), 2u);
  EXPECT_EQ(count_of(text, "ADVANCED_FACE('hole',"), 2u);
  // The floor: face-up placement at 2 mm, its ring walked backwards. The opening took 58 per arc
  // span, a SURFACE_CURVE on each of its two vertical edges and the shared parametric context.
  const std::uint64_t floor_face = 4 * 30 + 2 * 58 + 2 + 1 + (2 + 2) + 6;
  const std::string& face = entities.at(floor_face);
  EXPECT_EQ(face.substr(0, 21), "ADVANCED_FACE('floor:");
  EXPECT_EQ(face.substr(0, 26), "ADVANCED_FACE('floor:bore'");
  EXPECT_EQ(entities.at(floor_face - 5), "CARTESIAN_POINT('',(0.,0.,2.));");
  EXPECT_EQ(entities.at(floor_face - 4), "DIRECTION('',(0.,0.,1.));");
  EXPECT_EQ(entities.at(floor_face - 6).substr(0, 21), "FACE_OUTER_BOUND('',#");
  // Entities 240 to 243 are two oriented edges, the loop and the bound, and this is the first of
  // them. The ring runs clockwise seen from above, while the outer bound of a face looking up must
  // run counter-clockwise, hence the reversed flag.
  EXPECT_NE(entities.at(floor_face - 9).find(".F."), std::string::npos);
  // The bottom cap holds the outline alone, the top cap the outline and the opening.
  const std::uint64_t bottom_cap = floor_face + (4 + 2) + 6;
  EXPECT_EQ(entities.at(bottom_cap).substr(0, 27), "ADVANCED_FACE('cap:bottom',");
  // One reference is the bound and the other the plane; each further ring adds one, which gives 3
  // for the top cap.
  EXPECT_EQ(count_of(entities.at(bottom_cap), "#"), 2u);
  const std::uint64_t top_cap = bottom_cap + (4 + 2) + (2 + 2) + 6;
  EXPECT_EQ(entities.at(top_cap).substr(0, 24), "ADVANCED_FACE('cap:top',");
  EXPECT_EQ(count_of(entities.at(top_cap), "#"), 3u);
}

// The two fixtures are built separately and each call creates its own StepWriter, so entity
// numbers restart and no state carries over from the first text.
TEST(StepPrism, SameSolidTwiceIsByteIdentical) {
  const internal::PrismFixture a = internal::rounded_square_fixture();
  const internal::PrismFixture b = internal::rounded_square_fixture();
  EXPECT_EQ(write_plain_prism_step(a.prism, kDigest), write_plain_prism_step(b.prism, kDigest));
}

TEST(StepPrism, TextsInsideStepStringsAreEscaped) {
  internal::PrismFixture f = internal::square_with("blind", OpeningKind::blind, true, 2 * kMm);
  f.prism.outline[1].wall = "it's";
  f.prism.outline[2].wall = "back\\slash";
  f.prism.openings[0].id = "a'b";
  const std::string hex = "0123456789abcdef";
  // The digest goes through the same escaping as names do, so a quote in it is doubled instead of
  // ending the header string.
  const std::string text = write_plain_prism_step(f.prism, "d'" + hex);
  EXPECT_NE(text.find("ADVANCED_FACE('it''s',"), std::string::npos);
  // In the C++ literal this is two backslashes in the text, for the single one in the wall name.
  EXPECT_NE(text.find("ADVANCED_FACE('back\\\\slash',"), std::string::npos);
  EXPECT_NE(text.find("ADVANCED_FACE('floor:a''b',"), std::string::npos);
  EXPECT_NE(text.find("'halvermoss input sha256 d''" + hex + "'"), std::string::npos);
  // Identifiers and hex digits pass unchanged.
  EXPECT_NE(text.find("ADVANCED_FACE('side0',"), std::string::npos);
  EXPECT_NE(text.find("ADVANCED_FACE('side3',"), std::string::npos);
  EXPECT_EQ(lines_of(write_plain_prism_step(f.prism, hex))[2],
            "FILE_DESCRIPTION(('halvermoss input sha256 " + hex + "'),'2;1');");
}

TEST(StepPrism, EntityCountsFollowTheSpans) {
  // 30 per span and 28 more per arc span (its cylinder's parameter lines on its two arcs and
  // two vertical edges) for each ring, one SURFACE_CURVE per vertical edge beside an arc, one
  // parametric context when there is an arc; the floors, the caps and 22 tail.
  for (internal::PrismFixture& f : internal::reader_fixtures()) {
    SCOPED_TRACE(f.name);
    std::uint64_t expected = 22;
    bool arcs = false;
    const auto ring_count = [&arcs](const Ring& ring) {
      std::uint64_t n = 0;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const bool arc = ring[i].arc.has_value();
        arcs |= arc;
        n += 30 + (arc ? 28 : 0);
        // The vertical edge at a span's start is shared with the span before it, so one arc on
        // either side is enough, and two arcs still add one SURFACE_CURVE. A ring of two arcs
        // gives 2 * 58 + 2 = 118. An empty pilot never enters the loop, so the modulo by its size
        // is not evaluated.
        if (arc || ring[(i + ring.size() - 1) % ring.size()].arc) ++n;
      }
      return n;
    };
    expected += ring_count(f.prism.outline);
    // A ring bounding a planar face costs one oriented edge per span, plus the loop and the bound.
    std::uint64_t bottom = f.prism.outline.size() + 2;
    std::uint64_t top = f.prism.outline.size() + 2;
    for (const StepOpening& o : f.prism.openings) {
      expected += ring_count(o.ring) + ring_count(o.pilot);
      const std::uint64_t ring = o.ring.size() + 2;
      const std::uint64_t pilot = o.pilot.empty() ? 0 : o.pilot.size() + 2;
      if (o.kind == OpeningKind::through) {
        bottom += ring;
        top += ring;
        continue;
      }
      // The floor is bounded by the ring and, in a counterbore, by the pilot as well; the 6 are
      // its placement, plane and face. The ring also bounds the cap it opens at, and the pilot the
      // opposite cap.
      expected += ring + pilot + 6;
      (o.open_top ? top : bottom) += ring;
      (o.open_top ? bottom : top) += pilot;
    }
    expected += bottom + 6 + top + 6 + (arcs ? 1 : 0);
    const auto entities = entities_of(write_plain_prism_step(f.prism, kDigest));
    EXPECT_EQ(entities.size(), expected);
    EXPECT_EQ(entities.rbegin()->first, expected);
  }
}

TEST(StepPrism, ExtraHolesKeepTheirTenDecimalsAndTruncateLinePoints) {
  // The rectangle has no openings, so the hole's walls directly follow the outline's 120 entities.
  internal::PrismFixture f = internal::rectangle_fixture();
  // A clockwise triangle in e10 units whose points are not multiples of 5000.
  const profiles::Point2 a{50000007 * 1000LL, 20000003 * 1000LL};
  // The LL factor makes the product 64 bits wide; 50000007 * 1000 does not fit a 32-bit int. The
  // order a, b, c goes up, then down to the right, which is clockwise as holes must be.
  const profiles::Point2 b{50000007 * 1000LL, 60000001 * 1000LL};
  const profiles::Point2 c{90000009 * 1000LL, 20000003 * 1000LL};
  const Ring hole{
      {a, b, "h0", std::nullopt}, {b, c, "h1", std::nullopt}, {c, a, "h2", std::nullopt}};
  const std::vector<E10Ring> holes{{hole}};
  const auto entities = entities_of(write_prism_step(f.prism, kDigest, holes));
  const std::uint64_t first = 4 * 30 + 1;
  EXPECT_EQ(entities.at(first), "CARTESIAN_POINT('',(5.0000007,2.0000003,0.));");
  // The first line span's bottom edge starts at the truncated half-nm point.
  const std::uint64_t line_point = first + 3 * 8;
  // Three vertical edges of 8 entities come first. In x, 50000007000 / 5000 = 10000001.4 is cut to
  // 10000001 half-nm, or 5.0000005 mm; in y, 4000000.6 is cut to 4000000, or 2 mm.
  EXPECT_EQ(entities.at(line_point), "CARTESIAN_POINT('',(5.0000005,2.,0.));");
}

// --- the independent reader ---

TEST(StepPrismReader, FixturesReadBackAsValidSolidsOfTheirVolume) {
  if (!std::filesystem::exists(kReader)) {
    GTEST_SKIP() << "occt-draw not installed: STEP fixtures not read";
  }
  // The process id keeps test processes running at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("step_reader_" + std::to_string(platform::process_id()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<internal::PrismFixture> fixtures = internal::reader_fixtures();
  for (const internal::PrismFixture& f : fixtures) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the reader opens it.
    std::ofstream(dir / (f.name + ".step")) << write_plain_prism_step(f.prism, kDigest);
  }
  // The slot with one end's wall turned inside out: healing repairs it, the unhealed read must
  // not.
  {
    const internal::PrismFixture slot = internal::slot_fixture();
    std::string text = write_plain_prism_step(slot.prism, kDigest);
    const std::size_t at = text.find("ADVANCED_FACE('end1',");
    ASSERT_NE(at, std::string::npos);
    // The bound list closes with a parenthesis followed by a comma, so the first ");" after the
    // name ends the entity, and the three characters before it are the sense flag.
    const std::size_t end = text.find(");", at);
    ASSERT_EQ(text.substr(end - 3, 3), ".T.");
    text.replace(end - 3, 3, ".F.");
    std::ofstream(dir / "inside_out.step") << text;
  }
  std::vector<std::string> names;
  for (const internal::PrismFixture& f : fixtures) names.push_back(f.name);
  names.push_back("inside_out");
  using internal::Healing;
  for (const Healing healing : {Healing::full, Healing::pcurves_only, Healing::none}) {
    SCOPED_TRACE(healing == Healing::full           ? "with shape healing"
                 : healing == Healing::pcurves_only ? "with parameter curves added"
                                                    : "without shape processing");
    const ReadResult r = internal::read_step_files(dir, names, healing);
    for (const internal::PrismFixture& f : fixtures) {
      SCOPED_TRACE(f.name);
      const std::string block = block_of(r.output, f.name);
      ASSERT_FALSE(block.empty()) << r.output;
      EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
      const std::optional<double> solids = value_after(block, "SOLID");
      const std::optional<double> faces = value_after(block, "FACE");
      const std::optional<double> mass = value_after(block, "Mass");
      // Returns from the test when a value is missing, so the dereferences below never touch an
      // empty optional.
      ASSERT_TRUE(solids && faces && mass) << block;
      EXPECT_EQ(*solids, 1) << block;
      EXPECT_EQ(*faces, static_cast<double>(f.faces)) << block;
      EXPECT_NEAR(*mass, f.volume_mm3, 1e-6 * f.volume_mm3) << block;
    }
    const std::string inside_out = block_of(r.output, "inside_out");
    ASSERT_FALSE(inside_out.empty()) << r.output;
    // Valid exactly when healing is full. The two weaker modes must reject this file, which shows
    // that their verdict on the fixtures can tell a wrongly oriented wall from a correct one.
    EXPECT_EQ(inside_out.find("This shape seems to be valid") != std::string::npos,
              healing == Healing::full)
        << inside_out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hv::step
