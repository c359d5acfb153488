/*
 * Tests how part files are parsed, which format version a part is saved in and what the refusals
 * say. Most tests follow one loop: build a Content, turn it into a file value with
 * part_file_for_save, write the bytes, parse them again and compare the result with the start.
 * Refusal messages are mostly compared word for word, so rewording one in the library means
 * changing it here too. The larger tests fill a sketch up to the entity, relation and solver
 * limits, where an error of one would show.
 */
#include "workbench/session/part_files/part_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::part_files {
namespace {

using namespace hv::sketch;

// One millimetre in nanometres, once unsigned for sizes and once signed for positions, which may
// be negative.
constexpr std::uint64_t kUMm = 1'000'000;
constexpr std::int64_t kMm = 1'000'000;

// Folds success and refusal into one string, so a table row needs a single expected value. The
// variant's alternatives stand in version order from version 1, hence index 0 reads as "version
// 1".
std::string outcome(std::string_view text) {
  const auto file = parse_part_file(text);
  if (!file) {
    return part_file_error_text(file.error());
  }
  return "version " + std::to_string(file->index() + 1);
}

std::string v1_text() {
  return write_part_file_v1({"D-1", 1, {40 * kUMm}, {20 * kUMm}, {10 * kUMm}});
}
std::string v2_text() { return write_part_file_v2({"D-2", 1, {}}); }

// Replaces the first occurrence only. When the text to replace is absent, the expectation reports
// it and std::string::replace then throws out_of_range, so a row cannot go on with an unchanged
// text.
std::string with(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

TEST(PartFileRefusals, ParsePartFileFindsTheVersion) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  std::string exactly = v2_text();
  // The spaces go in before the last byte and bring the text to exactly 524288 bytes, which is 512
  // KiB. That size is still accepted, so the refusal expected for this row is about the form and
  // not the size.
  exactly.insert(exactly.size() - 1, 524'288 - exactly.size(), ' ');
  // The size rows sit just past or well past a limit: 65537 is 64 KiB plus one byte, and 600 KiB
  // exceeds even the version 2 limit, so its message names that one although the text claims
  // version 1. The rows for versions 3 to 6 change only the number in a version 2 text; each is
  // therefore taken up by the reader of that version, which misses its first required field.
  const std::vector<Row> rows = {
      {"version 1", v1_text(), "version 1"},
      {"version 2", v2_text(), "version 2"},
      {"65537 bytes claiming version 1", v1_text() + std::string(65'537 - v1_text().size(), ' '),
       "larger than the 64 KiB limit; refused before reading it"},
      {"600 KiB claiming version 1", v1_text() + std::string(600 * 1024, ' '),
       "larger than the 512 KiB limit of a version 2 part; refused before reading it"},
      {"exactly 524288 bytes", exactly,
       "it is not in the exact form this version writes (spacing, key order, number form or "
       "trailing bytes differ)"},
      {"a byte-order mark on version 2", "\xEF\xBB\xBF" + v2_text(),
       "it starts with a byte-order mark"},
      {"not UTF-8", with(v2_text(), "D-2", "D-\xFF"), "it is not UTF-8 text"},
      {"version 7", with(v2_text(), "\"version\": 2", "\"version\": 7"),
       "it is version 7; this build reads versions 1 to 6 and never rewrites another version"},
      {"version 6 read by its own reader", with(v2_text(), "\"version\": 2", "\"version\": 6"),
       "it is not a valid version 6 part file (missing field `relations` at line 8 column 1)"},
      {"version 5 without features", with(v2_text(), "\"version\": 2", "\"version\": 5"),
       "it is not a valid version 5 part file (missing field `relations` at line 8 column 1)"},
      {"version 2.0", with(v2_text(), "\"version\": 2", "\"version\": 2.0"),
       "it is version 2.0; this build reads versions 1 to 6 and never rewrites another version"},
      {"version as a list", with(v2_text(), "\"version\": 2", "\"version\": [2]"),
       "it is version [2]; this build reads versions 1 to 6 and never rewrites another version"},
      {"version 4 without curves", with(v2_text(), "\"version\": 2", "\"version\": 4"),
       "it is not a valid version 4 part file (missing field `relations` at line 8 column 1)"},
      {"version 3 without relations", with(v2_text(), "\"version\": 2", "\"version\": 3"),
       "it is not a valid version 3 part file (missing field `relations` at line 8 column 1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outcome(row.text), row.expected);
  }
  // A syntax error in a version 2 file goes to the version 1 reader.
  const std::string broken = outcome(with(v2_text(), "\"entities\": []", "\"entities\": ["));
  // Only the beginning is compared, because the rest of the message holds the details of the
  // syntax error.
  EXPECT_TRUE(broken.starts_with("it is not a valid v1 part file (")) << broken;
}

TEST(PartFileSave, VersionsAndSummaries) {
  struct Row {
    const char* name;
    Content content;
    std::size_t version;  // 1, 2 or 3
    std::string summary;
  };
  // The baseline that fits version 1. Each variant below departs from it in one respect, to show
  // that this alone is enough to need a later version.
  const Content plain = simple_rectangle_content({40 * kUMm}, {20 * kUMm}, {10 * kUMm});
  Content no_extrusion = plain;
  no_extrusion.extrusion.reset();
  Content numbered_2 = plain;
  numbered_2.sketch.entities[0].id = 2;
  numbered_2.sketch.last_id = 2;
  Content counter_2 = plain;
  // The rectangle keeps its number and only the counter runs ahead. The drawing is the same, yet
  // version 1 is no longer chosen, because reading the file back has to restore the counter too.
  counter_2.sketch.last_id = 2;
  Content related = plain;
  // Relations draw their numbers from the same counter as entities, so the first one after
  // rectangle 1 is number 2.
  related.sketch.relations.push_back({2, Fixed{PointRef::corner_of(1, WhichCorner::sw), Axis::x}});
  related.sketch.last_id = 2;
  const std::vector<Row> rows = {
      {"the plain part", plain, 1, "40 × 20 × 10 mm"},
      {"without Boss-Extrude1", no_extrusion, 2, "version 2: 1 rectangle, no extrusion"},
      {"a rectangle numbered 2", numbered_2, 2, "version 2: 1 rectangle, depth 10 mm"},
      {"a counter of 2", counter_2, 2, "version 2: 1 rectangle, depth 10 mm"},
      {"with a relation", related, 3, "version 3: 1 rectangle, 1 relation, depth 10 mm"},
      {"an empty part", Content{}, 2, "version 2: empty sketch, no extrusion"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto saved = part_file_for_save("D-s1-001", 4, row.content);
    ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
    EXPECT_EQ(saved->index() + 1, row.version);
    EXPECT_EQ(part_file_summary(*saved), row.summary);
    const std::string bytes = write_part_file(*saved);
    // The depth key has to appear exactly when the part has an extrusion, in whichever version was
    // chosen.
    EXPECT_EQ(bytes.find("depth_nm") != std::string::npos, row.content.extrusion.has_value());
    const auto reopened = parse_part_file(bytes);
    ASSERT_TRUE(reopened.has_value()) << part_file_error_text(reopened.error());
    // Compares the whole content, the counter included, so a part that looks the same but would
    // number its next entity differently fails here.
    EXPECT_EQ(part_from_file(*reopened), row.content);
    EXPECT_EQ(part_file_id(*reopened), "D-s1-001");
    EXPECT_EQ(part_file_revision(*reopened), 4U);
  }
}

TEST(PartFileSave, Refusals) {
  const Content plain = simple_rectangle_content({40 * kUMm}, {20 * kUMm}, {10 * kUMm});
  Content loose = plain;
  loose.sketch.entities.push_back({2, Point{{0, 0}}});
  loose.sketch.last_id = 2;
  Content slotted = plain;
  slotted.sketch.entities.push_back({2, Point{{0, 0}}});
  slotted.sketch.entities.push_back({3, Point{{1'000'000, 0}}});
  // Points 2 and 3 are used by the slot and so do not count as loose. The refusal expected for
  // this sketch comes from its loops, which cross the rectangle's outline.
  slotted.sketch.curves.push_back({4, sketch::Slot{2, 3, kUMm}});
  slotted.sketch.last_id = 4;
  struct Row {
    const char* name;
    std::string id;
    Content content;
    std::string expected;
  };
  // Each row has one thing wrong: the bad ID comes with a valid part, and the bad sketches come
  // with a valid ID.
  const std::vector<Row> rows = {
      {"an ID with a space", "a b", plain,
       "Nothing was saved: the part ID \"a b\" is not a valid v1 ID. Your part is kept as it is."},
      {"a point on no line", "D-1", loose,
       "Nothing was saved: the part could not be written as a file that opens again (its sketch "
       "is not consistent: point 2 is not on any line). Your part is kept as it is."},
      {"a slot across the rectangle's corner", "D-1", slotted,
       "Nothing was saved: the part could not be written as a file that opens again (its sketch "
       "is not consistent: its arcs and slots do not solve (The loops of the sketch do not nest: no "
       "single loop encloses all the others, so an edge crosses another or a loop lies outside the "
       "outline)). Your part is kept as it is."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto saved = part_file_for_save(row.id, 1, row.content);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(save_refusal_text(saved.error()), row.expected);
  }
}

// The one rule of the versions: every seed file of the part file fuzz target is read, and its
// part saved again picks the seed's version and gives its bytes exactly; the link without its
// curves falls back to version 3, and without its relation to version 2.
TEST(PartFileSave, LowestVersionHoldsThePart) {
  struct Row {
    const char* seed;
    unsigned version;
  };
  const Row rows[] = {{"v1.json", 1}, {"v2-empty.json", 2}, {"v2.json", 2}, {"v3.json", 3},
                      {"v4.json", 4}, {"v5.json", 5},
                      {"v5-every-kind.json", 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seed);
    const std::string bytes = platform::testing::read_file(
        std::string(HV_SOURCE_DIR) + "/tools/fuzz-seeds/part_file_fuzz/" + row.seed);
    const auto file = parse_part_file(bytes);
    ASSERT_TRUE(file.has_value()) << part_file_error_text(file.error());
    EXPECT_EQ(file->index() + 1, row.version);
    // Writing the parsed file has to give the seed's bytes back exactly, so a change to the
    // spacing, the key order or the number form of a version fails here even if the file still
    // parses.
    EXPECT_EQ(write_part_file(*file), bytes);
    const Content content = part_from_file(*file);
    EXPECT_EQ(lowest_version_for(content), row.version);
    // The seed's own ID and revision are passed on, since the bytes compared below contain them.
    const auto saved =
        part_file_for_save(part_file_id(*file), part_file_revision(*file), content);
    ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
    EXPECT_EQ(write_part_file(*saved), bytes);

    // Takes the version 4 part apart step by step. Without curves and curve relations it drops to
    // version 3, and without the remaining relations to version 2.
    if (row.version == 4) {
      Content plain = content;
      plain.sketch.curves.clear();
      plain.sketch.curve_relations.clear();
      EXPECT_EQ(lowest_version_for(plain), 3U);
      plain.sketch.relations.clear();
      EXPECT_EQ(lowest_version_for(plain), 2U);
      // A coincidence alone is a curve relation: version 4.
      Content coincident = plain;
      // Raising the counter while taking the number gives the relation an unused number and keeps
      // last_id equal to the highest one handed out.
      coincident.sketch.curve_relations.push_back(
          {++coincident.sketch.last_id, Coincident{PointRef::point(1), PointRef::origin()}});
      EXPECT_EQ(lowest_version_for(coincident), 4U);
    }
  }
  EXPECT_EQ(lowest_version_for(simple_rectangle_content({40 * kUMm}, {20 * kUMm}, {10 * kUMm})),
            1U);
  // A part with nothing in it still needs version 2, as version 1 describes one extruded
  // rectangle.
  EXPECT_EQ(lowest_version_for(Content{}), 2U);
}

// Random valid sketches (lines in closed chains, rectangles, circles, relations that hold) come
// back from their bytes with the same version, ID, revision and content.
TEST(PartFileSave, RandomSketchesRoundTrip) {
  // The seed is fixed, so a failing round comes back on the next run. Another standard library may
  // draw other sketches from it, because the standard fixes the engine's numbers but not how the
  // distribution uses them.
  std::mt19937 random(7);
  const auto pick = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    PartSketch s;
    const auto next = [&] { return ++s.last_id; };
    const bool largest = round == 39;  // up to the entity limit, without relations
    // A shape adds one or three entities, so 2114 shapes are sure to reach the limit, which is
    // 2114 entities too (128 points and 1986 lines in SketchAtBothLimits).
    const std::int64_t shapes = largest ? 2114 : pick(0, 12);
    // A line needs three free places, so the loop stops as soon as fewer are left. At 2111
    // entities one more shape still fits, giving at most 2114; at 2112 it ends.
    for (std::int64_t i = 0; i < shapes && s.entities.size() + 3 <= kMaxEntities; ++i) {
      // Steps of a tenth of a millimetre up to 100 metres either way. The largest product before
      // the division is 10 to the power 12, far within 64 bits.
      const std::int64_t x = pick(-1'000'000, 1'000'000) * kMm / 10;
      const std::int64_t y = pick(-1'000'000, 1'000'000) * kMm / 10;
      switch (pick(0, 2)) {
        // The points are added together with the line that joins them, because a point that lies
        // on no line would make the save refuse the sketch.
        case 0: {
          const EntityId a = next();
          s.entities.push_back({a, Point{{x, y}}});
          const EntityId b = next();
          s.entities.push_back({b, Point{{x + kMm, y}}});
          const EntityId l = next();
          s.entities.push_back({l, Line{a, b}});
          break;
        }
        case 1: {
          const EntityId r = next();
          s.entities.push_back({r, Rectangle{{x, y},
                                             {static_cast<std::uint64_t>(pick(1, 1000)) * kUMm},
                                             {static_cast<std::uint64_t>(pick(1, 1000)) * kUMm}}});
          break;
        }
        default: {
          const EntityId c = next();
          s.entities.push_back(
              {c, Circle{{x, y}, static_cast<std::uint64_t>(pick(20'000, 2'000'000'000))}});
        }
      }
    }
    if (!largest && !s.entities.empty() && pick(0, 1) == 1) {
      const Entity& e = s.entities.front();
      // The first entity is a point, a rectangle or a circle, never a line, since a line is added
      // after its two points. The last branch can therefore take the centre without a further
      // check.
      const PointRef ref = e.kind() == EntityKind::point ? PointRef::point(e.id)
                           : e.kind() == EntityKind::rectangle
                               ? PointRef::corner_of(e.id, WhichCorner::ne)
                               : PointRef::center(e.id);
      s.relations.push_back({next(), Fixed{ref, Axis::y}});
      // The distance is taken from where the point already is, sign included, so the relation
      // holds as drawn and nothing has to move. A point at x = 0 gets no distance.
      const Position at = *point_position(s, ref);
      if (at.x != 0) {
        s.relations.push_back({next(), Distance{Axis::x, PointRef::origin(), ref, at.x}});
      }
    }
    Content content{s, std::nullopt};
    if (pick(0, 1) == 1) {
      content.extrusion = PartExtrusion{static_cast<std::uint64_t>(pick(1, 1'000'000)) * kUMm};
    }
    if (largest) {
      // Guards the purpose of the last round: the loop above stops with no more than two places
      // free, so a smaller sketch would mean the limit was not tested.
      EXPECT_GE(s.entities.size(), kMaxEntities - 2);
    }
    const auto saved = part_file_for_save("P-" + std::to_string(round), round, content);
    ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
    const auto reopened = parse_part_file(write_part_file(*saved));
    ASSERT_TRUE(reopened.has_value()) << part_file_error_text(reopened.error());
    // Compared ahead of the whole value so that a wrong version shows up as two plain numbers in
    // the failure.
    EXPECT_EQ(reopened->index(), saved->index());
    EXPECT_EQ(*reopened, *saved);
    EXPECT_EQ(part_from_file(*reopened), content);
  }
}

// `points` points on one horizontal line, lines between them up to the entity limit and the full
// 256 relations, every one holding and most of them saying the same thing again. With 128 points
// (the solver's limit) it is the largest sketch a version 3 file holds.
Content limit_sketch(std::uint64_t points) {
  PartSketch s;
  for (std::uint64_t k = 0; k < points; ++k) {
    s.entities.push_back({++s.last_id, Point{{static_cast<std::int64_t>(k) * kMm, 5 * kMm}}});
  }
  // Joins neighbours first, then points two apart, and so on, so no pair occurs twice. The points
  // have the numbers 1 to `points`, which lets k serve as an ID. With 128 points, distances 1 to
  // 16 give 1912 lines and distance 17 supplies the last 74, making 1986.
  for (std::uint64_t d = 1; s.entities.size() < kMaxEntities; ++d) {
    for (std::uint64_t k = 1; k + d <= points && s.entities.size() < kMaxEntities; ++k) {
      s.entities.push_back({++s.last_id, Line{k, k + d}});
    }
  }
  for (std::uint64_t i = 0; s.relations.size() < kMaxRelations; ++i) {
    // Alternates between two statements: points 1 and 2 are level, and points 2 and 3 are 1 mm
    // apart. Both are true as drawn, so 256 relations add load for the solver but no
    // contradiction.
    const std::uint64_t k = 1 + i % 2;
    if (i % 2 == 0) {
      s.relations.push_back({++s.last_id, Horizontal{PointRef::point(k), PointRef::point(k + 1)}});
    } else {
      s.relations.push_back(
          {++s.last_id, Distance{Axis::x, PointRef::point(k), PointRef::point(k + 1), kMm}});
    }
  }
  return {s, PartExtrusion{10 * kUMm}};
}

TEST(PartFileSave, SketchAtBothLimits) {
  const Content content = limit_sketch(128);
  ASSERT_EQ(content.sketch.entities.size(), kMaxEntities);
  const auto saved = part_file_for_save("D-limit", 3, content);
  ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
  const std::string text = write_part_file(*saved);
  const auto reopened = parse_part_file(text);
  ASSERT_TRUE(reopened.has_value()) << part_file_error_text(reopened.error());
  EXPECT_EQ(part_from_file(*reopened), content);
  EXPECT_EQ(part_file_summary(*reopened), "version 3: 1986 lines, 256 relations, depth 10 mm");
  // One space after the end is enough for a refusal, even though the file would still be valid
  // JSON.
  EXPECT_EQ(outcome(text + " "),
            "it is not in the exact form this version writes (spacing, key order, number form or "
            "trailing bytes differ)");

  // With one point more there is one line less, so entities and relations stay at their limits and
  // only the number of points is too high. All 129 count, although the relations name just the
  // first three.
  const auto one_more = part_file_for_save("D-limit", 3, limit_sketch(129));
  ASSERT_FALSE(one_more.has_value());
  EXPECT_EQ(save_refusal_text(one_more.error()),
            "Nothing was saved: the part could not be written as a file that opens again (its "
            "sketch is not consistent: 129 points with relations, more than the solver's 128). "
            "Your part is kept as it is.");
}

}  // namespace
}  // namespace hv::part_files
