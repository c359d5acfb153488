/*
 * Drives a surface table through its whole cycle: a placement is issued as batches, which are then
 * laid out locally, answered by a reply, withdrawn or dropped. Scripted random bytes make the
 * issue ids repeatable, and the table's byte count tells whether entries hold an issued reference,
 * a mesh or neither. The tests run from definitions and keys through batch limits and the
 * reservation to stale batches, failing randomness and replies. A batch has to stay alive until it
 * is delivered, because the table refers to its issue record only weakly.
 */
#include "project/placement/preview_surfaces.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/hex.hpp"
#include "platform/random.hpp"
#include "platform/sha256.hpp"
#include "platform/this_process.hpp"
#include "project/placement/preview_frame.hpp"
#include "project/placement/testing/preview_testing.hpp"
#include "project/records/testing/record_rows.hpp"

namespace hv::placement {
namespace {

using internal::pin_diameter_for;
using internal::place_parts;
using internal::PlacedPart;

// The refused replies below all give this one text, whichever check they fail.
constexpr const char* kHistoryText = "project history or checksum failed validation";

std::string hex(const SurfaceKey& key) { return platform::lower_hex(key); }

// 16 bytes per batch: salt k is k repeated.
platform::ScriptedRandom salts(std::size_t batches, std::uint8_t first = 1) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t b = 0; b < batches; ++b) {
    bytes.insert(bytes.end(), 16, static_cast<std::uint8_t>(first + b));
  }
  return platform::ScriptedRandom(std::move(bytes));
}

// Each block has its own width (1000, 1001, ...), so no two share a definition and `count` parts
// give `count` table entries. A block's mesh takes 264 bytes: 8 vertices × 24 + 12 triangles × 6.
std::vector<PlacedPart> blocks(std::size_t count) {
  std::vector<PlacedPart> parts;
  for (std::size_t i = 0; i < count; ++i) {
    parts.push_back({fmt::format("b{:03}", i),
                     records::Shape::Block{1000 + static_cast<std::uint32_t>(i), 2000, 3000}});
  }
  return parts;
}

std::vector<std::string> keys_of(const SurfaceTable& table) {
  std::vector<std::string> keys;
  for (const SurfaceEntry& e : table.entries) keys.push_back(hex(e.key));
  return keys;
}

