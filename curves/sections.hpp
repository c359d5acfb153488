// The exact volume and centroid of a planar loft.
//
// A planar loft joins a polygon P in the plane z = 0 to a polygon Q with the same number of
// vertices in the plane z = h, vertex i to vertex i by a straight edge. Its horizontal sections
// move linearly from P to Q, so their area and first moments are polynomials of degree at most
// three in z and Simpson's rule over the bottom, middle and top sections is exact. Sections are
// taken on the doubled grid: S_i(t) = (2 - t)·P_i + t·Q_i for t = 0, 1, 2.
//
// The only failure is planar_loft_volume's refusal (std::nullopt), with no detail: a vertex count
// outside 3..512, counts that differ, a height outside 1..10^12, a coordinate outside ±10^12, or a
// bottom, middle or top section that does not run counter-clockwise around a positive area.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <span>

#include "curves/exact.hpp"

namespace hv::curves {

// Sums over the edges of one section, c_i = S_(i-1) × S_i taken cyclically.
struct SectionTerms {
  mpz_class cross_sum;     // Σ c_i: 8 times the section's area in nm²
  mpz_class x_moment_sum;  // Σ c_i·(S_(i-1).x + S_i.x): 48·area·centroid x
  mpz_class y_moment_sum;  // Σ c_i·(S_(i-1).y + S_i.y): 48·area·centroid y
  friend bool operator==(const SectionTerms&, const SectionTerms&) = default;
};

// numerator / denominator in lowest terms, denominator > 0; zero is 0/1.
struct Fraction {
  mpz_class numerator = 0;
  mpz_class denominator = 1;
  friend bool operator==(const Fraction&, const Fraction&) = default;
};

struct LoftMeasure {
  Fraction volume;      // nm³
  Fraction centroid_x;  // nm
  Fraction centroid_y;  // nm
  Fraction centroid_z;  // nm above the plane of P
  friend bool operator==(const LoftMeasure&, const LoftMeasure&) = default;
};

// The volume and centroid of the loft from P (z = 0) to Q (z = h), points in nm; nullopt when
// the input is refused (see the banner).
[[nodiscard]] std::optional<LoftMeasure> planar_loft_volume(std::span<const Pair64> p,
                                                            std::span<const Pair64> q,
                                                            std::uint64_t h);

// The terms of the section at weight t (0, 1 or 2). P and Q have the same length n >= 1 and
// coordinates within ±10^12.
[[nodiscard]] SectionTerms loft_polygon_term(std::span<const Pair64> p, std::span<const Pair64> q,
                                             int t);

// S_i(t) = (2 - t)·P_i + t·Q_i, per axis; a point on the doubled grid.
[[nodiscard]] Pair64 section_vertex(std::span<const Pair64> p, std::span<const Pair64> q, int t,
                                    std::size_t i);

// n / d in lowest terms, for d > 0.
[[nodiscard]] Fraction reduce_fraction(const mpz_class& n, const mpz_class& d);

// The centroid coordinate (axis 0 for x, 1 for y) from the three sections' terms and
// sigma_a = T_0 + 4·T_1 + T_2 of the cross sums: (M_0 + 4·M_1 + M_2) / (6·sigma_a).
[[nodiscard]] Fraction loft_centroid_coordinate(std::span<const SectionTerms, 3> terms,
                                                const mpz_class& sigma_a, int axis);

}  // namespace hv::curves
