// Exact trigonometry: certified Q384 enclosures of pi, arctangents, arc sweep angles and the sine
// and cosine of rational fractions of a turn, computed from exact integer data only.
//
// Two parameters fix this arithmetic: the Q384 scale of every enclosure and the cap of 192 terms
// per arctangent series. Every end of every enclosure is a result in its own right (callers digest
// them), so each function yields exactly the ends its algorithm describes, never a tighter pair.
//
// The enclosure of pi is the one piece of state of the exact kernel: built on first use by a
// once-only initialisation that is safe under concurrent first use, then read without a lock.
//
// Errors: scaled_turn_sine_cmp fails with RoundError::undecidable (code 9) when the enclosure
// cannot decide the comparison. Nothing else fails; the argument ranges stated per function
// (positive denominators, p <= q, c >= 0) are the caller's to keep.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "curves/exact.hpp"

namespace hv::curves {

struct ArcEdge;  // curves/path.hpp

// A full turn in micro-degrees (10^-6 degree), the integer angle unit of the ring-sector code.
inline constexpr std::int64_t kMicroDegreesPerTurn = 360000000;

// Terms at most per arctangent series.
inline constexpr int kAtanTermCap = 192;

// The enclosure of pi, 1460 units wide: 16·atan(1/5) − 4·atan(1/239). Built on the first call
// (exactly one caller computes it; concurrent first callers wait for it), read-only afterwards.
[[nodiscard]] const ExactInterval& pi_interval();

// atan(p / q) for 0 <= p / q <= 1/2 and q > 0, by its alternating power series; stops after a
// subtracted term once the next term is at most one unit, or after 192 terms, and adds one unit
// to the upper end for the omitted tail. p = 0 gives [0, 0] without dividing.
[[nodiscard]] ExactInterval atan_series(const mpz_class& p, const mpz_class& q);

namespace internal {
// The series of atan_series from its argument's enclosure x and x² = interval_mul_q384(x, x),
// worked on big integers throughout. atan_series runs the same series on fixed-width limbs and
// comes here only for arguments outside their range; the two agree end for end wherever both
// apply, which the tests hold them to.
[[nodiscard]] ExactInterval atan_series_big(const ExactInterval& x, const ExactInterval& x2);
}  // namespace internal

// atan(p / q) for 0 <= p <= q, q > 0 (p = q = 0 gives [0, 0]). Arguments above 1/2 are reduced
// through pi/4 − atan((q − p) / (q + p)).
[[nodiscard]] ExactInterval atan_reduced(const mpz_class& p, const mpz_class& q);

// The angle the arc sweeps from its start to its end in its own sense, in (0, 2·pi), given the
// exact cross and dot products of its start and end radius vectors. A half circle gives pi.
[[nodiscard]] ExactInterval atan2_interval(const ArcEdge& arc, const mpz_class& cross,
                                           const mpz_class& dot);

// The signed number of eighths of a turn (±1 to ±8, positive for a counter-clockwise arc) from
// the arc's start point to p in the arc's sense, when that angle is an exact multiple of 45
// degrees; std::nullopt otherwise. The start direction itself counts as a full turn (±8).
[[nodiscard]] std::optional<std::int32_t> eighth_turn_sweep(const ArcEdge& arc, Pair64 p);

// sin((pi/2)·a/b) for 0 <= a <= b, b > 0: exact for a = 0, a = b and 3a = b; otherwise the
// Taylor series through x^131/131!, whose omitted remainder (far below one unit) is not added.
[[nodiscard]] ExactInterval quarter_sine(std::uint64_t a, std::uint64_t b);

// (cos, sin) of the angle 2·pi·a/b, b > 0, taken through the quadrant of a mod b. 4·(a mod b)
// must fit 64 bits (b up to 2^61).
[[nodiscard]] std::pair<ExactInterval, ExactInterval> turn_cos_sin(std::int64_t a, std::int64_t b);

// Compares c·sin(2·pi·a/b) with d, for c >= 0 and b > 0: Greater or Less when the enclosure lies
// wholly on one side of d, Equal when it is the point d itself, else RoundError::undecidable.
[[nodiscard]] std::expected<Ordering, RoundError> scaled_turn_sine_cmp(std::int64_t a,
                                                                       std::int64_t b,
                                                                       std::int64_t c,
                                                                       std::int64_t d);

}  // namespace hv::curves
