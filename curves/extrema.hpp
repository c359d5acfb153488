// Orientation and extrema of validated paths, and the exact questions asked of a single arc.
//
// Which way a closed path runs (ring_orientation), how it turns at a vertex (junction_turn),
// where a doubled-grid point lies against it (point_in_path), its exact bounding box
// (path_exact_box), the direction of an edge at its ends, and for an arc: the direction of travel
// at a point (arc_tangent), whether it turns through more than half a turn (arc_is_major) and its
// sweep angle (arc_sweep).
//
// Errors: ring_orientation returns an OrientationError (not_closed, turns_back with the edge);
// point_in_path a LocationError (not_closed, out_of_range). junction_turn answers no_junction
// rather than failing. Paths not built by build_path can break invariants that stop the program
// ("validated edge", "nonempty path", "a nonempty path attains a maximum"). Everything is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "curves/exact.hpp"
#include "curves/path.hpp"

namespace hv::curves {

enum class OrientationErrorKind : std::uint8_t {
  not_closed = 0,  // the path is open; tested before anything else
  turns_back = 1,  // at the end of edge `edge` the path reverses: the outgoing direction is
                   // opposite to the incoming one (a cusp)
};

struct OrientationError {
  OrientationErrorKind code = OrientationErrorKind::not_closed;
  std::size_t edge = 0;  // turns_back only
  friend bool operator==(const OrientationError&, const OrientationError&) = default;
};

// The kind of vertex at the end of an edge.
enum class JunctionTurn : std::uint8_t {
  turns = 0,          // the incoming and outgoing directions are not parallel
  straight = 1,       // parallel, the same way
  reverses = 2,       // parallel, opposite ways
  no_junction = 255,  // not an edge index, or the last edge of an open path
};

// Where a point lies against a closed path.
struct PointLocation {
  enum class Kind : std::uint8_t {
    outside = 0,  // winding number zero
    on_edge = 1,  // on edge `edge` (the first in path order that holds it)
    inside = 2,   // nonzero winding number; `negative` when it is below zero
  };
  Kind kind = Kind::outside;
  std::size_t edge = 0;
  bool negative = false;
  friend bool operator==(const PointLocation&, const PointLocation&) = default;
};

// The failures of a point classification (point_in_path, and locate_in_region of region.hpp).
enum class LocationError : std::uint8_t {
  not_closed = 0,    // the path (a ring that is examined) is open
  out_of_range = 1,  // a coordinate of the point lies outside ±2000000000000 (half nanometres)
};

// Direction of travel along the arc at p, a point on its circle: the radius vector turned a
// quarter turn in the arc's sense, reduced to lowest terms (only its direction is meant).
[[nodiscard]] Pair128 arc_tangent(const ArcEdge& arc, Pair64 p);
[[nodiscard]] Pair128 arc_start_tangent(const ArcEdge& arc);
[[nodiscard]] Pair128 arc_end_tangent(const ArcEdge& arc);

// The direction of an edge at its start or end: end − start for a line, the tangent for an arc.
[[nodiscard]] Pair128 edge_start_direction(const PathEdge& edge);
[[nodiscard]] Pair128 edge_end_direction(const PathEdge& edge);

// The vertex at the end of edge j (leading into edge j + 1, or edge 0 for the last edge of a
// closed path).
[[nodiscard]] JunctionTurn junction_turn(const CurvePath& path, std::size_t j);

// The orientation flag of a closed path: false for counter-clockwise, true for clockwise. Decided
// at the first vertex (in edge order) of greatest x, else by the arc that holds that extreme.
// not_closed for an open path; turns_back at the first reversing vertex.
[[nodiscard]] std::expected<bool, OrientationError> ring_orientation(const CurvePath& path);

// Classifies the point (p.x/2, p.y/2) nm by the winding rule. not_closed for an open path, then
// out_of_range (x first); a path without edges has every point Outside.
[[nodiscard]] std::expected<PointLocation, LocationError> point_in_path(const CurvePath& path,
                                                                        Pair64 doubled_point);

// The exact box of every edge of the path together (arcs through their exact surd extremes).
[[nodiscard]] ExactBox path_exact_box(const CurvePath& path);

// True when the arc turns through more than half a turn; a half circle is not major.
[[nodiscard]] bool arc_is_major(const ArcEdge& arc);

// The angle the arc sweeps from start to end in its own sense, in (0, 2·pi), as a Q384
// enclosure. A magnitude: the sense is the arc's `clockwise`.
[[nodiscard]] ExactInterval arc_sweep(const ArcEdge& arc);

}  // namespace hv::curves
