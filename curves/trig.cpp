#include "curves/trig.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "curves/path.hpp"

namespace hv::curves {
namespace {

// [floor(pi.lo / k), ceil(pi.hi / k)].
ExactInterval pi_over(std::int32_t k) { return interval_div_i32(pi_interval(), k); }

// The radius vector of the arc's start, scaled by its denominator.
Pair128 start_vector(const ArcEdge& arc) {
  return centre_vector(arc.start(), arc.denominator, arc.center());
}

// An unsigned number of at most kWords 64-bit limbs, least significant first; `size` counts the
// limbs up to the highest non-zero one (0 for zero). The arctangent series works on these in
// place of big integers: its terms stay below 2^384 and its sums below 2^392, so nothing is
// allocated per term.
template <int kWords>
struct Limbs {
  std::array<mp_limb_t, kWords> v{};
  int size = 0;

  void trim() {
    while (size > 0 && v[static_cast<std::size_t>(size - 1)] == 0) --size;
  }
};

constexpr int kTermWords = static_cast<int>(kQ384Bits / 64);  // a Q384 value below 1
constexpr int kSumWords = kTermWords + 1;                     // up to 192 such values summed
static_assert(GMP_LIMB_BITS == 64 && GMP_NAIL_BITS == 0);

using Term = Limbs<kTermWords>;
using Sum = Limbs<kSumWords>;

// n as a term, or nullopt when n is negative or not below 2^384.
std::optional<Term> term_of(const mpz_class& n) {
  if (sgn(n) < 0 || mpz_sizeinbase(n.get_mpz_t(), 2) > kQ384Bits) return std::nullopt;
  Term t;
  t.size = static_cast<int>(mpz_size(n.get_mpz_t()));
  const mp_limb_t* limbs = mpz_limbs_read(n.get_mpz_t());
  std::copy_n(limbs, t.size, t.v.begin());
  return t;
}

mpz_class bigint_of(const Sum& s) {
  mpz_class n;
  if (s.size == 0) return n;
  mp_limb_t* limbs = mpz_limbs_write(n.get_mpz_t(), s.size);
  std::copy_n(s.v.begin(), s.size, limbs);
  mpz_limbs_finish(n.get_mpz_t(), s.size);
  return n;
}

// t + 1, for a t whose successor still fits.
void increment(Term& t) {
  for (int i = 0;; ++i) {
    if (i == t.size) {
      t.v[static_cast<std::size_t>(i)] = 1;
      ++t.size;
      return;
    }
    if (++t.v[static_cast<std::size_t>(i)] != 0) return;
  }
}

// Division by one odd series divisor d, 1 <= d <= 2·192 - 1, through its reciprocal
// m = ceil(2^64 / d) for d > 1: for every n < 2^55, floor(n / d) = floor(n·m / 2^64), since m·d
// exceeds 2^64 by less than d < 2^9. The number is taken 32 bits at a time, so each partial
// dividend (remainder · 2^32 + next half limb) stays below d · 2^32 < 2^41.
class SmallDivisor {
 public:
  explicit SmallDivisor(std::uint32_t d)
      : d_(d), m_(d == 1 ? 0 : std::numeric_limits<std::uint64_t>::max() / d + 1) {}

  // Sets q_lo to floor(lo / d) and q_hi to ceil(hi / d). The two divisions are independent
  // chains, run side by side.
  void divide(const Term& lo, Term& q_lo, const Term& hi, Term& q_hi) const {
    if (d_ == 1) {
      q_lo = lo;
      q_hi = hi;
      return;
    }
    std::uint64_t rem_lo = 0;
    std::uint64_t rem_hi = 0;
    for (int i = std::max(lo.size, hi.size) - 1; i >= 0; --i) {
      const auto k = static_cast<std::size_t>(i);
      const mp_limb_t a = i < lo.size ? lo.v[k] : 0;
      const mp_limb_t b = i < hi.size ? hi.v[k] : 0;
      const std::uint64_t a1 = step((rem_lo << 32) | (a >> 32), rem_lo);
      const std::uint64_t b1 = step((rem_hi << 32) | (b >> 32), rem_hi);
      const std::uint64_t a0 = step((rem_lo << 32) | (a & 0xffffffffU), rem_lo);
      const std::uint64_t b0 = step((rem_hi << 32) | (b & 0xffffffffU), rem_hi);
      q_lo.v[k] = (a1 << 32) | a0;
      q_hi.v[k] = (b1 << 32) | b0;
    }
    q_lo.size = lo.size;
    q_lo.trim();
    q_hi.size = hi.size;
    q_hi.trim();
    if (rem_hi != 0) increment(q_hi);
  }

