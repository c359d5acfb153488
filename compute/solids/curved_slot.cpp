/*
 * Builds a curved slot, a constant-width band along an arc about a pivot with round ends, as a
 * closed ring of four arcs, and places such rings in prism boundaries. A request is checked and
 * resolved by slot_geometry, then build_curved_slot rounds off nothing: it needs exact half-nm
 * corners before it forms the ring. Sections keep the ring in outline direction, and openings
 * store it reversed, so lookups must reverse it in the same way. Functions that return a boundary
 * pass the final one through resolve_prism_rings. Failures carry a numeric code, with the
 * underlying error attached where another module refused.
 */
#include "compute/solids/curved_slot.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "curves/decimal.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {
namespace {

using curves::ResolvedSpan;

// In nanometres and inclusive. Doubling a coordinate into half nanometres gives at most 2·10^12,
// far inside 64 bits.
constexpr std::int64_t kPointLimit = 1000000000000;
constexpr std::uint64_t kMinSlotWidthNm = 20000;
// The band admits 2·10^12; a slot stays below it.
constexpr std::uint64_t kMaxSlotWidthNm = 1999999999999;

CurvedError failure(std::uint8_t code, std::string name = {}) {
  return curved_error(code, std::move(name));
}

bool in_range(const std::array<std::int64_t, 2>& p) {
  return p[0] >= -kPointLimit && p[0] <= kPointLimit && p[1] >= -kPointLimit && p[1] <= kPointLimit;
}

bool start_less(const std::array<std::int64_t, 2>& a, const std::array<std::int64_t, 2>& b) {
  return a < b;  // x, then y
}

// Kinds without a case of their own share code 4 with the range check in slot_geometry, so that
// code alone does not tell which step refused.
CurvedError from_arc_error(const curves::ArcError& error) {
  switch (error.code) {
    case curves::ArcErrorKind::bad_identifier:
      return failure(3, error.id);
    case curves::ArcErrorKind::off_circle:
      return failure(8);
    default:
      return failure(4);
  }
}

// A width refused by the band gets the same code 5 as the slot's own width check. The return after
// the switch covers a value outside the listed kinds.
CurvedError from_band_error(const curves::BandError& error) {
  switch (error.code) {
    case curves::BandErrorKind::invalid_name:
      return failure(3, error.name);
    case curves::BandErrorKind::width:
      return failure(5);
    case curves::BandErrorKind::too_wide:
      return failure(9);
    case curves::BandErrorKind::chord_too_short:
      return failure(11);
    case curves::BandErrorKind::out_of_range:
      return failure(4);
  }
  return failure(4);
}

// Code 22 marks a boundary refused by resolve_prism_rings; the prism error travels along, so
// callers can still read the precise cause.
CurvedError admission_failure(CurvePrismError error) {
  CurvedError out = failure(22);
  out.prism = std::move(error);
  return out;
}

}  // namespace

CurvedError curved_error(std::uint8_t code, std::string name) {
  CurvedError error;
  error.code = code;
  error.name = std::move(name);
  return error;
}

// The start is in half nanometres but the centre is in whole ones, hence the denominator "1".
// Formatting from integers gives one spelling per value, which matters because spans are later
// compared for equality.
ResolvedSpan integer_arc_span(std::string wall, std::array<std::int64_t, 2> start_twice_nm,
                              std::int64_t cx, std::int64_t cy, bool clockwise) {
  curves::Support::Arc arc{
      {fmt::format("{}", cx), fmt::format("{}", cy)}, std::string("1"), clockwise};
  return ResolvedSpan{std::move(wall), start_twice_nm, curves::Support{std::move(arc)}};
}

// Splits the circle at its leftmost and rightmost points. A diameter in nm equals the radius in
// half nm, so it is used undivided and odd diameters stay exact: centre x 50000 and diameter 20000
// give starts at 80000 and 120000.
std::vector<ResolvedSpan> split_circle_spans(std::string_view id,
                                             std::array<std::int64_t, 2> center_nm,
                                             std::uint64_t diameter_nm, bool clockwise) {
  const platform::Digest digest = platform::sha256(id);
  // The second half needs a name of its own. Thirteen digest bytes give 26 hex digits, so the name
  // has 32 characters whatever the length of the id, and the same id yields the same name again.
  const std::string h = platform::lower_hex(std::span<const std::uint8_t>(digest.data(), 13));
  const auto d = static_cast<std::int64_t>(diameter_nm);
  const auto [cx, cy] = center_nm;
  std::vector<ResolvedSpan> spans;
  spans.push_back(integer_arc_span(std::string(id), {2 * cx - d, 2 * cy}, cx, cy, clockwise));
  spans.push_back(
      integer_arc_span(fmt::format("split-{}", h), {2 * cx + d, 2 * cy}, cx, cy, clockwise));
  return spans;
}

