#include "compute/step/step_prism.hpp"

#include <array>

#include "platform/check.hpp"

namespace hv::step {

RingWallEdges write_ring_walls(StepWriter& w, std::span<const RingSpan> ring, std::int64_t z_low,
                               std::int64_t z_high, std::vector<std::uint64_t>& faces) {
  Ring scaled(ring.begin(), ring.end());
  for (RingSpan& span : scaled) {
    span.start_twice_nm = {span.start_twice_nm.x * 5000, span.start_twice_nm.y * 5000};
    span.end_twice_nm = {span.end_twice_nm.x * 5000, span.end_twice_nm.y * 5000};
  }
  return write_scaled_ring_walls(w, scaled, z_low, z_high, faces);
}

namespace {

// The wall cylinder of an arc span, written before the ring's edges so that they can carry their
// parameter curves on it. Its axis is +Z for a counter-clockwise arc and -Z for a clockwise one,
// its reference towards the arc's start, so the arc runs from parameter 0 to its sweep on the
// cylinder and on the circles of its edges alike; v runs along the axis from the wall's foot.
struct ArcWall {
  std::uint64_t surface = 0;  // 0 for a line span
  std::string sweep;          // radians
  std::int64_t sigma = 1;     // the axis: +1 up, -1 down; v is the height along it
};

std::int64_t half_nm_of(std::int64_t e10) { return e10 / 5000; }

// The arc's sweep from its start to its end about the centre, in its own sense; the vectors are
// those of the placement's reference direction (half-nm ones for an exact centre).
profiles::UInt128 arc_sweep(const RingSpan& span) {
  const RingArc& arc = *span.arc;
  const profiles::Point2 c = arc.center_e10;
  const auto from_centre = [&](profiles::Point2 p) -> std::array<profiles::Int128, 2> {
    if (arc.extremes) return {profiles::Int128{p.x} - c.x, profiles::Int128{p.y} - c.y};
    return {profiles::Int128{half_nm_of(p.x)} - half_nm_of(c.x),
            profiles::Int128{half_nm_of(p.y)} - half_nm_of(c.y)};
  };
  const auto a = from_centre(span.start_twice_nm);
  const auto b = from_centre(span.end_twice_nm);
  const profiles::Int128 cross = a[0] * b[1] - a[1] * b[0];
  const profiles::Int128 dot = a[0] * b[0] + a[1] * b[1];
  const profiles::UInt128 sweep = angle_fixed62(dot, arc.ccw ? cross : -cross);
  HV_CHECK(sweep != 0, "an arc span sweeps a positive angle");
  return sweep;
}

// The EDGE_CURVE of an arc span at height z: the circle placed as its wall, walked along its own
// direction, with its parameter curve at height z on the wall.
std::uint64_t write_arc_edge(StepWriter& w, const RingSpan& span, const ArcWall& wall,
                             std::int64_t z_half_nm, std::int64_t z_low, std::uint64_t from,
                             std::uint64_t to) {
  const std::uint64_t placement =
      write_arc_placement(w, *span.arc, span.start_twice_nm, z_half_nm, !span.arc->ccw);
  const std::uint64_t circle =
      w.entity("CIRCLE('',#{},{})", placement, MmE10{span.arc->radius_e10});
  const std::uint64_t pcurve =
      write_pcurve(w, wall.surface, {"0.", wall.sigma * (z_half_nm - z_low), {1, 0}});
  const std::uint64_t curve = write_surface_curve(w, circle, std::span(&pcurve, 1));
  return w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", from, to, curve);
}

}  // namespace

RingWallEdges write_scaled_ring_walls(StepWriter& w, std::span<const RingSpan> ring,
                                      std::int64_t z_low, std::int64_t z_high,
                                      std::vector<std::uint64_t>& faces) {
  const std::size_t n = ring.size();
  std::vector<ArcWall> walls(n);
  for (std::size_t i = 0; i < n; ++i) {
    const RingSpan& span = ring[i];
    if (!span.arc) continue;
    const std::uint64_t placement =
        write_arc_placement(w, *span.arc, span.start_twice_nm, z_low, !span.arc->ccw);
    walls[i].surface =
        w.entity("CYLINDRICAL_SURFACE('',#{},{})", placement, MmE10{span.arc->radius_e10});
    walls[i].sweep = radians_text(arc_sweep(span));
    walls[i].sigma = span.arc->ccw ? 1 : -1;
  }
  std::vector<VerticalEdge> verticals;
  verticals.reserve(n);
  std::vector<SurfaceLine> on;
  for (std::size_t i = 0; i < n; ++i) {
    // The edge at a span's start is the end of the span before it.
    on.clear();
    const ArcWall& here = walls[i];
    const ArcWall& before = walls[(i + n - 1) % n];
    if (here.surface != 0) on.push_back({here.surface, {"0.", 0, {0, here.sigma}}});
    if (before.surface != 0) {
      on.push_back({before.surface, {before.sweep, 0, {0, before.sigma}}});
    }
    verticals.push_back(write_vertical_edge(w, ring[i].start_twice_nm, z_low, z_high, on));
  }
  RingWallEdges edges;
  edges.lower.reserve(n);
  edges.upper.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const RingSpan& span = ring[i];
    const VerticalEdge& vi = verticals[i];
    const VerticalEdge& vj = verticals[(i + 1) % n];
    const bool arc = span.arc.has_value();
    const std::uint64_t bottom =
        arc ? write_arc_edge(w, span, walls[i], z_low, z_low, vi.lower, vj.lower)
            : write_span_edge(w, span, z_low, vi.lower, vj.lower);
    const std::uint64_t top =
        arc ? write_arc_edge(w, span, walls[i], z_high, z_low, vi.upper, vj.upper)
            : write_span_edge(w, span, z_high, vi.upper, vj.upper);
    edges.lower.push_back(bottom);
    edges.upper.push_back(top);
    const LoopEdge loop[] = {{bottom, true}, {vj.edge, true}, {top, false}, {vi.edge, false}};
    const std::uint64_t bound = write_face_bound(w, loop, true);
    std::uint64_t surface = walls[i].surface;
    bool sense = true;
    if (!arc) {
      const profiles::Point2 s{span.start_twice_nm.x / 5000, span.start_twice_nm.y / 5000};
      const profiles::Point2 e{span.end_twice_nm.x / 5000, span.end_twice_nm.y / 5000};
      const std::int64_t dx = e.x - s.x;
      const std::int64_t dy = e.y - s.y;
      const std::uint64_t placement = write_axis_placement(w, s, z_low, {dy, -dx, 0}, {dx, dy, 0});
      surface = w.entity("PLANE('',#{})", placement);
    } else {
      sense = span.arc->ccw;
    }
    faces.push_back(w.entity("ADVANCED_FACE('{}',(#{}),#{},{})", StepString{span.wall}, bound,
                             surface, sense ? ".T." : ".F."));
  }
  return edges;
}

