/*
 * Implements outward-rounded interval arithmetic on big integers and exact comparison of
 * coordinates that may hold one square root each. Box operations rest on exact_cmp, which settles
 * each comparison through surd_sign, first by signs and then by squares. The vector sign tests
 * follow the same pattern through product_sum_sign, using fixed-width integers instead of big
 * ones. The functions keep no state between calls, and results depend on their arguments alone.
 */
#include "curves/exact.hpp"

#include <utility>

#include "curves/identifier.hpp"

namespace hv::curves {
namespace {

// A 32-bit argument converts equally well to either overload and would be ambiguous, which is why
// the i32 functions widen to 64 bits before calling.
mpz_class big(std::int64_t v) { return bigint_from_i64(v); }
mpz_class big(i128 v) { return bigint_from_i128(v); }

Ordering ordering_of(int sign) {
  return sign < 0 ? Ordering::less : (sign > 0 ? Ordering::greater : Ordering::equal);
}

// An end rounded half away from zero to a whole number of 2^384 units.
mpz_class round_end(const mpz_class& e) {
  // Rounding the magnitude and restoring the sign afterwards makes halves symmetric: -2.5 becomes
  // 2.5, then 2.5 + 0.5 = 3, then -3. Flooring the signed value directly would give -2.
  mpz_class magnitude = abs(e);
  mpz_class half;
  // Bit 383 is half of one whole 2^384 unit.
  mpz_setbit(half.get_mpz_t(), kQ384Bits - 1);
  magnitude += half;
  mpz_fdiv_q_2exp(magnitude.get_mpz_t(), magnitude.get_mpz_t(), kQ384Bits);
  if (mpz_sgn(e.get_mpz_t()) < 0) mpz_neg(magnitude.get_mpz_t(), magnitude.get_mpz_t());
  return magnitude;
}

std::expected<ExactInterval, NarrowError> require_positive_narrow(ExactInterval a,
                                                                  std::uint8_t check) {
  // A lower end of exactly zero fails too, since the enclosure would then admit zero.
  if (mpz_sgn(a.lo.get_mpz_t()) <= 0) return std::unexpected(NarrowError{1, check});
  mpz_class width = a.hi - a.lo;
  // width < 2^352 exactly when width >> 352 is zero (width is not negative here).
  if (mpz_sgn(width.get_mpz_t()) > 0 && mpz_sizeinbase(width.get_mpz_t(), 2) > kNarrowBits) {
    return std::unexpected(NarrowError{1, check});
  }
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Q384 enclosures

ExactInterval to_q384(const mpz_class& n) {
  mpz_class v = shift_left(n, kQ384Bits);
  return {v, v};
}

ExactInterval interval_from_i64(std::int64_t v) { return to_q384(big(v)); }

ExactInterval interval_one() { return to_q384(mpz_class(1)); }

ExactInterval interval_add(const ExactInterval& a, const ExactInterval& b) {
  return {a.lo + b.lo, a.hi + b.hi};
}

ExactInterval interval_sub(const ExactInterval& a, const ExactInterval& b) {
  // The smallest difference pairs a's low end with b's high end. The operands are treated as
  // unrelated, so subtracting [1, 2] from itself gives [-1, 1], not zero.
  return {a.lo - b.hi, a.hi - b.lo};
}

ExactInterval interval_neg(const ExactInterval& a) { return {-a.hi, -a.lo}; }

ExactInterval interval_mul_q384(const ExactInterval& a, const ExactInterval& b) {
  ExactInterval r;
  mpz_mul(r.lo.get_mpz_t(), a.lo.get_mpz_t(), b.lo.get_mpz_t());
  // The raw product carries the scale 2^768, and dropping 384 bits restores the scale of one
  // enclosure. Multiplying low by low and high by high bounds the result only because both factors
  // are non-negative.
  mpz_fdiv_q_2exp(r.lo.get_mpz_t(), r.lo.get_mpz_t(), kQ384Bits);
  // The lower end's shift rounds toward minus infinity, the upper end's toward plus infinity.
  mpz_mul(r.hi.get_mpz_t(), a.hi.get_mpz_t(), b.hi.get_mpz_t());
  mpz_cdiv_q_2exp(r.hi.get_mpz_t(), r.hi.get_mpz_t(), kQ384Bits);
  return r;
}

ExactInterval interval_mul_bigint(const ExactInterval& a, const mpz_class& m) {
  // m carries no scale, so no shift or rounding is needed. A negative m would swap the ends, hence
  // the precondition.
  return {a.lo * m, a.hi * m};
}

ExactInterval interval_mul_i32(const ExactInterval& a, std::int32_t m) {
  return interval_mul_bigint(a, big(std::int64_t{m}));
}

ExactInterval interval_mul_i64(const ExactInterval& a, std::int64_t m) {
  return interval_mul_bigint(a, big(m));
}

ExactInterval interval_div_bigint(const ExactInterval& a, const mpz_class& d) {
  // Rounding the ends apart keeps the quotient enclosed: the point interval [7, 7] divided by 2
  // becomes [3, 4].
  return {floor_div(a.lo, d), ceil_div(a.hi, d)};
}

ExactInterval interval_div_i32(const ExactInterval& a, std::int32_t d) {
  return interval_div_bigint(a, big(std::int64_t{d}));
}

ExactInterval interval_div_i64(const ExactInterval& a, std::int64_t d) {
  return interval_div_bigint(a, big(d));
}

ExactInterval interval_div_i128(const ExactInterval& a, i128 d) {
  return interval_div_bigint(a, big(d));
}

ExactInterval interval_sqrt_q384(const mpz_class& n) {
  // The square root halves the exponent, so shifting by 768 bits leaves a root scaled by 2^384.
  const mpz_class v = shift_left(n, 2 * kQ384Bits);
  mpz_class r;
  mpz_class rest;
  mpz_sqrtrem(r.get_mpz_t(), rest.get_mpz_t(), v.get_mpz_t());
  // A zero remainder means the root is exact, as for n = 4, and the enclosure is a single point.
  // Otherwise the true root lies strictly between r and r + 1.
  if (mpz_sgn(rest.get_mpz_t()) == 0) return {r, r};
  return {r, r + 1};
}

ExactInterval interval_to_decimal(const ExactInterval& a, std::uint8_t micro_powers,
                                  std::uint8_t digits) {
  const mpz_class scale = pow10(digits);
  // Both scales go into one divisor so that each end is rounded only once. For the value 1234567
  // with micro_powers 1 and digits 3, the quotient is 1234.567 and the bracket [1234, 1235].
  const mpz_class divisor = shift_left(pow10(6u * micro_powers), kQ384Bits);
  return {floor_div(a.lo * scale, divisor), ceil_div(a.hi * scale, divisor)};
}

std::expected<std::int64_t, RoundError> round_scaled_interval(const ExactInterval& a,
                                                              std::int64_t m) {
  const mpz_class factor = big(m);
  const mpz_class low = round_end(a.lo * factor);
  const mpz_class high = round_end(a.hi * factor);
  // Rounding is monotone, so when both ends agree, every value between them rounds to the same
  // integer. An enclosure from 2.49 to 2.51 gives 2 and 3 and is refused.
  if (low != high) return std::unexpected(RoundError::undecidable);
  const std::optional<std::int64_t> value = bigint_to_i64(low);
  if (!value) return std::unexpected(RoundError::undecidable);
  return *value;
}

std::expected<ExactInterval, NarrowError> require_positive_narrow_1(ExactInterval a) {
  return require_positive_narrow(std::move(a), 1);
}

std::expected<ExactInterval, NarrowError> require_positive_narrow_2(ExactInterval a) {
  return require_positive_narrow(std::move(a), 2);
}

std::expected<ExactInterval, NarrowError> require_positive_narrow_3(ExactInterval a) {
  return require_positive_narrow(std::move(a), 3);
}

// ---------------------------------------------------------------------------------------------
// Pairs

Pair128 centre_vector(Pair64 p, i128 s, Pair128 c) { return {s * p[0] - c[0], s * p[1] - c[1]}; }

// Since s has 128 bits, p's components are widened before the multiplication rather than after it.
Pair128 scaled_offset(Pair64 p, i128 s, Pair128 c) { return {s * p[0] + c[0], s * p[1] + c[1]}; }

Pair64 pair_min(Pair64 p, Pair64 q) {
  return {p[0] < q[0] ? p[0] : q[0], p[1] < q[1] ? p[1] : q[1]};
}

Pair64 pair_max(Pair64 p, Pair64 q) {
  return {p[0] > q[0] ? p[0] : q[0], p[1] > q[1] ? p[1] : q[1]};
}

Pair128 pair_div(Pair128 c, i128 s) { return {c[0] / s, c[1] / s}; }

PairF64 pair_to_f64_over(Pair128 c, i128 s) {
  // Converting before dividing keeps the fraction; an integer division would drop it. Components
  // beyond 53 bits are rounded by the conversion.
  const double d = static_cast<double>(s);
  return {static_cast<double>(c[0]) / d, static_cast<double>(c[1]) / d};
}

std::array<std::string, 2> pair_to_decimal_texts(Pair128 c) {
  return {decimal_text(c[0]), decimal_text(c[1])};
}

BigPair pair_to_bigint(Pair128 c) { return {big(c[0]), big(c[1])}; }

Pair128 pair_widen(Pair64 p) { return {p[0], p[1]}; }

// The product stays in 64 bits, so each component must lie within half the 64-bit range.
Pair64 pair_double(Pair64 p) { return {p[0] * 2, p[1] * 2}; }

// An odd component loses its half: -3 becomes -1, so doubling afterwards does not restore it.
Pair64 pair_halve(Pair64 p) { return {p[0] / 2, p[1] / 2}; }

Pair128 pair_neg(Pair128 c) { return {-c[0], -c[1]}; }

BigPair pair_neg(const BigPair& c) { return {-c[0], -c[1]}; }

BigPair interval_add(const BigPair& a, const BigPair& b) { return {a[0] + b[0], a[1] + b[1]}; }

// ---------------------------------------------------------------------------------------------
// Exact coordinates

bool operator==(const ExactCoord& a, const ExactCoord& b) { return exact_eq(a, b); }

// The order is weak because equivalent coordinates can differ in their fields: nm_coord(1) and
// doubled_coord(2) are both 1 nm.
std::weak_ordering operator<=>(const ExactCoord& a, const ExactCoord& b) {
  switch (exact_cmp(a, b)) {
    case Ordering::less:
      return std::weak_ordering::less;
    case Ordering::equal:
      return std::weak_ordering::equivalent;
    case Ordering::greater:
      break;
  }
  return std::weak_ordering::greater;
}

// With a zero radicand the root term vanishes, so the root sign 1 only satisfies the invariant.
ExactCoord nm_coord(std::int64_t v) { return ExactCoord{0, v, 1, 1}; }

ExactCoord doubled_coord(std::int64_t v) { return ExactCoord{0, v, 2, 1}; }

std::int8_t surd_sign(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
  const int sa = mpz_sgn(a.get_mpz_t());
  const int sb = mpz_sgn(b.get_mpz_t());
  // Without a root term, or when both terms pull the same way, a's sign decides and nothing is
  // squared.
  if (sb == 0 || (sa != 0 && sa == sb)) return static_cast<std::int8_t>(sa);
  // This test has to precede the one for a = 0: with a and c both zero the result must be 0, not
  // the sign of b.
  if (mpz_sgn(c.get_mpz_t()) == 0) return static_cast<std::int8_t>(sa);
  if (sa == 0) return static_cast<std::int8_t>(sb);
  // Opposite signs under a positive radicand: the larger square wins.
  const mpz_class a2 = a * a;
  const mpz_class b2c = b * b * c;
  const int order = cmp(a2, b2c);
  // For 3 - 2·√2 the squares are 9 and 8, so a's sign wins. For 2 - √4 both are 4 and the sum is
  // zero.
  return static_cast<std::int8_t>(order == 0 ? 0 : (order > 0 ? sa : sb));
}

Ordering exact_cmp(const ExactCoord& a, const ExactCoord& b) {
  // A - B has the sign of T1 - T2 with T1 = D + C·√qA and T2 = kB·dA·√qB.
  const mpz_class da = big(a.denominator);
  const mpz_class db = big(b.denominator);
  // The difference is multiplied by both denominators, which are positive and so leave its sign
  // unchanged. To compare √2 with 3/2, d is -3 and c is 2, and -3 + 2·√2 is negative: less.
  const mpz_class d = big(a.numerator) * db - big(b.numerator) * da;
  const mpz_class c = a.root_sign < 0 ? mpz_class(-db) : db;
  const std::int8_t s1 = surd_sign(d, c, a.radicand);
  // A zero radicand in b makes T2 zero, so the sign of T1 is already the answer.
  if (mpz_sgn(b.radicand.get_mpz_t()) == 0) return ordering_of(s1);
  const int kb = b.root_sign;
  // T2 is nonzero with sign kb. When T1 is zero or has the other sign, T1 - T2 takes the sign
  // opposite to T2's.
  if (kb != s1) return ordering_of(-kb);
  // T1 and T2 share the sign s1: compare their squares, T1² - T2² = E + F·√qA.
  const mpz_class e = d * d + c * c * a.radicand - b.radicand * da * da;
  const mpz_class f = 2 * d * c;
  const std::int8_t s2 = surd_sign(e, f, a.radicand);
  // Of two negative numbers the one with the larger square is the smaller, so s1 flips the result.
  // For √2 against √3, s1 is 1, e is 2 - 3 = -1 and f is 0, which gives less.
  return ordering_of(s1 * s2);
}

bool exact_eq(const ExactCoord& a, const ExactCoord& b) {
  return exact_cmp(a, b) == Ordering::equal;
}

Ordering cmp_doubled(const ExactCoord& a, std::int64_t v) { return exact_cmp(a, doubled_coord(v)); }

namespace {

// Components below 2^62 in magnitude: two products and their sum or difference stay below 2^125.
bool small_pairs(const Pair128& u, const Pair128& v) {
  constexpr i128 kLimit = i128{1} << 62;
  const auto small = [](i128 x) { return x > -kLimit && x < kLimit; };
  return small(u[0]) && small(u[1]) && small(v[0]) && small(v[1]);
}

// The magnitude of a product of two 128-bit magnitudes, as its high and low halves.
struct Wide {
  // The defaulted comparison goes through members in declaration order, so high must stay before
  // low for the order to be numeric.
  u128 high = 0;
  u128 low = 0;
  friend auto operator<=>(const Wide&, const Wide&) = default;
};

// Splits each factor into 64-bit halves, so that each partial product fits 128 bits.
Wide wide_product(u128 a, u128 b) noexcept {
  constexpr u128 kLow = ~static_cast<std::uint64_t>(0);
  const u128 a0 = a & kLow;
  const u128 a1 = a >> 64;
  const u128 b0 = b & kLow;
  const u128 b1 = b >> 64;
  const u128 p00 = a0 * b0;
  const u128 p01 = a0 * b1;
  const u128 p10 = a1 * b0;
  // Three terms below 2^64 add up to less than 2^66, so the sum cannot wrap, and its upper part is
  // the carry into the high half.
  const u128 middle = (p00 >> 64) + (p01 & kLow) + (p10 & kLow);
  return Wide{a1 * b1 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (p00 & kLow) | (middle << 64)};
}

int sign_of(i128 v) noexcept { return (v > 0) - (v < 0); }

u128 magnitude_of(i128 v) noexcept {
  // The most negative value has no positive counterpart in i128. Subtracting in unsigned
  // arithmetic yields its magnitude 2^127 without signed overflow.
  return v < 0 ? static_cast<u128>(0) - static_cast<u128>(v) : static_cast<u128>(v);
}

// The sign of a·b + sense·c·d (sense ±1), exact for every 128-bit value.
int product_sum_sign(i128 a, i128 b, int sense, i128 c, i128 d) noexcept {
  const int first = sign_of(a) * sign_of(b);
  const int second = sense * sign_of(c) * sign_of(d);
  // When the first product is zero or the signs agree, the second sign settles the result, and
  // both being zero gives 0.
  if (first == 0 || first == second) return second == 0 ? first : second;
  if (second == 0) return first;
  // Only opposite signs reach this point, so the larger magnitude wins. For 3·4 - 2·6 both
  // products are 12 and the sum is zero.
  const auto order = wide_product(magnitude_of(a), magnitude_of(b)) <=>
                     wide_product(magnitude_of(c), magnitude_of(d));
  if (order == 0) return 0;
  return order > 0 ? first : second;
}

}  // namespace

int cross_sign(const Pair128& u, const Pair128& v) noexcept {
  return product_sum_sign(u[0], v[1], -1, u[1], v[0]);
}

int dot_sign(const Pair128& u, const Pair128& v) noexcept {
  return product_sum_sign(u[0], v[0], 1, u[1], v[1]);
}

mpz_class exact_cross(const Pair128& u, const Pair128& v) {
  // Below the limit the whole expression fits i128 and only one big integer is built. The general
  // form beneath gives the same value for larger components.
  if (small_pairs(u, v)) return big(u[0] * v[1] - u[1] * v[0]);
  return big(u[0]) * big(v[1]) - big(u[1]) * big(v[0]);
}

mpz_class exact_dot(const Pair128& u, const Pair128& v) {
  if (small_pairs(u, v)) return big(u[0] * v[0] + u[1] * v[1]);
  return big(u[0]) * big(v[0]) + big(u[1]) * big(v[1]);
}

Pair128 point_difference(Pair64 a, Pair64 b) {
  // Widening comes before the subtraction because the difference of two 64-bit values can need 65
  // bits.
  return {static_cast<i128>(a[0]) - b[0], static_cast<i128>(a[1]) - b[1]};
}

std::expected<ExactBox, BoxError> exact_box(Pair64 c0, Pair64 c1) {
  if (any_outside_doubled_range(c0, c1)) return std::unexpected(BoxError::out_of_range);
  // Comparing the raw integers is enough, since all four become coordinates over the same
  // denominator 2.
  if (c0[0] > c1[0] || c0[1] > c1[1]) return std::unexpected(BoxError::inverted);
  return ExactBox{doubled_coord(c0[0]), doubled_coord(c0[1]), doubled_coord(c1[0]),
                  doubled_coord(c1[1])};
}

ExactBox exact_from_integer_box(const IntegerBox& box) {
  return {nm_coord(box.min_x), nm_coord(box.min_y), nm_coord(box.max_x), nm_coord(box.max_y)};
}

// The same pair means different places in the two conversions: (3, 4) is (1.5, 2) nm here and (3,
// 4) nm in nm_point_exact.
ExactPoint grid_point_exact(Pair64 p) { return {doubled_coord(p[0]), doubled_coord(p[1])}; }

ExactPoint nm_point_exact(Pair64 p) { return {nm_coord(p[0]), nm_coord(p[1])}; }

ExactBox box_union(ExactBox a, const ExactBox& b) {
  // Each bound is decided on its own, so the result can mix coordinates from both boxes. The
  // strict test matters because equal values may differ in their fields.
  if (exact_cmp(b.min_x, a.min_x) == Ordering::less) a.min_x = b.min_x;
  if (exact_cmp(b.min_y, a.min_y) == Ordering::less) a.min_y = b.min_y;
  if (exact_cmp(b.max_x, a.max_x) == Ordering::greater) a.max_x = b.max_x;
  if (exact_cmp(b.max_y, a.max_y) == Ordering::greater) a.max_y = b.max_y;
  return a;
}

bool box_contains(const ExactBox& outer, const ExactBox& inner) {
  // Each line looks for inner sticking out on one side and stops at the first breach; equal bounds
  // are no breach.
  if (exact_cmp(outer.min_x, inner.min_x) == Ordering::greater) return false;
  if (exact_cmp(outer.max_x, inner.max_x) == Ordering::less) return false;
  if (exact_cmp(outer.min_y, inner.min_y) == Ordering::greater) return false;
  return exact_cmp(outer.max_y, inner.max_y) != Ordering::less;
}

}  // namespace hv::curves
