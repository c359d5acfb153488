/*
 * Turns a section into a triangle mesh, and checks such a mesh by computing it again. Control runs
 * from prepare_revolve or check_dz_section to a PreparedRevolve, then through revolve_mesh to
 * revolve_positions. The segment count m is not kept in the PreparedRevolve but derived from the
 * largest diameter at each stage, so the stages must share revolve_segment_count. Producer and
 * checker also share generate, whose point numbers must match the order in which revolve_positions
 * appends points.
 */
#include "compute/solids/revolve_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compute/profiles/circle_directions.hpp"
#include "compute/profiles/predicates.hpp"
#include "curves/identifier.hpp"
#include "platform/check.hpp"

namespace hv::solids {

namespace {

constexpr std::size_t kMinVertices = 3;
constexpr std::size_t kMaxVertices = 512;
constexpr std::size_t kEdgeIdLimit = 32;
constexpr std::int64_t kMaxDiameter = 2000000000000;
constexpr std::int64_t kMaxZ = 1000000000000;
// A diameter is twice a radius, so a diameter times a direction of length 2^41 has the unit of z
// times 2^42. revolve_directions repeats the scale as a double and its square as 2^82; these must
// change together.
constexpr profiles::Int128 kScale = profiles::Int128{1} << 41;  // the length of a direction
constexpr profiles::Int128 kZScale = profiles::Int128{1} << 42;

SectionError at_vertex(SectionErrorKind kind, std::size_t vertex) {
  return {.kind = kind, .vertex = vertex, .ring = {}};
}

// Negative diameters count as off the axis, so check_dz_section has to refuse them before the axis
// runs are looked at.
bool on_axis(const Vertex& v) noexcept { return v.diameter_nm == 0; }

// Step 4 of check_dz_section: at most one run of on-axis vertices, of at least two.
std::optional<SectionError> check_axis_runs(std::span<const Vertex> v) {
  const std::size_t n = v.size();
  const auto at = [&](std::size_t i) -> const Vertex& { return v[i % n]; };
  std::optional<std::size_t> first;
  // A run starts at an on-axis vertex after an off-axis one; index 0 looks back at the last
  // vertex. If all vertices lie on the axis no start is found, but then the volume terms are all 0
  // and volume_coefficient refuses the section.
  for (std::size_t j = 0; j < n; ++j) {
    if (on_axis(v[j]) && !on_axis(at(j + n - 1))) {
      first = j;
      break;
    }
  }
  if (!first) return std::nullopt;
  const std::size_t j = *first;
  if (!on_axis(at(j + 1))) return at_vertex(SectionErrorKind::lone_axis_vertex, j);
  // No wrap is needed, since a start at index 0 would already be `first`. With vertices 0, 1 and 3
  // of five on the axis, k = 2 finds vertex 3, and off-axis vertex 4 makes it a lone_axis_vertex.
  for (std::size_t k = j; k + 2 <= n; ++k) {
    if (!on_axis(v[k]) && on_axis(v[k + 1])) {
      return at_vertex(on_axis(at(k + 2)) ? SectionErrorKind::second_axis_run
                                          : SectionErrorKind::lone_axis_vertex,
                       k + 1);
    }
  }
  return std::nullopt;
}

// Step 5: S summed with alternating signs, so that the running value stays small.
std::expected<profiles::UInt128, SectionError> volume_coefficient(std::span<const Vertex> v) {
  const SectionError failed = at_vertex(SectionErrorKind::volume_sum, 0);
  std::vector<profiles::Int128> positive;
  std::vector<profiles::Int128> negative;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[(i + 1) % v.size()];
    const profiles::Int128 da = a.diameter_nm;
    const profiles::Int128 db = b.diameter_nm;
    const profiles::Int128 dz = profiles::Int128{b.z_nm} - a.z_nm;
    profiles::Int128 term = 0;
    // A frustum has the volume π / 12 · dz · (da² + da·db + db²). For the section (0, 0), (10, 0),
    // (10, 4), (0, 4) only the edge at diameter 10 counts: 4 · 300 = 1200, and π / 12 · 1200 =
    // 100π. The bracket is summed without an overflow test and relies on the limits of
    // check_dz_section.
    if (__builtin_mul_overflow(dz, da * da + da * db + db * db, &term)) {
      return std::unexpected(failed);
    }
    if (term > 0) positive.push_back(term);
    if (term < 0) negative.push_back(term);
  }
  profiles::Int128 sum = 0;
  std::size_t p = 0;
  std::size_t q = 0;
  // Adding a term of the opposite sign cannot overflow, and once one list is used up the sum moves
  // one way towards the total. An overflow here therefore means that the total itself does not
  // fit.
  while (p < positive.size() || q < negative.size()) {
    const bool take_negative = (sum > 0 && q < negative.size()) || p == positive.size();
    const profiles::Int128 term = take_negative ? negative[q++] : positive[p++];
    if (__builtin_add_overflow(sum, term, &sum)) return std::unexpected(failed);
  }
  constexpr profiles::Int128 kMin = -curves::kI128Max - 1;
  // The sign only tells which way round the vertices run, so it is dropped. −2^127 has no positive
  // counterpart in 128 bits and must be refused before the negation.
  if (sum == 0 || sum == kMin) return std::unexpected(failed);
  return static_cast<profiles::UInt128>(sum < 0 ? -sum : sum);
}

std::int64_t max_diameter(std::span<const Vertex> v) noexcept {
  std::int64_t d = 0;
  for (const Vertex& x : v) d = std::max(d, x.diameter_nm);
  return d;
}

std::size_t off_axis_count(std::span<const Vertex> v) noexcept {
  return static_cast<std::size_t>(
      std::ranges::count_if(v, [](const Vertex& x) { return !on_axis(x); }));
}

// The first point of each vertex: M for an off-axis vertex, one for a pole, none for an on-axis
// vertex between two on-axis neighbours.
std::vector<std::size_t> point_starts(std::span<const Vertex> v, std::uint32_t m,
                                      std::size_t& count) {
  const std::size_t n = v.size();
  std::vector<std::size_t> start(n);
  count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A vertex inside an axis run gets the number of the next point, but generate skips the
    // retired_axis edges beside it. For (0, 0), (10, 0), (10, 4), (0, 4) and m = 32 the starts are
    // 0, 1, 33 and 65, with 66 points in all.
    start[i] = count;
    if (!on_axis(v[i])) {
      count += m;
    } else if (!(on_axis(v[(i + n - 1) % n]) && on_axis(v[(i + 1) % n]))) {
      count += 1;
    }
  }
  return start;
}

