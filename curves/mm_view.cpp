/*
 * Turns exact arcs and paths into millimetre values in floating point: radius, sweep, length,
 * polyline and area. Signs and case choices come from exact integers where possible, and
 * conversion to double comes late. The signed sweep feeds the arc's length, segment area and
 * polyline, while path_area keeps circles and polygons exact and sums in floating point only for
 * other paths with arcs.
 */
#include "curves/mm_view.hpp"

#include <cmath>
#include <limits>

#include "curves/bigint.hpp"

namespace hv::curves {
namespace {

constexpr double kNmPerMm = 1000000.0;
constexpr double kNm2PerMm2x2 = 2000000000000.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

double to_double(i128 v) { return bigint_to_double(bigint_from_i128(v)); }

// One step of Neumaier's compensated sum: the rounding error of s + c.
double neumaier_error(double s, double c, double t) {
  // Subtracting the larger operand first recovers what rounding dropped: for s = 1, c = 2^-60 and
  // t = 1 it gives 2^-60. Reassociating the terms would lose it.
  return std::fabs(s) >= std::fabs(c) ? (s - t) + c : (c - t) + s;
}

struct NeumaierSum {
  double sum = 0;
  // Kept apart from sum; the total is sum + comp.
  double comp = 0;
  void add(double c) {
    const double t = sum + c;
    comp += neumaier_error(sum, c, t);
    sum = t;
  }
};

// NaN-ignoring lower bound of 1, then a saturating conversion: no NaN or out-of-range double is
// ever converted to an integer.
std::uint64_t segment_count(double n) {
  n = std::fmax(n, 1.0);
  // 2^64, the first double too large for the result type. Its maximum, 2^64 - 1, has no exact
  // double to compare with.
  constexpr double kTwo64 = 18446744073709551616.0;
  if (n >= kTwo64) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(n);
}

}  // namespace

double arc_radius_mm(const ArcEdge& arc) {
  // The stored square is scaled by the squared denominator: a radius of 5 nm over denominator 2 is
  // stored as 100, and 10 / 2 gives 5 back.
  return std::sqrt(bigint_to_double(arc.radius_sq)) / (to_double(arc.denominator) * kNmPerMm);
}

double arc_sweep_radians(const ArcEdge& arc) {
  const Pair128 s = centre_vector(arc.start(), arc.denominator, arc.center());
  const Pair128 e = centre_vector(arc.end(), arc.denominator, arc.center());
  const double c = bigint_to_double(exact_cross(s, e));
  const double d = bigint_to_double(exact_dot(s, e));
  // The short angle, from 0 to pi; the common scale of both products cancels. For a clockwise arc
  // from (5, 0) to (0, 5) it is pi/2, becomes 3pi/2 below, and is returned negative.
  double a = std::atan2(std::fabs(c), d);
  // The arc turns away from the short way round: it is the long arc.
  if (sgn(oriented_cross(arc.clockwise, s, e)) < 0) a = kTwoPi - a;
  return arc.clockwise ? -a : a;
}

double arc_length_mm(const ArcEdge& arc) {
  return arc_radius_mm(arc) * std::fabs(arc_sweep_radians(arc));
}

double arc_segment_area_mm2(const ArcEdge& arc) {
  const double b = arc_sweep_radians(arc);
  double f;
  // For small angles b and sin(b) nearly cancel and their difference loses digits, so the series
  // starting b³/6 is used instead.
  if (std::fabs(b) < 0.1) {
    const double c = b * b;
    f = b * c *
        (1.0 / 6.0 -
         c * (1.0 / 120.0 - c * (1.0 / 5040.0 - c * (1.0 / 362880.0 - c / 39916800.0))));
  } else {
    f = b - std::sin(b);
  }
  const double r = arc_radius_mm(arc);
  return f * (r * r) * 0.5;
}

std::expected<std::vector<PairF64>, PolylineError> arc_polyline_mm(const ArcEdge& arc,
                                                                   std::uint64_t tolerance_nm) {
  if (tolerance_nm == 0) return std::unexpected(PolylineError::zero_tolerance);
  const double b = arc_sweep_radians(arc);
  const double r_nm = arc_radius_mm(arc) * kNmPerMm;
  const double q = std::fmin(static_cast<double>(tolerance_nm) / r_nm, 1.0);
  // A chord spanning this angle departs from the arc by 2r·sin²(step/4), which equals the
  // tolerance. With q = 0.5 the step is 2pi/3, so a half circle takes two segments. Capping q at 1
  // limits a step to pi.
  const double step = 4.0 * std::asin(std::sqrt(q * 0.5));
  const std::uint64_t count = segment_count(std::ceil(std::fabs(b) / step));
  // Must precede the reserve, which allocates count + 1 points.
  if (count > kMaxPolylineSegments) return std::unexpected(PolylineError::too_many_points);

  // Each half of the polyline is turned out from its own end, so both ends come out exact.
  const double den = to_double(arc.denominator);
  const auto radius_vector = [&](Pair64 p) {
    const Pair128 v = centre_vector(p, arc.denominator, arc.center());
    return PairF64{to_double(v[0]) / den, to_double(v[1]) / den};
  };
  const Pair64 start = arc.start();
  const Pair64 end = arc.end();
  const PairF64 vs = radius_vector(start);
  const PairF64 ve = radius_vector(end);
  const double n = static_cast<double>(count);

  std::vector<PairF64> points;
  points.reserve(count + 1);
  for (std::uint64_t i = 0; i <= count; ++i) {
    // With count 3, points 0 and 1 turn from the start and 2 and 3 from the end.
    const bool from_start = 2 * i <= count;
    const Pair64 p = from_start ? start : end;
    const PairF64& v = from_start ? vs : ve;
    const double k = static_cast<double>(from_start ? i : count - i);
    const double angle = from_start ? k * b / n : k * (-b) / n;
    const double s = std::sin(angle);
    const double h = std::sin(angle / 2.0);
    // This is cos(angle) - 1 without cancellation. At angle 0 the offset vanishes and leaves the
    // endpoint itself.
    const double m = -2.0 * (h * h);
    points.push_back({(m * v[0] - s * v[1] + static_cast<double>(p[0])) / kNmPerMm,
                      (m * v[1] + s * v[0] + static_cast<double>(p[1])) / kNmPerMm});
  }
  return points;
}

double edge_length_mm(const PathEdge& edge) {
  if (const ArcEdge* arc = edge.arc()) return arc_length_mm(*arc);
  const Pair128 d = point_difference(edge.end().position_nm, edge.start().position_nm);
  return std::hypot(to_double(d[0]), to_double(d[1])) / kNmPerMm;
}

double path_length_mm(const CurvePath& path) {
  NeumaierSum total;
  for (const PathEdge& edge : path.edges) total.add(edge_length_mm(edge));
  return total.sum + total.comp;
}

std::expected<PathArea, AreaError> path_area(const CurvePath& path) {
  if (!path.closed) return std::unexpected(AreaError::not_closed);

  if (!path.edges.empty() && path.edges.front().is_arc()) {
    const ArcEdge& first = *path.edges.front().arc();
    bool circle = true;
    for (const PathEdge& edge : path.edges) {
      const ArcEdge* a = edge.arc();
      if (a == nullptr || a->denominator != first.denominator || a->center_x != first.center_x ||
          a->center_y != first.center_y || a->radius_sq != first.radius_sq ||
          a->clockwise != first.clockwise) {
        circle = false;
        break;
      }
    }
    if (circle) {
      // The circle's area without pi is radius_sq over the squared denominator, negative when
      // clockwise.
      const mpz_class d = bigint_from_i128(first.denominator);
      return CircleArea{first.clockwise ? mpz_class(-first.radius_sq) : first.radius_sq, d * d};
    }
  }

  // Within ±10^12 and 512 edges the shoelace sum stays far inside 128 bits.
  i128 twice_area = 0;
  NeumaierSum segments;
  double magnitude = 0;
  bool any_arc = false;
  for (const PathEdge& edge : path.edges) {
    const Pair64 s = edge.start().position_nm;
    const Pair64 e = edge.end().position_nm;
    // Widened before multiplying, since 10^12 · 10^12 overflows 64 bits. This sums the polygon of
    // chords; arcs add their segments separately.
    twice_area += static_cast<i128>(s[0]) * e[1] - static_cast<i128>(e[0]) * s[1];
    if (const ArcEdge* arc = edge.arc()) {
      any_arc = true;
      const double m = arc_segment_area_mm2(*arc);
      segments.add(m);
      magnitude += std::fabs(m);
    }
  }
  if (!any_arc) return PolygonArea{twice_area};

  const double p = to_double(twice_area) / kNm2PerMm2x2;
  const double sp = segments.sum + p;
  const double g = segments.comp + neumaier_error(segments.sum, p, sp) + sp;
  // Refuses a result that cancellation has made tiny beside its terms: with terms totalling 1 mm²,
  // an area of 2^-42 mm² or less is indeterminate. Equality counts, so zero is refused too.
  if ((std::fabs(p) + magnitude) * 0x1p-42 >= std::fabs(g)) {
    return std::unexpected(AreaError::indeterminate);
  }
  return ApproximateArea{g};
}

double area_mm2(const PathArea& area) {
  if (const auto* polygon = std::get_if<PolygonArea>(&area)) {
    return to_double(polygon->twice_area) / kNm2PerMm2x2;
  }
  if (const auto* approx = std::get_if<ApproximateArea>(&area)) return approx->area_mm2;
  const auto& circle = std::get<CircleArea>(area);
  // Pi enters only here, along with the 10^12 square nanometres in a square millimetre.
  return bigint_to_double(circle.numerator) * kPi /
         (bigint_to_double(circle.denominator) * 1000000000000.0);
}

}  // namespace hv::curves
