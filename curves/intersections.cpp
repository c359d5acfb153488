#include "curves/intersections.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "curves/identifier.hpp"
#include "platform/check.hpp"

namespace hv::curves {
namespace {

std::optional<EdgeError> line_error(const EdgeView& e) noexcept {
  const Pair64 s = e.start();
  const Pair64 t = e.end();
  if (any_outside_nm_range(s, t)) return EdgeError::coordinate;
  if (s == t) return EdgeError::same_endpoints;
  return std::nullopt;
}

IntegerBox view_box(const EdgeView& e) noexcept {
  if (const ArcEdge* arc = e.arc()) return arc->bounds;
  return box_of_points(e.start(), e.end());
}

mpz_class big(i128 v) { return bigint_from_i128(v); }
mpz_class big(std::int64_t v) { return bigint_from_i64(v); }

int sign(i128 v) noexcept { return (v > 0) - (v < 0); }

i128 cross128(const Pair128& a, const Pair128& b) noexcept { return a[0] * b[1] - a[1] * b[0]; }

EdgePosition end_position(bool at_start) noexcept {
  return at_start ? EdgePosition::start : EdgePosition::end;
}

// Two lines, decided in 128-bit integers: the differences are within ±2·10^12 and their cross
// products within 8·10^24.
EdgeIntersection line_line(const EdgeView& first, const EdgeView& second) {
  const Pair64 p0 = first.start();
  const Pair64 p1 = first.end();
  const Pair64 q0 = second.start();
  const Pair64 q1 = second.end();
  const Pair128 dp = point_difference(p1, p0);
  const Pair128 dq = point_difference(q1, q0);
  const Pair128 w = point_difference(q0, p0);
  const i128 cross = cross128(dp, dq);
  EdgeIntersection result;
  if (cross != 0) {
    const int s = sign(cross);
    const i128 t = s * cross128(w, dq);
    const i128 u = s * cross128(w, dp);
    const i128 whole = s * cross;
    if (t < 0 || t > whole || u < 0 || u > whole) return result;
    auto place = [whole](i128 v) {
      return v == 0 ? EdgePosition::start
                    : (v == whole ? EdgePosition::end : EdgePosition::interior);
    };
    result.contacts.push_back(Contact{place(t), place(u), false});
    return result;
  }
  if (cross128(dp, w) != 0) return result;
  const std::size_t axis = p0[0] == p1[0] ? 1 : 0;
  const std::int64_t low = std::max(std::min(p0[axis], p1[axis]), std::min(q0[axis], q1[axis]));
  const std::int64_t high = std::min(std::max(p0[axis], p1[axis]), std::max(q0[axis], q1[axis]));
  if (low < high) return EdgeIntersection::overlapping();
  if (low == high) {
    result.contacts.push_back(
        Contact{end_position(low == p0[axis]), end_position(low == q0[axis]), true});
  }
  return result;
}

// The line through a line edge as n·P = c.
std::pair<BigPair, mpz_class> line_equation(const EdgeView& line) {
  const Pair64 s = line.start();
  const Pair64 e = line.end();
  const i128 c = static_cast<i128>(e[0]) * s[1] - static_cast<i128>(s[0]) * e[1];
  return {BigPair{big(static_cast<i128>(s[1]) - e[1]), big(static_cast<i128>(e[0]) - s[0])},
          big(c)};
}

// The floating-point filters below decide only when the gap exceeds 2^-40 of the largest
// magnitude involved, thousands of times their rounding error (a few dozen units of 2^-53 of
// it); when unsure they say nothing and the exact test decides.
constexpr double kFilterMargin = 0x1p-40;

double to_double(const mpz_class& v) { return mpz_get_d(v.get_mpz_t()); }

// Whether the line segment s-e certainly has no point on the arc's circle: it keeps farther from
// the centre than the radius, or both its ends lie nearer. Worked in units of 1/D.
bool line_misses_circle(const ArcEdge& arc, Pair64 s, Pair64 e) {
  const auto d = static_cast<double>(arc.denominator);
  const auto cx = static_cast<double>(arc.center_x);
  const auto cy = static_cast<double>(arc.center_y);
  const double r = std::sqrt(to_double(arc.radius_sq));
  const double sx = d * static_cast<double>(s[0]);
  const double sy = d * static_cast<double>(s[1]);
  const double ex = d * static_cast<double>(e[0]);
  const double ey = d * static_cast<double>(e[1]);
  const double scale = std::max(
      {std::abs(sx), std::abs(sy), std::abs(ex), std::abs(ey), std::abs(cx), std::abs(cy), r});
  const double margin = kFilterMargin * scale;
  const double ax = sx - cx;
  const double ay = sy - cy;
  const double bx = ex - cx;
  const double by = ey - cy;
  const double a = std::hypot(ax, ay);
  const double b = std::hypot(bx, by);
  if (std::max(a, b) < r - margin) return true;
  const double ux = d * static_cast<double>(e[0] - s[0]);
  const double uy = d * static_cast<double>(e[1] - s[1]);
  const double t = -(ax * ux + ay * uy);
  const double length2 = ux * ux + uy * uy;
  double nearest = 0;
  if (t <= 0) {
    nearest = a;
  } else if (t >= length2) {
    nearest = b;
  } else {
    nearest = std::abs(ax * uy - ay * ux) / std::sqrt(length2);
  }
  return nearest > r + margin;
}

// Whether two circles certainly have no common point: each lies outside the other, or one
// inside the other.
bool circles_apart(const ArcEdge& p, const ArcEdge& q) {
  const auto dp = static_cast<double>(p.denominator);
  const auto dq = static_cast<double>(q.denominator);
  const double px = static_cast<double>(p.center_x) / dp;
  const double py = static_cast<double>(p.center_y) / dp;
  const double qx = static_cast<double>(q.center_x) / dq;
  const double qy = static_cast<double>(q.center_y) / dq;
  const double rp = std::sqrt(to_double(p.radius_sq)) / dp;
  const double rq = std::sqrt(to_double(q.radius_sq)) / dq;
  const double scale = std::max({std::abs(px), std::abs(py), std::abs(qx), std::abs(qy), rp, rq});
  const double margin = kFilterMargin * scale;
  const double between = std::hypot(px - qx, py - qy);
  return between > rp + rq + margin || between < std::abs(rp - rq) - margin;
}

// A convex region in floating point that holds an edge: a line's two ends, or for an arc of
// less than half a turn the rectangle over its chord as high as the arc (a little higher).
struct Hull {
  std::array<std::array<double, 2>, 4> points{};
  std::size_t count = 0;
  std::array<double, 2> along{};   // the chord's direction, unit
  std::array<double, 2> across{};  // its normal, unit
  double scale = 0;                // the largest magnitude of a point
};

std::optional<Hull> edge_hull(const EdgeView& edge) {
  const Pair64 s = edge.start();
  const Pair64 e = edge.end();
  const auto sx = static_cast<double>(s[0]);
  const auto sy = static_cast<double>(s[1]);
  const auto ex = static_cast<double>(e[0]);
  const auto ey = static_cast<double>(e[1]);
  const auto dx = static_cast<double>(e[0] - s[0]);
  const auto dy = static_cast<double>(e[1] - s[1]);
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return std::nullopt;
  Hull hull;
  hull.along = {dx / length, dy / length};
  hull.across = {-hull.along[1], hull.along[0]};
  hull.points[0] = {sx, sy};
  hull.points[1] = {ex, ey};
  hull.count = 2;
  hull.scale = std::max({std::abs(sx), std::abs(sy), std::abs(ex), std::abs(ey)});
  const ArcEdge* arc = edge.arc();
  if (arc == nullptr) return hull;
  // Less than half a turn, for certain: the oriented cross product of the radius vectors is
  // positive by more than its rounding error.
  const Pair128 rs = centre_vector(s, arc->denominator, arc->center());
  const Pair128 re = centre_vector(e, arc->denominator, arc->center());
  const std::array<double, 4> r{static_cast<double>(rs[0]), static_cast<double>(rs[1]),
                                static_cast<double>(re[0]), static_cast<double>(re[1])};
  const double cross = (r[0] * r[3] - r[1] * r[2]) * (arc->clockwise ? -1 : 1);
  if (!(cross > 1e-9 * (std::abs(r[0] * r[3]) + std::abs(r[1] * r[2])))) return std::nullopt;
  const double radius =
      std::sqrt(to_double(arc->radius_sq)) / static_cast<double>(arc->denominator);
  const double half = length / 2;
  // The height of the arc over its chord, r - sqrt(r² - c²), written without the cancellation.
  const double height =
      half * half / (radius + std::sqrt(std::max(radius * radius - half * half, 0.0)));
  if (!std::isfinite(height)) return std::nullopt;
  const double lift = height * (1 + 1e-6) + kFilterMargin * hull.scale;
  // A counter-clockwise arc bulges to the right of its chord, a clockwise one to the left.
  const double side = arc->clockwise ? lift : -lift;
  hull.points[2] = {sx + side * hull.across[0], sy + side * hull.across[1]};
  hull.points[3] = {ex + side * hull.across[0], ey + side * hull.across[1]};
  hull.count = 4;
  hull.scale += lift;
  return hull;
}

// Whether the two hulls are certainly apart: on one of their axes their shadows leave a gap
// wider than the rounding error.
bool hulls_apart(const Hull& a, const Hull& b) {
  const double margin = kFilterMargin * (a.scale + b.scale);
  const auto shadow = [](const Hull& h, const std::array<double, 2>& axis) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::size_t i = 0; i < h.count; ++i) {
      const double v = h.points[i][0] * axis[0] + h.points[i][1] * axis[1];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return std::pair{lo, hi};
  };
  for (const auto* axis : {&a.along, &a.across, &b.along, &b.across}) {
    const auto [alo, ahi] = shadow(a, *axis);
    const auto [blo, bhi] = shadow(b, *axis);
    if (blo - ahi > margin || alo - bhi > margin) return true;
  }
  return false;
}

}  // namespace

