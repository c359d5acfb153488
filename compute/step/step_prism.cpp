#include "compute/step/step_prism.hpp"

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

RingWallEdges write_scaled_ring_walls(StepWriter& w, std::span<const RingSpan> ring,
                                      std::int64_t z_low, std::int64_t z_high,
                                      std::vector<std::uint64_t>& faces) {
  const std::size_t n = ring.size();
  std::vector<VerticalEdge> verticals;
  verticals.reserve(n);
  for (const RingSpan& span : ring) {
    verticals.push_back(write_vertical_edge(w, span.start_twice_nm, z_low, z_high));
  }
  RingWallEdges edges;
  edges.lower.reserve(n);
  edges.upper.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const RingSpan& span = ring[i];
    const VerticalEdge& vi = verticals[i];
    const VerticalEdge& vj = verticals[(i + 1) % n];
    const std::uint64_t bottom = write_span_edge(w, span, z_low, vi.lower, vj.lower);
    const std::uint64_t top = write_span_edge(w, span, z_high, vi.upper, vj.upper);
    edges.lower.push_back(bottom);
    edges.upper.push_back(top);
    const LoopEdge loop[] = {{bottom, true}, {vj.edge, true}, {top, false}, {vi.edge, false}};
    const std::uint64_t bound = write_face_bound(w, loop, true);
    std::uint64_t surface = 0;
    bool sense = true;
    if (!span.arc) {
      const profiles::Point2 s{span.start_twice_nm.x / 5000, span.start_twice_nm.y / 5000};
      const profiles::Point2 e{span.end_twice_nm.x / 5000, span.end_twice_nm.y / 5000};
      const std::int64_t dx = e.x - s.x;
      const std::int64_t dy = e.y - s.y;
      const std::uint64_t placement = write_axis_placement(w, s, z_low, {dy, -dx, 0}, {dx, dy, 0});
      surface = w.entity("PLANE('',#{})", placement);
    } else {
      const std::uint64_t placement = write_arc_placement(w, *span.arc, span.start_twice_nm, z_low);
      surface = w.entity("CYLINDRICAL_SURFACE('',#{},{})", placement, MmE10{span.arc->radius_e10});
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
