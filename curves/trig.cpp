#include "curves/trig.hpp"

#include "curves/path.hpp"

namespace hv::curves {
namespace {

// [floor(pi.lo / k), ceil(pi.hi / k)].
ExactInterval pi_over(std::int32_t k) { return interval_div_i32(pi_interval(), k); }

// The radius vector of the arc's start, scaled by its denominator.
Pair128 start_vector(const ArcEdge& arc) {
  return centre_vector(arc.start(), arc.denominator, arc.center());
}

}  // namespace

const ExactInterval& pi_interval() {
  // A function-local static: the language guarantees one initialisation under concurrent first
  // use, and later reads go through a plain flag check without a lock.
  static const ExactInterval pi = [] {
    const ExactInterval a = atan_series(1, 5);
    const ExactInterval b = atan_series(1, 239);
    return ExactInterval{16 * a.lo - 4 * b.hi, 16 * a.hi - 4 * b.lo};
  }();
  return pi;
}

ExactInterval atan_series(const mpz_class& p, const mpz_class& q) {
  if (p == 0) return {0, 0};
  const ExactInterval x = interval_div_bigint(to_q384(p), q);
  const ExactInterval x2 = interval_mul_q384(x, x);
  // The sum and the running power, worked in place: term / (2i + 1) rounded outwards, added or
  // subtracted, then term times x² with the Q384 shift rounded outwards.
  ExactInterval sum{0, 0};
  ExactInterval term = x;
  mpz_class t_lo;
  mpz_class t_hi;
  for (int i = 0;;) {
    const auto divisor = static_cast<unsigned long>(2 * i + 1);
    mpz_fdiv_q_ui(t_lo.get_mpz_t(), term.lo.get_mpz_t(), divisor);
    mpz_cdiv_q_ui(t_hi.get_mpz_t(), term.hi.get_mpz_t(), divisor);
    if (i % 2 == 0) {
      sum.lo += t_lo;
      sum.hi += t_hi;
    } else {
      sum.lo -= t_hi;
      sum.hi -= t_lo;
    }
    mpz_mul(term.lo.get_mpz_t(), term.lo.get_mpz_t(), x2.lo.get_mpz_t());
    mpz_fdiv_q_2exp(term.lo.get_mpz_t(), term.lo.get_mpz_t(), kQ384Bits);
    mpz_mul(term.hi.get_mpz_t(), term.hi.get_mpz_t(), x2.hi.get_mpz_t());
    mpz_cdiv_q_2exp(term.hi.get_mpz_t(), term.hi.get_mpz_t(), kQ384Bits);
    // Stopping only after a subtracted term keeps sum.lo a lower bound; the one unit added to
    // the upper end covers the first omitted term, which is below one unit here.
    if (i % 2 == 1 && term.hi <= 1) break;
    if (++i == kAtanTermCap) break;
  }
  sum.hi += 1;
  return sum;
}

ExactInterval atan_reduced(const mpz_class& p, const mpz_class& q) {
  if (2 * p <= q) return atan_series(p, q);
  return interval_sub(pi_over(4), atan_series(q - p, q + p));
}

ExactInterval atan2_interval(const ArcEdge& arc, const mpz_class& cross, const mpz_class& dot) {
  const mpz_class abs_cross = abs(cross);
  const mpz_class abs_dot = abs(dot);
  ExactInterval a = abs_cross <= abs_dot
                        ? atan_reduced(abs_cross, abs_dot)
                        : interval_sub(pi_over(2), atan_reduced(abs_dot, abs_cross));
  const ExactInterval& pi = pi_interval();
  if (dot < 0) a = interval_sub(pi, a);
  // a is now the unsigned angle in [0, pi]; an arc turning the other way round covers the rest.
  // cross is that of the start and end radius vectors, so its sign gives the turn.
  if (arc.clockwise ? cross > 0 : cross < 0) {
    a = interval_sub(ExactInterval{2 * pi.lo, 2 * pi.hi}, a);
  }
  return a;
}

std::optional<std::int32_t> eighth_turn_sweep(const ArcEdge& arc, Pair64 p) {
  const Pair128 rs = start_vector(arc);
  const Pair128 rp = centre_vector(p, arc.denominator, arc.center());
  const mpz_class cross = exact_cross(rs, rp);
  const mpz_class dot = exact_dot(rs, rp);
  const std::int32_t u = arc.clockwise ? -1 : 1;
  if (cross == 0) return u * (dot >= 0 ? 8 : 4);
  std::int32_t w = 0;
  if (dot == 0) {
    w = 2;
  } else if (abs(cross) == abs(dot)) {
    w = dot > 0 ? 1 : 3;
  } else {
    return std::nullopt;
  }
  const bool ahead = arc.clockwise ? cross < 0 : cross > 0;
  return u * (ahead ? w : 8 - w);
}

ExactInterval quarter_sine(std::uint64_t a, std::uint64_t b) {
  if (a == 0) return {0, 0};
  if (a == b) return interval_one();
  if (static_cast<u128>(a) * 3 == b) {
    const mpz_class half = shift_left(mpz_class(1), kQ384Bits - 1);
    return {half, half};
  }
  const ExactInterval x = interval_div_bigint(
      interval_mul_bigint(pi_interval(), bigint_from_u64(a)), 2 * bigint_from_u64(b));
  const ExactInterval x2 = interval_mul_q384(x, x);
  ExactInterval sum = x;
  ExactInterval term = x;
  for (std::int32_t t = 3, n = 1;; t += 2, ++n) {
    term = interval_div_i32(interval_mul_q384(term, x2), t * (t - 1));
    if (n == 65) break;
    sum = (n % 2 == 1) ? interval_sub(sum, term) : interval_add(sum, term);
  }
  // The last term (x^131 / 131!) is subtracted; the remainder beyond it is left out on purpose.
  return interval_sub(sum, term);
}

std::pair<ExactInterval, ExactInterval> turn_cos_sin(std::int64_t a, std::int64_t b) {
  std::int64_t r = a % b;
  if (r < 0) r += b;
  const std::int64_t k = (4 * r) / b;
  const std::int64_t f = (4 * r) % b;
  const auto fu = static_cast<std::uint64_t>(f);
  const auto bu = static_cast<std::uint64_t>(b);
  ExactInterval s = quarter_sine(fu, bu);
  ExactInterval c = quarter_sine(bu - fu, bu);
  switch (k) {
    case 0:
      return {std::move(c), std::move(s)};
    case 1:
      return {interval_neg(s), std::move(c)};
    case 2:
      return {interval_neg(c), interval_neg(s)};
    default:
      return {std::move(s), interval_neg(c)};
  }
}

std::expected<Ordering, RoundError> scaled_turn_sine_cmp(std::int64_t a, std::int64_t b,
                                                         std::int64_t c, std::int64_t d) {
  const ExactInterval v = interval_mul_i64(turn_cos_sin(a, b).second, c);
  const mpz_class target = shift_left(bigint_from_i64(d), kQ384Bits);
  if (v.lo > target) return Ordering::greater;
  if (v.hi < target) return Ordering::less;
  if (v.lo == v.hi) return Ordering::equal;
  return std::unexpected(RoundError::undecidable);
}

}  // namespace hv::curves