ContactList::ContactList(std::initializer_list<Contact> contacts) {
  for (const Contact& c : contacts) push_back(c);
}

void ContactList::push_back(const Contact& contact) {
  HV_CHECK(size_ < items_.size(), "at most two contacts");
  items_[size_++] = contact;
}

std::int8_t surd_coordinate_sign(const SurdPoint& p, int axis, std::int64_t v) {
  const mpz_class& rational = axis == 0 ? p.x_rational : p.y_rational;
  const mpz_class& coefficient = axis == 0 ? p.x_coefficient : p.y_coefficient;
  return surd_sign(rational - p.denominator * big(v), coefficient, p.radicand);
}

std::int8_t surd_point_side(const SurdPoint& p, const Pair128& u, Pair64 s) {
  const mpz_class ux = big(u[0]);
  const mpz_class uy = big(u[1]);
  const mpz_class rational =
      ux * p.y_rational - uy * p.x_rational - p.denominator * exact_cross(u, pair_widen(s));
  const mpz_class coefficient = ux * p.y_coefficient - uy * p.x_coefficient;
  return surd_sign(rational, coefficient, p.radicand);
}

std::optional<EdgePosition> position_on_edge(EdgeView edge, const SurdPoint& p) {
  const Pair64 s = edge.start();
  const Pair64 e = edge.end();
  const ArcEdge* arc = edge.arc();
  if (arc == nullptr) {
    // The point lies on the line, so one coordinate places it.
    const int axis = s[0] == e[0] ? 1 : 0;
    const int at_start = surd_coordinate_sign(p, axis, s[axis]);
    const int at_end = surd_coordinate_sign(p, axis, e[axis]);
    const int direction = (e[axis] > s[axis]) - (e[axis] < s[axis]);
    if (at_start * direction < 0 || at_end * direction > 0) return std::nullopt;
    if (at_start == 0) return EdgePosition::start;
    if (at_end == 0) return EdgePosition::end;
    return EdgePosition::interior;
  }
  if (surd_coordinate_sign(p, 0, s[0]) == 0 && surd_coordinate_sign(p, 1, s[1]) == 0) {
    return EdgePosition::start;
  }
  if (surd_coordinate_sign(p, 0, e[0]) == 0 && surd_coordinate_sign(p, 1, e[1]) == 0) {
    return EdgePosition::end;
  }
  const int o = arc->clockwise ? -1 : 1;
  const Pair128 rs = centre_vector(s, arc->denominator, arc->center());
  const Pair128 re = centre_vector(e, arc->denominator, arc->center());
  const int s1 = o * surd_point_side(p, rs, s);
  const int s2 = o * surd_point_side(p, re, e);
  const bool beyond_half = o * cross_sign(rs, re) < 0;
  const bool inside = beyond_half ? (s1 >= 0 || s2 <= 0) : (s1 >= 0 && s2 <= 0);
  if (inside) return EdgePosition::interior;
  return std::nullopt;
}

