// Exact measures of extruded sections and the wide integer that carries their terms.
//
// The section area is polygon_twice_nm2 / 2 + π · diameter_squared_nm2 / 4 square nanometres and
// the volume that area times depth_nm; the record keeps only the integers.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "compute/profiles/point.hpp"
#include "platform/json_record.hpp"

namespace hv::profiles {

// A signed 128-bit integer; in records it travels as four 32-bit words of its two's complement,
// least significant first.
struct WideInt {
  Int128 value = 0;
  friend bool operator==(const WideInt&, const WideInt&) = default;
};

constexpr auto json_shape(std::type_identity<WideInt>) {
  using Wire = std::array<std::uint32_t, 4>;
  return platform::json::via<WideInt, Wire>(
      [](const WideInt& v) {
        const auto bits = static_cast<UInt128>(v.value);
        return Wire{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32),
                    static_cast<std::uint32_t>(bits >> 64), static_cast<std::uint32_t>(bits >> 96)};
      },
      [](Wire&& w) -> std::expected<WideInt, std::string> {
        const UInt128 bits =
            UInt128{w[0]} | UInt128{w[1]} << 32 | UInt128{w[2]} << 64 | UInt128{w[3]} << 96;
        return WideInt{static_cast<Int128>(bits)};
      });
}

struct Measure {
  WideInt polygon_twice_nm2;     // twice the signed area of the straight-edged part, nm²
  WideInt diameter_squared_nm2;  // the round part: a sum of signed squared diameters, nm²
  std::int64_t depth_nm = 0;     // extrusion depth
  friend bool operator==(const Measure&, const Measure&) = default;
};

constexpr auto json_shape(std::type_identity<Measure>) {
  using namespace platform::json;
  return record<Measure>("Measure", field("polygon_twice_nm2", &Measure::polygon_twice_nm2),
                         field("diameter_squared_nm2", &Measure::diameter_squared_nm2),
                         field("depth_nm", &Measure::depth_nm));
}

// Which ring a shape lies on: the outer boundary adds its terms, an opening subtracts them.
enum class Role : std::uint8_t {
  outline = 0,
  opening = 1,
};

// "outline" or "opening"; inside a tagged object's held members the index 0 or 1 reads too.
constexpr auto json_shape(std::type_identity<Role>) {
  return platform::json::unit_enum<Role>("Role", {"outline", "opening"}).accept_index();
}

}  // namespace hv::profiles
