// Integer points and mesh triangles of the profile geometry, and the 128-bit integers that their
// products need.
//
// Coordinates are signed 64-bit nanometres (or half nanometres where a caller doubles them). In
// records a point is an array of exactly two (or three) integers and a triangle of three.
// Nothing here fails.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>

#include "curves/bigint.hpp"
#include "platform/json_record.hpp"

namespace hv::profiles {

// Signed and unsigned 128-bit integers: every product of two coordinate differences fits.
using Int128 = curves::i128;
using UInt128 = curves::u128;

// A point (or a difference of points) in the plane, x then y.
struct Point2 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend auto operator<=>(const Point2&, const Point2&) = default;
};

constexpr auto json_shape(std::type_identity<Point2>) {
  using Wire = std::array<std::int64_t, 2>;
  return platform::json::via<Point2, Wire>(
      [](const Point2& p) {
        return Wire{p.x, p.y};
      },
      [](Wire&& w) -> std::expected<Point2, std::string> {
        return Point2{w[0], w[1]};
      });
}

// A mesh vertex, x, y then z.
struct Point3 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t z = 0;
  friend auto operator<=>(const Point3&, const Point3&) = default;
};

constexpr auto json_shape(std::type_identity<Point3>) {
  using Wire = std::array<std::int64_t, 3>;
  return platform::json::via<Point3, Wire>(
      [](const Point3& p) {
        return Wire{p.x, p.y, p.z};
      },
      [](Wire&& w) -> std::expected<Point3, std::string> {
        return Point3{w[0], w[1], w[2]};
      });
}

// A mesh triangle: three vertex indices.
using Triangle = std::array<std::uint16_t, 3>;

}  // namespace hv::profiles
