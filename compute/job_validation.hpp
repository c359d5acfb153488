// Job validation: the bounds of every operation kind, the output checks that rebuild or re-solve
// a result and compare it exactly, building a stamped job, and the preview transform.
//
// Every refusal is a failure kind (failure.hpp).
#pragma once

#include <array>
#include <span>
#include <vector>

namespace hv::compute {

// Preview points and the rows of their affine transform, in 32-bit floats.
using PreviewPoint = std::array<float, 3>;
using PreviewRows = std::array<std::array<float, 4>, 3>;

// Each point p mapped to (row0·p, row1·p, row2·p), where row·p is
// ((row[0]·x + row[1]·y) + row[2]·z) + row[3] with every product and sum rounded to a 32-bit
// float in that order. As many points as given, in their order.
[[nodiscard]] std::vector<PreviewPoint> run_preview(std::span<const PreviewPoint> points,
                                                    const PreviewRows& rows);

// True when any coordinate of any point is infinite or NaN.
[[nodiscard]] bool has_non_finite_value(std::span<const PreviewPoint> points) noexcept;

}  // namespace hv::compute
