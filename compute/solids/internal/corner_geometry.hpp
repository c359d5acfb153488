// The exact geometry of rounded right-angled corners: a polygon corner and its neighbours, the
// corner square that a rounding of radius r occupies, and the tests that keep a rounding clear
// of walls, circles, slots and other roundings, together with the sampled quarter arc that
// replaces the corner in a section.
//
// Every test is exact: differences and products are formed in 128 bits, and tests against round
// shapes work on doubled coordinates (half nanometres), where a diameter is the radius. Inputs
// stay within the profile limits (coordinates within ±10^12 nm, radii shorter than the edge they
// lie on), which keeps every corner square within ±3·10^12 nm. Nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/slot.hpp"

namespace hv::solids::internal {

// The polygon of a boundary, or null for a circle or a wire slot.
[[nodiscard]] const profiles::Polygon* polygon_of(
    const profiles::ProfileBoundary& boundary) noexcept;

// Boundary k of a profile: 0 the outer, k ≥ 1 hole k − 1. Out of range ends the program.
[[nodiscard]] const profiles::ProfileBoundary& boundary_at(const profiles::ProfileV2& profile,
                                                           std::size_t k);

// The polygon rings of a profile with their boundary numbers, in number order.
struct PolygonRing {
  std::uint32_t boundary = 0;
  const profiles::Polygon* polygon = nullptr;
};
[[nodiscard]] std::vector<PolygonRing> polygon_rings(const profiles::ProfileV2& profile);

// The sign of each coordinate: −1, 0 or +1.
[[nodiscard]] profiles::Point2 sign_of(profiles::Point2 d) noexcept;

// Vertex u of a closed ring with its two neighbours in the ring's own order (cyclic).
struct CornerAt {
  profiles::Point2 prev;
  profiles::Point2 corner;
  profiles::Point2 next;
  friend bool operator==(const CornerAt&, const CornerAt&) = default;
};

// u must lie below ring.size(), else the program ends.
[[nodiscard]] CornerAt corner_at(std::span<const profiles::Point2> ring, std::size_t u);

// True when the corner joins a vertical and a horizontal edge.
[[nodiscard]] bool joins_axis_edges(const CornerAt& at) noexcept;

// Whether the corner at vertex u is convex as seen from the material: on the outline when the
// turn at u has the sign of the ring's area, on an opening when it has the other sign. The ring
// may run either way.
[[nodiscard]] bool convex_from_material(std::span<const profiles::Point2> ring, std::size_t u,
                                        bool outline) noexcept;

// The axis-parallel square of side r that a rounding occupies: its fourth corner is the corner
// itself, `start` lies on the edge arriving at the corner, `end` on the edge leaving it, and
// `centre` is the centre of the quarter arc from start to end.
struct CornerSquare {
  profiles::Point2 corner;
  profiles::Point2 start;
  profiles::Point2 centre;
  profiles::Point2 end;
  std::int64_t radius = 0;
  friend bool operator==(const CornerSquare&, const CornerSquare&) = default;
};

// Expects a corner that joins axis edges and a radius below both edge lengths.
[[nodiscard]] CornerSquare corner_square(const CornerAt& at, std::int64_t radius) noexcept;

// p relative to the square's centre, each coordinate turned so that the corner lies in the
// positive quadrant: ((p.x − O.x)·sign(c.x − O.x), (p.y − O.y)·sign(c.y − O.y)).
[[nodiscard]] profiles::Point2 towards_corner(profiles::Point2 p, profiles::Point2 centre,
                                              profiles::Point2 corner) noexcept;

// True when p lies in the closed square.
[[nodiscard]] bool square_holds(const CornerSquare& square, profiles::Point2 p) noexcept;

// True when the closed segment a–b shares a point with the closed square: an end inside it, or
// a meeting with one of its four sides.
[[nodiscard]] bool segment_meets_square(const CornerSquare& square, profiles::Point2 a,
                                        profiles::Point2 b) noexcept;

// True when the closed boxes spanned by each square's corner and centre overlap on both axes
// (touching counts).
[[nodiscard]] bool squares_meet(const CornerSquare& first, const CornerSquare& second) noexcept;

// True when p lies strictly inside the circle of diameter D about c.
[[nodiscard]] bool strictly_inside_circle(profiles::Point2 p, profiles::Point2 c,
                                          std::int64_t diameter) noexcept;

// How a circular opening of diameter D about c lies to a convex rounding.
enum class HoleCircle : std::uint8_t {
  clear = 0,     // it misses the square, or lies wholly inside the arc's circle
  beyond = 1,    // it lies wholly between the arc and the corner
  crossing = 2,  // it crosses the arc
};

[[nodiscard]] HoleCircle hole_circle_relation(const CornerSquare& square, profiles::Point2 c,
                                              std::int64_t diameter) noexcept;

// True when the four points of the square (corner, start, centre, end) lie strictly inside the
// slot.
[[nodiscard]] bool square_strictly_inside_slot(const CornerSquare& square,
                                               const profiles::WireSlot& slot) noexcept;
[[nodiscard]] bool square_strictly_inside_circle(const CornerSquare& square, profiles::Point2 c,
                                                 std::int64_t diameter) noexcept;

// True when the closed box of a slot opening (its doubled end centres widened by its diameter)
// meets the closed doubled box of the square.
[[nodiscard]] bool slot_box_meets_square(const profiles::WireSlot& slot,
                                         const CornerSquare& square) noexcept;

// Appends the sampled arc of a rounding as a section ring runs through it: the first n/4 points
// of the circle of diameter 2r mapped into the corner, then the far tangent point. `convex`
// chooses the expected turn (left for convex, right for concave); the two tangent points are
// exchanged when the square's own order turns the other way. False, with `out` unchanged, when
// the first point misses the near tangent point or three consecutive points fail to turn
// strictly the expected way.
[[nodiscard]] bool append_corner_arc(const CornerSquare& square, bool convex,
                                     std::vector<profiles::Point2>& out);

// For a convex rounding and a circular opening (diameter D about c) whose doubled box meets the
// square: true when the sampled arc keeps clear of the circle. A centre inside the closed square
// must lie strictly left of every arc segment, and every segment must stay farther than D/2.
[[nodiscard]] bool arc_clear_of_circle(const CornerSquare& square,
                                       std::span<const profiles::Point2> arc, profiles::Point2 c,
                                       std::int64_t diameter) noexcept;

// True when the circle's doubled box meets the square's, seen from the arc's centre.
[[nodiscard]] bool circle_box_meets_square(const CornerSquare& square, profiles::Point2 c,
                                           std::int64_t diameter) noexcept;

// Rotates points [begin, end) of `vertices` and the same range of `wall_ids` left so that the
// range starts at its least point (least x, then least y, the first one on ties).
void rotate_to_least(std::vector<profiles::Point2>& vertices, std::vector<std::string>& wall_ids,
                     std::size_t begin);

}  // namespace hv::solids::internal
