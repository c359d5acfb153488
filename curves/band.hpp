// Bands: the region swept by a disc whose centre runs along an arc edge, a curved strip of
// constant width with round ends (the shape of a curved slot). Its sides are the arcs concentric
// with the band's arc at radius r + w/2 and r - w/2.
//
// This file builds named bands (build_band), computes the exact end points of their sides
// (band_ends, band_end), answers how a disc stands to a band (point_within_band) and whether a
// band lies strictly inside a disc (band_within_disc), and encloses a band's sweep in decimal
// units (band_sweep_scaled). The test between two bands is in curves/band_contact.hpp. Every
// answer is an exact ordering decided by integer arithmetic and surd signs.
//
// Errors: build_band and the two disc tests return a BandError (invalid_name with the name as
// given, width, too_wide, chord_too_short, out_of_range), the first check that fails in their
// documented order. Lengths are whole nanometres.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "curves/exact.hpp"
#include "curves/path.hpp"

namespace hv::curves {

// The widest band: 2000000000000 nm.
inline constexpr std::uint64_t kMaxBandWidthNm = 2000000000000;

// One exact real number (rational + coefficient·√radicand) / denominator. Not reduced: compare
// values, not fields, when equal values matter.
struct SurdValue {
  mpz_class rational;
  mpz_class coefficient;
  mpz_class radicand;     // never negative
  mpz_class denominator;  // positive in every value a band builds
  friend bool operator==(const SurdValue&, const SurdValue&) = default;
};

// A point of two SurdValues, x then y.
using SurdPair = std::array<SurdValue, 2>;

// The two side points at one end P of a band: the outer P + (w/2)·V/|V| on the side at radius
// r + w/2, then the inner P - (w/2)·V/|V|, V being the radius vector of P.
struct BandEnd {
  SurdPair outer;
  SurdPair inner;
  friend bool operator==(const BandEnd&, const BandEnd&) = default;
};

// A named band, built once by build_band and never changed.
struct Band {
  std::array<BandEnd, 2> ends;  // at the arc's start point, then at its end point
  ExactBox bounds;              // the arc's exact box grown by w/2 on every side
  ArcEdge arc;                  // an owned copy
  std::uint64_t width_nm = 0;   // the full width w, 1 to 2000000000000
  std::string name;             // 1 to 32 bytes
  friend bool operator==(const Band&, const Band&) = default;
};

// The failures of build_band and of the disc tests.
enum class BandErrorKind : std::uint8_t {
  invalid_name = 0,     // the name is empty, longer than 32 bytes, holds a byte other than an
                        // ASCII letter, digit, '-', '.' or '_', or equals the arc's name or an end
                        // point's id; the only code with a payload (the name as given)
  width = 1,            // a width or disc diameter outside its range
  too_wide = 2,         // the width is not less than the arc's diameter 2r
  chord_too_short = 3,  // the arc turns through more than a half turn and its chord is not longer
                        // than the width
  out_of_range = 4,     // the band's bounds, or a disc centre, lie outside ±10^12
};

struct BandError {
  BandErrorKind code = BandErrorKind::width;
  std::string name;  // invalid_name: a copy of the name as given; empty otherwise
  friend bool operator==(const BandError&, const BandError&) = default;
};

// Builds the band of width w about `arc`. Checks, in order: the name, the width range, the width
// against the diameter, the chord of an arc beyond a half turn, the widened box.
[[nodiscard]] std::expected<Band, BandError> build_band(const ArcEdge& arc, std::uint64_t width_nm,
                                                        std::string_view name);

// The side points at end point p (the arc's start or end) for width w.
[[nodiscard]] BandEnd band_end(const ArcEdge& arc, Pair64 p, std::uint64_t width_nm);

// band_end at points[0], then at points[1].
[[nodiscard]] std::array<BandEnd, 2> band_ends(const std::array<Pair64, 2>& points,
                                               const ArcEdge& arc, std::uint64_t width_nm);

// The ordering of twice the distance from p to the arc against d + w: Less when the disc of
// diameter d about p overlaps the band, Equal when they touch, Greater when they are apart.
// OutOfRange for a centre beyond ±10^12 (tested first), Width for d > 2000000000000 (0 allowed).
[[nodiscard]] std::expected<Ordering, BandError> point_within_band(const Band& band, Pair64 p,
                                                                   std::uint64_t diameter_nm);

// Less when the band lies strictly inside the disc of diameter d about p, Equal when it touches
// the disc's border from inside, Greater when it reaches out (always when w >= d). OutOfRange for
// a centre beyond ±10^12 (tested first), Width for d outside 1 to 2000000000000.
[[nodiscard]] std::expected<Ordering, BandError> band_within_disc(const Band& band, Pair64 p,
                                                                  std::uint64_t diameter_nm);

// Integers [lo, hi] with lo <= sweep·10^digits <= hi, the sweep being the arc's angle in radians.
[[nodiscard]] ExactInterval band_sweep_scaled(const Band& band, std::uint8_t digits);

}  // namespace hv::curves
