/*
 * Rounds and clamps free positions, then tests and ranks snap candidates by plain value
 * comparisons that keep no state.
 */
#include "workbench/sketch/snapping.hpp"

#include <algorithm>
#include <cmath>

namespace hv::sketch {

std::int64_t free_position_nm(double x_mm) {
  const double nm = std::round(x_mm * 1'000'000.0);
  // std::clamp would pass NaN through, and converting NaN to an integer is undefined, so it leaves
  // here.
  if (std::isnan(nm)) return 0;
  constexpr auto kLimit = static_cast<double>(kFreePositionLimitNm);
  return static_cast<std::int64_t>(std::clamp(nm, -kLimit, kLimit));
}

bool is_near_candidate(const SnapCandidateRank& candidate) {
  return candidate.distance <= kSnapReachPoints;
}

std::strong_ordering snap_candidate_order(const SnapCandidateRank& a, const SnapCandidateRank& b) {
  if (const auto by_distance = std::strong_order(a.distance, b.distance); by_distance != 0) {
    return by_distance;
  }
  if (a.secondary != b.secondary) {
    return a.secondary ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // Reached only when distance and secondary both tie.
  return a.number <=> b.number;
}

}  // namespace hv::sketch
