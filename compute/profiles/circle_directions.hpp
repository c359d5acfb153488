// Unit direction vectors of a quarter circle, made by repeated normalised bisection.
//
// Every circle sampling of the geometry code starts from these vectors rather than from sine and
// cosine, so that every program derives the same doubles from the same count. Nothing fails.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hv::profiles {

struct Direction {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Direction&, const Direction&) = default;
};

// q+1 unit vectors from (1, 0) to (0, 1); vector k lies at the angle k·90°/q up to the rounding
// of the bisection. q must be a power of two; anything else ends the program.
[[nodiscard]] std::vector<Direction> quarter_circle_directions(std::uint16_t q);

// Fills the inner entries of a run whose first and last entries are set: the middle entry
// becomes the normalised sum of the two ends, then each half is filled the same way. Runs of one
// or two entries are left alone; a run longer than that must have odd length at every level
// (a power of two plus one).
void bisect_directions(std::span<Direction> run) noexcept;

}  // namespace hv::profiles
