// Flanges: a circular rim with circular holes and curved slots, every wall checked to stand
// clear of every other, measured exactly, and turned into a resolved boundary with the slot rings
// as openings.
//
// Errors: build_flange, flange_with_slots and set_flange_slot_width fail with a CurvedError
// (compute/solids/curved_slot.hpp): the flange codes 15 to 24, or a slot's own code carrying the
// slot's outer wall in `slot`. circle_ring fails with 17 or 18, register_flange_name with 17 and
// require_clear with 20.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compute/solids/curved_slot.hpp"
#include "curves/prism.hpp"
#include "curves/resolved_format.hpp"

namespace hv::solids {

struct FlangeCircle {
  std::string name;
  std::array<std::int64_t, 2> center_nm{};
  std::uint64_t diameter_nm = 0;
  friend bool operator==(const FlangeCircle&, const FlangeCircle&) = default;
};

struct FlangeSpec {
  FlangeCircle rim;
  std::vector<FlangeCircle> holes;
  std::vector<CurvedSlot> slots;
  std::uint64_t depth_nm = 0;
  friend bool operator==(const FlangeSpec&, const FlangeSpec&) = default;
};

struct FlangeSection {
  FlangeSpec spec;
  curves::Boundary boundary;             // the rim and the holes, openings sorted by first start
  std::vector<SlotGeometry> slots;       // sorted by outer wall
  curves::PrismMeasurement measurement;  // with the slots cut out
  friend bool operator==(const FlangeSection&, const FlangeSection&) = default;
};

// The wall names of one flange, in byte order.
using FlangeNames = std::set<std::string, std::less<>>;

// Adds the name: 17 when it is not 1 to 32 identifier bytes or is already taken.
[[nodiscard]] std::expected<void, CurvedError> register_flange_name(FlangeNames& names,
                                                                    std::string_view name);

// Greater passes; Equal (touching) and Less (overlap) give 20 naming both in byte order.
[[nodiscard]] std::expected<void, CurvedError> require_clear(std::string_view a, std::string_view b,
                                                             std::strong_ordering ordering);

// The circle's two-span ring, its names registered: 18 for a diameter outside 20000 to 2·10^12
// or a centre that puts the circle beyond ±10^12, 17 for a name.
[[nodiscard]] std::expected<std::vector<curves::ResolvedSpan>, CurvedError> circle_ring(
    const FlangeCircle& circle, FlangeNames& names, bool clockwise);

// Checks and measures the flange: counts, depth, rim, holes (inside the rim, apart from each
// other), the rim-and-holes boundary, then each slot against the rim, the holes and the earlier
// slots.
[[nodiscard]] std::expected<FlangeSection, CurvedError> build_flange(const FlangeSpec& spec);

// The flange's boundary with every slot ring as a further opening, admitted as a curve prism.
[[nodiscard]] std::expected<curves::Boundary, CurvedError> flange_with_slots(
    const FlangeSection& flange);

// A copy of the flange whose first slot of that outer wall has the width; 24 when none has it.
[[nodiscard]] std::expected<FlangeSpec, CurvedError> set_flange_slot_width(
    const FlangeSpec& spec, std::string_view outer_wall, std::uint64_t width_nm);

}  // namespace hv::solids