mpz_class circle_constant(const ArcEdge& arc) {
  const mpz_class sx = big(arc.start()[0]);
  const mpz_class sy = big(arc.start()[1]);
  return 2 * (big(arc.center_x) * sx + big(arc.center_y) * sy) -
         big(arc.denominator) * (sx * sx + sy * sy);
}

ContactList line_circle_contacts(const ArcEdge& arc, const BigPair& n, const mpz_class& c,
                                 EdgeView first, EdgeView second) {
  const mpz_class cx = big(arc.center_x);
  const mpz_class cy = big(arc.center_y);
  const mpz_class d = big(arc.denominator);
  const mpz_class n2 = n[0] * n[0] + n[1] * n[1];
  const mpz_class t0 = c * d - (n[0] * cx + n[1] * cy);
  const mpz_class disc = arc.radius_sq * n2 - t0 * t0;
  ContactList contacts;
  if (sgn(disc) < 0) return contacts;
  const mpz_class denominator = d * n2;
  const mpz_class foot_x = n2 * cx + t0 * n[0];
  const mpz_class foot_y = n2 * cy + t0 * n[1];
  const bool touching = sgn(disc) == 0;
  for (int side : {1, -1}) {
    if (side < 0 && touching) break;
    const SurdPoint p{foot_x, foot_y, side * -n[1], side * n[0], denominator, disc};
    const auto on_first = position_on_edge(first, p);
    if (!on_first) continue;
    const auto on_second = position_on_edge(second, p);
    if (!on_second) continue;
    contacts.push_back(Contact{*on_first, *on_second, touching});
  }
  contacts.sort();
  return contacts;
}

