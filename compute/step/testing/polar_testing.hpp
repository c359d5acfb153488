// Polar parts for the tests of the disc STEP writers: turn directions, slots named after a
// prefix, and the 50 mm disc with a 6 mm hub and 4 mm slots on a 15 mm pitch circle, 5 mm deep.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compute/step/step_polar.hpp"
#include "curves/trig.hpp"

namespace hv::step::internal {

inline TurnDirection turn(std::int64_t numerator, std::int64_t denominator) {
  auto [cosine, sine] = curves::turn_cos_sin(numerator, denominator);
  return {std::move(cosine), std::move(sine), numerator, denominator};
}

// Walls "P.outer", "P.end", "P.inner" and "P.start".
inline PolarSlot polar_slot(const std::string& prefix, TurnDirection start, TurnDirection end) {
  return {prefix + ".outer", prefix + ".end",  prefix + ".inner",
          prefix + ".start", std::move(start), std::move(end)};
}

inline constexpr std::uint64_t kDiscMm = 1000000;
inline constexpr std::int64_t kQuarterTurnMicroDeg = 90000000;

// The disc about the origin; count, start angle and sweep describe the slots given.
inline PolarPart polar_disc(std::vector<PolarSlot> slots, std::uint16_t count,
                            std::int64_t start_angle, std::uint64_t sweep) {
  PolarPart part;
  part.slots = std::move(slots);
  part.rim_diameter_nm = 50 * kDiscMm;
  part.hub_diameter_nm = 6 * kDiscMm;
  part.depth_nm = 5 * kDiscMm;
  part.pitch_radius_nm = 15 * kDiscMm;
  part.width_nm = 4 * kDiscMm;
  part.start_angle = start_angle;
  part.slot_sweep = sweep;
  part.count = count;
  return part;
}

// One slot from turn 0 to a quarter turn: every ring exact.
inline PolarPart quarter_slot_disc() {
  return polar_disc({polar_slot("s0", turn(0, 1), turn(1, 4))}, 1, 0, kQuarterTurnMicroDeg);
}

// Two quarter-turn slots from 1/8 to 3/8 and from 5/8 to 7/8: the slots rounded.
inline PolarPart eighth_slot_disc() {
  return polar_disc(
      {polar_slot("s0", turn(1, 8), turn(3, 8)), polar_slot("s1", turn(5, 8), turn(7, 8))}, 2,
      kQuarterTurnMicroDeg / 2, kQuarterTurnMicroDeg);
}

}  // namespace hv::step::internal
