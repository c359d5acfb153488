// The in-circle test of the section capper for points of the integer grid, decided exactly in
// 64- and 128-bit integers when the four points lie close enough together.
#pragma once

#include <cstdint>
#include <optional>

#include "compute/profiles/point.hpp"

namespace hv::worker {

// Within this distance on each axis the determinant of the in-circle test stays below
// 8 · (2^31)^4 = 2^127 in magnitude.
inline constexpr std::uint64_t kInCircleSpan = std::uint64_t{1} << 31;

// Where t lies against the circle through p, q and r: 1 inside when p, q, r turn
// counter-clockwise (outside when they turn clockwise), -1 on the other side, 0 on the circle or
// when p, q and r are collinear with t on their line; the sign of the usual in-circle
// determinant. None when the points spread over kInCircleSpan or more on an axis; the caller
// then asks a general predicate.
[[nodiscard]] std::optional<int> grid_in_circle_sign(profiles::Point2 p, profiles::Point2 q,
                                                     profiles::Point2 r,
                                                     profiles::Point2 t) noexcept;

}  // namespace hv::worker