TEST(PreviewSurfaces, DefinitionsAndKeys) {
  struct Row {
    const char* name;
    records::Shape shape;
    std::string json;
  };
  const std::vector<Row> rows = {
      {"block", records::Shape::Block{1, 2, 3}, R"({"kind":"block","size_um":[1,2,3]})"},
      {"plate", records::Shape::Plate{10000, 12000, 2000, 6500},
       R"({"kind":"plate","size_um":[10000,12000,2000],"bore_um":6500})"},
      {"pin", records::Shape::Pin{6000, 20000},
       R"({"kind":"pin","diameter_um":6000,"length_um":20000})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto definition = preview_definition(row.shape);
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ(definition_json(*definition), row.json);
    // The key hashes the exact JSON text, so a space or a reordered member in definition_json
    // would change every key.
    EXPECT_EQ(surface_key(*definition),
              platform::sha256("[\"surface-pm-v1\",[5000,10000]," + row.json + "]"));
  }
  EXPECT_EQ(preview_definition(records::Shape::Assembly{{"x"}}), std::nullopt);
  // A fixed digest also catches a change made to the code and to the expected text above alike.
  EXPECT_EQ(hex(surface_key(*preview_definition(records::Shape::Pin{6000, 20000}))),
            "373cc7ff5ddecdd360a575ed011f252dd0e500546d53746615d921884b7477de");
}

TEST(PreviewSurfaces, EqualPartsShareOneEntryAndUnsupportedPartsGetNone) {
  Placement placement = place_parts({{"P1", records::Shape::Pin{6000, 20000}},
                                     {"P2", records::Shape::Pin{6000, 20000}},
                                     {"X", records::Shape::Pin{7000, 20000}}});
  // Validation refuses a pin of diameter 0; a placement built directly can hold one.
  placement.components.at("X").shape = records::Shape::Pin{0, 20000};
  SurfaceTable table;
  auto random = salts(1);
  const auto batches = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(batches.has_value());
  EXPECT_EQ(
      keys_of(table),
      std::vector<std::string>{"373cc7ff5ddecdd360a575ed011f252dd0e500546d53746615d921884b7477de"});
  ASSERT_EQ(batches->size(), 1u);
  EXPECT_EQ((*batches)[0].definitions,
            std::vector<PreviewDefinition>{*preview_definition(records::Shape::Pin{6000, 20000})});
  EXPECT_EQ(layout_preview_surfaces(table, (*batches)[0]), 1u);
  // One mesh drawn for both pins; the unsupported part is missing.
  const auto frame = preview_frame(table, placement);
  ASSERT_TRUE(frame.has_value());
  ASSERT_EQ(frame->items.size(), 3u);
  EXPECT_NE(frame->items[0].surface, nullptr);
  EXPECT_EQ(frame->items[0].surface, frame->items[1].surface);
  EXPECT_EQ(frame->items[2].surface, nullptr);
  EXPECT_EQ(frame->missing, 1u);
}

TEST(PreviewSurfaces, IssueIdHashesTheSaltAndTheDefinitions) {
  const Placement placement = place_parts({{"P", records::Shape::Pin{6000, 20000}}});
  SurfaceTable table;
  // The salt bytes all differ, 1 to 16, so that a wrong byte order shows up; the repeated bytes
  // from salts() would read the same both ways.
  std::vector<std::uint8_t> bytes;
  for (std::uint8_t b = 1; b <= 16; ++b) bytes.push_back(b);
  platform::ScriptedRandom random(bytes);
  const auto batches = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(batches.has_value());
  ASSERT_EQ(batches->size(), 1u);
  // The salt reads the 16 bytes as one little-endian number: the last byte's digits first.
  const std::string text =
      std::string("preview-issue-v1") + '\0' + "100f0e0d0c0b0a090807060504030201" +
      R"(["surface-pm-v1",[5000,10000],[{"kind":"pin","diameter_um":6000,"length_um":20000}]])";
  EXPECT_EQ((*batches)[0].issue->issue_id, platform::sha256(text));
  // A 6 mm pin has 64 segments: 130 vertices, 256 triangles.
  EXPECT_EQ((*batches)[0].size, 64u + 130 * 24 + 256 * 6);
}

TEST(PreviewSurfaces, BatchesHoldAtMost128Definitions) {
  const Placement placement = place_parts(blocks(129));
  SurfaceTable table;
  auto random = salts(2);
  const auto batches = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(batches.has_value());
  ASSERT_EQ(batches->size(), 2u);
  EXPECT_EQ((*batches)[0].definitions.size(), 128u);
  EXPECT_EQ((*batches)[1].definitions.size(), 1u);
  // 64 + 128 × 264 = 33856, and 64 + 264 = 328 for the one left over. The count limit closes the
  // first batch here, far below 4 MiB.
  EXPECT_EQ((*batches)[0].size, 33856u);
  EXPECT_EQ((*batches)[1].size, 328u);
  EXPECT_NE((*batches)[0].issue->issue_id, (*batches)[1].issue->issue_id);
  // Definitions in key order across the batches.
  std::vector<std::string> issued;
  for (const PreviewBatch& b : *batches) {
    for (const PreviewDefinition& d : b.definitions) issued.push_back(hex(surface_key(d)));
  }
  EXPECT_EQ(issued, keys_of(table));
  // Issued, every entry holds 96 + 48 bytes; filled, 96 + 264.
  EXPECT_EQ(surface_table_bytes(table), 16u + 129 * (96 + 48));
  EXPECT_EQ(layout_preview_surfaces(table, (*batches)[0]), 128u);
  EXPECT_EQ(layout_preview_surfaces(table, (*batches)[1]), 1u);
  EXPECT_EQ(surface_table_bytes(table), 16u + 129 * (96 + 264));
}

TEST(PreviewSurfaces, ReservationIsNeverExceeded) {
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "2304 bytes over" : "exactly full");
    const Placement placement = place_parts(internal::full_reservation(over));
    SurfaceTable table;
    // A pin of 16384 segments has a mesh of 1179696 bytes, so at most three fit a 4 MiB reply and
    // the 56 of them need at least 19 batches. 40 salts leave room for the smaller surfaces and
    // for batches closed early.
    auto random = salts(40);
    const auto batches = issue_preview_batch(table, placement, random);
    ASSERT_TRUE(batches.has_value()) << batches.error().message();
    EXPECT_EQ(table.entries.size(), over ? 63u : 64u);
    std::uint64_t issued = 0;
    // Right after issuing, an entry is charged 96 + 48 bytes; its mesh replaces the 48 only on
    // delivery. The table therefore grows with each batch, and the limit has to hold after every
    // step, which works only if issuing has already counted the meshes to come.
    for (const PreviewBatch& b : *batches) {
      issued += b.definitions.size();
      EXPECT_LE(b.definitions.size(), 128u);
      EXPECT_LE(b.size, 4194304u);
      ASSERT_TRUE(layout_preview_surfaces(table, b).has_value());
      EXPECT_LE(surface_table_bytes(table), 67108864u);
    }
    EXPECT_EQ(issued, table.entries.size());
    if (!over) {
      EXPECT_EQ(surface_table_bytes(table), 67108864u);
      continue;
    }
    // The surface of the greatest key is the one that no longer fits.
    std::optional<SurfaceKey> last;
    // Finds the greatest key from the placement itself, not from the table, since the surface
    // sought is the one the table left out.
    std::uint64_t last_bytes = 0;
    for (const auto& [id, component] : placement.components) {
      const auto d = preview_definition(component.shape);
      // The root "R" is an assembly and has no definition.
      if (!d) continue;
      const SurfaceKey k = surface_key(*d);
      if (!last || k > *last) {
        last = k;
        last_bytes = mesh_bytes(*definition_counts(*d));
      }
    }
    EXPECT_FALSE(find_surface(table, *last).found);
    // All 64 surfaces would take 2304 bytes more than the reservation; leaving one out takes away
    // its 96 entry bytes and its mesh. Even the smallest mesh here, 2352 bytes for 32 segments,
    // covers the excess, so 63 entries remain.
    EXPECT_EQ(surface_table_bytes(table), 67108864u + 2304 - 96 - last_bytes);
  }
}

