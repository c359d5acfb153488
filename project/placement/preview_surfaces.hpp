// Preview surfaces: one triangle mesh per distinct part definition of a placement, kept in a
// key-sorted surface table within a 64 MiB reservation, issued for building in salted batches
// of at most 128 definitions and 4 MiB of mesh data, built locally, or handed back as a
// verifiable reply (the issue id, the meshes little-endian, a SHA-256 trailer).
//
// A batch owns its issue record; the table's entries refer to it weakly, so a batch dropped
// before it was fulfilled leaves its surfaces pending for the next issue. The table, its batches
// and meshes belong to the thread that made them; meshes are shared read-only with the frames
// made from the table.
//
// Errors (ProjectError):
// - `issue_preview_batch`: `Invalid` "preview index exceeds cache limit", "unsupported preview
//   part", "preview part exceeds reply limit" or "cannot generate a project or assignment ID";
//   any failure leaves the table as it was. A surface beyond the reservation is left out, no error.
// - `layout_preview_surfaces` and `accept_preview_reply`: `StaleApproval` when the table no longer
//   waits for any of the batch's surfaces (nothing changes); then, with the batch consumed,
//   `Invalid` "cannot construct preview surface", "unsupported preview part" or "preview surface
//   exceeds reservation"; `accept_preview_reply` also `History` for a reply that does not verify.
// - `build_preview_reply`: `Invalid` "cannot construct preview surface"; `History` when the reply
//   would not be the batch's size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compute/solids/preview_mesh.hpp"
#include "platform/random.hpp"
#include "project/placement/placement.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"

namespace hv::placement {

// The whole table's reservation, index included.
inline constexpr std::uint64_t kSurfaceTableLimit = 67108864;
// A batch's reply at most: 64 bytes of issue id and trailer, the rest mesh data.
inline constexpr std::uint64_t kPreviewReplyLimit = 4194304;
inline constexpr std::size_t kPreviewBatchDefinitions = 128;
// The reservation's accounting figures, fixed whatever the layout in memory.
inline constexpr std::uint64_t kSurfaceTableOverhead = 16;
inline constexpr std::uint64_t kSurfaceEntryBytes = 96;
inline constexpr std::uint64_t kIssuedReferenceBytes = 48;

enum class PreviewKind : std::uint8_t { block = 0, plate = 1, pin = 2 };

// A part's shape for the preview, sizes in micrometres: block and plate (width, height, depth),
// a plate's bore in `bore_um`; a pin (diameter, length) in the first two sizes.
struct PreviewDefinition {
  PreviewKind kind = PreviewKind::block;
  std::array<std::uint32_t, 3> size_um{};
  std::uint32_t bore_um = 0;
  friend bool operator==(const PreviewDefinition&, const PreviewDefinition&) = default;
};

using SurfaceKey = std::array<std::uint8_t, 32>;
using SharedMesh = std::shared_ptr<const solids::PreviewMesh>;

struct PreviewIssue {
  std::array<std::uint8_t, 32> issue_id{};
};

struct SurfaceEntry {
  SurfaceKey key{};
  // The batch that is to deliver this surface; it counts only while that batch is alive.
  std::optional<std::weak_ptr<const PreviewIssue>> issued;
  SharedMesh mesh;  // null: none yet
  PreviewDefinition definition;
};

// Entries sorted by key in ascending byte order, no key twice.
struct SurfaceTable {
  std::vector<SurfaceEntry> entries;
};

struct PreviewBatch {
  std::vector<PreviewDefinition> definitions;  // 1 to 128, ascending key order
  std::shared_ptr<const PreviewIssue> issue;
  std::uint64_t size = 0;  // 64 plus the definitions' mesh sizes: the reply's exact length
};

struct SurfaceLookup {
  bool found = false;
  std::size_t position = 0;  // the entry's, or where it would be inserted
  friend bool operator==(const SurfaceLookup&, const SurfaceLookup&) = default;
};

// The definition of a part's shape; none for an assembly.
[[nodiscard]] std::optional<PreviewDefinition> preview_definition(const records::Shape& shape);
[[nodiscard]] solids::PreviewShape preview_shape(const PreviewDefinition& definition);
// The compact JSON form: {"kind":"block","size_um":[w,h,d]}, with "bore_um" for a plate, or
// {"kind":"pin","diameter_um":d,"length_um":l}.
[[nodiscard]] std::string definition_json(const PreviewDefinition& definition);
// The counts of a supported definition, none otherwise.
[[nodiscard]] std::optional<solids::PreviewCounts> definition_counts(
    const PreviewDefinition& definition);
// vertices × 24 + triangles × 6.
[[nodiscard]] std::uint64_t mesh_bytes(const solids::PreviewCounts& counts);

// SHA-256 of ["surface-pm-v1",[5000,10000],definition].
[[nodiscard]] SurfaceKey surface_key(const PreviewDefinition& definition);

[[nodiscard]] SurfaceLookup find_surface(const SurfaceTable& table, const SurfaceKey& key);
// 16, plus per entry 96, its stored mesh's size and 48 while it holds an issued reference.
[[nodiscard]] std::uint64_t surface_table_bytes(const SurfaceTable& table);

// Replaces the table's contents with the placement's surfaces that fit the reservation and
// returns the batches of those neither stored nor issued to a live batch, each with a fresh salt
// from `random`.
[[nodiscard]] std::expected<std::vector<PreviewBatch>, records::ProjectError> issue_preview_batch(
    SurfaceTable& table, const Placement& placement, platform::RandomSource& random);

// Builds the batch's meshes and stores those the table still waits for; the number stored.
[[nodiscard]] std::expected<std::size_t, records::ProjectError> layout_preview_surfaces(
    SurfaceTable& table, const PreviewBatch& batch);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, records::ProjectError> build_preview_reply(
    const PreviewBatch& batch);
// Verifies the reply against the batch and stores its meshes as layout_preview_surfaces does.
[[nodiscard]] std::expected<std::size_t, records::ProjectError> accept_preview_reply(
    SurfaceTable& table, const PreviewBatch& batch, std::span<const std::uint8_t> reply);
// Releases the table's surfaces still issued to the batch.
void withdraw_preview_batch(SurfaceTable& table, const PreviewBatch& batch);

}  // namespace hv::placement
