// Lengths in whole nanometres and their millimetre texts.
//
// Millimetre texts are exact: the whole millimetres, then "." and at most six decimals with
// trailing zeros dropped, "-" in front of a negative value. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>

namespace hv::ui {

inline constexpr std::int64_t kNmPerMm = 1'000'000;

// An unsigned count of nanometres.
struct Length {
  std::uint64_t nm = 0;
  friend auto operator<=>(const Length&, const Length&) = default;
};

// The exact millimetre text of a signed nanometre value: 1500000 gives "1.5", -5000 "-0.005",
// 1000000000000 "1000000" (no grouping).
[[nodiscard]] std::string format_nm_exact(std::int64_t nm);

// As format_nm_exact, with "," between groups of three digits of the whole millimetres:
// 1000000000000 gives "1,000,000", 1000000001 "1,000.000001".
[[nodiscard]] std::string format_mm(std::int64_t nm);

// "(x, y) mm" with both coordinates by format_nm_exact.
[[nodiscard]] std::string format_point_mm(std::int64_t x_nm, std::int64_t y_nm);

}  // namespace hv::ui
