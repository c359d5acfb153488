/*
 * Checks the version 5 form of a part file, the one that holds features, in both directions. Parts
 * are built in code from one plate, written, parsed and compared both as values and as bytes, with
 * the seed v5.json as the fixed reference. The refusal table starts from the seed's text instead,
 * changes one fragment per row and expects one exact sentence. The plate's entity numbers and
 * feature order are therefore shared by the tests and the seed, and changing them also shifts the
 * positions and names in the expected sentences.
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
using internal::replaced;

// Lengths are counted in nanometres, so the plate's 10 mm depth stands in the file as 10000000.
// Positions and pattern steps can be negative and use the signed constant; sizes, radii and depths
// use the unsigned one.
constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

// The machined plate: the 80 × 40 outline R1, the bores C2 and C3, the pocket's loop R4 and the
// small hole C5; 10 mm deep.
Content plate_sketch() {
  // Features refer to these entities by number, so the numbers matter as much as the shapes. C5
  // lies at (47, 14), 7 mm from the pattern centre (40, 14), which puts the six small holes on a
  // circle of 7 mm radius.
  PartSketch s;
  s.entities = {{1, Rectangle{{0, 0}, {80 * kUMm}, {40 * kUMm}}},
                {2, Circle{{15 * kMm, 20 * kMm}, 6 * kUMm}},
                {3, Circle{{65 * kMm, 20 * kMm}, 6 * kUMm}},
                {4, Rectangle{{30 * kMm, 28 * kMm}, {20 * kUMm}, {8 * kUMm}}},
                {5, Circle{{47 * kMm, 14 * kMm}, 3 * kUMm}}};
  // The counter must not lie below the highest entity number. The refusal table lowers it to 4
  // while entity 5 is present, and the sketch is then refused as inconsistent.
  s.last_id = 5;
  return {s, PartExtrusion{10 * kUMm}, {}};
}

// Sets just the name and the circles; the end, depth, counterbore and suppressed flag keep their
// defaults. For Hole2 in the plate these are written out in full as "through", zeros, "top" and
// false, because a hole line has to carry exactly the fields of its kind.
Feature hole(std::string name, std::vector<EntityId> circles) {
  return {std::move(name), Hole{std::move(circles)}};
}

// The plate with its corners rounded R5, counterbored bores, a 3 mm pocket and six small holes
// about (40, 14).
Content plate() {
  Content c = plate_sketch();
  Fillet fillet;
  // The order of this list is the order in the file. Refusals count corners from 1 in it, so R1.ne
  // is corner 3 and R1.nw is corner 4 in the expected sentences.
  for (const WhichCorner w : {WhichCorner::sw, WhichCorner::se, WhichCorner::ne, WhichCorner::nw}) {
    fillet.corners.push_back({PointRef::corner_of(1, w), 5 * kUMm});
  }
  // The order is part of the data: CirPattern1 copies Hole2 by name and must come after it, since
  // a source has to be a hole before the pattern. Refusals number the features from 1 in this
  // order, which makes Hole1 feature 2 and Hole2 feature 4.
  c.features.features = {
      {"Fillet1", fillet},
      {"Hole1", Hole{{2, 3}, HoleEnd::counterbore, 0, {10 * kUMm, 4 * kUMm, Face::top}}},
      {"Cut-Extrude1", CutExtrude{4, 3 * kUMm, 0}},
      hole("Hole2", {5}),
      {"CirPattern1", CircularPattern{{"Hole2"}, 6, {40 * kMm, 14 * kMm}, {}}},
  };
  return c;
}

// The name and the number must agree with the seed, because the file is compared with it byte for
// byte.
PartFileV23 plate_file() { return {"D-s1-005", 4, plate()}; }

std::string seed_text() { return internal::seed_file("v5.json"); }

// The plate is written as the seed's exact bytes, opens as the same part and saves again as
// version 5 with the same bytes; without its features it is the version 2 part it was.
TEST(PartFileV5, ThePlateRoundTripsAndWithoutFeaturesKeepsItsOldVersion) {
  const std::string golden = seed_text();
  // Comparing with the stored seed, and not just with a second write, catches a change of format
  // that writer and reader share.
  EXPECT_EQ(write_part_file_v5(plate_file()), golden);
  internal::expect_opens_and_saves_again(
      golden, 5, plate_file(), "version 5: 2 rectangles, 3 circles, depth 10 mm, 5 features");

  // The saver picks the version from the content. With the feature list empty it must fall back to
  // version 2, so the bytes have to equal those of the version 2 writer called directly.
  const auto bare = part_file_for_save("D-s1-005", 4, plate_sketch());
  ASSERT_TRUE(bare.has_value()) << save_refusal_text(bare.error());
  EXPECT_EQ(write_part_file(*bare), write_part_file_v2({"D-s1-005", 4, plate_sketch()}));
}

// Every field of every kind comes back: blind holes from either face, a suppressed feature,
// through and rounded pockets, two-direction linear patterns, skipped positions, mirrors across
// both axes and a rolled-back list; the version 4 link with a feature stays whole too.
TEST(PartFileV5, EveryFeatureKindRoundTripsByteForByte) {
  struct Row {
    const char* name;
    Content content;
  };
  // Puts the given features on the bare plate. The rollback value is a zero-based index of the
  // feature the bar stands before: 0 rolls back everything, 1 leaves the first feature in force,
  // and no value means there is no bar.
  const auto with = [](std::vector<Feature> features, std::optional<std::size_t> rollback = {}) {
    Content c = plate_sketch();
    c.features = {std::move(features), rollback};
    return c;
  };
  Content link_with_hole;
  {
    // The version 4 seed supplies a sketch that the plate cannot stand in for. Its entity 9 must
    // be a circle, or the hole added below would make the part refuse to save.
    const auto v4 = parse_part_file(internal::seed_file("v4.json"));
    ASSERT_TRUE(v4.has_value());
    link_with_hole = part_from_file(*v4);
    link_with_hole.features.features = {hole("Hole1", {9})};
  }
  // Several rows hold values that have no effect but must still survive. Hole7 has a depth of 9 nm
  // although its end is a counterbore, and LPattern2 has a step of (7, -7) in a direction with
  // count 1, which makes no copies. Dropping such values on writing would break the comparison of
  // contents. The radius 1'500'000 is 1.5 mm, a length that is not a whole number of millimetres.
  const std::vector<Row> rows = {
      {"the plate", plate()},
      {"blind holes, one suppressed, with unused fields kept",
       with({{"Hole1", Hole{{2}, HoleEnd::from_top, 5 * kUMm, {7 * kUMm, 2 * kUMm, Face::bottom}}},
             {"Hole2", Hole{{3, 5}, HoleEnd::from_bottom, 3 * kUMm, {}}, true},
             {"Hole7", Hole{{5}, HoleEnd::counterbore, 9, {4 * kUMm, 1 * kUMm, Face::bottom}}}})},
      {"a through cut and a rounded pocket",
       with({{"Cut-Extrude1", CutExtrude{5, std::nullopt, 0}},
             {"Cut-Extrude2", CutExtrude{4, 2 * kUMm, 1'500'000}}})},
      {"two corners of their own radius", with({{"Fillet3", Fillet{{{PointRef::corner_of(1, WhichCorner::ne), 2 * kUMm},
                                                                   {PointRef::corner_of(1, WhichCorner::sw), 7 * kUMm}}}}})},
      {"a linear pattern in two directions and mirrors across both axes",
       with({hole("Hole1", {5}),
             {"Cut-Extrude1", CutExtrude{4, 3 * kUMm, 0}},
             {"LPattern1", LinearPattern{{"Hole1", "Cut-Extrude1"}, {3, {-5 * kMm, 0}}, {2, {0, -4 * kMm}}}},
             {"LPattern2", LinearPattern{{"Hole1"}, {2, {0, 3 * kMm}}, {1, {7, -7}}}},
             {"Mirror1", Mirror{{"Cut-Extrude1"}, Axis::y, 20 * kMm}},
             {"Mirror2", Mirror{{"Hole1"}, Axis::x, -40 * kMm}, true}})},
      {"a circular pattern with skipped positions, rolled back",
       with({hole("Hole1", {5}),
             {"CirPattern1", CircularPattern{{"Hole1"}, 1000, {40 * kMm, 14 * kMm}, {2, 4, 999}}},
             hole("Hole2", {2})},
            1)},
      {"rolled back before the first feature", with({hole("Hole1", {5})}, 0)},
      {"the link with a hole at its bore", link_with_hole},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One feature is enough to need version 5, even when it is suppressed or lies behind the
    // rollback bar.
    EXPECT_EQ(lowest_version_for(row.content), 5U);
    const auto saved = part_file_for_save("D-9", 2, row.content);
    // The assertions guard the dereferences that follow them. A failed one ends the whole test, so
    // the rows after it are not run.
    ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
    const std::string bytes = write_part_file(*saved);
    const auto read = parse_part_file(bytes);
    ASSERT_TRUE(read.has_value()) << part_file_error_text(read.error());
    ASSERT_TRUE(std::holds_alternative<PartFileV5>(*read));
    // Both comparisons are needed: equal contents show that no field was lost in reading, and
    // equal bytes show that the part has a single written form.
    EXPECT_EQ(part_from_file(*read), row.content);
    EXPECT_EQ(write_part_file(*read), bytes);
  }
}

// A part whose features the file cannot hold is refused, not saved without them.
TEST(PartFileV5, APartWhoseFeaturesWouldNotOpenIsNotSaved) {
  // Removing the last entity leaves the counter at 5, which is allowed because it may stand above
  // the highest number. The sketch stays consistent, and the refusal comes from the feature that
  // lost its circle.
  Content dangling = plate();
  dangling.sketch.entities.pop_back();  // C5, the circle Hole2 drills
  const auto saved = part_file_for_save("D-9", 2, dangling);
  ASSERT_FALSE(saved.has_value());
  // The part in brackets is the reader's own sentence for a bad reference, as in the row "a hole
  // at a rectangle", wrapped in the words for the user. Hole2 is reported, not the pattern that
  // copies it.
  EXPECT_EQ(save_refusal_text(saved.error()),
            "Nothing was saved: the part could not be written as a file that opens again (feature "
            "4 (Hole2) names sketch entity 5, which is missing or not a circle). Your part is "
            "kept as it is.");
}

TEST(PartFileV5, EveryRefusalOfTheReader) {
  const std::string plate_text = seed_text();
  // Has the form of the seed's own line for Hole2, indentation included, so that the long list
  // built from it differs in its length and not in its spacing.
  const std::string hole2_line =
      "    {\"name\": \"Hole2\", \"kind\": \"hole\", \"suppressed\": "
      "false, \"circles\": [5], \"end\": \"through\", \"depth_nm\": 0, "
      "\"counterbore_diameter_nm\": 0, \"counterbore_depth_nm\": 0, "
      "\"counterbore_entry\": \"top\"}";
  // Takes the whole list with its brackets, which lets a row replace it by "[]" or remove it
  // together with its key.
  const std::string features_block = internal::list_from(plate_text, "[\n    {\"name\"");
  // One number and 64 more make 65, one above the limit of 64; the row adds the closing bracket.
  // The 65th number stands at column 264, which is the column the sentence reports.
  std::string many_circles = "[5";
  for (int i = 0; i < 64; ++i) many_circles += ", 5";
  std::string many_features = "[\n" + hole2_line;
  for (int i = 3; i < 131; ++i) {
    many_features += ",\n" + replaced(hole2_line, "Hole2", "Hole" + std::to_string(i));
  }
  many_features += "\n  ]";
  const std::string sketch = "its sketch is not consistent: ";
  // Each row gives a label, the fragment to find, its replacement and the full sentence expected.
  // Line and column numbers belong to the changed text and move if the seed's layout does. With
  // five features the bar may stand at 0 to 4, so 5 is refused. The radius 9000000000000000 nm is
  // 9,000,000 mm, past the maximum of 1,000,000 mm. The extra space and the swapped keys are valid
  // JSON with unchanged values; they are refused because the bytes differ from what the writer
  // gives.
  const std::vector<internal::Refusal> rows = {
      // The form of the list and its lines.
      {"an empty feature list", features_block, "[]",
       "it is version 5 without features; such a part is written as version 1 to 4"},
      {"no features key", ",\n  \"features\": " + features_block, "",
       "it is not a valid version 5 part file (missing field `features` at line 18 column 1)"},
      {"features as an object", "\"features\": [", "\"features\": {}, \"x\": [",
       "it is not a valid version 5 part file (invalid type: map, expected a list of at most 128 "
       "features at line 17 column 14)"},
      {"more than 128 features", features_block, many_features,
       "it is not a valid version 5 part file (more than 128 features at line 146 column 194)"},
      {"more than 64 circles", "\"circles\": [5]", "\"circles\": " + many_circles + "]",
       "it is not a valid version 5 part file (more than 64 circles at line 21 column 264)"},
      {"an unknown field", "\"suppressed\": false, \"loop\"",
       "\"suppressed\": false, \"colour\": 1, \"loop\"",
       "it is not a valid version 5 part file (unknown field `colour`, expected one of `name`, "
       "`kind`, `suppressed`, `circles`, `end`, `depth_nm`, `counterbore_diameter_nm`, "
       "`counterbore_depth_nm`, `counterbore_entry`, `loop`, `corner_radius_nm`, `corners`, "
       "`sources`, `count`, `step_x_nm`, `step_y_nm`, `count2`, `step2_x_nm`, `step2_y_nm`, "
       "`center_x_nm`, `center_y_nm`, `skipped`, `across`, `at_nm` at line 20 column 81)"},
      {"no suppressed flag", "\"kind\": \"hole\", \"suppressed\": false, \"circles\": [5]",
       "\"kind\": \"hole\", \"circles\": [5]",
       "it is not a valid version 5 part file (missing field `suppressed` at line 21 column 171)"},
      {"a count above 65535", "\"count\": 6", "\"count\": 70000",
       "it is not a valid version 5 part file (invalid value: integer `70000`, expected u16 at "
       "line 22 column 113)"},
      {"an unknown kind", "\"kind\": \"fillet\"", "\"kind\": \"chamfer\"",
       "feature 1 has the unknown kind \"chamfer\"; a kind is \"hole\", \"cut_extrude\", "
       "\"fillet\", \"linear_pattern\", \"circular_pattern\" or \"mirror\""},
      {"a hole without its counterbore entry", ", \"counterbore_entry\": \"top\"}", "}",
       "feature 2 does not have exactly the fields of a hole"},
      {"a fillet with a count", "\"radius_nm\": 5000000}]}",
       "\"radius_nm\": 5000000}], \"count\": 2}",
       "feature 1 does not have exactly the fields of a fillet"},
      {"a name of another kind", "\"name\": \"Fillet1\"", "\"name\": \"Hole3\"",
       "feature 1 is named \"Hole3\"; a fillet is named Fillet and a number from 1"},
      {"a name with a leading zero", "\"name\": \"Hole2\"", "\"name\": \"Hole02\"",
       "feature 4 is named \"Hole02\"; a hole is named Hole and a number from 1"},
      {"an unknown end", "\"end\": \"through\"", "\"end\": \"tapped\"",
       "feature 4 has the end \"tapped\"; it is \"through\", \"from_top\", \"from_bottom\" or "
       "\"counterbore\""},
      {"an unknown entry face", "\"counterbore_entry\": \"top\"", "\"counterbore_entry\": \"side\"",
       "feature 2 has the counterbore_entry \"side\"; it is \"top\" or \"bottom\""},
      {"a centre as a fillet corner", "\"at\": \"R1.ne\"", "\"at\": \"C2.center\"",
       "feature 1 corner 3 names \"C2.center\", which is not an outline corner (R4.sw, R4.se, "
       "R4.ne, R4.nw or P3)"},
      // The lengths a feature uses.
      {"a counterbore 0 deep", "\"counterbore_depth_nm\": 4000000", "\"counterbore_depth_nm\": 0",
       "feature 2 counterbore_depth_nm: Must be greater than 0 mm."},
      {"a fillet radius past the largest length", "{\"at\": \"R1.nw\", \"radius_nm\": 5000000}",
       "{\"at\": \"R1.nw\", \"radius_nm\": 9000000000000000}",
       "feature 1 corner 4 radius_nm: Too large. The maximum is 1,000,000 mm."},
      {"a pocket 0 deep", "\"depth_nm\": 3000000", "\"depth_nm\": 0",
       "feature 3 depth_nm: Must be greater than 0 mm."},
      // What the features name.
      {"a hole at a rectangle", "\"circles\": [5]", "\"circles\": [4]",
       "feature 4 (Hole2) names sketch entity 4, which is missing or not a circle"},
      {"a pocket at a missing loop", "\"loop\": 4", "\"loop\": 77",
       "feature 3 (Cut-Extrude1) names sketch entity 77, which is missing or not a line, arc, "
       "rectangle, slot or circle"},
      {"a fillet at a missing rectangle", "\"at\": \"R1.se\"", "\"at\": \"R6.se\"",
       "feature 1 (Fillet1) names a corner of sketch entity 6, which the sketch does not have"},
      {"the same corner twice", "\"at\": \"R1.se\"", "\"at\": \"R1.sw\"",
       "feature 1 (Fillet1) has a length, count or position out of range"},
      {"a circular pattern of a pocket", "\"sources\": [\"Hole2\"]",
       "\"sources\": [\"Cut-Extrude1\"]",
       "feature 5 (CirPattern1) copies \"Cut-Extrude1\", which is no hole before it"},
      {"a pattern of a missing hole", "\"sources\": [\"Hole2\"]", "\"sources\": [\"Hole9\"]",
       "feature 5 (CirPattern1) copies \"Hole9\", which is no hole before it"},
      {"a source twice", "\"sources\": [\"Hole2\"]", "\"sources\": [\"Hole2\", \"Hole2\"]",
       "feature 5 (CirPattern1) copies \"Hole2\" more than once"},
      {"a circular pattern of one position", "\"count\": 6", "\"count\": 1",
       "feature 5 (CirPattern1) has a length, count or position out of range"},
      {"a name twice", "\"name\": \"Hole2\"", "\"name\": \"Hole1\"",
       "feature 4 is named Hole1 like an earlier feature"},
      {"a rollback bar past the list", "\n  ],\n  \"depth_nm\"",
       "\n  ],\n  \"rollback\": 5,\n  \"depth_nm\"",
       "its rollback bar stands at 5, which is not before one of its features"},
      {"a negative rollback bar", "\n  ],\n  \"depth_nm\"",
       "\n  ],\n  \"rollback\": -1,\n  \"depth_nm\"",
       "it is not a valid version 5 part file (invalid value: integer `-1`, expected u64 at line "
       "24 column 16)"},
      {"features without an extrusion", ",\n  \"depth_nm\": 10000000", "",
       "it has features but no depth_nm; features follow Boss-Extrude1"},
      // The file as a whole.
      {"an extra space", "\"circles\": [5]", "\"circles\": [5 ]",
       "it is not in the exact form this version writes (spacing, key order, number form or "
       "trailing bytes differ)"},
      {"keys out of order", "\"loop\": 4, \"depth_nm\": 3000000",
       "\"depth_nm\": 3000000, \"loop\": 4",
       "it is not in the exact form this version writes (spacing, key order, number form or "
       "trailing bytes differ)"},
      {"an inconsistent sketch", "\"last_entity\": 5", "\"last_entity\": 4",
       sketch + "entity number 5 is zero, repeated, out of creation order or above the counter"},
      {"version 4 with features", "\"version\": 5", "\"version\": 4",
       "it is not a valid version 4 part file (unknown field `features`, expected one of "
       "`format`, `version`, `id`, `revision`, `last_entity`, `entities`, `relations`, `curves`, "
       "`curve_relations`, `depth_nm` at line 17 column 12)"},
  };
  // Every row starts from the seed text, which the round-trip test shows to open, so a refusal
  // comes from the row's own change.
  internal::expect_refused(plate_text, rows);
}

}  // namespace
}  // namespace hv::part_files
