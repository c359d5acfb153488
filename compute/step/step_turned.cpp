/*
 * Writes a revolve section as STEP text: write_turned_step checks the section, finds which way
 * round its polygon runs, then has one StepWriter emit walls, circles and faces in that order. The
 * order matters because entity numbers flow forward: a circle's edges refer to the surfaces in
 * TurnedWall, and a face refers to those surfaces and to the edges in VertexCircle. The helpers
 * expect a profile edge from a to b counter-clockwise, so a clockwise section is passed with its
 * ends swapped, while faces and names still follow input order.
 */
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
// In half-nm, so 10 nm; a radius of exactly 0 is exempt because it lies on the axis.
constexpr std::int64_t kMinRadius = 20;
constexpr std::int64_t kMaxSlope = 1000000;

constexpr StepDirection kAxisUp{0, 0, 1};

std::uint64_t magnitude(std::int64_t v) {
  // The negation is done unsigned, so the lowest int64 value gives 2^63 and does not overflow.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

int sign(std::int64_t v) { return (v > 0) - (v < 0); }

StepError section_failure(solids::SectionError e) {
  return StepError{StepError::kSection, {}, std::move(e)};
}

}  // namespace

std::string cone_semi_angle_text(std::int64_t dr, std::int64_t dz) {
  HV_CHECK(dr != 0 && dz != 0, "a cone edge is slanted");
  return radians_text(atan_fixed62(magnitude(dr), magnitude(dz)));
}

std::uint64_t write_vertex_point(StepWriter& w, std::int64_t x, std::int64_t z) {
  const std::uint64_t point = write_cartesian_point(w, {x, 0}, z);
  return w.entity("VERTEX_POINT('',#{})", point);
}

TurnedWall write_turned_wall(StepWriter& w, const VertexCircle& a, const VertexCircle& b) {
  TurnedWall wall;
  if (a.z == b.z || (a.r == 0 && b.r == 0)) return wall;
  const bool cone = a.r != b.r;
  // The axis of a cone points to where the radius grows, so the half-angle stays positive. From a
  // = (1000, 0) to b = (0, 2000) the signs are -1 and +1, so sigma is -1 and the axis points down
  // to the wide end.
  wall.sigma = cone ? sign(b.r - a.r) * sign(b.z - a.z) : 1;
  // On a cone v is 0 at the wide end, whose radius the surface is given, so the rest of the wall
  // has negative v.
  wall.z0 = !cone || a.r > b.r ? a.z : b.z;
  const std::string angle = cone ? cone_semi_angle_text(b.r - a.r, b.z - a.z) : std::string();
  for (std::size_t h = 0; h < 2; ++h) {
    // Seen about the axis, the first half starts at +x when the axis is up and at -x when down.
    const std::int64_t ref = (h == 0) == (wall.sigma > 0) ? 1 : -1;
    const std::uint64_t placement =
        write_axis_placement(w, {0, 0}, wall.z0, {0, 0, wall.sigma}, {ref, 0, 0});
    wall.half[h] = cone ? w.entity("CONICAL_SURFACE('',#{},{},{})", placement,
                                   MmHalfNm{std::max(a.r, b.r)}, angle)
                        : w.entity("CYLINDRICAL_SURFACE('',#{},{})", placement, MmHalfNm{a.r});
  }
  return wall;
}

VertexCircle write_circle_edges(StepWriter& w, std::int64_t r, std::int64_t z,
                                std::span<const TurnedWall> walls) {
  VertexCircle c{r, z, 0, 0, 0, 0};
  if (r == 0) return c;
  c.plus = write_vertex_point(w, r, z);
  c.minus = write_vertex_point(w, -r, z);
  const std::string pi = radians_text(angle_fixed62(-1, 0));
  // Each half its own circle from its start, so it runs from 0 to pi like the half surfaces.
  const auto half = [&](std::size_t h, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t placement =
        write_axis_placement(w, {0, 0}, z, kAxisUp, {h == 0 ? 1 : -1, 0, 0});
    std::uint64_t curve = w.entity("CIRCLE('',#{},{})", placement, MmHalfNm{r});
    std::vector<std::uint64_t> pcurves;
    for (const TurnedWall& wall : walls) {
      if (wall.half[h] == 0) continue;
      // The circle turns counter-clockwise seen from above. On a wall whose axis points down, u
      // grows the other way, so the curve starts at pi and runs back to 0.
      const bool up = wall.sigma > 0;
      pcurves.push_back(write_pcurve(
          w, wall.half[h], {up ? "0." : pi, wall.sigma * (z - wall.z0), {wall.sigma, 0}}));
    }
    if (!pcurves.empty()) curve = write_surface_curve(w, curve, pcurves);
    return w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", from, to, curve);
  };
  c.first = half(0, c.plus, c.minus);
  c.second = half(1, c.minus, c.plus);
  return c;
}

