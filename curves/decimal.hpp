// Decimal values of exact geometry: rounded integers and fixed-point decimals for the STEP
// writers and the curved slot code, where the exact kernel holds rationals and square roots.
//
// decimal_span_values gives, for every arc of a validated section, its centre and radius in
// ten-thousandths of a nanometre (e4 units), its radius in whole nanometres, which axis extremes
// of its circle it passes and whether any value was rounded. round_e4 is its rounding rule;
// decimal_sqrt brackets an arc's radius times 10^n. The SurdValue helpers bracket a surd times a
// rational, give its millimetre decimal, its exact value on the half-nanometre grid and the side
// points of a band's ends on that grid.
//
// Errors: decimal_span_values fails with an owned copy of the first failing arc's wall name (a
// radius or centre beyond 10^12 nm, or a value that does not fit 64 bits). round_e4,
// surd_twice_integer and band_end_half_units answer std::nullopt rather than an error. Nothing
// else fails; denominators passed in are positive.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>

#include "curves/band.hpp"
#include "curves/exact.hpp"
#include "curves/path.hpp"
#include "curves/resolved.hpp"

namespace hv::curves {

// One arc's decimal record. e4 units are 10^-4 nm.
struct ArcDecimal {
  std::int64_t center_x_e4 = 0;  // rounded to nearest, halves away from zero
  std::int64_t center_y_e4 = 0;  // the same
  std::int64_t radius_e4 = 0;    // rounded to nearest, halves up; never negative
  std::int64_t radius_nm = 0;    // rounded down
  // The arc passes the leftmost (-x), rightmost (+x), lowest (-y) and highest (+y) point of its
  // circle, in this order.
  std::array<bool, 4> extremes{};
  bool inexact = false;  // a centre coordinate or radius_e4 is not the exact value
  friend bool operator==(const ArcDecimal&, const ArcDecimal&) = default;
};

// Arc records by wall name, ordered by the names' bytes.
using ArcDecimals = std::map<std::string, ArcDecimal>;

// Every arc of the section (rings in order, edges in order) by its wall name, in nm on the
// section's grid; the wall name of the first arc that fails.
[[nodiscard]] std::expected<ArcDecimals, std::string> decimal_span_values(
    const ResolvedSection& section);

// The integer nearest to x·10000 / d (halves away from zero) for d > 0, or nullopt when it does
// not fit 64 bits.
[[nodiscard]] std::optional<std::int64_t> round_e4(const mpz_class& x, const mpz_class& d);

// Whether the ray from the arc's centre along `axis` (0 x, 1 y) with the given component (the
// other component 0) meets the arc.
[[nodiscard]] bool axis_direction_on_arc(const ArcEdge& arc, int axis, i128 component);

// axis_direction_on_arc for the components -1 and then +1 of one axis.
[[nodiscard]] std::array<bool, 2> axis_pair_extremes(const ArcEdge& arc, int axis);

// (-x, +x, -y, +y): which of its circle's leftmost, rightmost, lowest and highest points the arc
// passes.
[[nodiscard]] std::array<bool, 4> axis_extremes(const ArcEdge& arc);

// [floor(r·10^n), ceil(r·10^n)] as plain integers, r the arc's radius in its own unit.
[[nodiscard]] ExactInterval decimal_sqrt(const ArcEdge& arc, std::uint8_t digits);

// [floor(v·num / den), ceil(v·num / den)] as plain integers, for den > 0.
[[nodiscard]] ExactInterval surd_scaled_bounds(const SurdValue& v, const mpz_class& num,
                                               const mpz_class& den);

// A length v in nm as millimetres times 10^n, bracketed: surd_scaled_bounds(v, 10^n, 10^6).
[[nodiscard]] ExactInterval decimal_scale(const SurdValue& v, std::uint8_t digits);

// 2·v when that is an integer (v lies on the half-nanometre grid) that fits 64 bits.
[[nodiscard]] std::optional<std::int64_t> surd_twice_integer(const SurdValue& v);

// The end's side points in half nanometres (outer x, outer y, inner x, inner y), when all four
// lie on the half-nanometre grid.
[[nodiscard]] std::optional<std::array<std::int64_t, 4>> band_end_half_units(const BandEnd& end);

// The ordering of 2·v against a.
[[nodiscard]] Ordering surd_cmp_twice(const SurdValue& v, std::int64_t a);

}  // namespace hv::curves
