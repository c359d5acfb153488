/*
 * Derives directions, turns, orientation, point location and bounding boxes of paths made of line
 * and arc edges, using exact integers and surds throughout. Directions at edge ends feed the
 * junction test, which in turn lets the orientation code reject paths that double back before it
 * looks at the rightmost point. The other queries combine per-edge results over the path. Only the
 * direction of a returned vector has meaning, not its length.
 */
#include "curves/extrema.hpp"

#include <algorithm>
#include <utility>

#include "curves/identifier.hpp"
#include "curves/internal/int128.hpp"
#include "curves/intersections.hpp"
#include "curves/trig.hpp"
#include "platform/check.hpp"

namespace hv::curves {
// Takes the radius vector from centre to p, scaled by the denominator, and turns it a quarter turn
// in the direction of travel. A reduced vector (3, 4) gives (-4, 3) counterclockwise and (4, -3)
// clockwise.
Pair128 arc_tangent(const ArcEdge& arc, Pair64 p) {
  const Pair128 w = centre_vector(p, arc.denominator, arc.center());
  const auto g =
      static_cast<i128>(internal::gcd_u128(internal::magnitude(w[0]), internal::magnitude(w[1])));
  // The gcd is zero only if p is the centre; the divisions below need it nonzero.
  HV_CHECK(g != 0, "validated edge");
  const i128 x = w[0] / g;
  const i128 y = w[1] / g;
  return arc.clockwise ? Pair128{y, -x} : Pair128{-y, x};
}

Pair128 arc_start_tangent(const ArcEdge& arc) { return arc_tangent(arc, arc.start()); }

Pair128 arc_end_tangent(const ArcEdge& arc) { return arc_tangent(arc, arc.end()); }

Pair128 edge_start_direction(const PathEdge& edge) {
  if (const ArcEdge* arc = edge.arc()) return arc_start_tangent(*arc);
  return point_difference(edge.end().position_nm, edge.start().position_nm);
}

Pair128 edge_end_direction(const PathEdge& edge) {
  if (const ArcEdge* arc = edge.arc()) return arc_end_tangent(*arc);
  return point_difference(edge.end().position_nm, edge.start().position_nm);
}

// Junction j joins the end of edge j to the start of the next. The last one exists only in a
// closed path, where it wraps to edge 0.
JunctionTurn junction_turn(const CurvePath& path, std::size_t j) {
  const std::size_t n = path.edges.size();
  if (j >= n) return JunctionTurn::no_junction;
  std::size_t k = j + 1;
  if (k == n) {
    if (!path.closed) return JunctionTurn::no_junction;
    k = 0;
  }
  const Pair128 a = edge_end_direction(path.edges[j]);
  const Pair128 b = edge_start_direction(path.edges[k]);
  if (exact_cross(a, b) != 0) return JunctionTurn::turns;
  // The vectors are parallel here, so the dot product's sign separates going on from doubling
  // back.
  return exact_dot(a, b) > 0 ? JunctionTurn::straight : JunctionTurn::reverses;
}

namespace {

// The arc's greatest x exactly, as arc_exact_box gives it.
ExactCoord arc_max_x(const ArcEdge& arc) {
  // If the arc passes the +x direction from its centre, the maximum is centre plus radius;
  // otherwise it lies at an end point.
  if (sector_contains_direction(arc, Pair128{1, 0})) {
    return ExactCoord{arc.radius_sq, arc.center_x, arc.denominator, 1};
  }
  return nm_coord(std::max(arc.start()[0], arc.end()[0]));
}

// The path's greatest x, the max_x of path_exact_box: the greatest end point's x, unless an arc
// goes beyond it, which only an arc whose integer bounds reach past it can.
ExactCoord path_max_x(const CurvePath& path) {
  HV_CHECK(!path.edges.empty(), "nonempty path");
  std::int64_t ends = path.edges[0].start().position_nm[0];
  for (const PathEdge& edge : path.edges) {
    ends = std::max({ends, edge.start().position_nm[0], edge.end().position_nm[0]});
  }
  ExactCoord m = nm_coord(ends);
  for (const PathEdge& edge : path.edges) {
    const ArcEdge* arc = edge.arc();
    if (arc == nullptr || arc->bounds.max_x <= ends) continue;
    ExactCoord v = arc_max_x(*arc);
    if (exact_cmp(v, m) == Ordering::greater) m = std::move(v);
  }
  return m;
}

}  // namespace

// Returns true for clockwise, judged at the rightmost point, which relies on the ring not crossing
// itself.
std::expected<bool, OrientationError> ring_orientation(const CurvePath& path) {
  if (!path.closed) return std::unexpected(OrientationError{OrientationErrorKind::not_closed, 0});
  const std::size_t n = path.edges.size();
  // Reversals go first, since their zero cross product would later pass for a straight vertex.
  for (std::size_t j = 0; j < n; ++j) {
    if (junction_turn(path, j) == JunctionTurn::reverses) {
      return std::unexpected(OrientationError{OrientationErrorKind::turns_back, j});
    }
  }
  const ExactCoord m = path_max_x(path);
  for (std::size_t k = 0; k < n; ++k) {
    if (cmp_doubled(m, 2 * path.edges[k].start().position_nm[0]) != Ordering::equal) continue;
    // Adding n before subtracting keeps the unsigned index from wrapping at k = 0.
    const Pair128 a = edge_end_direction(path.edges[(k + n - 1) % n]);
    const Pair128 b = edge_start_direction(path.edges[k]);
    const int c = cross_sign(a, b);
    // A right turn at the rightmost vertex means clockwise.
    if (c != 0) return c < 0;
    // Straight through the rightmost vertex: the path runs vertically there, and going down
    // means clockwise.
    return b[1] <= 0;
  }
  // No vertex reaches the maximum, so it lies inside an arc, whose own direction is the ring's.
  for (const PathEdge& edge : path.edges) {
    const ArcEdge* arc = edge.arc();
    if (arc != nullptr && cmp_doubled(m, 2 * arc->bounds.max_x) != Ordering::greater &&
        exact_eq(arc_max_x(*arc), m)) {
      return arc->clockwise;
    }
  }
  HV_CHECK(false, "a nonempty path attains a maximum");
  return false;
}

// Sums the edges' winding contributions; a nonzero total means inside, a negative one sets the
// final flag. Touching an edge ends the search with that edge's index.
std::expected<PointLocation, LocationError> point_in_path(const CurvePath& path,
                                                          Pair64 doubled_point) {
  if (!path.closed) return std::unexpected(LocationError::not_closed);
  if (any_outside_doubled_range(doubled_point)) return std::unexpected(LocationError::out_of_range);
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < path.edges.size(); ++i) {
    const WindingStep step = edge_winding(EdgeView(path.edges[i]), doubled_point);
    if (!step.off_edge) return PointLocation{PointLocation::Kind::on_edge, i, false};
    sum += step.contribution;
  }
  if (sum == 0) return PointLocation{};
  return PointLocation{PointLocation::Kind::inside, 0, sum < 0};
}

