/*
 * Measures prisms raised from a planar region: wall lengths, perimeter, area, surface and volume
 * are held as intervals, next to an area kept as (A + B·pi) / C plus an optional residual
 * interval. One path sums the edges of a region ring by ring, another measures a round-ended band
 * along an arc, and a third subtracts bands from a measured region. They share the helpers that
 * add walls and derive totals, which read the area and perimeter already stored in the
 * measurement. Intervals pass through certification, and the first failure ends the measurement,
 * so the order of the checks decides which error a caller sees.
 */
#include "curves/prism.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "curves/extrema.hpp"
#include "curves/path.hpp"
#include "curves/region.hpp"
#include "curves/trig.hpp"

namespace hv::curves {
namespace {

using Measured = std::expected<PrismMeasurement, MeasureError>;

std::unexpected<MeasureError> depth_out_of_range() {
  return std::unexpected(MeasureError{MeasureErrorKind::depth_out_of_range, 0});
}

// Both ends are inclusive and zero is refused. The measuring functions call this before casting
// the depth to a signed 64-bit value, so that cast relies on kMaxDepthNm fitting the type.
bool depth_in_range(std::uint64_t depth_nm) { return depth_nm >= 1 && depth_nm <= kMaxDepthNm; }

// Runs the certification check of `dimension` (kLengthCheck, kAreaCheck or kVolumeCheck) on
// `value` and hands it back unchanged, or the Uncertified error naming the check.
std::expected<ExactInterval, MeasureError> certify(ExactInterval value, std::uint8_t dimension) {
  // Only the chosen branch moves the value. A dimension that is neither kLengthCheck nor
  // kAreaCheck falls through to the volume check.
  std::expected<ExactInterval, NarrowError> checked =
      dimension == kLengthCheck ? require_positive_narrow_1(std::move(value))
      : dimension == kAreaCheck ? require_positive_narrow_2(std::move(value))
                                : require_positive_narrow_3(std::move(value));
  if (!checked)
    return std::unexpected(MeasureError{MeasureErrorKind::uncertified, checked.error().check});
  return std::move(*checked);
}

// Doubling whole-number ends is exact, so unlike halving it needs no directed rounding.
ExactInterval doubled(const ExactInterval& a) { return {2 * a.lo, 2 * a.hi}; }

// Halves both ends of a point interval with directed rounding: [floor(lo / 2), ceil(hi / 2)].
ExactInterval halved(const ExactInterval& a) {
  const mpz_class two = 2;
  // Rounding outwards keeps the true half enclosed even for odd ends: [3, 5] becomes [1, 3].
  return {floor_div(a.lo, two), ceil_div(a.hi, two)};
}

// The enclosure of (A + B·pi) / C, plus the residual when there is one.
ExactInterval area_interval(const ExactArea& area) {
  ExactInterval value = angle_interval(area.rational, area.pi_coefficient, area.denominator);
  return area.residual ? interval_add(value, *area.residual) : value;
}

// Sets the area's (A, B, C) to the term; the residual is left as it is.
void set_terms(ExactArea& area, AreaTerm term) {
  area.rational = std::move(term[0]);
  area.pi_coefficient = std::move(term[1]);
  area.denominator = std::move(term[2]);
}

// Appends one wall: its length joins the perimeter, its face area is length × depth, and the face
// area is certified before the length.
std::expected<void, MeasureError> add_wall(PrismMeasurement& m, std::string name,
                                           ExactInterval length, std::int64_t depth,
                                           std::uint64_t ring) {
  // The perimeter grows before the wall is certified. Callers return the error on failure and drop
  // the measurement, so the partial sum is not handed out.
  m.perimeter = interval_add(m.perimeter, length);
  std::expected<ExactInterval, MeasureError> face =
      certify(interval_mul_i64(length, depth), kAreaCheck);
  if (!face) return std::unexpected(face.error());
  // The length is moved away here, so the perimeter and the face must both have used it by now.
  std::expected<ExactInterval, MeasureError> checked = certify(std::move(length), kLengthCheck);
  if (!checked) return std::unexpected(checked.error());
  m.walls.push_back({std::move(name), std::move(*checked), std::move(*face), ring});
  return {};
}

// The surface 2·area + perimeter × depth, certified as an area.
std::expected<ExactInterval, MeasureError> surface_of(const PrismMeasurement& m,
                                                      std::int64_t depth) {
  // Two end faces plus the side walls. A 2 × 3 rectangle at depth 4 gives 2·6 + 10·4 = 52. Both
  // m.area and m.perimeter must be final before the call.
  return certify(interval_add(doubled(m.area), interval_mul_i64(m.perimeter, depth)), kAreaCheck);
}

// Surface, perimeter, volume and area, computed from m.area and checked in that order.
std::expected<void, MeasureError> finish(PrismMeasurement& m, std::int64_t depth) {
  std::expected<ExactInterval, MeasureError> surface = surface_of(m, depth);
  if (!surface) return std::unexpected(surface.error());
  m.surface = std::move(*surface);
  // Only the verdict matters here: the perimeter is already stored, so the certified copy is
  // dropped. The area check below works the same way.
  if (auto perimeter = certify(m.perimeter, kLengthCheck); !perimeter) {
    return std::unexpected(perimeter.error());
  }
  std::expected<ExactInterval, MeasureError> volume =
      certify(interval_mul_i64(m.area, depth), kVolumeCheck);
  if (!volume) return std::unexpected(volume.error());
  m.volume = std::move(*volume);
  if (auto area = certify(m.area, kAreaCheck); !area) return std::unexpected(area.error());
  return {};
}

}  // namespace

// Needs one orientation entry per ring and a nonzero units_per_nm. Twice its square is formed in
// 64-bit signed arithmetic, so it must stay below 2^31 in size.
Measured measure_section_exact(const Region& region, std::uint64_t depth_nm,
                               std::int64_t units_per_nm) {
  if (!depth_in_range(depth_nm)) return depth_out_of_range();
  const auto depth = static_cast<std::int64_t>(depth_nm);
  PrismMeasurement m;
  m.perimeter = {0, 0};
  m.depth_nm = depth_nm;
  std::vector<ExactInterval> segments;
  // For ring 0, orientation 0 gives +1 and any other value -1; for later rings it is the reverse,
  // so an opening with orientation 0 gets -1.
  for (std::size_t p = 0; p < region.rings.size(); ++p) {
    // The outline counts positive and every opening negative, whichever way each runs.
    const std::int8_t sign = (p == 0) == (region.orientations[p] == 0) ? 1 : -1;
    const CurvePath& ring = region.rings[p];
    segments.clear();
    segments.reserve(ring.edges.size());
    for (const PathEdge& edge : ring.edges) {
      EdgeTerms terms =
          edge.is_arc() ? arc_measure_terms(*edge.arc()) : line_measure_terms(*edge.line());
      // Pushed in edge order, so segments[i] belongs to ring.edges[i] when both are passed on
      // after the loop.
      segments.push_back(std::move(terms.segment));
      std::expected<void, MeasureError> wall =
          add_wall(m, edge.name(), interval_div_i64(terms.length, units_per_nm), depth, p);
      if (!wall) return std::unexpected(wall.error());
    }
    // Runs once per ring, after its last edge, and accumulates into the same exact area, still in
    // squared coordinate units.
    prism_arc_run_terms(m.exact_area, ring.edges, segments, sign);
  }
  // Coordinate units to nm²: C gains u², and the doubled residual is halved on the way.
  const std::int64_t units_sq = units_per_nm * units_per_nm;
  ExactArea& exact = m.exact_area;
  // With 10 units per nm, C is multiplied by 100 while the residual is divided by 200. The reduced
  // terms are complete before set_terms overwrites the fields they were read from.
  set_terms(exact, reduce_by_gcd3(exact.rational, exact.pi_coefficient,
                                  exact.denominator * bigint_from_i64(units_sq)));
  if (exact.residual) exact.residual = interval_div_i64(*exact.residual, 2 * units_sq);
  m.area = area_interval(exact);
  if (std::expected<void, MeasureError> done = finish(m, depth); !done) {
    return std::unexpected(done.error());
  }
  return m;
}

Measured measure_section_default(const Region& region, std::uint64_t depth_nm) {
  // One unit per nm leaves lengths and C unscaled; the residual is still halved.
  return measure_section_exact(region, depth_nm, 1);
}

// The band follows the arc at radius r with half-width h = w / 2, so its sides have radii r + h
// and r - h, and each end is closed by a half circle.
Measured measure_band(const Band& band, std::uint64_t depth_nm) {
  if (!depth_in_range(depth_nm)) return depth_out_of_range();
  const auto depth = static_cast<std::int64_t>(depth_nm);
  const ArcEdge& arc = band.arc;
  const auto w = static_cast<std::int64_t>(band.width_nm);
  const ExactInterval theta = arc_sweep(arc);
  // The radius is stored as a squared numerator over a plain denominator, so only the numerator
  // goes under the root.
  const ExactInterval r = interval_div_i128(interval_sqrt_q384(arc.radius_sq), arc.denominator);
  const ExactInterval h = halved(interval_from_i64(w));
  // Half a circle of radius w / 2 has length pi·w / 2; a width of 6 gives 3·pi.
  const ExactInterval cap = halved(interval_mul_i64(pi_interval(), w));

  PrismMeasurement m;
  m.perimeter = {0, 0};
  m.depth_nm = depth_nm;
  // Outer side, end cap, inner side, start cap: once round the band.
  std::pair<const std::string*, ExactInterval> walls[] = {
      {&arc.spec.name, interval_mul_q384(interval_add(r, h), theta)},
      {&arc.spec.end.id, cap},
      {&band.name, interval_mul_q384(interval_sub(r, h), theta)},
      {&arc.spec.start.id, cap},
  };
  // Ring 0 is provisional: when the band is cut from a region, measure_prism_sections renumbers
  // these walls.
  for (auto& [name, length] : walls) {
    std::expected<void, MeasureError> wall = add_wall(m, *name, std::move(length), depth, 0);
    if (!wall) return std::unexpected(wall.error());
  }

  // The band's area is theta·r·w + pi·w²/4: fully exact when the sweep is a whole number of
  // eighth turns and the radius is rational.
  const mpz_class s = isqrt(arc.radius_sq);
  const mpz_class wide = bigint_from_i64(w);
  const mpz_class w_sq = wide * wide;
  const std::optional<std::int32_t> k = eighth_turn_sweep(arc, arc.end());
  const mpz_class d = bigint_from_i128(arc.denominator);
  // s·s equals radius_sq only for a perfect square, which makes the radius exactly s / d. The
  // sweep is then |k|·pi / 4, with the sign dropped because area ignores direction.
  if (k && s * s == arc.radius_sq) {
    // For k = 2, s = 10, d = 1 and w = 4, B is 2·10·4 + 16 = 96 over C = 4, which reduces to
    // 24·pi: 20·pi for the strip and 4·pi for the two half-disc ends.
    set_terms(m.exact_area, reduce_by_gcd3(0, std::abs(*k) * s * wide + w_sq * d, 4 * d));
  } else {
    // The half-disc ends stay exact as pi·w² / 4; only the strip theta·r·w becomes an interval.
    set_terms(m.exact_area, reduce_by_gcd3(0, w_sq, 4));
    m.exact_area.residual = interval_mul_i64(interval_mul_q384(r, theta), w);
  }
  m.area = area_interval(m.exact_area);
  if (m.exact_area.residual) {
    // The residual is checked by itself as well as within the area, since measure_prism_sections
    // later subtracts it as a separate value.
    if (auto residual = certify(*m.exact_area.residual, kAreaCheck); !residual) {
      return std::unexpected(residual.error());
    }
  }
  if (std::expected<void, MeasureError> done = finish(m, depth); !done) {
    return std::unexpected(done.error());
  }
  return m;
}

// Each band is subtracted in full, so the result holds for bands that lie within the region's
// material and do not overlap one another.
Measured measure_prism_sections(const Region& region, std::uint64_t depth_nm,
                                std::int64_t units_per_nm, std::span<const Band> bands) {
  Measured section = measure_section_exact(region, depth_nm, units_per_nm);
  if (!section) return section;
  PrismMeasurement& m = *section;
  std::uint64_t ring_count = 1;
  // Bands are numbered after the highest ring in use: with walls in rings 0 to 2, the first band
  // becomes ring 3.
  for (const WallMeasure& wall : m.walls) ring_count = std::max(ring_count, wall.ring + 1);
  for (std::size_t j = 0; j < bands.size(); ++j) {
    Measured band = measure_band(bands[j], m.depth_nm);
    if (!band) return band;
    const ExactArea& cut = band->exact_area;
    add_exact_area(m.exact_area, {-cut.rational, -cut.pi_coefficient, cut.denominator});
    if (cut.residual) {
      // A section without a residual starts from [0, 0], so the residual may turn negative; it is
      // the total area that gets certified below.
      m.exact_area.residual =
          interval_sub(m.exact_area.residual.value_or(ExactInterval{0, 0}), *cut.residual);
    }
    // Cutting removes area but adds boundary, so the band's outline is added to the perimeter and
    // its walls join the list.
    m.perimeter = interval_add(m.perimeter, band->perimeter);
    for (WallMeasure& wall : band->walls) {
      wall.ring = ring_count + j;
      m.walls.push_back(std::move(wall));
    }
  }
  const auto depth = static_cast<std::int64_t>(m.depth_nm);
  ExactInterval area = area_interval(m.exact_area);
  std::expected<ExactInterval, MeasureError> volume =
      certify(interval_mul_i64(area, depth), kVolumeCheck);
  if (!volume) return std::unexpected(volume.error());
  // Must come before surface_of, which reads m.area and would otherwise use the section's area
  // from before the cuts.
  m.area = std::move(area);
  std::expected<ExactInterval, MeasureError> surface = surface_of(m, depth);
  if (!surface) return std::unexpected(surface.error());
  if (auto perimeter = certify(m.perimeter, kLengthCheck); !perimeter) {
    return std::unexpected(perimeter.error());
  }
  if (auto checked = certify(m.area, kAreaCheck); !checked) {
    return std::unexpected(checked.error());
  }
  // These replace the volume and surface that the section was given before the bands were cut.
  m.volume = std::move(*volume);
  m.surface = std::move(*surface);
  return section;
}

ExactArea exact_volume(const PrismMeasurement& measurement) {
  const ExactArea& area = measurement.exact_area;
  const mpz_class depth = bigint_from_u64(measurement.depth_nm);
  // Depth multiplies A and B but not C, then common factors cancel: an area of 3/2 at depth 4
  // becomes 12/2 and reduces to 6/1. The residual is scaled separately below.
  AreaTerm scaled =
      reduce_by_gcd3(area.rational * depth, area.pi_coefficient * depth, area.denominator);
  ExactArea out{std::move(scaled[0]), std::move(scaled[1]), std::move(scaled[2]), std::nullopt};
  if (area.residual) {
    out.residual =
        interval_mul_i64(*area.residual, static_cast<std::int64_t>(measurement.depth_nm));
  }
  return out;
}

}  // namespace hv::curves
