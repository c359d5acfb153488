/*
 * Computes the directions of a quarter circle by setting its two ends and filling the rest through
 * bisection; the power-of-two check makes every run split evenly down to two entries.
 */
#include "compute/profiles/circle_directions.hpp"

#include <bit>
#include <cmath>

#include "platform/check.hpp"

namespace hv::profiles {

std::vector<Direction> quarter_circle_directions(std::uint16_t q) {
  HV_CHECK(std::has_single_bit(q), "quarter circle count");
  std::vector<Direction> dirs(std::size_t{q} + 1, Direction{1.0, 0.0});
  dirs[q] = Direction{0.0, 1.0};
  bisect_directions(dirs);
  return dirs;
}

void bisect_directions(std::span<Direction> run) noexcept {
  while (run.size() >= 3) {
    HV_CHECK(run.size() % 2 == 1, "direction run of odd length");
    const std::size_t m = run.size() / 2;
    const double sx = run[0].x + run[2 * m].x;
    const double sy = run[0].y + run[2 * m].y;
    // Each component is divided by the length; a multiplication by its reciprocal would round
    // differently.
    const double length = std::sqrt(sx * sx + sy * sy);
    run[m] = Direction{sx / length, sy / length};
    bisect_directions(run.first(m + 1));
    // The middle entry belongs to both halves. Five entries set 2, then 1 from 0 and 2, then 3
    // from 2 and 4.
    run = run.subspan(m);
  }
}

}  // namespace hv::profiles
