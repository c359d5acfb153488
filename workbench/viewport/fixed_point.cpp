#include "workbench/viewport/fixed_point.hpp"

#include <cmath>
#include <limits>

namespace hv::viewport {
namespace {

std::int64_t fixed_coordinate(double v) {
  const double r = std::round(v * 256);
  if (std::isnan(r)) return 0;
  // 2^63 is a double; every double below it converts.
  constexpr double kTwoTo63 = 9'223'372'036'854'775'808.0;
  if (r >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (r <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

}  // namespace

std::array<std::int64_t, 2> to_subpixel_fixed(double x, double y) {
  return {fixed_coordinate(x), fixed_coordinate(y)};
}

curves::i128 mm_to_nm_wide(double x_mm) {
  const double nm = std::round(x_mm * 1e6);
  if (!std::isfinite(nm)) return 0;
  constexpr curves::i128 kLimit = curves::i128{1'000'000'000'000'000} * 1'000'000'000'000'000;
  // The double nearest 10^30 lies above it, so every double below it converts within range.
  if (nm >= 1e30) return kLimit;
  if (nm <= -1e30) return -kLimit;
  return static_cast<curves::i128>(nm);
}

}  // namespace hv::viewport
