/*
 * Builds a frame in two passes over one placement. The first looks up each part's surface in the
 * table while writing the canonical record; the second gives each expanded part occurrence the
 * mesh found for its component. The digest of the finished record becomes the frame id, so a
 * change in the placement texts, a surface key or the presence of a mesh changes the id. A
 * separate check ties a frame back to its placement by the four texts alone.
 */
#include "project/placement/preview_frame.hpp"

#include <map>
#include <utility>
#include <variant>

#include "platform/json_writer.hpp"
#include "project/records/digest.hpp"

namespace hv::placement {

std::expected<PreviewFrame, records::ProjectError> preview_frame(const SurfaceTable& table,
                                                                 const Placement& placement) {
  platform::JsonWriter record;
  record.begin_array();
  record.begin_object();
  record.key("source");
  record.string(placement.source);
  record.key("model_sha256");
  record.string(placement.model_sha256);
  record.key("layout_sha256");
  record.string(placement.layout_sha256);
  record.key("bounds_sha256");
  record.string(placement.bounds_sha256);
  record.end_object();
  record.begin_array();
  // The keys are views of the ids inside `placement`, which outlives the map.
  std::map<std::string_view, SharedMesh> surfaces;  // every part, null when it has none
  for (const auto& [id, component] : placement.components) {
    if (std::holds_alternative<records::Shape::Assembly>(component.shape)) continue;
    // Inserts a null mesh before the lookup, so a part without a surface stays in the map and only
    // assemblies are absent from it.
    SharedMesh& surface = surfaces[id];
    record.begin_array();
    record.string(id);
    const auto definition = preview_definition(component.shape);
    if (!definition || !definition_counts(*definition)) {
      record.null();
    } else {
      const SurfaceKey key = surface_key(*definition);
      const SurfaceLookup at = find_surface(table, key);
      // A found entry may still hold no mesh, when its batch is not built yet; the boolean below
      // records that.
      if (at.found) surface = table.entries[at.position].mesh;
      record.begin_array();
      for (const std::uint8_t byte : key) record.integer(std::uint64_t{byte});
      record.end_array();
    }
    record.boolean(surface != nullptr);
    record.end_array();
  }
  record.end_array();
  record.end_array();

  auto expanded = expand_occurrences(placement);
  if (!expanded) return std::unexpected(std::move(expanded.error()));
  PreviewFrame frame;
  for (ExpandedOccurrence& occurrence : *expanded) {
    const auto part = surfaces.find(occurrence.id);
    if (part == surfaces.end()) continue;  // an assembly
    // Counts occurrences, not parts: a part without a mesh that is placed twice adds 2.
    if (part->second == nullptr) ++frame.missing;
    frame.items.push_back(
        {std::move(occurrence.id), occurrence.transform, occurrence.bounds, part->second});
  }
  frame.source = placement.source;
  frame.model_sha256 = placement.model_sha256;
  frame.layout_sha256 = placement.layout_sha256;
  frame.bounds_sha256 = placement.bounds_sha256;
  frame.frame_id =
      records::digest_of_canonical_text(records::DigestKind::preview_frame, record.text());
  return frame;
}

std::expected<void, records::ProjectError> frame_matches_placement(const Placement& placement,
                                                                   const PreviewFrame& frame) {
  // `frame_id` is not compared, since it also changes when a mesh is built for the same placement.
  if (frame.source != placement.source || frame.model_sha256 != placement.model_sha256 ||
      frame.layout_sha256 != placement.layout_sha256 ||
      frame.bounds_sha256 != placement.bounds_sha256) {
    return std::unexpected(records::ProjectError::StaleApproval{});
  }
  return {};
}

}  // namespace hv::placement
