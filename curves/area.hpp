// Exact ring areas: the value type ExactArea, (A + B·pi)/C + R, its arithmetic, the measure
// terms of one edge (length and doubled segment area) and the accumulation of a whole ring.
//
// The chord polygon of a ring, and every run of arcs on one circle whose total sweep is a whole
// number of eighth turns, contribute exact rational-plus-pi terms; any other arc contributes a
// certified Q384 enclosure of its doubled circular segment to the residual R. Enclosures round
// their lower ends down and their upper ends up, and callers digest the ends, so each step uses
// exactly the interval operation it names. (A, B, C) is kept in lowest terms with C > 0 after
// every combination.
//
// Nothing here fails on edges of validated paths.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "curves/exact.hpp"

namespace hv::curves {

struct ArcEdge;   // curves/path.hpp
struct LineEdge;  // curves/path.hpp
class PathEdge;   // curves/path.hpp

// The value (rational + pi_coefficient·pi) / denominator + residual. While a section is being
// accumulated the residual holds twice its share of the area in squared coordinate units; the
// section measurement halves it and converts it to nm² when it finishes.
struct ExactArea {
  mpz_class rational = 0;        // A
  mpz_class pi_coefficient = 0;  // B
  mpz_class denominator = 1;     // C, always > 0
  // Absent until the first term arrives that is not exact.
  std::optional<ExactInterval> residual;

  friend bool operator==(const ExactArea&, const ExactArea&) = default;
};

// (A, B, C) of an exact term (A + B·pi) / C.
using AreaTerm = std::array<mpz_class, 3>;

// The measure terms of one edge.
struct EdgeTerms {
  ExactInterval length;   // in coordinate units
  ExactInterval segment;  // twice the signed area between the edge and its chord: [0, 0] for a
                          // line, positive for a counter-clockwise arc, negative for a clockwise
  friend bool operator==(const EdgeTerms&, const EdgeTerms&) = default;
};

// (a/g, b/g, c/g) with g = gcd(gcd(a, b), c), for c != 0. (0, 0, c) gives (0, 0, 1) for c > 0.
[[nodiscard]] AreaTerm reduce_by_gcd3(const mpz_class& a, const mpz_class& b, const mpz_class& c);

// Sets acc's (A, B, C) to reduce_by_gcd3(A1·C2 + A2·C1, B1·C2 + B2·C1, C1·C2); acc's residual is
// left as it is.
void add_exact_area(ExactArea& acc, const AreaTerm& term);

// The Q384 enclosure of (a + b·pi) / c, for c > 0: the point a, plus or minus |b|·pi (pi is not
// touched when b = 0), then divided by c with directed rounding.
[[nodiscard]] ExactInterval angle_interval(const mpz_class& a, const mpz_class& b,
                                           const mpz_class& c);

// A line's exact-root length and a segment of [0, 0].
[[nodiscard]] EdgeTerms line_measure_terms(const LineEdge& line);

// An arc's length r·theta and its doubled segment theta·r² - (S - c)×(E - c), signed by the
// turning sense, in coordinate units.
[[nodiscard]] EdgeTerms arc_measure_terms(const ArcEdge& arc);

// Adds the area of one ring, times sign (+1 or -1), to acc. `segments` holds each edge's
// segment term, indexed like `ring` (n >= 1 edges in path order). Runs of adjacent arcs with one
// support (centre, radius and sense) whose sweep is a whole number of eighth turns give one exact
// term each; the other edges add their chord to the ring's polygon sum and, for arcs, their
// segment to acc's residual.
void prism_arc_run_terms(ExactArea& acc, std::span<const PathEdge> ring,
                         std::span<const ExactInterval> segments, std::int8_t sign);

}  // namespace hv::curves
