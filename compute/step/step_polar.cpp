/*
 * Turns polar parts and flange sections into STEP text and an input digest. write_polar_step and
 * write_flange_step pick the route. A polar part on the exact route is rebuilt as a flange and
 * passed on to write_flange_step, so both kinds of part share the curve-prism export. On the
 * rounded route the corner points come from sector_points or flange_slot_ring, and both paths meet
 * in slot_sector_ring, which closes and checks the four-arc ring. The digest has to be finished
 * before write_prism_step runs, because the text is given the digest as an argument. No state is
 * kept between calls.
 */
#include "compute/step/step_polar.hpp"

#include <limits>
#include <utility>

#include "compute/jobs/job.hpp"
#include "compute/step/step_operation.hpp"
#include "curves/band_contact.hpp"
#include "curves/bigint.hpp"
#include "curves/decimal.hpp"
#include "curves/resolved.hpp"
#include "platform/check.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"

namespace hv::step {
namespace {

using curves::i128;
using curves::u128;

constexpr std::uint64_t kMinDiscWidthNm = 20000;
// Tested on the two rounded routes; the exact route leaves the depth to the flange code.
constexpr std::uint64_t kMinThicknessNm = 10;
constexpr std::uint64_t kSlotClearanceNm = 10;
constexpr std::int64_t kE10PerNm = 10000;
// Half of a width of w nm is w half-nanometres, so 5000 * w is the half width in e10 with no
// division: 20001 gives 100005000, where 20001 / 2 would drop half a nanometre.
constexpr std::int64_t kE10PerHalfNm = 5000;
// The 10 nm minimum span plus two e10 units of rounding, squared.
constexpr u128 kMinSlotChordSq = 10000400004;
// A zero byte follows the tag in the digest. The two tags differ, so a polar part and a flange
// section do not share a digest input.
constexpr std::string_view kPolarTag = "halvermoss/polar-step/1";
constexpr std::string_view kFlangeTag = "halvermoss/flange-step/1";

std::unexpected<StepError> fail(std::uint8_t code, std::string id = {},
                                StepErrorDetail detail = {}) {
  return std::unexpected(StepError{code, std::move(id), std::move(detail)});
}

std::unexpected<StepError> flange_failure(solids::CurvedError error) {
  return fail(StepError::kFlange, {}, std::move(error));
}

// A boundary failure is nested twice: the BoundaryError sits in a CurvedError of code 21, which
// becomes the detail of a StepError of code kFlange.
std::unexpected<StepError> boundary_failure(curves::BoundaryError error) {
  solids::CurvedError flange = solids::curved_error(21);
  flange.boundary = std::move(error);
  return flange_failure(std::move(flange));
}

// center + the offset, held to the 64-bit range: a point beyond it is refused by the flange's
// point range check rather than wrapping back into range.
std::int64_t offset_coordinate(std::int64_t center, i128 offset) {
  // The sum is formed in 128 bits because a 64-bit sum could overflow before the comparisons. A
  // centre of 2^63 - 1 with an offset of 1 comes out as 2^63 - 1.
  const i128 v = static_cast<i128>(center) + offset;
  if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// The centre of a slot end on the pitch circle at a quarter turn.
std::array<std::int64_t, 2> quarter_turn_point(const std::array<std::int64_t, 2>& center,
                                               const TurnDirection& direction,
                                               std::uint64_t radius) {
  const auto r = static_cast<i128>(radius);
  i128 dx = 0;
  i128 dy = 0;
  // The direction must have passed is_quarter_turn. Denominator 1 is then turn 0, denominator 2
  // the half turn, and the numerator tells 1/4 from 3/4. A direction of 1/8 would land in the 1/4
  // branch.
  if (direction.turn_denominator == 1) {
    dx = r;
  } else if (direction.turn_denominator == 2) {
    dx = -r;
  } else if (direction.turn_numerator == 1) {
    dy = r;
  } else {
    dy = -r;
  }
  return {offset_coordinate(center[0], dx), offset_coordinate(center[1], dy)};
}

// The corners of a quarter-turn end lie on an axis through the centre, at the pitch radius plus or
// minus half the width, which keeps them on the half-nanometre grid. The row parameters
// start_angle, slot_sweep and count are not read here.
std::expected<StepExport, StepError> exact_polar_step(const PolarPart& part) {
  solids::FlangeSpec spec;
  spec.rim = {"rim", part.center_nm, part.rim_diameter_nm};
  if (part.hub_diameter_nm != 0)
    spec.holes.push_back({"hub", part.center_nm, part.hub_diameter_nm});
  for (const PolarSlot& s : part.slots) {
    solids::CurvedSlot slot;
    slot.ends = {
        solids::SlotEnd{s.start_id,
                        quarter_turn_point(part.center_nm, s.start, part.pitch_radius_nm)},
        solids::SlotEnd{s.end_id, quarter_turn_point(part.center_nm, s.end, part.pitch_radius_nm)}};
    slot.outer_wall = s.outer_wall;
    slot.inner_wall = s.inner_wall;
    slot.pivot_nm = part.center_nm;
    slot.width_nm = part.width_nm;
    spec.slots.push_back(std::move(slot));
  }
  spec.depth_nm = part.depth_nm;
  auto section = solids::build_flange(spec);
  if (!section) return flange_failure(std::move(section.error()));
  return write_flange_step(*section);
}

// The depth is tested first, so a part that is both thin and badly laid out reports kThin.
std::expected<StepExport, StepError> rounded_polar_step(const PolarPart& part) {
  if (part.depth_nm < kMinThicknessNm) return fail(StepError::kThin);
  const curves::RingSectorSpec params{part.center_nm[0],    part.center_nm[1],
                                      part.rim_diameter_nm, part.hub_diameter_nm,
                                      part.depth_nm,        part.pitch_radius_nm,
                                      part.width_nm,        part.start_angle,
                                      part.slot_sweep,      part.count};
  // This check sees the row parameters, not the entries of `slots`. It has to precede the
  // conversions below, which cast unsigned sizes to signed and multiply by 10000.
  if (const auto check = curves::check_sector_params(params, kSlotClearanceNm);
      check != curves::SectorError::valid) {
    return fail(StepError::kDiscParameters, {}, check);
  }
  // The checks above hold the centre and sizes well inside the e10 range.
  const profiles::Point2 c{kE10PerNm * part.center_nm[0], kE10PerNm * part.center_nm[1]};
  const auto radius = kE10PerNm * static_cast<std::int64_t>(part.pitch_radius_nm);
  const auto half_width = kE10PerHalfNm * static_cast<std::int64_t>(part.width_nm);
  std::vector<E10Ring> holes;
  for (const PolarSlot& slot : part.slots) {
    auto at_start = sector_points(part.pitch_radius_nm, part.width_nm, c, slot.start);
    if (!at_start) return std::unexpected(std::move(at_start.error()));
    auto at_end = sector_points(part.pitch_radius_nm, part.width_nm, c, slot.end);
    if (!at_end) return std::unexpected(std::move(at_end.error()));
    // Each end comes back as outer, inner and mid point. slot_sector_ring wants the start's three
    // before the end's three, and the walls as outer, end, inner, start.
    const auto& [os, is, ms] = *at_start;
    const auto& [oe, ie, me] = *at_end;
    auto ring = slot_sector_ring({slot.outer_wall, slot.end_id, slot.inner_wall, slot.start_id}, c,
                                 radius, half_width, {os, is, ms, oe, ie, me});
    if (!ring) return std::unexpected(std::move(ring.error()));
    holes.push_back(std::move(*ring));
  }
  const auto rim_d = static_cast<std::int64_t>(part.rim_diameter_nm);
  const auto hub_d = static_cast<std::int64_t>(part.hub_diameter_nm);
  const profiles::Point2 center{part.center_nm[0], part.center_nm[1]};
  std::optional<Ring> hub;
  if (part.hub_diameter_nm >= 1) hub = circle_span_ring("hub", center, hub_d, false);
  // The prism holds just the rim and the hub. The slots travel beside it in `holes`, since their
  // points are in e10 units.
  const StepPrism prism =
      pair_item_lists(circle_span_ring("rim", center, rim_d, true), std::move(hub), part.depth_nm);
  StepExport out;
  out.input_sha256 = polar_step_sha256(part);
  out.step = write_prism_step(prism, out.input_sha256, holes);
  return out;
}

// The length byte keeps neighbouring names apart: "ab" then "c" feeds different bytes from "a"
// then "bc". One byte holds at most 255, hence the check.
void update_name(platform::Sha256& h, std::string_view name) {
  HV_CHECK(name.size() <= 255, "flange wall names are at most 32 bytes");
  h.update_u8(static_cast<std::uint8_t>(name.size()));
  h.update(name);
}

// Low word first, then high word, which gives the 16 little-endian bytes of the two's complement
// value. For -1 both words have every bit set.
void update_i128_le(platform::Sha256& h, i128 v) {
  const auto bits = static_cast<u128>(v);
  h.update_u64_le(static_cast<std::uint64_t>(bits));
  h.update_u64_le(static_cast<std::uint64_t>(bits >> 64));
}

// The low 64 bits of 10000·v.
std::int64_t low_e10(i128 v) {
  // The product is taken on the unsigned type, where wraparound is defined. Negative values
  // survive this: -3 gives -30000.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<u128>(v) * 10000));
}

profiles::Point2 scaled_nm(const curves::Pair64& p) { return {kE10PerNm * p[0], kE10PerNm * p[1]}; }

// Failures come in a fixed order: depth, boundary, arc table, ring conversion, ring check, JSON
// text, then the slots one by one.
std::expected<StepExport, StepError> rounded_flange_step(const solids::FlangeSection& section) {
  const curves::Boundary& boundary = section.boundary;
  // The comparison is signed, so a negative depth is refused here too and the later cast to
  // unsigned sees a value of at least 10.
  if (boundary.depth_nm < static_cast<std::int64_t>(kMinThicknessNm)) {
    return fail(StepError::kThin);
  }
  auto resolved = curves::validate_boundary(boundary);
  if (!resolved) return boundary_failure(std::move(resolved.error()));
  auto arcs = curves::decimal_span_values(*resolved);
  if (!arcs) return fail(StepError::kArcTable, {}, std::move(arcs.error()));
  auto outline = resolved_ring_spans(boundary.outline, *arcs);
  if (!outline) return std::unexpected(std::move(outline.error()));
  std::vector<Ring> openings;
  // `all` is a copy, so the check can look at outline and openings together while the originals
  // stay free to be moved into the prism.
  Ring all = *outline;
  for (const auto& spans : boundary.openings) {
    auto ring = resolved_ring_spans(spans, *arcs);
    if (!ring) return std::unexpected(std::move(ring.error()));
    all.insert(all.end(), ring->begin(), ring->end());
    openings.push_back(std::move(*ring));
  }
  auto near = check_ring_spans(all);
  if (!near) return std::unexpected(std::move(near.error()));
  const StepPrism prism = bundle_items_with_points(std::move(*outline), std::move(openings),
                                                   static_cast<std::uint64_t>(boundary.depth_nm));

  platform::Sha256 h;
  h.update(kFlangeTag);
  h.update_u8(0);
  auto json = curves::boundary_json(boundary);
  if (!json) return boundary_failure(std::move(json.error()));
  // The length goes in before the text, so the end of the JSON cannot be confused with the start
  // of the first slot's names.
  h.update_u64_le(json->size());
  h.update(*json);
  std::vector<E10Ring> holes;
  for (const solids::SlotGeometry& slot : section.slots) {
    // The section's slot order and the order of the updates below are part of the digest, so
    // rearranging either changes the hash of an unchanged section. On failure the half-fed hash is
    // simply dropped.
    if (auto clear = check_flange_slot(section, slot); !clear) {
      return std::unexpected(std::move(clear.error()));
    }
    update_name(h, slot.outer_wall);
    update_name(h, slot.end_id);
    update_name(h, slot.inner_wall);
    update_name(h, slot.start_id);
    // The pivot is digested without its denominator. A finished export loses nothing by this,
    // because flange_slot_ring refuses a denominator other than 1.
    update_i128_le(h, slot.centreline.center_x);
    update_i128_le(h, slot.centreline.center_y);
    const curves::Pair64 s = slot.centreline.start();
    const curves::Pair64 e = slot.centreline.end();
    h.update_i64_le(s[0]);
    h.update_i64_le(s[1]);
    h.update_i64_le(e[0]);
    h.update_i64_le(e[1]);
    h.update_u64_le(slot.width_nm);
    auto ring = flange_slot_ring(slot);
    if (!ring) return std::unexpected(std::move(ring.error()));
    holes.push_back(std::move(*ring));
  }
  const platform::Digest digest = h.finish();
  StepExport out;
  out.input_sha256 = platform::lower_hex(digest);
  out.near_pair = std::move(*near);
  out.step = write_prism_step(prism, out.input_sha256, holes);
  return out;
}

u128 square(std::int64_t a, std::int64_t b) {
  // Two 64-bit values differ by at most 2^64 - 1, so the difference fits i128 and its square fits
  // u128.
  const i128 d = static_cast<i128>(b) - a;
  const u128 m = static_cast<u128>(d < 0 ? -d : d);
  return m * m;
}

// dx² + dy² of the chord at least kMinSlotChordSq, exact for any two 64-bit points.
bool chord_long_enough(profiles::Point2 a, profiles::Point2 b) {
  const u128 x = square(a.x, b.x);
  const u128 y = square(a.y, b.y);
  // For distant points x + y could wrap in 128 bits. The sum is reached only when both terms are
  // below 10000400004, where it cannot.
  return x >= kMinSlotChordSq || y >= kMinSlotChordSq || x + y >= kMinSlotChordSq;
}

std::expected<std::int64_t, StepError> round_coordinate_e10(const curves::SurdValue& v) {
  const curves::ExactInterval bounds = curves::decimal_scale(v, 11);
  const auto lo = curves::bigint_to_i64(bounds.lo);
  const auto hi = curves::bigint_to_i64(bounds.hi);
  if (!lo || !hi) return fail(StepError::kForm);
  // Takes the bound nearer zero, in tenths of an e10 unit, adds 5 away from zero and lets the
  // division truncate. 1/20000 nm is 5 tenths and gives 1; 49999/10^9 nm is taken as 4 tenths and
  // gives 0. i128 keeps the added 5 from overflowing at the 64-bit limit.
  const i128 t = *lo >= 0 ? *lo : *hi;
  return static_cast<std::int64_t>(t >= 0 ? (t + 5) / 10 : (t - 5) / 10);
}

}  // namespace

// An unreduced 2/4 is not accepted and sends a polar part to the rounded route. quarter_turn_point
// relies on exactly these four pairs.
bool is_quarter_turn(const TurnDirection& d) {
  const std::int64_t n = d.turn_numerator;
  const std::int64_t q = d.turn_denominator;
  return (n == 0 && q == 1) || (n == 1 && q == 4) || (n == 1 && q == 2) || (n == 3 && q == 4);
}

// The fields are fixed in width and order, so no separators are needed; `count` is widened to 64
// bits. Slot names and directions are left out, so two parts that differ just there share a
// digest.
std::string polar_step_sha256(const PolarPart& part) {
  platform::Sha256 h;
  h.update(kPolarTag);
  h.update_u8(0);
  h.update_i64_le(part.center_nm[0]);
  h.update_i64_le(part.center_nm[1]);
  h.update_u64_le(part.rim_diameter_nm);
  h.update_u64_le(part.hub_diameter_nm);
  h.update_u64_le(part.depth_nm);
  h.update_u64_le(part.count);
  h.update_u64_le(part.pitch_radius_nm);
  h.update_u64_le(part.width_nm);
  h.update_i64_le(part.start_angle);
  h.update_u64_le(part.slot_sweep);
  const platform::Digest digest = h.finish();
  return platform::lower_hex(digest);
}

std::expected<StepExport, StepError> write_polar_step(const PolarPart& part) {
  // Tested before the route is chosen, so both routes refuse the same sizes. A hub of 0 means no
  // hub and is exempt.
  if (part.width_nm < kMinDiscWidthNm ||
      (part.hub_diameter_nm != 0 && part.hub_diameter_nm < kMinDiscWidthNm)) {
    return fail(StepError::kDiscParameters, {}, curves::SectorError::size);
  }
  for (const PolarSlot& slot : part.slots) {
    // One end off the quarter turns sends the whole part down the rounded route, its quarter-turn
    // slots included. With no slots at all the part stays exact.
    if (!is_quarter_turn(slot.start) || !is_quarter_turn(slot.end)) return rounded_polar_step(part);
  }
  return exact_polar_step(part);
}

std::expected<StepExport, StepError> write_flange_step(const solids::FlangeSection& section) {
  auto with_slots = solids::flange_with_slots(section);
  if (with_slots) {
    return operation_to_step(jobs::make_operation<jobs::OperationKind::curve_prism>(
        solids::PrismPart{std::move(*with_slots)}));
  }
  // Slot corners off the half-nanometre grid: the slots are written rounded.
  if (with_slots.error().code != 10) return flange_failure(std::move(with_slots.error()));
  return rounded_flange_step(section);
}

std::expected<void, StepError> check_flange_slot(const solids::FlangeSection& section,
                                                 const solids::SlotGeometry& slot) {
  const auto refused = [&] { return fail(StepError::kSlotClearance, slot.outer_wall); };
  // The width is bounded before 20 nm is added to it.
  if (slot.width_nm > curves::kMaxBandWidthNm) return refused();
  const auto widened =
      curves::build_band(slot.centreline, slot.width_nm + 2 * kSlotClearanceNm, slot.inner_wall);
  if (!widened) return refused();
  const solids::FlangeCircle& rim = section.spec.rim;
  const auto inside = curves::band_within_disc(*widened, rim.center_nm, rim.diameter_nm);
  // Touching counts as too close. For radius 1000000 and width 20001 the widened edge lies at
  // 1010010.5 nm, so a rim of diameter 2020021 is refused and 2020023 passes. A comparison that
  // yields no answer refuses as well.
  if (!inside || *inside != curves::Ordering::less) return refused();
  for (const solids::FlangeCircle& hole : section.spec.holes) {
    const auto apart = curves::point_within_band(*widened, hole.center_nm, hole.diameter_nm);
    if (!apart || *apart != curves::Ordering::greater) return refused();
  }
  for (const solids::SlotGeometry& other : section.slots) {
    // When the slots are checked in turn, a pair is tested at the slot whose wall sorts first, so
    // the error names that slot whatever the list order. The equal case skips the slot itself.
    if (other.outer_wall <= slot.outer_wall) continue;
    if (curves::bands_contact(*widened, other.band) <= 0) return refused();
  }
  return {};
}

std::expected<E10Ring, StepError> flange_slot_ring(const solids::SlotGeometry& slot) {
  const curves::ArcEdge& arc = slot.centreline;
  if (arc.denominator != 1) return fail(StepError::kForm);
  const profiles::Point2 c{low_e10(arc.center_x), low_e10(arc.center_y)};
  // The centreline's radius in 10^-5 nm, its lower bound (never exact for a slot off the grid).
  const mpz_class r = curves::decimal_sqrt(arc, 5).lo;
  // 10^17 is 10^12 nm in units of 10^-5 nm, and 50000 * w is half the width in the same units. For
  // width 20000 the largest radius let through is 10^12 - 10^4 nm.
  const mpz_class limit = curves::pow10(17) - 50000 * curves::bigint_from_u64(slot.width_nm);
  const auto radius_e5 = curves::bigint_to_i64(r);
  if (!radius_e5 || r > limit) return fail(StepError::kArcTable, slot.outer_wall);
  const std::int64_t radius = (*radius_e5 + 5) / 10;
  std::array<profiles::Point2, 4> corners{};
  // The order matches the use below: corners 0 and 1 are outer and inner at the start, 2 and 3 at
  // the end.
  const curves::SurdPair* exact[] = {&slot.band.ends[0].outer, &slot.band.ends[0].inner,
                                     &slot.band.ends[1].outer, &slot.band.ends[1].inner};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    auto p = round_point_e10(*exact[i]);
    if (!p) return std::unexpected(std::move(p.error()));
    corners[i] = *p;
  }
  // The limit above holds the width below 2·10^12 nm.
  const auto half_width = kE10PerHalfNm * static_cast<std::int64_t>(slot.width_nm);
  return slot_sector_ring({slot.outer_wall, slot.end_id, slot.inner_wall, slot.start_id}, c, radius,
                          half_width,
                          {corners[0], corners[1], scaled_nm(arc.start()), corners[2], corners[3],
                           scaled_nm(arc.end())});
}

std::expected<E10Ring, StepError> slot_sector_ring(const std::array<std::string_view, 4>& walls,
                                                   profiles::Point2 centre_e10,
                                                   std::int64_t radius_e10,
                                                   std::int64_t half_width_e10,
                                                   const std::array<profiles::Point2, 6>& points) {
  const auto& [os, is, ms, oe, ie, me] = points;
  const auto arc = [](profiles::Point2 centre, std::int64_t radius, bool ccw) {
    return RingArc{centre, radius, std::array<bool, 4>{true, true, true, true}, ccw, true};
  };
  // Each span starts where the one before it ended: oe, os, is, ie and back to oe. The outer arc
  // and both caps run clockwise and the inner arc counter-clockwise. The radii come from the
  // centre line and half width, not from the rounded points.
  const RingSpan spans[] = {
      {oe, os, walls[0], arc(centre_e10, radius_e10 + half_width_e10, false)},
      {os, is, walls[3], arc(ms, half_width_e10, false)},
      {is, ie, walls[2], arc(centre_e10, radius_e10 - half_width_e10, true)},
      {ie, oe, walls[1], arc(me, half_width_e10, false)},
  };
  E10Ring ring;
  for (const RingSpan& span : spans) {
    // In these rings the start and end fields carry e10 units, despite their names, which is what
    // the chord limit expects.
    if (!chord_long_enough(span.start_twice_nm, span.end_twice_nm)) {
      return fail(StepError::kShortSpan, std::string(span.wall));
    }
    ring.spans.push_back(span);
  }
  return ring;
}

std::expected<std::array<profiles::Point2, 3>, StepError> sector_points(
    std::uint64_t pitch_radius_nm, std::uint64_t width_nm, profiles::Point2 center_e10,
    const TurnDirection& direction) {
  const curves::IntervalPoint unit{direction.cosine, direction.sine};
  const u128 twice_r = 2 * static_cast<u128>(pitch_radius_nm);
  // A length beyond 64 bits is held at the maximum instead of wrapping to a small one that the
  // rounding might accept.
  const auto length = [](u128 v) {
    return v > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                         : static_cast<std::uint64_t>(v);
  };
  HV_CHECK(twice_r >= width_nm, "a slot is narrower than its pitch diameter");
  const std::uint64_t lengths[] = {length(twice_r + width_nm), length(twice_r - width_nm),
                                   length(twice_r)};
  std::array<profiles::Point2, 3> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto p = curves::round_point_scaled(unit, lengths[i]);
    if (!p) return fail(StepError::kDiscParameters, {}, p.error());
    // The centre is added after the rounding. It is a whole number of e10 units, so it shifts the
    // point without changing how it was rounded.
    out[i] = {(*p)[0] + center_e10.x, (*p)[1] + center_e10.y};
  }
  return out;
}

std::expected<profiles::Point2, StepError> round_point_e10(const curves::SurdPair& point) {
  const auto x = round_coordinate_e10(point[0]);
  if (!x) return std::unexpected(x.error());
  const auto y = round_coordinate_e10(point[1]);
  if (!y) return std::unexpected(y.error());
  return profiles::Point2{*x, *y};
}

StepPrism pair_item_lists(Ring outline, std::optional<Ring> opening, std::uint64_t depth_nm) {
  StepPrism prism;
  prism.outline = std::move(outline);
  if (opening)
    prism.openings.push_back({std::move(*opening), OpeningKind::through, {}, {}, 0, true});
  prism.depth_nm = depth_nm;
  return prism;
}

// The rings are taken by value and moved one by one, so a caller that still needs them has to pass
// copies.
StepPrism bundle_items_with_points(Ring outline, std::vector<Ring> openings,
                                   std::uint64_t depth_nm) {
  StepPrism prism;
  prism.outline = std::move(outline);
  for (Ring& ring : openings) {
    prism.openings.push_back({std::move(ring), OpeningKind::through, {}, {}, 0, true});
  }
  prism.depth_nm = depth_nm;
  return prism;
}

}  // namespace hv::step
