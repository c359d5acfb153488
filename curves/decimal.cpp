/*
 * Turns exact rationals and square roots into rounded integers or [lo, hi] brackets, using integer
 * arithmetic throughout. Arc values are put over one common denominator and divided only at the
 * end, so each is rounded once. The surd brackets come from surd_scaled_bounds, and the
 * half-nanometre helpers read lo == hi as proof that a value is exact.
 */
#include "curves/decimal.hpp"

#include "curves/bigint.hpp"
#include "curves/identifier.hpp"

namespace hv::curves {
namespace {

const mpz_class kE4 = 10000;
const mpz_class kNmLimitBig = bigint_from_i64(kNmLimit);

}  // namespace

std::optional<std::int64_t> round_e4(const mpz_class& x, const mpz_class& d) {
  const mpz_class magnitude = abs(x);
  // Rounding the magnitude sends halves away from zero on both sides: x = -1, d = 20000 is -0.5,
  // (10000 + 10000) / 20000 gives 1, and the sign makes it -1.
  mpz_class q = (magnitude * kE4 + d / 2) / d;
  if (sgn(x) < 0) q = -q;
  return bigint_to_i64(q);
}

bool axis_direction_on_arc(const ArcEdge& arc, int axis, i128 component) {
  Pair128 direction{0, 0};
  direction[static_cast<std::size_t>(axis)] = component;
  return sector_contains_direction(arc, direction);
}

std::array<bool, 2> axis_pair_extremes(const ArcEdge& arc, int axis) {
  return {axis_direction_on_arc(arc, axis, -1), axis_direction_on_arc(arc, axis, 1)};
}

std::array<bool, 4> axis_extremes(const ArcEdge& arc) {
  const std::array<bool, 2> x = axis_pair_extremes(arc, 0);
  const std::array<bool, 2> y = axis_pair_extremes(arc, 1);
  return {x[0], x[1], y[0], y[1]};
}

std::expected<ArcDecimals, std::string> decimal_span_values(const ResolvedSection& section) {
  const mpz_class k = bigint_from_i64(section.scale);
  ArcDecimals out;
  for (const CurvePath& ring : section.region.rings) {
    for (const PathEdge& edge : ring.edges) {
      const ArcEdge* arc = edge.arc();
      if (arc == nullptr) continue;
      const auto failed = [&] { return std::unexpected(arc->name()); };
      const mpz_class den = bigint_from_i128(arc->denominator);
      const mpz_class m = den * k;
      const mpz_class bound = m * kNmLimitBig;
      // The radius is sqrt(radius_sq) / m nm, so comparing squares tests the limit without a root.
      if (arc->radius_sq > bound * bound) return failed();

      ArcDecimal rec;
      const i128 numerators[2] = {arc->center_x, arc->center_y};
      std::int64_t* fields[2] = {&rec.center_x_e4, &rec.center_y_e4};
      for (std::size_t i = 0; i < 2; ++i) {
        // The offset is in grid units and the centre is over den, hence the factor. Centre 5, den
        // 2, offset 10 and scale 4 give d = 25, m = 8: 3.125 nm, stored as 31250.
        const mpz_class d =
            bigint_from_i128(numerators[i]) + bigint_from_i64(section.offset[i]) * den;
        if (abs(d) > bound) return failed();
        if ((d * kE4) % m != 0) rec.inexact = true;
        const auto rounded = round_e4(d, m);
        if (!rounded) return failed();
        *fields[i] = *rounded;
      }

      // s = floor(20000·sqrt(B)); (s + m) / 2m is 10000·r rounded, halves up.
      const mpz_class s = isqrt(400000000 * arc->radius_sq);
      // Flooring the root first cannot change the result, since m is an integer. For radius_sq = 2
      // and m = 1, s = 28284 and the quotient is 14142.
      const auto radius_e4 = bigint_to_i64((s + m) / (2 * m));
      if (!radius_e4) return failed();
      rec.radius_e4 = *radius_e4;
      const mpz_class back = *radius_e4 * m;
      if (back * back != 100000000 * arc->radius_sq) rec.inexact = true;
      // Taken from s, not from radius_e4, which may have been rounded up: 1.99996 nm gives
      // radius_e4 20000 but radius_nm 1.
      const auto radius_nm = bigint_to_i64(s / (20000 * m));
      if (!radius_nm) return failed();
      rec.radius_nm = *radius_nm;

      rec.extremes = axis_extremes(*arc);
      // If two arcs share a wall name, the later one replaces the earlier.
      out.insert_or_assign(arc->name(), rec);
    }
  }
  return out;
}

ExactInterval decimal_sqrt(const ArcEdge& arc, std::uint8_t digits) {
  const mpz_class p = pow10(digits);
  const mpz_class t = arc.radius_sq * p * p;
  const mpz_class den = bigint_from_i128(arc.denominator);
  const mpz_class lo = isqrt(t) / den;
  const mpz_class back = lo * den;
  // Squaring back catches a remainder from either the root or the division.
  return {lo, back * back == t ? lo : mpz_class(lo + 1)};
}

ExactInterval surd_scaled_bounds(const SurdValue& v, const mpz_class& num, const mpz_class& den) {
  const mpz_class kn = v.coefficient * num;
  const mpz_class r = kn * kn * v.radicand;
  const mpz_class s = isqrt(r);
  const bool root_exact = s * s == r;
  // f = floor(k·num·sqrt(q)).
  mpz_class f = s;
  // The floor of a negative inexact root lies one further down: for -sqrt(200), s = 14 and f =
  // -15.
  if (sgn(kn) < 0) f = root_exact ? mpz_class(-s) : mpz_class(-(s + 1));
  const mpz_class n = v.rational * num + f;
  const mpz_class d = v.denominator * den;
  mpz_class lo = n / d;  // truncated toward zero
  const bool division_exact = n % d == 0;
  if (!division_exact && sgn(n) < 0) lo -= 1;
  return {lo, root_exact && division_exact ? lo : mpz_class(lo + 1)};
}

ExactInterval decimal_scale(const SurdValue& v, std::uint8_t digits) {
  return surd_scaled_bounds(v, pow10(digits), 1000000);
}

std::optional<std::int64_t> surd_twice_integer(const SurdValue& v) {
  const ExactInterval b = surd_scaled_bounds(v, 2, 1);
  // The bracket is 0 or 1 wide, so 3/2 gives [3, 3] and is accepted, while sqrt(2) gives [2, 3]
  // and is not.
  if (b.lo != b.hi) return std::nullopt;
  return bigint_to_i64(b.lo);
}

std::optional<std::array<std::int64_t, 4>> band_end_half_units(const BandEnd& end) {
  const SurdValue* values[4] = {&end.outer[0], &end.outer[1], &end.inner[0], &end.inner[1]};
  std::array<std::int64_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto twice = surd_twice_integer(*values[i]);
    if (!twice) return std::nullopt;
    out[i] = *twice;
  }
  return out;
}

Ordering surd_cmp_twice(const SurdValue& v, std::int64_t a) {
  // Multiplying 2·v - a by the positive denominator keeps its sign and avoids a division.
  return static_cast<Ordering>(surd_sign(2 * v.rational - bigint_from_i64(a) * v.denominator,
                                         2 * v.coefficient, v.radicand));
}

}  // namespace hv::curves
