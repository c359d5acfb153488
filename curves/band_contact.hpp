// How two bands stand to each other: overlapping, touching or apart, decided exactly from the
// least distance between their arcs against the half sum of their widths.
//
// Nothing here fails: an intersection test that cannot be answered counts as an overlap.
#pragma once

#include <cstdint>

#include "curves/band.hpp"

namespace hv::curves {

// The ordering of twice the least distance between the two arcs against w_a + w_b: -1 when the
// bands overlap (also whenever the arcs meet), 0 when they touch, +1 when they are apart.
[[nodiscard]] std::int8_t bands_contact(const Band& a, const Band& b);

}  // namespace hv::curves
