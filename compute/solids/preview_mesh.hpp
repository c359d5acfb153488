// Preview meshes of placed parts: a block, a plate with a bore or a pin (an upright cylinder),
// from sizes in micrometres to vertices in picometres, and their vertex and triangle counts
// without building them.
//
// Both functions refuse a size outside its kind's limits with `bounds`, and the counts succeed
// exactly when the mesh does, with exactly its list lengths.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"

namespace hv::solids {

// kind 0 block (width, height, depth), 1 plate (width, height, depth, bore), anything else a pin
// (diameter, length); a kind reads the first of the four sizes and ignores the rest.
struct PreviewShape {
  std::uint32_t kind = 0;
  std::array<std::uint32_t, 4> sizes_um{};
};

struct PreviewMesh {
  std::vector<profiles::Point3> vertices_pm;
  std::vector<profiles::Triangle> triangles;
  friend bool operator==(const PreviewMesh&, const PreviewMesh&) = default;
};

struct PreviewCounts {
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  friend bool operator==(const PreviewCounts&, const PreviewCounts&) = default;
};

[[nodiscard]] std::expected<PreviewMesh, profiles::JobError> preview_mesh(
    const PreviewShape& shape);
[[nodiscard]] std::expected<PreviewCounts, profiles::JobError> preview_mesh_counts(
    const PreviewShape& shape);

}  // namespace hv::solids