std::expected<SlotGeometry, CurvedError> slot_geometry(const CurvedSlot& slot) {
  const SlotEnd& s = slot.start_end();
  const SlotEnd& e = slot.finish_end();
  // The first failing check decides the code. Range comes first, so the pivot can be doubled below
  // without overflow.
  if (!in_range(slot.pivot_nm) || !in_range(s.center_nm) || !in_range(e.center_nm)) {
    return std::unexpected(failure(4));
  }
  if (slot.width_nm < kMinSlotWidthNm || slot.width_nm > kMaxSlotWidthNm) {
    return std::unexpected(failure(5));
  }
  if (s.center_nm == e.center_nm) return std::unexpected(failure(6));
  if (s.center_nm == slot.pivot_nm || e.center_nm == slot.pivot_nm) {
    return std::unexpected(failure(7));
  }
  curves::EdgeSpec::Arc spec;
  spec.name = slot.outer_wall;
  spec.start = curves::NamedPoint{s.id, s.center_nm};
  spec.end = curves::NamedPoint{e.id, e.center_nm};
  spec.shape = curves::ArcShape{
      curves::ArcShape::Center{{2 * slot.pivot_nm[0], 2 * slot.pivot_nm[1]}, false}};
  auto centreline = curves::resolve_curve_edge(spec);
  if (!centreline) return std::unexpected(from_arc_error(centreline.error()));
  auto band = curves::build_band(*centreline, slot.width_nm, slot.inner_wall);
  if (!band) return std::unexpected(from_band_error(band.error()));
  return SlotGeometry{std::move(*centreline), std::move(*band), slot.width_nm, s.id, e.id,
                      slot.outer_wall,        slot.inner_wall};
}

std::expected<CurvedSlotSection, CurvedError> build_curved_slot(const CurvedSlot& slot) {
  auto geometry = slot_geometry(slot);
  if (!geometry) return std::unexpected(geometry.error());
  const SlotEnd& s = slot.start_end();
  const SlotEnd& e = slot.finish_end();
  // An end whose corners have no half-nm values cannot be written as span starts, so the slot is
  // refused with that end's id.
  const auto at_s = curves::band_end_half_units(geometry->band.ends[0]);
  if (!at_s) return std::unexpected(failure(10, s.id));
  const auto at_e = curves::band_end_half_units(geometry->band.ends[1]);
  if (!at_e) return std::unexpected(failure(10, e.id));
  // The four values are the outer point's x and y, then the inner point's.
  const std::array<std::int64_t, 2> outer_s{(*at_s)[0], (*at_s)[1]};
  const std::array<std::int64_t, 2> inner_s{(*at_s)[2], (*at_s)[3]};
  const std::array<std::int64_t, 2> outer_e{(*at_e)[0], (*at_e)[1]};
  const std::array<std::int64_t, 2> inner_e{(*at_e)[2], (*at_e)[3]};
  const auto [px, py] = slot.pivot_nm;

  // A span stores just its start and ends where the next one starts. The ring follows the outer
  // wall from s to e, rounds e, returns along the inner wall and rounds s; the inner arc is
  // clockwise because it is walked backwards.
  std::vector<ResolvedSpan> ring;
  ring.push_back(integer_arc_span(slot.outer_wall, outer_s, px, py, false));
  ring.push_back(integer_arc_span(e.id, outer_e, e.center_nm[0], e.center_nm[1], false));
  ring.push_back(integer_arc_span(slot.inner_wall, inner_e, px, py, true));
  ring.push_back(integer_arc_span(s.id, inner_s, s.center_nm[0], s.center_nm[1], false));
  // Makes the least start come first by rotating, since sorting would break the chain of ends and
  // starts. With the pivot at the origin, radii 120000 and 80000 nm, s on the x axis and e on the
  // y axis, the starts at e are (0, 240000) and (0, 160000), so the inner wall leads.
  const auto least =
      std::min_element(ring.begin(), ring.end(), [](const ResolvedSpan& a, const ResolvedSpan& b) {
        return start_less(a.start_twice_nm, b.start_twice_nm);
      });
  std::rotate(ring.begin(), least, ring.end());

  // Differences can reach 2·10^12 and their squares 4·10^24, which overflows 64 bits, so the sum
  // is formed in big integers.
  const mpz_class dx = curves::bigint_from_i64(s.center_nm[0]) - curves::bigint_from_i64(px);
  const mpz_class dy = curves::bigint_from_i64(s.center_nm[1]) - curves::bigint_from_i64(py);
  const mpz_class radius = curves::isqrt(dx * dx + dy * dy);

  // Validates the ring as an outline by itself. A section has no depth, so 1 fills the field.
  const curves::Boundary alone{std::string(curves::kBoundarySchema), 1, ring, {}};
  if (auto valid = curves::validate_boundary(alone); !valid) {
    CurvedError error = failure(12);
    error.boundary = valid.error();
    return std::unexpected(std::move(error));
  }
  return CurvedSlotSection{slot,
                           {geometry->band.ends[0], geometry->band.ends[1]},
                           static_cast<std::int64_t>(radius.get_si()),
                           std::move(ring)};
}

