// Small 128-bit integer helpers of the edge code: magnitudes, Euclid's gcd and directed division.
#pragma once

#include "curves/bigint.hpp"

namespace hv::curves::internal {

// |v| in unsigned arithmetic, so the most negative value is exact.
[[nodiscard]] constexpr u128 magnitude(i128 v) noexcept {
  return v < 0 ? static_cast<u128>(0) - static_cast<u128>(v) : static_cast<u128>(v);
}

// Euclid's algorithm on 128-bit remainders; gcd(a, 0) = a.
[[nodiscard]] constexpr u128 gcd_u128(u128 a, u128 b) noexcept {
  while (b != 0) {
    const u128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// floor(n / d) and ceil(n / d) for d > 0.
[[nodiscard]] constexpr i128 floor_div_i128(i128 n, i128 d) noexcept {
  const i128 q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

[[nodiscard]] constexpr i128 ceil_div_i128(i128 n, i128 d) noexcept {
  const i128 q = n / d;
  return (n % d != 0 && n > 0) ? q + 1 : q;
}

}  // namespace hv::curves::internal