EdgeIntersection same_circle_contacts(const ArcEdge& a, const ArcEdge& b) {
  EdgeIntersection result;
  if (a.radius_sq != b.radius_sq) return result;
  const bool same_way = a.clockwise == b.clockwise;
  if ((same_way && a.start() == b.start() && a.end() == b.end()) ||
      (!same_way && a.start() == b.end() && b.start() == a.end())) {
    return EdgeIntersection::overlapping();
  }
  for (const auto& [outer, point] : {std::pair{&b, a.start()}, std::pair{&b, a.end()},
                                     std::pair{&a, b.start()}, std::pair{&a, b.end()}}) {
    if (arc_point_position(*outer, point) == ArcPointPosition::on_arc) {
      return EdgeIntersection::overlapping();
    }
  }
  if (a.start() == b.start() || a.start() == b.end()) {
    result.contacts.push_back(
        Contact{EdgePosition::start, end_position(a.start() == b.start()), true});
  }
  if (a.end() == b.start() || a.end() == b.end()) {
    result.contacts.push_back(Contact{EdgePosition::end, end_position(a.end() == b.start()), true});
  }
  result.contacts.sort();
  return result;
}

std::expected<EdgeIntersection, EdgeError> intersect_edges(EdgeView first, EdgeView second) {
  for (const EdgeView* e : {&first, &second}) {
    if (e->arc() != nullptr) continue;
    if (const auto error = line_error(*e)) return std::unexpected(*error);
  }
  const IntegerBox a = view_box(first);
  const IntegerBox b = view_box(second);
  if (a.max_x < b.min_x || b.max_x < a.min_x || a.max_y < b.min_y || b.max_y < a.min_y) {
    return EdgeIntersection{};
  }
  const ArcEdge* arc_a = first.arc();
  const ArcEdge* arc_b = second.arc();
  if (arc_a == nullptr && arc_b == nullptr) return line_line(first, second);
  if (const auto ha = edge_hull(first)) {
    if (const auto hb = edge_hull(second); hb && hulls_apart(*ha, *hb)) return EdgeIntersection{};
  }
  if (arc_a == nullptr || arc_b == nullptr) {
    const EdgeView& line = arc_a == nullptr ? first : second;
    const ArcEdge& arc = arc_a != nullptr ? *arc_a : *arc_b;
    if (line_misses_circle(arc, line.start(), line.end())) return EdgeIntersection{};
    const auto [n, c] = line_equation(line);
    return EdgeIntersection{false, line_circle_contacts(arc, n, c, first, second)};
  }
  if (arc_a->center_x == arc_b->center_x && arc_a->center_y == arc_b->center_y &&
      arc_a->denominator == arc_b->denominator) {
    return same_circle_contacts(*arc_a, *arc_b);
  }
  if (circles_apart(*arc_a, *arc_b)) return EdgeIntersection{};
  // Subtracting the two circle equations, each scaled by the other's denominator, leaves the
  // line through their common points.
  const mpz_class da = big(arc_a->denominator);
  const mpz_class db = big(arc_b->denominator);
  const BigPair n{2 * (big(arc_b->center_x) * da - big(arc_a->center_x) * db),
                  2 * (big(arc_b->center_y) * da - big(arc_a->center_y) * db)};
  const mpz_class c = circle_constant(*arc_b) * da - circle_constant(*arc_a) * db;
  return EdgeIntersection{false, line_circle_contacts(*arc_a, n, c, first, second)};
}

