// Exact measures of extruded sections and the wide integer that carries their terms.
//
// The section area is polygon_twice_nm2 / 2 + π · diameter_squared_nm2 / 4 square nanometres and
// the volume that area times depth_nm; the record keeps only the integers.
#pragma once

#include <cstdint>

#include "compute/point.hpp"

namespace hv::compute {

// A signed 128-bit integer; in records it travels as four 32-bit words of its two's complement,
// least significant first.
struct WideInt {
  Int128 value = 0;
  friend bool operator==(const WideInt&, const WideInt&) = default;
};

struct Measure {
  WideInt polygon_twice_nm2;     // twice the signed area of the straight-edged part, nm²
  WideInt diameter_squared_nm2;  // the round part: a sum of signed squared diameters, nm²
  std::int64_t depth_nm = 0;     // extrusion depth
  friend bool operator==(const Measure&, const Measure&) = default;
};

// Which ring a shape lies on: the outer boundary adds its terms, an opening subtracts them.
enum class Role : std::uint8_t {
  Outline = 0,
  Opening = 1,
};

}  // namespace hv::compute
