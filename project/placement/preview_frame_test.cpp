/*
 * Checks frames against sources of their own: the occurrences from `expand_occurrences`, the
 * meshes found in the table, and a frame id recomputed by a Python script from the same inputs as
 * JSON text. The usual path is to place parts, issue and build their batches with `fill`, then
 * make the frame. Other tests stop halfway or use an empty table, to see what a frame reports when
 * meshes are absent or the placement is too large.
 */
#include "project/placement/preview_frame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/random.hpp"
#include "platform/this_process.hpp"
#include "project/placement/testing/preview_testing.hpp"
#include "project/records/journal.hpp"
#include "project/records/testing/record_rows.hpp"

namespace hv::placement {
namespace {

using internal::place_parts;
using internal::PlacedPart;

// Supplies 16 scripted bytes per batch, as issuing draws one random id for each. The bytes are all
// alike, so issue ids repeat from run to run.
platform::ScriptedRandom salts(std::size_t batches) {
  return platform::ScriptedRandom(std::vector<std::uint8_t>(16 * batches, 0x5a));
}

// Issues the placement's surfaces and builds every batch.
void fill(SurfaceTable& table, const Placement& placement) {
  auto random = salts(64);
  const auto batches = issue_preview_batch(table, placement, random);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(batches.has_value());
  for (const PreviewBatch& b : *batches) {
    ASSERT_TRUE(layout_preview_surfaces(table, b).has_value());
  }
}

// The python digest of the frame record: per part in id order its definition (as the JSON text
// the part's shape gives, or null) and whether it has a surface.
std::string reference_frame_id(const Placement& placement,
                               const std::vector<std::pair<std::string, bool>>& has) {
  std::string parts;
  std::size_t i = 0;
  for (const auto& [id, component] : placement.components) {
    const auto d = preview_definition(component.shape);
    // Assemblies have no definition and take no place in `has`, which lists parts alone.
    if (!d) continue;
    EXPECT_LT(i, has.size());
    // EXPECT does not stop the function, so this break keeps the index below in range.
    if (i >= has.size()) break;
    EXPECT_EQ(has[i].first, id);
    // A definition without counts becomes null here, as in the frame's own record.
    const std::string definition = definition_counts(*d) ? definition_json(*d) : "null";
    // A pin "P" with a surface gives
    // ["P",{"kind":"pin","diameter_um":6000,"length_um":20000},true]. Ids go in unescaped, so test
    // ids must not need JSON escaping.
    parts += fmt::format("{}[\"{}\",{},{}]", parts.empty() ? "" : ",", id, definition,
                         has[i].second ? "true" : "false");
    ++i;
  }
  EXPECT_EQ(i, has.size());
  const std::string request =
      fmt::format(R"({{"texts":["{}","{}","{}","{}"],"parts":[{}]}})", placement.source,
                  placement.model_sha256, placement.layout_sha256, placement.bounds_sha256, parts);
  // The process id keeps test processes that run at the same time from sharing a request file.
  const std::string path =
      testing::TempDir() + "preview_frame_" + std::to_string(platform::process_id()) + ".json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the script reads it.
  std::ofstream(path) << request;
  const auto out = records::internal::command_output(
      "/usr/bin/python3 " HV_TEST_DATA "/preview_frame.py < '" + path + "'");
  std::remove(path.c_str());
  EXPECT_TRUE(out.has_value());
  // A failed command leaves an empty digest; the script's trailing newline is cut off so that the
  // bare digest can be compared.
  std::string digest = out.value_or("");
  while (!digest.empty() && digest.back() == '\n') digest.pop_back();
  return digest;
}

TEST(PreviewFrame, EveryOccurrenceIsAnItemAndEveryPartOneRecordElement) {
  const Placement placement = place_parts(
      {{"B", records::Shape::Block{1000, 2000, 3000}}, {"P", records::Shape::Pin{6000, 20000}, 3}});
  SurfaceTable table;
  fill(table, placement);
  const auto frame = preview_frame(table, placement);
  ASSERT_TRUE(frame.has_value());
  ASSERT_EQ(frame->items.size(), 4u);
  EXPECT_EQ(frame->missing, 0u);
  std::vector<std::string> ids;
  for (const FrameItem& item : frame->items) {
    ids.push_back(item.id);
    EXPECT_NE(item.surface, nullptr);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"B", "P", "P", "P"}));
  // One mesh for the three pins, shared with the table.
  EXPECT_EQ(frame->items[1].surface, frame->items[3].surface);
  // The key is made from a new pin of the same size: it depends on the dimensions, not on the
  // component id.
  const SurfaceLookup pin =
      find_surface(table, surface_key(*preview_definition(records::Shape::Pin{6000, 20000})));
  ASSERT_TRUE(pin.found);
  EXPECT_EQ(frame->items[1].surface, table.entries[pin.position].mesh);
  // The items are the expanded occurrences without the root assembly.
  const auto expanded = expand_occurrences(placement);
  // One root, one block and three pins make 5. The root comes first in pre-order, hence the `i +
  // 1` below.
  ASSERT_TRUE(expanded.has_value() && expanded->size() == 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(frame->items[i].transform, (*expanded)[i + 1].transform);
    EXPECT_EQ(frame->items[i].bounds, (*expanded)[i + 1].bounds);
  }
  EXPECT_EQ(frame->items[3].transform, (records::Transform{0, {3000000, 0, 0}}));
  EXPECT_EQ(frame->source, "src");
  EXPECT_EQ(frame->layout_sha256, placement.layout_sha256);
  EXPECT_EQ(frame->frame_id, reference_frame_id(placement, {{"B", true}, {"P", true}}));
}