namespace {

// 128-bit products and sums that remember whether any of them overflowed.
class CheckedWide {
 public:
  i128 mul(i128 a, i128 b) noexcept {
    i128 r = 0;
    overflow_ = __builtin_mul_overflow(a, b, &r) || overflow_;
    return r;
  }
  i128 add(i128 a, i128 b) noexcept {
    i128 r = 0;
    overflow_ = __builtin_add_overflow(a, b, &r) || overflow_;
    return r;
  }
  i128 sub(i128 a, i128 b) noexcept {
    i128 r = 0;
    overflow_ = __builtin_sub_overflow(a, b, &r) || overflow_;
    return r;
  }
  i128 dot(const Pair128& u, const Pair128& v) noexcept {
    return add(mul(u[0], v[0]), mul(u[1], v[1]));
  }
  i128 cross(const Pair128& u, const Pair128& v) noexcept {
    return sub(mul(u[0], v[1]), mul(u[1], v[0]));
  }
  [[nodiscard]] bool overflow() const noexcept { return overflow_; }

 private:
  bool overflow_ = false;
};

int turn_sign(const ArcEdge& arc) noexcept { return arc.clockwise ? -1 : 1; }

}  // namespace

// Let V be the shared vertex, s = S - V the chord to `before`'s start and e = E - V the chord to
// `after`'s end. On a counter-clockwise circle through V the chord from V to a point X turns
// counter-clockwise, by half the arc, as X moves on from V; every such chord lies on the centre's
// side of the tangent at V, so any two differ by less than a half turn. Hence a point X != V of
// the circle lies on an arc that ends at V and starts at S exactly when cross(s, X - V) >= 0, and
// on an arc that starts at V and ends at E exactly when cross(X - V, e) >= 0; a clockwise arc
// flips both signs. With p = D·(V - C) for a circle's centre C and denominator D:
//
// - A line from V along u meets the circle again at W = V + t·u, t = -2·(p·u) / (D·|u|²); W is a
//   point of the line edge other than V exactly when 0 < t <= 1, and the chord to it runs along u.
//   Whichever edge the line is, the test on the arc is then the sign of cross(s, e).
// - Two circles with different centres C1, C2 meet again at the mirror image W of V in the line
//   of centres: W = V exactly when V, C1, C2 are collinear (they touch at V); otherwise, with
//   a = C1 - V and b = C2 - V, the chord W - V points along -sign(a × b)·rot90(b - a), so that
//   cross(s, W - V) has the sign of -sign(a × b)·(s·(b - a)) and cross(W - V, e) the sign of
//   sign(a × b)·(e·(b - a)). Scaled by D1·D2 > 0, b - a is D2·p1 - D1·p2.
NeighbourMeeting neighbour_meeting(EdgeView before, EdgeView after) {
  const Pair64 v = before.end();
  HV_CHECK(v == after.start(), "consecutive edges");
  const ArcEdge* first = before.arc();
  const ArcEdge* second = after.arc();
  if (first == nullptr && second == nullptr) return NeighbourMeeting::undecided;
  const Pair128 s = point_difference(before.start(), v);
  const Pair128 e = point_difference(after.end(), v);
  const auto verdict = [](bool on_before, bool on_after) {
    return on_before && on_after ? NeighbourMeeting::elsewhere : NeighbourMeeting::shared_only;
  };
  CheckedWide w;
  if (first == nullptr || second == nullptr) {
    const ArcEdge& arc = first != nullptr ? *first : *second;
    const Pair128& along = first != nullptr ? e : s;
    const Pair128 p = centre_vector(v, arc.denominator, arc.center());
    const i128 projection = w.dot(p, along);
    const i128 reach = w.mul(arc.denominator, w.dot(along, along));
    const i128 twice = w.mul(-2, projection);
    if (w.overflow()) return NeighbourMeeting::undecided;
    if (projection >= 0 || twice > reach) return NeighbourMeeting::shared_only;
    // The chords are differences of in-range points, so their cross product fits.
    return verdict(turn_sign(arc) * sign(cross128(s, e)) >= 0, true);
  }
  if (first->center() == second->center() && first->denominator == second->denominator) {
    return NeighbourMeeting::undecided;
  }
  const Pair128 p1 = centre_vector(v, first->denominator, first->center());
  const Pair128 p2 = centre_vector(v, second->denominator, second->center());
  const i128 k = w.cross(p1, p2);
  const i128 along_s =
      w.sub(w.mul(second->denominator, w.dot(s, p1)), w.mul(first->denominator, w.dot(s, p2)));
  const i128 along_e =
      w.sub(w.mul(second->denominator, w.dot(e, p1)), w.mul(first->denominator, w.dot(e, p2)));
  if (w.overflow()) return NeighbourMeeting::undecided;
  if (k == 0) return NeighbourMeeting::shared_only;
  const int side = sign(k);
  return verdict(turn_sign(*first) * -side * sign(along_s) >= 0,
                 turn_sign(*second) * side * sign(along_e) >= 0);
}

