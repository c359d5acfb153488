// What the part's content becomes for a worker: the operation a rebuild sends (a plain extrude
// for the single rectangle at the origin, an extruded profile for any other closed sketch, the
// "revolve" of Revolve1's checked half-section), or why there is none; and the short texts the session logs about operations and digests.
//
// Pure functions of their arguments; none fails. A sketch that cannot be computed yet is
// answered by its problems, each with its kind (0 not closed yet, 1 invalid geometry, 2 beyond
// the display limits: the problem's stage).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/solids/result_mesh.hpp"
#include "compute/solids/revolve.hpp"
#include "workbench/session/feature_design.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/loops.hpp"

namespace hv::session {

// The part is not computable: no extrusion, or an empty sketch.
struct NoSolid {
  friend bool operator==(const NoSolid&, const NoSolid&) = default;
};

// A part with built features gives the planned operation of its stock design, or the problem
// of the feature that keeps it from being built (feature_design.hpp).
using PartOperation = std::variant<jobs::Operation, NoSolid, std::vector<sketch::SketchProblem>,
                                   FeatureBuildError>;

// The turned solid of a revolve reply as the viewport draws it, already in the part's frame: the
// section's z axis along the sketch's y, a section point at angle 0 on the sketch's +x in the
// Front Plane, the quarter turn after it towards −z (a rotation, so the triangles keep their
// outward winding). Vertices are rounded to the nanometre; one wall id per patch (the section
// edge ids), the triangles in patch order. None when the reply does not fit the section.
[[nodiscard]] std::optional<profiles::Extrusion> turned_display_mesh(
    const solids::Section& section, const solids::RevolveMesh& reply);

// A computable part has an extrusion or Revolve1 and at least one sketch entity.
[[nodiscard]] bool is_computable(const sketch::Content& content);

[[nodiscard]] PartOperation operation_for_part(const sketch::Content& content);

// The operation, or none for every other outcome.
[[nodiscard]] std::optional<jobs::Operation> checked_operation(const sketch::Content& content);

// The first 12 bytes, or the whole text when it is shorter (digests and IDs are ASCII).
[[nodiscard]] std::string short_digest(std::string_view text);

// True when the kinds differ or any field of the same kind differs (a NaN never equals).
[[nodiscard]] bool operation_changed(const jobs::Operation& a, const jobs::Operation& b);

// "extrude 40 × 20 mm, depth 10 mm", "extrude profile: outer loop of 4 edges, 0 holes, depth
// 10 mm", "extrude profile: outer circle C1, 1 hole, depth 2.5 mm", "rounded pocketed plate: 10
// cuts, 4 rounded corners, thickness 10 mm" (and the like for the other planned kinds), or
// "another operation".
[[nodiscard]] std::string operation_summary_text(const jobs::Job& job);

}  // namespace hv::session
