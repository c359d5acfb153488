// Integer points and mesh triangles of the profile geometry, and the 128-bit integers that their
// products need.
//
// Coordinates are signed 64-bit nanometres (or half nanometres where a caller doubles them).
// Nothing here fails.
#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace hv::compute {

// Signed and unsigned 128-bit integers: every product of two coordinate differences fits.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// A point (or a difference of points) in the plane, x then y.
struct Point2 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend auto operator<=>(const Point2&, const Point2&) = default;
};

// A mesh vertex, x, y then z.
struct Point3 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t z = 0;
  friend auto operator<=>(const Point3&, const Point3&) = default;
};

// A mesh triangle: three vertex indices.
using Triangle = std::array<std::uint16_t, 3>;

}  // namespace hv::compute
