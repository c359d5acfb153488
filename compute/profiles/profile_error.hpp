// The one error value of profile validation and building.
//
// A kind and up to four numbers; `contour` is 0 for the outer boundary and k for the k-th hole.
// The ring check of predicates.hpp reports the kinds RepeatedVertex, Crossing and ZeroArea with
// `contour` 0, and its caller sets the boundary's number.
#pragma once

#include <cstdint>

namespace hv::profiles {

enum class ProfileErrorKind : std::uint8_t {
  Depth = 0,           // depth outside 1 to 10^12 nm
  TooMany = 1,         // too many holes, or the polygons' vertices together exceed 512
  Budget = 2,          // the sample total exceeds the budget at boundary `contour`
  Clearance = 3,       // a hole comes too close to an outer circle or slot (a: hole edge)
  TooFewVertices = 4,  // a polygon with fewer than 3 vertices
  Coordinates = 5,     // a vertex or a circle outside the coordinate or diameter limits
  RepeatedVertex = 6,  // two consecutive vertices are equal (a: the first of them)
  Crossing = 7,        // the ring folds back or two of its edges meet (a, b: the edges)
  ZeroArea = 8,        // the ring encloses no area
  EdgeIdCount = 9,     // a polygon's edge id count differs from its vertex count
  InvalidId = 10,      // a bad or repeated id (a: its position within the boundary)
  Touching = 11,       // two boundaries meet (a: this edge, b: other contour, c: other edge)
  NotInside = 12,      // a hole does not lie inside the outer boundary
  Nested = 13,         // a hole lies inside another hole or contains it (a: the earlier hole)
};

struct ProfileError {
  ProfileErrorKind kind = ProfileErrorKind::Depth;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t contour = 0;
  friend bool operator==(const ProfileError&, const ProfileError&) = default;
};

}  // namespace hv::profiles
