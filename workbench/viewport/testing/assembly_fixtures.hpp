// Hand-made placed assemblies for the assembly preview's tests and benchmark: box meshes in
// picometres wound counter-clockwise seen from outside, frame items and summaries as the loader
// would make them for blocks at given places. Nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compute/solids/preview_mesh.hpp"
#include "workbench/viewport/assembly_draw.hpp"

namespace hv::viewport::internal {

// The box from the origin to (x, y, z) picometres: 8 corners (bit 0 x, bit 1 y, bit 2 z) and 12
// triangles, outward.
inline std::shared_ptr<const solids::PreviewMesh> box_preview_mesh(std::int64_t x, std::int64_t y,
                                                                   std::int64_t z) {
  auto m = std::make_shared<solids::PreviewMesh>();
  for (int k = 0; k < 8; ++k) {
    m->vertices_pm.push_back({(k & 1) != 0 ? x : 0, (k & 2) != 0 ? y : 0, (k & 4) != 0 ? z : 0});
  }
  // Each face's corners counter-clockwise seen from outside.
  constexpr std::array<std::array<std::uint16_t, 4>, 6> kFaces{{
      {0, 4, 6, 2},  // -x
      {1, 3, 7, 5},  // +x
      {0, 1, 5, 4},  // -y
      {2, 6, 7, 3},  // +y
      {0, 2, 3, 1},  // -z
      {4, 5, 7, 6},  // +z
  }};
  for (const auto& f : kFaces) {
    m->triangles.push_back({f[0], f[1], f[2]});
    m->triangles.push_back({f[0], f[2], f[3]});
  }
  return m;
}

// One block placement: its id, world corner (nm) and size (nm).
struct BlockAt {
  std::string id;
  std::array<std::int64_t, 3> at_nm{};
  std::array<std::int64_t, 3> size_nm{};
};

// The root assembly "A" holding the blocks in slots "s1", "s2", ...: the summary and the frame.
struct PlacedBlocks {
  AssemblySummary summary;
  placement::PreviewFrame frame;
};

inline PlacedBlocks placed_blocks(const std::vector<BlockAt>& blocks) {
  PlacedBlocks p;
  placement::Bounds all{{INT64_MAX, INT64_MAX, INT64_MAX}, {INT64_MIN, INT64_MIN, INT64_MIN}};
  std::vector<placement::ExpandedOccurrence> children;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const BlockAt& b = blocks[i];
    placement::Bounds bounds{
        b.at_nm, {b.at_nm[0] + b.size_nm[0], b.at_nm[1] + b.size_nm[1], b.at_nm[2] + b.size_nm[2]}};
    for (std::size_t k = 0; k < 3; ++k) {
      all.min_nm[k] = std::min(all.min_nm[k], bounds.min_nm[k]);
      all.max_nm[k] = std::max(all.max_nm[k], bounds.max_nm[k]);
    }
    records::Transform t{0, b.at_nm};
    children.push_back({0, b.id, t, bounds, "s" + std::to_string(i + 1)});
    p.frame.items.push_back(
        {b.id, t, bounds,
         box_preview_mesh(b.size_nm[0] * 1000, b.size_nm[1] * 1000, b.size_nm[2] * 1000)});
    p.summary.order.push_back(i + 1);
    p.summary.colours.push_back(kBlockColour);
  }
  p.summary.occurrences.push_back({std::nullopt, "A", {}, all, std::nullopt});
  for (auto& c : children) p.summary.occurrences.push_back(std::move(c));
  p.summary.bounds = all;
  p.summary.part_definitions = blocks.size();
  p.summary.placed_triangles = 12 * blocks.size();
  return p;
}

}  // namespace hv::viewport::internal
