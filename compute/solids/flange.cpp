/*
 * Builds a flange from a round rim, round holes and curved slots, refusing walls that touch or
 * overlap. The circles are checked first and validated as a boundary without the slots; each slot
 * is then tested as an exact band against the rim, the holes and the slots before it, and the
 * bands join that boundary only for the measurement. One set of names runs through the whole
 * build, so a wall name can be used once. The first failure ends the build, so the order of the
 * checks decides which one is reported. Actual slot rings are made only when a boundary with slots
 * is requested from a built flange.
 */
#include "compute/solids/flange.hpp"

#include <algorithm>
#include <optional>

#include "curves/band_contact.hpp"
#include "curves/bigint.hpp"
#include "curves/identifier.hpp"
#include "curves/resolved.hpp"

namespace hv::solids {
namespace {

constexpr std::uint64_t kMinCircleNm = 20000;
constexpr std::uint64_t kMaxCircleNm = 2000000000000;
constexpr std::uint64_t kMaxDepthNm = 1000000000000;
constexpr std::size_t kMaxFlangeOpenings = 32;
// The derived name of a circle's second arc just fits: "split-" is 6 bytes and 13 bytes in hex are
// 26, 32 together.
constexpr std::size_t kMaxWallBytes = 32;

CurvedError failure(std::uint8_t code, std::string name = {}) {
  return curved_error(code, std::move(name));
}

// Marks failures of the slot's own geometry or ring. Clashes found by check_slot are returned
// without this mark, as they name the walls themselves.
CurvedError in_slot(CurvedError error, const CurvedSlot& slot) {
  error.slot = slot.outer_wall;
  return error;
}

// Only the sign counts, because GMP's cmp may return any positive or negative value.
std::strong_ordering to_ordering(int sign) {
  if (sign < 0) return std::strong_ordering::less;
  if (sign > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

// Relies on the enumerators of curves::Ordering being negative, zero and positive for less, equal
// and greater.
std::strong_ordering to_ordering(curves::Ordering o) { return to_ordering(static_cast<int>(o)); }

std::strong_ordering reversed(std::strong_ordering o) { return 0 <=> o; }

// Big integers are needed: coordinates of ±10^12 can differ by 2·10^12, whose square, 4·10^24,
// does not fit in 64 bits.
mpz_class squared_distance(const std::array<std::int64_t, 2>& a,
                           const std::array<std::int64_t, 2>& b) {
  const mpz_class dx = curves::bigint_from_i64(a[0]) - curves::bigint_from_i64(b[0]);
  const mpz_class dy = curves::bigint_from_i64(a[1]) - curves::bigint_from_i64(b[1]);
  return dx * dx + dy * dy;
}

std::strong_ordering compare(const mpz_class& a, const mpz_class& b) {
  return to_ordering(cmp(a, b));
}

// Greater when the hole lies strictly inside the rim.
std::strong_ordering hole_in_rim(const FlangeCircle& rim, const FlangeCircle& hole) {
  const mpz_class d =
      curves::bigint_from_u64(rim.diameter_nm) - curves::bigint_from_u64(hole.diameter_nm);
  // Squaring would lose the sign, and a hole wider than the rim could then pass as inside it.
  // Equal diameters also stop here, as an overlap and not as a touch.
  if (d < 1) return std::strong_ordering::less;
  // The hole is inside when the centre distance is below half the difference of the diameters;
  // doubling both sides avoids the fraction. With diameters 100000 and 20000 and centres 40000
  // apart, 80000² meets 4·40000², so the walls touch.
  return compare(d * d, 4 * squared_distance(rim.center_nm, hole.center_nm));
}

// Greater when the two holes lie strictly apart.
std::strong_ordering holes_apart(const FlangeCircle& a, const FlangeCircle& b) {
  const mpz_class sum =
      curves::bigint_from_u64(a.diameter_nm) + curves::bigint_from_u64(b.diameter_nm);
  // Diameters 20000 and 30000 with centres 25000 apart give 4·25000² = 50000², which counts as
  // touching.
  return compare(4 * squared_distance(a.center_nm, b.center_nm), sum * sum);
}

// The checks of one slot against the flange and the slots accepted before it.
std::expected<void, CurvedError> check_slot(const FlangeSpec& spec, const CurvedSlot& slot,
                                            FlangeNames& names,
                                            const std::vector<SlotGeometry>& accepted,
                                            const SlotGeometry& geometry) {
  // The order of this list decides which name is reported when several clash.
  for (const std::string* name :
       {&slot.outer_wall, &slot.finish_end().id, &slot.inner_wall, &slot.start_end().id}) {
    if (auto ok = register_flange_name(names, *name); !ok) return std::unexpected(ok.error());
  }
  const curves::Band& band = geometry.band;
  const auto rim = curves::band_within_disc(band, spec.rim.center_nm, spec.rim.diameter_nm);
  if (!rim) return std::unexpected(failure(18, spec.rim.name));
  // The disc test passes on a negative sign, the opposite of what require_clear accepts, so its
  // result is reversed. The hole and band tests below already use positive for clear.
  if (auto ok = require_clear(spec.rim.name, slot.outer_wall, reversed(to_ordering(*rim))); !ok) {
    return std::unexpected(ok.error());
  }
  for (const FlangeCircle& hole : spec.holes) {
    const auto apart = curves::point_within_band(band, hole.center_nm, hole.diameter_nm);
    if (!apart) return std::unexpected(failure(18, hole.name));
    if (auto ok = require_clear(hole.name, slot.outer_wall, to_ordering(*apart)); !ok) {
      return std::unexpected(ok.error());
    }
  }
  // Comparing with earlier slots only is enough to test each pair once.
  for (const SlotGeometry& earlier : accepted) {
    const std::int8_t contact = curves::bands_contact(earlier.band, band);
    if (auto ok = require_clear(earlier.outer_wall, slot.outer_wall, to_ordering(contact)); !ok) {
      return std::unexpected(ok.error());
    }
  }
  return {};
}

}  // namespace

// Adds the name only when it passes, so a refused name leaves the set as it was.
std::expected<void, CurvedError> register_flange_name(FlangeNames& names, std::string_view name) {
  if (name.empty() || name.size() > kMaxWallBytes || !curves::is_valid_id(name) ||
      names.contains(name)) {
    return std::unexpected(failure(17, std::string(name)));
  }
  names.emplace(name);
  return {};
}

// Only a strict gap passes; equal means the walls touch and is refused too. The names are put in
// byte order, so the error reads the same whichever wall is given first.
std::expected<void, CurvedError> require_clear(std::string_view a, std::string_view b,
                                               std::strong_ordering ordering) {
  if (ordering == std::strong_ordering::greater) return {};
  CurvedError error = failure(20, std::string(std::min(a, b)));
  error.other_name = std::string(std::max(a, b));
  error.touching = ordering == std::strong_ordering::equal;
  return std::unexpected(std::move(error));
}

std::expected<std::vector<curves::ResolvedSpan>, CurvedError> circle_ring(
    const FlangeCircle& circle, FlangeNames& names, bool clockwise) {
  const std::uint64_t d = circle.diameter_nm;
  if (d < kMinCircleNm || d > kMaxCircleNm) return std::unexpected(failure(18, circle.name));
  // The circle must stay within ±10^12 on both axes, so the centre's room shrinks as the circle
  // grows: 999999990000 at diameter 20000, and 0 at the largest, which fits only at the origin.
  // The unsigned subtraction needs the range check above, or it would wrap.
  const auto m = static_cast<std::int64_t>((kMaxCircleNm - d) / 2);
  const auto [cx, cy] = circle.center_nm;
  if (cx < -m || cx > m || cy < -m || cy > m) return std::unexpected(failure(18, circle.name));
  if (auto ok = register_flange_name(names, circle.name); !ok) return std::unexpected(ok.error());
  std::vector<curves::ResolvedSpan> spans =
      split_circle_spans(circle.name, circle.center_nm, d, clockwise);
  // The second arc is a wall as well, so its derived name is reserved against later holes and
  // slots.
  if (auto ok = register_flange_name(names, spans[1].wall); !ok) {
    return std::unexpected(ok.error());
  }
  return spans;
}

std::expected<FlangeSection, CurvedError> build_flange(const FlangeSpec& spec) {
  // Holes and slots share the limit: 30 holes with 2 slots pass, 31 with 2 do not.
  if (spec.slots.empty() || spec.slots.size() + spec.holes.size() > kMaxFlangeOpenings) {
    return std::unexpected(failure(15));
  }
  if (spec.depth_nm < 1 || spec.depth_nm > kMaxDepthNm) return std::unexpected(failure(16));
  FlangeNames names;
  auto rim = circle_ring(spec.rim, names, false);
  if (!rim) return std::unexpected(rim.error());
  std::vector<std::vector<curves::ResolvedSpan>> openings;
  for (std::size_t i = 0; i < spec.holes.size(); ++i) {
    const FlangeCircle& hole = spec.holes[i];
    auto ring = circle_ring(hole, names, true);
    if (!ring) return std::unexpected(ring.error());
    openings.push_back(std::move(*ring));
    if (auto ok = require_clear(spec.rim.name, hole.name, hole_in_rim(spec.rim, hole)); !ok) {
      return std::unexpected(ok.error());
    }
    // Each hole is compared with those before it, so three holes give the pairs 0-1, 0-2 and 1-2.
    for (std::size_t j = 0; j < i; ++j) {
      const FlangeCircle& earlier = spec.holes[j];
      if (auto ok = require_clear(earlier.name, hole.name, holes_apart(earlier, hole)); !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  // Holes that passed the checks are apart and so differ in their leftmost point; sorting by it
  // makes the boundary independent of the order of the holes in the spec.
  sort_openings(openings);
  curves::Boundary boundary{std::string(curves::kBoundarySchema),
                            static_cast<std::int64_t>(spec.depth_nm), std::move(*rim),
                            std::move(openings)};
  auto section = curves::validate_boundary(boundary);
  if (!section) {
    CurvedError error = failure(21);
    error.boundary = section.error();
    return std::unexpected(std::move(error));
  }

  std::vector<SlotGeometry> accepted;
  for (const CurvedSlot& slot : spec.slots) {
    auto geometry = slot_geometry(slot);
    if (!geometry) return std::unexpected(in_slot(geometry.error(), slot));
    if (auto ok = check_slot(spec, slot, names, accepted, *geometry); !ok) {
      return std::unexpected(ok.error());
    }
    accepted.push_back(std::move(*geometry));
  }
  // Sorting waits until all slots are checked, so failures follow the order of the spec. The outer
  // wall names are unique by now, which leaves no ties.
  std::stable_sort(
      accepted.begin(), accepted.end(),
      [](const SlotGeometry& a, const SlotGeometry& b) { return a.outer_wall < b.outer_wall; });
  std::vector<curves::Band> bands;
  bands.reserve(accepted.size());
  // The bands keep the sorted order, so band i belongs to accepted slot i.
  for (const SlotGeometry& g : accepted) bands.push_back(g.band);
  auto measurement =
      curves::measure_prism_sections(section->region, spec.depth_nm, section->scale, bands);
  if (!measurement) {
    CurvedError error = failure(23);
    error.measure = measurement.error();
    return std::unexpected(std::move(error));
  }
  // The spec keeps its own slot order while the geometries are sorted by name, so the two lists
  // must not be paired by index: slots "b", "a" come out as "a", "b".
  return FlangeSection{spec, std::move(boundary), std::move(accepted), std::move(*measurement)};
}

std::expected<curves::Boundary, CurvedError> flange_with_slots(const FlangeSection& flange) {
  curves::Boundary out{flange.boundary.schema, flange.boundary.depth_nm, flange.boundary.outline,
                       flange.boundary.openings};
  for (const CurvedSlot& slot : flange.spec.slots) {
    auto built = build_curved_slot(slot);
    if (!built) return std::unexpected(in_slot(built.error(), slot));
    // Slot rings are built counter-clockwise, but openings run clockwise like the holes, hence the
    // reversal.
    out.openings.push_back(reverse_ring(std::move(built->ring)));
  }
  // The slots were appended after the sorted holes, so the whole list has to be sorted again.
  sort_openings(out.openings);
  // The call serves only as an admission test; its result is dropped and the plain boundary is
  // returned.
  if (auto admitted = resolve_prism_rings(out); !admitted) {
    CurvedError error = failure(22);
    error.prism = admitted.error();
    return std::unexpected(std::move(error));
  }
  return out;
}

// Returns a changed copy and does not check the width; a bad one is refused only when the new spec
// is built.
std::expected<FlangeSpec, CurvedError> set_flange_slot_width(const FlangeSpec& spec,
                                                             std::string_view outer_wall,
                                                             std::uint64_t width_nm) {
  FlangeSpec out = spec;
  const auto found = std::find_if(out.slots.begin(), out.slots.end(),
                                  [&](const CurvedSlot& s) { return s.outer_wall == outer_wall; });
  if (found == out.slots.end()) return std::unexpected(failure(24, std::string(outer_wall)));
  found->width_nm = width_nm;
  return out;
}

}  // namespace hv::solids