// Runs the ring the other way round. Spans a, b, c starting at P0, P1, P2 become c, b, a starting
// at P0, P2, P1, so the first start stays in front and a second reversal restores the original.
std::vector<ResolvedSpan> reverse_ring(std::vector<ResolvedSpan> ring) {
  if (ring.empty()) return ring;
  // Saved before the loop overwrites it, because the last span takes it over.
  const std::array<std::int64_t, 2> first_start = ring.front().start_twice_nm;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    ring[i].start_twice_nm = ring[i + 1].start_twice_nm;
  }
  ring.back().start_twice_nm = first_start;
  for (ResolvedSpan& span : ring) {
    if (auto* arc = std::get_if<curves::Support::Arc>(&span.support.value)) {
      arc->clockwise = !arc->clockwise;
    }
  }
  std::reverse(ring.begin(), ring.end());
  return ring;
}

void sort_openings(std::vector<std::vector<ResolvedSpan>>& openings) {
  std::stable_sort(openings.begin(), openings.end(),
                   [](const std::vector<ResolvedSpan>& a, const std::vector<ResolvedSpan>& b) {
                     // Empty rings sort first, and two empty ones compare equal, which keeps the
                     // ordering valid and avoids calling front() on them.
                     if (a.empty() || b.empty()) return a.empty() && !b.empty();
                     return start_less(a.front().start_twice_nm, b.front().start_twice_nm);
                   });
}

std::expected<CurvedSlotSection, CurvedError> curved_slot_with_width(const CurvedSlot& slot,
                                                                     std::uint64_t width_nm) {
  CurvedSlot copy = slot;
  copy.width_nm = width_nm;
  return build_curved_slot(copy);
}

std::expected<curves::Boundary, CurvedError> add_slot_opening(const CurvedSlotSection& section,
                                                              const curves::Boundary& boundary) {
  // An invalid input boundary is reported as code 12 here, before the slot is added, so it is not
  // mistaken for a conflict caused by the slot.
  if (auto valid = curves::validate_boundary(boundary); !valid) {
    CurvedError error = failure(12);
    error.boundary = valid.error();
    return std::unexpected(std::move(error));
  }
  curves::Boundary out = boundary;
  out.openings.push_back(reverse_ring(section.ring));
  sort_openings(out.openings);
  if (auto admitted = resolve_prism_rings(out); !admitted) {
    return std::unexpected(admission_failure(admitted.error()));
  }
  return out;
}

std::expected<curves::Boundary, CurvedError> slot_boundary(const CurvedSlotSection& section,
                                                           std::int64_t depth_nm) {
  curves::Boundary out{std::string(curves::kBoundarySchema), depth_nm, section.ring, {}};
  if (auto admitted = resolve_prism_rings(out); !admitted) {
    return std::unexpected(admission_failure(admitted.error()));
  }
  return out;
}

std::expected<std::pair<curves::Boundary, CurvedSlotSection>, CurvedError> replace_slot_width(
    const CurvedSlotSection& section, const curves::Boundary& boundary, std::uint64_t width_nm) {
  if (auto admitted = resolve_prism_rings(boundary); !admitted) {
    return std::unexpected(admission_failure(admitted.error()));
  }
  // The match is exact, including wall names, arc texts and the first span. An opening that was
  // renamed or rotated since it was added is not found and gives code 14.
  const std::vector<ResolvedSpan> old_opening = reverse_ring(section.ring);
  const auto found = std::find(boundary.openings.begin(), boundary.openings.end(), old_opening);
  if (found == boundary.openings.end()) return std::unexpected(failure(14));
  auto rebuilt = curved_slot_with_width(section.slot, width_nm);
  if (!rebuilt) return std::unexpected(rebuilt.error());
  curves::Boundary out = boundary;
  // `found` points into the input, so its index is used to reach the same opening in the copy.
  out.openings[static_cast<std::size_t>(found - boundary.openings.begin())] =
      reverse_ring(rebuilt->ring);
  // A new width moves the corners and may change the least start, so the order of openings has to
  // be restored.
  sort_openings(out.openings);
  if (auto admitted = resolve_prism_rings(out); !admitted) {
    return std::unexpected(admission_failure(admitted.error()));
  }
  // The caller needs the returned section for the next width change, since the old one's ring is
  // no longer in the boundary if the width differed.
  return std::pair{std::move(out), std::move(*rebuilt)};
}

}  // namespace hv::solids
