/*
 * Checks a loft, brings its corners into one normal order, finds where a corner would run into a
 * side, and closes the result into a triangle mesh. The order of checks in build_planar_loft
 * matters: the coordinate limits keep the 128-bit arithmetic in range, and the parallel-side check
 * lets first_contact use a side's bottom direction at every height. build_loft_mesh does not
 * repeat those checks; it expects the normalised loft, with caps indexed by its corners.
 */
#include "compute/solids/planar_loft.hpp"

#include <algorithm>
#include <numeric>
#include <set>

#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/predicates.hpp"
#include "curves/bigint.hpp"
#include "curves/identifier.hpp"

namespace hv::solids {
namespace {

// Differences then stay within 2 · 10^12, cross products within 8 · 10^24 and the weighted sums in
// pair_contact within 3.2 · 10^37, below the signed 128-bit limit of about 1.7 · 10^38.
constexpr std::int64_t kCoordinateLimit = 1000000000000;
constexpr std::uint64_t kHeightLimit = 1000000000000;

struct Vec {
  profiles::Int128 x = 0;
  profiles::Int128 y = 0;
  [[nodiscard]] profiles::Int128 along(int k) const { return k == 0 ? x : y; }
};

Vec sub(profiles::Point2 a, profiles::Point2 b) {
  return {profiles::Int128{a.x} - b.x, profiles::Int128{a.y} - b.y};
}

int sign(profiles::Int128 v) { return (v > 0) - (v < 0); }

// Negates in unsigned arithmetic, where wrapping is defined, so even the least signed value has a
// magnitude.
profiles::UInt128 abs_u(profiles::Int128 v) {
  return v < 0 ? profiles::UInt128(0) - static_cast<profiles::UInt128>(v) : profiles::UInt128(v);
}

bool within(profiles::Point2 p) {
  return p.x >= -kCoordinateLimit && p.x <= kCoordinateLimit && p.y >= -kCoordinateLimit &&
         p.y <= kCoordinateLimit;
}

// a/b < c/d for positive denominators, exact.
bool fraction_less(profiles::UInt128 a, profiles::UInt128 b, profiles::UInt128 c,
                   profiles::UInt128 d) {
  // The products can reach about 10^50, more than 128 bits hold, hence the big integers.
  return curves::bigint_from_u128(a) * curves::bigint_from_u128(d) <
         curves::bigint_from_u128(c) * curves::bigint_from_u128(b);
}

profiles::UInt128 gcd_u128(profiles::UInt128 a, profiles::UInt128 b) {
  while (b != 0) {
    const profiles::UInt128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The height fraction at which corner c meets side a (corner a to corner b), if it does.
std::optional<std::pair<profiles::UInt128, profiles::UInt128>> pair_contact(const LoftVertex& a,
                                                                            const LoftVertex& b,
                                                                            const LoftVertex& c) {
  // cb and ct tell on which side of the line through a and b the corner lies at the bottom and at
  // the top; in between the value runs linearly. Both use the bottom direction e, which is right
  // only while the top edge is parallel to it.
  const Vec e = sub(b.bottom_nm, a.bottom_nm);
  const Vec bca = sub(c.bottom_nm, a.bottom_nm);
  const Vec tca = sub(c.top_nm, a.top_nm);
  const profiles::Int128 cb = e.x * bca.y - e.y * bca.x;
  const profiles::Int128 ct = e.x * tca.y - e.y * tca.x;
  // Positions along the line are compared by one coordinate, and x cannot tell the ends apart when
  // the side runs along y.
  const int k = e.x == 0 ? 1 : 0;
  if (cb != 0 && ct != 0) {
    if (sign(cb) == sign(ct)) return std::nullopt;
    const Vec bcb = sub(c.bottom_nm, b.bottom_nm);
    const Vec tcb = sub(c.top_nm, b.top_nm);
    // The line is met at |cb| / (|cb| + |ct|). pa and pb are c's offsets from a and b there, times
    // a positive factor, so equal signs mean c passes outside the side. For a = (0, 0), b = (10,
    // 0) and c going from (5, 2) to (5, -2), cb = 20, ct = -20, pa = 200 and pb = -200, giving 20
    // / 40.
    const profiles::Int128 wb = static_cast<profiles::Int128>(abs_u(cb));
    const profiles::Int128 wt = static_cast<profiles::Int128>(abs_u(ct));
    const profiles::Int128 pa = wt * bca.along(k) + wb * tca.along(k);
    const profiles::Int128 pb = wt * bcb.along(k) + wb * tcb.along(k);
    if (sign(pa) * sign(pb) > 0) return std::nullopt;
    return std::pair{abs_u(cb), abs_u(cb) + abs_u(ct)};
  }
  // A single zero puts the corner on the line only at the very bottom or very top, which is not
  // reported. With both zero, c slides along the line all the way up.
  if (cb != 0 || ct != 0) return std::nullopt;
  const Vec bab = sub(a.bottom_nm, b.bottom_nm);
  const profiles::Int128 ba = bca.along(k);
  const profiles::Int128 ta = tca.along(k);
  // c starts beyond a, away from b, and reaches or passes a. With a at 0, b at 10 and c going from
  // -2 to 6, this gives 2 / 8.
  if (sign(ba) != sign(ta) && sign(ba) == sign(bab.along(k))) {
    return std::pair{abs_u(ba), abs_u(ba) + abs_u(ta)};
  }
  const profiles::Int128 bb = sub(c.bottom_nm, b.bottom_nm).along(k);
  const profiles::Int128 tb = sub(c.top_nm, b.top_nm).along(k);
  // The same for c starting beyond b; bab points from b to a, hence the minus. A corner starting
  // between the ends matches neither case.
  if (sign(bb) != sign(tb) && sign(bb) == -sign(bab.along(k))) {
    return std::pair{abs_u(bb), abs_u(bb) + abs_u(tb)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<LoftContact> first_contact(std::span<const LoftVertex> corners) {
  const std::size_t n = corners.size();
  std::optional<std::pair<profiles::UInt128, profiles::UInt128>> best;
  std::size_t best_corner = 0;
  std::size_t best_side = 0;
  for (std::size_t a = 0; a < n; ++a) {
    const std::size_t b = (a + 1) % n;
    for (std::size_t c = 0; c < n; ++c) {
      if (c == a || c == b) continue;
      const auto lambda = pair_contact(corners[a], corners[b], corners[c]);
      if (!lambda) continue;
      if (!best || fraction_less(lambda->first, lambda->second, best->first, best->second)) {
        best = lambda;
        best_corner = c;
        best_side = a;
      }
    }
  }
  if (!best) return std::nullopt;
  // pair_contact does not reduce its fractions; lowest terms let equal heights compare equal in
  // LoftContact.
  const profiles::UInt128 g = gcd_u128(best->first, best->second);
  return LoftContact{.numerator = best->first / g,
                     .denominator = best->second / g,
                     .id = corners[best_corner].id,
                     .side_id = corners[best_side].side_id};
}

std::size_t lowest_bottom_vertex(std::span<const LoftVertex> corners) {
  std::size_t lowest = 0;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    if (corners[i].bottom_nm < corners[lowest].bottom_nm) lowest = i;
  }
  return lowest;
}

LoftPointLists loft_point_lists(const PlanarLoft& loft) {
  LoftPointLists lists;
  const std::size_t n = loft.vertices.size();
  lists.bottom.reserve(n);
  lists.top.reserve(n);
  lists.edges.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    lists.bottom.push_back(loft.vertices[i].bottom_nm);
    lists.top.push_back(loft.vertices[i].top_nm);
    // The casts need a corner count within kLoftMaxCorners, which build_planar_loft checks before
    // calling this.
    lists.edges.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>((i + 1) % n)});
  }
  return lists;
}

std::expected<BuiltLoft, LoftError> build_planar_loft(const PlanarLoft& loft) {
  using namespace loft_error;
  const std::size_t n = loft.vertices.size();
  if (n < kLoftMinCorners || n > kLoftMaxCorners) return std::unexpected(LoftError{VertexCount{}});
  if (loft.height_nm < 1 || loft.height_nm > kHeightLimit) {
    return std::unexpected(LoftError{HeightRange{}});
  }
  // Corner and side ids share one set, so a side cannot reuse a corner's id. The views point into
  // the caller's strings, which stay unchanged meanwhile.
  std::set<std::string_view> seen;
  for (const LoftVertex& v : loft.vertices) {
    for (const std::string* id : {&v.id, &v.side_id}) {
      if (id->size() > 32 || !curves::is_valid_id(*id) || !seen.insert(*id).second) {
        return std::unexpected(LoftError{BadId{*id}});
      }
    }
    if (!within(v.bottom_nm) || !within(v.top_nm)) {
      return std::unexpected(LoftError{Coordinate{v.id}});
    }
  }
  LoftPointLists lists = loft_point_lists(loft);
  if (auto ring = profiles::validate_ring(lists.bottom); !ring) {
    return std::unexpected(LoftError{BadRing{false, ring.error()}});
  }
  if (auto ring = profiles::validate_ring(lists.top); !ring) {
    return std::unexpected(LoftError{BadRing{true, ring.error()}});
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const Vec b = sub(lists.bottom[j], lists.bottom[i]);
    const Vec t = sub(lists.top[j], lists.top[i]);
    // Parallel edges keep the side flat. The dot product below then rejects opposite directions,
    // and also an edge without length, which passes this test.
    if (t.y * b.x != t.x * b.y) {
      return std::unexpected(LoftError{SideNotParallel{loft.vertices[i].side_id}});
    }
    if (t.x * b.x + t.y * b.y <= 0) {
      return std::unexpected(LoftError{SideReversed{loft.vertices[i].side_id}});
    }
  }

  PlanarLoft normal = loft;
  // Negative means clockwise. After reversal the side following corner i is the old side i - 1, so
  // the side ids first move one place: s0 s1 s2 s3 become s3 s0 s1 s2, and reversing gives v3 s2,
  // v2 s1, v1 s0, v0 s3.
  if (profiles::ring_twice_area(lists.bottom) < 0) {
    std::vector<std::string> sides;
    sides.reserve(n);
    for (LoftVertex& v : normal.vertices) sides.push_back(std::move(v.side_id));
    std::rotate(sides.rbegin(), sides.rbegin() + 1, sides.rend());
    for (std::size_t i = 0; i < n; ++i) normal.vertices[i].side_id = std::move(sides[i]);
    std::reverse(normal.vertices.begin(), normal.vertices.end());
    std::reverse(lists.bottom.begin(), lists.bottom.end());
    std::reverse(lists.top.begin(), lists.top.end());
  }
  // Makes the corner order independent of where the caller began. The point lists are not rotated,
  // but bottom and top still match index by index.
  const std::size_t first = lowest_bottom_vertex(normal.vertices);
  std::rotate(normal.vertices.begin(), normal.vertices.begin() + static_cast<std::ptrdiff_t>(first),
              normal.vertices.end());

  if (auto contact = first_contact(normal.vertices)) {
    return std::unexpected(LoftError{SelfContact{std::move(*contact)}});
  }
  const auto pair_list = [](std::span<const profiles::Point2> points) {
    std::vector<curves::Pair64> pairs;
    pairs.reserve(points.size());
    for (const profiles::Point2 p : points) pairs.push_back({p.x, p.y});
    return pairs;
  };
  auto volume =
      curves::planar_loft_volume(pair_list(lists.bottom), pair_list(lists.top), loft.height_nm);
  if (!volume) return std::unexpected(LoftError{VolumeFailed{}});
  return BuiltLoft{.loft = std::move(normal), .volume = std::move(*volume)};
}

std::expected<LoftMesh, profiles::JobError> build_loft_mesh(const PlanarLoft& loft,
                                                            std::vector<profiles::Triangle> bottom,
                                                            std::vector<profiles::Triangle> top) {
  const LoftPointLists lists = loft_point_lists(loft);
  // Both caps are checked in the same orientation; the bottom one is flipped only when added to
  // the mesh.
  if (auto failure =
          profiles::check_cap_triangles(profiles::CapInput{lists.bottom, lists.edges, 0}, bottom)) {
    return std::unexpected(*failure);
  }
  if (auto failure =
          profiles::check_cap_triangles(profiles::CapInput{lists.top, lists.edges, 0}, top)) {
    return std::unexpected(*failure);
  }
  const std::size_t n = loft.vertices.size();
  const auto z = static_cast<std::int64_t>(loft.height_nm);
  LoftMesh mesh;
  mesh.vertices_nm.reserve(2 * n);
  // Top points take indices 0 to n - 1, so the top cap is used unchanged, and bottom points take n
  // to 2n - 1.
  for (const profiles::Point2 p : lists.top) mesh.vertices_nm.push_back({p.x, p.y, z});
  for (const profiles::Point2 p : lists.bottom) mesh.vertices_nm.push_back({p.x, p.y, 0});
  const auto up = static_cast<std::uint16_t>(n);
  mesh.triangles = std::move(top);
  mesh.triangles.reserve(mesh.triangles.size() + bottom.size() + 2 * n);
  for (const profiles::Triangle& t : bottom) {
    // Swapping two corners makes the bottom cap face down: for n = 3, (0, 1, 2) becomes (3, 5, 4).
    mesh.triangles.push_back({static_cast<std::uint16_t>(t[0] + up),
                              static_cast<std::uint16_t>(t[2] + up),
                              static_cast<std::uint16_t>(t[1] + up)});
  }
  for (const profiles::RingEdge& e : lists.edges) {
    const auto i = e.from;
    const auto j = e.to;
    // Each side is cut from its bottom corner i to its top corner j. Its triangles walk the shared
    // edges against the caps, so a counter-clockwise loft closes with its faces outward.
    mesh.triangles.push_back(
        {static_cast<std::uint16_t>(i + up), static_cast<std::uint16_t>(j + up), j});
    mesh.triangles.push_back({static_cast<std::uint16_t>(i + up), j, i});
  }
  mesh.wall_ids.reserve(n);
  for (const LoftVertex& v : loft.vertices) mesh.wall_ids.push_back(v.side_id);
  return mesh;
}

std::optional<LoftSide> loft_side_corners(const PlanarLoft& loft, std::string_view side_id) {
  const std::size_t n = loft.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (loft.vertices[i].side_id != side_id) continue;
    const LoftVertex& a = loft.vertices[i];
    const LoftVertex& b = loft.vertices[(i + 1) % n];
    return LoftSide{a.bottom_nm, b.bottom_nm, a.top_nm, b.top_nm};
  }
  return std::nullopt;
}

}  // namespace hv::solids