// floor(sqrt(x)) of a 128-bit value.
profiles::UInt128 isqrt(profiles::UInt128 x) noexcept {
  if (x == 0) return 0;
  // The floating root is only a first guess; the two loops below step it to the exact integer
  // root.
  auto r = static_cast<profiles::UInt128>(std::sqrt(static_cast<long double>(x)));
  while (r * r > x) --r;
  while ((r + 1) * (r + 1) <= x) ++r;
  return r;
}

// The triangles and patches of the mesh, each triangle handed to `emit` in order.
template <typename Emit>
std::vector<Patch> generate(std::span<const Vertex> v, std::uint32_t m, Emit emit) {
  const std::size_t n = v.size();
  std::size_t points = 0;
  const std::vector<std::size_t> start = point_starts(v, m, points);
  profiles::Int128 twice_area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[(i + 1) % n];
    // The shoelace sum is positive when the vertices run counter-clockwise in the (diameter, z)
    // plane. `outward` picks the winding from it, so triangles face out of the solid for either
    // vertex order.
    twice_area +=
        profiles::Int128{a.diameter_nm} * b.z_nm - profiles::Int128{b.diameter_nm} * a.z_nm;
  }
  const bool outward = twice_area > 0;
  std::vector<Patch> patches;
  patches.reserve(n);
  std::uint64_t triangles = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t bi = (i + 1) % n;
    const Vertex& a = v[i];
    const Vertex& b = v[bi];
    const SweptSurface surface = swept_surface(a, b);
    const std::uint64_t first = triangles;
    // An edge along the axis emits no triangles but still gets a patch with an empty range, so
    // patch i belongs to edge i.
    if (surface != SweptSurface::retired_axis) {
      for (std::uint32_t k = 0; k < m; ++k) {
        const std::uint32_t k1 = (k + 1) % m;
        const auto point = [&](std::size_t vertex, std::uint32_t step) {
          // A pole has one point, so its step is dropped. The cast needs m × e within
          // kRevolveMaxRingPoints: as m is a multiple of 32, that allows at most 65504 ring
          // points, and two poles bring the last index to 65505.
          return static_cast<std::uint16_t>(start[vertex] + (on_axis(v[vertex]) ? 0 : step));
        };
        const std::uint16_t p = point(i, k);
        const std::uint16_t p1 = point(i, k1);
        const std::uint16_t q = point(bi, k);
        const std::uint16_t q1 = point(bi, k1);
        // Each step spans a quad split along p–q1. If `a` is a pole, p equals p1 and this half
        // would be degenerate; the same holds for the other half and `b`. An off-axis vertex
        // starts one edge and ends one, hence 2 × m × e triangles.
        if (!on_axis(a)) {
          emit(outward ? profiles::Triangle{p, p1, q1} : profiles::Triangle{p, q1, p1});
          ++triangles;
        }
        if (!on_axis(b)) {
          emit(outward ? profiles::Triangle{p, q1, q} : profiles::Triangle{p, q, q1});
          ++triangles;
        }
      }
    }
    patches.push_back({a.edge_id, surface, {first, triangles}});
  }
  return patches;
}

}  // namespace

