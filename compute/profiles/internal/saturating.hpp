// Rounding half away from zero with saturating conversion to an integer type: NaN becomes 0 and
// values beyond the type's range its nearest limit.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace hv::profiles::internal {

template <class Int>
[[nodiscard]] Int round_saturating(double value) noexcept {
  const double r = std::round(value);
  if (std::isnan(r)) return 0;
  // Both limits of these types are exact powers of two (or zero) as doubles.
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi_excl = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
  if (r <= lo) return std::numeric_limits<Int>::min();
  if (r >= hi_excl) return std::numeric_limits<Int>::max();
  return static_cast<Int>(r);
}

}  // namespace hv::profiles::internal

namespace hv::profiles::internal {

// A u64 beyond the signed range becomes the largest i64, which the profile checks refuse in their
// own place (Coordinates for a diameter, Depth for a depth) instead of wrapping into range.
[[nodiscard]] constexpr std::int64_t saturated_i64(std::uint64_t value) noexcept {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value > kMax ? kMax : value);
}

}  // namespace hv::profiles::internal
