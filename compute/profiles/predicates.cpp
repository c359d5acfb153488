/*
 * Decides geometric questions about integer rings, segments and circles without rounding, mostly
 * from the signs of cross products. Coordinate differences are widened to 128 bits before they are
 * multiplied, and comparing a distance with a radius works on squares, in 256 bits where needed,
 * instead of taking a root. Ring validation builds on the segment test and the area sum, the
 * circle test on the distance comparison.
 */
#include "compute/profiles/predicates.hpp"

#include <algorithm>

#include "curves/internal/int128.hpp"
#include "platform/check.hpp"

namespace hv::profiles {
namespace {

using curves::internal::magnitude;

struct Diff {
  Int128 x;
  Int128 y;
};

// Differences are formed in 128 bits so that no 64-bit subtraction can overflow.
Diff diff(Point2 to, Point2 from) noexcept {
  return {Int128{to.x} - from.x, Int128{to.y} - from.y};
}

Int128 cross(Diff u, Diff v) noexcept { return u.x * v.y - u.y * v.x; }
Int128 dot(Diff u, Diff v) noexcept { return u.x * v.x + u.y * v.y; }

int sign(Int128 v) noexcept { return (v > 0) - (v < 0); }

template <typename T>
Ordering compare(T lhs, T rhs) noexcept {
  return lhs < rhs ? Ordering::less : (lhs > rhs ? Ordering::greater : Ordering::equal);
}

// A 256-bit unsigned product, high half first so that tuples compare as numbers.
struct U256 {
  UInt128 hi;
  UInt128 lo;
  friend auto operator<=>(const U256&, const U256&) = default;
};

// Schoolbook product of 64-bit halves. The middle sum adds three values below 2^64, so it cannot
// overflow, and its upper part is the carry into the high half.
U256 multiply(UInt128 a, UInt128 b) noexcept {
  const UInt128 mask = ~std::uint64_t{0};
  const UInt128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
  const UInt128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const UInt128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
  return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), (mid << 64) | (p00 & mask)};
}

ProfileError ring_error(ProfileErrorKind kind, std::size_t a, std::size_t b) noexcept {
  return {.kind = kind,
          .a = static_cast<std::uint32_t>(a),
          .b = static_cast<std::uint32_t>(b),
          .c = 0,
          .contour = 0};
}

}  // namespace

Int128 cross_at(Point2 a, Point2 b, Point2 c) noexcept { return cross(diff(b, a), diff(c, a)); }

std::expected<void, ProfileError> validate_ring(std::span<const Point2> ring) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 p0 = ring[i];
    const Point2 p1 = ring[(i + 1) % n];
    const Point2 p2 = ring[(i + 2) % n];
    if (p0 == p1) {
      return std::unexpected(ring_error(ProfileErrorKind::repeated_vertex, i, 0));
    }
    // Collinear points with both neighbours on the same side of p1 mean the path doubles back:
    // (0,0), (4,0), (2,0) gives a dot of 8. A straight continuation gives a negative dot and
    // passes.
    if (cross(diff(p1, p0), diff(p0, p2)) == 0 && dot(diff(p0, p1), diff(p2, p1)) > 0) {
      return std::unexpected(ring_error(ProfileErrorKind::crossing, i, (i + 1) % n));
    }
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (segments_intersect(p0, p1, ring[j], ring[(j + 1) % n])) {
        return std::unexpected(ring_error(ProfileErrorKind::crossing, i, j));
      }
    }
  }
  // An empty ring skips the loop and is refused here; a single point has already failed as a
  // repeated vertex and two distinct points as a fold-back.
  if (ring_twice_area(ring) == 0) {
    return std::unexpected(ring_error(ProfileErrorKind::zero_area, 0, 0));
  }
  return {};
}

