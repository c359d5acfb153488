/*
 * Validates axis-parallel round-ended slots and computes with them exactly, in integers. Changed
 * slots and the check on reading both go through validate, whose limits keep the later arithmetic
 * in range. The relation methods turn a slot, circle or bare segment into a capsule in half
 * nanometres and leave the verdict to slot_relation. Measuring and outline sampling work directly
 * from the end centres in nanometres.
 */
#include "compute/profiles/slot.hpp"

#include <algorithm>
#include <utility>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"
#include "curves/identifier.hpp"

namespace hv::profiles {
namespace {

constexpr std::int64_t kMinDiameter = 20000;
constexpr std::int64_t kMaxDiameter = 2000000000000;
constexpr std::int64_t kCoordinateLimit = 1000000000000;
// Unsigned to match the depth argument of measure, which avoids a mixed-sign comparison.
constexpr std::uint64_t kMaxDepth = 1000000000000;
constexpr std::size_t kMaxSlotIdBytes = 32;

bool valid_slot_id(const std::string& id) noexcept {
  return id.size() <= kMaxSlotIdBytes && curves::is_valid_id(id);
}

bool diameter_in_range(std::int64_t d) noexcept { return d >= kMinDiameter && d <= kMaxDiameter; }

// The largest |x| and |y| of a centre whose round shape of diameter d stays within ±10^12 nm.
std::int64_t center_limit(std::int64_t d) noexcept { return (kMaxDiameter - d) / 2; }

// Compares with both signs because negating the smallest int64 to get |x| would overflow.
bool within(Point2 p, std::int64_t limit) noexcept {
  return p.x >= -limit && p.x <= limit && p.y >= -limit && p.y <= limit;
}

// Limits of 10^12 make the doubled values at most 2·10^12, far within int64.
Point2 doubled(Point2 p) noexcept { return {p.x * 2, p.y * 2}; }

// These rely on Ordering ranking less, equal, greater in that sequence.
Ordering max(Ordering a, Ordering b) noexcept { return a < b ? b : a; }
Ordering min(Ordering a, Ordering b) noexcept { return a < b ? a : b; }

// Measures from the centre segment, not from the rim; seg.radius plays no part, so callers put the
// radii into r.
Ordering distance_to(const Capsule& seg, Point2 p, std::int64_t r) noexcept {
  return cmp_point_segment_distance(seg.a, seg.b, p, r);
}

}  // namespace

std::string_view slot_error_name(SlotError error) noexcept {
  switch (error) {
    case SlotError::invalid_id:
      return "InvalidId";
    case SlotError::duplicate_id:
      return "DuplicateId";
    case SlotError::diameter:
      return "Diameter";
    case SlotError::coordinates:
      return "Coordinates";
    case SlotError::coincident_centers:
      return "CoincidentCenters";
    case SlotError::diagonal:
      return "Diagonal";
    case SlotError::depth:
      return "Depth";
  }
  // Reached only by a value that matches none of the enumerators.
  return "Unknown";
}

std::expected<WireSlot, SlotError> WireSlot::validate(std::array<End, 2> ends,
                                                      std::array<std::string, 2> sides,
                                                      std::int64_t diameter_nm) {
  // This order decides which refusal is reported. A first wall id equal to a centre id gives
  // duplicate_id even if a side id further on is invalid.
  const std::string* ids[] = {&ends[0].center_id, &ends[1].center_id, &ends[0].wall_id,
                              &ends[1].wall_id,   &sides[0],          &sides[1]};
  // Both centre ids are checked before either is compared, then each wall id in turn.
  if (!valid_slot_id(*ids[0]) || !valid_slot_id(*ids[1])) {
    return std::unexpected(SlotError::invalid_id);
  }
  if (*ids[1] == *ids[0]) return std::unexpected(SlotError::duplicate_id);
  for (std::size_t k = 2; k < 6; ++k) {
    if (!valid_slot_id(*ids[k])) return std::unexpected(SlotError::invalid_id);
    for (std::size_t i = 0; i < k; ++i) {
      if (*ids[i] == *ids[k]) return std::unexpected(SlotError::duplicate_id);
    }
  }
  // Must precede center_limit, whose subtraction could overflow for an extreme diameter. For D =
  // 20000 the limit h is 999,999,990,000; an odd D rounds h down, so the rim stays inside.
  if (!diameter_in_range(diameter_nm)) return std::unexpected(SlotError::diameter);
  const std::int64_t h = center_limit(diameter_nm);
  if (!within(ends[0].center_nm, h) || !within(ends[1].center_nm, h)) {
    return std::unexpected(SlotError::coordinates);
  }
  const Point2 c0 = ends[0].center_nm;
  const Point2 c1 = ends[1].center_nm;
  if (c0 == c1) return std::unexpected(SlotError::coincident_centers);
  if (c0.x != c1.x && c0.y != c1.y) return std::unexpected(SlotError::diagonal);
  // The moves come last because ids points into ends and sides.
  return WireSlot{std::move(ends), std::move(sides), diameter_nm};
}

std::expected<void, std::string> WireSlot::checked(const WireSlot& read) {
  const auto verdict = validate(read.ends, read.sides, read.diameter_nm);
  if (!verdict) {
    return std::unexpected("invalid slot " + std::string(slot_error_name(verdict.error())));
  }
  return {};
}

std::expected<WireSlot, SlotError> WireSlot::with_centers(std::array<Point2, 2> centers,
                                                          std::int64_t diameter_nm) const {
  std::array<End, 2> new_ends = ends;
  new_ends[0].center_nm = centers[0];
  new_ends[1].center_nm = centers[1];
  return validate(std::move(new_ends), sides, diameter_nm);
}

Capsule WireSlot::capsule() const noexcept {
  // In half nanometres the radius D/2 is the number D, so an odd diameter needs no rounding.
  return {doubled(ends[0].center_nm), doubled(ends[1].center_nm), diameter_nm};
}

SlotRelation WireSlot::relation(const WireSlot& other) const noexcept {
  return slot_relation(capsule(), other.capsule());
}

std::expected<SlotRelation, SlotError> WireSlot::relation_to_circle(
    Point2 center, std::int64_t diameter_nm) const {
  if (!diameter_in_range(diameter_nm)) return std::unexpected(SlotError::diameter);
  if (!within(center, center_limit(diameter_nm))) return std::unexpected(SlotError::coordinates);
  const Point2 c = doubled(center);
  // A circle is a capsule whose segment has shrunk to a point.
  return slot_relation(capsule(), Capsule{c, c, diameter_nm});
}

std::expected<SlotRelation, SlotError> WireSlot::relation_to_segment(Point2 p, Point2 q) const {
  if (!within(p, kCoordinateLimit) || !within(q, kCoordinateLimit)) {
    return std::unexpected(SlotError::coordinates);
  }
  return slot_relation(capsule(), Capsule{doubled(p), doubled(q), 0});
}

std::expected<Measure, SlotError> WireSlot::measure(Role role, std::uint64_t depth_nm) const {
  // The depth is unsigned, so the first test refuses exactly 0.
  if (depth_nm < 1 || depth_nm > kMaxDepth) return std::unexpected(SlotError::depth);
  const Point2 c0 = ends[0].center_nm;
  const Point2 c1 = ends[1].center_nm;
  const auto abs_diff = [](std::int64_t a, std::int64_t b) {
    const Int128 d = Int128{a} - b;
    return d < 0 ? -d : d;
  };
  // One of the two differences is 0 because the slot is axis-parallel, so the sum is the length.
  const Int128 length = abs_diff(c0.x, c1.x) + abs_diff(c0.y, c1.y);
  const Int128 sign = role == Role::outline ? 1 : -1;
  const Int128 d = diameter_nm;
  // Twice the rectangle between the centres, plus the squared diameter for the two half discs.
  // Length 800000 and D = 40000 give 64,000,000,000 and 1,600,000,000. D² can reach 4·10^24, hence
  // Int128.
  return Measure{.polygon_twice_nm2 = {2 * length * d * sign},
                 .diameter_squared_nm2 = {d * d * sign},
                 .depth_nm = static_cast<std::int64_t>(depth_nm)};
}

SlotRelation slot_relation(const Capsule& first, const Capsule& second) noexcept {
  const Capsule& a = first;
  const Capsule& b = second;
  const std::int64_t s = a.radius + b.radius;
  // Crossing segments need their own test, since their four endpoint distances can all be
  // positive. Two bare segments that meet return tangent here, even when they are equal.
  if (segments_intersect(a.a, a.b, b.a, b.b)) {
    // Distance 0 against the radius sum.
    if (s == 0) return SlotRelation::tangent;
    if (s < 0) return SlotRelation::apart;
  } else {
    // Segments that do not intersect are closest at an endpoint of one of them, so four distances
    // suffice.
    const Ordering least = min(min(distance_to(a, b.a, s), distance_to(a, b.b, s)),
                               min(distance_to(b, a.a, s), distance_to(b, a.b, s)));
    if (least == Ordering::equal) return SlotRelation::tangent;
    if (least == Ordering::greater) return SlotRelation::apart;
  }
  const bool equal_radii = a.radius == b.radius;
  if (equal_radii && ((a.a == b.a && a.b == b.b) || (a.a == b.b && a.b == b.a))) {
    return SlotRelation::identical;
  }
  const bool second_larger = b.radius > a.radius;
  const Capsule& large = second_larger ? b : a;
  const Capsule& small = second_larger ? a : b;
  const std::int64_t gap = large.radius - small.radius;
  // The smaller shape fits inside when its whole segment is within gap of the larger one's.
  // Distance to a segment is convex, so checking the two ends covers the points between. An equal
  // result is contact from inside.
  Ordering g = max(distance_to(large, small.a, gap), distance_to(large, small.b, gap));
  if (equal_radii) {
    // Equal radii can only lie one along the other, which needs each segment on the other.
    g = min(g, max(distance_to(small, large.a, 0), distance_to(small, large.b, 0)));
  }
  if (g == Ordering::equal) return SlotRelation::tangent;
  if (g == Ordering::greater) return SlotRelation::overlap;
  // Here g is less, impossible with a gap of 0, so the radii differ.
  return a.radius < b.radius ? SlotRelation::within : SlotRelation::contains;
}

void sample_slot_outline(const WireSlot& slot, std::vector<Point2>& vertices,
                         std::vector<std::string>& wall_ids) {
  const std::vector<Point2> samples = sample_circle(static_cast<std::uint64_t>(slot.diameter_nm));
  const std::size_t n = samples.size();
  const Point2 c0 = slot.ends[0].center_nm;
  const Point2 c1 = slot.ends[1].center_nm;
  const bool vertical = c0.x == c1.x;
  // Picks the right-hand or upper end as F, which makes the ring independent of the order of the
  // ends.
  const bool second_first = vertical ? c1.y > c0.y : c1.x > c0.x;
  const End& f = slot.ends[second_first ? 1 : 0];
  const End& g = slot.ends[second_first ? 0 : 1];
  // Start indices into the samples of F's and G's half circles.
  const std::size_t f_start = vertical ? 0 : 3 * n / 4;
  const std::size_t g_start = vertical ? n / 2 : n / 4;
  vertices.reserve(vertices.size() + n + 2);
  wall_ids.reserve(wall_ids.size() + n + 2);
  const auto append_half = [&](const End& end, std::size_t start) {
    // The inclusive bound takes both ends of the half circle, n/2 + 1 points. The edge from F's
    // last point to G's first is a straight wall.
    for (std::size_t k = 0; k <= n / 2; ++k) {
      const Point2 s = samples[(start + k) % n];
      vertices.push_back({end.center_nm.x + s.x, end.center_nm.y + s.y});
    }
  };
  append_half(f, f_start);
  append_half(g, g_start);
  // sides[0] always names the side with the smaller coordinate across the slot.
  const std::string& first_side = vertical ? slot.sides[0] : slot.sides[1];
  const std::string& closing_side = vertical ? slot.sides[1] : slot.sides[0];
  // Ids follow the edges: n/2 for F's arc, one straight side, n/2 for G's arc, and the side that
  // closes the ring. With n = 1024 that is 512 + 1 + 512 + 1 = 1026, one per vertex.
  wall_ids.insert(wall_ids.end(), n / 2, f.wall_id);
  wall_ids.push_back(first_side);
  wall_ids.insert(wall_ids.end(), n / 2, g.wall_id);
  wall_ids.push_back(closing_side);
}

}  // namespace hv::profiles