void write_profile_edge_faces(StepWriter& w, const VertexCircle& a, const VertexCircle& b,
                              const TurnedWall& wall, std::string_view name,
                              std::vector<std::uint64_t>& faces) {
  if (a.r == 0 && b.r == 0) return;
  if (a.z == b.z) {
    const bool a_outer = a.r > b.r;
    const VertexCircle& outer = a_outer ? a : b;
    const VertexCircle& inner = a_outer ? b : a;
    HV_CHECK(outer.r > 0, "positive outside radius");
    std::vector<std::vector<std::uint64_t>> loops{{outer.first, outer.second}};
    if (inner.r != 0) loops.push_back({inner.first, inner.second});
    // Going counter-clockwise the material lies to the left, so an edge that runs towards the axis
    // has it below and its face looks up; one running outwards looks down.
    faces.push_back(write_planar_face(w, PlanarFaceKind::named(name, a.r > b.r), a.z, loops));
    return;
  }
  HV_CHECK(wall.half[0] != 0 && wall.half[1] != 0, "a slanted or upright edge has its wall");
  // An end on the axis is an apex: one vertex serves both sides.
  const auto ends = [&w](const VertexCircle& c) -> std::pair<std::uint64_t, std::uint64_t> {
    if (c.r != 0) return {c.plus, c.minus};
    const std::uint64_t apex = write_vertex_point(w, 0, c.z);
    return {apex, apex};
  };
  const auto [a_plus, a_minus] = ends(a);
  const auto [b_plus, b_minus] = ends(b);
  const std::string pi = radians_text(angle_fixed62(-1, 0));
  const bool up = wall.sigma > 0;
  // v at a, then the direction in which v runs towards b. For a = (1000, 0) and b = (0, 2000),
  // sigma is -1 and z0 is 0, so v_a is 0 and dv is -1, which leads to v = -2000 at the apex.
  const std::int64_t v_a = wall.sigma * (a.z - wall.z0);
  const std::int64_t dv = wall.sigma * sign(b.z - a.z);
  // The side at +x is where the first half starts when the axis is up; the side at -x ends it.
  const auto side = [&](std::int64_t x_sign, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t point = write_cartesian_point(w, {x_sign * a.r, 0}, a.z);
    const std::uint64_t line = write_line(w, point, {x_sign * (b.r - a.r), 0, b.z - a.z});
    const bool first_at_zero = (x_sign > 0) == up;
    // Both halves meet at each side: where one starts at u = 0 the other ends at u = pi, so the
    // edge needs a curve on each.
    const std::uint64_t pcurves[] = {
        write_pcurve(w, wall.half[0], {first_at_zero ? "0." : pi, v_a, {0, dv}}),
        write_pcurve(w, wall.half[1], {first_at_zero ? pi : "0.", v_a, {0, dv}})};
    const std::uint64_t curve = write_surface_curve(w, line, pcurves);
    return w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", from, to, curve);
  };
  const std::uint64_t e_plus = side(1, a_plus, b_plus);
  const std::uint64_t e_minus = side(-1, a_minus, b_minus);
  // An edge going up has the material on the axis side, so the surface normal, which points away
  // from the axis, faces out; a downward edge bounds a bore and needs the sense reversed.
  const char* sense = b.z > a.z ? ".T." : ".F.";
  const auto face = [&](std::uint64_t a_half, std::uint64_t side_in, std::uint64_t b_half,
                        std::uint64_t side_out, std::uint64_t surface) {
    std::vector<LoopEdge> loop;
    // For the first half the loop visits a_plus, a_minus, b_minus, b_plus and a_plus again; the
    // half circle of an apex drops out and leaves three edges.
    if (a.r != 0) loop.push_back({a_half, true});
    loop.push_back({side_in, true});
    if (b.r != 0) loop.push_back({b_half, false});
    loop.push_back({side_out, false});
    const std::uint64_t bound = write_face_bound(w, loop, true);
    faces.push_back(
        w.entity("ADVANCED_FACE('{}',(#{}),#{},{})", StepString{name}, bound, surface, sense));
  };
  // The two halves use each side edge in opposite directions, as a closed shell requires.
  face(a.first, e_minus, b.first, e_plus, wall.half[0]);
  face(a.second, e_plus, b.second, e_minus, wall.half[1]);
}

std::expected<StepExport, StepError> write_turned_step(const jobs::Operation& operation,
                                                       const solids::Section& section,
                                                       StepFrame frame) {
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
  // Twice the signed area in half-nm, summed in 128 bits because a product of two coordinates can
  // pass 64. Corners (0, 0), (d, 0), (d, h), (0, h) give 4dh, which is positive and so
  // counter-clockwise.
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
      // Multiplying avoids a rounded division and leaves exactly 10^6 : 1 allowed: 1 against
      // 1000000 passes, 1 against 1000002 is refused.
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
  w.set_frame(frame);
  // The walls first, so that the circles can carry their parameter curves on them.
  std::vector<VertexCircle> circles;
  circles.reserve(n);
  for (const solids::Vertex& p : v) circles.push_back({p.diameter_nm, 2 * p.z_nm, 0, 0, 0, 0});
  std::vector<TurnedWall> walls;
  walls.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    walls.push_back(ccw ? write_turned_wall(w, circles[i], circles[j])
                        : write_turned_wall(w, circles[j], circles[i]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The walls of the edges before and after vertex i; adding n first keeps the unsigned index
    // from wrapping below 0, so vertex 0 of 4 gets wall 3.
    const TurnedWall meeting[] = {walls[(i + n - 1) % n], walls[i]};
    circles[i] = write_circle_edges(w, circles[i].r, circles[i].z, meeting);
  }
  std::vector<std::uint64_t> faces;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    if (ccw) {
      write_profile_edge_faces(w, circles[i], circles[j], walls[i], v[i].edge_id, faces);
    } else {
      write_profile_edge_faces(w, circles[j], circles[i], walls[i], v[i].edge_id, faces);
    }
  }
  out.step = write_part_tail(std::move(w), faces);
  return out;
}

}  // namespace hv::step