TEST(PreviewSurfaces, LiveBatchesAreNotIssuedTwice) {
  const Placement placement = place_parts(blocks(3));
  SurfaceTable table;
  auto random = salts(3);
  // Not const, so that the batches can be dropped further down.
  auto first = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->size(), 1u);
  // `first` is still alive and its surfaces count as issued, so there is nothing to put in a
  // batch.
  const auto again = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->empty());

  // Copied before the batches go, because the issue record is destroyed with the last batch that
  // owns it.
  const auto old_id = (*first)[0].issue->issue_id;
  const auto old_definitions = (*first)[0].definitions;
  first->clear();  // dropped unfulfilled: the surfaces are pending again
  const auto renewed = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(renewed.has_value());
  ASSERT_EQ(renewed->size(), 1u);
  EXPECT_EQ((*renewed)[0].definitions, old_definitions);
  // The definitions are the same, so only the new salt sets the two ids apart. A reply made for
  // the dropped batch cannot pass for one to the renewed batch.
  EXPECT_NE((*renewed)[0].issue->issue_id, old_id);
  EXPECT_EQ(layout_preview_surfaces(table, (*renewed)[0]), 3u);
  // Stored surfaces are not issued again either.
  EXPECT_TRUE(issue_preview_batch(table, placement, random)->empty());
}

TEST(PreviewSurfaces, StaleAndRepeatedFulfilmentChangeNothing) {
  const Placement first_placement = place_parts(blocks(2));
  const Placement other = place_parts({{"q", records::Shape::Pin{6000, 20000}}});
  SurfaceTable table;
  auto random = salts(4);
  // This batch stays alive to the end of the test. Its refusal below thus comes from the table
  // having moved on to another placement, not from an expired reference.
  const auto batches = issue_preview_batch(table, first_placement, random);
  ASSERT_TRUE(batches.has_value() && batches->size() == 1u);
  // Issuing replaces the table's contents: the two blocks go and the pin becomes the only entry.
  const auto other_batches = issue_preview_batch(table, other, random);
  ASSERT_TRUE(other_batches.has_value());
  const std::vector<std::string> keys = keys_of(table);
  const std::uint64_t bytes = surface_table_bytes(table);

  const auto stale = layout_preview_surfaces(table, (*batches)[0]);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), records::ProjectError{records::ProjectError::StaleApproval{}});
  EXPECT_EQ(stale.error().message(),
            "approval does not match the current head, reviewer and proposed result — review "
            "again");
  EXPECT_EQ(keys_of(table), keys);
  EXPECT_EQ(surface_table_bytes(table), bytes);
  EXPECT_EQ(table.entries[0].mesh, nullptr);

  EXPECT_EQ(layout_preview_surfaces(table, (*other_batches)[0]), 1u);
  // The first delivery stored the mesh and cleared the issued reference, so the table no longer
  // waits for this batch.
  const auto twice = layout_preview_surfaces(table, (*other_batches)[0]);
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), records::ProjectError{records::ProjectError::StaleApproval{}});
}

