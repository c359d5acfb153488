// The rasteriser's exact coordinates: screen points in fixed point and millimetres in whole
// nanometres. Nothing here fails: a value that is not a number becomes 0 and values beyond a
// range stop at its ends.
#pragma once

#include <array>
#include <cstdint>

#include "curves/bigint.hpp"

namespace hv::viewport {

// A point in fixed point with eight fractional bits: each coordinate × 256 rounded half away
// from zero, saturating at the ends of the signed 64-bit range; not a number gives 0.
[[nodiscard]] std::array<std::int64_t, 2> to_subpixel_fixed(double x, double y);

// A millimetre coordinate in whole nanometres: x · 1,000,000 rounded half away from zero and
// clamped to ±10^30; a product that is infinite or not a number gives 0.
[[nodiscard]] curves::i128 mm_to_nm_wide(double x_mm);

}  // namespace hv::viewport
