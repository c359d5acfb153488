// The reference flange of the flange tests, the worker's tests and its benchmarks.
#pragma once

#include <cstdint>

#include "compute/solids/curved_slot.hpp"
#include "compute/solids/flange.hpp"

namespace hv::solids::internal {

// A 50 mm rim about the origin with a 6 mm hub and one 4 mm wide quarter-circle slot of radius
// 15 mm from (15, 0) to (0, 15) mm, 5 mm deep.
inline FlangeSpec reference_flange() {
  constexpr std::int64_t kMm = 1000000;
  FlangeSpec spec;
  spec.rim = FlangeCircle{"rim", {0, 0}, 50 * kMm};
  spec.holes = {FlangeCircle{"hub", {0, 0}, 6 * kMm}};
  spec.slots = {CurvedSlot{{SlotEnd{"s_start", {15 * kMm, 0}}, SlotEnd{"s_end", {0, 15 * kMm}}},
                           "s_outer",
                           "s_inner",
                           {0, 0},
                           4 * kMm,
                           false}};
  spec.depth_nm = 5 * kMm;
  return spec;
}

}  // namespace hv::solids::internal