TEST(PreviewSurfaces, WithdrawnBatchesAreIssuedAgain) {
  const Placement placement = place_parts(blocks(2));
  SurfaceTable table;
  auto random = salts(2);
  const auto batches = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(batches.has_value() && batches->size() == 1u);
  withdraw_preview_batch(table, (*batches)[0]);
  // Without the issued references each entry is back to its 96 bytes. The batch is still alive, so
  // it was the withdrawal that released them and not an expired reference.
  EXPECT_EQ(surface_table_bytes(table), 16u + 2 * 96);
  EXPECT_EQ(layout_preview_surfaces(table, (*batches)[0]).error(),
            records::ProjectError{records::ProjectError::StaleApproval{}});
  const auto again = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->size(), 1u);
}

TEST(PreviewSurfaces, FailingRandomSourceLeavesTheTable) {
  const Placement placement = place_parts(blocks(2));
  SurfaceTable table;
  auto random = salts(1);
  const auto batches = issue_preview_batch(table, placement, random);
  ASSERT_TRUE(batches.has_value());
  ASSERT_EQ(layout_preview_surfaces(table, (*batches)[0]), 2u);
  const std::vector<std::string> keys = keys_of(table);
  const std::uint64_t bytes = surface_table_bytes(table);

  platform::ScriptedRandom empty;
  // blocks(4) repeats the two stored blocks and adds two new ones. The new ones are needed: with
  // stored surfaces alone no batch would be made, no salt drawn and nothing could fail.
  const auto failed = issue_preview_batch(table, place_parts(blocks(4)), empty);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "cannot generate a project or assignment ID");
  EXPECT_EQ(keys_of(table), keys);
  EXPECT_EQ(surface_table_bytes(table), bytes);
  EXPECT_NE(table.entries[0].mesh, nullptr);
}

// --- replies ---

struct Issued {
  // Table and batches travel together, since the surfaces would be pending again once the batches
  // were gone. Moving the struct keeps the issue records alive, so the table's weak references
  // stay good.
  SurfaceTable table;
  std::vector<PreviewBatch> batches;
};

// A block and two pins, one batch.
Issued issued_mixed() {
  Issued out;
  auto random = salts(1, 7);
  auto batches =
      issue_preview_batch(out.table,
                          place_parts({{"B", records::Shape::Block{1000, 2000, 3000}},
                                       {"P", records::Shape::Pin{6000, 20000}},
                                       {"Q", records::Shape::Pin{pin_diameter_for(64), 5000}}}),
                          random);
  // A fatal gtest assertion needs a function returning void, hence the check macro.
  HV_CHECK(batches.has_value() && batches->size() == 1, "one batch");
  out.batches = std::move(*batches);
  return out;
}

// One line per mesh, "x,y,z;x,y,z|a,b,c;a,b,c": vertices, a bar, then triangles. The script has to
// print the same form, as its lines are compared as text.
std::string mesh_line(const solids::PreviewMesh& mesh) {
  std::string vs;
  for (const profiles::Point3& v : mesh.vertices_pm) {
    vs += fmt::format("{}{},{},{}", vs.empty() ? "" : ";", v.x, v.y, v.z);
  }
  std::string ts;
  for (const profiles::Triangle& t : mesh.triangles) {
    ts += fmt::format("{}{},{},{}", ts.empty() ? "" : ";", t[0], t[1], t[2]);
  }
  return vs + "|" + ts;
}

