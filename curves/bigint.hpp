// Arbitrary-precision integer helpers of the exact kernel, on GMP's mpz_class.
//
// Construction from 64- and 128-bit integers, exact conversion back when the value fits,
// conversion to the nearest double (ties to even), directed division, shifts, the integer square
// root, gcd, powers of ten and decimal text. Nothing here fails: a conversion that cannot hold
// the value answers std::nullopt, and the preconditions stated per function (positive divisors,
// non-negative radicands) are the caller's to keep.
//
// The 128-bit types are GCC's __int128. The build is strict ISO C++, where the type traits do not
// count them as integers (std::is_integral<i128> is false, std::make_unsigned does not apply), so
// generic integer code must not be relied on for them; kI128Min, kI128Max and kU128Max are here.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>

namespace hv::curves {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

inline constexpr u128 kU128Max = ~static_cast<u128>(0);
inline constexpr i128 kI128Max = static_cast<i128>(kU128Max >> 1);
inline constexpr i128 kI128Min = -kI128Max - 1;

// Exact construction; the most negative values convert exactly.
[[nodiscard]] mpz_class bigint_from_i64(std::int64_t v);
[[nodiscard]] mpz_class bigint_from_u64(std::uint64_t v);
[[nodiscard]] mpz_class bigint_from_i128(i128 v);
[[nodiscard]] mpz_class bigint_from_u128(u128 v);

// The value as a signed 64-bit (or 128-bit) integer, or nullopt when it does not fit.
[[nodiscard]] std::optional<std::int64_t> bigint_to_i64(const mpz_class& n);
[[nodiscard]] std::optional<i128> bigint_to_i128(const mpz_class& n);

// The double nearest to n, ties to even; ±infinity when n's magnitude rounds to 2^1024 or more.
[[nodiscard]] double bigint_to_double(const mpz_class& n);

// n times the 128-bit factor m, exact.
[[nodiscard]] mpz_class bigint_mul_i128(const mpz_class& n, i128 m);

// n · 2^bits.
[[nodiscard]] mpz_class shift_left(const mpz_class& n, std::uint64_t bits);

// floor(n / d) for d > 0: the truncated quotient, less one when n is negative and the division
// leaves a remainder. Exact quotients are not adjusted.
[[nodiscard]] mpz_class floor_div(const mpz_class& n, const mpz_class& d);

// ceil(n / d) for d > 0, as -floor_div(-n, d).
[[nodiscard]] mpz_class ceil_div(const mpz_class& n, const mpz_class& d);

// The greatest common divisor, never negative: gcd(a, 0) = |a|, gcd(0, 0) = 0. Both operands
// are consumed.
[[nodiscard]] mpz_class gcd(mpz_class a, mpz_class b);

// The largest r with r·r <= n, for n >= 0.
[[nodiscard]] mpz_class isqrt(const mpz_class& n);

// 10^n.
[[nodiscard]] mpz_class pow10(unsigned n);

// Decimal text: a minus sign before negative values, no plus sign, no leading zeros ("0" for 0).
[[nodiscard]] std::string decimal_text(const mpz_class& n);
[[nodiscard]] std::string decimal_text(i128 v);

}  // namespace hv::curves
