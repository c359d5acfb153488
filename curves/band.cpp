/*
 * Turns an arc and a width into a checked band, then answers disc questions by comparing doubled
 * distances from the arc with whole numbers. Working with doubled lengths keeps half widths out of
 * the integer arithmetic. The disc tests and the sweep read the band's stored arc and width, not
 * its side points.
 */
#include "curves/band.hpp"

#include "curves/arc_predicates.hpp"
#include "curves/extrema.hpp"
#include "curves/identifier.hpp"

namespace hv::curves {
namespace {

SurdPair side_point(const mpz_class& b, Pair64 p, const Pair128& v, std::int64_t step) {
  SurdPair point;
  for (std::size_t i = 0; i < 2; ++i) {
    // |v| is √b because v and b carry the same centre denominator, so p + (step/2)·v/|v| becomes
    // (2·b·p + step·v·√b) / (2·b). For p = 3, v = 5, b = 25 and step 2 this is (150 + 10·5)/50 =
    // 4.
    point[i] = SurdValue{2 * b * bigint_from_i64(p[i]),
                         bigint_mul_i128(bigint_from_i64(step), v[i]), b, 2 * b};
  }
  return point;
}

}  // namespace

std::expected<Band, BandError> build_band(const ArcEdge& arc, std::uint64_t width_nm,
                                          std::string_view name) {
  if (!is_valid_path_id(name) || name == arc.spec.name || name == arc.spec.start.id ||
      name == arc.spec.end.id) {
    return std::unexpected(BandError{BandErrorKind::invalid_name, std::string(name)});
  }
  if (width_nm < 1 || width_nm > kMaxBandWidthNm) {
    return std::unexpected(BandError{BandErrorKind::width, {}});
  }
  const mpz_class wd = bigint_mul_i128(bigint_from_u64(width_nm), arc.denominator);
  // Squared form of w < 2r, which avoids a root. At radius 1000 a width of 2000 is refused and
  // 1999 passes.
  if (wd * wd >= 4 * arc.radius_sq) return std::unexpected(BandError{BandErrorKind::too_wide, {}});
  const Pair128 vs = centre_vector(arc.start(), arc.denominator, arc.center());
  const Pair128 ve = centre_vector(arc.end(), arc.denominator, arc.center());
  // An exact half turn has cross 0 and skips the chord test.
  if (oriented_cross(arc.clockwise, vs, ve) < 0) {
    // Beyond a half turn the two round ends would meet across the chord.
    const Pair128 chord = point_difference(arc.start(), arc.end());
    const i128 w = static_cast<i128>(width_nm);
    if (w * w >= chord[0] * chord[0] + chord[1] * chord[1]) {
      return std::unexpected(BandError{BandErrorKind::chord_too_short, {}});
    }
  }
  std::expected<ExactBox, WidenError> bounds =
      widened_arc_box(arc, static_cast<std::int64_t>(width_nm));
  if (!bounds) return std::unexpected(BandError{BandErrorKind::out_of_range, {}});
  return Band{band_ends({arc.start(), arc.end()}, arc, width_nm), std::move(*bounds), arc, width_nm,
              std::string(name)};
}

BandEnd band_end(const ArcEdge& arc, Pair64 p, std::uint64_t width_nm) {
  const Pair128 v = centre_vector(p, arc.denominator, arc.center());
  // Made signed before use, because the inner side needs -w.
  const std::int64_t w = static_cast<std::int64_t>(width_nm);
  BandEnd end;
  end.outer = side_point(arc.radius_sq, p, v, w);
  end.inner = side_point(arc.radius_sq, p, v, -w);
  return end;
}

std::array<BandEnd, 2> band_ends(const std::array<Pair64, 2>& points, const ArcEdge& arc,
                                 std::uint64_t width_nm) {
  std::array<BandEnd, 2> ends;
  ends[0] = band_end(arc, points[0], width_nm);
  ends[1] = band_end(arc, points[1], width_nm);
  return ends;
}

std::expected<Ordering, BandError> point_within_band(const Band& band, Pair64 p,
                                                     std::uint64_t diameter_nm) {
  if (any_outside_nm_range(p)) return std::unexpected(BandError{BandErrorKind::out_of_range, {}});
  if (diameter_nm > kMaxBandWidthNm) return std::unexpected(BandError{BandErrorKind::width, {}});
  // Doubling both radii leaves d + w, at most 4·10^12. A disc of diameter 400 at distance 300 from
  // the arc touches a band of width 200: 600 against 600.
  const std::int64_t reach = static_cast<std::int64_t>(diameter_nm + band.width_nm);
  return static_cast<Ordering>(arc_distance_sign(band.arc, p, reach, false));
}

std::expected<Ordering, BandError> band_within_disc(const Band& band, Pair64 p,
                                                    std::uint64_t diameter_nm) {
  if (any_outside_nm_range(p)) return std::unexpected(BandError{BandErrorKind::out_of_range, {}});
  if (diameter_nm < 1 || diameter_nm > kMaxBandWidthNm) {
    return std::unexpected(BandError{BandErrorKind::width, {}});
  }
  // Returning here also keeps the unsigned subtraction below from wrapping.
  if (band.width_nm >= diameter_nm) return Ordering::greater;
  const std::int64_t room = static_cast<std::int64_t>(diameter_nm - band.width_nm);
  // The farthest arc point decides, unlike in point_within_band. With d = 2200 and w = 200 the
  // room is 2000, which an arc point 1000 away just fills.
  return static_cast<Ordering>(arc_distance_sign(band.arc, p, room, true));
}

ExactInterval band_sweep_scaled(const Band& band, std::uint8_t digits) {
  // The ends round outward: a half turn gives [3, 4] at 0 digits and [3141592, 3141593] at 6.
  return interval_to_decimal(arc_sweep(band.arc), 0, digits);
}

}  // namespace hv::curves