TEST(PreviewSurfaces, ReplyParsesIndependently) {
  const Issued issued = issued_mixed();
  const PreviewBatch& batch = issued.batches[0];
  const auto reply = build_preview_reply(batch);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->size(), batch.size);
  // The process id keeps test processes running side by side from writing the same file.
  const std::string path =
      testing::TempDir() + "preview_reply_" + std::to_string(platform::process_id()) + ".bin";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the script opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(reply->data()),
             static_cast<std::streamsize>(reply->size()));
  std::string args;
  std::vector<std::string> expected = {"issue " + platform::lower_hex(batch.issue->issue_id),
                                       "trailer ok"};
  for (const PreviewDefinition& d : batch.definitions) {
    const auto mesh = solids::preview_mesh(preview_shape(d));
    ASSERT_TRUE(mesh.has_value());
    // The reply has no room for counts, its size being 64 plus the mesh data, so the script is
    // told them in batch order: "8,12" for the block, "130,256" for a pin of 64 segments.
    args += fmt::format(" {},{}", mesh->vertices_pm.size(), mesh->triangles.size());
    expected.push_back(mesh_line(*mesh));
  }
  const auto output = records::internal::command_output(
      "/usr/bin/python3 " HV_TEST_DATA "/preview_reply.py '" + path + "'" + args);
  // Removed before the output is checked, so that a failed command does not leave the file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(output.has_value());
  std::vector<std::string> lines;
  std::istringstream in(*output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, expected);
}

TEST(PreviewSurfaces, AcceptedReplyMustMatchByteForByte) {
  // The trailer is the digest of everything before the last 32 bytes, issue id included.
  const auto recompute_trailer = [](std::vector<std::uint8_t>& r) {
    const platform::Digest d =
        platform::sha256(std::span<const std::uint8_t>(r.data(), r.size() - 32));
    std::copy(d.begin(), d.end(), r.end() - 32);
  };
  struct Row {
    const char* name;
    void (*change)(std::vector<std::uint8_t>&);
  };
  // Byte 0 belongs to the issue id, which fills bytes 0 to 31; byte 40 lies in the first mesh. The
  // rows so reach the length, the id, the mesh data and the trailer.
  const std::vector<Row> rows = {
      {"one byte short", [](std::vector<std::uint8_t>& r) { r.pop_back(); }},
      {"one byte long", [](std::vector<std::uint8_t>& r) { r.push_back(0); }},
      {"first byte changed", [](std::vector<std::uint8_t>& r) { r[0] ^= 1; }},
      {"trailer changed", [](std::vector<std::uint8_t>& r) { r.back() ^= 1; }},
      {"mesh byte changed", [](std::vector<std::uint8_t>& r) { r[40] ^= 1; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh table and batch for each row, because a refused reply uses up its batch.
    Issued issued = issued_mixed();
    auto reply = build_preview_reply(issued.batches[0]);
    ASSERT_TRUE(reply.has_value());
    row.change(*reply);
    const auto accepted = accept_preview_reply(issued.table, issued.batches[0], *reply);
    ASSERT_FALSE(accepted.has_value());
    EXPECT_EQ(accepted.error().message(), kHistoryText);
  }
  {
    SCOPED_TRACE("mesh byte changed, trailer recomputed");
    Issued issued = issued_mixed();
    auto reply = build_preview_reply(issued.batches[0]);
    ASSERT_TRUE(reply.has_value());
    (*reply)[40] ^= 1;
    // With a matching trailer the digest no longer gives the change away, so the refusal has to
    // come from the mesh data itself.
    recompute_trailer(*reply);
    const auto accepted = accept_preview_reply(issued.table, issued.batches[0], *reply);
    ASSERT_FALSE(accepted.has_value());
    EXPECT_EQ(accepted.error().message(), kHistoryText);
    // The refused reply consumed the batch: nothing is stored and the surfaces are pending.
    EXPECT_EQ(surface_table_bytes(issued.table), 16u + 3 * 96);
  }
  Issued issued = issued_mixed();
  const auto reply = build_preview_reply(issued.batches[0]);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(accept_preview_reply(issued.table, issued.batches[0], *reply), 3u);
  for (const SurfaceEntry& entry : issued.table.entries) {
    ASSERT_NE(entry.mesh, nullptr);
    // The stored mesh equals one built locally from the same definition, so it makes no difference
    // to a frame which way a surface was delivered.
    EXPECT_EQ(*entry.mesh, *solids::preview_mesh(preview_shape(entry.definition)));
    EXPECT_FALSE(entry.issued.has_value());
  }
}

}  // namespace
}  // namespace hv::placement