std::string write_prism_step(const StepPrism& prism, std::string_view input_sha256,
                             std::span<const E10Ring> extra_holes) {
  const std::int64_t top = 2 * static_cast<std::int64_t>(prism.depth_nm);
  StepWriter w(input_sha256);
  std::vector<std::uint64_t> faces;
  std::vector<std::vector<std::uint64_t>> bottom_loops;
  std::vector<std::vector<std::uint64_t>> top_loops;

  RingWallEdges outline = write_ring_walls(w, prism.outline, 0, top, faces);
  bottom_loops.push_back(std::move(outline.lower));
  top_loops.push_back(std::move(outline.upper));

  for (const StepOpening& opening : prism.openings) {
    if (opening.kind == OpeningKind::through) {
      RingWallEdges e = write_ring_walls(w, opening.ring, 0, top, faces);
      bottom_loops.push_back(std::move(e.lower));
      top_loops.push_back(std::move(e.upper));
      continue;
    }
    const std::int64_t floor = 2 * static_cast<std::int64_t>(opening.floor_nm);
    std::vector<std::vector<std::uint64_t>> floor_loops;
    if (opening.open_top) {
      RingWallEdges e = write_ring_walls(w, opening.ring, floor, top, faces);
      top_loops.push_back(std::move(e.upper));
      floor_loops.push_back(std::move(e.lower));
    } else {
      RingWallEdges e = write_ring_walls(w, opening.ring, 0, floor, faces);
      bottom_loops.push_back(std::move(e.lower));
      floor_loops.push_back(std::move(e.upper));
    }
    if (opening.kind == OpeningKind::counterbore) {
      if (opening.open_top) {
        RingWallEdges e = write_ring_walls(w, opening.pilot, 0, floor, faces);
        bottom_loops.push_back(std::move(e.lower));
        floor_loops.push_back(std::move(e.upper));
      } else {
        RingWallEdges e = write_ring_walls(w, opening.pilot, floor, top, faces);
        top_loops.push_back(std::move(e.upper));
        floor_loops.push_back(std::move(e.lower));
      }
    }
    faces.push_back(write_planar_face(w, PlanarFaceKind::floor(opening.id, opening.open_top), floor,
                                      floor_loops));
  }

  for (const E10Ring& hole : extra_holes) {
    RingWallEdges e = write_scaled_ring_walls(w, hole.spans, 0, top, faces);
    bottom_loops.push_back(std::move(e.lower));
    top_loops.push_back(std::move(e.upper));
  }

  faces.push_back(write_planar_face(w, PlanarFaceKind::bottom_cap(), 0, bottom_loops));
  faces.push_back(write_planar_face(w, PlanarFaceKind::top_cap(), top, top_loops));
  return write_part_tail(std::move(w), faces);
}

std::string write_plain_prism_step(const StepPrism& prism, std::string_view input_sha256) {
  return write_prism_step(prism, input_sha256, {});
}

}  // namespace hv::step
