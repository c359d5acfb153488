/*
 * Plans a stock design in one pass that stops at the first failure. The cuts become the holes of a
 * profile, patterns append copies to both lists, and corner features then reshape the profile. The
 * finished geometry goes to one of three planners: a cut that does not go through leads to the
 * pocket planner, otherwise fillets lead to the rounding planner, and the rest is a plain profile.
 * Hole i of the profile belongs to cut i throughout, and the pocket planner relies on that.
 */
#include "compute/jobs/design_plan.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/part_operations.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/profiles/unique_ids.hpp"
#include "compute/profiles/vertex_plan.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "curves/identifier.hpp"

namespace hv::jobs {
namespace {

// The comparison with this is strict: 32 holes still fit the plain profile kinds and 33 move the
// plan to profile_many.
constexpr std::size_t kManyHoleThreshold = 32;

// Returns a bare std::unexpected, which converts to std::expected with any value type, so planners
// with different results share it. Without a payload the variant holds std::monostate.
std::unexpected<PlanError> fail(PlanErrorKind kind, PlanPayload payload = {}) {
  return std::unexpected(PlanError{kind, std::move(payload)});
}

// The index is a position in the list being checked: the design's own cuts before the patterns
// run, the cuts with their copies afterwards.
std::unexpected<PlanError> cut_id_failure(std::size_t index) {
  return fail(PlanErrorKind::pocket,
              solids::PocketError{.code = solids::pocket_code::kCutId, .data = {index}});
}

bool goes_through(const solids::Cut& cut) {
  return std::holds_alternative<solids::Limit::Through>(cut.limit);
}

// The copy of the seed cut for one placed copy: its limit (a counterbore's wall renamed), its
// id and the placed hole.
std::expected<solids::Cut, PlanError> copy_cut(const solids::PatternFeature& feature,
                                               const solids::Cut& seed,
                                               const solids::CopyRecord& copy,
                                               const profiles::ProfileV2& applied) {
  // Works on a copy of the limit, so renaming the counterbore wall leaves the seed as it was for
  // the next copy. The wall id is derived before the cut id; if both are unusable, the failure
  // names the wall.
  solids::Limit limit = seed.limit;
  if (auto* counterbore = std::get_if<solids::Counterbore>(&limit)) {
    auto wall = derive_copy_id(feature.overrides, copy.index, feature.id, counterbore->wall_id);
    if (!wall) return std::unexpected(wall.error());
    counterbore->wall_id = std::move(*wall);
  }
  auto id = derive_copy_id(feature.overrides, copy.index, feature.id, seed.id);
  if (!id) return std::unexpected(id.error());
  return solids::Cut{std::move(*id), applied.holes[copy.hole], std::move(limit)};
}

// Plans a plate in which at least one cut stops inside. Without fillets the result is a pocket
// operation, with them a stock operation. Each path counts vertices against the budget before it
// builds a section, so an oversized design is reported as vertex_budget. A count equal to the
// budget passes: 4096 is accepted and 4097 is refused.
std::expected<OperationPlan, PlanError> plan_pocket(const profiles::ProfileV2& profile,
                                                    const std::vector<solids::Cut>& cuts,
                                                    const StockDesign& design) {
  if (cuts.size() > kPocketCutLimit) return fail(PlanErrorKind::too_many_pocket_cuts);
  solids::Stock stock{profile.outer, design.thickness_nm, cuts};
  // The cuts still carry the boundaries they had before the corner features changed the profile,
  // so the final holes are copied back by index. This needs one hole per cut, in the same order.
  for (std::size_t i = 0; i < stock.cuts.size(); ++i) stock.cuts[i].boundary = profile.holes[i];
  if (design.fillets.empty()) {
    auto plan = solids::pocket_profile(stock);
    if (!plan) return fail(PlanErrorKind::pocket, plan.error());
    const std::uint64_t count = solids::pocket_vertex_budget(*plan);
    if (count > solids::kPocketVertexBudget) {
      return fail(PlanErrorKind::vertex_budget, VertexBudget{count, solids::kPocketVertexBudget});
    }
    // The section itself is thrown away; building it only shows that this step accepts the plan.
    if (auto section = solids::build_pocket_section_from_plan(*plan); !section) {
      return fail(PlanErrorKind::section_build, section.error());
    }
    return OperationPlan{make_operation<OperationKind::pocket>(std::move(stock)), count,
                         solids::kPocketVertexBudget, PlanKind::pocket};
  }
  if (design.fillets.size() > solids::kMaxFillets) {
    return fail(PlanErrorKind::rounding, solids::CornerError{solids::corner_error::TooMany{}});
  }
  solids::StockPart part{std::move(stock), design.fillets};
  // Sorted before the build, so the geometry that is proven comes from the same fillet order that
  // the operation will carry.
  sort_corner_pairs(part.fillets);
  std::uint64_t count = 0;
  {
    auto rounded = solids::build_rounded_pocket(part);
    if (!rounded) return fail(PlanErrorKind::rounded_pocket, rounded.error());
    count = rounded->budget;
    if (count > solids::kPocketVertexBudget) {
      return fail(PlanErrorKind::vertex_budget, VertexBudget{count, solids::kPocketVertexBudget});
    }
    if (auto section = solids::build_stock_section(*rounded); !section) {
      return fail(PlanErrorKind::section_build, section.error());
    }
  }
  return OperationPlan{make_operation<OperationKind::stock>(std::move(part)), count,
                       solids::kPocketVertexBudget, PlanKind::stock};
}

// Plans a plate whose cuts all go through and whose corners are rounded. Rounding, counting and
// meshing run on the unrounded profile plus the fillets, and the operation carries those same two
// inputs, not the rounded result.
std::expected<OperationPlan, PlanError> plan_rounded_profile(profiles::ProfileV2 profile,
                                                             const StockDesign& design) {
  std::uint64_t total = 0;
  std::uint64_t budget = 0;
  {
    auto rounded = solids::round_profile_corners(profile, design.fillets);
    if (!rounded) return fail(PlanErrorKind::rounding, rounded.error());
    auto counted = solids::count_round_mesh_vertices(*rounded);
    if (!counted) {
      return fail(PlanErrorKind::round_mesh,
                  solids::RoundMeshError{solids::round_mesh_error::Profile{counted.error()}});
    }
    total = counted->samples.total;
    budget = counted->budget;
    // Checked before meshing, so too many vertices are reported with both numbers and no mesh is
    // built for them.
    if (total > budget) return fail(PlanErrorKind::vertex_budget, VertexBudget{total, budget});
    if (auto mesh = solids::mesh_rounded_profile(*rounded); !mesh) {
      return fail(PlanErrorKind::round_mesh, mesh.error());
    }
  }
  solids::RoundPart part{std::move(profile), design.fillets};
  sort_corner_pairs(part.fillets);
  return OperationPlan{make_operation<OperationKind::profile_round>(std::move(part)), total, budget,
                       PlanKind::profile_round};
}

// Chooses among the three kinds without fillets. The hole count is tested before the slots, so a
// plate with 33 holes is profile_many whether or not it has a slot.
std::expected<OperationPlan, PlanError> plan_profile(profiles::ProfileV2 profile) {
  auto counted = profiles::validate_profile_v2_auto(profile);
  if (!counted) return fail(PlanErrorKind::profile, counted.error());
  const std::uint64_t total = counted->samples.total;
  const std::uint64_t budget = counted->budget;
  if (total > budget) return fail(PlanErrorKind::vertex_budget, VertexBudget{total, budget});
  if (auto section = solids::build_profile_v2_auto(profile); !section) {
    return fail(PlanErrorKind::profile_build, section.error());
  }
  if (profile.holes.size() > kManyHoleThreshold) {
    return OperationPlan{make_operation<OperationKind::profile_many>(std::move(profile)), total,
                         budget, PlanKind::profile_many};
  }
  // Must be worked out before the next statement moves the profile away.
  const PlanKind kind =
      solids::profile_v2_has_slot(profile) ? PlanKind::profile_v2 : PlanKind::profile;
  return OperationPlan{operation_for_profile_v2(std::move(profile)), total, budget, kind};
}

}  // namespace

std::expected<std::string, PlanError> derive_copy_id(
    const std::optional<profiles::PatternRenames>& overrides, profiles::CopyIndex copy,
    std::string_view pattern_id, std::string_view source_id) {
  std::string id = profiles::pattern_copy_id(pattern_id, overrides, copy, source_id);
  // The limit counts bytes and applies to an overriding name as well as a derived one. A 20-byte
  // source in a 12-byte pattern gives 20 + 1 + 12 + 4 = 37 bytes with the suffix ".1.0" and is
  // refused.
  if (id.size() > 32 || !curves::is_valid_id(id)) {
    return fail(PlanErrorKind::pattern,
                PlanPatternError{std::string(pattern_id),
                                 solids::PatternError{.kind = solids::PatternErrorKind::derived_id,
                                                      .copy = copy,
                                                      .source_id = std::string(source_id)}});
  }
  return id;
}

std::expected<OperationPlan, PlanError> plan_design_operation(const StockDesign& design) {
  if (design.patterns.size() > kDesignPatternLimit) return fail(PlanErrorKind::too_many_patterns);
  if (design.cuts.size() > kDesignCutLimit) {
    // The reported number is fixed at 513, however many cuts the design has.
    return fail(PlanErrorKind::profile,
                profiles::ProfileError{.kind = profiles::ProfileErrorKind::too_many,
                                       .contour = static_cast<std::uint32_t>(kDesignCutLimit + 1)});
  }
  if (auto unique = profiles::validate_unique_ids(design.cuts); !unique) {
    return cut_id_failure(unique.error().position);
  }

  profiles::ProfileV2 profile{design.outer, {}, design.thickness_nm};
  profile.holes.reserve(design.cuts.size());
  for (const solids::Cut& cut : design.cuts) profile.holes.push_back(cut.boundary);
  // The profile is validated before any pattern is applied, so the pattern step starts from
  // accepted geometry.
  if (auto valid = profiles::validate_profile_v2_geometry(profiles::ProfileView::of(profile),
                                                          profiles::kManyHoleLimit);
      !valid) {
    return fail(PlanErrorKind::profile, valid.error());
  }

  std::vector<solids::Cut> cuts = design.cuts;
  // The views point into the pattern ids of the design, which is const and outlives this set.
  std::set<std::string_view> pattern_ids;
  for (const solids::PatternFeature& feature : design.patterns) {
    if (!pattern_ids.insert(feature.id).second) {
      return fail(PlanErrorKind::duplicate_pattern, feature.id);
    }
    auto applied = solids::apply_pattern_feature(feature, profile, solids::PatternMember::planner);
    if (!applied)
      return fail(PlanErrorKind::pattern, PlanPatternError{feature.id, applied.error()});
    // Only cuts are searched, copies of earlier patterns included, so a wall of the outline finds
    // no seed and ends as missing_source.
    const auto seed = std::find_if(cuts.begin(), cuts.end(), [&](const solids::Cut& cut) {
      return solids::boundary_has_wall_id(cut.boundary, feature.source_wall_id);
    });
    if (seed == cuts.end()) {
      return fail(
          PlanErrorKind::pattern,
          PlanPatternError{feature.id,
                           solids::PatternError{.kind = solids::PatternErrorKind::missing_source}});
    }
    // A copy of the seed is needed because the push_back below can reallocate the vector and leave
    // the iterator dangling.
    const solids::Cut seed_cut = *seed;
    for (const solids::CopyRecord& copy : applied->copies) {
      auto cut = copy_cut(feature, seed_cut, copy, applied->profile);
      if (!cut) return std::unexpected(cut.error());
      cuts.push_back(std::move(*cut));
    }
    // Moved only after the loop, which still reads the placed holes from it. The next pattern then
    // starts from this result.
    profile = std::move(applied->profile);
  }

  // Ids are checked again because a derived or overriding id can repeat an existing one. With the
  // cuts k0 and k0.p1.1.0, the first copy of k0 by p1 arrives as a second k0.p1.1.0 at index 2.
  if (auto unique = profiles::validate_unique_ids(cuts); !unique)
    return cut_id_failure(unique.error().position);

  if (!design.corner_features.empty()) {
    auto cornered = solids::chord_profile(profile, design.corner_features);
    if (!cornered) return fail(PlanErrorKind::corners, cornered.error());
    profile = std::move(*cornered);
  }

  // all_of is true for an empty list, so a plate without cuts takes the profile path.
  if (!std::all_of(cuts.begin(), cuts.end(), goes_through))
    return plan_pocket(profile, cuts, design);
  if (!design.fillets.empty()) return plan_rounded_profile(std::move(profile), design);
  return plan_profile(std::move(profile));
}

}  // namespace hv::jobs