void hash_revolve_input(const Section& section, platform::Sha256& hasher) {
  // The vertex count and the length before each edge id keep field boundaries unambiguous. Any
  // change of order, width or prefix changes the digest of every section.
  hasher.update("hv1/revolve/");
  hasher.update(kRevolveSchema);
  hasher.update_u64_le(5000);
  hasher.update_u64_le(section.vertices.size());
  for (const Vertex& v : section.vertices) {
    hasher.update_i64_le(v.diameter_nm);
    hasher.update_i64_le(v.z_nm);
    hasher.update_u64_le(v.edge_id.size());
    hasher.update(v.edge_id);
  }
}

std::expected<PreparedRevolve, profiles::JobError> prepare_revolve(const Section& section) {
  const std::size_t n = section.vertices.size();
  // check_dz_section takes its section by value, so testing the count and id lengths first refuses
  // an oversized section before it is copied.
  if (n < kMinVertices || n > kMaxVertices) return std::unexpected(profiles::JobError::bounds);
  for (const Vertex& v : section.vertices) {
    if (v.edge_id.size() > kEdgeIdLimit) return std::unexpected(profiles::JobError::bounds);
  }
  auto prepared = check_dz_section(section);
  if (!prepared) return std::unexpected(profiles::JobError::bounds);
  // At the largest diameter, 2·10^12, m is 32768, so two off-axis vertices already make 65536 ring
  // points and are refused.
  const std::uint64_t m = revolve_segment_count(max_diameter(prepared->vertices));
  if (m * off_axis_count(prepared->vertices) > kRevolveMaxRingPoints) {
    return std::unexpected(profiles::JobError::bounds);
  }
  return std::move(*prepared);
}

std::expected<PreparedRevolve, SectionError> check_dz_section(Section section) {
  std::vector<Vertex>& v = section.vertices;
  if (v.size() < kMinVertices)
    return std::unexpected(at_vertex(SectionErrorKind::too_few_vertices, 0));
  if (v.size() > kMaxVertices) {
    return std::unexpected(at_vertex(SectionErrorKind::too_many_vertices, 0));
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vertex& x = v[i];
    if (x.diameter_nm < 0)
      return std::unexpected(at_vertex(SectionErrorKind::negative_diameter, i));
    if (x.diameter_nm > kMaxDiameter || x.z_nm < -kMaxZ || x.z_nm > kMaxZ) {
      return std::unexpected(at_vertex(SectionErrorKind::coordinate_range, i));
    }
    // Only earlier vertices are searched, so a repeated id is reported at its second use.
    const bool repeated = std::any_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&x](const Vertex& e) { return e.edge_id == x.edge_id; });
    if (x.edge_id.size() > kEdgeIdLimit || !curves::is_valid_id(x.edge_id) || repeated) {
      return std::unexpected(at_vertex(SectionErrorKind::invalid_edge_id, i));
    }
  }
  std::vector<profiles::Point2> ring;
  ring.reserve(v.size());
  for (const Vertex& x : v) ring.push_back({x.diameter_nm, x.z_nm});
  if (auto valid = profiles::validate_ring(ring); !valid) {
    return std::unexpected(
        SectionError{.kind = SectionErrorKind::ring, .vertex = 0, .ring = valid.error()});
  }
  // The volume comes last: its squares fit 128 bits only because the limits above hold.
  if (const auto runs = check_axis_runs(v)) return std::unexpected(*runs);
  const auto coefficient = volume_coefficient(v);
  if (!coefficient) return std::unexpected(coefficient.error());
  return PreparedRevolve{*coefficient, std::move(v)};
}

