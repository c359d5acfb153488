/*
 * Keeps a table of preview meshes sorted by key, the SHA-256 of a part definition's JSON text, so
 * equal parts share one entry. Issuing rebuilds the table for a placement and returns batches of
 * the definitions that have neither a mesh nor a live issue. A batch is then built directly or
 * answered by a byte reply, which must equal the locally built one; both paths claim the batch
 * first and so consume it. Entries refer weakly to the issue record their batch owns, so dropping
 * the batch lets the next issuing hand its definitions out again.
 */
#include "project/placement/preview_surfaces.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "platform/sha256.hpp"
#include "project/workflow/assignments.hpp"

namespace hv::placement {
namespace {

// The least an entry is charged against the mesh budget when issuing, even if its mesh is smaller.
constexpr std::uint64_t kSmallestCharge = 48;
constexpr std::uint64_t kReplyFraming = 64;  // the issue id and the trailer
// Left open on purpose: `surface_key` and `definitions_json` append the rest and the closing
// bracket. It is part of each key and issue id, so editing it changes them all.
constexpr std::string_view kSurfaceFormat = "[\"surface-pm-v1\",[5000,10000],";
constexpr std::string_view kIssueTag = "preview-issue-v1";

records::ProjectError unsupported() { return records::invalid_error("unsupported preview part"); }
records::ProjectError cannot_construct() {
  return records::invalid_error("cannot construct preview surface");
}

// Compares the identity of the issue record, not its id bytes. An expired reference locks to null,
// and the null test keeps that from matching a batch without an issue.
bool refers_to(const SurfaceEntry& entry, const std::shared_ptr<const PreviewIssue>& issue) {
  return entry.issued && issue != nullptr && entry.issued->lock() == issue;
}

// A reference whose batch is gone is still set but expired, and counts as not issued.
bool issued_alive(const SurfaceEntry& entry) { return entry.issued && !entry.issued->expired(); }

// The entry of the definition's key, when the table has one.
SurfaceEntry* entry_of(SurfaceTable& table, const PreviewDefinition& definition) {
  const SurfaceLookup at = find_surface(table, surface_key(definition));
  // Points into `entries`, so it is valid only until that vector is changed or replaced.
  return at.found ? &table.entries[at.position] : nullptr;
}

// The entries of the batch's definitions still issued to it, their references cleared: from
// here on the batch is consumed. StaleApproval when there are none.
std::expected<std::vector<SurfaceEntry*>, records::ProjectError> claim(SurfaceTable& table,
                                                                       const PreviewBatch& batch) {
  // Keeps the batch's positions, with null for a definition that is no longer issued to it, so
  // that index i also fits the mesh built for definition i.
  std::vector<SurfaceEntry*> claimed(batch.definitions.size(), nullptr);
  bool any = false;
  for (std::size_t i = 0; i < batch.definitions.size(); ++i) {
    SurfaceEntry* entry = entry_of(table, batch.definitions[i]);
    if (entry != nullptr && refers_to(*entry, batch.issue)) {
      claimed[i] = entry;
      any = true;
    }
  }
  // Nothing has been cleared yet, so a refused batch leaves the table as it was.
  if (!any) return std::unexpected(records::ProjectError::StaleApproval{});
  for (SurfaceEntry* entry : claimed) {
    if (entry != nullptr) entry->issued.reset();
  }
  return claimed;
}

std::expected<std::vector<solids::PreviewMesh>, records::ProjectError> build_meshes(
    const PreviewBatch& batch) {
  std::vector<solids::PreviewMesh> meshes;
  meshes.reserve(batch.definitions.size());
  // Builds all definitions, claimed or not: a reply covers the whole batch, and the meshes must
  // line up with `claimed`. One failure discards the lot.
  for (const PreviewDefinition& definition : batch.definitions) {
    auto mesh = solids::preview_mesh(preview_shape(definition));
    if (!mesh) return std::unexpected(cannot_construct());
    meshes.push_back(std::move(*mesh));
  }
  return meshes;
}

// Measures a finished mesh by the formula used for predicted counts, so the two can be compared.
std::uint64_t built_bytes(const solids::PreviewMesh& mesh) {
  return mesh_bytes({mesh.vertices_pm.size(), mesh.triangles.size()});
}

// Stores each claimed entry's mesh once every one is known to fit the reservation.
std::expected<std::size_t, records::ProjectError> store_meshes(
    SurfaceTable& table, std::span<SurfaceEntry* const> claimed,
    std::vector<solids::PreviewMesh> meshes) {
  // `claim` has already cleared this batch's references, so their bytes are not part of the sum.
  std::uint64_t size = surface_table_bytes(table);
  for (std::size_t i = 0; i < claimed.size(); ++i) {
    if (claimed[i] == nullptr) continue;
    const auto counts = definition_counts(claimed[i]->definition);
    if (!counts) return std::unexpected(unsupported());
    const std::uint64_t bytes = mesh_bytes(*counts);
    // The size is tested against the limit first, so the subtraction cannot wrap. With a limit of
    // 100 and a size of 90, a mesh of 11 bytes is more than the 10 left and is refused.
    if (built_bytes(meshes[i]) != bytes || size > kSurfaceTableLimit ||
        bytes > kSurfaceTableLimit - size) {
      return std::unexpected(records::invalid_error("preview surface exceeds reservation"));
    }
    // Adds up as it goes, so each mesh is measured together with those before it.
    size += bytes;
  }
  std::size_t stored = 0;
  for (std::size_t i = 0; i < claimed.size(); ++i) {
    if (claimed[i] == nullptr) continue;
    // The mesh is shared as const: a frame that holds it keeps it alive after the table has
    // dropped its entry.
    claimed[i]->mesh = std::make_shared<const solids::PreviewMesh>(std::move(meshes[i]));
    ++stored;
  }
  return stored;
}

// Low byte first: 0x1234 is written as 34 12.
void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append_i64(std::vector<std::uint8_t>& out, std::int64_t v) {
  // The unsigned cast gives the two's complement bits, so -2 is written as fe followed by seven ff
  // bytes.
  const auto bits = static_cast<std::uint64_t>(v);
  for (int shift = 0; shift < 64; shift += 8)
    out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

std::expected<std::vector<std::uint8_t>, records::ProjectError> write_reply(
    const PreviewBatch& batch, std::span<const solids::PreviewMesh> meshes) {
  HV_CHECK(batch.issue != nullptr, "a batch holds its issue record");
  std::vector<std::uint8_t> out;
  out.reserve(batch.size);
  // The layout is the issue id, then each mesh's vertices and triangles, then the trailer. No
  // counts are written; they follow from the batch's definitions.
  out.insert(out.end(), batch.issue->issue_id.begin(), batch.issue->issue_id.end());
  for (const solids::PreviewMesh& mesh : meshes) {
    for (const profiles::Point3& v : mesh.vertices_pm) {
      append_i64(out, v.x);
      append_i64(out, v.y);
      append_i64(out, v.z);
    }
    for (const profiles::Triangle& t : mesh.triangles) {
      for (const std::uint16_t index : t) append_u16(out, index);
    }
  }
  // Taken before the trailer is appended, so it covers the issue id and all meshes but not itself.
  const platform::Digest trailer = platform::sha256(out);
  out.insert(out.end(), trailer.begin(), trailer.end());
  // `batch.size` was predicted from the counts at issue time; a built mesh of another size makes
  // the reply unusable.
  if (out.size() != batch.size) return std::unexpected(records::ProjectError::History{});
  return out;
}

std::string definitions_json(std::span<const PreviewDefinition> definitions) {
  // Unlike `surface_key`, this wraps the definitions in an inner array, even when there is just
  // one.
  std::string text(kSurfaceFormat);
  text += '[';
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (i > 0) text += ',';
    text += definition_json(definitions[i]);
  }
  text += "]]";
  return text;
}

// One distinct surface of the placement while issuing; `bytes` is the mesh size predicted from the
// counts, before anything is built.
struct Wanted {
  PreviewDefinition definition;
  std::uint64_t bytes = 0;
};

}  // namespace

std::optional<PreviewDefinition> preview_definition(const records::Shape& shape) {
  if (const auto* block = std::get_if<records::Shape::Block>(&shape)) {
    return PreviewDefinition{
        PreviewKind::block, {block->width_um, block->height_um, block->depth_um}, 0};
  }
  if (const auto* plate = std::get_if<records::Shape::Plate>(&shape)) {
    return PreviewDefinition{
        PreviewKind::plate, {plate->width_um, plate->height_um, plate->depth_um}, plate->bore_um};
  }
  if (const auto* pin = std::get_if<records::Shape::Pin>(&shape)) {
    // A pin fills the first two sizes with diameter and length; the unused values are set to 0.
    return PreviewDefinition{PreviewKind::pin, {pin->diameter_um, pin->length_um, 0}, 0};
  }
  return std::nullopt;
}

solids::PreviewShape preview_shape(const PreviewDefinition& d) {
  // The enum's number is passed on as it is, so renumbering `PreviewKind` would change what gets
  // built.
  return {static_cast<std::uint32_t>(d.kind),
          {d.size_um[0], d.size_um[1], d.size_um[2], d.bore_um}};
}

std::string definition_json(const PreviewDefinition& d) {
  // The text is hashed into keys and issue ids, so field order and spacing are fixed. The kind is
  // part of it, which keeps a pin and a block with equal numbers apart.
  switch (d.kind) {
    case PreviewKind::block:
      return fmt::format("{{\"kind\":\"block\",\"size_um\":[{},{},{}]}}", d.size_um[0],
                         d.size_um[1], d.size_um[2]);
    case PreviewKind::plate:
      return fmt::format("{{\"kind\":\"plate\",\"size_um\":[{},{},{}],\"bore_um\":{}}}",
                         d.size_um[0], d.size_um[1], d.size_um[2], d.bore_um);
    case PreviewKind::pin:
      break;
  }
  return fmt::format("{{\"kind\":\"pin\",\"diameter_um\":{},\"length_um\":{}}}", d.size_um[0],
                     d.size_um[1]);
}

std::optional<solids::PreviewCounts> definition_counts(const PreviewDefinition& definition) {
  // Drops the error: callers need to know only that the definition cannot be drawn.
  const auto counts = solids::preview_mesh_counts(preview_shape(definition));
  if (!counts) return std::nullopt;
  return *counts;
}

std::uint64_t mesh_bytes(const solids::PreviewCounts& counts) {
  // A vertex is three 8-byte coordinates and a triangle three 2-byte indices, both in memory and
  // in a reply. 4 vertices and 4 triangles take 96 + 24 = 120 bytes.
  return counts.vertices * 24 + counts.triangles * 6;
}

SurfaceKey surface_key(const PreviewDefinition& definition) {
  // For a pin of 6000 by 20000 the hashed text is
  // ["surface-pm-v1",[5000,10000],{"kind":"pin","diameter_um":6000,"length_um":20000}].
  std::string text(kSurfaceFormat);
  text += definition_json(definition);
  text += ']';
  return platform::sha256(text);
}

SurfaceLookup find_surface(const SurfaceTable& table, const SurfaceKey& key) {
  // Needs `entries` sorted by key. When the key is absent, `position` is where it would go, which
  // can be one past the end, so `found` must be tested before indexing.
  const auto at = std::lower_bound(
      table.entries.begin(), table.entries.end(), key,
      [](const SurfaceEntry& entry, const SurfaceKey& k) { return entry.key < k; });
  const auto position = static_cast<std::size_t>(at - table.entries.begin());
  return {at != table.entries.end() && at->key == key, position};
}

std::uint64_t surface_table_bytes(const SurfaceTable& table) {
  std::uint64_t size = kSurfaceTableOverhead;
  for (const SurfaceEntry& entry : table.entries) {
    size += kSurfaceEntryBytes;
    if (entry.mesh) size += built_bytes(*entry.mesh);
    // An expired reference still counts here until it is cleared or replaced.
    if (entry.issued) size += kIssuedReferenceBytes;
  }
  return size;
}

std::expected<std::vector<PreviewBatch>, records::ProjectError> issue_preview_batch(
    SurfaceTable& table, const Placement& placement, platform::RandomSource& random) {
  // Merges equal parts into one surface and yields the keys in ascending order, which the new
  // table relies on.
  std::map<SurfaceKey, Wanted> wanted;
  for (const auto& [id, component] : placement.components) {
    const auto definition = preview_definition(component.shape);
    if (!definition) continue;
    const auto counts = definition_counts(*definition);
    if (!counts) continue;
    wanted.try_emplace(surface_key(*definition), Wanted{*definition, mesh_bytes(*counts)});
  }
  const std::uint64_t index_bytes = wanted.size() * kSurfaceEntryBytes;
  if (index_bytes >= kSurfaceTableLimit) {
    return std::unexpected(records::invalid_error("preview index exceeds cache limit"));
  }

  // Entry bytes are set aside for all wanted surfaces, also those left out below, so the remainder
  // goes to meshes.
  std::uint64_t budget = kSurfaceTableLimit - kSurfaceTableOverhead - index_bytes;
  SurfaceTable next;
  std::vector<const PreviewDefinition*> pending;
  for (const auto& [key, surface] : wanted) {
    const std::uint64_t charge = std::max(surface.bytes, kSmallestCharge);
    // Goes on instead of stopping, as a smaller surface may still fit. With a budget of 200,
    // charges of 150, 60 and 48 keep the first and the third. Surfaces are taken in key order, not
    // by size.
    if (charge > budget) continue;  // left out: not drawn, no error
    budget -= charge;
    next.entries.push_back({key, std::nullopt, nullptr, surface.definition});
    const SurfaceLookup old = find_surface(table, key);
    const bool held = old.found && (table.entries[old.position].mesh != nullptr ||
                                    issued_alive(table.entries[old.position]));
    // Points into `wanted`, whose map nodes stay in place while `pending` is used.
    if (!held) pending.push_back(&surface.definition);
  }

  std::vector<PreviewBatch> batches;
  for (const PreviewDefinition* definition : pending) {
    const auto counts = definition_counts(*definition);
    if (!counts) return std::unexpected(unsupported());
    const std::uint64_t bytes = mesh_bytes(*counts);
    // One mesh too large for a reply of its own fails the whole call. It also ensures that a
    // definition fits when it starts a new batch.
    if (bytes > kPreviewReplyLimit - kReplyFraming) {
      return std::unexpected(records::invalid_error("preview part exceeds reply limit"));
    }
    // A batch starts at 64 bytes of framing and closes when it is full by count or the next mesh
    // would pass the reply limit; a first mesh of 120 bytes brings it to 184.
    if (batches.empty() || batches.back().definitions.size() == kPreviewBatchDefinitions ||
        batches.back().size + bytes > kPreviewReplyLimit) {
      batches.push_back({{}, nullptr, kReplyFraming});
    }
    batches.back().definitions.push_back(*definition);
    batches.back().size += bytes;
  }

  // The table is untouched up to the end of this loop, so an error from the random source changes
  // nothing.
  for (PreviewBatch& batch : batches) {
    auto salt = workflow::random_id(random);
    if (!salt) return std::unexpected(std::move(salt.error()));
    platform::Sha256 hash;
    hash.update(kIssueTag);
    // The zero byte ends the tag. The salt that follows lets the same definitions get a different
    // id when they are issued again.
    hash.update_u8(0);
    hash.update(*salt);
    hash.update(definitions_json(batch.definitions));
    auto issue = std::make_shared<PreviewIssue>();
    issue->issue_id = hash.finish();
    batch.issue = std::move(issue);
  }

  // Both tables are sorted by key: carry the surviving meshes and issues over in one pass.
  auto old = table.entries.begin();
  // `old` only moves forward. With old keys 1, 3, 5 and new keys 3, 4, it skips 1, carries 3 over,
  // then stops at 5 and leaves 4 empty.
  for (SurfaceEntry& entry : next.entries) {
    while (old != table.entries.end() && old->key < entry.key) ++old;
    if (old != table.entries.end() && old->key == entry.key) {
      entry.mesh = std::move(old->mesh);
      entry.issued = std::move(old->issued);
    }
  }
  table = std::move(next);
  // Runs after the swap, because the references belong in the new table's entries; an expired one
  // carried over is overwritten here.
  for (const PreviewBatch& batch : batches) {
    for (const PreviewDefinition& definition : batch.definitions) {
      SurfaceEntry* entry = entry_of(table, definition);
      // Only a weak reference: the caller must keep the batch, or its definitions count as not
      // issued.
      if (entry != nullptr) entry->issued = std::weak_ptr<const PreviewIssue>(batch.issue);
    }
  }
  return batches;
}

std::expected<std::size_t, records::ProjectError> layout_preview_surfaces(
    SurfaceTable& table, const PreviewBatch& batch) {
  // Claims before building, so a failed build or store still consumes the batch; its definitions
  // can then be issued again.
  auto claimed = claim(table, batch);
  if (!claimed) return std::unexpected(std::move(claimed.error()));
  auto meshes = build_meshes(batch);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  return store_meshes(table, *claimed, std::move(*meshes));
}

std::expected<std::vector<std::uint8_t>, records::ProjectError> build_preview_reply(
    const PreviewBatch& batch) {
  // Reads the batch alone and neither needs nor changes a table.
  auto meshes = build_meshes(batch);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  return write_reply(batch, *meshes);
}

std::expected<std::size_t, records::ProjectError> accept_preview_reply(
    SurfaceTable& table, const PreviewBatch& batch, std::span<const std::uint8_t> reply) {
  auto claimed = claim(table, batch);
  if (!claimed) return std::unexpected(std::move(claimed.error()));
  // Not null here, since `claim` succeeds only for a batch with an issue record.
  const auto& id = batch.issue->issue_id;
  // The length tests come first, so that the id comparison and the cut of 32 bytes below stay
  // within the reply.
  if (reply.size() > kPreviewReplyLimit || reply.size() != batch.size ||
      reply.size() < kReplyFraming || !std::equal(id.begin(), id.end(), reply.begin())) {
    return std::unexpected(records::ProjectError::History{});
  }
  const std::span<const std::uint8_t> body = reply.first(reply.size() - 32);
  // Finds a damaged reply before meshes are built; a matching trailer alone does not get it
  // accepted.
  const platform::Digest trailer = platform::sha256(body);
  if (!std::equal(trailer.begin(), trailer.end(), reply.begin() + body.size())) {
    return std::unexpected(records::ProjectError::History{});
  }
  auto meshes = build_meshes(batch);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  auto local = write_reply(batch, *meshes);
  if (!local) return std::unexpected(std::move(local.error()));
  // Compares the whole reply with the one built here. The received bytes are never decoded: the
  // meshes stored are the local ones.
  if (!std::equal(local->begin(), local->end(), reply.begin(), reply.end())) {
    return std::unexpected(records::ProjectError::History{});
  }
  return store_meshes(table, *claimed, std::move(*meshes));
}

void withdraw_preview_batch(SurfaceTable& table, const PreviewBatch& batch) {
  for (const PreviewDefinition& definition : batch.definitions) {
    SurfaceEntry* entry = entry_of(table, definition);
    // Clears only references to this batch, so one reissued to another batch stays. Unlike
    // `claim`, finding none is no error.
    if (entry != nullptr && refers_to(*entry, batch.issue)) entry->issued.reset();
  }
}

}  // namespace hv::placement
