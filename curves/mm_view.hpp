// Floating-point millimetre views of validated arcs and paths.
//
// Radius, signed sweep, length and segment area of an arc; a polyline through an arc within a
// chord tolerance; the length of an edge and of a path; the signed area a closed path encloses.
// Lengths are in millimetres (nm / 10^6), areas in square millimetres, angles in radians;
// counter-clockwise is positive. Nothing exact depends on these values. Where an exact area is
// cheap (lines only, or a full circle) path_area returns it exactly and leaves the conversion to
// area_mm2.
//
// Errors: arc_polyline_mm fails with PolylineError (0 zero tolerance, 1 too many segments);
// path_area with AreaError (0 open path, 1 indeterminate). Everything else cannot fail:
// infinities and NaN would only come from degenerate arcs, which validated paths never hold.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <expected>
#include <variant>
#include <vector>

#include "curves/exact.hpp"
#include "curves/path.hpp"

namespace hv::curves {

// The most segments arc_polyline_mm produces.
inline constexpr std::uint64_t kMaxPolylineSegments = 32767;

enum class PolylineError : std::uint8_t {
  zero_tolerance = 0,   // the chord tolerance is 0 nm
  too_many_points = 1,  // the tolerance needs more than 32767 segments
};

enum class AreaError : std::uint8_t {
  not_closed = 0,     // the path is open
  indeterminate = 1,  // the area is too close to zero to be told from rounding error
};

// pi · numerator / denominator nm², exactly: a full circle.
struct CircleArea {
  mpz_class numerator;
  mpz_class denominator;
  friend bool operator==(const CircleArea&, const CircleArea&) = default;
};

// twice_area / 2 nm², exactly: a path of lines only.
struct PolygonArea {
  i128 twice_area = 0;
  friend bool operator==(const PolygonArea&, const PolygonArea&) = default;
};

// An area in mm² from floating-point segment areas.
struct ApproximateArea {
  double area_mm2 = 0;
  friend bool operator==(const ApproximateArea&, const ApproximateArea&) = default;
};

using PathArea = std::variant<CircleArea, PolygonArea, ApproximateArea>;

// sqrt(double(radius_sq)) / (double(D) · 10^6).
[[nodiscard]] double arc_radius_mm(const ArcEdge& arc);

// The signed sweep from start to end in (-2pi, 2pi), positive for a counter-clockwise arc.
[[nodiscard]] double arc_sweep_radians(const ArcEdge& arc);

// The radius times the absolute sweep.
[[nodiscard]] double arc_length_mm(const ArcEdge& arc);

// The signed area between the arc and its chord; below a sweep of 0.1 rad, b - sin(b) comes
// from its series so that small arcs do not cancel.
[[nodiscard]] double arc_segment_area_mm2(const ArcEdge& arc);

// Points in mm from start to end (both exact) whose chords stay within tolerance_nm of the arc.
// zero_tolerance for a zero tolerance, too_many_points above 32767 segments.
[[nodiscard]] std::expected<std::vector<PairF64>, PolylineError> arc_polyline_mm(
    const ArcEdge& arc, std::uint64_t tolerance_nm);

// A line's Euclidean length or an arc's length, in mm.
[[nodiscard]] double edge_length_mm(const PathEdge& edge);

// The compensated sum of the edge lengths in order; 0 for a path without edges.
[[nodiscard]] double path_length_mm(const CurvePath& path);

// The signed enclosed area of a closed path: exact for a full circle and for lines only,
// otherwise the shoelace sum plus the arcs' segment areas. not_closed for an open path,
// indeterminate when the result is within rounding error of zero.
[[nodiscard]] std::expected<PathArea, AreaError> path_area(const CurvePath& path);

// The area in mm².
[[nodiscard]] double area_mm2(const PathArea& area);

}  // namespace hv::curves
