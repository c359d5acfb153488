/*
 * Measures a loft in exact integers, with Simpson's rule over three sections. The input is checked
 * first, then each section is summed edge by edge, and the weighted sums become reduced fractions
 * at the end. The checks must come first, because the section sums index both polygons by one
 * count and rely on bounded coordinates.
 */
#include "curves/sections.hpp"

#include "curves/bigint.hpp"
#include "curves/identifier.hpp"

namespace hv::curves {

namespace {

constexpr std::size_t kMinVertices = 3;
constexpr std::size_t kMaxVertices = 512;

}  // namespace

Pair64 section_vertex(std::span<const Pair64> p, std::span<const Pair64> q, int t, std::size_t i) {
  const std::int64_t wp = 2 - t;
  const std::int64_t wq = t;
  return {wp * p[i][0] + wq * q[i][0], wp * p[i][1] + wq * q[i][1]};
}

SectionTerms loft_polygon_term(std::span<const Pair64> p, std::span<const Pair64> q, int t) {
  const std::size_t n = p.size();
  // Starting from the last vertex makes the first pass handle the closing edge; n - 1 would wrap
  // if n were 0.
  Pair64 prev = section_vertex(p, q, t, n - 1);
  // |c| < 2^84 per edge and at most 512 edges, so the cross sum stays within 128 bits; the
  // moments need arbitrary precision.
  i128 cross_sum = 0;
  SectionTerms terms;
  terms.x_moment_sum = 0;
  terms.y_moment_sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Pair64 cur = section_vertex(p, q, t, i);
    const i128 c = static_cast<i128>(prev[0]) * cur[1] - static_cast<i128>(prev[1]) * cur[0];
    cross_sum += c;
    const mpz_class cb = bigint_from_i128(c);
    terms.x_moment_sum += bigint_mul_i128(cb, static_cast<i128>(prev[0]) + cur[0]);
    terms.y_moment_sum += bigint_mul_i128(cb, static_cast<i128>(prev[1]) + cur[1]);
    prev = cur;
  }
  terms.cross_sum = bigint_from_i128(cross_sum);
  return terms;
}

Fraction reduce_fraction(const mpz_class& n, const mpz_class& d) {
  if (n == 0) return {0, 1};
  // With d > 0, g is positive and divides both, so the sign stays on the numerator: -6/4 has g = 2
  // and gives -3/2.
  const mpz_class g = gcd(abs(n), d);
  return {n / g, d / g};
}

Fraction loft_centroid_coordinate(std::span<const SectionTerms, 3> terms, const mpz_class& sigma_a,
                                  int axis) {
  const auto moment = [&](int t) -> const mpz_class& {
    return axis == 0 ? terms[t].x_moment_sum : terms[t].y_moment_sum;
  };
  return reduce_fraction(moment(0) + 4 * moment(1) + moment(2), 6 * sigma_a);
}

std::optional<LoftMeasure> planar_loft_volume(std::span<const Pair64> p, std::span<const Pair64> q,
                                              std::uint64_t h) {
  const std::size_t n = p.size();
  if (n < kMinVertices || n > kMaxVertices || q.size() != n || h < 1 ||
      h > static_cast<std::uint64_t>(kNmLimit)) {
    return std::nullopt;
  }
  for (const auto polygon : {p, q}) {
    for (const Pair64& v : polygon) {
      if (any_outside_nm_range(v)) return std::nullopt;
    }
  }
  const SectionTerms terms[3] = {loft_polygon_term(p, q, 0), loft_polygon_term(p, q, 1),
                                 loft_polygon_term(p, q, 2)};
  for (const SectionTerms& t : terms) {
    // Three positive sums make sigma_a positive, which reduce_fraction needs of its divisor.
    if (t.cross_sum <= 0) return std::nullopt;
  }
  const mpz_class sigma_a = terms[0].cross_sum + 4 * terms[1].cross_sum + terms[2].cross_sum;
  const mpz_class height = bigint_from_u64(h);
  LoftMeasure m;
  // Simpson's weights 1, 4, 1 times the heights 0, h/2, h leave h·(2·T_1 + T_2). Cross sums 32,
  // 18, 8 with h = 3 give 3·44/112 = 33/28.
  m.centroid_z = reduce_fraction(height * (2 * terms[1].cross_sum + terms[2].cross_sum), sigma_a);
  // 48 is Simpson's 6 times the 8 that cross_sum carries per unit of area.
  m.volume = reduce_fraction(sigma_a * height, 48);
  m.centroid_x = loft_centroid_coordinate(terms, sigma_a, 0);
  m.centroid_y = loft_centroid_coordinate(terms, sigma_a, 1);
  return m;
}

}  // namespace hv::curves
