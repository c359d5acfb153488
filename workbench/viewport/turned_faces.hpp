// The faces of a turned solid's mesh: the section edge whose surface a triangle lies on, found
// from the triangle's corners and the section, and the mesh's box for Zoom to Fit.
//
// The turned mesh stands in the part's frame with its axis along y: a corner at distance r from
// the axis and height y lies on the ring of the section vertex of diameter 2r at y. A triangle
// lies on the edge whose two vertices' rings hold its three corners. Nothing here fails: a
// triangle past the end, or one no edge holds, has no face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "compute/profiles/profile.hpp"
#include "workbench/viewport/camera.hpp"

namespace hv::viewport {

// A vertex of a turned solid's section, as the viewport finds the faces of its mesh: the
// diameter, the position along the axis (the part's y) and the id of the edge to the next vertex
// (the last closes the section).
struct TurnedVertex {
  std::int64_t diameter_nm = 0;
  std::int64_t y_nm = 0;
  std::string edge_id;
  friend bool operator==(const TurnedVertex&, const TurnedVertex&) = default;
};

// The id of the section edge triangle `index` lies on; borrowed from the section.
[[nodiscard]] std::optional<std::string_view> turned_wall_of_triangle(
    const profiles::Extrusion& mesh, std::span<const TurnedVertex> section, std::size_t index);

// The box of the mesh's vertices in mm; none without vertices.
struct MeshBox {
  Vec3 min;
  Vec3 max;
};
[[nodiscard]] std::optional<MeshBox> mesh_box_mm(const profiles::Extrusion& mesh);

}  // namespace hv::viewport
