/*
 * Checks version 6 of the part file, which adds a centerline and the turned feature Revolve1 about
 * it. One stepped shaft built in code is compared with the seed v6.json, then stripped step by
 * step to see which version the saver chooses. The last test edits the seed's text and expects the
 * reader to refuse each edit. The numbers in the shaft and in the seed must agree, because the
 * bytes are compared whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/part_files/part_file_v23.hpp"
#include "workbench/sketch/testing/turned_sections.hpp"

namespace hv::part_files {
namespace {

using namespace hv::sketch;
constexpr std::int64_t m = internal::kTurnMm;

// The stepped shaft of the seed: its Ø12 step held vertical (D26) and dimensioned from the
// centerline (D27), turned about CL25.
Content shaft() {
  Content c;
  // The sketch brings its entities and the centerline with number 25, so the relations continue at
  // 26 and the counter ends at 27. Items of all kinds share one numbering.
  c.sketch = internal::stepped_shaft_sketch();
  // The distance runs from the origin, which lies on the centerline, so it is a radius: 6 mm for
  // the Ø12 step.
  c.sketch.relations = {
      {26, Vertical{PointRef::point(10), PointRef::point(11)}},
      {27, Distance{Axis::x, PointRef::origin(), PointRef::point(11), 6 * m}},
  };
  c.sketch.last_id = 27;
  c.revolve = PartRevolve{25};
  return c;
}

// The path starts from the source folder given by the build, so the test does not depend on the
// directory it is run in.
std::string seed_text() {
  return platform::testing::read_file(std::string(HV_SOURCE_DIR) +
                                      "/tools/fuzz-seeds/part_file_fuzz/v6.json");
}

// Replaces the first occurrence only. A fragment that is not found is reported but does not stop
// the test, and the text comes back unchanged.
std::string replaced(const std::string& text, std::string_view from, std::string_view to) {
  std::string out = text;
  const std::size_t at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

TEST(TurnedPart, TheShaftSavesAsVersion6AndReopensWhole) {
  const std::string golden = seed_text();
  // The version 6 writer is called directly first, then through the saver, so a wrong choice of
  // version can be told from a wrong byte.
  EXPECT_EQ(write_part_file_v6({"D-s1-006", 7, shaft()}), golden);
  const auto saved = part_file_for_save("D-s1-006", 7, shaft());
  ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
  ASSERT_TRUE(std::holds_alternative<PartFileV6>(*saved));
  EXPECT_EQ(write_part_file(*saved), golden);
  const auto parsed = parse_part_file(golden);
  ASSERT_TRUE(parsed.has_value()) << part_file_error_text(parsed.error());
  EXPECT_EQ(part_from_file(*parsed), shaft());
  EXPECT_EQ(part_file_summary(*parsed), "version 6: 12 lines, 2 relations, Revolve1 about CL25");

  // A centerline alone, with or without an extrusion, is version 6 too.
  Content drawn = shaft();
  // The revolve has to go before the extrusion is set, since a part with both is refused. The
  // centerline stays and alone calls for version 6.
  drawn.revolve.reset();
  drawn.extrusion = PartExtrusion{5 * static_cast<std::uint64_t>(m)};
  const auto extruded = part_file_for_save("D-s1-006", 7, drawn);
  ASSERT_TRUE(extruded.has_value()) << save_refusal_text(extruded.error());
  EXPECT_TRUE(std::holds_alternative<PartFileV6>(*extruded));
  EXPECT_EQ(part_from_file(*parse_part_file(write_part_file(*extruded))), drawn);
}

TEST(TurnedPart, APartWithoutCenterlineKeepsItsOldVersionAndBytes) {
  Content plain = shaft();
  // Revolve1 names the centerline by number, so both are removed together. The two relations
  // remain, and they are what keeps the part at version 3 and not lower.
  plain.revolve.reset();
  plain.sketch.centerline.reset();
  const auto saved = part_file_for_save("D-s1-006", 7, plain);
  ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
  ASSERT_TRUE(std::holds_alternative<PartFileV3>(*saved));
  EXPECT_EQ(write_part_file(*saved), write_part_file_v3({"D-s1-006", 7, plain}));
  EXPECT_EQ(write_part_file(*saved).find("centerline"), std::string::npos);
  // Adding an extrusion does not raise the version.
  EXPECT_EQ(lowest_version_for(Content{plain.sketch, PartExtrusion{m}, {}}), 3U);
}

TEST(TurnedPart, TheVersion6ReaderIsStrict) {
  const std::string golden = seed_text();
  struct Row {
    const char* name;
    std::string text;
    std::string sentence;
  };
  // The first row needs two replacements, because Revolve1 would otherwise name an axis that is
  // gone. Number 24 is below the counter 27, so it is refused as used by another item. Moving P2
  // to x = 5 nm gives a diameter of 10 nm, or 0.00001 mm, half of the smallest allowed. An empty
  // sentence means that the wording is left open.
  const std::vector<Row> rows = {
      {"no centerline",
       replaced(replaced(golden, ",\n  \"centerline\": {\"id\": 25, \"y0_nm\": 0, \"y1_nm\": 90000000}", ""),
                ",\n  \"revolve\": {\"axis\": 25}", ""),
       "it is version 6 without a centerline; such a part is written as version 1 to 5"},
      {"a centerline numbered as a line", replaced(golden, "{\"id\": 25, \"y0", "{\"id\": 24, \"y0"),
       "its centerline is not consistent: The centerline's number 24 is zero, above the sketch's "
       "counter or used by another item."},
      {"a centerline of one point", replaced(golden, "\"y1_nm\": 90000000", "\"y1_nm\": 0"),
       "its centerline is not consistent: CL25 needs two different ends within the sketch's range "
       "of ±1,000,000 mm."},
      {"another axis", replaced(golden, "{\"axis\": 25}", "{\"axis\": 26}"),
       "its Revolve1 is not consistent: it turns about 26, which is not the sketch's centerline "
       "CL25"},
      {"Revolve1 and a depth",
       replaced(golden, "{\"axis\": 25}", "{\"axis\": 25},\n  \"depth_nm\": 10000000"),
       "its Revolve1 is not consistent: the part has both Revolve1 and a depth_nm for "
       "Boss-Extrude1"},
      {"a point too close to the axis",
       replaced(golden, "{\"id\": 2, \"kind\": \"point\", \"x_nm\": 10000000",
                "{\"id\": 2, \"kind\": \"point\", \"x_nm\": 5"),
       "its sketch cannot be turned: P2 is too close to the axis: Ø0.00001 mm is below the "
       "smallest turned diameter, Ø0.00002 mm. Put it on the axis or farther from it."},
      {"a centerline without its ends", replaced(golden, ", \"y1_nm\": 90000000", ""), ""},
      {"a revolve with another key", replaced(golden, "{\"axis\": 25}", "{\"axis\": 25, \"angle\": 360}"), ""},
      {"not the exact form", replaced(golden, "{\"axis\": 25}", "{\"axis\":25}"),
       "it is not in the exact form this version writes (spacing, key order, number form or "
       "trailing bytes differ)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_part_file(row.text);
    // Must hold before the error is read; it also catches an edit that left the text valid.
    ASSERT_FALSE(parsed.has_value());
    const std::string text = part_file_error_text(parsed.error());
    if (!row.sentence.empty()) {
      EXPECT_EQ(text, row.sentence);
    }
    // Applies to the rows without a fixed sentence too: a refusal has to say something.
    EXPECT_FALSE(text.empty());
  }
}

}  // namespace
}  // namespace hv::part_files
