/*
 * Chooses the operation kind that carries a part, so that a simpler shape travels under the
 * simpler kind and gets that kind's digest. Profiles become profile, profile_v2 or profile_many by
 * their slots and number of holes; stocks fall back to a profile when no cut has a floor; curved
 * boundaries travel as they are or are first turned back into polygons, circles and straight
 * slots. Functions returning JobError finish with check_bounds, while operation_for_profile_v2 and
 * pocket_as_profile_operation leave that check to their caller.
 */
#include "compute/jobs/part_operations.hpp"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "platform/check.hpp"

namespace hv::jobs {
namespace {

bool is_arc(const curves::ResolvedSpan& span) {
  return std::holds_alternative<curves::Support::Arc>(span.support.value);
}

// Gives a wall without an entry its own name. It is used for circles, where several arcs stand for
// one wall and need a single id.
std::string owner_of(const WallOwners& owners, const std::string& wall) {
  const auto found = owners.find(wall);
  return found == owners.end() ? wall : found->second;
}

// One plain ring as a boundary of a version 2 profile (the ring passed ring_is_plain).
std::optional<profiles::ProfileBoundary> plain_ring(std::span<const curves::ResolvedSpan> ring,
                                                    const WallOwners& owners) {
  // The number of arcs decides the shape: none is a polygon, all is a circle, two out of four may
  // be a slot. An empty ring counts as a polygon, so ring.front() below is reached with at least
  // one span.
  const auto arcs = std::ranges::count_if(ring, is_arc);
  if (arcs == 0) {
    profiles::Polygon polygon;
    for (const curves::ResolvedSpan& span : ring) {
      // Span coordinates hold twice the nanometre value, so 30000 becomes 15000. Starts suffice
      // because each span ends where the next begins.
      polygon.vertices_nm.push_back({span.start_twice_nm[0] / 2, span.start_twice_nm[1] / 2});
      polygon.edge_ids.push_back(span.wall);
    }
    return profiles::Contour{std::move(polygon)};
  }
  if (arcs == std::ssize(ring)) {
    // The first arc supplies centre, size and id. Twice its radius is the diameter that Circle
    // stores, so no halving is needed.
    const auto circle = solids::integer_arc_circle(ring.front());
    if (!circle) return std::nullopt;
    return profiles::Contour{profiles::Circle{owner_of(owners, ring.front().wall),
                                              {circle->center_nm[0], circle->center_nm[1]},
                                              circle->radius_twice_nm}};
  }
  // A straight slot: arc, line, arc, line from the first arc on.
  if (ring.size() != 4 || arcs != 2) return std::nullopt;
  // Arcs and lines alternate in a slot, so the first arc is at 0 or 1. Starting at 1, the last
  // line is (1 + 3) % 4 = 0, which wraps to the front of the ring.
  const std::size_t first = is_arc(ring[0]) ? 0 : 1;
  const curves::ResolvedSpan& a1 = ring[first];
  const curves::ResolvedSpan& l1 = ring[first + 1];
  const curves::ResolvedSpan& a2 = ring[first + 2];
  const curves::ResolvedSpan& l2 = ring[(first + 3) % 4];
  const auto c1 = solids::integer_arc_circle(a1);
  const auto c2 = solids::integer_arc_circle(a2);
  if (!c1 || !c2) return std::nullopt;
  const std::string id1 = fmt::format("{}.c", a1.wall);
  const std::string id2 = fmt::format("{}.c", a2.wall);
  // The suffix adds two characters, so a wall name longer than 30 cannot form an end id and the
  // ring is not treated as a slot.
  if (id1.size() > 32 || id2.size() > 32) return std::nullopt;
  // sides[0] lies on the smaller coordinate across the slot's axis.
  const std::size_t cross = c1->center_nm[1] == c2->center_nm[1] ? 1 : 0;
  const bool l1_lower = l1.start_twice_nm[cross] < l2.start_twice_nm[cross];
  auto slot = profiles::WireSlot::validate(
      {profiles::End{id1, {c1->center_nm[0], c1->center_nm[1]}, a1.wall},
       profiles::End{id2, {c2->center_nm[0], c2->center_nm[1]}, a2.wall}},
      {l1_lower ? l1.wall : l2.wall, l1_lower ? l2.wall : l1.wall}, c1->radius_twice_nm);
  if (!slot) return std::nullopt;
  return profiles::ProfileBoundary{std::move(*slot)};
}

}  // namespace

// Does not check bounds, and consumes the profile. The caller must run check_bounds before using
// the result as a job.
Operation operation_for_profile_v2(profiles::ProfileV2 profile) {
  if (solids::profile_v2_has_slot(profile)) {
    return make_operation<OperationKind::profile_v2>(std::move(profile));
  }
  // Without a slot the profile travels, is digested and is evaluated as a version 1 profile.
  const auto contour = [](profiles::ProfileBoundary&& boundary) {
    HV_CHECK(boundary.as_slot() == nullptr, "checked for slots above");
    return std::get<profiles::Contour>(std::move(boundary));
  };
  profiles::Profile v1;
  v1.outer = contour(std::move(profile.outer));
  v1.holes.reserve(profile.holes.size());
  for (profiles::ProfileBoundary& hole : profile.holes)
    v1.holes.push_back(contour(std::move(hole)));
  v1.depth_nm = profile.depth_nm;
  return make_operation<OperationKind::profile>(std::move(v1));
}

std::expected<Operation, profiles::JobError> operation_for_profile_v2_auto(
    profiles::ProfileV2 profile) {
  // One branch of the conditional runs, so the profile is moved once, after its holes were
  // counted. At 33 holes the kind is profile_many; at 32 it depends on slots.
  Operation operation = profile.holes.size() > profiles::kHoleLimit
                            ? make_operation<OperationKind::profile_many>(std::move(profile))
                            : operation_for_profile_v2(std::move(profile));
  if (const auto failure = check_bounds(operation)) return std::unexpected(*failure);
  return operation;
}

// Returns nothing when some cut has a floor. Without floors every cut goes right through, so its
// boundary is simply a hole and the stock's thickness is the depth. A stock with no cuts also
// qualifies.
std::optional<Operation> pocket_as_profile_operation(const solids::PocketPlan& plan) {
  const bool no_floor = std::ranges::all_of(plan.cuts, [](const solids::PocketCutPlan& cut) {
    return cut.floor_facing == solids::FloorFacing::none;
  });
  if (!no_floor) return std::nullopt;
  // The plan refers to its stock through a pointer, so the stock must still be alive here.
  const solids::Stock& stock = *plan.stock;
  profiles::ProfileV2 profile{.outer = stock.outer, .holes = {}, .depth_nm = stock.thickness_nm};
  profile.holes.reserve(stock.cuts.size());
  for (const solids::Cut& cut : stock.cuts) profile.holes.push_back(cut.boundary);
  return operation_for_profile_v2(std::move(profile));
}

std::expected<Operation, profiles::JobError> pocket_operation_for_stock(
    const solids::Stock& stock) {
  const auto plan = solids::pocket_profile(stock);
  // Whatever the reason the plan fails, the caller sees a bounds error.
  if (!plan) return std::unexpected(profiles::JobError::bounds);
  std::optional<Operation> operation = pocket_as_profile_operation(*plan);
  if (!operation) operation = make_operation<OperationKind::pocket>(solids::Stock(stock));
  if (const auto failure = check_bounds(*operation)) return std::unexpected(*failure);
  return std::move(*operation);
}

// Computes the section as a test and drops it; on refusal the detailed CurvePrismError is passed
// on.
std::expected<Operation, solids::CurvePrismError> operation_for_boundary(
    const curves::Boundary& boundary) {
  // Only the section's admission matters here: the job carries the boundary itself.
  if (auto section = solids::compute_curve_prism(boundary); !section) {
    return std::unexpected(std::move(section).error());
  }
  return make_operation<OperationKind::curve_prism>(solids::PrismPart{boundary});
}

// One ring that is not plain makes the whole result empty, so a part is never returned with an
// opening left out.
std::optional<profiles::ProfileV2> plain_profile_of(const curves::Boundary& boundary,
                                                   const WallOwners& owners) {
  const auto ring_of = [&](std::span<const curves::ResolvedSpan> ring) {
    return solids::ring_is_plain(ring) ? plain_ring(ring, owners) : std::nullopt;
  };
  auto outer = ring_of(boundary.outline);
  if (!outer) return std::nullopt;
  profiles::ProfileV2 profile{std::move(*outer), {}, boundary.depth_nm};
  for (const std::vector<curves::ResolvedSpan>& opening : boundary.openings) {
    auto hole = ring_of(opening);
    if (!hole) return std::nullopt;
    profile.holes.push_back(std::move(*hole));
  }
  return profile;
}

// Both a boundary that is not plain and a profile outside the limits come back as bounds.
std::expected<Operation, profiles::JobError> operation_for_plain_boundary(
    const curves::Boundary& boundary, const WallOwners& owners) {
  auto profile = plain_profile_of(boundary, owners);
  if (!profile) return std::unexpected(profiles::JobError::bounds);
  return operation_for_profile_v2_auto(std::move(*profile));
}

}  // namespace hv::jobs
