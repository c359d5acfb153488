/*
 * Tests placement from its arithmetic up to whole layouts: rotations, transforms and boxes first,
 * then refusals, counts, expansion, digests, reuse and selections. Small helpers build a model and
 * a layout carrying that model's graph fingerprint; most of the later tests pass both to
 * `place_layout` and inspect the result. Many cases sit in tables of named rows, with
 * `SCOPED_TRACE` giving the row's name when one fails. Refusals are compared by their full message
 * text, so rewording an error means editing the expected strings here. One test also runs a Python
 * script and needs /usr/bin/python3.
 */
#include "project/placement/placement.hpp"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/testing/record_rows.hpp"

namespace hv::placement {
namespace {

// The two coordinate limits in nanometres, 1000 m for a stored translation and 1000 km for a
// computed coordinate. They are written out rather than taken from the header, so changing a limit
// there makes the boundary rows below fail.
constexpr std::int64_t kE12 = 1000000000000;
constexpr std::int64_t kE15 = 1000000000000000;

// Checks nothing, so the tables can also build transforms that must be refused, such as rotation
// 24 or a translation one past the limit.
records::Transform at(std::uint8_t rotation, std::int64_t x = 0, std::int64_t y = 0,
                      std::int64_t z = 0) {
  return records::Transform{rotation, {x, y, z}};
}

std::string message(const records::ProjectError& error) { return error.message(); }

// Assembly "A" of a pin P, a block B and a plate L, each placed once.
records::Model three_parts() {
  // Components stand in id order, and `DigestsFollowWhatChanged` edits them by position: index 1
  // is the block and index 2 the plate. Inserting a component before them would make its
  // `std::get` calls hit the wrong shape.
  return records::Model{"A",
                        {{"A", records::Shape::Assembly{{"B", "L", "P"}}},
                         {"B", records::Shape::Block{1000, 2000, 500}},
                         {"L", records::Shape::Plate{10000, 10000, 2000, 6500}},
                         {"P", records::Shape::Pin{6000, 20000}}},
                        {}};
}

// Stamps version 1 and the model's own fingerprint, so a layout built here gets past the version
// and fingerprint check for that model. Groups are kept in the order given, not sorted: callers
// list them by parent id, except where a wrong order is the case under test.
Layout layout_for(const records::Model& model, std::vector<Group> groups,
                  records::Transform root = at(0)) {
  return Layout{1, records::graph_fingerprint(model), root, std::move(groups)};
}

Layout three_parts_layout(const records::Model& model) {
  // The slots follow the child order B, L, P of the assembly; any other order would be refused.
  // The -7 nm offset and the two turned slots keep the placed boxes from being plain copies of the
  // local ones.
  return layout_for(
      model,
      {{"A", {{"b", "B", at(0)}, {"l", "L", at(4, 5000000, 0, 0)}, {"p", "P", at(23, 0, 0, -7)}}}});
}

// Root "R" with the pin "P" in two slots.
records::Model pin_twice() {
  return records::Model{
      "R",
      {{"R", records::Shape::Assembly{{"P", "P"}}}, {"P", records::Shape::Pin{6000, 20000}}},
      {}};
}

// Both the root and the second slot are turned, so the second pin's world transform depends on
// composing two rotations in the right order.
Layout pin_twice_layout(const records::Model& model) {
  return layout_for(model, {{"R", {{"p1", "P", at(0)}, {"p2", "P", at(4, 5000000, 0, 0)}}}},
                    at(1, 10, 20, 30));
}

// Exactly 24 proper rotations map axes onto axes, so 24 distinct rows of determinant 1 show that
// the table holds the full set. Layouts store row numbers, which means that reordering rows would
// silently turn existing layouts; only row 0 is pinned by value here.
TEST(Placement, RotationTableRowsAreDistinctProperRotations) {
  std::set<records::AxisCodes> rows;
  for (std::size_t r = 0; r < kRotationCount; ++r) {
    SCOPED_TRACE(r);
    int m[3][3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
      const int code = kRotationTable[r][i];
      // Turns a code into one matrix entry: row 1 has code -2 for z', which sets m[2][1] to -1, so
      // z' = -y.
      m[i][std::abs(code) - 1] = code < 0 ? -1 : 1;
    }
    const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A mirroring row would give -1, and a row that uses one input axis twice would give 0.
    EXPECT_EQ(det, 1);
    rows.insert(kRotationTable[r]);
  }
  EXPECT_EQ(rows.size(), kRotationCount);
  EXPECT_EQ(kRotationTable[0], (records::AxisCodes{1, 2, 3}));
}

// Covers the rotation, the translation added after it, and both ends of the range. The range
// applies to the result: 1e15 is accepted and one more is refused.
TEST(Placement, ApplyTransformTable) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Row {
    const char* name;
    records::Transform transform;
    Point point;
    // Holds the resulting point, or the message text when the row must be refused.
    std::expected<Point, std::string> expected;
  };
  const std::string range = "placement coordinate outside the supported range";
  // In "rotation then translation", row 1 turns (1, 2, 3) into (1, 3, -2), and adding (10, 20, 30)
  // gives (11, 23, 28). Rotation 2 negates y, and the smallest i64 has no positive counterpart, so
  // the negation itself must be checked; likewise the largest i64 plus 1 must be caught before it
  // wraps.
  const Row rows[] = {
      {"identity", at(0), {1, 2, 3}, Point{1, 2, 3}},
      {"rotation 23", at(23), {1, 2, 3}, Point{-3, -2, -1}},
      {"rotation 1", at(1), {1, 2, 3}, Point{1, 3, -2}},
      {"rotation then translation", at(1, 10, 20, 30), {1, 2, 3}, Point{11, 23, 28}},
      {"computed 1e15", at(0, kE12), {kE15 - kE12, 0, -kE15}, Point{kE15, 0, -kE15}},
      {"computed 1e15 + 1", at(0, kE12), {kE15 - kE12 + 1, 0, 0}, std::unexpected(range)},
      {"computed -1e15 - 1", at(0), {0, 0, -kE15 - 1}, std::unexpected(range)},
      {"minimum i64 under a negative entry", at(2), {0, kMin, 0}, std::unexpected(range)},
      {"sum beyond i64", at(0, 1), {kMax, 0, 0}, std::unexpected(range)},
      {"rotation 24", at(24), {0, 0, 0}, std::unexpected("rotation must be 0 through 23")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = apply_transform(row.transform, row.point);
    if (row.expected) {
      ASSERT_TRUE(got.has_value()) << message(got.error());
      EXPECT_EQ(*got, *row.expected);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(message(got.error()), row.expected.error());
    }
  }
}

TEST(Placement, CheckTransformTable) {
  struct Row {
    const char* name;
    records::Transform transform;
    std::string expected;  // empty when accepted
  };
  const std::string local = "local translation exceeds 1000 metres";
  // The limit is inclusive in both directions. A transform with both faults reports the rotation,
  // which fixes the order of the two checks.
  const Row rows[] = {
      {"1e12 each way", at(23, kE12, -kE12, 0), ""},
      {"x beyond", at(0, kE12 + 1), local},
      {"z beyond below", at(0, 0, 0, -kE12 - 1), local},
      {"rotation 24 before the translation", at(24, kE12 + 1), "rotation must be 0 through 23"},
      {"rotation 255", at(255), "rotation must be 0 through 23"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = check_transform(row.transform);
    EXPECT_EQ(got ? std::string() : message(got.error()), row.expected);
  }
}

// Composition is checked by its effect on a point, over all 576 pairs of rotations, so no second
// table of products is needed.
TEST(Placement, ComposedTransformsActAsTheTwoInTurn) {
  // Row 1 is y' = z, z' = -y. Applied twice it gives y'' = -y and z'' = -z, which is row 2.
  const auto twice = compose_transforms(at(1), at(1));
  ASSERT_TRUE(twice.has_value());
  EXPECT_EQ(*twice, at(2));
  // Three different magnitudes with mixed signs, so that a swapped axis or a lost sign changes the
  // result.
  const Point sample{7, -11, 13};
  for (std::uint8_t p = 0; p < kRotationCount; ++p) {
    for (std::uint8_t l = 0; l < kRotationCount; ++l) {
      SCOPED_TRACE(fmt::format("parent {} local {}", p, l));
      const records::Transform parent = at(p, 100, -200, 300);
      const records::Transform local = at(l, -5, 17, 2);
      const auto composed = compose_transforms(parent, local);
      ASSERT_TRUE(composed.has_value());
      const auto inner = apply_transform(local, sample);
      ASSERT_TRUE(inner.has_value());
      EXPECT_EQ(apply_transform(*composed, sample), apply_transform(parent, *inner));
    }
    SCOPED_TRACE(fmt::format("rotation {} with 0", p));
    // Rotation 0 without translation is neutral on either side.
    EXPECT_EQ(compose_transforms(at(0), at(p)), at(p));
    EXPECT_EQ(compose_transforms(at(p), at(0)), at(p));
  }
  struct Row {
    const char* name;
    records::Transform parent;
    records::Transform local;
    std::string expected;
  };
  // The last row's parent translation of 1e15 is far beyond the 1000 m limit for stored
  // transforms, yet the refusal names the computed range: a parent may be a world transform, and
  // it is the sum 1e15 + 1 that fails.
  const Row rows[] = {
      {"local rotation 24", at(0), at(24), "rotation must be 0 through 23"},
      {"parent rotation 24", at(24), at(0), "rotation must be 0 through 23"},
      {"translation leaves the range", at(0, kE15), at(0, 1),
       "placement coordinate outside the supported range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = compose_transforms(row.parent, row.local);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(message(got.error()), row.expected);
  }
}

TEST(Placement, TransformedBoxIsExact) {
  const Bounds box{{-1, 0, 2}, {3, 4, 5}};
  const auto turned = transform_box(box, at(23, 100, 0, 0));
  ASSERT_TRUE(turned.has_value());
  // Row 23 is x' = -z, y' = -y, z' = -x. The z range 2 to 5 becomes -5 to -2, then 95 to 98 after
  // adding 100. Each negation swaps the lower and upper ends, so corners cannot simply be
  // transformed and kept as minimum and maximum.
  EXPECT_EQ(*turned, (Bounds{{95, -4, -3}, {98, 0, 1}}));
  const auto outside = transform_box(Bounds{{0, 0, 0}, {kE15, 0, 0}}, at(0, 1));
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(message(outside.error()), "placement coordinate outside the supported range");
}

TEST(Placement, PartLocalBounds) {
  struct Row {
    const char* name;
    records::Shape shape;
    std::expected<Bounds, std::string> expected;
  };
  // Sizes are micrometres and boxes nanometres. The pin is centred on the z axis with its base at
  // z = 0, so a 6000 um diameter gives 3000000 nm each way, while blocks and plates start at the
  // origin. The largest 32-bit plate size times 1000 is 4294967295000, which shows that the
  // product needs 64 bits.
  const Row rows[] = {
      {"pin stands on its base", records::Shape::Pin{6000, 20000},
       Bounds{{-3000000, -3000000, 0}, {3000000, 3000000, 20000000}}},
      {"block", records::Shape::Block{1000, 2000, 500},
       Bounds{{0, 0, 0}, {1000000, 2000000, 500000}}},
      {"plate ignores its bore", records::Shape::Plate{4294967295u, 1, 2, 3},
       Bounds{{0, 0, 0}, {4294967295000, 1000, 2000}}},
      {"assembly", records::Shape::Assembly{{"P"}}, std::unexpected("expected leaf part")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = part_local_bounds(row.shape);
    if (row.expected) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *row.expected);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(message(got.error()), row.expected.error());
    }
  }
}

TEST(Placement, LayoutRefusals) {
  // "A" holds the assembly "C" and the pin "P"; "C" holds "P" and the block "B".
  const records::Model model{"A",
                             {{"A", records::Shape::Assembly{{"C", "P"}}},
                              {"B", records::Shape::Block{1000, 1000, 1000}},
                              {"C", records::Shape::Assembly{{"P", "B"}}},
                              {"P", records::Shape::Pin{6000, 20000}}},
                             {}};
  // The slots of "C" go P, B because they follow the assembly's child list and not the alphabet.
  // Both groups use the slot id "p", which is allowed since slot ids need to be unique within one
  // group only.
  const Group a{"A", {{"c", "C", at(0)}, {"p", "P", at(0)}}};
  const Group c{"C", {{"p", "P", at(0)}, {"b", "B", at(0)}}};
  // Swaps in other slots for "C" and leaves "A" valid, so the refusal comes from "C".
  const auto with_c = [&](std::vector<Slot> slots) {
    return layout_for(model, {a, Group{"C", std::move(slots)}});
  };
  const Layout good = layout_for(model, {a, c});
  // Edits a copy of the valid layout, so each such row differs from an accepted layout by one
  // change.
  const auto changed = [&](auto edit) {
    Layout out = good;
    edit(out);
    return out;
  };
  struct Row {
    const char* name;
    Layout layout;
    std::string expected;
  };
  const std::string order = "expected one group per assembly, ordered by parent ID";
  // Apart from the model check, the rows follow the order of the checks: version and fingerprint,
  // root transform, group order, each assembly's slots, then groups nobody asked for. Five groups
  // for four components are refused with the order message although their ids ascend. "B0" sorts
  // between "A" and "C", so that row passes the order check and reaches the last one.
  const Row rows[] = {
      {"version 2", changed([](Layout& l) { l.version = 2; }),
       "layout version or graph fingerprint mismatch"},
      {"another graph", changed([](Layout& l) { l.graph_sha256[0] ^= 1; }),
       "layout version or graph fingerprint mismatch"},
      {"fingerprint in upper case", changed([](Layout& l) {
         // The fingerprint is compared as exact text, so the same digest in capitals does not
         // match.
         for (char& ch : l.graph_sha256) ch = static_cast<char>(std::toupper(ch));
       }),
       "layout version or graph fingerprint mismatch"},
      {"root rotation 24", changed([](Layout& l) { l.root = at(24); }),
       "rotation must be 0 through 23"},
      {"root beyond 1000 m", changed([](Layout& l) { l.root = at(0, 0, kE12 + 1); }),
       "local translation exceeds 1000 metres"},
      {"groups descending", layout_for(model, {c, a}), order},
      {"a group twice", layout_for(model, {a, a, c}), order},
      {"more groups than components",
       layout_for(model, {a, c, Group{"D", {}}, Group{"E", {}}, Group{"F", {}}}), order},
      {"missing group", layout_for(model, {a}),
       R"(layout for "C" failed validation (missing parent))"},
      {"children swapped", with_c({{"b", "B", at(0)}, {"p", "P", at(0)}}),
       R"(layout for "C" failed validation (expected P at 0, got B))"},
      {"one slot only", with_c({{"p", "P", at(0)}}),
       R"(layout for "C" failed validation (missing child B at 1))"},
      {"two slot ids alike", with_c({{"p", "P", at(0)}, {"p", "B", at(0)}}),
       R"(layout for "C" failed validation (invalid or duplicate slot in B at 1))"},
      {"slot id breaks the identifier rule", with_c({{"a b", "P", at(0)}, {"b", "B", at(0)}}),
       R"(layout for "C" failed validation (invalid or duplicate slot in P at 0))"},
      {"empty slot id", with_c({{"", "P", at(0)}, {"b", "B", at(0)}}),
       R"(layout for "C" failed validation (invalid or duplicate slot in P at 0))"},
      {"slot rotation 24", with_c({{"p", "P", at(0)}, {"b", "B", at(24)}}),
       "rotation must be 0 through 23"},
      {"one slot too many", with_c({{"p", "P", at(0)}, {"b", "B", at(0)}, {"x", "X", at(0)}}),
       R"(layout for "C" failed validation (extra child X))"},
      {"a group for a part", layout_for(model, {a, c, Group{"P", {}}}), "unexpected layout parent"},
      {"a group for an unknown id", layout_for(model, {a, Group{"B0", {}}, c}),
       "unexpected layout parent"},
      // The part's group is passed over until every assembly has been checked.
      {"a group for a part and a bad assembly",
       layout_for(model, {a, Group{"B", {}}, Group{"C", {{"p", "P", at(0)}}}}),
       R"(layout for "C" failed validation (missing child B at 1))"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto placed = place_layout(model, row.layout, "src");
    ASSERT_FALSE(placed.has_value());
    EXPECT_EQ(message(placed.error()), row.expected);
  }
  // Equal slot ids in different groups are fine.
  ASSERT_TRUE(place_layout(model, good, "src").has_value());

  // `good` still carries the fingerprint of the model without "Z", yet the model's own error is
  // what comes back.
  records::Model unreachable = model;
  unreachable.components.push_back({"Z", records::Shape::Pin{1, 1}});
  const auto refused = place_layout(unreachable, good, "src");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(message(refused.error()), "unreachable component");
}

// Follows one shared part through counts, local boxes, world boxes and the expanded list: the
// component is stored once but occurs twice.
TEST(Placement, PartUsedTwiceCountsAndExpandsTwice) {
  const records::Model model = pin_twice();
  const auto placed = place_layout(model, pin_twice_layout(model), "src");
  ASSERT_TRUE(placed.has_value()) << message(placed.error());
  EXPECT_EQ(placed->occurrences, 3u);
  EXPECT_EQ(placed->part_occurrences, 2u);
  EXPECT_EQ(occurrence_count(*placed, "P"), 2u);
  EXPECT_EQ(occurrence_count(*placed, "R"), 1u);
  EXPECT_EQ(occurrence_count(*placed, "Q"), std::nullopt);
  const ComponentPlacement& r = placed->components.at("R");
  // The first pin spans -3000000 to 3000000 in x and y and 0 to 20000000 in z. The second is
  // turned by row 4 (x' = y, y' = z, z' = x) and moved by 5000000, so it spans 2000000 to 8000000
  // in x, 0 to 20000000 in y and -3000000 to 3000000 in z. The assembly's box is the union of the
  // two.
  EXPECT_EQ(r.bounds, (Bounds{{-3000000, -3000000, -3000000}, {8000000, 20000000, 20000000}}));
  // Covers the origins of "R" itself, of p1 at zero and of p2 at x = 5000000; the sizes of the
  // pins play no part.
  EXPECT_EQ(r.origin_bounds, (Bounds{{0, 0, 0}, {5000000, 0, 0}}));
  EXPECT_EQ((std::map<std::string, std::size_t>{{"p1", 0}, {"p2", 1}}), r.slot_index);
  EXPECT_EQ(placed->root,
            (Occurrence{"R", at(1, 10, 20, 30),
                        Bounds{{-2999990, -2999980, -19999970}, {8000010, 20000020, 3000030}}}));

  const auto list = expand_occurrences(*placed);
  ASSERT_TRUE(list.has_value());
  const Bounds pin_at_root{{-2999990, 20, -2999970}, {3000010, 20000020, 3000030}};
  // The second pin combines parent row 1 with local row 4: x'' = y, y'' = x, z'' = -z, which is
  // row 5. Its translation (5000000, 0, 0) is unchanged by row 1 and becomes (5000010, 20, 30)
  // once the root's is added. Both pins name index 0, the root, as parent.
  const std::vector<ExpandedOccurrence> expected{
      {std::nullopt, "R", placed->root.transform, placed->root.bounds, std::nullopt},
      {0, "P", at(1, 10, 20, 30), pin_at_root, "p1"},
      {0, "P", at(5, 5000010, 20, 30),
       Bounds{{2000010, -2999980, -19999970}, {8000010, 3000020, 30}}, "p2"},
  };
  EXPECT_EQ(*list, expected);
}

// Root "R" with `outer` uses of "A", which holds `inner` uses of the pin "P".
std::pair<records::Model, Layout> two_levels(std::size_t outer, std::size_t inner) {
  // Components and groups are listed by id, so the root "R" comes last; the model names its root
  // separately.
  const records::Model model{
      "R",
      {{"A", records::Shape::Assembly{std::vector<std::string>(inner, "P")}},
       {"P", records::Shape::Pin{10, 10}},
       {"R", records::Shape::Assembly{std::vector<std::string>(outer, "A")}}},
      {}};
  Group a{"A", {}};
  for (std::size_t i = 0; i < inner; ++i) {
    // Pins step along x and assemblies along z, so a pin's world translation (inner, 0, outer)
    // tells which two slots led to it.
    a.slots.push_back({fmt::format("p{}", i), "P", at(0, static_cast<std::int64_t>(i))});
  }
  Group r{"R", {}};
  for (std::size_t i = 0; i < outer; ++i) {
    r.slots.push_back({fmt::format("a{}", i), "A", at(0, 0, 0, static_cast<std::int64_t>(i))});
  }
  return {model, layout_for(model, {a, r})};
}

// Tests the limit from both sides. Each case has 65280 pins; one assembly more takes the total
// from 65536 to 65537.
TEST(Placement, ExpandsAtMost65536Occurrences) {
  {
    const auto [model, layout] = two_levels(255, 256);  // 1 + 255 + 255 * 256
    const auto placed = place_layout(model, layout, "src");
    ASSERT_TRUE(placed.has_value()) << message(placed.error());
    ASSERT_EQ(placed->occurrences, 65536u);
    EXPECT_EQ(placed->part_occurrences, 65280u);
    const auto list = expand_occurrences(*placed);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 65536u);
    EXPECT_EQ((*list)[0].id, "R");
    EXPECT_EQ((*list)[0].parent, std::nullopt);
    // Depth-first pre-order: each "A" is followed by its 256 pins, in slot order.
    for (std::size_t outer = 0; outer < 255; ++outer) {
      // Each "A" takes 257 entries, itself and its 256 pins, after the root at index 0. The third
      // "A" (outer = 2) is therefore at 1 + 2 * 257 = 515.
      const std::size_t base = 1 + outer * 257;
      SCOPED_TRACE(outer);
      ASSERT_EQ((*list)[base].id, "A");
      EXPECT_EQ((*list)[base].parent, 0u);
      EXPECT_EQ((*list)[base].slot, fmt::format("a{}", outer));
      for (std::size_t inner = 0; inner < 256; ++inner) {
        const ExpandedOccurrence& pin = (*list)[base + 1 + inner];
        ASSERT_EQ(pin.parent, base);
        ASSERT_EQ(pin.slot, fmt::format("p{}", inner));
        ASSERT_EQ(pin.transform.translation_nm,
                  (Point{static_cast<std::int64_t>(inner), 0, static_cast<std::int64_t>(outer)}));
      }
    }
  }
  const auto [model, layout] = two_levels(256, 255);  // 1 + 256 + 256 * 255
  // Placing succeeds because it only counts occurrences; the limit applies when they are listed.
  const auto placed = place_layout(model, layout, "src");
  ASSERT_TRUE(placed.has_value());
  const auto list = expand_occurrences(*placed);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(message(list.error()), "cannot expand 65537 occurrences, limit is 65536");
}

// "L0" occurs once and each level multiplies by 256, so "L8" would occur 256^8 = 2^64 times, one
// more than u64 holds. The count must be refused during placing, since a wrapped value would come
// out as 0.
TEST(Placement, CountsBeyondU64AreRefused) {
  // Ten levels of 256 children each: 256^10 paths from the root to the pin.
  records::Model model{"L0", {}, {}};
  std::vector<Group> groups;
  // Single-digit level numbers keep the ids in ascending order, with "P" after them, as the group
  // order requires.
  for (int level = 0; level < 10; ++level) {
    const std::string id = fmt::format("L{}", level);
    const std::string child = level == 9 ? "P" : fmt::format("L{}", level + 1);
    model.components.push_back(
        {id, records::Shape::Assembly{std::vector<std::string>(256, child)}});
    Group group{id, {}};
    for (int i = 0; i < 256; ++i) group.slots.push_back({fmt::format("s{}", i), child, at(0)});
    groups.push_back(std::move(group));
  }
  model.components.push_back({"P", records::Shape::Pin{1, 1}});
  const auto placed = place_layout(model, layout_for(model, groups), "src");
  ASSERT_FALSE(placed.has_value());
  EXPECT_EQ(message(placed.error()), "placement count exceeds u64");
}

// Shows which digest reacts to which change. Repeating a placement must give an equal result,
// digests included.
TEST(Placement, DigestsFollowWhatChanged) {
  const records::Model model = three_parts();
  const Layout layout = three_parts_layout(model);
  const auto first = place_layout(model, layout, "src");
  const auto again = place_layout(model, layout, "src");
  ASSERT_TRUE(first.has_value()) << message(first.error());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*first, *again);

  records::Model wider = model;
  std::get<records::Shape::Block>(wider.components[1].shape).width_um = 1500;
  records::Model bored = model;
  std::get<records::Shape::Plate>(bored.components[2].shape).bore_um = 6600;
  struct Row {
    const char* name;
    records::Model model;
    bool model_digest;
    bool bounds_digest;
  };
  // A block 1500 um wide still fits inside the box of "A", whose extent comes from the pin and the
  // plate. The bounds digest must change all the same, so it has to cover each component's own box
  // and not just the assembly's. A plate's bore is not part of its box, so it alters the model
  // digest alone.
  const Row rows[] = {
      {"block width", wider, true, true},
      {"plate bore", bored, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Dimensions stay out of the graph's fingerprint: the same layout applies.
    const auto placed = place_layout(row.model, layout, "src");
    ASSERT_TRUE(placed.has_value()) << message(placed.error());
    EXPECT_EQ(placed->model_sha256 != first->model_sha256, row.model_digest);
    EXPECT_EQ(placed->bounds_sha256 != first->bounds_sha256, row.bounds_digest);
    EXPECT_EQ(placed->layout_sha256, first->layout_sha256);
  }
  // Recomputes both digests from their inputs, which pins the digest kind and, for the layout, the
  // compact text form.
  EXPECT_EQ(first->model_sha256, records::project_digest(records::DigestKind::layout_model, model));
  EXPECT_EQ(first->layout_sha256, records::digest_of_canonical_text(
                                      records::DigestKind::layout, layout_to_compact_text(layout)));
}

TEST(Placement, BoundsDigestMatchesAnIndependentWriter) {
  const records::Model model = pin_twice();
  const auto placed = place_layout(model, pin_twice_layout(model), "src");
  ASSERT_TRUE(placed.has_value());
  // The script gets no arguments, so it cannot follow edits made here: a change to `pin_twice` or
  // its layout that alters the bounds digest needs a matching change in the script. The digest is
  // expected on one line, hence the added newline.
  const auto reference =
      records::internal::command_output("/usr/bin/python3 " HV_TEST_DATA "/bounds_reference.py");
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(*reference, placed->bounds_sha256 + "\n");
}

records::Revision revision_of(records::Model model,
                              std::optional<std::string> parent = std::nullopt) {
  records::Record record{std::move(parent), "author",
                         records::Action::Create{"0123456789abcdef0123456789abcdef"},
                         std::move(model)};
  // The digest must be taken before the record is moved into the revision; computed afterwards it
  // would describe a moved-from record.
  const std::string id = records::record_digest(records::DigestKind::revision, record);
  return records::Revision{id, std::move(record)};
}

TEST(Placement, RevisionIsPlacedOnlyWithItsOwnId) {
  const records::Model model = three_parts();
  const Layout layout = three_parts_layout(model);
  const records::Revision revision = revision_of(model);
  const auto placed = place_revision(revision, layout);
  ASSERT_TRUE(placed.has_value()) << message(placed.error());
  EXPECT_EQ(placed->source, revision.id);

  // Changes the model but keeps the old id. The layout would still fit, because dimensions are not
  // in the graph fingerprint, so only the id check can refuse this.
  records::Revision forged = revision;
  std::get<records::Shape::Block>(forged.record.model.components[1].shape).width_um = 1500;
  const auto refused = place_revision(forged, layout);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(message(refused.error()), "project history or checksum failed validation");
}

// The review is built with just the fields the call needs: without a merged model it is refused,
// and with one the approval becomes part of the source label.
TEST(Placement, ReviewCandidateIsLabelledByItsApproval) {
  const records::Model model = three_parts();
  workflow::Review review;
  review.approval = std::string(64, 'c');
  const auto none = place_review_candidate(review, three_parts_layout(model));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(message(none.error()), "review has no candidate");
  review.merged_model = model;
  const auto placed = place_review_candidate(review, three_parts_layout(model));
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(placed->source, "review-" + review.approval);
}

TEST(Placement, PreviousPlacementSuppliesUnchangedBoxes) {
  // "R" holds "C1" (holding the block "B") and "C2" (holding the pin "P").
  const records::Model model{"R",
                             {{"B", records::Shape::Block{1000, 1000, 1000}},
                              {"C1", records::Shape::Assembly{{"B"}}},
                              {"C2", records::Shape::Assembly{{"P", "P"}}},
                              {"P", records::Shape::Pin{2000, 3000}},
                              {"R", records::Shape::Assembly{{"C1", "C2"}}}},
                             {}};
  const Layout layout =
      layout_for(model, {{"C1", {{"b", "B", at(3, 1, 2, 3)}}},
                         {"C2", {{"p", "P", at(0)}, {"q", "P", at(9, 0, 0, 4000000)}}},
                         {"R", {{"c1", "C1", at(0, -500000)}, {"c2", "C2", at(17, 0, 7000000)}}}});
  records::Model changed = model;
  // Index 0 is the block "B". Its new box affects "C1" and, through it, "R", while "C2" and "P"
  // keep theirs.
  std::get<records::Shape::Block>(changed.components[0].shape).depth_um = 4000;

  const auto before = place_layout(model, layout, "one");
  ASSERT_TRUE(before.has_value()) << message(before.error());
  EXPECT_EQ(before->recomputed, (std::set<std::string>{"B", "C1", "C2", "P", "R"}));
  const auto reused = place_layout(changed, layout, "two", &*before);
  const auto fresh = place_layout(changed, layout, "two");
  ASSERT_TRUE(reused.has_value());
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(reused->recomputed, (std::set<std::string>{"B", "C1", "R"}));
  Placement same = *reused;
  // `recomputed` is the one field that may differ between a reused and a fresh placement. Once it
  // is made equal, comparing whole placements proves that the reused boxes and digests match a
  // full computation.
  same.recomputed = fresh->recomputed;
  EXPECT_EQ(same, *fresh);

  // Another layout's placement supplies nothing.
  Layout moved = layout;
  // Moving the root changes no component's local box, but the layout is no longer the same one, so
  // all five entries are computed again.
  moved.root = at(0, 1);
  const auto other = place_layout(changed, moved, "three", &*before);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->recomputed, before->recomputed);
}

TEST(Placement, SelectionsResolveAlongSlots) {
  const records::Model model = pin_twice();
  const auto placed = place_layout(model, pin_twice_layout(model), "src");
  ASSERT_TRUE(placed.has_value());
  const auto second = resolve_selection(*placed, Selection{"R", {{"p2", "P"}}});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->transform, at(5, 5000010, 20, 30));
  // A selection without steps means the root itself, so this lists the root's direct children in
  // slot order. The second one must equal the occurrence found by walking to "p2".
  const auto children = selection_children(*placed, Selection{"R", {}});
  ASSERT_TRUE(children.has_value());
  ASSERT_EQ(children->size(), 2u);
  EXPECT_EQ((*children)[1], *second);
  struct Row {
    const char* name;
    Selection selection;
    std::string expected;
  };
  // With two components a path can have at most one step, because no component can contain itself;
  // two steps are refused for depth. A step must also name the right child: slot "p1" exists but
  // holds "P", so asking for "R" there counts as unresolved.
  const Row rows[] = {
      {"another root", {"P", {}}, "selection root or depth mismatch"},
      {"as deep as the entries",
       {"R", {{"p1", "P"}, {"p1", "P"}}},
       "selection root or depth mismatch"},
      {"unknown slot",
       {"R", {{"p3", "P"}}},
       R"(layout for "R" failed validation (unresolved slot p3))"},
      {"another child",
       {"R", {{"p1", "R"}}},
       R"(layout for "R" failed validation (unresolved slot p1))"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = resolve_selection(*placed, row.selection);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(message(got.error()), row.expected);
  }
  const PlacementSummary summary = placement_summary(*placed);
  // "R" is missing from the list because it is an assembly, but it does count in the total of 3.
  // Counts are decimal strings in the summary.
  EXPECT_EQ(summary.parts, (std::vector<PartOccurrences>{{"P", "2"}}));
  EXPECT_EQ(summary.occurrences, "3");
  EXPECT_EQ(summary.part_occurrences, "2");
  EXPECT_EQ(summary.root_bounds, placed->root.bounds);
}

}  // namespace
}  // namespace hv::placement