ExactBox path_exact_box(const CurvePath& path) {
  HV_CHECK(!path.edges.empty(), "nonempty path");
  auto first = edge_box(EdgeView(path.edges[0]));
  HV_CHECK(first.has_value(), "validated edge");
  ExactBox box = std::move(*first);
  for (std::size_t i = 1; i < path.edges.size(); ++i) {
    auto next = edge_box(EdgeView(path.edges[i]));
    HV_CHECK(next.has_value(), "validated edge");
    box = box_union(std::move(box), *next);
  }
  return box;
}

// For a counterclockwise arc a negative cross product means more than half a turn: (1, 0) to (0,
// -1) gives -1. An exact half turn is not major.
bool arc_is_major(const ArcEdge& arc) {
  const Pair128 s = centre_vector(arc.start(), arc.denominator, arc.center());
  const Pair128 e = centre_vector(arc.end(), arc.denominator, arc.center());
  return (arc.clockwise ? -1 : 1) * cross_sign(s, e) < 0;
}

// Cross and dot share the factor |s|·|e|, which cancels in the angle, so nothing is normalised.
ExactInterval arc_sweep(const ArcEdge& arc) {
  const Pair128 s = centre_vector(arc.start(), arc.denominator, arc.center());
  const Pair128 e = centre_vector(arc.end(), arc.denominator, arc.center());
  return atan2_interval(arc, exact_cross(s, e), exact_dot(s, e));
}

}  // namespace hv::curves