bool segments_intersect(Point2 a, Point2 b, Point2 c, Point2 d) noexcept {
  // The extent test alone settles most pairs of a ring and keeps collinear cases honest.
  if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
      std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y)) {
    return false;
  }
  // Collinear segments give four zeros and so count as meeting, which is right only because their
  // extents are already known to overlap.
  const int o1 = sign(cross_at(a, b, c));
  const int o2 = sign(cross_at(a, b, d));
  if (o1 * o2 > 0) return false;
  const int o3 = sign(cross_at(c, d, a));
  const int o4 = sign(cross_at(c, d, b));
  return o3 * o4 <= 0;
}

Int128 ring_twice_area(std::span<const Point2> ring) noexcept {
  Int128 sum = 0;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 p = ring[i];
    const Point2 q = ring[(i + 1) % n];
    sum += Int128{p.x} * q.y - Int128{p.y} * q.x;
  }
  return sum;
}

Ordering cmp_point_segment_distance(Point2 a, Point2 b, Point2 p, std::int64_t r) noexcept {
  const Diff d = diff(b, a);
  const Diff e = diff(p, a);
  const Int128 t = dot(e, d);
  const Int128 length2 = dot(d, d);
  const UInt128 r_mag = magnitude(r);
  const UInt128 r2 = r_mag * r_mag;
  if (t <= 0) return compare(static_cast<UInt128>(dot(e, e)), r2);
  if (t >= length2) {
    const Diff f = diff(p, b);
    return compare(static_cast<UInt128>(dot(f, f)), r2);
  }
  // The distance is |cross| / length, so both sides are squared and multiplied by length2. For a =
  // (0,0), b = (4,0), p = (2,3) and r = 3 this compares 12² = 144 with 9 · 16 = 144: equal.
  const UInt128 c = magnitude(cross(d, e));
  return compare(multiply(c, c), multiply(r2, static_cast<UInt128>(length2)));
}

std::optional<std::size_t> ring_meets_circle(std::span<const Point2> ring, Point2 center,
                                             std::int64_t r, std::int64_t s) noexcept {
  // The doubling is done in 64 bits, so coordinates must stay within half that range.
  const Point2 c{center.x * 2, center.y * 2};
  const Int128 inner = Int128{r} - s;
  const Int128 inner2 = inner * inner;
  const std::size_t n = ring.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Point2 p{ring[k].x * 2, ring[k].y * 2};
    const Point2 q{ring[(k + 1) % n].x * 2, ring[(k + 1) % n].y * 2};
    const Diff pc = diff(p, c);
    const Diff qc = diff(q, c);
    // A disc is convex, so with both ends inside the smaller one the whole edge is too. With r =
    // 10 and s = 2, an edge whose ends are both nearer than 8 is passed over.
    if (dot(pc, pc) < inner2 && dot(qc, qc) < inner2) continue;
    if (cmp_point_segment_distance(p, q, c, r) != Ordering::greater) return k;
  }
  return std::nullopt;
}

bool is_strictly_convex(std::span<const Point2> ring) noexcept {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (cross_at(ring[i], ring[(i + 1) % n], ring[(i + 2) % n]) <= 0) return false;
  }
  return true;
}

bool point_strictly_inside_convex(std::span<const Point2> ring, Point2 q) {
  const std::size_t n = ring.size();
  HV_CHECK(n >= 2, "strictly convex ring of at least two points");
  const Point2 apex = ring[0];
  if (cross_at(apex, ring[1], q) <= 0) return false;
  if (cross_at(apex, ring[n - 1], q) >= 0) return false;
  std::size_t low = 1;
  std::size_t high = n - 1;
  // Throughout, q lies on or left of the ray from apex to low and strictly right of the ray to
  // high. The search ends with one wedge of the fan, whose outer edge then decides.
  while (high - low > 1) {
    const std::size_t mid = (low + high) / 2;
    if (cross_at(apex, ring[mid], q) >= 0) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return cross_at(ring[low], ring[high], q) > 0;
}

}  // namespace hv::profiles
