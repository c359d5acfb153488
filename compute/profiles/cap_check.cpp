#include "compute/profiles/cap_check.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"

namespace hv::profiles {
namespace {

constexpr std::int64_t kCoordinateLimit = 1000000000000;

std::uint32_t edge_key(std::uint32_t from, std::uint32_t to) noexcept { return from << 16 | to; }

std::uint32_t reversed_key(std::uint32_t key) noexcept { return key >> 16 | (key & 0xffff) << 16; }

// One stable counting pass of the keys by the half at `shift`, every half below `count`.
void scatter_by_half(const std::vector<std::uint32_t>& from, std::vector<std::uint32_t>& to,
                     unsigned shift, std::size_t count, std::vector<std::uint32_t>& starts) {
  starts.assign(count + 1, 0);
  for (const std::uint32_t key : from) ++starts[((key >> shift) & 0xffff) + 1];
  for (std::size_t i = 1; i <= count; ++i) starts[i] += starts[i - 1];
  for (const std::uint32_t key : from) to[starts[(key >> shift) & 0xffff]++] = key;
}

// The keys in increasing order, both halves of every key below `count`: by the low half, then
// stably by the high half, in linear time.
void sort_keys(std::vector<std::uint32_t>& keys, std::size_t count) {
  std::vector<std::uint32_t> low_sorted(keys.size());
  std::vector<std::uint32_t> starts;
  scatter_by_half(keys, low_sorted, 0, count, starts);
  scatter_by_half(low_sorted, keys, 16, count, starts);
}

bool has_repeat(const std::vector<std::uint32_t>& sorted) noexcept {
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// For sorted triangle edges and sorted section edges, neither with a repeat: true when every
// section edge is a triangle edge and every other triangle edge's reverse is also a triangle edge
// and not a section edge. The triangle edges off the section are then a set N with reverse(N) ⊆ N;
// reversing is one-to-one, so that holds exactly when the sorted reverses of N are N again.
bool edges_pair_up(const std::vector<std::uint32_t>& edges, const std::vector<std::uint32_t>& ring,
                   std::size_t count) {
  std::vector<std::uint32_t> inner;
  inner.reserve(edges.size());
  std::size_t matched = 0;
  auto r = ring.begin();
  for (const std::uint32_t key : edges) {
    while (r != ring.end() && *r < key) ++r;
    if (r != ring.end() && *r == key) {
      ++matched;
    } else {
      inner.push_back(key);
    }
  }
  if (matched != ring.size()) return false;
  std::vector<std::uint32_t> reversed;
  reversed.reserve(inner.size());
  for (const std::uint32_t key : inner) reversed.push_back(reversed_key(key));
  sort_keys(reversed, count);
  return reversed == inner;
}

// The rebuilt extrusion from the section and the reply's first T triangles, compared whole.
std::optional<JobError> compare_rebuilt(const ProfileSection& section, const Extrusion& reply) {
  const std::size_t t = section.vertices.size() + 2 * section.holes - 2;
  if (reply.triangles.size() < t) return JobError::invalid_output;
  std::vector<Triangle> cap(reply.triangles.begin(),
                            reply.triangles.begin() + static_cast<std::ptrdiff_t>(t));
  const auto rebuilt = Extrusion::from_profile(section, std::move(cap));
  if (!rebuilt) return rebuilt.error();
  if (*rebuilt != reply) return JobError::invalid_output;
  return std::nullopt;
}

}  // namespace

std::expected<std::size_t, JobError> check_cap_input(const CapInput& input) {
  const std::size_t v = input.vertices.size();
  const std::size_t h = input.holes;
  if (v < 3 || v > kCapMaxVertices || h > kCapMaxHoles || v < 3 * h + 3 ||
      input.edges.size() != v) {
    return std::unexpected(JobError::invalid_output);
  }
  for (const Point2& p : input.vertices) {
    if (p.x < -kCoordinateLimit || p.x > kCoordinateLimit || p.y < -kCoordinateLimit ||
        p.y > kCoordinateLimit) {
      return std::unexpected(JobError::invalid_output);
    }
  }
  for (const RingEdge& e : input.edges) {
    if (e.from >= v || e.to >= v) return std::unexpected(JobError::invalid_output);
  }
  return v + 2 * h - 2;
}

std::optional<JobError> check_cap_triangles(const CapInput& input, std::span<const Triangle> cap) {
  const auto expected_count = check_cap_input(input);
  if (!expected_count) return expected_count.error();
  if (cap.size() != *expected_count) return JobError::invalid_output;
  const std::size_t v = input.vertices.size();
  // The directed edges as sorted keys: a repeat anywhere is a repeat in the set.
  std::vector<std::uint32_t> edges;
  edges.reserve(3 * cap.size());
  Int128 total = 0;
  for (const Triangle& t : cap) {
    if (t[0] >= v || t[1] >= v || t[2] >= v) return JobError::invalid_output;
    const Int128 turn = cross_at(input.vertices[t[0]], input.vertices[t[1]], input.vertices[t[2]]);
    if (turn <= 0) return JobError::invalid_output;
    edges.push_back(edge_key(t[0], t[1]));
    edges.push_back(edge_key(t[1], t[2]));
    edges.push_back(edge_key(t[2], t[0]));
    total += turn;
  }
  sort_keys(edges, v);
  if (has_repeat(edges)) return JobError::invalid_output;
  Int128 section_area = 0;
  std::vector<std::uint32_t> ring;
  ring.reserve(input.edges.size());
  for (const RingEdge& e : input.edges) {
    const Point2 p = input.vertices[e.from];
    const Point2 q = input.vertices[e.to];
    section_area += Int128{p.x} * q.y - Int128{q.x} * p.y;
    ring.push_back(edge_key(e.from, e.to));
  }
  if (section_area != total) return JobError::invalid_output;
  sort_keys(ring, v);
  // A section edge listed twice cannot be removed twice.
  if (has_repeat(ring)) return JobError::invalid_output;
  if (!edges_pair_up(edges, ring, v)) return JobError::invalid_output;
  return std::nullopt;
}

std::optional<JobError> check_cap_triangles(const ProfileSection& section,
                                            std::span<const Triangle> cap) {
  return check_cap_triangles(section.cap_input(), cap);
}

std::optional<TriangleFace> face_of_triangle(const Extrusion& extrusion, std::size_t index) {
  const std::size_t triangles = extrusion.triangles.size();
  const std::size_t walls = extrusion.wall_ids.size();
  if (index >= triangles || triangles < 2 * walls) return std::nullopt;
  const std::size_t caps = triangles - 2 * walls;
  if (index < caps / 2) return TriangleFace{.kind = FaceKind::top_cap, .wall_id = {}};
  if (index < caps) return TriangleFace{.kind = FaceKind::bottom_cap, .wall_id = {}};
  const std::size_t wall = (index - caps) / 2;
  if (wall >= walls) return std::nullopt;
  return TriangleFace{.kind = FaceKind::wall, .wall_id = extrusion.wall_ids[wall]};
}

std::optional<JobError> check_profile_output(const Profile& profile, const Extrusion& reply) {
  const auto section = build_profile(profile);
  if (!section) return JobError::bounds;
  return compare_rebuilt(*section, reply);
}

std::optional<JobError> check_profile_v2_output_core(const ProfileView& view,
                                                     const Extrusion& reply) {
  const auto section = build_profile_v2_extrusion(view, kHoleLimit, kSampleBudget);
  if (!section) return JobError::bounds;
  return compare_rebuilt(*section, reply);
}

}  // namespace hv::profiles
