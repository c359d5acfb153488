// The rules pointer snapping follows: the free position in nanometres, the snapping reach and
// the order of candidates. Nothing here fails.
#pragma once

#include <compare>
#include <cstdint>

#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// Free positions stay within ±2 m.
inline constexpr std::int64_t kFreePositionLimitNm = 2'000'000'000'000;
// A candidate within this many screen points of the pointer is in reach.
inline constexpr float kSnapReachPoints = 8.0F;

// A coordinate in millimetres as nanometres: x · 1,000,000 rounded half away from zero, clamped
// to ±kFreePositionLimitNm; not a number gives 0.
[[nodiscard]] std::int64_t free_position_nm(double x_mm);

// What snapping compares of a candidate: its screen distance, whether it is a corner or centre
// rather than a point, and its entity number.
struct SnapCandidateRank {
  float distance = 0;
  bool secondary = false;
  EntityId number = 0;
};

// At most kSnapReachPoints away; a distance that is not a number is never near.
[[nodiscard]] bool is_near_candidate(const SnapCandidateRank& candidate);

// Distances by the total order of 32-bit floats, then points before corners and centres, then
// the smaller number.
[[nodiscard]] std::strong_ordering snap_candidate_order(const SnapCandidateRank& a,
                                                        const SnapCandidateRank& b);

}  // namespace hv::sketch
