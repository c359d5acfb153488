/*
 * Checks the layout table on a small hinge model: the meaning of quarter turns, the choice of the
 * simplest triple, the rows of a new table, the round trip through file text, and the wording of
 * refusals. The refusal tests start each case from a valid table or layout, make one edit and
 * compare the whole sentence. Their row and group indexes depend on the order of the hinge model's
 * assemblies and children, so changing that model means revisiting them.
 */
#include "project/placement/layout_table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "project/placement/placement.hpp"
#include "project/records/journal.hpp"

namespace hv::placement {
namespace {

using records::Shape;

// Nanometres in a millimetre; the coordinate limit of 1,000,000 mm is therefore 1'000'000 * kMm.
constexpr std::int64_t kMm = 1'000'000;

// The hinge: two leaves in a sub-assembly and a pin; the pin is used twice in "pins".
records::Model hinge_model() {
  // In ascending order the assemblies are hinge, leaves and pins, which become groups 0, 1 and 2
  // of a layout. The table has seven rows: the root at 0, the hinge's children at 1 and 2, the
  // leaves at 3 and 4, and the two pins at 5 and 6.
  return {"hinge",
          {{"hinge", Shape::Assembly{{"leaves", "pins"}}},
           {"leaves", Shape::Assembly{{"leaf-fixed", "leaf-moving"}}},
           {"leaf-fixed", Shape::Plate{40000, 30000, 3000, 8000}},
           {"leaf-moving", Shape::Plate{40000, 30000, 3000, 8000}},
           {"pin", Shape::Pin{7900, 60000}},
           {"pins", Shape::Assembly{{"pin", "pin"}}}},
          {}};
}

TEST(LayoutTable, QuarterTurnsMapAxesOntoAxes) {
  struct Case {
    QuarterTurns turns;
    Point x_goes_to;
    Point y_goes_to;
  };
  // Where x and y go settles the whole rotation, as z follows from right-handedness. The last case
  // fixes the order of axes: x stays under the turn about x and then goes to y, while y goes to z
  // and stays there under the turn about z. Turning about z first would send x to z instead.
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},   // about z: x to y
      {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}},    // about x: y to z
      {{0, 1, 0}, {0, 0, -1}, {0, 1, 0}},   // about y: z to x, so x to -z
      {{0, 0, 2}, {-1, 0, 0}, {0, -1, 0}},
      {{1, 0, 1}, {0, 1, 0}, {0, 0, 1}},    // x first, then z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.turns.x) << int(c.turns.y) << int(c.turns.z));
    const auto rotation = rotation_of_turns(c.turns);
    ASSERT_TRUE(rotation.has_value());
    // With a zero translation the transformed points show the rotation alone.
    const records::Transform t{*rotation, {0, 0, 0}};
    EXPECT_EQ(apply_transform(t, {1, 0, 0}), c.x_goes_to);
    EXPECT_EQ(apply_transform(t, {0, 1, 0}), c.y_goes_to);
  }
  EXPECT_EQ(rotation_of_turns({4, 0, 0}), std::nullopt);
  EXPECT_EQ(turns_of_rotation(24), std::nullopt);
}

TEST(LayoutTable, EveryRotationHasItsSimplestTurns) {
  for (std::uint8_t r = 0; r < kRotationCount; ++r) {
    const auto turns = turns_of_rotation(r);
    ASSERT_TRUE(turns.has_value());
    // The triple has to lead back to the same index, which also shows that every index can be
    // reached by turns.
    EXPECT_EQ(rotation_of_turns(*turns), r);
  }
  // One axis turned where one is enough.
  EXPECT_EQ(turns_of_rotation(*rotation_of_turns({0, 0, 3})), (QuarterTurns{0, 0, 3}));
  // Half turns about x and z together equal one about y: the signs become (-x, -y, z) after z
  // alone and (-x, y, -z) with x, so the single-axis triple is given.
  EXPECT_EQ(turns_of_rotation(*rotation_of_turns({2, 0, 2})), (QuarterTurns{0, 2, 0}));
}

TEST(LayoutTable, ANewTableIsEveryComponentAtItsAssemblysOrigin) {
  const std::vector<LayoutRow> rows = new_layout_rows(hinge_model());
  const std::vector<LayoutRow> expected = {
      {"", "", "hinge", {}, {}},
      {"hinge", "leaves", "leaves", {}, {}},
      {"hinge", "pins", "pins", {}, {}},
      {"leaves", "leaf-fixed", "leaf-fixed", {}, {}},
      {"leaves", "leaf-moving", "leaf-moving", {}, {}},
      {"pins", "pin", "pin", {}, {}},
      {"pins", "pin-2", "pin", {}, {}},
  };
  EXPECT_EQ(rows, expected);
}

