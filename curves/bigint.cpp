#include "curves/bigint.hpp"

#include <cmath>
#include <limits>

#include "curves/internal/int128.hpp"

namespace hv::curves {

mpz_class bigint_from_i64(std::int64_t v) {
  mpz_class r;
  mpz_set_si(r.get_mpz_t(), v);
  return r;
}

mpz_class bigint_from_u64(std::uint64_t v) {
  mpz_class r;
  mpz_set_ui(r.get_mpz_t(), v);
  return r;
}

namespace {

static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t) && GMP_NAIL_BITS == 0,
              "64-bit limbs without nails");

// Writes the magnitude straight into the limbs, negated when asked: the edge code converts
// millions of small values, and a general import costs several times as much.
void set_magnitude(mpz_t r, u128 v, bool negative) {
  const auto low = static_cast<std::uint64_t>(v);
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high == 0) {
    mpz_set_ui(r, low);
  } else {
    mp_limb_t* limbs = mpz_limbs_write(r, 2);
    limbs[0] = low;
    limbs[1] = high;
    mpz_limbs_finish(r, 2);
  }
  if (negative) mpz_neg(r, r);
}

}  // namespace

mpz_class bigint_from_u128(u128 v) {
  mpz_class r;
  set_magnitude(r.get_mpz_t(), v, false);
  return r;
}

mpz_class bigint_from_i128(i128 v) {
  mpz_class r;
  set_magnitude(r.get_mpz_t(), internal::magnitude(v), v < 0);
  return r;
}

std::optional<std::int64_t> bigint_to_i64(const mpz_class& n) {
  if (!mpz_fits_slong_p(n.get_mpz_t())) return std::nullopt;
  static_assert(sizeof(long) == sizeof(std::int64_t));
  return static_cast<std::int64_t>(mpz_get_si(n.get_mpz_t()));
}

std::optional<i128> bigint_to_i128(const mpz_class& n) {
  const int sign = mpz_sgn(n.get_mpz_t());
  if (sign == 0) return i128{0};
  if (mpz_sizeinbase(n.get_mpz_t(), 2) > 128) return std::nullopt;
  // At most two limbs, least significant first.
  const std::uint64_t low = mpz_getlimbn(n.get_mpz_t(), 0);
  const std::uint64_t high = mpz_size(n.get_mpz_t()) > 1 ? mpz_getlimbn(n.get_mpz_t(), 1) : 0;
  const u128 magnitude = (static_cast<u128>(high) << 64) | low;
  if (sign > 0) {
    if (magnitude > static_cast<u128>(kI128Max)) return std::nullopt;
    return static_cast<i128>(magnitude);
  }
  if (magnitude > static_cast<u128>(kI128Max) + 1) return std::nullopt;
  return static_cast<i128>(static_cast<u128>(0) - magnitude);
}

double bigint_to_double(const mpz_class& n) {
  const int sign = mpz_sgn(n.get_mpz_t());
  const std::size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
  // Up to 53 significant bits the value is a double already, and mpz_get_d's truncation is exact.
  if (bits <= 53) return mpz_get_d(n.get_mpz_t());
  // 2^1024 and beyond lie past the largest finite double even before rounding.
  if (bits > 1024) {
    return sign > 0 ? std::numeric_limits<double>::infinity()
                    : -std::numeric_limits<double>::infinity();
  }
  mpz_class magnitude = abs(n);
  // Keep 54 bits: the 53 of the result and the rounding bit below them; any set bit further down
  // is the sticky bit that breaks a tie.
  const std::size_t dropped = bits - 54;
  mpz_class top;
  mpz_tdiv_q_2exp(top.get_mpz_t(), magnitude.get_mpz_t(), dropped);
  const std::uint64_t kept = mpz_get_ui(top.get_mpz_t());
  const bool sticky = mpz_scan1(magnitude.get_mpz_t(), 0) < dropped;
  std::uint64_t mantissa = kept >> 1;
  const bool round_bit = (kept & 1u) != 0;
  if (round_bit && (sticky || (mantissa & 1u) != 0)) ++mantissa;
  // A mantissa carried to 2^53 is still exact; ldexp gives infinity past the range.
  const double result = std::ldexp(static_cast<double>(mantissa), static_cast<int>(dropped + 1));
  return sign > 0 ? result : -result;
}

mpz_class bigint_mul_i128(const mpz_class& n, i128 m) { return n * bigint_from_i128(m); }

mpz_class shift_left(const mpz_class& n, std::uint64_t bits) {
  mpz_class r;
  mpz_mul_2exp(r.get_mpz_t(), n.get_mpz_t(), bits);
  return r;
}

mpz_class floor_div(const mpz_class& n, const mpz_class& d) {
  if (mpz_sgn(d.get_mpz_t()) > 0) {
    // A positive divisor: GMP's floor division, with the divisor 1 taken as a copy.
    if (mpz_cmp_ui(d.get_mpz_t(), 1) == 0) return n;
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    return q;
  }
  // The truncated quotient already carries the sign of n·d.
  mpz_class q;
  mpz_class r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  if (mpz_sgn(n.get_mpz_t()) < 0 && mpz_sgn(r.get_mpz_t()) != 0) q -= 1;
  return q;
}

mpz_class ceil_div(const mpz_class& n, const mpz_class& d) {
  if (mpz_sgn(d.get_mpz_t()) > 0) {
    if (mpz_cmp_ui(d.get_mpz_t(), 1) == 0) return n;
    mpz_class q;
    mpz_cdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    return q;
  }
  mpz_class negated = -n;
  mpz_class q = floor_div(negated, d);
  mpz_neg(q.get_mpz_t(), q.get_mpz_t());
  return q;
}

mpz_class gcd(mpz_class a, mpz_class b) {
  mpz_gcd(a.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return a;
}

mpz_class isqrt(const mpz_class& n) {
  mpz_class r;
  mpz_sqrt(r.get_mpz_t(), n.get_mpz_t());
  return r;
}

mpz_class pow10(unsigned n) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, n);
  return r;
}

std::string decimal_text(const mpz_class& n) { return n.get_str(10); }

std::string decimal_text(i128 v) {
  const bool negative = v < 0;
  u128 magnitude = internal::magnitude(v);
  char digits[40];
  std::size_t at = sizeof(digits);
  do {
    digits[--at] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--at] = '-';
  return std::string(digits + at, sizeof(digits) - at);
}

}  // namespace hv::curves
