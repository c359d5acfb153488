// Ring builders for tests and benchmarks: closed paths from a list of vertices, each edge a line
// or an arc about a half-nanometre centre, and regions assembled from such paths.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "curves/path.hpp"
#include "curves/region.hpp"
#include "platform/check.hpp"

namespace hv::curves::testing {

// The edge that leaves a vertex: a line to the next vertex, or an arc to it about
// twice_center / 2.
struct RingVertex {
  RingVertex(Pair64 p) : position(p) {}
  RingVertex(Pair64 p, std::optional<ArcShape::Center> a) : position(p), arc(a) {}
  Pair64 position;
  std::optional<ArcShape::Center> arc;
};

// The specs of a closed ring through `vertices`; walls are named prefix + "w" + i and points
// prefix + "p" + i.
inline std::vector<EdgeSpec> ring_specs(const std::vector<RingVertex>& vertices,
                                        const std::string& prefix = "") {
  std::vector<EdgeSpec> specs;
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const std::string name = prefix + "w" + std::to_string(i);
    NamedPoint start{prefix + "p" + std::to_string(i), vertices[i].position};
    NamedPoint end{prefix + "p" + std::to_string(j), vertices[j].position};
    if (vertices[i].arc) {
      specs.push_back({EdgeSpec::Arc{name, std::move(start), std::move(end), {*vertices[i].arc}}});
    } else {
      specs.push_back({EdgeSpec::Line{name, std::move(start), std::move(end)}});
    }
  }
  return specs;
}

// The validated closed ring; a ring that fails validation is a fault of the test itself.
inline CurvePath ring(const std::vector<RingVertex>& vertices, const std::string& prefix = "") {
  const std::vector<EdgeSpec> specs = ring_specs(vertices, prefix);
  std::expected<CurvePath, PathError> path = build_path(specs, true);
  HV_CHECK(path.has_value(), "test ring");
  return std::move(*path);
}

// The region of the given rings, outline first; rings that do not form a valid section are a
// fault of the test itself.
inline Region region_of(std::vector<CurvePath> rings) {
  HV_CHECK(!rings.empty(), "test region");
  CurvePath outline = std::move(rings.front());
  rings.erase(rings.begin());
  std::expected<Region, RegionError> region = build_region(std::move(outline), std::move(rings));
  HV_CHECK(region.has_value(), "test region");
  return std::move(*region);
}

// A counter-clockwise (clockwise = false) or clockwise arc about twice_center / 2.
inline std::optional<ArcShape::Center> about(Pair64 twice_center, bool clockwise = false) {
  return ArcShape::Center{twice_center, clockwise};
}

}  // namespace hv::curves::testing
