/*
 * Works out where a rounding sits on a right-angled polygon corner, tests that place against
 * walls, circles, slots and other roundings, and samples the arc that replaces the corner. A
 * caller takes a corner with corner_at, turns it into a CornerSquare with corner_square, and
 * passes that square to the tests and to append_corner_arc. Tests against circles turn coordinates
 * so that the corner lies in the positive quadrant, which lets one set of inequalities serve all
 * four orientations. Nothing is kept between calls.
 */
#include "compute/solids/internal/corner_geometry.hpp"

#include <algorithm>
#include <utility>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/solids/round_mesh.hpp"
#include "platform/check.hpp"

namespace hv::solids::internal {
namespace {

int sign(profiles::Int128 v) noexcept { return (v > 0) - (v < 0); }

std::int64_t sign(std::int64_t v) noexcept { return (v > 0) - (v < 0); }

profiles::Point2 doubled(profiles::Point2 p) noexcept { return {p.x * 2, p.y * 2}; }

// |p − c|² in doubled coordinates.
profiles::Int128 doubled_distance2(profiles::Point2 p, profiles::Point2 c) noexcept {
  // Widened before doubling and squaring, since a square of distances near 10^12 does not fit in
  // 64 bits.
  const profiles::Int128 dx = profiles::Int128{p.x} * 2 - profiles::Int128{c.x} * 2;
  const profiles::Int128 dy = profiles::Int128{p.y} * 2 - profiles::Int128{c.y} * 2;
  return dx * dx + dy * dy;
}

// A closed axis-parallel box; its users count shared edges and points as meeting.
struct Box {
  std::int64_t min_x;
  std::int64_t max_x;
  std::int64_t min_y;
  std::int64_t max_y;
};

Box box_of(profiles::Point2 a, profiles::Point2 b) noexcept {
  return {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
}

bool boxes_meet(const Box& a, const Box& b) noexcept {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

}  // namespace

const profiles::Polygon* polygon_of(const profiles::ProfileBoundary& boundary) noexcept {
  const auto* contour = std::get_if<profiles::Contour>(&boundary);
  return contour == nullptr ? nullptr : std::get_if<profiles::Polygon>(contour);
}

const profiles::ProfileBoundary& boundary_at(const profiles::ProfileV2& profile, std::size_t k) {
  HV_CHECK(k <= profile.holes.size(), "a boundary of the profile");
  return k == 0 ? profile.outer : profile.holes[k - 1];
}

// The result points into the profile, so it must not outlive it. Circles and wire slots are
// skipped, so a ring's place in the vector can differ from its boundary number; use the stored
// number with boundary_at.
std::vector<PolygonRing> polygon_rings(const profiles::ProfileV2& profile) {
  std::vector<PolygonRing> rings;
  for (std::size_t k = 0; k <= profile.holes.size(); ++k) {
    if (const profiles::Polygon* polygon = polygon_of(boundary_at(profile, k))) {
      rings.push_back({static_cast<std::uint32_t>(k), polygon});
    }
  }
  return rings;
}

profiles::Point2 sign_of(profiles::Point2 d) noexcept { return {sign(d.x), sign(d.y)}; }

CornerAt corner_at(std::span<const profiles::Point2> ring, std::size_t u) {
  const std::size_t m = ring.size();
  // This also turns away an empty ring, before the remainders below would divide by zero.
  HV_CHECK(u < m, "a corner of its ring");
  // Adding m before subtracting keeps the unsigned index from wrapping: with m = 4, u = 0 the
  // previous vertex is (0 + 4 − 1) % 4 = 3.
  return {ring[(u + m - 1) % m], ring[u], ring[(u + 1) % m]};
}

// Compares coordinates only, so the neighbours must differ from the corner; an edge of no length
// would pass as both vertical and horizontal.
bool joins_axis_edges(const CornerAt& at) noexcept {
  return (at.prev.x == at.corner.x && at.corner.y == at.next.y) ||
         (at.prev.y == at.corner.y && at.corner.x == at.next.x);
}

bool convex_from_material(std::span<const profiles::Point2> ring, std::size_t u,
                          bool outline) noexcept {
  const CornerAt at = corner_at(ring, u);
  // Reversing a ring flips the sign of its area and of every turn together, so the comparison does
  // not depend on direction. The vertex must really turn: a straight one has sign 0 and would
  // count as convex on an opening.
  const bool same = sign(profiles::ring_twice_area(ring)) ==
                    sign(profiles::cross_at(at.prev, at.corner, at.next));
  return outline == same;
}

CornerSquare corner_square(const CornerAt& at, std::int64_t radius) noexcept {
  // Both directions point away from the corner. For corner (10, 0), previous (0, 0), next (10, 10)
  // and radius 1, in is (−1, 0) and out is (0, 1), giving start (9, 0), end (10, 1) and centre (9,
  // 1). A slanted edge would give a diagonal step and no square.
  const profiles::Point2 in = sign_of({at.prev.x - at.corner.x, at.prev.y - at.corner.y});
  const profiles::Point2 out = sign_of({at.next.x - at.corner.x, at.next.y - at.corner.y});
  const profiles::Point2 start{at.corner.x + radius * in.x, at.corner.y + radius * in.y};
  const profiles::Point2 end{at.corner.x + radius * out.x, at.corner.y + radius * out.y};
  const profiles::Point2 centre{start.x + radius * out.x, start.y + radius * out.y};
  return {at.corner, start, centre, end, radius};
}

// The corner must differ from the centre on both axes, so the radius has to be positive; a zero
// sign would drop that coordinate and make every point look as if it lay on the centre.
profiles::Point2 towards_corner(profiles::Point2 p, profiles::Point2 centre,
                                profiles::Point2 corner) noexcept {
  return {(p.x - centre.x) * sign(corner.x - centre.x),
          (p.y - centre.y) * sign(corner.y - centre.y)};
}

bool square_holds(const CornerSquare& square, profiles::Point2 p) noexcept {
  const profiles::Point2 t = towards_corner(p, square.centre, square.corner);
  return 0 <= t.x && t.x <= square.radius && 0 <= t.y && t.y <= square.radius;
}

bool segment_meets_square(const CornerSquare& square, profiles::Point2 a,
                          profiles::Point2 b) noexcept {
  // Most walls lie far from a rounding; their boxes settle it.
  if (!boxes_meet(box_of(a, b), box_of(square.corner, square.centre))) return false;
  // A segment wholly inside meets no side, so its ends are tested first; the loop then finds those
  // that pass through with both ends outside.
  if (square_holds(square, a) || square_holds(square, b)) return true;
  // This order walks round the square, so each neighbouring pair is a side and the last joins back
  // to the first.
  const profiles::Point2 ring[] = {square.corner, square.start, square.centre, square.end};
  for (std::size_t i = 0; i < 4; ++i) {
    if (profiles::segments_intersect(a, b, ring[i], ring[(i + 1) % 4])) return true;
  }
  return false;
}

// Corner and centre are opposite points of an axis-parallel square, so the box they span is the
// square itself and the answer is exact.
bool squares_meet(const CornerSquare& first, const CornerSquare& second) noexcept {
  return boxes_meet(box_of(first.corner, first.centre), box_of(second.corner, second.centre));
}

bool strictly_inside_circle(profiles::Point2 p, profiles::Point2 c,
                            std::int64_t diameter) noexcept {
  // In doubled coordinates the radius equals the diameter. A point 3 and 4 away from the centre of
  // a circle of diameter 10 gives 36 + 64 = 100, not below 100, so a point on the circle is not
  // inside.
  return doubled_distance2(p, c) < profiles::Int128{diameter} * diameter;
}

HoleCircle hole_circle_relation(const CornerSquare& square, profiles::Point2 c,
                                std::int64_t diameter) noexcept {
  const profiles::Point2 t = towards_corner(c, square.centre, square.corner);
  const profiles::Int128 u2 = profiles::Int128{t.x} * 2;
  const profiles::Int128 v2 = profiles::Int128{t.y} * 2;
  if (u2 < 0 || v2 < 0) return HoleCircle::clear;
  const profiles::Int128 r2 = profiles::Int128{square.radius} * 2;
  const profiles::Int128 d = diameter;
  // How far the centre lies past the square on each axis, 0 when it is level with it. If the
  // distance these make exceeds the radius d, the circle misses the square.
  const profiles::Int128 a = std::max<profiles::Int128>(v2 - r2, 0);
  const profiles::Int128 b = std::max<profiles::Int128>(u2 - r2, 0);
  if (a * a + b * b > d * d) return HoleCircle::clear;
  const profiles::Int128 reach = u2 * u2 + v2 * v2;
  // The centres are farther apart than both radii together, so the circle lies outside the arc's
  // circle, on the corner's side. Tangency is not beyond; it falls through to crossing.
  if (reach > (d + r2) * (d + r2)) return HoleCircle::beyond;
  // The first condition is needed because squaring loses the sign: a circle larger than the arc's
  // would otherwise pass as lying inside it.
  if (r2 > d && reach < (r2 - d) * (r2 - d)) return HoleCircle::clear;
  return HoleCircle::crossing;
}

bool square_strictly_inside_circle(const CornerSquare& square, profiles::Point2 c,
                                   std::int64_t diameter) noexcept {
  // A disc is convex, so four points strictly inside put the whole square inside. The slot test
  // below rests on the same property.
  for (const profiles::Point2 p : {square.corner, square.start, square.centre, square.end}) {
    if (!strictly_inside_circle(p, c, diameter)) return false;
  }
  return true;
}

bool square_strictly_inside_slot(const CornerSquare& square,
                                 const profiles::WireSlot& slot) noexcept {
  const profiles::Point2 a = doubled(slot.ends[0].center_nm);
  const profiles::Point2 b = doubled(slot.ends[1].center_nm);
  for (const profiles::Point2 p : {square.corner, square.start, square.centre, square.end}) {
    if (profiles::cmp_point_segment_distance(a, b, doubled(p), slot.diameter_nm) !=
        profiles::Ordering::less) {
      return false;
    }
  }
  return true;
}

bool slot_box_meets_square(const profiles::WireSlot& slot, const CornerSquare& square) noexcept {
  Box slot_box = box_of(doubled(slot.ends[0].center_nm), doubled(slot.ends[1].center_nm));
  // Widening by the whole diameter is right because it equals the radius in doubled coordinates.
  // The box of a slanted slot also covers ground outside the slot, so true means only that they
  // may meet, while false settles that they do not.
  slot_box.min_x -= slot.diameter_nm;
  slot_box.max_x += slot.diameter_nm;
  slot_box.min_y -= slot.diameter_nm;
  slot_box.max_y += slot.diameter_nm;
  return boxes_meet(slot_box, box_of(doubled(square.corner), doubled(square.centre)));
}

bool append_corner_arc(const CornerSquare& square, bool convex,
                       std::vector<profiles::Point2>& out) {
  const profiles::Point2 o = square.centre;
  profiles::Point2 start = square.start;
  profiles::Point2 end = square.end;
  const int expected = convex ? 1 : -1;
  // The arc must run counter-clockwise about its centre for a convex corner and clockwise for a
  // concave one, whichever way the source ring runs.
  if (sign(profiles::cross_at(o, start, end)) != expected) std::swap(start, end);
  const profiles::Point2 d_s = sign_of({start.x - o.x, start.y - o.y});
  const profiles::Point2 d_e = sign_of({end.x - o.x, end.y - o.y});

  const std::uint64_t diameter = static_cast<std::uint64_t>(square.radius) * 2;
  const std::vector<profiles::Point2> samples = profiles::sample_circle(diameter);
  const std::size_t k = samples.size() / 4;
  // An index rather than an iterator, since appending may move the storage.
  const std::size_t first = out.size();
  const bool complete = map_quarter_arc(samples, k, o, d_s, d_e, out);
  HV_CHECK(complete, "a sampled circle holds its first quadrant");
  // The mapped quarter stops before the far tangent point, so that point is added exactly. With 32
  // samples this makes 8 + 1 = 9 points.
  out.push_back(end);

  // Samples sit on whole nanometres, so neighbouring points may fail to turn strictly; the result
  // is checked rather than assumed, and the appended points are dropped if it fails.
  bool turns = out[first] == start;
  for (std::size_t i = first; turns && i + 2 < out.size(); ++i) {
    turns = sign(profiles::cross_at(out[i], out[i + 1], out[i + 2])) == expected;
  }
  if (!turns) out.resize(first);
  return turns;
}

bool circle_box_meets_square(const CornerSquare& square, profiles::Point2 c,
                             std::int64_t diameter) noexcept {
  const profiles::Point2 t = towards_corner(c, square.centre, square.corner);
  const profiles::Int128 d = diameter;
  const profiles::Int128 top = profiles::Int128{square.radius} * 2 + d;
  const profiles::Int128 u2 = profiles::Int128{t.x} * 2;
  const profiles::Int128 v2 = profiles::Int128{t.y} * 2;
  // On each axis the square covers 0 to 2r and the circle reaches d either side of its centre, so
  // they meet when the centre lies from −d to 2r + d.
  return -d <= u2 && u2 <= top && -d <= v2 && v2 <= top;
}

bool arc_clear_of_circle(const CornerSquare& square, std::span<const profiles::Point2> arc,
                         profiles::Point2 c, std::int64_t diameter) noexcept {
  const bool centre_in_square = square_holds(square, c);
  const profiles::Point2 c2 = doubled(c);
  for (std::size_t i = 0; i + 1 < arc.size(); ++i) {
    const profiles::Point2 cur = arc[i];
    const profiles::Point2 next = arc[i + 1];
    // Distance alone would accept a small circle between the arc and the corner, as it can be far
    // from every segment. The left-hand test rejects it, and relies on the arc running
    // counter-clockwise.
    if (centre_in_square && cross_at(cur, next, c) <= 0) return false;
    if (profiles::cmp_point_segment_distance(doubled(cur), doubled(next), c2, diameter) !=
        profiles::Ordering::greater) {
      return false;
    }
  }
  return true;
}

void rotate_to_least(std::vector<profiles::Point2>& vertices, std::vector<std::string>& wall_ids,
                     std::size_t begin) {
  HV_CHECK(begin <= vertices.size() && vertices.size() == wall_ids.size(),
           "one wall id per ring vertex");
  const auto first = vertices.begin() + static_cast<std::ptrdiff_t>(begin);
  const auto least = std::min_element(first, vertices.end());
  // The ids take the shift found from the vertices, so each id stays with its vertex. Entries
  // before begin are untouched, and an empty range gives a shift of 0.
  const std::ptrdiff_t shift = least - first;
  std::rotate(first, least, vertices.end());
  const auto ids = wall_ids.begin() + static_cast<std::ptrdiff_t>(begin);
  std::rotate(ids, ids + shift, wall_ids.end());
}

}  // namespace hv::solids::internal