TEST(LayoutTable, TableToFileAndBackIsByteIdentical) {
  const records::Model model = hinge_model();
  std::vector<LayoutRow> rows = new_layout_rows(model);
  // The edits cover a negative coordinate, a single nanometre, turns about one and two axes, and
  // in row 6 a coordinate exactly at the limit.
  rows[0].position_nm = {-5 * kMm, 0, 1};
  rows[3].turns = {0, 0, 1};
  rows[4].position_nm = {45 * kMm, -2'500'000, 3 * kMm};
  rows[4].turns = {1, 2, 0};
  rows[6].position_nm = {0, 0, 1'000'000 * kMm};
  const auto layout = layout_of_rows(model, rows);
  ASSERT_TRUE(layout.has_value()) << layout.error();
  EXPECT_EQ(layout->version, 1);
  EXPECT_EQ(layout->graph_sha256, records::graph_fingerprint(model));
  const std::string text = layout_file_text(*layout);

  // The reader takes the file as written, and its table writes the same bytes again.
  const auto read = parse_layout(text);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  // Equality of the parsed value is checked apart from the bytes, so a failure shows whether
  // reading or the table conversion lost something.
  EXPECT_EQ(*read, *layout);
  const auto again = rows_of_layout(model, *read);
  ASSERT_TRUE(again.has_value()) << again.error();
  const auto relaid = layout_of_rows(model, *again);
  ASSERT_TRUE(relaid.has_value());
  EXPECT_EQ(layout_file_text(*relaid), text);
  // The turns read back are the simplest ones of the same rotation.
  EXPECT_EQ(rotation_of_turns((*again)[4].turns), rotation_of_turns({1, 2, 0}));
  EXPECT_EQ((*again)[3].turns, (QuarterTurns{0, 0, 1}));
  EXPECT_EQ((*again)[6].position_nm, rows[6].position_nm);
}

TEST(LayoutTable, RefusalsAreSentences) {
  const records::Model model = hinge_model();
  const auto good = *layout_of_rows(model, new_layout_rows(model));
  using Rows = std::vector<LayoutRow>;
  struct RowCase {
    const char* name;
    std::function<void(Rows&)> edit;
    std::string text;
  };
  // Row numbers in the sentences count from 1, so an edit to r[5] is reported at row 6. "bolt"
  // fails as an unknown id, whereas "leaf-fixed" is a known component and fails only for standing
  // in the wrong place.
  const RowCase row_cases[] = {
      {"unknown component", [](Rows& r) { r[5].component = "bolt"; },
       "The row for \"bolt\" in \"pins\" names no component of this project's model."},
      {"wrong component", [](Rows& r) { r[5].component = "leaf-fixed"; },
       "The rows do not match this project's model: expected \"pin\" in \"pins\" at row 6."},
      {"a row missing", [](Rows& r) { r.pop_back(); },
       "The rows do not match this project's model: expected \"pin\" in \"pins\" at row 7."},
      {"a row too many", [](Rows& r) { r.push_back(r.back()); },
       "The rows do not match this project's model: \"pin\" in \"pins\" at row 8 has no place in "
       "it."},
      {"out of range", [](Rows& r) { r[2].position_nm[1] = -1'000'000 * kMm - 1; },
       "The position of \"pins\" in \"hinge\" is out of range: each coordinate lies within "
       "\u00b11,000,000 mm of its assembly."},
      {"no quarter turn", [](Rows& r) { r[0].turns.y = 4; },
       "The rotation of \"hinge\" is no quarter turn: use 0, 90, 180 or 270\u00b0."},
      {"duplicate slot", [](Rows& r) { r[6].slot = "pin"; },
       "This layout cannot be placed: layout for \"pins\" failed validation (invalid or "
       "duplicate slot in pin at 1)."},
      {"world beyond range",
       [](Rows& r) {
         // Each row is at its own limit, so the offsets add up to 3,000,000 mm at the leaves and
         // pins, and the layout is still accepted.
         for (LayoutRow& row : r) row.position_nm = {1'000'000 * kMm, 0, 0};
       },
       ""},
  };
  for (const RowCase& c : row_cases) {
    SCOPED_TRACE(c.name);
    // A fresh table for each case keeps one edit from reaching the next.
    Rows rows = new_layout_rows(model);
    c.edit(rows);
    const auto layout = layout_of_rows(model, rows);
    if (c.text.empty()) {
      EXPECT_TRUE(layout.has_value()) << layout.error();  // three levels stay within range
      continue;
    }
    ASSERT_FALSE(layout.has_value());
    EXPECT_EQ(layout.error(), c.text);
  }

  struct LayoutCase {
    const char* name;
    std::function<void(Layout&)> edit;
    std::string text;
  };
  // The first two cases are caught by the id checks ahead of placement: "pin" is a component but
  // not an assembly. The others use known ids, so their sentences carry placement's words after
  // the common opening. Rotation 24 is the first index past the table and must be refused before
  // it is turned into quarter turns.
  const LayoutCase layout_cases[] = {
      {"unknown child", [](Layout& l) { l.groups[2].slots[1].child = "bolt"; },
       "The layout places \"bolt\" in \"pins\", but bolt is not a component of this project's "
       "model."},
      {"unknown group", [](Layout& l) { l.groups[2].parent = "pin"; },
       "The layout has a group for \"pin\", which is not an assembly of this project's model."},
      {"another model", [](Layout& l) { l.graph_sha256 = std::string(64, '0'); },
       "The layout does not fit this project's model: layout version or graph fingerprint "
       "mismatch."},
      {"rotation 24", [](Layout& l) { l.root.rotation = 24; },
       "The layout does not fit this project's model: rotation must be 0 through 23."},
      {"children swapped", [](Layout& l) { std::swap(l.groups[1].slots[0], l.groups[1].slots[1]); },
       "The layout does not fit this project's model: layout for \"leaves\" failed validation "
       "(expected leaf-fixed at 0, got leaf-moving)."},
  };
  for (const LayoutCase& c : layout_cases) {
    SCOPED_TRACE(c.name);
    // Edits go to a copy, so `good` stays valid for the following cases.
    Layout layout = good;
    c.edit(layout);
    const auto rows = rows_of_layout(model, layout);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), c.text);
  }
}

}  // namespace
}  // namespace hv::placement
