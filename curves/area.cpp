/*
 * Sums signed ring areas from two kinds of term: rational-plus-pi fractions that stay exact, and
 * interval enclosures for arcs without such a form. arc_measure_terms supplies the enclosures,
 * which prism_arc_run_terms takes by edge index while it chooses the form for each run and folds
 * exact terms in through add_exact_area. The fraction carries the area itself but the residual
 * carries double, so they cannot be added directly.
 */
#include "curves/area.hpp"

#include <cstddef>

#include "curves/path.hpp"
#include "curves/trig.hpp"

namespace hv::curves {
namespace {

// Two edges join one run when both are arcs of the same support: centre, radius and sense.
bool same_support(const PathEdge& a, const PathEdge& b) {
  const ArcEdge* x = a.arc();
  const ArcEdge* y = b.arc();
  if (x == nullptr || y == nullptr) return false;
  return x->center_x == y->center_x && x->center_y == y->center_y &&
         x->denominator == y->denominator && x->radius_sq == y->radius_sq &&
         x->clockwise == y->clockwise;
}

// Operands widen before multiplying, since coordinates near 10^12 give products near 10^24, past
// 64 bits.
i128 point_cross(Pair64 a, Pair64 b) {
  return static_cast<i128>(a[0]) * b[1] - static_cast<i128>(b[0]) * a[1];
}

}  // namespace

AreaTerm reduce_by_gcd3(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
  const mpz_class g = gcd(gcd(a, b), c);
  AreaTerm out{a, b, c};
  // g divides each part, as mpz_divexact requires, and is positive for c != 0, so signs survive.
  for (mpz_class& v : out) mpz_divexact(v.get_mpz_t(), v.get_mpz_t(), g.get_mpz_t());
  return out;
}

void add_exact_area(ExactArea& acc, const AreaTerm& term) {
  const auto& [a2, b2, c2] = term;
  // All three parts are built before acc changes, because each needs the old denominator.
  AreaTerm sum =
      reduce_by_gcd3(acc.rational * c2 + a2 * acc.denominator,
                     acc.pi_coefficient * c2 + b2 * acc.denominator, acc.denominator * c2);
  acc.rational = std::move(sum[0]);
  acc.pi_coefficient = std::move(sum[1]);
  acc.denominator = std::move(sum[2]);
}

ExactInterval angle_interval(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
  ExactInterval value = to_q384(a);
  if (b != 0) {
    const mpz_class magnitude = abs(b);
    const ExactInterval p = interval_mul_bigint(pi_interval(), magnitude);
    value = b > 0 ? interval_add(value, p) : interval_sub(value, p);
  }
  return interval_div_bigint(value, c);
}

EdgeTerms line_measure_terms(const LineEdge& line) {
  const Pair128 d = point_difference(line.end.position_nm, line.start.position_nm);
  const i128 squared = d[0] * d[0] + d[1] * d[1];
  return {interval_sqrt_q384(bigint_from_i128(squared)), {0, 0}};
}

EdgeTerms arc_measure_terms(const ArcEdge& arc) {
  const i128 d = arc.denominator;
  const Pair128 a = centre_vector(arc.start(), d, arc.center());
  const Pair128 b = centre_vector(arc.end(), d, arc.center());
  const mpz_class cross = exact_cross(a, b);
  const mpz_class dot = exact_dot(a, b);
  const ExactInterval theta = atan2_interval(arc, cross, dot);
  const ExactInterval r = interval_div_i128(interval_sqrt_q384(arc.radius_sq), d);
  ExactInterval length = interval_mul_q384(r, theta);
  // radius_sq is (r·d)² and cross also carries d², so one division by d² at the end serves both.
  // About (1/2, 1/2) with d = 2, the points (4, 0) and (-2, -2) give vectors (7, -1) and (-5, -5)
  // and cross -40, which stands for -10.
  ExactInterval s = interval_mul_bigint(theta, arc.radius_sq);
  if (arc.clockwise) s = interval_neg(s);
  const mpz_class chord = shift_left(cross, kQ384Bits);
  const ExactInterval t{s.lo - chord, s.hi - chord};
  const mpz_class dd = bigint_from_i128(d) * bigint_from_i128(d);
  return {std::move(length), interval_div_bigint(t, dd)};
}

void prism_arc_run_terms(ExactArea& acc, std::span<const PathEdge> ring,
                         std::span<const ExactInterval> segments, std::int8_t sign) {
  const std::size_t n = ring.size();
  // Start the walk where a run must begin, so that a run of one support that crosses the end of
  // the index order stays whole. A ring of arcs all on one support starts at 0.
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // For arc, line, arc, arc on one circle, index 0 continues index 3, so the walk starts at 1
    // and takes 2, 3, 0 as one run.
    if (!same_support(ring[(i + n - 1) % n], ring[i])) {
      start = i;
      break;
    }
  }
  i128 polygon = 0;
  std::size_t walked = 0;
  while (walked < n) {
    const std::size_t first = (start + walked) % n;
    std::size_t count = 1;
    // The bound on walked + count stops a full circle from counting its first edge again.
    if (ring[first].is_arc()) {
      while (walked + count < n && same_support(ring[first], ring[(first + count) % n])) ++count;
    }
    const std::size_t last = (first + count - 1) % n;
    walked += count;
    if (const ArcEdge* arc = ring[first].arc()) {
      const Pair64 s = arc->start();
      const Pair64 e = ring[last].end().position_nm;
      if (const std::optional<std::int32_t> k = eighth_turn_sweep(*arc, e)) {
        // The run's whole share with its chord: sign·(theta·r² + c × (E - S)) / 2.
        const mpz_class d = bigint_from_i128(arc->denominator);
        const Pair128 chord = point_difference(e, s);
        const mpz_class centre_cross = exact_cross(arc->center(), chord);
        // The sweep is k·pi/4 and r² is radius_sq/d², hence the common denominator 8·d². A quarter
        // turn of radius 1000 with d = 1 has k = 2 and gives 2·10^6/8 = 250000 times pi.
        add_exact_area(acc, reduce_by_gcd3(4 * sign * d * centre_cross, sign * *k * arc->radius_sq,
                                           8 * d * d));
        // The exact term already covers the run's chords, so its edges must skip the polygon sum.
        continue;
      }
    }
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t i = (first + j) % n;
      polygon += point_cross(ring[i].start().position_nm, ring[i].end().position_nm);
      if (!ring[i].is_arc()) continue;
      // Created on first use, so that an absent residual still means a fully exact area.
      if (!acc.residual) acc.residual = ExactInterval{0, 0};
      ExactInterval& residual = *acc.residual;
      residual =
          sign > 0 ? interval_add(residual, segments[i]) : interval_sub(residual, segments[i]);
    }
  }
  // polygon is twice the signed area: the unit square sums to 2 and adds 1.
  add_exact_area(acc, reduce_by_gcd3(sign * bigint_from_i128(polygon), 0, 2));
}

}  // namespace hv::curves
