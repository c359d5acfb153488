// Exact predicates on integer rings, segments and circles.
//
// Every decision is taken in integers: differences of coordinates are formed in 128 bits, their
// products in 128 bits and the one distance comparison that needs more in 256 bits. Inputs must
// keep every coordinate difference within 63 bits, which the profile limits (±10^12 nm, doubled
// ±2·10^12) do with a wide margin. A ring is a closed polygon without a repeated closing point;
// edge i runs from point i to point i+1, the last point back to the first. Y points up: a positive
// cross product is a counter-clockwise turn. Only `validate_ring` fails, with a ProfileError of
// kind repeated_vertex, crossing or zero_area (its `contour` left 0 for the caller to set).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_error.hpp"

namespace hv::profiles {

// A three-way comparison result, ordered Less < Equal < Greater.
enum class Ordering : std::int8_t { less = -1, equal = 0, greater = 1 };

// cross(u, v) = u.x·v.y − u.y·v.x of the differences u = b − a and v = c − a.
[[nodiscard]] Int128 cross_at(Point2 a, Point2 b, Point2 c) noexcept;

// Checks, for each edge in order, a zero-length edge (repeated_vertex at its start), a fold-back
// at its end (crossing with it and the next edge) and its meeting with any later edge that is
// not its neighbour (crossing with both), then a zero twice area (zero_area). The first failure
// in that order is reported. Allocation-free; quadratic in the ring size.
[[nodiscard]] std::expected<void, ProfileError> validate_ring(std::span<const Point2> ring);

// True when the closed segments a–b and c–d share a point: end touches, T-junctions and
// collinear overlaps included.
[[nodiscard]] bool segments_intersect(Point2 a, Point2 b, Point2 c, Point2 d) noexcept;

// Twice the signed area: positive for a counter-clockwise ring, 0 for an empty one.
[[nodiscard]] Int128 ring_twice_area(std::span<const Point2> ring) noexcept;

// The distance from p to the closed segment a–b (to a when a = b) compared with |r|: Less when
// nearer, Equal, or Greater when farther. Exact.
[[nodiscard]] Ordering cmp_point_segment_distance(Point2 a, Point2 b, Point2 p,
                                                  std::int64_t r) noexcept;

// The first edge of `ring` that reaches the circle about `center` of radius r, where r and the
// margin s are half nanometres (ring and centre are doubled here). An edge whose two ends lie
// strictly within r − s of the centre is skipped. None when no edge reaches it.
[[nodiscard]] std::optional<std::size_t> ring_meets_circle(std::span<const Point2> ring,
                                                           Point2 center, std::int64_t r,
                                                           std::int64_t s) noexcept;

// True when every consecutive triple turns strictly left; an empty ring is convex, one of one or
// two points is not.
[[nodiscard]] bool is_strictly_convex(std::span<const Point2> ring) noexcept;

// For a strictly convex counter-clockwise ring of at least two points: true when q lies strictly
// inside (points on the ring are not). Logarithmic. A shorter ring ends the program.
[[nodiscard]] bool point_strictly_inside_convex(std::span<const Point2> ring, Point2 q);

}  // namespace hv::profiles
