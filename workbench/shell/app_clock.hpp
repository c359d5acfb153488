// The application clock: seconds of application time that follow the toolkit's input time while
// the window is shown and the wall clock while it is hidden, and the session's milliseconds made
// from it. Nothing here fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace hv::shell {

struct AppClock {
  double seconds = 0;
  // Wall-clock seconds counted while the window was hidden, which the input time that the
  // toolkit reports for the same stretch afterwards must not count again.
  double credit = 0;
  // The input time and the wall-clock instant of the last pass; none before the first.
  std::optional<double> last_input_time;
  std::optional<std::chrono::steady_clock::time_point> last_instant;
};

// One pass: the first one only records its input time and instant. Later ones add the input
// time gone by (never negative); a hidden pass whose input time stood still adds the wall-clock
// time instead and keeps it as credit, which the next input time gone by uses up first.
void advance_app_clock(AppClock& clock, double input_time, bool hidden,
                       std::chrono::steady_clock::time_point now);

// round(seconds × 1000 × factor), halves away from zero; a negative or NaN product gives 0 and
// one at or above 2^64 gives 2^64 − 1.
[[nodiscard]] std::uint64_t app_clock_ms(double seconds, double factor);

}  // namespace hv::shell