WindingStep edge_winding(EdgeView edge, Pair64 doubled_point) {
  const i128 x = doubled_point[0];
  const i128 y = doubled_point[1];
  const ArcEdge* arc = edge.arc();
  if (arc == nullptr) HV_CHECK(!line_error(edge), "validated path");
  const IntegerBox box = view_box(edge);
  if (2 * static_cast<i128>(box.max_x) < x || y < 2 * static_cast<i128>(box.min_y) ||
      2 * static_cast<i128>(box.max_y) < y) {
    return WindingStep{};
  }

  if (arc == nullptr) {
    const i128 x0 = edge.start()[0];
    const i128 y0 = edge.start()[1];
    const i128 x1 = edge.end()[0];
    const i128 y1 = edge.end()[1];
    const i128 cross = (x1 - x0) * (y - 2 * y0) - (x - 2 * x0) * (y1 - y0);
    if (cross == 0 && x >= 2 * static_cast<i128>(box.min_x)) return WindingStep{false, 0};
    if (2 * y0 <= y && y < 2 * y1 && cross > 0) return WindingStep{true, 1};
    if (2 * y1 <= y && y < 2 * y0 && cross < 0) return WindingStep{true, -1};
    return WindingStep{};
  }

  const mpz_class d = big(arc->denominator);
  const mpz_class cx2 = 2 * big(arc->center_x);
  const mpz_class dy = d * big(y);
  const mpz_class height = dy - 2 * big(arc->center_y);
  const mpz_class disc = 4 * arc->radius_sq - height * height;
  if (sgn(disc) < 0) return WindingStep{};
  // x± = (2·C.x ± √disc) / (2·D); `offset` ± √disc is 2·D times x± minus the point's x.
  const mpz_class denominator = 2 * d;
  const mpz_class offset = cx2 - d * big(x);
  const mpz_class one = 1;
  const mpz_class minus_one = -1;
  const mpz_class zero = 0;
  const SurdPoint plus{cx2, dy, one, zero, denominator, disc};
  const SurdPoint minus{cx2, dy, minus_one, zero, denominator, disc};
  const bool ccw = !arc->clockwise;

  const int plus_side = surd_sign(offset, one, disc);
  std::optional<EdgePosition> counted;
  int counted_side = 0;
  int upward = 1;
  if (plus_side >= 0) counted = position_on_edge(edge, plus);
  if (counted) {
    counted_side = plus_side;
  } else {
    counted_side = surd_sign(offset, minus_one, disc);
    if (counted_side < 0) return WindingStep{};
    counted = position_on_edge(edge, minus);
    if (!counted) return WindingStep{};
    upward = -1;
  }
  if (counted_side == 0) return WindingStep{false, 0};

  if (sgn(disc) == 0) {
    // The ray touches the circle: below the centre an arc starting there leaves upward and one
    // ending there arrives downward; above it nothing counts.
    const int step = sgn(height) < 0 ? 1 - static_cast<int>(*counted) : 0;
    return WindingStep{true, step};
  }

  // Right of the centre a counter-clockwise arc moves upward. At its start a piece counts only
  // going up, at its end only coming down.
  auto counted_step = [](int v, EdgePosition at) {
    if (at == EdgePosition::start && v < 0) return 0;
    if (at == EdgePosition::end && v > 0) return 0;
    return v;
  };
  int total = counted_step(ccw ? upward : -upward, *counted);
  if (upward > 0) {
    const int minus_side = surd_sign(offset, minus_one, disc);
    if (minus_side >= 0) {
      if (const auto at = position_on_edge(edge, minus)) {
        if (minus_side == 0) return WindingStep{false, 0};
        total += counted_step(ccw ? -1 : 1, *at);
      }
    }
  }
  return WindingStep{true, total};
}

}  // namespace hv::curves