std::expected<PreparedRevolve, SectionError> dz_section_from_radii(
    std::span<const std::pair<std::int64_t, std::int64_t>> radii,
    std::span<const std::string> edge_ids) {
  if (radii.size() < kMinVertices) {
    return std::unexpected(at_vertex(SectionErrorKind::too_few_vertices, 0));
  }
  if (radii.size() > kMaxVertices) {
    return std::unexpected(at_vertex(SectionErrorKind::too_many_vertices, 0));
  }
  if (edge_ids.size() != radii.size()) {
    return std::unexpected(at_vertex(SectionErrorKind::length_mismatch, 0));
  }
  Section section;
  section.vertices.reserve(radii.size());
  for (std::size_t i = 0; i < radii.size(); ++i) {
    const auto [radius, z] = radii[i];
    if (radius < 0) return std::unexpected(at_vertex(SectionErrorKind::negative_diameter, i));
    // Bounding the radius first keeps 2 * radius from overflowing. z is left to check_dz_section,
    // so a bad radius at vertex 3 is reported ahead of a bad z at vertex 1.
    if (radius > kMaxDiameter / 2) {
      return std::unexpected(at_vertex(SectionErrorKind::coordinate_range, i));
    }
    if (edge_ids[i].size() > kEdgeIdLimit) {
      return std::unexpected(at_vertex(SectionErrorKind::invalid_edge_id, i));
    }
    section.vertices.push_back({2 * radius, z, edge_ids[i]});
  }
  return check_dz_section(std::move(section));
}

std::uint32_t revolve_segment_count(std::int64_t max_diameter_nm) noexcept {
  const profiles::UInt128 need =
      profiles::UInt128{5} * static_cast<std::uint64_t>(std::max<std::int64_t>(max_diameter_nm, 0));
  // A chord sags about d·π² / (4·m²) from its circle; the loop leaves d / m² at 1999.6 or less, a
  // sag of roughly 4934 at most, under the tolerance of 5000. For d = 10^9, 512² · 9998 is about
  // 2.62·10^9, below 5·10^9, so m becomes 1024. Powers of two from 32 also give the whole quarters
  // revolve_directions demands.
  std::uint32_t m = 32;
  while (profiles::UInt128{m} * m * 9998 < need) m *= 2;
  return m;
}

std::optional<std::vector<profiles::Point2>> revolve_directions(std::uint32_t segments,
                                                                std::int64_t max_diameter_nm) {
  HV_CHECK(segments >= 4 && segments % 4 == 0 && segments / 4 <= 65535,
           "a segment count of whole quarters");
  const std::uint32_t q = segments / 4;
  const std::vector<profiles::Direction> unit =
      profiles::quarter_circle_directions(static_cast<std::uint16_t>(q));
  const double scale = 2199023255552.0;  // 2^41
  std::vector<profiles::Point2> quadrant;
  quadrant.reserve(q);
  for (std::uint32_t k = 0; k < q; ++k) {
    // Scaling by a power of two is exact, so the floor is the only rounding here, and on
    // non-negative components it can only shorten a direction.
    quadrant.push_back({static_cast<std::int64_t>(std::floor(unit[k].x * scale)),
                        static_cast<std::int64_t>(std::floor(unit[k].y * scale))});
  }
  std::vector<profiles::Point2> out;
  out.reserve(segments);
  for (const profiles::Point2 p : quadrant) out.push_back(p);
  for (const profiles::Point2 p : quadrant) out.push_back({-p.y, p.x});
  for (const profiles::Point2 p : quadrant) out.push_back({-p.x, -p.y});
  for (const profiles::Point2 p : quadrant) out.push_back({p.y, -p.x});
  const profiles::Int128 d = max_diameter_nm;
  // The last direction is paired with the first, and the seams between quadrants are covered too.
  // The length limit keeps ring points on or inside the true circle.
  for (std::size_t j = 0; j < out.size(); ++j) {
    const profiles::Point2 u = out[j];
    const profiles::Point2 w = out[(j + 1) % out.size()];
    if (profiles::Int128{u.x} * u.x + profiles::Int128{u.y} * u.y > profiles::Int128{1} << 82)
      return std::nullopt;
    if (!(profiles::Int128{u.x} * w.y > profiles::Int128{w.x} * u.y)) return std::nullopt;
    const profiles::Int128 sx = profiles::Int128{u.x} + w.x;
    const profiles::Int128 sy = profiles::Int128{u.y} + w.y;
    // Rounds the length of u + w up: a squared length of 10 gives isqrt(9) + 1 = 4. The turn check
    // has ruled out opposite directions, so the sum is not zero and the subtraction cannot go
    // negative.
    const auto length = static_cast<profiles::Int128>(
        isqrt(static_cast<profiles::UInt128>(sx * sx + sy * sy - 1)) + 1);
    const profiles::Int128 dot = std::min(u.x * sx + u.y * sy, w.x * sx + w.y * sy);
    // dot / length is the smaller reach of the two ends along the bisector, a lower bound for the
    // whole chord. Falling short by 10000 in the diameter is 5000 in the radius. For a larger
    // diameter, rounding the length up makes the test stricter.
    if (!(d * dot >= (d - 10000) * kScale * length)) return std::nullopt;
  }
  return out;
}

