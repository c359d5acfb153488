/*
 * Checks a slotted disc against its geometric rules, then measures it with exact integers and
 * interval enclosures. Measuring first reduces the start angle and runs the checks, and only a
 * valid part goes on to directions, areas and walls. The walls pass through add_sector_wall, which
 * also grows the perimeter, so surface and volume come last. The rules run in a fixed order
 * because later ones calculate with values that earlier ones have bounded.
 */
#include "curves/ring_sectors.hpp"

#include <fmt/format.h>

#include <numeric>

#include "curves/bigint.hpp"
#include "curves/trig.hpp"

namespace hv::curves {
namespace {

constexpr std::int64_t kTurn = kMicroDegreesPerTurn;
constexpr std::uint64_t kMaxOpenings = 32;
constexpr std::uint64_t kMaxLength = 1000000000000;    // depth, pitch radius, clearance
constexpr std::uint64_t kMaxDiameter = 2000000000000;  // diameters, slot width, rounding scale
constexpr std::uint64_t kMaxSweep = 359999999;
constexpr std::uint64_t kHalfTurn = 180000000;

bool in_range(std::uint64_t v, std::uint64_t lo, std::uint64_t hi) { return v >= lo && v <= hi; }

std::uint64_t magnitude(std::int64_t v) {
  // Subtracting in unsigned arithmetic also covers the most negative int64, whose magnitude 2^63
  // does not fit the signed type.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// t and full share one unit, so t / full is a fraction of a turn. A t of 0 reduces to 0/1, and a t
// above full stays an improper fraction.
SlotDirection slot_direction(std::int64_t t, std::int64_t full) {
  const std::int64_t g = std::gcd(t, full);
  const std::int64_t p = t / g;
  const std::int64_t q = full / g;
  auto [cosine, sine] = turn_cos_sin(p, q);
  return {std::move(cosine), std::move(sine), p, q};
}

}  // namespace

SectorError check_ring_sectors(const RingSectorSpec& spec) {
  const std::uint64_t n = spec.slot_count;
  const std::uint64_t d = spec.pitch_radius;
  const std::uint64_t w = spec.slot_width;
  const std::uint64_t m = spec.slot_sweep;
  // The bore takes one of the 32 places: 31 slots with a bore pass, 32 with one do not.
  if (n == 0 || n + (spec.bore_diameter != 0 ? 1 : 0) > kMaxOpenings) return SectorError::count;
  if (!in_range(spec.depth, 1, kMaxLength) || !in_range(spec.outer_diameter, 1, kMaxDiameter) ||
      spec.bore_diameter > kMaxDiameter || !in_range(d, 1, kMaxLength) ||
      !in_range(w, 1, kMaxDiameter)) {
    return SectorError::size;
  }
  // The centre may move until the rim meets ±10^12: an outer diameter of 4000 allows 999999998000.
  // Without the size rule before it, the unsigned subtraction could wrap.
  const std::uint64_t g = (kMaxDiameter - spec.outer_diameter) / 2;
  if (magnitude(spec.disc_center_x) > g || magnitude(spec.disc_center_y) > g) {
    return SectorError::placement;
  }
  if (!in_range(m, 1, kMaxSweep)) return SectorError::sweep;
  // Passing this leaves a gap of at least one micro-degree in total, so the unsigned kTurn - n * m
  // below stays positive.
  if (n * m > kMaxSweep) return SectorError::overlap;
  // These rules compare diameters, which avoids halving an odd width. Pitch radius 1000 and width
  // 200 put the slot's edges at 1800 and 2200.
  if (2 * d <= w) return SectorError::centre;
  if (w + 2 * d >= spec.outer_diameter) return SectorError::rim;
  // 2d > w here, so 2d - w is positive.
  if (spec.bore_diameter >= 2 * d - w) return SectorError::bore;
  // The chord between a short slot's ends runs across the slot itself, so the sine test would
  // refuse a good part: radius 1000, width 200 and a sweep of one degree give about 17, well below
  // 200.
  if (n == 1 && m <= kHalfTurn) return SectorError::valid;
  // 2d·sin(half the gap between neighbouring slots) is the distance from one slot's end centre
  // to the next slot's start centre; the round ends stay apart when it exceeds w.
  const auto gap = scaled_turn_sine_cmp(
      static_cast<std::int64_t>(kTurn - n * m), 2 * kTurn * static_cast<std::int64_t>(n),
      static_cast<std::int64_t>(2 * d), static_cast<std::int64_t>(w));
  if (!gap) return SectorError::undecidable;
  switch (*gap) {
    case Ordering::greater:
      return SectorError::valid;
    case Ordering::equal:
      return SectorError::touch;
    case Ordering::less:
      break;
  }
  return SectorError::overlap;
}

SectorError check_sector_params(const RingSectorSpec& spec, std::uint64_t clearance_nm) {
  // This comes ahead of the count rule, so too large a clearance gives size even for a spec
  // without slots.
  if (clearance_nm > kMaxLength) return SectorError::size;
  RingSectorSpec grown = spec;
  // A width near the top of its type must not wrap into range: it saturates and fails as a size.
  const std::uint64_t extra = 2 * clearance_nm;
  grown.slot_width = spec.slot_width > UINT64_MAX - extra ? UINT64_MAX : spec.slot_width + extra;
  return check_ring_sectors(grown);
}

std::array<std::string, 4> slot_wall_names(const std::array<std::string_view, 4>& words,
                                           std::uint64_t a, std::uint64_t b) {
  std::array<std::string, 4> names;
  for (std::size_t i = 0; i < 4; ++i) names[i] = fmt::format("slot.r{}-{}.{}", a, b, words[i]);
  return names;
}

std::expected<void, SectorError> add_sector_wall(ExactInterval& perimeter,
                                                 std::vector<WallMeasure>& walls,
                                                 std::uint64_t depth, std::uint64_t ring,
                                                 std::string_view name,
                                                 const ExactInterval& length) {
  // Both results are built aside and stored only after certification, which keeps perimeter and
  // walls in step when a wall fails.
  ExactInterval next = interval_add(perimeter, length);
  ExactInterval face = interval_mul_i64(length, static_cast<std::int64_t>(depth));
  if (!require_positive_narrow_2(face) || !require_positive_narrow_1(length)) {
    return std::unexpected(SectorError::undecidable);
  }
  perimeter = std::move(next);
  walls.push_back({std::string(name), length, std::move(face), ring});
  return {};
}

std::expected<RingSectorMeasurement, SectorError> measure_ring_sectors(const RingSectorSpec& spec) {
  RingSectorSpec checked = spec;
  // The % operator keeps the sign of its left side, so a turn is added before the second
  // reduction: -90000000 becomes 270000000.
  checked.start_angle = ((spec.start_angle % kTurn) + kTurn) % kTurn;
  if (const SectorError c = check_ring_sectors(checked); c != SectorError::valid) {
    return std::unexpected(c);
  }
  // Every value below fits 64 bits: d, c, b <= 2·10^12, m < 3.6·10^8, n <= 32.
  const auto n = static_cast<std::int64_t>(spec.slot_count);
  const auto c = static_cast<std::int64_t>(spec.outer_diameter);
  const auto b = static_cast<std::int64_t>(spec.bore_diameter);
  const auto depth = static_cast<std::int64_t>(spec.depth);
  const auto d = static_cast<std::int64_t>(spec.pitch_radius);
  const auto w = static_cast<std::int64_t>(spec.slot_width);
  const auto m = static_cast<std::int64_t>(spec.slot_sweep);
  const std::int64_t s = checked.start_angle;

  RingSectorMeasurement result;
  // Angles are counted in 1/n of a micro-degree, which keeps the slot spacing whole even for 7
  // slots.
  const std::int64_t full = kTurn * n;
  for (std::int64_t k = 0; k < n; ++k) {
    // The name uses the slot's reduced place in the row, not its angle: slot 2 of 4 is 1-2, and
    // slot 0 is 0-1 because gcd(0, n) is n.
    const std::int64_t g = std::gcd(k, n);
    // Only the start is wrapped; the end adds the sweep afterwards and may pass a full turn.
    const std::int64_t t = (k * kTurn + s * n) % full;
    result.slot_geometry.push_back(
        {slot_wall_names({"outer", "end", "inner", "start"}, static_cast<std::uint64_t>(k / g),
                         static_cast<std::uint64_t>(n / g)),
         slot_direction(t, full), slot_direction(t + m * n, full)});
  }

  const mpz_class wb = bigint_from_i64(w);
  // Over 4 * kTurn this is the band 2·d·w·m / kTurn plus the round ends w² / 4, as multiples of
  // pi. The products can exceed 64 bits.
  const mpz_class slot = wb * (8 * bigint_from_i64(d) * m + kTurn * wb);
  const mpz_class scale = bigint_from_i64(4 * kTurn);
  const AreaTerm one = reduce_by_gcd3(0, slot, scale);
  result.slot_area = {one[0], one[1], one[2], std::nullopt};
  const mpz_class cb = bigint_from_i64(c);
  const mpz_class bb = bigint_from_i64(b);
  const AreaTerm whole = reduce_by_gcd3(0, kTurn * (cb * cb - bb * bb) - n * slot, scale);
  PrismMeasurement& pm = result.measurement;
  pm.exact_area = {whole[0], whole[1], whole[2], std::nullopt};

  const ExactInterval& pi = pi_interval();
  const auto arc_length = [&](std::int64_t diameter) {
    return interval_div_i64(interval_mul_i64(interval_mul_i64(pi, diameter), m), kTurn);
  };
  const ExactInterval cap = interval_div_i64(interval_mul_i64(pi, w), 2);
  pm.perimeter = {0, 0};
  const auto add = [&](std::uint64_t ring, std::string_view name, const ExactInterval& length) {
    return add_sector_wall(pm.perimeter, pm.walls, spec.depth, ring, name, length);
  };
  if (auto r = add(0, "rim", interval_mul_i64(pi, c)); !r) return std::unexpected(r.error());
  if (b > 0) {
    if (auto r = add(1, "hub", interval_mul_i64(pi, b)); !r) return std::unexpected(r.error());
  }
  // Ring numbers have no holes, so the slots start at 1 when there is no bore.
  const std::uint64_t first_slot_ring = b > 0 ? 2 : 1;
  for (std::size_t k = 0; k < result.slot_geometry.size(); ++k) {
    const auto& names = result.slot_geometry[k].wall_names;
    const std::uint64_t ring = first_slot_ring + k;
    // The order must match the words given to slot_wall_names above, since lengths and names are
    // paired by index.
    const ExactInterval lengths[4] = {arc_length(2 * d + w), cap, arc_length(2 * d - w), cap};
    for (std::size_t i = 0; i < 4; ++i) {
      if (auto r = add(ring, names[i], lengths[i]); !r) return std::unexpected(r.error());
    }
  }

  pm.area = angle_interval(pm.exact_area.rational, pm.exact_area.pi_coefficient,
                           pm.exact_area.denominator);
  pm.surface = interval_add(interval_mul_i32(pm.area, 2), interval_mul_i64(pm.perimeter, depth));
  pm.volume = interval_mul_i64(pm.area, depth);
  pm.depth_nm = spec.depth;
  if (!require_positive_narrow_2(pm.surface) || !require_positive_narrow_2(pm.area) ||
      !require_positive_narrow_3(pm.volume) || !require_positive_narrow_1(pm.perimeter)) {
    return std::unexpected(SectorError::undecidable);
  }
  result.checked_spec = checked;
  return result;
}

std::expected<Pair64, SectorError> round_point_scaled(const IntervalPoint& p, std::uint64_t s) {
  if (s > kMaxDiameter) return std::unexpected(SectorError::size);
  // The radius is s / 2, so its ten-thousandths are 5000 * s, whole even for odd s. The limit on s
  // keeps this within 10^16, inside int64.
  const auto factor = static_cast<std::int64_t>(5000 * s);
  const auto x = round_scaled_interval(p.x, factor);
  if (!x) return std::unexpected(SectorError::undecidable);
  const auto y = round_scaled_interval(p.y, factor);
  if (!y) return std::unexpected(SectorError::undecidable);
  return Pair64{*x, *y};
}

}  // namespace hv::curves
