#include "workbench/viewport/fixed_point.hpp"

#include <cmath>

#include "workbench/viewport/internal/convert.hpp"

namespace hv::viewport {
namespace {

// Rounded without a library call: a frame converts six coordinates for every triangle it fills.
std::int64_t fixed_coordinate(double v) { return internal::round_to_i64(v * 256); }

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
