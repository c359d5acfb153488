/*
 * Turns a job operation into STEP text with its input digest and an optional near pair.
 * operation_to_step sends a revolve straight to the turned writer. For the other kinds
 * operation_prism checks the input and builds a StepPrism, an outline ring plus a list of
 * openings, which is then checked for depth and short spans and written. Pocket and stock jobs
 * meet in stock_boundary_rings, which turns planned cuts into through, blind or counterbore
 * openings. Rings borrow their walls, so the operation and the fillet arcs have to stay alive
 * until the text is written.
 */
#include "compute/step/step_operation.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "compute/step/step_turned.hpp"
#include "curves/decimal.hpp"
#include "platform/check.hpp"

namespace hv::step {
namespace {

// In nanometres: the least prism depth, the least depth of a cut with a floor and the least
// material beyond that floor. Exactly 10 passes all three.
constexpr std::int64_t kMinThickness = 10;
// Also the lower bound of profile_many, which refuses 32 holes or fewer, so a change here moves
// where that kind starts.
constexpr std::size_t kV2HoleLimit = 32;
constexpr std::uint64_t kV2SampleBudget = 4096;
constexpr std::size_t kManyHoleLimit = 512;
constexpr std::uint64_t kManySampleBudget = 32767;

std::unexpected<StepError> fail(std::uint8_t code) {
  return std::unexpected(StepError{code, {}, {}});
}

std::unexpected<StepError> fail_with(std::uint8_t code, StepErrorDetail detail) {
  return std::unexpected(StepError{code, {}, std::move(detail)});
}

// The outline and one through opening per hole of a v2 profile.
StepPrism profile_v2_prism(const profiles::ProfileV2& profile,
                           std::span<const solids::FilletArc> arcs) {
  StepPrism prism;
  prism.outline = contour_ring(0, profile.outer, arcs);
  for (std::size_t k = 0; k < profile.holes.size(); ++k) {
    // The outline is ring 0, so hole k is ring k + 1; stock_boundary_rings numbers its cuts the
    // same way.
    prism.openings.push_back(
        {contour_ring(k + 1, profile.holes[k], arcs), OpeningKind::through, {}, {}, 0, true});
  }
  prism.depth_nm = static_cast<std::uint64_t>(profile.depth_nm);
  return prism;
}

// One arc table, computed from the resolved boundary, serves the outline and every opening. The
// first failure ends the work. Failures to resolve or to compute the table get a code with the
// cause in `detail`; ring failures are StepErrors already and pass unchanged.
std::expected<StepPrism, StepError> curve_prism(const solids::PrismPart& part) {
  auto resolved = solids::resolve_prism_rings(part.boundary);
  if (!resolved) return fail_with(StepError::kUnresolved, std::move(resolved.error()));
  auto arcs = curves::decimal_span_values(*resolved);
  if (!arcs) return fail_with(StepError::kArcTable, std::move(arcs.error()));
  StepPrism prism;
  auto outline = resolved_ring_spans(part.boundary.outline, *arcs);
  if (!outline) return std::unexpected(std::move(outline.error()));
  prism.outline = std::move(*outline);
  for (const auto& opening : part.boundary.openings) {
    auto ring = resolved_ring_spans(opening, *arcs);
    if (!ring) return std::unexpected(std::move(ring.error()));
    prism.openings.push_back({std::move(*ring), OpeningKind::through, {}, {}, 0, true});
  }
  prism.depth_nm = static_cast<std::uint64_t>(part.boundary.depth_nm);
  return prism;
}

std::expected<StepPrism, StepError> pocket_prism(const solids::Stock& stock) {
  auto plan = solids::pocket_profile(stock);
  if (!plan) return fail_with(StepError::kPocket, plan.error());
  // One cut with a floor is enough. An empty cut list leaves this false, so it is refused like a
  // list of through cuts.
  bool floored = false;
  for (const solids::PocketCutPlan& cut : plan->cuts)
    floored |= cut.floor_facing != solids::FloorFacing::none;
  if (!floored) return fail(StepError::kForm);
  return stock_boundary_rings(stock, plan->cuts, {});
}

// The arcs move into `arcs`, which the rings borrow their walls from.
std::expected<StepPrism, StepError> stock_prism(const solids::StockPart& part,
                                                std::vector<solids::FilletArc>& arcs) {
  if (!solids::fillets_strictly_ordered(part.fillets)) return fail(StepError::kForm);
  auto rounded = solids::build_rounded_pocket(part);
  if (!rounded) return fail_with(StepError::kRoundedPocket, std::move(rounded.error()));
  // Moved before the rings are built: rings made from `rounded` itself would borrow from a local
  // that ends with this call.
  arcs = std::move(rounded->arcs);
  return stock_boundary_rings(part.stock, rounded->plan.cuts, arcs);
}

// The prism of every prism-like kind; none for revolve. The arcs of a rounded profile or stock
// are kept in `arcs`, which must outlive the rings.
std::expected<std::optional<StepPrism>, StepError> operation_prism(
    const jobs::Operation& operation, std::vector<solids::FilletArc>& arcs) {
  // The payload is fetched by position because profile_v2 and profile_many both hold a ProfileV2,
  // and std::get by type needs a type that occurs once. Each number has to match the place of its
  // kind.
  switch (operation.kind()) {
    case jobs::OperationKind::pocket:
      return pocket_prism(std::get<0>(operation));
    case jobs::OperationKind::stock:
      return stock_prism(std::get<1>(operation), arcs);
    case jobs::OperationKind::profile: {
      const profiles::Profile& p = std::get<2>(operation);
      if (auto valid = profiles::validate_profile(p); !valid) {
        return fail_with(StepError::kInvalidProfile, valid.error());
      }
      StepPrism prism;
      prism.outline = polygon_ring(0, p.outer, {});
      for (std::size_t k = 0; k < p.holes.size(); ++k) {
        prism.openings.push_back(
            {polygon_ring(k + 1, p.holes[k], {}), OpeningKind::through, {}, {}, 0, true});
      }
      prism.depth_nm = static_cast<std::uint64_t>(p.depth_nm);
      return prism;
    }
    case jobs::OperationKind::profile_v2: {
      const profiles::ProfileV2& p = std::get<3>(operation);
      if (auto valid = profiles::check_profile_v2_budget(profiles::ProfileView::of(p), kV2HoleLimit,
                                                         kV2SampleBudget);
          !valid) {
        return fail_with(StepError::kInvalidProfile, valid.error());
      }
      // The budget check has already run, so a profile that is invalid and also lacks a slot
      // reports 23, not 25. A slot as outline or as a single hole is enough.
      bool slot = p.outer.as_slot() != nullptr;
      for (const profiles::ProfileBoundary& hole : p.holes) slot |= hole.as_slot() != nullptr;
      if (!slot) return fail(StepError::kForm);
      return profile_v2_prism(p, {});
    }
    case jobs::OperationKind::profile_many: {
      const profiles::ProfileV2& p = std::get<4>(operation);
      // Here the count comes first: 32 holes give 25 without the profile being validated.
      if (p.holes.size() <= kV2HoleLimit) return fail(StepError::kForm);
      if (auto valid = profiles::check_profile_v2_budget(profiles::ProfileView::of(p),
                                                         kManyHoleLimit, kManySampleBudget);
          !valid) {
        return fail_with(StepError::kInvalidProfile, valid.error());
      }
      return profile_v2_prism(p, {});
    }
    case jobs::OperationKind::curve_prism:
      return curve_prism(std::get<5>(operation));
    case jobs::OperationKind::profile_round: {
      const solids::RoundPart& part = std::get<6>(operation);
      if (!solids::fillets_strictly_ordered(part.fillets)) return fail(StepError::kForm);
      auto rounded = solids::round_profile_corners(part.source, part.fillets);
      if (!rounded) {
        // The code is the position of the error's alternative in its variant, so reordering those
        // alternatives would change what the codes mean to callers.
        const auto code = static_cast<std::uint8_t>(rounded.error().index());
        return fail_with(code, std::move(rounded.error()));
      }
      arcs = std::move(rounded->arcs);
      return profile_v2_prism(part.source, arcs);
    }
    case jobs::OperationKind::revolve:
      // A success that holds no prism. operation_to_step handles revolve before it calls this, and
      // its HV_CHECK stops the program flow here from reaching the prism writer.
      return std::optional<StepPrism>{};
    default:
      return fail(StepError::kNoStepForm);
  }
}

}  // namespace

std::expected<StepPrism, StepError> stock_boundary_rings(
    const solids::Stock& stock, std::span<const solids::PocketCutPlan> cuts,
    std::span<const solids::FilletArc> corner_arcs) {
  const std::int64_t t = stock.thickness_nm;
  StepPrism prism;
  prism.outline = contour_ring(0, stock.outer, corner_arcs);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const solids::PocketCutPlan& plan = cuts[i];
    // Plan and cut are paired by index alone, so `cuts` has to follow the order of stock.cuts and
    // be no longer than it.
    const solids::Cut& cut = stock.cuts[i];
    StepOpening opening;
    opening.ring = contour_ring(i + 1, cut.boundary, corner_arcs);
    if (plan.floor_facing == solids::FloorFacing::none) {
      prism.openings.push_back(std::move(opening));
      continue;
    }
    const std::int64_t z = plan.floor_z;
    const bool from_top = plan.floor_facing == solids::FloorFacing::up;
    // The material left behind the floor, with z measured from the bottom face. In a 5000000 nm
    // stock a cut 9 nm deep from the top has z = 4999991, and t - beyond = 9 is too shallow. A cut
    // 4999991 deep has z = 9, too thin a floor. If both rules are broken, the shallow cut is
    // reported.
    const std::int64_t beyond = from_top ? z : t - z;
    if (t - beyond < kMinThickness) {
      return std::unexpected(StepError{StepError::kShallowCut, cut.id, {}});
    }
    if (beyond < kMinThickness) {
      return std::unexpected(StepError{StepError::kThinFloor, cut.id, {}});
    }
    opening.kind = OpeningKind::blind;
    if (const auto* bore = std::get_if<solids::Counterbore>(&cut.limit)) {
      const auto* contour = std::get_if<profiles::Contour>(&cut.boundary);
      const auto* pilot = contour == nullptr ? nullptr : std::get_if<profiles::Circle>(contour);
      if (pilot == nullptr) return fail(StepError::kForm);
      opening.kind = OpeningKind::counterbore;
      // The cut's own circle becomes the pilot before the wider bore ring takes its place; in the
      // other order the pilot would be lost. The bore takes its centre from the pilot, which is
      // why the boundary has to be a circle.
      opening.pilot = std::move(opening.ring);
      opening.ring = circle_span_ring(bore->wall_id, pilot->center_nm, bore->diameter_nm, false);
    }
    opening.id = cut.id;
    opening.floor_nm = static_cast<std::uint64_t>(z);
    opening.open_top = from_top;
    prism.openings.push_back(std::move(opening));
  }
  prism.depth_nm = static_cast<std::uint64_t>(t);
  return prism;
}

