/*
 * Plans a stock with its cuts, rounds the chosen corners and builds the section that is meshed and
 * capped. build_rounded_pocket does the main work: it plans the sharp stock, rounds its profile,
 * and turns each arc into extra vertices and an exact area correction. build_stock_section then
 * takes the plan, budget and corrected volume from its result. run_stock chains the two and drops
 * the reason for a refusal, while the smaller functions hash the input, compare cap digests and
 * edit or look up a cut.
 */
#include "compute/solids/stock_rounding.hpp"

#include <algorithm>
#include <utility>

#include "compute/profiles/circle.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/round_jobs.hpp"
#include "platform/check.hpp"

namespace hv::solids {

namespace {

bool goes_through(const Cut& cut) noexcept {
  return std::holds_alternative<Limit::Through>(cut.limit);
}

// Holes keep the order of the cuts, so ring 0 is the outline and ring i + 1 is cut i.
// build_rounded_pocket relies on this to find the cut behind an arc.
profiles::ProfileV2 stock_profile(const Stock& stock) {
  profiles::ProfileV2 profile{.outer = stock.outer, .holes = {}, .depth_nm = stock.thickness_nm};
  profile.holes.reserve(stock.cuts.size());
  for (const Cut& cut : stock.cuts) profile.holes.push_back(cut.boundary);
  return profile;
}

}  // namespace

ArcTerms stock_arc_terms(std::int64_t radius_nm, Sense sense) noexcept {
  // A placed rounding has a radius of at least 10000 nm and well below 2^62, so nothing here
  // can overflow.
  const profiles::Int128 r = radius_nm;
  // A rounded corner changes the area by r² - πr²/4: a concave one gains it, a convex one loses
  // it. The terms keep the square part doubled and the round part as a multiple of π/4, so both
  // stay whole numbers. For a convex radius of 1 mm they are -2e12 and +1e12, with 8 vertices.
  const profiles::Int128 y = sense == Sense::concave ? r * r : -(r * r);
  return {profiles::circle_sample_count(2 * static_cast<std::uint64_t>(radius_nm)) / 4,
          {2 * y, -y}};
}

// Multiplies the area correction by the thickness and adds it to the volume, term by term.
// Overflow in any of the four operations refuses the whole result, so no partial sum gets out.
std::expected<FaceTerms, PocketError> correct_stock_volume(const FaceTerms& volume,
                                                           std::int64_t thickness_nm,
                                                           const FaceTerms& correction) {
  FaceTerms out;
  profiles::Int128 polygon = 0;
  profiles::Int128 round = 0;
  if (__builtin_mul_overflow(correction.polygon_twice, profiles::Int128{thickness_nm}, &polygon) ||
      __builtin_mul_overflow(correction.diameter_squared, profiles::Int128{thickness_nm}, &round) ||
      __builtin_add_overflow(volume.polygon_twice, polygon, &out.polygon_twice) ||
      __builtin_add_overflow(volume.diameter_squared, round, &out.diameter_squared)) {
    return std::unexpected(PocketError{.code = pocket_code::kOverflow});
  }
  return out;
}

std::optional<PocketSection> run_stock(const StockPart& part) {
  // Checked before any geometry is built, so a badly ordered list is refused whatever its fillets
  // would give.
  if (!fillets_strictly_ordered(part.fillets)) return std::nullopt;
  const auto rounded = build_rounded_pocket(part);
  if (!rounded) return std::nullopt;
  auto section = build_stock_section(*rounded);
  if (!section) return std::nullopt;
  return std::move(*section);
}

std::expected<RoundedPocket, RoundedPocketError> build_rounded_pocket(const StockPart& part) {
  using namespace rounded_pocket_error;
  const Stock& stock = part.stock;
  auto plan = pocket_profile(stock);
  if (!plan) return std::unexpected(Pocket{plan.error()});
  // At least one cut must be something other than a plain through cut, and at least one fillet
  // must be given.
  if (part.fillets.empty() || stock.cuts.empty() || std::ranges::all_of(stock.cuts, goes_through)) {
    return std::unexpected(NothingToRound{});
  }
  profiles::ProfileV2 profile = stock_profile(stock);
  auto rounded = round_profile_corners(profile, part.fillets);
  if (!rounded) return std::unexpected(rounded.error());

  std::uint64_t budget = pocket_vertex_budget(*plan);
  FaceTerms correction;
  for (const FilletArc& arc : rounded->arcs) {
    if (arc.ring != 0) {
      HV_CHECK(arc.ring <= stock.cuts.size(), "a rounded corner lies on a boundary of the stock");
      const Cut& cut = stock.cuts[arc.ring - 1];
      // The correction is scaled by the full thickness, which fits only walls that run from face
      // to face. A fillet on a pocket or a counterbored cut is therefore refused.
      if (!goes_through(cut)) return std::unexpected(FilletOnPocketWall{arc.wall_id, cut.id});
    }
    const ArcTerms terms = stock_arc_terms(arc.radius, arc.sense);
    // The budget grows with the arcs, so rounding does not use up the vertices allowed for the
    // sharp stock.
    budget += terms.vertices;
    correction.polygon_twice += terms.correction.polygon_twice;
    correction.diameter_squared += terms.correction.diameter_squared;
  }

  // The rounding must also hold against every counterbore circle in place of its pilot.
  bool replaced = false;
  for (std::size_t i = 0; i < stock.cuts.size() && i < profile.holes.size(); ++i) {
    const auto* bore = std::get_if<Counterbore>(&stock.cuts[i].limit);
    if (bore == nullptr) continue;
    auto* contour = std::get_if<profiles::Contour>(&profile.holes[i]);
    auto* pilot = contour == nullptr ? nullptr : std::get_if<profiles::Circle>(contour);
    HV_CHECK(pilot != nullptr, "validated pilot");
    // The id changes along with the diameter, so that a refusal in the second pass can name the
    // counterbore's wall instead of the pilot's.
    pilot->id = bore->wall_id;
    pilot->diameter_nm = bore->diameter_nm;
    replaced = true;
  }
  if (replaced) {
    // Only success matters here. The arcs returned are those of the first pass, which was made
    // with the pilot circles.
    const auto again = round_profile_corners(profile, part.fillets);
    if (!again) return std::unexpected(again.error());
  }

  // Must come before the plan is moved into the result, since it reads the plan's volume.
  const auto volume = correct_stock_volume(plan->volume, stock.thickness_nm, correction);
  if (!volume) return std::unexpected(Pocket{volume.error()});
  return RoundedPocket{.volume = *volume,
                       .correction = correction,
                       .thickness_nm = stock.thickness_nm,
                       .fillets = part.fillets,
                       .plan = std::move(*plan),
                       .budget = budget,
                       .arcs = std::move(rounded->arcs)};
}

// The parts feed one running hash, so changing the prefix, the schema or the order of these calls
// changes the digest of every stock.
void hash_stock_input(const StockPart& part, platform::Sha256& hasher) {
  hasher.update("hv1/stock/");
  hasher.update(kStockSchema);
  hash_pocket_input(part.stock, hasher);
  hash_fillets(part.fillets, hasher);
}

std::expected<PocketSection, PocketSectionError> build_stock_section(const RoundedPocket& rounded) {
  return build_pocket_section(rounded.plan, rounded.fillets, rounded.budget, rounded.volume);
}

// The case without fillets: no arcs, the plan's own budget and its uncorrected volume.
std::expected<PocketSection, PocketSectionError> build_pocket_section_from_plan(
    const PocketPlan& plan) {
  return build_pocket_section(plan, {}, pocket_vertex_budget(plan), plan.volume);
}

std::expected<PocketTriangleMesh, profiles::JobError> check_stock_cap_digests(
    const StockPart& part, const VolumeMesh& reply) {
  // The section is rebuilt from the request, not taken from the reply, and any refusal on the way
  // is reported as bounds.
  const auto section = run_stock(part);
  if (!section) return std::unexpected(profiles::JobError::bounds);
  return pocket_cap_digests(*section, reply);
}

std::expected<Stock, PocketError> set_cut_limit(const PocketPlan& plan, std::string_view cut_id,
                                                Limit limit) {
  // Edits a copy, so the plan's stock keeps its old limit. An unknown id gives kFaces; otherwise
  // the changed stock is planned afresh, and is returned only if that succeeds.
  Stock copy = *plan.stock;
  const auto cut =
      std::ranges::find_if(copy.cuts, [cut_id](const Cut& c) { return c.id == cut_id; });
  if (cut == copy.cuts.end()) return std::unexpected(PocketError{.code = pocket_code::kFaces});
  cut->limit = std::move(limit);
  const auto planned = pocket_profile(copy);
  if (!planned) return std::unexpected(planned.error());
  return copy;
}

// Returns a pointer into the plan's own list, valid while that list lives unchanged, or null when
// no cut has the id.
const PocketCutPlan* find_cut_plan(const PocketPlan& plan, std::string_view cut_id) noexcept {
  for (const PocketCutPlan& cut : plan.cuts) {
    if (cut.cut_id == cut_id) return &cut;
  }
  return nullptr;
}

}  // namespace hv::solids
