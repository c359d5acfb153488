/*
 * Works out, in exact integers, what a stock's cuts leave of its volume and of its top and bottom
 * faces. `pocket_profile` first validates the cuts as holes in the outline, then again with
 * counterbore circles in place of their pilots. It then starts from the uncut stock and lets
 * `plan_cut` subtract one cut after another. Straight-edged area (doubled) and squared diameters
 * stay in separate terms, so π never enters. The plan points at the stock, which must outlive it.
 * The same file hashes the stock and turns errors back into cut ids.
 */
#include "compute/solids/pocket_plan.hpp"

#include <algorithm>
#include <expected>
#include <set>
#include <string_view>
#include <variant>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "curves/identifier.hpp"

namespace hv::solids {

namespace {

// Applies to cut ids and counterbore wall ids alike: 32 characters pass, 33 do not.
constexpr std::size_t kCutIdLimit = 32;

// The first data slot holds the cut's index from 0, which `pocket_error_cut_ids` reads back; the
// second holds a detail, such as which counterbore rule failed.
PocketError cut_error(std::uint8_t code, std::size_t cut, std::uint64_t detail = 0) {
  return {.code = code, .data = {cut, detail, 0, 0}};
}

// A validation error as a pocket error; a cut that meets the outline is named by its cut index.
PocketError from_validation(const profiles::ProfileError& e) {
  // The validator numbers boundaries with the outline as 0 and the cuts from 1, so contour 3
  // touching boundary 0 becomes cut index 2. Other errors keep the validator's numbering.
  if (e.kind == profiles::ProfileErrorKind::touching && e.b == 0 && e.contour > 0) {
    return cut_error(pocket_code::kTouchesOutline, e.contour - 1);
  }
  return pocket_error_of(e);
}

const profiles::Circle* circle_of(const profiles::ProfileBoundary& boundary) noexcept {
  // Two variants are nested here: the boundary must hold a contour and the contour a circle.
  // Anything else gives null, so callers must test the result unless the cut has been checked.
  const auto* contour = std::get_if<profiles::Contour>(&boundary);
  return contour == nullptr ? nullptr : std::get_if<profiles::Circle>(contour);
}

// Checked 128-bit steps; false on overflow.
[[nodiscard]] bool times(profiles::Int128 a, profiles::Int128 b, profiles::Int128& out) noexcept {
  // On overflow the builtin still stores the wrapped result, so `out` must not be used after a
  // false.
  return !__builtin_mul_overflow(a, b, &out);
}

[[nodiscard]] bool minus(profiles::Int128& target, profiles::Int128 value) noexcept {
  // The target is overwritten even when this fails; a caller has to give up the whole plan, not
  // carry on with it.
  return !__builtin_sub_overflow(target, value, &target);
}

[[nodiscard]] bool minus(FaceTerms& target, const FaceTerms& value) noexcept {
  // If the first term overflows, the second is left alone and the target is half updated.
  return minus(target.polygon_twice, value.polygon_twice) &&
         minus(target.diameter_squared, value.diameter_squared);
}

// The counterbore checks of one cut, in their order.
std::expected<void, PocketError> check_counterbore(const Stock& stock, std::size_t i,
                                                   const Counterbore& bore) {
  // Tested first, because the diameter rule below reads the pilot.
  const profiles::Circle* pilot = circle_of(stock.cuts[i].boundary);
  if (pilot == nullptr) {
    return std::unexpected(cut_error(pocket_code::kCounterbore, i,
                                     static_cast<std::uint64_t>(CounterboreDetail::not_circle)));
  }
  // Strictly between 0 and the thickness: at the full thickness nothing would be left for the
  // pilot to pass through.
  if (bore.depth_nm <= 0 || bore.depth_nm >= stock.thickness_nm) {
    return std::unexpected(cut_error(pocket_code::kDepth, i));
  }
  // An equal diameter is refused too, since the ring between the two circles would have no area.
  if (bore.diameter_nm <= pilot->diameter_nm) {
    return std::unexpected(cut_error(pocket_code::kCounterbore, i,
                                     static_cast<std::uint64_t>(CounterboreDetail::diameter)));
  }
  // The wall id must be well formed and differ from the pilot circle id of every counterbored cut,
  // its own included. Pilots are replaced in the second profile, so its validation does not see
  // their ids and the comparison has to happen here.
  bool valid = bore.wall_id.size() <= kCutIdLimit && curves::is_valid_id(bore.wall_id);
  for (const Cut& other : stock.cuts) {
    if (!std::holds_alternative<Counterbore>(other.limit)) continue;
    const profiles::Circle* circle = circle_of(other.boundary);
    if (circle != nullptr && circle->id == bore.wall_id) valid = false;
  }
  if (!valid) {
    return std::unexpected(cut_error(pocket_code::kCounterbore, i,
                                     static_cast<std::uint64_t>(CounterboreDetail::wall_id)));
  }
  return {};
}

// Planning step 2: every counterbore checked, then the profile whose holes are the counterbore
// circles in place of their pilots.
std::expected<void, PocketError> check_counterbores(const Stock& stock) {
  std::vector<profiles::Circle> circles;
  // Reserved for the largest possible number, because `holes` keeps pointers into this vector; a
  // reallocation would leave them dangling.
  circles.reserve(stock.cuts.size());
  std::vector<profiles::BoundaryRef> holes;
  holes.reserve(stock.cuts.size());
  for (std::size_t i = 0; i < stock.cuts.size(); ++i) {
    const Cut& cut = stock.cuts[i];
    const auto* bore = std::get_if<Counterbore>(&cut.limit);
    if (bore == nullptr) {
      // Cuts without a counterbore stay in the list. Hole k − 1 is then still cut k − 1, which
      // `from_validation` relies on.
      holes.push_back(profiles::BoundaryRef::of(cut.boundary));
      continue;
    }
    if (auto checked = check_counterbore(stock, i, *bore); !checked) return checked;
    // `circle_of` cannot be null here, as `check_counterbore` has just refused a cut without a
    // circle. The wide circle shares the pilot's centre.
    circles.push_back({bore->wall_id, circle_of(cut.boundary)->center_nm, bore->diameter_nm});
    holes.push_back(profiles::BoundaryRef{&circles.back()});
  }
  const profiles::ProfileView view{
      .outer = profiles::BoundaryRef::of(stock.outer),
      .holes = profiles::HoleList(std::span<const profiles::BoundaryRef>(holes)),
      .schema = profiles::kProfileSchemaV2,
      .depth_nm = stock.thickness_nm};
  if (auto valid = profiles::validate_profile_v2_geometry(view, profiles::kHoleLimit); !valid) {
    return std::unexpected(from_validation(valid.error()));
  }
  return {};
}

// The unsigned terms of a validated boundary over a length, signed as an outline.
std::expected<FaceTerms, PocketError> section_terms(const profiles::ProfileBoundary& boundary,
                                                    std::int64_t length, std::size_t number) {
  const auto terms = profiles::boundary_measure_terms(profiles::BoundaryRef::of(boundary),
                                                      static_cast<std::uint64_t>(length));
  if (!terms) {
    // The last slot carries the boundary number, 0 for the outline and i + 1 for cut i, in the
    // same place as a validator's contour.
    return std::unexpected(PocketError{.code = pocket_code::kSlotDepth, .data = {0, 0, 0, number}});
  }
  return FaceTerms{static_cast<profiles::Int128>(terms->polygon_twice_nm2),
                   static_cast<profiles::Int128>(terms->diameter_squared_nm2)};
}

struct CutRange {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
};

// Plans cut i: its ranges, its floor and what it removes from the volume and the two faces.
std::expected<PocketCutPlan, PocketError> plan_cut(const Stock& stock, std::size_t i,
                                                   PocketPlan& plan) {
  // Heights run from 0 at the bottom to t at the top. The plan's totals are changed in place, and
  // a failure can leave them partly reduced, so the caller must drop the plan on error.
  const Cut& cut = stock.cuts[i];
  const std::int64_t t = stock.thickness_nm;
  PocketCutPlan cp;
  cp.cut_id = cut.id;
  // Both ends are excluded: depth 0 removes nothing and depth t would leave no floor.
  const auto depth_within = [t](std::int64_t d) { return d > 0 && d < t; };
  const Counterbore* bore = std::get_if<Counterbore>(&cut.limit);
  if (std::holds_alternative<Limit::Through>(cut.limit)) {
    cp.lo = 0;
    cp.hi = t;
  } else if (const auto* top = std::get_if<Limit::FromTop>(&cut.limit)) {
    if (!depth_within(top->depth_nm)) return std::unexpected(cut_error(pocket_code::kDepth, i));
    // With t = 10 and depth 3 the cut spans 7 to 10, and its floor lies at 7 facing up.
    cp.lo = t - top->depth_nm;
    cp.hi = t;
    cp.floor_z = cp.lo;
    cp.floor_facing = FloorFacing::up;
  } else if (const auto* bottom = std::get_if<Limit::FromBottom>(&cut.limit)) {
    if (!depth_within(bottom->depth_nm)) return std::unexpected(cut_error(pocket_code::kDepth, i));
    // With t = 10 and depth 3 the cut spans 0 to 3, and its floor is the ceiling at 3, facing
    // down.
    cp.lo = 0;
    cp.hi = bottom->depth_nm;
    cp.floor_z = cp.hi;
    cp.floor_facing = FloorFacing::down;
  } else {
    // Its depth was checked with the counterbores.
    const std::int64_t e = bore->depth_nm;
    cp.counterbore_wall_id = bore->wall_id;
    // `lo` and `hi` describe the pilot below the wide part. With t = 10 and depth 3 from the top,
    // the pilot spans 0 to 7, the counterbore 7 to 10, and the ring between them lies at 7.
    if (bore->entry == Entry::top) {
      cp.lo = 0;
      cp.hi = t - e;
      cp.counterbore_lo = t - e;
      cp.counterbore_hi = t;
      cp.floor_z = t - e;
      cp.floor_facing = FloorFacing::up;
    } else {
      // The mirror case: depth 3 from the bottom puts the counterbore at 0 to 3 and the pilot at 3
      // to 10.
      cp.lo = e;
      cp.hi = t;
      cp.counterbore_lo = 0;
      cp.counterbore_hi = e;
      cp.floor_z = e;
      cp.floor_facing = FloorFacing::down;
    }
  }
  // Positive in all branches, given the depth checks above.
  const std::int64_t length = cp.hi - cp.lo;
  const auto terms = section_terms(cut.boundary, length, i + 1);
  if (!terms) return std::unexpected(terms.error());
  const PocketError overflow{.code = pocket_code::kOverflow};
  FaceTerms removed;
  // A circle of diameter 4 over a length of 7 takes 16 · 7 = 112 from the diameter term of the
  // volume.
  if (!times(terms->polygon_twice, length, removed.polygon_twice) ||
      !times(terms->diameter_squared, length, removed.diameter_squared) ||
      !minus(plan.volume, removed)) {
    return std::unexpected(overflow);
  }
  // A face loses area where the cut reaches it: a through cut opens both, a blind one its entry
  // face. A pilot stops short of the counterbore's entry face, so that face is left for the wide
  // circle below.
  if (cp.hi == t && !minus(plan.top, *terms)) return std::unexpected(overflow);
  if (cp.lo == 0 && !minus(plan.bottom, *terms)) return std::unexpected(overflow);
  if (bore == nullptr) {
    // Through cuts get these terms as well, although no `floor_z` is set for them.
    cp.floor = *terms;
  } else {
    profiles::Int128 wide = 0;
    profiles::Int128 wide_volume = 0;
    if (!times(bore->diameter_nm, bore->diameter_nm, wide) ||
        !minus(cp.floor.polygon_twice, terms->polygon_twice)) {
      return std::unexpected(overflow);
    }
    // The floor is a ring, the wide circle less the pilot: diameters 6 and 4 give 36 − 16 = 20.
    // The volume loses the full 36 times the counterbore depth, because the pilot's share was
    // counted over its own length alone.
    cp.floor.diameter_squared = wide;
    if (!minus(cp.floor.diameter_squared, terms->diameter_squared) ||
        !times(wide, bore->depth_nm, wide_volume) ||
        !minus(plan.volume.diameter_squared, wide_volume)) {
      return std::unexpected(overflow);
    }
    // The entry face loses the whole wide circle; the pilot was taken from the opposite face
    // above.
    FaceTerms& entry_face = bore->entry == Entry::top ? plan.top : plan.bottom;
    if (!minus(entry_face.diameter_squared, wide)) return std::unexpected(overflow);
  }
  return cp;
}

}  // namespace

// The validator's kind becomes the code unchanged, and the contour goes last.
// `pocket_error_cut_ids` depends on this slot order.
PocketError pocket_error_of(const profiles::ProfileError& error) noexcept {
  return {.code = static_cast<std::uint8_t>(error.kind),
          .data = {error.a, error.b, error.c, error.contour}};
}

std::expected<PocketPlan, PocketError> pocket_profile(const Stock& stock) {
  std::vector<profiles::BoundaryRef> cut_boundaries;
  // One boundary per cut, in cut order, so that the validator's number k stands for cut k − 1.
  cut_boundaries.reserve(stock.cuts.size());
  for (const Cut& cut : stock.cuts)
    cut_boundaries.push_back(profiles::BoundaryRef::of(cut.boundary));
  const profiles::ProfileView view{
      .outer = profiles::BoundaryRef::of(stock.outer),
      .holes = profiles::HoleList(std::span<const profiles::BoundaryRef>(cut_boundaries)),
      .schema = kPocketSchema,
      .depth_nm = stock.thickness_nm};
  if (auto valid = profiles::validate_pocket_profile(view); !valid) {
    return std::unexpected(from_validation(valid.error()));
  }
  const bool any_counterbore = std::ranges::any_of(
      stock.cuts, [](const Cut& cut) { return std::holds_alternative<Counterbore>(cut.limit); });
  // Without a counterbore the second profile would hold the same holes again, so the step is
  // skipped.
  if (any_counterbore) {
    if (auto checked = check_counterbores(stock); !checked) return std::unexpected(checked.error());
  }

  const auto outline = section_terms(stock.outer, stock.thickness_nm, 0);
  if (!outline) return std::unexpected(outline.error());
  PocketPlan plan;
  // Both faces begin as the full outline. For a square of side 10 and thickness 5 the doubled area
  // is 200 and the polygon volume term 1000; a circle of diameter 2 cut 1 deep from the top then
  // puts −4 in the diameter terms of the top and of the volume.
  plan.top = *outline;
  plan.bottom = *outline;
  plan.stock = &stock;
  if (!times(outline->polygon_twice, stock.thickness_nm, plan.volume.polygon_twice) ||
      !times(outline->diameter_squared, stock.thickness_nm, plan.volume.diameter_squared)) {
    return std::unexpected(PocketError{.code = pocket_code::kOverflow});
  }
  plan.cuts.reserve(stock.cuts.size());
  // The views point into the stock's own ids, which do not change during the loop.
  std::set<std::string_view> ids;
  for (std::size_t i = 0; i < stock.cuts.size(); ++i) {
    const std::string_view id = stock.cuts[i].id;
    // The id is inserted after it passes the other two tests. With ids a, b, a the error names
    // index 2, the later of the pair.
    if (id.size() > kCutIdLimit || !curves::is_valid_id(id) || !ids.insert(id).second) {
      return std::unexpected(cut_error(pocket_code::kCutId, i));
    }
    auto cut = plan_cut(stock, i, plan);
    if (!cut) return std::unexpected(cut.error());
    plan.cuts.push_back(*cut);
  }
  return plan;
}

void hash_pocket_input(const Stock& stock, platform::Sha256& hasher) {
  // The profile part comes first, under the pocket schema; the limits follow in cut order, so
  // exchanging two cuts changes the digest.
  hash_stock_profile(stock, kPocketSchema, hasher);
  for (const Cut& cut : stock.cuts) {
    // The length goes before the text, so that neighbouring fields cannot run together: "ab" then
    // "c" hashes differently from "a" then "bc".
    hasher.update_u64_le(cut.id.size());
    hasher.update(cut.id);
    if (std::holds_alternative<Limit::Through>(cut.limit)) {
      // The tag byte tells the kinds of limit apart and fixes which fields follow. A through cut
      // has none, so its tag is all that marks it.
      hasher.update_u8(0);
    } else if (const auto* top = std::get_if<Limit::FromTop>(&cut.limit)) {
      hasher.update_u8(1);
      hasher.update_i64_le(top->depth_nm);
    } else if (const auto* bottom = std::get_if<Limit::FromBottom>(&cut.limit)) {
      hasher.update_u8(2);
      hasher.update_i64_le(bottom->depth_nm);
    } else {
      const Counterbore& bore = std::get<Counterbore>(cut.limit);
      // The entry side is folded into the tag, 3 for top and 4 for bottom, and is not hashed
      // again.
      hasher.update_u8(bore.entry == Entry::top ? 3 : 4);
      hasher.update_u64_le(bore.wall_id.size());
      hasher.update(bore.wall_id);
      hasher.update_i64_le(bore.diameter_nm);
      hasher.update_i64_le(bore.depth_nm);
    }
  }
}

std::uint64_t pocket_vertex_budget(const PocketPlan& plan) noexcept {
  const Stock& stock = *plan.stock;
  std::uint64_t total = profiles::boundary_sample_count(stock.outer);
  for (const Cut& cut : stock.cuts) {
    total += profiles::boundary_sample_count(cut.boundary);
    // A counterbore needs samples for two circles: the pilot, counted above, and the wide one.
    if (const auto* bore = std::get_if<Counterbore>(&cut.limit)) {
      total += profiles::circle_sample_count(static_cast<std::uint64_t>(bore->diameter_nm));
    }
  }
  return total;
}

std::array<std::optional<std::string_view>, 2> pocket_error_cut_ids(const PocketError& error,
                                                                    std::span<const Cut> cuts) {
  const auto cut_at = [cuts](std::uint64_t index) -> std::optional<std::string_view> {
    // An index beyond the list gives no id, so an error may be looked up against a shorter list of
    // cuts. The returned views point into `cuts`.
    if (index >= cuts.size()) return std::nullopt;
    return std::string_view(cuts[index].id);
  };
  // A boundary number: 0 the outline, k cut k − 1.
  const auto cut_numbered = [&](std::uint64_t number) -> std::optional<std::string_view> {
    if (number == 0) return std::nullopt;
    return cut_at(number - 1);
  };
  const std::uint8_t code = error.code;
  // These codes come from `cut_error` with an index from 0 in the first slot, unlike the
  // validator's boundary numbers, so they are handled before them.
  if (code >= pocket_code::kTouchesOutline && code <= pocket_code::kCounterbore) {
    return {cut_at(error.data[0]), std::nullopt};
  }
  // Codes past the validator's last kind name no cut here, and both ids stay empty.
  if (code > static_cast<std::uint8_t>(profiles::ProfileErrorKind::nested)) return {};
  std::optional<std::string_view> second;
  // The second boundary sits in a different slot for the two kinds: `b` when two touch, `a` when
  // one is nested. For cuts 0 and 2 touching, a contour of 3 and a `b` of 1 give the ids of cut 2
  // and then cut 0.
  if (code == static_cast<std::uint8_t>(profiles::ProfileErrorKind::touching)) {
    second = cut_numbered(error.data[1]);
  } else if (code == static_cast<std::uint8_t>(profiles::ProfileErrorKind::nested)) {
    second = cut_numbered(error.data[0]);
  }
  return {cut_numbered(error.data[3]), second};
}

}  // namespace hv::solids