std::expected<StepExport, StepError> operation_to_step(const jobs::Operation& operation) {
  if (operation.kind() == jobs::OperationKind::revolve) {
    return write_turned_step(operation, std::get<7>(operation));
  }
  // Declared here and not in operation_prism, because the rings borrow from it until the text is
  // written.
  std::vector<solids::FilletArc> arcs;
  auto built = operation_prism(operation, arcs);
  if (!built) return std::unexpected(std::move(built.error()));
  HV_CHECK(built->has_value(), "every prism kind builds a prism");
  const StepPrism& prism = **built;
  // Back in signed form, a depth that was negative before its unsigned cast counts as too thin and
  // not as a huge number.
  if (static_cast<std::int64_t>(prism.depth_nm) < kMinThickness) return fail(StepError::kThin);
  // All these rings go into one list so that walls of different rings are compared too, such as an
  // outline wall with a hole wall 5 nm away.
  Ring all = prism.outline;
  for (const StepOpening& o : prism.openings) all.insert(all.end(), o.ring.begin(), o.ring.end());
  auto near = check_ring_spans(all);
  if (!near) return std::unexpected(std::move(near.error()));
  StepExport out;
  out.input_sha256 = jobs::input_sha256(operation);
  out.near_pair = std::move(*near);
  out.step = write_plain_prism_step(prism, out.input_sha256);
  return out;
}

}  // namespace hv::step
