#include "workbench/viewport/fixed_point.hpp"

#include <cmath>

#include "workbench/viewport/internal/convert.hpp"

namespace hv::viewport {
namespace {

// Rounded without a library call or a branch on the fraction: a frame converts six coordinates
// for every triangle it fills, and their fractions fall anywhere.
std::int64_t fixed_coordinate(double v) {
  const double s = v * 256;
  // Below 2^52 in size (and not a number) the truncation is exact, and so is the rest.
  if (!(std::abs(s) < 4503599627370496.0)) return internal::round_to_i64(s);
  const auto t = static_cast<std::int64_t>(s);
  const double rest = s - static_cast<double>(t);
  return t + static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5);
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