 private:
  std::uint64_t step(std::uint64_t n, std::uint64_t& rem) const {
    const auto quotient = static_cast<std::uint64_t>((static_cast<u128>(n) * m_) >> 64);
    rem = n - quotient * d_;
    return quotient;
  }

  std::uint64_t d_;
  std::uint64_t m_;
};

// a += b.
void add_to(Sum& a, const Term& b) {
  if (b.size == 0) return;
  if (a.size < b.size) a.size = b.size;
  const mp_limb_t carry = mpn_add(a.v.data(), a.v.data(), a.size, b.v.data(), b.size);
  if (carry != 0) a.v[static_cast<std::size_t>(a.size++)] = carry;
}

// t = floor(t·f / 2^384), or the ceiling when `up`; f < 2^384, so the result is at most t.
void mul_shift(Term& t, const Term& f, bool up) {
  if (t.size == 0) return;
  if (f.size == 0) {
    t.size = 0;
    return;
  }
  std::array<mp_limb_t, 2 * kTermWords> product;
  if (t.size >= f.size) {
    mpn_mul(product.data(), t.v.data(), t.size, f.v.data(), f.size);
  } else {
    mpn_mul(product.data(), f.v.data(), f.size, t.v.data(), t.size);
  }
  const int n = t.size + f.size;
  mp_limb_t dropped = 0;
  for (int i = 0; i < std::min(n, kTermWords); ++i) dropped |= product[static_cast<std::size_t>(i)];
  t.size = std::max(n - kTermWords, 0);
  std::copy_n(product.begin() + kTermWords, t.size, t.v.begin());
  t.trim();
  if (up && dropped != 0) increment(t);
}

// The series of atan_series on fixed-width limbs: the same terms, the same roundings and the same
// stopping rule as internal::atan_series_big, so the same ends. Nullopt when x or x² is negative
// or not below 2^384, which the big-integer series then handles.
std::optional<ExactInterval> atan_series_fixed(const ExactInterval& x, const ExactInterval& x2) {
  std::optional<Term> x_lo = term_of(x.lo);
  std::optional<Term> x_hi = term_of(x.hi);
  std::optional<Term> x2_lo = term_of(x2.lo);
  std::optional<Term> x2_hi = term_of(x2.hi);
  if (!x_lo || !x_hi || !x2_lo || !x2_hi) return std::nullopt;
  // The added terms' lower and upper ends, and the subtracted terms' lower and upper ends.
  Sum add_lo;
  Sum add_hi;
  Sum sub_lo;
  Sum sub_hi;
  Term term_lo = *x_lo;
  Term term_hi = *x_hi;
  Term t_lo;
  Term t_hi;
  for (int i = 0;;) {
    const SmallDivisor divisor(static_cast<std::uint32_t>(2 * i + 1));
    divisor.divide(term_lo, t_lo, term_hi, t_hi);
    add_to(i % 2 == 0 ? add_lo : sub_lo, t_lo);
    add_to(i % 2 == 0 ? add_hi : sub_hi, t_hi);
    mul_shift(term_lo, *x2_lo, false);
    mul_shift(term_hi, *x2_hi, true);
    if (i % 2 == 1 && (term_hi.size == 0 || (term_hi.size == 1 && term_hi.v[0] <= 1))) break;
    if (++i == kAtanTermCap) break;
  }
  // The lower end subtracts the subtracted terms' upper ends, the upper end their lower ends.
  ExactInterval sum{bigint_of(add_lo) - bigint_of(sub_hi), bigint_of(add_hi) - bigint_of(sub_lo)};
  sum.hi += 1;
  return sum;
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

namespace internal {

ExactInterval atan_series_big(const ExactInterval& x, const ExactInterval& x2) {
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

}  // namespace internal

ExactInterval atan_series(const mpz_class& p, const mpz_class& q) {
  if (p == 0) return {0, 0};
  // x = [floor(p·2^384 / q), ceil(p·2^384 / q)], from one division.
  ExactInterval x;
  mpz_class rest;
  mpz_fdiv_qr(x.lo.get_mpz_t(), rest.get_mpz_t(), shift_left(p, kQ384Bits).get_mpz_t(),
              q.get_mpz_t());
  x.hi = x.lo;
  if (sgn(rest) != 0) x.hi += 1;
  const ExactInterval x2 = interval_mul_q384(x, x);
  if (std::optional<ExactInterval> fast = atan_series_fixed(x, x2)) return std::move(*fast);
  return internal::atan_series_big(x, x2);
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
