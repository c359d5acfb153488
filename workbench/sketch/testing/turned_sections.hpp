// Half-sections of turned parts for tests and smoke runs: closed polygons of lines with the
// sketch's centerline, and the stepped shaft.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "compute/profiles/point.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch::internal {

inline constexpr std::int64_t kTurnMm = 1'000'000;

// The points P1 to Pn at the corners in order, the lines Ln+1 to L2n from each corner to the
// next (the last closes the loop), then, when asked, the centerline CL2n+1 along the axis from
// the lowest to the highest corner.
inline PartSketch polygon_sketch(std::span<const Position> corners, bool centerline = true) {
  PartSketch s;
  const auto n = static_cast<EntityId>(corners.size());
  for (EntityId i = 0; i < n; ++i) s.entities.push_back(Entity{i + 1, Point{corners[i]}});
  for (EntityId i = 0; i < n; ++i) {
    s.entities.push_back(Entity{n + i + 1, Line{i + 1, (i + 1) % n + 1}});
  }
  s.last_id = 2 * n;
  if (centerline) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    for (const Position& p : corners) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
    s.last_id = 2 * n + 1;
    s.centerline = Centerline{s.last_id, low, high == low ? low + kTurnMm : high};
  }
  return s;
}

// The stepped shaft along +y from the origin: Ø20 × 30, Ø16 × 40 with a 2 mm groove to Ø14
// (y 49 to 51), Ø12 × 20; counter-clockwise, closed along the axis by its last line.
inline std::vector<Position> stepped_shaft_corners() {
  constexpr std::int64_t m = kTurnMm;
  return {{0, 0},       {10 * m, 0},  {10 * m, 30 * m}, {8 * m, 30 * m}, {8 * m, 49 * m},
          {7 * m, 49 * m}, {7 * m, 51 * m}, {8 * m, 51 * m}, {8 * m, 70 * m}, {6 * m, 70 * m},
          {6 * m, 90 * m}, {0, 90 * m}};
}

// Its exact volume, 6250π mm³, is π / 12 times this in nm³.
inline constexpr profiles::UInt128 kShaftCoefficient =
    profiles::UInt128{75'000} * 1'000'000'000'000'000'000ULL;

inline PartSketch stepped_shaft_sketch() {
  const std::vector<Position> corners = stepped_shaft_corners();
  return polygon_sketch(corners);
}

}  // namespace hv::sketch::internal
