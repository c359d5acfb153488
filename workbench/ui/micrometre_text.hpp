// Project dimensions as text: whole micrometres (unsigned 32-bit) written and typed as
// millimetres with at most three decimals, from 0.001 mm to 1000000 mm. Neither direction rounds.
//
// parse_mm_to_um refuses with a `MicrometreTextError`, whose sentence is
// micrometre_text_error_text; format_um_as_mm and format_um_with_unit never fail.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace hv::ui {

// The largest typed value, 1000000 mm.
inline constexpr std::uint32_t kMaxDimensionUm = 1'000'000'000;

// The refusals of parse_mm_to_um, in the order its rules try them.
enum class MicrometreTextError : std::uint8_t {
  empty,              // nothing but white space and the unit
  not_a_number,       // anything but digits with at most one inner point, and "mm" at the end
  too_many_decimals,  // a fourth decimal, zero or not: finer values are never rounded
  below_minimum,      // zero
  too_large,          // above 1000000 mm
};

// "Enter a value in mm.", "At most three decimals (1 µm). ..." and the like.
[[nodiscard]] std::string_view micrometre_text_error_text(MicrometreTextError error);

// A typed millimetre value: White_Space around it and a final "mm", "MM" or "Mm" are allowed;
// "8.2" gives 8200.
[[nodiscard]] std::expected<std::uint32_t, MicrometreTextError> parse_mm_to_um(
    std::string_view text);

// The shortest millimetre text: 8000 gives "8", 8200 "8.2", 1 "0.001".
[[nodiscard]] std::string format_um_as_mm(std::uint32_t um);

// format_um_as_mm followed by " mm".
[[nodiscard]] std::string format_um_with_unit(std::uint32_t um);

}  // namespace hv::ui
