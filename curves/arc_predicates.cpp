#include "curves/arc_predicates.hpp"

#include "curves/path.hpp"

namespace hv::curves {
namespace {

std::int8_t sign_of(const mpz_class& n) { return static_cast<std::int8_t>(sgn(n)); }

std::int8_t sign_of(i128 n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); }

i128 squared_distance(Pair64 p, Pair64 q) {
  const Pair128 d = point_difference(p, q);
  return d[0] * d[0] + d[1] * d[1];
}

}  // namespace

std::int8_t arc_distance_sign(const ArcEdge& arc, Pair64 p, std::int64_t v, bool far) {
  Pair128 ray = centre_vector(p, arc.denominator, arc.center());
  // The farthest point of the circle lies opposite p.
  if (far) ray = pair_neg(ray);
  if (sector_contains_direction(arc, ray)) {
    const mpz_class n = exact_dot(ray, ray);
    const mpz_class vd = bigint_from_i64(v) * bigint_from_i128(arc.denominator);
    const mpz_class a = 4 * (n + arc.radius_sq) - vd * vd;
    return surd_sign(a, far ? 8 : -8, n * arc.radius_sq);
  }
  // Off the sector the extreme distance is attained at an end point; a tie takes the start's.
  const i128 to_start = squared_distance(p, arc.start());
  const i128 to_end = squared_distance(p, arc.end());
  const i128 e =
      far ? (to_end > to_start ? to_end : to_start) : (to_end < to_start ? to_end : to_start);
  const i128 vv = static_cast<i128>(v) * v;
  return sign_of(4 * e - vv);
}

std::int8_t direction_side(const ArcEdge& arc, const BigPair& d, std::int8_t e, Pair64 p) {
  const Pair128 r = centre_vector(p, arc.denominator, arc.center());
  const mpz_class side = d[1] * bigint_from_i128(r[0]) - d[0] * bigint_from_i128(r[1]);
  const std::int8_t s = static_cast<std::int8_t>(sign_of(side) * e);
  return arc.clockwise ? static_cast<std::int8_t>(-s) : s;
}

bool sector_contains_big_direction(const ArcEdge& arc, const BigPair& d, std::int8_t e) {
  const bool after_start = direction_side(arc, d, e, arc.start()) >= 0;
  const bool before_end = direction_side(arc, d, e, arc.end()) <= 0;
  const mpz_class turn =
      oriented_cross(arc.clockwise, centre_vector(arc.start(), arc.denominator, arc.center()),
                     centre_vector(arc.end(), arc.denominator, arc.center()));
  // Up to a half turn the sector is the intersection of two half planes, beyond it their union.
  return turn >= 0 ? (after_start && before_end) : (after_start || before_end);
}

std::int8_t surd_sum_sign(const mpz_class& x, const mpz_class& y, const mpz_class& z,
                          const mpz_class& t, std::int8_t a, std::int8_t b) {
  // L = t + √x and M = b·√z - a·√y; the sum is L + M.
  const std::int8_t g = surd_sign(t, 1, x);
  std::int8_t h = 0;
  if (a == b) {
    h = static_cast<std::int8_t>(a * sgn(z - y));
  } else {
    h = b;
  }
  if (h == 0) return g;
  if (g == 0 || g == h) return g == 0 ? h : g;
  // L and M have opposite signs: L + M has the sign of L times that of L² - M²,
  // m + 2t·√x + 2ab·√(yz).
  const mpz_class m = t * t + x - y - z;
  std::int8_t big_h = surd_sign(m, 2 * t, x);
  const std::int8_t k = static_cast<std::int8_t>(a * b);
  const mpz_class yz = y * z;
  if (yz != 0) {
    if (big_h == 0) {
      big_h = k;
    } else if (big_h != k) {
      big_h =
          static_cast<std::int8_t>(big_h * surd_sign(m * m + 4 * t * t * x - 4 * yz, 4 * m * t, x));
    }
  }
  return static_cast<std::int8_t>(big_h * g);
}

std::int8_t surd_sum_abs_cmp(const mpz_class& x, const mpz_class& y, const mpz_class& z,
                             const mpz_class& w, std::int8_t a, std::int8_t b) {
  const std::int8_t above = surd_sum_sign(x, y, z, -w, a, b);
  if (above >= 0) return above;
  return static_cast<std::int8_t>(-surd_sum_sign(x, y, z, w, a, b));
}

}  // namespace hv::curves
