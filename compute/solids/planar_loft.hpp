// Planar lofts: a solid between a bottom polygon at z = 0 and a top polygon at z = height_nm,
// each corner moving straight from its bottom point to its top point, each side a flat
// quadrilateral. build_planar_loft validates a loft and normalises its corner order; first_contact
// finds the lowest height at which a corner touches a side; build_loft_mesh closes the loft into
// a triangle mesh from two cap triangulations.
//
// Everything is exact: i64 nanometres, 128-bit differences and products, heights as fractions.
// Errors: build_planar_loft returns the first LoftError of its checks; build_loft_mesh passes on
// the cap check's `invalid_output`. Nothing else fails.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/profile_section.hpp"
#include "curves/sections.hpp"

namespace hv::solids {

// At most 512 corners, at least 3.
inline constexpr std::size_t kLoftMinCorners = 3;
inline constexpr std::size_t kLoftMaxCorners = 512;

struct LoftVertex {
  std::string id;       // the corner's id
  std::string side_id;  // the side from this corner to the next (the last corner's to the first)
  profiles::Point2 bottom_nm;  // at z = 0
  profiles::Point2 top_nm;     // at z = height_nm
  friend bool operator==(const LoftVertex&, const LoftVertex&) = default;
};

struct PlanarLoft {
  std::vector<LoftVertex> vertices;  // in polygon order
  std::uint64_t height_nm = 0;
  friend bool operator==(const PlanarLoft&, const PlanarLoft&) = default;
};

struct BuiltLoft {
  PlanarLoft loft;  // counter-clockwise, from the least bottom point
  curves::LoftMeasure volume;
};

// The height fraction numerator / denominator (lowest terms, 0 at the bottom, 1 at the top) at
// which corner `id` meets side `side_id`.
struct LoftContact {
  profiles::UInt128 numerator = 0;
  profiles::UInt128 denominator = 1;
  std::string id;
  std::string side_id;
  friend bool operator==(const LoftContact&, const LoftContact&) = default;
};

namespace loft_error {
struct VertexCount {  // fewer than 3 or more than 512 corners
  friend bool operator==(const VertexCount&, const VertexCount&) = default;
};
struct HeightRange {  // a height outside 1 to 10^12
  friend bool operator==(const HeightRange&, const HeightRange&) = default;
};
struct BadId {  // an id or side id longer than 32 bytes, not an identifier, or used before
  std::string id;
  friend bool operator==(const BadId&, const BadId&) = default;
};
struct Coordinate {  // a bottom or top coordinate outside ±10^12; the corner's id
  std::string id;
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};
struct BadRing {  // the bottom (top false) or top polygon fails the ring check
  bool top = false;
  profiles::ProfileError error;
  friend bool operator==(const BadRing&, const BadRing&) = default;
};
struct SideNotParallel {  // a side's top edge is not parallel to its bottom edge
  std::string side_id;
  friend bool operator==(const SideNotParallel&, const SideNotParallel&) = default;
};
struct SideReversed {  // a side's top edge points against its bottom edge, or one has no length
  std::string side_id;
  friend bool operator==(const SideReversed&, const SideReversed&) = default;
};
struct SelfContact {  // a corner meets a side
  LoftContact contact;
  friend bool operator==(const SelfContact&, const SelfContact&) = default;
};
struct VolumeFailed {  // the exact volume refused the polygons
  friend bool operator==(const VolumeFailed&, const VolumeFailed&) = default;
};
}  // namespace loft_error

struct LoftError {
  std::variant<loft_error::VertexCount, loft_error::HeightRange, loft_error::BadId,
               loft_error::Coordinate, loft_error::BadRing, loft_error::SideNotParallel,
               loft_error::SideReversed, loft_error::SelfContact, loft_error::VolumeFailed>
      value;
  friend bool operator==(const LoftError&, const LoftError&) = default;
};

struct LoftMesh {
  std::vector<profiles::Point3>
      vertices_nm;  // the top points at z = height, then the bottom points at 0
  std::vector<profiles::Triangle> triangles;  // top cap, bottom cap, two per side
  std::vector<std::string> wall_ids;          // the side ids in corner order
  friend bool operator==(const LoftMesh&, const LoftMesh&) = default;
};

struct LoftPointLists {
  std::vector<profiles::Point2> bottom;
  std::vector<profiles::Point2> top;
  std::vector<profiles::RingEdge> edges;  // (i, i + 1 mod n)
};

// The four points of a side: B_i, B_(i+1), T_i, T_(i+1).
using LoftSide = std::array<profiles::Point2, 4>;

[[nodiscard]] std::expected<BuiltLoft, LoftError> build_planar_loft(const PlanarLoft& loft);

// The lowest contact of a corner with a side it does not belong to; the first pair in (side,
// corner) order wins ties. None when no corner touches a side.
[[nodiscard]] std::optional<LoftContact> first_contact(std::span<const LoftVertex> corners);

// The index of the least bottom point (x, then y); the first of equal ones. The list is not
// empty.
[[nodiscard]] std::size_t lowest_bottom_vertex(std::span<const LoftVertex> corners);

[[nodiscard]] LoftPointLists loft_point_lists(const PlanarLoft& loft);

// The closed mesh from a bottom and a top cap over the corner indices, or the cap check's
// failure (bottom first).
[[nodiscard]] std::expected<LoftMesh, profiles::JobError> build_loft_mesh(
    const PlanarLoft& loft, std::vector<profiles::Triangle> bottom,
    std::vector<profiles::Triangle> top);

// The points of the first side named `side_id`, or none.
[[nodiscard]] std::optional<LoftSide> loft_side_corners(const PlanarLoft& loft,
                                                        std::string_view side_id);

}  // namespace hv::solids