std::expected<RevolveMesh, profiles::JobError> revolve_mesh(const PreparedRevolve& prepared) {
  const std::span<const Vertex> v = prepared.vertices;
  const std::int64_t dmax = max_diameter(v);
  const std::uint32_t m = revolve_segment_count(dmax);
  const std::size_t e = off_axis_count(v);
  // check_dz_section and dz_section_from_radii return a PreparedRevolve without testing this
  // limit, and the 16-bit indexes in generate depend on it.
  if (std::uint64_t{m} * e > kRevolveMaxRingPoints)
    return std::unexpected(profiles::JobError::compute);
  auto directions = revolve_directions(m, dmax);
  if (!directions) return std::unexpected(profiles::JobError::compute);
  RevolveMesh mesh;
  mesh.volume_coefficient = {static_cast<profiles::Int128>(prepared.coefficient)};
  mesh.directions = std::move(*directions);
  mesh.triangles.reserve(2 * std::size_t{m} * e);
  mesh.patches =
      generate(v, m, [&mesh](const profiles::Triangle& t) { mesh.triangles.push_back(t); });
  return mesh;
}

TriangleVerdict verify_revolve_triangles(const PreparedRevolve& prepared,
                                         std::span<const profiles::Triangle> reply) {
  const std::span<const Vertex> v = prepared.vertices;
  const std::uint32_t m = revolve_segment_count(max_diameter(v));
  std::size_t at = 0;
  bool matched = true;
  auto patches = generate(v, m, [&](const profiles::Triangle& t) {
    // The size test stops a short reply from being read past its end; the final comparison of `at`
    // catches extra triangles. Generation goes on after a mismatch, so the patches are complete
    // either way.
    if (at >= reply.size() || reply[at] != t) matched = false;
    ++at;
  });
  return {matched && at == reply.size(), std::move(patches)};
}

std::optional<profiles::JobError> check_revolve_output(const PreparedRevolve& prepared,
                                                       const RevolveMesh& reply) {
  const std::span<const Vertex> v = prepared.vertices;
  const std::int64_t dmax = max_diameter(v);
  const std::uint32_t m = revolve_segment_count(dmax);
  const std::size_t e = off_axis_count(v);
  if (std::uint64_t{m} * e > kRevolveMaxRingPoints) return profiles::JobError::invalid_output;
  // A negative value turns into an unsigned one above 2^127 − 1, the most volume_coefficient
  // returns, and so cannot match.
  if (static_cast<profiles::UInt128>(reply.volume_coefficient.value) != prepared.coefficient) {
    return profiles::JobError::invalid_output;
  }
  if (reply.directions.size() != m || reply.triangles.size() != 2 * std::size_t{m} * e ||
      reply.patches.size() != v.size()) {
    return profiles::JobError::invalid_output;
  }
  const auto directions = revolve_directions(m, dmax);
  if (!directions || *directions != reply.directions) return profiles::JobError::invalid_output;
  const TriangleVerdict verdict = verify_revolve_triangles(prepared, reply.triangles);
  if (!verdict.matched || verdict.patches != reply.patches)
    return profiles::JobError::invalid_output;
  return std::nullopt;
}

