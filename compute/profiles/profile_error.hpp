// The one error value of profile validation and building.
//
// A kind and up to four numbers; `contour` is 0 for the outer boundary and k for the k-th hole.
// The ring check of predicates.hpp reports the kinds repeated_vertex, crossing and zero_area with
// `contour` 0, and its caller sets the boundary's number.
#pragma once

#include <cstdint>

namespace hv::profiles {

enum class ProfileErrorKind : std::uint8_t {
  depth = 0,             // depth outside 1 to 10^12 nm
  too_many = 1,          // too many holes, or the polygons' vertices together exceed 512
  budget = 2,            // the sample total exceeds the budget at boundary `contour`
  clearance = 3,         // a hole comes too close to an outer circle or slot (a: hole edge)
  too_few_vertices = 4,  // a polygon with fewer than 3 vertices
  coordinates = 5,       // a vertex or a circle outside the coordinate or diameter limits
  repeated_vertex = 6,   // two consecutive vertices are equal (a: the first of them)
  crossing = 7,          // the ring folds back or two of its edges meet (a, b: the edges)
  zero_area = 8,         // the ring encloses no area
  edge_id_count = 9,     // a polygon's edge id count differs from its vertex count
  invalid_id = 10,       // a bad or repeated id (a: its position within the boundary)
  touching = 11,         // two boundaries meet (a: this edge, b: other contour, c: other edge)
  not_inside = 12,       // a hole does not lie inside the outer boundary
  nested = 13,           // a hole lies inside another hole or contains it (a: the earlier hole)
};

struct ProfileError {
  ProfileErrorKind kind = ProfileErrorKind::depth;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t contour = 0;
  friend bool operator==(const ProfileError&, const ProfileError&) = default;
};

}  // namespace hv::profiles