TEST(PreviewFrame, PartsWithoutASurfaceCountAsMissing) {
  Placement placement = place_parts(
      {{"B", records::Shape::Block{1000, 2000, 3000}}, {"X", records::Shape::Pin{7000, 20000}, 2}});
  // Validation refuses a pin of length 0; a placement built directly can hold one.
  placement.components.at("X").shape = records::Shape::Pin{7000, 0};
  SurfaceTable table;
  // Still succeeds with the zero-length pin: issuing skips a definition without counts, so "X"
  // gets no entry and no batch.
  fill(table, placement);
  const auto frame = preview_frame(table, placement);
  ASSERT_TRUE(frame.has_value());
  // "X" occurs twice and both items count, while the record has one element for it.
  EXPECT_EQ(frame->missing, 2u);
  EXPECT_EQ(frame->items[1].surface, nullptr);
  EXPECT_EQ(frame->frame_id, reference_frame_id(placement, {{"B", true}, {"X", false}}));
}

TEST(PreviewFrame, SurfaceLeftOutOfTheReservationKeepsItsKey) {
  // A set of parts whose surfaces do not all fit the table, so that issuing leaves one out.
  const Placement placement = place_parts(internal::full_reservation(true));
  SurfaceTable table;
  fill(table, placement);
  const auto frame = preview_frame(table, placement);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->missing, 1u);
  std::vector<std::pair<std::string, bool>> has;
  std::string left_out;
  for (const auto& [id, component] : placement.components) {
    const auto d = preview_definition(component.shape);
    if (!d) continue;
    // `fill` has built each batch, so here an entry in the table means a mesh is present.
    const bool found = find_surface(table, surface_key(*d)).found;
    if (!found) left_out = id;
    has.emplace_back(id, found);
  }
  // Without a part left out, the checks below would not test the case at all.
  ASSERT_FALSE(left_out.empty());
  for (const FrameItem& item : frame->items) {
    EXPECT_EQ(item.surface == nullptr, item.id == left_out);
  }
  // The left-out part has valid counts, so its record element carries the key and false, unlike an
  // unsupported part, which carries null and false.
  EXPECT_EQ(frame->frame_id, reference_frame_id(placement, has));
}

TEST(PreviewFrame, FrameIdFollowsTheStoredMeshes) {
  std::vector<PlacedPart> parts;
  // Each width differs, so the 129 blocks have 129 keys; equal blocks would share one entry and
  // fit a single batch.
  for (std::uint32_t i = 0; i < 129; ++i) {
    parts.push_back({fmt::format("b{:03}", i), records::Shape::Block{1000 + i, 2000, 3000}});
  }
  const Placement placement = place_parts(parts);
  SurfaceTable table;
  auto random = salts(2);
  const auto batches = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(batches.has_value() && batches->size() == 2u);
  ASSERT_TRUE(layout_preview_surfaces(table, (*batches)[0]).has_value());
  const auto before = preview_frame(table, placement);
  ASSERT_TRUE(before.has_value());
  // The first batch covers 128 blocks, which leaves 129 - 128 = 1 without a mesh.
  EXPECT_EQ(before->missing, 1u);
  ASSERT_TRUE(layout_preview_surfaces(table, (*batches)[1]).has_value());
  const auto after = preview_frame(table, placement);
  const auto again = preview_frame(table, placement);
  ASSERT_TRUE(after.has_value() && again.has_value());
  EXPECT_EQ(after->missing, 0u);
  // The two records differ in one boolean, that of the last block built, and this alone must
  // change the id.
  EXPECT_NE(after->frame_id, before->frame_id);
  EXPECT_EQ(again->frame_id, after->frame_id);
}

TEST(PreviewFrame, MoreThan65536OccurrencesGiveNoFrame) {
  // "R" holds 256 of "A", each holding 255 pins: 1 + 256 + 65280 occurrences.
  const records::Model model{"R",
                             {{"A", records::Shape::Assembly{std::vector<std::string>(255, "P")}},
                              {"P", records::Shape::Pin{10, 10}},
                              {"R", records::Shape::Assembly{std::vector<std::string>(256, "A")}}},
                             {}};
  Group a{"A", {}};
  // One slot for each of the 255 children that the model lists for "A".
  for (std::int64_t i = 0; i < 255; ++i) {
    a.slots.push_back({fmt::format("p{}", i), "P", {0, {i, 0, 0}}});
  }
  Group r{"R", {}};
  for (std::int64_t i = 0; i < 256; ++i) {
    r.slots.push_back({fmt::format("a{}", i), "A", {0, {0, 0, i}}});
  }
  const auto placement =
      place_layout(model, Layout{1, records::graph_fingerprint(model), {}, {a, r}}, "src");
  // Placing succeeds at this size; the limit applies when the frame expands the occurrences.
  ASSERT_TRUE(placement.has_value());
  const auto frame = preview_frame(SurfaceTable{}, *placement);
  ASSERT_FALSE(frame.has_value());
  // Assemblies count towards the limit too: the 65280 pins alone would be within it.
  EXPECT_EQ(frame.error().message(), "cannot expand 65537 occurrences, limit is 65536");
}

TEST(PreviewFrame, FrameMatchesOnlyItsOwnPlacement) {
  const std::vector<PlacedPart> parts = {{"P", records::Shape::Pin{6000, 20000}}};
  const Placement a = place_parts(parts, "rev-a");
  const Placement b = place_parts(parts, "rev-b");
  // An empty table will do, as the match reads only the placement's texts and no meshes.
  const auto frame = preview_frame(SurfaceTable{}, a);
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(frame_matches_placement(a, *frame).has_value());
  const auto other = frame_matches_placement(b, *frame);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), records::ProjectError{records::ProjectError::StaleApproval{}});
}

}  // namespace
}  // namespace hv::placement
