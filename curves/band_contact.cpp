#include "curves/band_contact.hpp"

#include <algorithm>

#include "curves/arc_predicates.hpp"
#include "curves/intersections.hpp"

namespace hv::curves {

std::int8_t bands_contact(const Band& a, const Band& b) {
  // Arcs that cross or touch give overlapping bands whatever their widths; so does an arc the
  // intersection test refuses.
  const std::expected<EdgeIntersection, EdgeError> meet = intersect_edges(a.arc, b.arc);
  if (!meet || meet->overlap || !meet->contacts.empty()) return -1;

  const std::int64_t m = static_cast<std::int64_t>(a.width_nm + b.width_nm);
  // The least distance between two arcs that do not meet is attained at an end point of one of
  // them, or on the line through both centres.
  std::int8_t c = arc_distance_sign(b.arc, a.arc.start(), m, false);
  c = std::min(c, arc_distance_sign(b.arc, a.arc.end(), m, false));
  c = std::min(c, arc_distance_sign(a.arc, b.arc.start(), m, false));
  c = std::min(c, arc_distance_sign(a.arc, b.arc.end(), m, false));
  if (c == -1) return -1;
  if (a.arc.center_x == b.arc.center_x && a.arc.center_y == b.arc.center_y &&
      a.arc.denominator == b.arc.denominator) {
    return c;
  }

  const mpz_class da = bigint_from_i128(a.arc.denominator);
  const mpz_class db = bigint_from_i128(b.arc.denominator);
  const BigPair delta{
      bigint_from_i128(b.arc.center_x) * da - bigint_from_i128(a.arc.center_x) * db,
      bigint_from_i128(b.arc.center_y) * da - bigint_from_i128(a.arc.center_y) * db};
  const mpz_class x0 = 4 * (delta[0] * delta[0] + delta[1] * delta[1]);
  const mpz_class x1 = 4 * a.arc.radius_sq * db * db;
  const mpz_class x2 = 4 * b.arc.radius_sq * da * da;
  const mpz_class w = bigint_from_i64(m) * da * db;
  // Each arc's sector is tested once per direction, not once per pairing.
  constexpr std::int8_t kSides[] = {-1, 1};
  const bool a_meets[] = {sector_contains_big_direction(a.arc, delta, kSides[0]),
                          sector_contains_big_direction(a.arc, delta, kSides[1])};
  if (!a_meets[0] && !a_meets[1]) return c;
  const bool b_meets[] = {sector_contains_big_direction(b.arc, delta, kSides[0]),
                          sector_contains_big_direction(b.arc, delta, kSides[1])};
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      if (a_meets[i] && b_meets[j]) {
        c = std::min(c, surd_sum_abs_cmp(x0, x1, x2, w, kSides[i], kSides[j]));
      }
    }
  }
  return c;
}

}  // namespace hv::curves
