// The preview frame: what the assembly preview draws for one placement. One item per part
// occurrence (depth-first pre-order, slot order) with its world transform and bounds and the
// mesh of its surface from the surface table, the number of items without one, and `frame_id`,
// the "preview-frame" record digest of what the frame was made from: the compact record of the
// placement's four texts and, per part in component id order, [id, surface key as 32 integers or
// null, has surface].
//
// Items share the table's meshes read-only; a frame stands for the table as it was when made.
//
// Errors (ProjectError): `preview_frame` passes on `expand_occurrences`' errors (among them
// `TooManyOccurrences`, "cannot expand N occurrences, limit is 65536"); `frame_matches_placement`
// gives `StaleApproval` for a frame made from another placement. A part that cannot be shown is
// no error: its items count in `missing`.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "project/placement/placement.hpp"
#include "project/placement/preview_surfaces.hpp"
#include "project/records/error.hpp"

namespace hv::placement {

struct FrameItem {
  std::string id;  // the part's component id
  records::Transform transform;
  Bounds bounds;
  SharedMesh surface;  // null: no supported definition, left out of the table, or not built yet
};

struct PreviewFrame {
  std::string source;
  std::string model_sha256;
  std::string layout_sha256;
  std::string bounds_sha256;
  std::string frame_id;
  std::vector<FrameItem> items;
  std::uint64_t missing = 0;
};

[[nodiscard]] std::expected<PreviewFrame, records::ProjectError> preview_frame(
    const SurfaceTable& table, const Placement& placement);

[[nodiscard]] std::expected<void, records::ProjectError> frame_matches_placement(
    const Placement& placement, const PreviewFrame& frame);

}  // namespace hv::placement
