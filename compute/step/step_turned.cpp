#include "compute/step/step_turned.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "compute/jobs/input_digest.hpp"
#include "platform/check.hpp"

namespace hv::step {
namespace {

constexpr std::size_t kMaxTurnedVertices = 512;
constexpr std::size_t kMaxEdgeIdBytes = 32;
constexpr std::int64_t kMinRadius = 20;
constexpr std::int64_t kMaxSlope = 1000000;

constexpr StepDirection kAxisUp{0, 0, 1};
constexpr StepDirection kXRef{1, 0, 0};

constexpr profiles::UInt128 kOne62 = profiles::UInt128{1} << 62;
constexpr profiles::UInt128 kHalf62 = profiles::UInt128{1} << 61;
constexpr profiles::UInt128 kQuarterPi = 0x3243F6A8885A308DULL;
constexpr profiles::UInt128 kHalfPi = 0x6487ED5110B4611AULL;

std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

int sign(std::int64_t v) { return (v > 0) - (v < 0); }

// The straight copy of the profile edge in the x-z plane on side +x (sigma 1) or -x (-1).
std::uint64_t write_turned_line_edge(StepWriter& w, const VertexCircle& a, const VertexCircle& b,
                                     std::int64_t sigma, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t point = write_cartesian_point(w, {sigma * a.r, 0}, a.z);
  const std::uint64_t line = write_line(w, point, {sigma * (b.r - a.r), 0, b.z - a.z});
  return w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", from, to, line);
}

StepError section_failure(solids::SectionError e) {
  return StepError{StepError::kSection, {}, std::move(e)};
}

}  // namespace

std::string cone_semi_angle_text(std::int64_t dr, std::int64_t dz) {
  HV_CHECK(dr != 0 && dz != 0, "a cone edge is slanted");
  const profiles::UInt128 a = magnitude(dr);
  const profiles::UInt128 b = magnitude(dz);
  const profiles::UInt128 big = std::max(a, b);
  const profiles::UInt128 small = std::min(a, b);
  const bool reduced = big < 2 * small;
  const profiles::UInt128 num = reduced ? big - small : small;
  const profiles::UInt128 den = reduced ? big + small : big;
  const profiles::UInt128 t = (num * kOne62 + den / 2) / den;
  const profiles::UInt128 t2 = (t * t + kHalf62) / kOne62;
  // atan t by its alternating series; t <= 1/2, so 33 terms reach 2^-62.
  profiles::UInt128 sum = t;
  profiles::UInt128 power = t;
  for (profiles::UInt128 j = 1; j <= 32; ++j) {
    power = (power * t2 + kHalf62) / kOne62;
    const profiles::UInt128 term = (power + j) / (2 * j + 1);
    sum = (j % 2 == 1) ? sum - term : sum + term;
  }
  const profiles::UInt128 e = reduced ? kQuarterPi - sum : sum;
  const profiles::UInt128 f = b < a ? kHalfPi - e : e;
  constexpr profiles::UInt128 kE18 = 1000000000000000000ULL;
  const profiles::UInt128 v = (f * kE18 + kHalf62) / kOne62;
  return fmt::format("{}.{:018}", static_cast<std::uint64_t>(v / kE18),
                     static_cast<std::uint64_t>(v % kE18));
}

std::uint64_t write_vertex_point(StepWriter& w, std::int64_t x, std::int64_t z) {
  const std::uint64_t point = write_cartesian_point(w, {x, 0}, z);
  return w.entity("VERTEX_POINT('',#{})", point);
}

VertexCircle write_circle_edges(StepWriter& w, std::int64_t r, std::int64_t z) {
  VertexCircle c{r, z, 0, 0, 0, 0};
  if (r == 0) return c;
  c.plus = write_vertex_point(w, r, z);
  c.minus = write_vertex_point(w, -r, z);
  const std::uint64_t placement = write_axis_placement(w, {0, 0}, z, kAxisUp, kXRef);
  const std::uint64_t circle = w.entity("CIRCLE('',#{},{})", placement, MmHalfNm{r});
  c.first = w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", c.plus, c.minus, circle);
  c.second = w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", c.minus, c.plus, circle);
  return c;
}

void write_profile_edge_faces(StepWriter& w, const VertexCircle& a, const VertexCircle& b,
                              std::string_view name, std::vector<std::uint64_t>& faces) {
  if (a.r == 0 && b.r == 0) return;
  if (a.z == b.z) {
    const bool a_outer = a.r > b.r;
    const VertexCircle& outer = a_outer ? a : b;
    const VertexCircle& inner = a_outer ? b : a;
    HV_CHECK(outer.r > 0, "positive outside radius");
    std::vector<std::vector<std::uint64_t>> loops{{outer.first, outer.second}};
    if (inner.r != 0) loops.push_back({inner.first, inner.second});
    faces.push_back(write_planar_face(w, PlanarFaceKind::named(name, a.r > b.r), a.z, loops));
    return;
  }
  // An end on the axis is an apex: one vertex serves both sides.
  const auto ends = [&w](const VertexCircle& c) -> std::pair<std::uint64_t, std::uint64_t> {
    if (c.r != 0) return {c.plus, c.minus};
    const std::uint64_t apex = write_vertex_point(w, 0, c.z);
    return {apex, apex};
  };
  const auto [a_plus, a_minus] = ends(a);
  const auto [b_plus, b_minus] = ends(b);
  const std::uint64_t e_plus = write_turned_line_edge(w, a, b, 1, a_plus, b_plus);
  const std::uint64_t e_minus = write_turned_line_edge(w, a, b, -1, a_minus, b_minus);
  std::uint64_t surface = 0;
  if (a.r == b.r) {
    const std::uint64_t placement = write_axis_placement(w, {0, 0}, a.z, kAxisUp, kXRef);
    surface = w.entity("CYLINDRICAL_SURFACE('',#{},{})", placement, MmHalfNm{a.r});
  } else {
    const std::int64_t s = sign(b.r - a.r) * sign(b.z - a.z);
    const std::int64_t z = a.r > b.r ? a.z : b.z;
    const std::uint64_t placement = write_axis_placement(w, {0, 0}, z, {0, 0, s}, kXRef);
    surface = w.entity("CONICAL_SURFACE('',#{},{},{})", placement, MmHalfNm{std::max(a.r, b.r)},
                       cone_semi_angle_text(b.r - a.r, b.z - a.z));
  }
  const char* sense = b.z > a.z ? ".T." : ".F.";
  const auto face = [&](std::uint64_t a_half, std::uint64_t side_in, std::uint64_t b_half,
                        std::uint64_t side_out) {
    std::vector<LoopEdge> loop;
    if (a.r != 0) loop.push_back({a_half, true});
    loop.push_back({side_in, true});
    if (b.r != 0) loop.push_back({b_half, false});
    loop.push_back({side_out, false});
    const std::uint64_t bound = write_face_bound(w, loop, true);
    faces.push_back(
        w.entity("ADVANCED_FACE('{}',(#{}),#{},{})", StepString{name}, bound, surface, sense));
  };
  face(a.first, e_minus, b.first, e_plus);
  face(a.second, e_plus, b.second, e_minus);
}

std::expected<StepExport, StepError> write_turned_step(const jobs::Operation& operation,
                                                       const solids::Section& section) {
  const std::vector<solids::Vertex>& v = section.vertices;
  if (v.size() > kMaxTurnedVertices) {
    return std::unexpected(section_failure({solids::SectionErrorKind::too_many_vertices, 0, {}}));
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].edge_id.size() > kMaxEdgeIdBytes) {
      return std::unexpected(section_failure({solids::SectionErrorKind::invalid_edge_id, i, {}}));
    }
  }
  if (auto checked = solids::check_dz_section(section); !checked) {
    return std::unexpected(section_failure(std::move(checked.error())));
  }
  const std::size_t n = v.size();
  profiles::Int128 area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const solids::Vertex& p = v[i];
    const solids::Vertex& q = v[(i + 1) % n];
    area += profiles::Int128{p.diameter_nm} * (2 * profiles::Int128{q.z_nm}) -
            (2 * profiles::Int128{p.z_nm}) * q.diameter_nm;
  }
  const bool ccw = area > 0;
  Ring spans;
  spans.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const solids::Vertex& p = v[i];
    const solids::Vertex& q = v[(i + 1) % n];
    if (p.diameter_nm > 0 && p.diameter_nm < kMinRadius) {
      return std::unexpected(StepError{StepError::kRadiusTooSmall, p.edge_id, {}});
    }
    const std::int64_t ri = p.diameter_nm;
    const std::int64_t rj = q.diameter_nm;
    const std::int64_t zi = 2 * p.z_nm;
    const std::int64_t zj = 2 * q.z_nm;
    if (ri != rj && zi != zj) {
      const profiles::UInt128 a = magnitude(rj - ri);
      const profiles::UInt128 b = magnitude(zj - zi);
      if (std::min(a, b) * kMaxSlope < std::max(a, b)) {
        return std::unexpected(StepError{StepError::kExtremeSlope, p.edge_id, {}});
      }
    }
    spans.push_back(RingSpan{{ri, zi}, {rj, zj}, p.edge_id, std::nullopt});
  }
  auto near = check_ring_spans(spans);
  if (!near) return std::unexpected(std::move(near.error()));

  StepExport out;
  out.input_sha256 = jobs::input_sha256(operation);
  out.near_pair = std::move(*near);
  StepWriter w(out.input_sha256);
  std::vector<VertexCircle> circles;
  circles.reserve(n);
  for (const solids::Vertex& p : v)
    circles.push_back(write_circle_edges(w, p.diameter_nm, 2 * p.z_nm));
  std::vector<std::uint64_t> faces;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    if (ccw) {
      write_profile_edge_faces(w, circles[i], circles[j], v[i].edge_id, faces);
    } else {
      write_profile_edge_faces(w, circles[j], circles[i], v[i].edge_id, faces);
    }
  }
  out.step = write_part_tail(std::move(w), faces);
  return out;
}

}  // namespace hv::step
