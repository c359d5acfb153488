// Saturating float-to-integer conversions, half-away-from-zero rounding and rounded integer
// division for the camera and the rasteriser.
//
// Every conversion clamps explicitly (an out-of-range conversion is undefined in C++) and maps NaN
// to 0. Nothing here fails.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "curves/bigint.hpp"

namespace hv::viewport::internal {

// std::round (half away from zero) without the library call: below 2^52 the truncation and the
// remainder v − trunc(v) are exact; larger values are whole numbers already.
[[nodiscard]] inline double round_half_away(double v) {
  if (!(std::abs(v) < 4503599627370496.0)) return v;
  double t = static_cast<double>(static_cast<std::int64_t>(v));
  const double rest = v - t;
  if (rest >= 0.5) t += 1;
  if (rest <= -0.5) t -= 1;
  return t;
}

// v rounded half away from zero and converted to i64: beyond the range the nearest limit, NaN 0.
[[nodiscard]] inline std::int64_t round_to_i64(double v) {
  if (std::isnan(v)) return 0;
  const double r = round_half_away(v);
  if (r >= 9223372036854775808.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

// v clamped to [lo, hi] and truncated to an integer, NaN counting as 0. lo and hi are small
// enough to be exact doubles.
[[nodiscard]] inline std::int64_t clamp_to_i64(double v, std::int64_t lo, std::int64_t hi) {
  if (std::isnan(v)) v = 0;
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(v);
}

// ceil(v) clamped to [lo, hi], NaN counting as 0; the same as clamp_to_i64(std::ceil(v), lo, hi)
// without the library call.
[[nodiscard]] inline std::int64_t ceil_to_i64(double v, std::int64_t lo, std::int64_t hi) {
  if (std::isnan(v)) v = 0;
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  auto t = static_cast<std::int64_t>(v);
  if (static_cast<double>(t) < v) ++t;
  return std::min(t, hi);
}

// n / d rounded down and up (d != 0; the quotient must fit).
[[nodiscard]] inline std::int64_t floor_div(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

[[nodiscard]] inline std::int64_t ceil_div(std::int64_t n, std::int64_t d) {
  return -floor_div(-n, d);
}

}  // namespace hv::viewport::internal