RevolveCounts revolve_counts(const PreparedRevolve& prepared) {
  const std::span<const Vertex> v = prepared.vertices;
  const std::uint32_t m = revolve_segment_count(max_diameter(v));
  const std::size_t e = off_axis_count(v);
  // An accepted section has at most one axis run, and its two ends are the poles. With e = 2 and m
  // = 32 a section touching the axis gives 66 points and 128 triangles.
  const bool touches = e < v.size();
  return {m, std::size_t{m} * e + (touches ? 2 : 0), 2 * std::size_t{m} * e};
}

RevolvePositions revolve_positions(std::span<const Vertex> vertices, RevolveMesh mesh) {
  HV_CHECK(!vertices.empty(), "a prepared revolve has vertices");
  const std::uint32_t m = revolve_segment_count(max_diameter(vertices));
  HV_CHECK(mesh.directions.size() >= m, "a mesh holds its directions");
  RevolvePositions out;
  out.segments = m;
  const std::size_t n = vertices.size();
  // Points are appended in the numbering of point_starts. The pole condition must stay the same in
  // both, or triangle indexes would refer to other points.
  for (std::size_t i = 0; i < n; ++i) {
    const Vertex& v = vertices[i];
    const profiles::Int128 z = profiles::Int128{v.z_nm} * kZScale;
    if (!on_axis(v)) {
      for (std::uint32_t k = 0; k < m; ++k) {
        const profiles::Point2 d = mesh.directions[k];
        // For diameter 10 and direction (2^41, 0), x is 10 · 2^41 = 5 · 2^42: the radius 5 in the
        // unit of z, without rounding.
        out.points.push_back(
            {profiles::Int128{v.diameter_nm} * d.x, profiles::Int128{v.diameter_nm} * d.y, z});
      }
    } else if (!(on_axis(vertices[(i + n - 1) % n]) && on_axis(vertices[(i + 1) % n]))) {
      out.points.push_back({0, 0, z});
    }
  }
  out.triangles = std::move(mesh.triangles);
  out.patches = std::move(mesh.patches);
  return out;
}

std::expected<RevolvePositions, profiles::JobError> revolve_solid(const PreparedRevolve& prepared) {
  auto mesh = revolve_mesh(prepared);
  if (!mesh) return std::unexpected(mesh.error());
  return revolve_positions(prepared.vertices, std::move(*mesh));
}

std::expected<RevolvePositions, profiles::JobError> checked_revolve_positions(
    const PreparedRevolve& prepared, RevolveMesh reply) {
  // The check must come before the positions: it refuses a reply with too few directions, on which
  // revolve_positions would end the program.
  if (const auto failure = check_revolve_output(prepared, reply)) {
    return std::unexpected(*failure);
  }
  return revolve_positions(prepared.vertices, std::move(reply));
}

std::expected<curves::ExactBox, curves::BoxError> segment_box_with_margin(profiles::Point2 a,
                                                                          profiles::Point2 b,
                                                                          std::int64_t margin) {
  // Gives false when doubling or applying the margin leaves 64 bits. For (1, 5) to (4, 2) and
  // margin 3 the corners are (−1, 1) and (11, 13).
  const auto corner = [margin](std::int64_t v, bool low, std::int64_t& out) {
    std::int64_t twice = 0;
    if (__builtin_mul_overflow(v, std::int64_t{2}, &twice)) return false;
    return low ? !__builtin_sub_overflow(twice, margin, &out)
               : !__builtin_add_overflow(twice, margin, &out);
  };
  curves::Pair64 lo{};
  curves::Pair64 hi{};
  if (!corner(std::min(a.x, b.x), true, lo[0]) || !corner(std::min(a.y, b.y), true, lo[1]) ||
      !corner(std::max(a.x, b.x), false, hi[0]) || !corner(std::max(a.y, b.y), false, hi[1])) {
    return std::unexpected(curves::BoxError::out_of_range);
  }
  return curves::exact_box(lo, hi);
}

}  // namespace hv::solids
