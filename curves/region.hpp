// Regions: one outline and up to 32 openings, each a closed validated path, checked to form a
// valid planar section; and the classification of a point against a region.
//
// build_region is the only way to make a Region. It consumes the paths and returns a Region
// whose invariants every later operation relies on, or the first RegionError in the order of its
// checks: size, then ring by ring orientation and wall names, then crossings between rings, then
// containment. locate_in_region fails with the LocationError of point_in_path (extrema.hpp).
// Ring 0 is the outline, ring k the k-th opening (from 1, in input order); every payload uses these
// numbers. Everything is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "curves/exact.hpp"
#include "curves/extrema.hpp"
#include "curves/path.hpp"

namespace hv::curves {

inline constexpr std::size_t kMaxOpenings = 32;
inline constexpr std::size_t kMaxRegionEdges = 4096;

// A validated planar section. Invariants (every Region from build_region):
// 1. 1 to 33 rings (at most 32 openings) and at most 4096 edges in all.
// 2. Every ring is closed and has an orientation.
// 3. Every edge name (wall id) occurs once in the whole region, compared as bytes.
// 4. No edge of one ring has a point in common with an edge of another ring.
// 5. Every opening lies inside the outline and outside every other opening.
// Outline and openings may run either way: their being opposite is not a region invariant.
struct Region {
  std::vector<CurvePath> rings;
  std::vector<std::uint8_t> orientations;  // per ring: 0 counter-clockwise, 1 clockwise
  friend bool operator==(const Region&, const Region&) = default;
};

enum class RegionErrorKind : std::uint8_t {
  too_large = 0,        // more than 32 openings, or more than 4096 edges in all
  orientation = 1,      // ring_orientation failed for ring `ring` with `orientation`
  duplicate_wall = 2,   // an edge of ring `ring` repeats the name `name` of an edge met earlier
                        // (in this ring or an earlier one)
  rings_cross = 3,      // edge `edge` of ring `ring` and edge `other_edge` of ring `other_ring`
                        // (ring < other_ring) have a point in common
  opening_outside = 4,  // the first vertex of opening `ring` is not strictly inside the outline
  nested_openings = 5,  // the first vertex of opening `ring` is strictly inside opening
                        // `other_ring`
};

struct RegionError {
  RegionErrorKind code = RegionErrorKind::too_large;
  std::size_t ring = 0;
  std::size_t edge = 0;
  std::size_t other_ring = 0;
  std::size_t other_edge = 0;
  OrientationError orientation;
  std::string name;
  friend bool operator==(const RegionError&, const RegionError&) = default;

  [[nodiscard]] static RegionError too_large();
  [[nodiscard]] static RegionError orientation_failed(std::size_t ring, OrientationError error);
  [[nodiscard]] static RegionError duplicate_wall(std::size_t ring, std::string name);
  [[nodiscard]] static RegionError rings_cross(std::size_t a, std::size_t edge_a, std::size_t b,
                                               std::size_t edge_b);
  [[nodiscard]] static RegionError opening_outside(std::size_t ring);
  [[nodiscard]] static RegionError nested_openings(std::size_t inner, std::size_t outer);
};

// The variant name and its payload, for diagnostics: "RingsCross(0, 3, 2, 1)".
[[nodiscard]] std::string debug_text(const RegionError& error);

// Where a point lies against a region.
struct RegionLocation {
  enum class Kind : std::uint8_t {
    outside_region = 0,  // outside the outline
    on_boundary = 1,     // on edge `edge` of ring `ring`
    in_opening = 2,      // inside opening `ring`
    inside_region = 3,   // inside the outline and outside every opening
  };
  Kind kind = Kind::outside_region;
  std::size_t ring = 0;
  std::size_t edge = 0;
  friend bool operator==(const RegionLocation&, const RegionLocation&) = default;
};

// Validates an outline and its openings into a Region, consuming both. Checks, in order: at most
// 32 openings and 4096 edges; per ring its orientation, then its wall names against every name met
// so far; every pair of edges of different rings for a common point; every opening inside the
// outline and outside the others. The first failure is returned.
[[nodiscard]] std::expected<Region, RegionError> build_region(CurvePath outline,
                                                              std::vector<CurvePath> openings);

// Whether the start point of ring `index`'s first edge lies strictly inside ring `container`
// (nonzero winding number, not on an edge). False for an open container.
[[nodiscard]] bool first_vertex_inside(std::span<const CurvePath> rings, std::size_t index,
                                       std::size_t container);

// Classifies the point (p.x/2, p.y/2) nm against the region: on a boundary edge, outside the
// outline, inside an opening or inside the region. not_closed for an examined open ring,
// out_of_range for a coordinate beyond ±2000000000000.
[[nodiscard]] std::expected<RegionLocation, LocationError> locate_in_region(const Region& region,
                                                                            Pair64 doubled_point);

}  // namespace hv::curves
