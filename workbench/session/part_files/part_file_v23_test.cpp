/*
 * Checks the version 2 and version 3 part file functions against three golden texts, each paired
 * with the record it must decode to. The golden test compares text and record in both directions;
 * the refusal tests edit a golden text and compare the reader's error, by its whole sentence or by
 * its kind. The fixtures build on each other: `related()` starts from `four_kinds()`, and the
 * relation list tests start from `kRelated`. A change to a golden text therefore also touches the
 * search strings of the edits and the line and column numbers in the expected sentences.
 */
#include "workbench/session/part_files/part_file_v23.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

#include "workbench/session/part_files/testing/file_testing.hpp"

namespace hv::part_files {
namespace {

using namespace hv::sketch;
using internal::replaced;

// Nanometres in a millimetre, signed so that coordinates can lie below zero: -5 * kMm is stored
// and written as -5000000.
constexpr std::int64_t kMm = 1'000'000;

// Without entities the list is written as [] on one line, and without an extrusion the "depth_nm"
// key is missing rather than null. The text ends in a closing brace and one line feed, so an
// insertion at size() - 2 lands inside the object and one at size() - 1 lands just after it.
const std::string kEmpty =
    "{\n"
    "  \"format\": \"halvermoss.io/part\",\n"
    "  \"version\": 2,\n"
    "  \"id\": \"D-s1-002\",\n"
    "  \"revision\": 0,\n"
    "  \"last_entity\": 0,\n"
    "  \"entities\": []\n"
    "}\n";

// P1, P2, L3 between them, R4 and C5, with Boss-Extrude1.
PartFileV23 four_kinds() {
  PartSketch s;
  // Both points must be used, here by L3, because the stored-sketch check refuses a point that is
  // on no line. The "a loose point" row breaks just this by starting L3 at P2, which leaves P1
  // unused.
  s.entities = {{1, Point{{-5 * kMm, 0}}},
                {2, Point{{5 * kMm, 0}}},
                {3, Line{1, 2}},
                {4, Rectangle{{0, 10 * kMm}, {40'000'000}, {20'000'000}}},
                {5, Circle{{-20 * kMm, -20 * kMm}, 6'000'000}}};
  // The counter, written as "last_entity", equals the highest ID in use. Whoever adds an entity or
  // a relation to this fixture has to raise it too, as `related()` does.
  s.last_id = 5;
  return {"D-s1-003", 7, {s, PartExtrusion{10'000'000}}};
}

// The depth line stands after the entity list, and only because the record has an extrusion. Each
// entity line carries just the fields of its own kind, in a fixed order that the exact-form
// comparison relies on.
const std::string kFourKinds =
    "{\n"
    "  \"format\": \"halvermoss.io/part\",\n"
    "  \"version\": 2,\n"
    "  \"id\": \"D-s1-003\",\n"
    "  \"revision\": 7,\n"
    "  \"last_entity\": 5,\n"
    "  \"entities\": [\n"
    "    {\"id\": 1, \"kind\": \"point\", \"x_nm\": -5000000, \"y_nm\": 0},\n"
    "    {\"id\": 2, \"kind\": \"point\", \"x_nm\": 5000000, \"y_nm\": 0},\n"
    "    {\"id\": 3, \"kind\": \"line\", \"start\": 1, \"end\": 2},\n"
    "    {\"id\": 4, \"kind\": \"rectangle\", \"x_nm\": 0, \"y_nm\": 10000000, \"width_nm\": "
    "40000000, \"height_nm\": 20000000},\n"
    "    {\"id\": 5, \"kind\": \"circle\", \"x_nm\": -20000000, \"y_nm\": -20000000, "
    "\"diameter_nm\": 6000000}\n"
    "  ],\n"
    "  \"depth_nm\": 10000000\n"
    "}\n";

// Four kinds plus a fixed, a vertical and a distance_x relation, without the extrusion.
PartFileV23 related() {
  PartFileV23 f = four_kinds();
  // With no extrusion the text ends right after the relation list, without a "depth_nm" line.
  f.content.extrusion.reset();
  // Relations continue the entities' numbering, so the first one is 6. The stored positions
  // already satisfy them: P1 and the centre of C5 share x = -5 mm for the vertical one, and from
  // R4.sw at x = 0 to P2 at x = 5 mm is the offset of 5 mm.
  f.content.sketch.relations = {
      {6, Fixed{PointRef::origin(), Axis::x}},
      {7, Vertical{PointRef::point(1), PointRef::center(5)}},
      {8, Distance{Axis::x, PointRef::corner_of(4, WhichCorner::sw), PointRef::point(2), 5 * kMm}}};
  // Index 4 is C5. `four_kinds()` puts its centre at x = -20 mm, where the vertical relation with
  // P1 at x = -5 mm would not hold, so it moves to x = -5 mm.
  f.content.sketch.entities[4].shape = Circle{{-5 * kMm, -20 * kMm}, 6'000'000};
  f.content.sketch.last_id = 8;
  return f;
}

const std::string kRelated =
    "{\n"
    "  \"format\": \"halvermoss.io/part\",\n"
    "  \"version\": 3,\n"
    "  \"id\": \"D-s1-003\",\n"
    "  \"revision\": 7,\n"
    "  \"last_entity\": 8,\n"
    "  \"entities\": [\n"
    "    {\"id\": 1, \"kind\": \"point\", \"x_nm\": -5000000, \"y_nm\": 0},\n"
    "    {\"id\": 2, \"kind\": \"point\", \"x_nm\": 5000000, \"y_nm\": 0},\n"
    "    {\"id\": 3, \"kind\": \"line\", \"start\": 1, \"end\": 2},\n"
    "    {\"id\": 4, \"kind\": \"rectangle\", \"x_nm\": 0, \"y_nm\": 10000000, \"width_nm\": "
    "40000000, \"height_nm\": 20000000},\n"
    "    {\"id\": 5, \"kind\": \"circle\", \"x_nm\": -5000000, \"y_nm\": -20000000, "
    "\"diameter_nm\": 6000000}\n"
    "  ],\n"
    "  \"relations\": [\n"
    "    {\"id\": 6, \"kind\": \"fixed\", \"point\": \"origin\", \"axis\": \"x\"},\n"
    "    {\"id\": 7, \"kind\": \"vertical\", \"a\": \"P1\", \"b\": \"C5.center\"},\n"
    "    {\"id\": 8, \"kind\": \"distance_x\", \"from\": \"R4.sw\", \"to\": \"P2\", "
    "\"offset_nm\": 5000000}\n"
    "  ]\n"
    "}\n";

// `kRelated` with its relation list given as `value`.
std::string with_relation_list(std::string_view value) {
  // The search text includes the ID 6 because the entity list opens with the same bracket, line
  // feed and indent; the ID is what tells the two lists apart.
  return replaced(kRelated, internal::list_from(kRelated, "[\n    {\"id\": 6"), value);
}

TEST(PartFileFormats, VersionsTwoAndThreeGolden) {
  const PartFileV23 empty{"D-s1-002", 0, {}};
  // Writing and reading are each compared with a fixed value instead of being chained, so that
  // matching mistakes in writer and reader cannot cancel out.
  EXPECT_EQ(write_part_file_v2(empty), kEmpty);
  EXPECT_EQ(read_part_file_v2(kEmpty), empty);
  EXPECT_EQ(write_part_file_v2(four_kinds()), kFourKinds);
  const auto four = read_part_file_v2(kFourKinds);
  // Stops the test on a refusal, since dereferencing an `expected` without a value is undefined,
  // and prints the reason.
  ASSERT_TRUE(four.has_value()) << part_file_v23_error_text(four.error());
  EXPECT_EQ(*four, four_kinds());
  EXPECT_EQ(write_part_file_v3(related()), kRelated);
  const auto rel = read_part_file_v3(kRelated);
  ASSERT_TRUE(rel.has_value()) << part_file_v23_error_text(rel.error());
  EXPECT_EQ(*rel, related());
}

TEST(PartFileRefusals, VersionsTwoAndThree) {
  struct Row {
    const char* name;
    int version;
    std::string text;
    std::string expected;
  };
  const std::string not_exact =
      "it is not in the exact form this version writes (spacing, key order, number form or "
      "trailing bytes differ)";
  std::string many_kinds = kEmpty;
  // Adds 2115 occurrences of "kind" before the closing brace, one above the limit; `kEmpty` itself
  // holds none. The result is no longer valid JSON, so the expected sentence also shows that the
  // count comes before the decoding.
  many_kinds.insert(many_kinds.size() - 2, " ");
  for (int i = 0; i < 2115; ++i) many_kinds.insert(many_kinds.size() - 2, "\"kind\"");
  std::string large = kEmpty + std::string(kMaxPartFileV23Bytes, ' ');
  // 2115 entities: version 3's pre-count lets them through, the entity list stops at the 2115th.
  std::string extra_entities;
  for (int i = 5; i < 2115; ++i) {
    extra_entities += ",\n    {\"id\": 9, \"kind\": \"point\", \"x_nm\": 0, \"y_nm\": 0}";
  }
  const std::string too_many_entities =
      replaced(kRelated, "\"diameter_nm\": 6000000}", "\"diameter_nm\": 6000000}" + extra_entities);
  std::string exactly = kEmpty;
  // The spaces go between the closing brace and the final line feed and fill the text to exactly
  // the limit. It is still valid JSON and the limit itself is allowed, so the refusal comes from
  // the exact-form comparison and not from the size.
  exactly.insert(exactly.size() - 1, kMaxPartFileV23Bytes - kEmpty.size(), ' ');
  // Several rows pin down the order of the checks or the edge of a range. "no relations" also
  // holds an unknown entity kind, yet the empty list is what gets reported. The largest revision
  // is 2^53 - 1 and is the one row that reads; one more is refused. "too deep" is 1 nm above
  // 1,000,000 mm. The signed zero and the escaped ID decode to the same values as before, so only
  // the comparison of bytes can refuse them.
  const std::vector<Row> rows = {
      {"too large", 2, large,
       "larger than the 512 KiB limit of a version 2 part; refused before reading it"},
      {"exactly 512 KiB", 2, exactly, not_exact},
      {"too many kinds", 2, many_kinds,
       "it holds more than 2114 sketch entities; refused before reading it"},
      {"version 4", 2, replaced(kEmpty, "\"version\": 2", "\"version\": 4"),
       "it is version 4; this reader reads only version 2 and never rewrites another version"},
      {"version 2.0", 2, replaced(kEmpty, "\"version\": 2", "\"version\": 2.0"),
       "it is version 2.0; this reader reads only version 2 and never rewrites another version"},
      {"version as a string", 2, replaced(kEmpty, "\"version\": 2", "\"version\": \"2\""),
       "it is version \"2\"; this reader reads only version 2 and never rewrites another "
       "version"},
      {"an ID with a space", 2, replaced(kEmpty, "D-s1-002", "a b"),
       "its part ID \"a b\" is not a valid ID"},
      {"revision above 2^53 - 1", 2,
       replaced(kEmpty, "\"revision\": 0", "\"revision\": 9007199254740992"),
       "its revision 9007199254740992 is above the limit of 9007199254740991"},
      {"the largest revision", 2,
       replaced(kEmpty, "\"revision\": 0", "\"revision\": 9007199254740991"), "read"},
      {"unknown kind", 2, replaced(kFourKinds, "\"kind\": \"circle\"", "\"kind\": \"arc\""),
       "entity 5 has the unknown kind \"arc\""},
      {"a point with a width", 2,
       replaced(kFourKinds, "\"x_nm\": -5000000, \"y_nm\": 0}",
                "\"x_nm\": -5000000, \"y_nm\": 0, \"width_nm\": 1}"),
       "entity 1 does not have exactly the fields of a point"},
      {"zero width", 2, replaced(kFourKinds, "\"width_nm\": 40000000", "\"width_nm\": 0"),
       "entity 4 width_nm: Must be greater than 0 mm."},
      {"zero depth", 2, replaced(kFourKinds, "\"depth_nm\": 10000000", "\"depth_nm\": 0"),
       "depth_nm: Must be greater than 0 mm."},
      {"too deep", 2, replaced(kFourKinds, "\"depth_nm\": 10000000", "\"depth_nm\": 1000000000001"),
       "depth_nm: Too large. The maximum is 1,000,000 mm."},
      {"a loose point", 2, replaced(kFourKinds, "\"start\": 1", "\"start\": 2"),
       "its sketch is not consistent: point 1 is not on any line"},
      {"signed zero", 2, replaced(kFourKinds, "\"y_nm\": 0}", "\"y_nm\": -0}"), not_exact},
      {"CRLF", 2, replaced(kEmpty, "\n}", "\r\n}"), not_exact},
      {"an extra final line feed", 2, kEmpty + "\n", not_exact},
      {"no final line feed", 2, kEmpty.substr(0, kEmpty.size() - 1), not_exact},
      {"an extra space", 2, replaced(kFourKinds, "\"start\": 1", "\"start\":  1"), not_exact},
      {"two keys swapped", 2,
       replaced(kFourKinds, "\"start\": 1, \"end\": 2", "\"end\": 2, \"start\": 1"), not_exact},
      {"an escaped ID", 2, replaced(kEmpty, "D-s1-002", "D-s1-00\\u0032"), not_exact},

      {"entities as an object", 2, replaced(kEmpty, "\"entities\": []", "\"entities\": {}"),
       "it is not a valid version 2 part file (invalid type: map, expected a list of at most 2114 "
       "entities at line 7 column 14)"},
      {"entities as null", 3, replaced(kRelated, "\"entities\": [", "\"entities\": null, \"x\": ["),
       "it is not a valid version 3 part file (invalid type: null, expected a list of at most "
       "2114 entities at line 7 column 18)"},
      {"2115 entities", 3, too_many_entities,
       "it is not a valid version 3 part file (more than 2114 entities at line 2122 column 52)"},
      {"a version 3 file given to version 2", 2, kRelated,
       "it is version 3; this reader reads only version 2 and never rewrites another version"},
      {"no relations", 3,
       replaced(with_relation_list("[]"), "\"kind\": \"circle\"", "\"kind\": \"arc\""),
       "it is version 3 without relations; a part without relations is written as version 2"},
      {"axis z", 3, replaced(kRelated, "\"axis\": \"x\"", "\"axis\": \"z\""),
       "relation 1 has the axis \"z\"; an axis is \"x\" or \"y\""},
      {"not a point name", 3, replaced(kRelated, "\"a\": \"P1\"", "\"a\": \"Q1\""),
       "relation 2 names \"Q1\", which is not a point name (P3, C5.center, R4.sw, R4.se, R4.ne, "
       "R4.nw or origin)"},
      {"another format", 3, replaced(kRelated, "halvermoss.io/part", "x"),
       "its format is \"x\", not \"halvermoss.io/part\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = row.version == 2 ? read_part_file_v2(row.text) : read_part_file_v3(row.text);
    // "read" stands for success, so that one table can hold accepted and refused texts; error() is
    // evaluated only when there is no value.
    EXPECT_EQ(read ? std::string("read") : part_file_v23_error_text(read.error()), row.expected);
  }
}

// The pre-count of "kind" runs over the whole text before decoding: 2370 pass version 3's count
// (and the text is then refused for what it is), 2371 are refused by it.
TEST(PartFileRefusals, KindCountOfVersionThree) {
  const auto padded = [](int total) {
    std::string text = kRelated;
    std::string padding;
    // Counting starts at 8 because `kRelated` already holds five entities and three relations. The
    // padding lands before the closing brace and breaks the JSON, so a text that passes the count
    // must fail in decoding.
    for (int i = 8; i < total; ++i) padding += "\"kind\"";
    text.insert(text.size() - 2, padding);
    return text;
  };
  // 2370 is 2114 entities plus 256 relations. The count does not tell the two apart, so the lists
  // apply their own limits later, while decoding.
  const auto passes = read_part_file_v3(padded(2370));
  ASSERT_FALSE(passes.has_value());
  EXPECT_EQ(passes.error().kind, PartFileV23ErrorKind::not_decodable);
  const auto refused = read_part_file_v3(padded(2371));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(part_file_v23_error_text(refused.error()),
            "it holds more than 2114 sketch entities or 256 relations; refused before reading it");
  // This text says version 3, but version 2's count of 2114 refuses it before the version is
  // looked at.
  const auto v2 = read_part_file_v2(padded(2115));
  ASSERT_FALSE(v2.has_value());
  EXPECT_EQ(v2.error().kind, PartFileV23ErrorKind::too_many_items);
}

TEST(PartFileRefusals, VersionsTwoAndThreeUndecodable) {
  // The unknown key "note" fails in the decoder, unlike the "width_nm" on a point in the table
  // above: that key is known for other kinds, so it decodes and is refused as an entity fault. The
  // three number forms are not integers as the reader takes them.
  for (const auto& [name, text] : {
           std::pair{"a note key", replaced(kFourKinds, "\"end\": 2}", "\"end\": 2, \"note\": 1}")},
           {"a plus sign", replaced(kFourKinds, "\"y_nm\": 0}", "\"y_nm\": +5}")},
           {"a leading zero", replaced(kFourKinds, "\"y_nm\": 0}", "\"y_nm\": 05}")},
           {"an exponent", replaced(kFourKinds, "\"y_nm\": 0}", "\"y_nm\": 1e3}")},
       }) {
    SCOPED_TRACE(name);
    const auto read = read_part_file_v2(text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, PartFileV23ErrorKind::not_decodable)
        << part_file_v23_error_text(read.error());
    EXPECT_TRUE(part_file_v23_error_text(read.error())
                    .starts_with("it is not a valid version 2 part file ("));
  }
}

TEST(PartFileRefusals, EveryProperPrefixOfVersionsTwoAndThree) {
  // The lengths run from 0 to one byte short of the whole text, so the last prefix lacks only the
  // final line feed and must still be refused.
  for (const std::string& golden : {kEmpty, kFourKinds}) {
    for (std::size_t n = 0; n < golden.size(); ++n) {
      ASSERT_FALSE(read_part_file_v2(std::string_view(golden).substr(0, n)).has_value()) << n;
    }
  }
  for (std::size_t n = 0; n < kRelated.size(); ++n) {
    ASSERT_FALSE(read_part_file_v3(std::string_view(kRelated).substr(0, n)).has_value()) << n;
  }
}

// A version 3 text with the five entities of `kRelated` and `n` fixed relations, IDs 6 on.
std::string with_relations(int n) {
  std::string lines;
  // Point and axis cycle with a period of four: P1 x, P2 x, P1 y, P2 y, then P1 x again. The last
  // ID is 6 + (n - 1), which is why the counter below is set to 5 + n, for example 262 for 257
  // relations.
  for (int i = 0; i < n; ++i) {
    if (i != 0) lines += ",\n";
    lines +=
        fmt::format("    {{\"id\": {}, \"kind\": \"fixed\", \"point\": \"P{}\", \"axis\": \"{}\"}}",
                    6 + i, 1 + i % 2, (i / 2) % 2 == 0 ? "x" : "y");
  }
  return replaced(with_relation_list("[\n" + lines + "\n  ]"), "\"last_entity\": 8",
                  fmt::format("\"last_entity\": {}", 5 + n));
}

TEST(PartFileRelationsList, Refusals) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string over = with_relations(257);
  // The 257th relation's line and the column just after its closing brace.
  const std::size_t last_line_start = over.rfind("\n    {") + 1;
  // One past the closing brace, so that subtracting the line's start gives the length of the line
  // up to and including the brace.
  const std::size_t last_line_end = over.find('}', last_line_start) + 1;
  const std::size_t line_of_257th =
      static_cast<std::size_t>(std::count(over.begin(), over.begin() + last_line_start, '\n')) + 1;
  std::string bad_257th = over;
  // 15 is the length of the replaced key and value, and rfind picks the last relation. Its ID 262
  // has three digits, which puts the 7 at column 25, the column expected below.
  bad_257th.replace(bad_257th.rfind("\"kind\": \"fixed\""), 15, "\"kind\": 7");
  const std::string invalid = "it is not a valid version 3 part file (";
  const std::vector<Row> rows = {
      {"a number", with_relation_list("5"),
       invalid + "invalid type: integer `5`, expected a list of at most 256 relations at line 14 "
                 "column 16)"},
      {"an object", with_relation_list("{}"),
       invalid +
           "invalid type: map, expected a list of at most 256 relations at line 14 column 15)"},
      {"null", with_relation_list("null"),
       invalid +
           "invalid type: null, expected a list of at most 256 relations at line 14 column 19)"},
      {"a string", with_relation_list("\"x\""),
       invalid + "invalid type: string \"x\", expected a list of at most 256 relations at line 14 "
                 "column 18)"},
      // 256 pass the list; the sketch's own check then counts the rectangle's implicit ones too.
      {"256 relations", with_relations(256),
       "its sketch is not consistent: 262 relations with the implicit ones, more than the "
       "solver's 256"},
      {"257 relations", over,
       invalid + fmt::format("more than 256 relations at line {} column {})", line_of_257th,
                             last_line_end - last_line_start)},
      // A malformed 257th relation reports its own fault, not the count.
      {"a malformed 257th relation", bad_257th,
       invalid + fmt::format("invalid type: integer `7`, expected a string at line {} column 25)",
                             line_of_257th)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = read_part_file_v3(row.text);
    EXPECT_EQ(read ? std::string("read") : part_file_v23_error_text(read.error()), row.expected);
  }
  // Version 2 has no relations at all: the key stays an unknown field there.
  const auto v2 =
      read_part_file_v2(replaced(kEmpty, "\"entities\": []", "\"entities\": [], \"relations\": 5"));
  ASSERT_FALSE(v2.has_value());
  EXPECT_EQ(v2.error().kind, PartFileV23ErrorKind::not_decodable);
}

TEST(PartFileSave, VersionsTwoAndThreeRecords) {
  EXPECT_EQ(part_file_v23_from_part("D-s1-003", 7, four_kinds().content), four_kinds());
  const auto refused = part_file_v23_from_part("a b", 7, related().content);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(save_refusal_text(refused.error()),
            "Nothing was saved: the part ID \"a b\" is not a valid v1 ID. Your part is kept as it "
            "is.");
}

}  // namespace
}  // namespace hv::part_files
