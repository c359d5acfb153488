// Exact distance and direction questions about arcs whose centres are rational and whose radii
// are square roots, and the sign of small sums of square roots.
//
// Every answer is the exact sign of an algebraic expression, decided by integer arithmetic and
// repeated squaring through surd_sign; nothing is rounded. Signs are -1, 0 or +1 in a signed byte.
// Nothing here fails: the argument ranges stated per function (v >= 0, w >= 0, non-negative
// radicands, unit factors of ±1) are the caller's to keep.
#pragma once

#include <gmpxx.h>

#include <cstdint>

#include "curves/exact.hpp"

namespace hv::curves {

struct ArcEdge;  // curves/path.hpp

// The sign of 2·d - v, where d is the least distance from p to the arc (far = false) or the
// greatest (far = true). p is in the unit of the arc's end points; v >= 0.
[[nodiscard]] std::int8_t arc_distance_sign(const ArcEdge& arc, Pair64 p, std::int64_t v, bool far);

// Whether the direction e·d (e = ±1), drawn from the arc's centre, lies within the arc's angular
// sector, both bounding rays included.
[[nodiscard]] bool sector_contains_big_direction(const ArcEdge& arc, const BigPair& d,
                                                 std::int8_t e);

// e times the sign of cross(radius vector of p, d), negated for a clockwise arc: +1 when e·d lies
// ahead of p's radius in the arc's sense of travel.
[[nodiscard]] std::int8_t direction_side(const ArcEdge& arc, const BigPair& d, std::int8_t e,
                                         Pair64 p);

// The exact sign of t + √x - a·√y + b·√z, for x, y, z >= 0 and a, b = ±1. Squares at most twice.
[[nodiscard]] std::int8_t surd_sum_sign(const mpz_class& x, const mpz_class& y, const mpz_class& z,
                                        const mpz_class& t, std::int8_t a, std::int8_t b);

// The sign of |√x - a·√y + b·√z| - w, for w >= 0: +1 when the magnitude exceeds w, 0 when it
// equals w, -1 when it is smaller.
[[nodiscard]] std::int8_t surd_sum_abs_cmp(const mpz_class& x, const mpz_class& y,
                                           const mpz_class& z, const mpz_class& w, std::int8_t a,
                                           std::int8_t b);

}  // namespace hv::curves
