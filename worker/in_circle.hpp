// The in-circle test of the section capper for points of the integer grid, decided exactly in
// 64- and 128-bit integers when the four points lie close enough together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "compute/profiles/point.hpp"

namespace hv::worker {

namespace internal {

// The spread of four values, exact for any 64-bit values: the true difference of the largest and
// the smallest is below 2^64, so the unsigned difference does not wrap.
inline std::uint64_t in_circle_spread(std::int64_t a, std::int64_t b, std::int64_t c,
                                      std::int64_t d) noexcept {
  const auto [low, high] = std::minmax({a, b, c, d});
  return static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
}

}  // namespace internal

// Within this distance on each axis the determinant of the in-circle test stays below
// 8 · (2^31)^4 = 2^127 in magnitude.
inline constexpr std::uint64_t kInCircleSpan = std::uint64_t{1} << 31;

// Where t lies against the circle through p, q and r: 1 inside when p, q, r turn
// counter-clockwise (outside when they turn clockwise), -1 on the other side, 0 on the circle or
// when p, q and r are collinear with t on their line; the sign of the usual in-circle
// determinant. None when the points spread over kInCircleSpan or more on an axis; the caller
// then asks a general predicate.
[[nodiscard]] inline std::optional<int> grid_in_circle_sign(profiles::Point2 p, profiles::Point2 q,
                                                            profiles::Point2 r,
                                                            profiles::Point2 t) noexcept {
  if (internal::in_circle_spread(p.x, q.x, r.x, t.x) >= kInCircleSpan ||
      internal::in_circle_spread(p.y, q.y, r.y, t.y) >= kInCircleSpan) {
    return std::nullopt;
  }
  // Every difference below is under 2^31 in magnitude, so each bracket, a sum of two products
  // under 2^62, fits 64 bits, and each product of two brackets, under 2^126, fits 128: the
  // determinant, under 2^127, is exact.
  const std::int64_t qpx = q.x - p.x;
  const std::int64_t qpy = q.y - p.y;
  const std::int64_t rpx = r.x - p.x;
  const std::int64_t rpy = r.y - p.y;
  const std::int64_t tpx = t.x - p.x;
  const std::int64_t tpy = t.y - p.y;
  // The determinant | qp × tp, tp · tq ; qp × rp, rp · rq |, p moved to the origin.
  const std::int64_t a = qpx * tpy - qpy * tpx;
  const std::int64_t b = tpx * (t.x - q.x) + tpy * (t.y - q.y);
  const std::int64_t c = qpx * rpy - qpy * rpx;
  const std::int64_t d = rpx * (r.x - q.x) + rpy * (r.y - q.y);
  const profiles::Int128 det = profiles::Int128{a} * d - profiles::Int128{b} * c;
  return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

}  // namespace hv::worker
