/*
 * Checks the version 4 text form with one part, a link with arcs and a slot, whose record is built
 * here and whose text comes from a seed file. The first test compares the two in both directions,
 * opens and saves the text again, and repeats the round trip without the optional parts. The
 * second edits the seed text row by row and expects a given refusal. Record, seed file and the
 * numbers in the refusals must therefore change together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/part_files/part_file_v23.hpp"
#include "workbench/session/part_files/testing/file_testing.hpp"

namespace hv::part_files {
namespace {

using namespace hv::sketch;

constexpr std::int64_t kMm = 1'000'000;
// The same factor, unsigned, for diameters, widths, radii and the depth; coordinates use `kMm`
// because they can be negative.
constexpr std::uint64_t kUMm = 1'000'000;

// The link: R10 ends about P1 (0, 0) and P2 (40, 0) joined by the tangent lines L7 and L8, the
// bore C9 concentric with the left end, the slot S14 6 mm wide between P10 and P11, the right
// end's radius, P1 on the origin and level with P2; 5 mm deep. P1, P2, P10 and P11 are used only
// by arcs and the slot.
PartFileV23 link_part() {
  PartSketch s;
  // P3 to P6 lie 10 mm above and below the two centres, so each arc starts and ends equally far
  // from its centre. P10 and P11 share y = 0, as a slot has to run horizontally or vertically.
  s.entities = {{1, Point{{0, 0}}},
                {2, Point{{40 * kMm, 0}}},
                {3, Point{{0, 10 * kMm}}},
                {4, Point{{40 * kMm, 10 * kMm}}},
                {5, Point{{40 * kMm, -10 * kMm}}},
                {6, Point{{0, -10 * kMm}}},
                {7, Line{3, 4}},
                {8, Line{5, 6}},
                {9, Circle{{0, 0}, 8 * kUMm}},
                {10, Point{{15 * kMm, 0}}},
                {11, Point{{25 * kMm, 0}}}};
  // An arc lists its centre, start and end: A12 runs about P2 from P5 to P4, A13 about P1 from P3
  // to P6. Curves continue the entities' numbering and may not reuse an entity's number.
  s.curves = {{12, Arc{2, 5, 4}}, {13, Arc{1, 3, 6}}, {14, Slot{10, 11, 6 * kUMm}}};
  // A tangent needs a line and an arc that share an end: L7 meets A12 at P4, and L8 meets A13 at
  // P6. The coincidence belongs to this list although it names only points.
  s.curve_relations = {{15, Tangent{7, 12}},
                       {16, Tangent{8, 13}},
                       {17, Radius{12, 10 * kUMm}},
                       {18, Concentric{13, 9}},
                       {20, Coincident{PointRef::point(1), PointRef::origin()}}};
  // ID 19 falls between the 18 and 20 of the other list. Creation order therefore holds within
  // each list, while all of them draw on one counter.
  s.relations = {{19, Horizontal{PointRef::point(1), PointRef::point(2)}}};
  s.last_id = 20;
  return {"D-s1-004", 9, {s, PartExtrusion{5 * kUMm}}};
}

std::string seed_text() { return internal::seed_file("v4.json"); }

// The link is written as the seed's exact bytes, read back to the same part, and saved again as
// version 4 with the same bytes.
TEST(PartFileFormats, VersionFourRoundTripOfTheLink) {
  const std::string golden = seed_text();
  EXPECT_EQ(write_part_file_v4(link_part()), golden);
  const auto read = read_part_file_v4(golden);
  ASSERT_TRUE(read.has_value()) << part_file_v23_error_text(read.error());
  EXPECT_EQ(*read, link_part());

  // The summary's 6 relations are the five curve relations plus the horizontal one; the points are
  // not mentioned.
  internal::expect_opens_and_saves_again(
      golden, 4, link_part(),
      "version 4: 2 lines, 1 circle, 2 arcs, 1 slot, 6 relations, depth 5 mm");

  // Without an extrusion and without the plain relation the file is still version 4.
  PartFileV23 bare = link_part();
  bare.content.extrusion.reset();
  // This leaves a gap at ID 19 with the counter still at 20, which the reader accepts.
  bare.content.sketch.relations.clear();
  const std::string bare_text = write_part_file_v4(bare);
  // An empty relation list is still written as [], whereas a missing extrusion drops its key
  // altogether.
  EXPECT_NE(bare_text.find("  \"relations\": [],\n"), std::string::npos) << bare_text;
  EXPECT_EQ(bare_text.find("depth_nm"), std::string::npos);
  const auto bare_read = read_part_file_v4(bare_text);
  ASSERT_TRUE(bare_read.has_value()) << part_file_v23_error_text(bare_read.error());
  EXPECT_EQ(*bare_read, bare);
}

TEST(PartFileRefusals, VersionFour) {
  const std::string link = seed_text();
  const std::string sketch = "its sketch is not consistent: ";
  // Prefix of the refusals that come from the stored-sketch check. Those rows must keep the exact
  // written form, because version 4 compares the bytes first.
  const std::string curves_block = internal::list_from(link, "[\n    {\"id\": 12");
  // The first ID in the search text picks the right list, since all four open alike.
  const std::string curve_relations_block = internal::list_from(link, "[\n    {\"id\": 15");
  const std::vector<internal::Refusal> rows = {
      {"no arcs, slots or curve relations",
       curves_block + ",\n  \"curve_relations\": " + curve_relations_block,
       "[],\n  \"curve_relations\": []",
       "it is version 4 without arcs, slots or their relations; such a part is written as "
       "version 1, 2 or 3"},
      {"no curve_relations key", "\"curve_relations\": " + curve_relations_block + ",\n", "",
       "it is not a valid version 4 part file (missing field `curve_relations` at line 29 column "
       "1)"},
      {"curves as an object", "\"curves\": [", "\"curves\": {}, \"x\": [",
       "it is not a valid version 4 part file (invalid type: map, expected a list of at most 2114 "
       "curves at line 23 column 12)"},
      {"an unknown curve kind", "\"kind\": \"slot\"", "\"kind\": \"spline\"",
       "curve 3 has the unknown kind \"spline\""},
      {"an arc with a width", "\"start\": 5, \"end\": 4}",
       "\"start\": 5, \"end\": 4, \"width_nm\": 1}",
       "curve 1 does not have exactly the fields of an arc"},
      {"a slot without its width", ", \"width_nm\": 6000000", "",
       "curve 3 does not have exactly the fields of a slot"},
      {"an unknown curve relation kind", "\"kind\": \"concentric\"", "\"kind\": \"equal\"",
       "curve relation 4 has the unknown kind \"equal\""},
      {"a tangent with a radius", "\"line\": 7, \"arc\": 12}",
       "\"line\": 7, \"arc\": 12, \"radius_nm\": 1}",
       "curve relation 1 does not have exactly the fields of a tangent relation"},
      {"a coincidence naming no point", "\"a\": \"P1\", \"b\": \"origin\"",
       "\"a\": \"P1\", \"b\": \"Q1\"",
       "curve relation 5 names \"Q1\", which is not a point name (P3, C5.center, R4.sw, R4.se, "
       "R4.ne, R4.nw or origin)"},
      {"a plain relation naming no point", "\"b\": \"P2\"", "\"b\": \"L7\"",
       "relation 1 names \"L7\", which is not a point name (P3, C5.center, R4.sw, R4.se, R4.ne, "
       "R4.nw or origin)"},
      {"a point on nothing", "\"end1\": 11", "\"end1\": 2", sketch + "point 11 is not on any line"},
      {"a curve numbered like an entity", "{\"id\": 12, \"kind\": \"arc\"",
       "{\"id\": 11, \"kind\": \"arc\"",
       sketch + "curve number 11 is zero, repeated, out of creation order, above the counter or "
                "an entity's number"},
      {"a relation numbered like a curve", "{\"id\": 20, \"kind\": \"coincident\"",
       "{\"id\": 14, \"kind\": \"coincident\"",
       sketch + "relation number 14 is zero, repeated, out of creation order, above the counter "
                "or an entity's number"},
      {"an arc ending on a line", "\"start\": 5, \"end\": 4", "\"start\": 5, \"end\": 7",
       sketch + "arc 12 refers to 7, which is not a point"},
      {"an arc ending where it starts", "\"start\": 5, \"end\": 4", "\"start\": 5, \"end\": 5",
       sketch + "arc 12 uses the same point twice"},
      {"a slot narrower than 0.02 mm", "\"width_nm\": 6000000", "\"width_nm\": 19999",
       sketch + "slot 14 has a width below 0.02 mm or above 2,000,000 mm"},
      {"a slot on a slant", "\"x_nm\": 25000000, \"y_nm\": 0", "\"x_nm\": 25000000, \"y_nm\": 1",
       sketch + "slot 14 runs neither horizontally nor vertically"},
      {"a tangent to a slot", "\"line\": 7, \"arc\": 12", "\"line\": 7, \"arc\": 14",
       sketch + "tangent 15 does not join a line and an arc at one end they share"},
      {"a concentric pair with a line", "\"second\": 9", "\"second\": 7",
       sketch + "concentric 18 does not join two different arcs or circles"},
      {"a radius of a slot", "\"arc\": 12, \"radius_nm\"", "\"arc\": 14, \"radius_nm\"",
       sketch + "radius 17 names no arc or lies outside 0.01 mm to 1,000,000 mm"},
      {"a radius that does not hold", "\"radius_nm\": 10000000", "\"radius_nm\": 12000000",
       sketch + "D17 does not hold for the stored positions: they are off by 2 mm"},
      {"a coincidence that does not hold", "\"a\": \"P1\", \"b\": \"origin\"",
       "\"a\": \"P2\", \"b\": \"origin\"",
       sketch + "D20 does not hold for the stored positions: they are off by 40 mm"},
      {"an arc off its circle", "{\"id\": 3, \"kind\": \"point\", \"x_nm\": 0, \"y_nm\": 10000000}",
       "{\"id\": 3, \"kind\": \"point\", \"x_nm\": 0, \"y_nm\": 11000000}",
       sketch + "its arcs and slots do not solve (A13 cannot be drawn: its end is not as far from "
                "its centre as its start)"},
      {"an extra space", "\"end0\": 10", "\"end0\":  10",
       "it is not in the exact form this version writes (spacing, key order, number form or "
       "trailing bytes differ)"},
      {"version 3 with curves", "\"version\": 4", "\"version\": 3",
       "it is not a valid version 3 part file (unknown field `curves`, expected one of `format`, "
       "`version`, `id`, `revision`, `last_entity`, `entities`, `relations`, `depth_nm` at line 23 "
       "column 10)"},
  };
  internal::expect_refused(link, rows);
}

}  // namespace
}  // namespace hv::part_files
