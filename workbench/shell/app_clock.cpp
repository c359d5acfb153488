/*
 * Advances the clock by input time or wall time, with credit keeping a hidden stretch from
 * counting twice, and turns its seconds into saturated milliseconds.
 */
#include "workbench/shell/app_clock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hv::shell {

void advance_app_clock(AppClock& clock, double input_time, bool hidden,
                       std::chrono::steady_clock::time_point now) {
  if (clock.last_instant && clock.last_input_time) {
    const double dt = std::max(0.0, input_time - *clock.last_input_time);
    if (hidden && dt == 0) {
      const double wall =
          std::max(0.0, std::chrono::duration<double>(now - *clock.last_instant).count());
      clock.seconds += wall;
      clock.credit += wall;
    } else {
      // With 3 s of credit, an input step of 3.5 s uses up the 3 and adds only 0.5 to seconds.
      const double m = std::isnan(clock.credit) ? dt : std::min(dt, clock.credit);
      clock.credit -= m;
      clock.seconds += dt - m;
    }
  }
  clock.last_input_time = input_time;
  clock.last_instant = now;
}

std::uint64_t app_clock_ms(double seconds, double factor) {
  const double ms = seconds * 1000.0 * factor;
  // 2^64 exactly; every double below it converts without overflow.
  constexpr double kLimit = 18446744073709551616.0;
  if (std::isnan(ms) || ms <= 0) return 0;
  const double rounded = std::round(ms);
  // Converting a double outside the integer's range is undefined, so this test comes before the
  // cast.
  if (rounded >= kLimit) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

}  // namespace hv::shell
