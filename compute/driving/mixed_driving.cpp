/*
 * Solves a sketch-driven profile and turns the solved points into boundaries, then offers edits
 * that repeat the whole process on a changed copy. solve_driven_profile_v2 checks the input,
 * gathers the used names, adds one constraint per slot to a private copy of the sketch, solves it
 * and resolves the boundaries, outer first. build_mixed_result adds the bounds check and sorts its
 * outcome into a status or an error. The edits copy the previous driven profile, change one value
 * and call build_mixed_result, so a refused edit leaves the previous result as it was. Boundary
 * indices in errors are 0 for the outer boundary and i + 1 for holes[i].
 */
#include "compute/driving/mixed_driving.hpp"

#include <set>
#include <utility>

#include "compute/jobs/sketch_solve.hpp"
#include "compute/profiles/internal/saturating.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "curves/identifier.hpp"
#include "platform/check.hpp"

namespace hv::driving {
namespace {

using profiles::internal::saturated_i64;

constexpr std::size_t kHoleLimit = 32;

// The boundary index goes into the error's contour field. It serves both the hole limit and the
// vertex budget, so contour 33 with no such boundary to look at means too many holes.
DrivingError too_many(std::uint32_t boundary) {
  return DrivingError::InvalidProfile{
      profiles::ProfileError{.kind = profiles::ProfileErrorKind::too_many, .contour = boundary}};
}

// The boundaries in index order: the outer boundary, then hole 1, 2, ...
template <class Visit>
void for_each_boundary(const DrivenProfileV2& driven, Visit&& visit) {
  // The visitor's return value is ignored and the walk cannot be cut short. Visitors that are done
  // early keep a flag outside and return at once on later calls, as `failed` and `owner` do below.
  visit(driven.outer, std::uint32_t{0});
  for (std::size_t i = 0; i < driven.holes.size(); ++i) {
    visit(driven.holes[i], static_cast<std::uint32_t>(i + 1));
  }
}

// An identity failure is turned into a more helpful error where possible: check_constraint_points
// gets the chance to name the constraint and its missing point. If it finds nothing, the cause
// lies elsewhere, such as a drag on an unknown point, and the plain SolverError is returned.
std::expected<void, DrivingError> check_sketch(const jobs::Sketch& sketch) {
  const auto failure = jobs::check_sketch_bounds(sketch);
  if (!failure) return {};
  if (*failure == profiles::JobError::identity) {
    if (auto named = check_constraint_points(sketch); !named) return std::unexpected(named.error());
  }
  return std::unexpected(DrivingError::SolverError{*failure});
}

// The names the sketch and the boundaries already use, charging the polygons' vertices against
// the budget; gives the budget left.
std::expected<std::size_t, DrivingError> collect_taken_names(const DrivenProfileV2& driven,
                                                             std::set<std::string>& taken) {
  // Repeated names are dropped silently by the set, since the solve only needs to know whether a
  // slot id is free. A wall id used twice therefore passes here and is left to the bounds check.
  for (const jobs::Point& p : driven.sketch.points) taken.insert(p.id);
  for (const jobs::Constraint& c : driven.sketch.constraints) taken.insert(c.id);
  std::size_t budget = kDrivenCornerLimit;
  std::optional<DrivingError> failed;
  for_each_boundary(driven, [&](const DrivenBoundary& boundary, std::uint32_t index) {
    if (failed) return;
    if (const auto* slot = std::get_if<DrivenSlot>(&boundary)) {
      // Only the walls go in. The slot's own id is left out, because add_slot_constraints inserts
      // it later and would otherwise report every slot as its own duplicate.
      for (const std::string* wall :
           {&slot->end0_wall, &slot->end1_wall, &slot->side0, &slot->side1}) {
        taken.insert(*wall);
      }
      return;
    }
    const auto& contour = std::get<DrivenContour>(boundary);
    if (const auto* circle = std::get_if<DrivenCircle>(&contour)) {
      taken.insert(circle->id);
      return;
    }
    const auto& corners = std::get<DrivenPolygon>(contour).corners;
    // The comparison must come before the subtraction, as the budget is unsigned and would wrap.
    // With 257 outer corners 255 are left, so a first hole with 256 corners fails as boundary 1.
    if (corners.size() > budget) {
      failed = too_many(index);
      return;
    }
    budget -= corners.size();
    for (const DrivenCorner& corner : corners) taken.insert(corner.edge_id);
  });
  if (failed) return std::unexpected(*failed);
  return budget;
}

// Must run after collect_taken_names has filled `taken`, so that a slot id clashing with a wall of
// a later boundary is also found. Each accepted id joins the set, which makes the second of two
// slots with the same id the one refused. The constraints go to `sketch`, and the caller passes a
// copy.
std::expected<void, DrivingError> add_slot_constraints(const DrivenProfileV2& driven,
                                                       std::set<std::string>& taken,
                                                       jobs::Sketch& sketch) {
  std::optional<DrivingError> failed;
  for_each_boundary(driven, [&](const DrivenBoundary& boundary, std::uint32_t index) {
    const auto* slot = std::get_if<DrivenSlot>(&boundary);
    if (failed || !slot) return;
    if (slot->id.size() > jobs::kSketchMaxIdBytes || !curves::is_valid_id(slot->id)) {
      failed = DrivingError::Slot{slot->id, index, profiles::SlotError::invalid_id};
      return;
    }
    if (!taken.insert(slot->id).second) {
      failed = DrivingError::Slot{slot->id, index, profiles::SlotError::duplicate_id};
      return;
    }
    // Only the direction is tied: a horizontal slot's ends share y, a vertical slot's ends share
    // x. The distance between them stays with the sketch's own constraints.
    jobs::Relation relation =
        slot->vertical
            ? jobs::Relation{jobs::Relation::Vertical{slot->end0_point, slot->end1_point}}
            : jobs::Relation{jobs::Relation::Horizontal{slot->end0_point, slot->end1_point}};
    sketch.constraints.push_back({slot->id, std::move(relation)});
  });
  if (failed) return std::unexpected(*failed);
  return {};
}

std::expected<profiles::ProfileBoundary, DrivingError> resolve_boundary(
    const DrivenBoundary& boundary, std::uint32_t index, SolvedPoints& solved) {
  if (const auto* slot = std::get_if<DrivenSlot>(&boundary)) {
    auto resolved = resolve_driven_slot(*slot, index, solved.points);
    if (!resolved) return std::unexpected(resolved.error());
    return profiles::ProfileBoundary{std::move(*resolved)};
  }
  auto contour = resolve_driven_contour(solved, index, std::get<DrivenContour>(boundary));
  if (!contour) return std::unexpected(contour.error());
  return profiles::ProfileBoundary{std::move(*contour)};
}

// The order of a slot's ends: sign(x0 − x1), or sign(y0 − y1) when the x coordinates agree.
int end_order(const profiles::WireSlot& slot) {
  // For ends at x 5 mm and 8 mm the result is -1; moving the second end to 4 mm gives 1.
  // Coordinates are compared rather than subtracted, which cannot overflow, and two equal centres
  // give 0.
  const profiles::Point2 a = slot.ends[0].center_nm;
  const profiles::Point2 b = slot.ends[1].center_nm;
  if (a.x != b.x) return a.x < b.x ? -1 : 1;
  return (a.y > b.y) - (a.y < b.y);
}

// Compares the same boundary before and after an offset edit. Both profiles come from the same
// driven boundaries, so a slot must still face a slot; the check has to hold before the std::get
// calls, which would throw on a slot.
bool boundary_flipped(const profiles::ProfileBoundary& before,
                      const profiles::ProfileBoundary& after) {
  const profiles::WireSlot* old_slot = before.as_slot();
  const profiles::WireSlot* new_slot = after.as_slot();
  HV_CHECK((old_slot == nullptr) == (new_slot == nullptr),
           "an offset cannot change the boundary kind");
  if (old_slot) return end_order(*old_slot) != end_order(*new_slot);
  return profiles::polygons_orientation_differs(std::get<profiles::Contour>(before),
                                                std::get<profiles::Contour>(after));
}

// The sizes are compared first, so cycles_equal is only called on spans of equal length. The
// overload below keeps the same rule for freedoms.
bool lists_equal(std::span<const jobs::Cycle> a, std::span<const jobs::Cycle> b) {
  return a.size() == b.size() && jobs::cycles_equal(a, b);
}

bool lists_equal(std::span<const jobs::Freedom> a, std::span<const jobs::Freedom> b) {
  return a.size() == b.size() && jobs::freedoms_equal(a, b);
}

}  // namespace

// The pointer leads into `driven` itself and lasts only while that boundary stays in place, so
// growing `holes` or assigning another shape to the boundary ends its use. A slot matches by its
// id, not by its wall names.
std::uint64_t* find_driven_diameter(DrivenProfileV2& driven, std::string_view id) {
  const auto named = [id](DrivenBoundary& boundary) -> std::uint64_t* {
    if (auto* slot = std::get_if<DrivenSlot>(&boundary)) {
      return slot->id == id ? &slot->diameter_nm : nullptr;
    }
    auto* circle = std::get_if<DrivenCircle>(&std::get<DrivenContour>(boundary));
    return circle && circle->id == id ? &circle->diameter_nm : nullptr;
  };
  if (std::uint64_t* found = named(driven.outer)) return found;
  for (DrivenBoundary& hole : driven.holes) {
    if (std::uint64_t* found = named(hole)) return found;
  }
  return nullptr;
}

// The number is stored unchecked, even 0. A slot's diameter is first judged when
// WireSlot::validate runs in the next solve.
std::expected<void, DrivingError> DrivenProfileV2::set_diameter(std::string_view id,
                                                                std::uint64_t diameter_nm) {
  std::uint64_t* target = find_driven_diameter(*this, id);
  if (!target) return std::unexpected(DrivingError::UnknownShape{std::string(id)});
  *target = diameter_nm;
  return {};
}

// The ends are looked up in order, so when both points are missing the error names end 0. The ends
// keep their order in the WireSlot too, which end_order relies on to notice a swap.
std::expected<profiles::WireSlot, DrivingError> resolve_driven_slot(
    const DrivenSlot& slot, std::uint32_t boundary, const SolvedPointMap& positions) {
  const auto first = lookup_solved_point(positions, slot.id, slot.end0_point);
  if (!first) return std::unexpected(first.error());
  const auto second = lookup_solved_point(positions, slot.id, slot.end1_point);
  if (!second) return std::unexpected(second.error());
  auto validated =
      profiles::WireSlot::validate({profiles::End{slot.end0_point, *first, slot.end0_wall},
                                    profiles::End{slot.end1_point, *second, slot.end1_wall}},
                                   {slot.side0, slot.side1}, saturated_i64(slot.diameter_nm));
  if (!validated) return std::unexpected(DrivingError::Slot{slot.id, boundary, validated.error()});
  return std::move(*validated);
}

std::expected<SolvedProfileV2, DrivingError> solve_driven_profile_v2(
    const DrivenProfileV2& driven) {
  // Comes before all other checks, so 33 holes are reported even if the sketch is invalid as well.
  // The index given is 33, one past the limit, however many holes there are.
  if (driven.holes.size() > kHoleLimit) {
    return std::unexpected(too_many(static_cast<std::uint32_t>(kHoleLimit + 1)));
  }
  if (auto checked = check_sketch(driven.sketch); !checked) {
    return std::unexpected(checked.error());
  }
  std::set<std::string> taken;
  const auto budget = collect_taken_names(driven, taken);
  if (!budget) return std::unexpected(budget.error());
  // The slot constraints live only in this copy. The result is built from `driven`, so they do not
  // pile up or clash with the slot ids when the result is solved again by an edit.
  jobs::Sketch extended = driven.sketch;
  if (auto added = add_slot_constraints(driven, taken, extended); !added) {
    return std::unexpected(added.error());
  }
  auto solved = solve_driven_sketch(extended, driven.holes.size());
  if (!solved) return std::unexpected(solved.error());
  auto outer = resolve_boundary(driven.outer, 0, *solved);
  if (!outer) return std::unexpected(outer.error());
  std::vector<profiles::ProfileBoundary> holes;
  holes.reserve(driven.holes.size());
  for (std::size_t i = 0; i < driven.holes.size(); ++i) {
    auto hole = resolve_boundary(driven.holes[i], static_cast<std::uint32_t>(i + 1), *solved);
    if (!hole) return std::unexpected(hole.error());
    holes.push_back(std::move(*hole));
  }
  // The values follow the member order of SolvedProfileV2. The solved points are moved out here,
  // so every boundary has to be resolved before this.
  SolvedProfileV2 result{
      driven,
      profiles::ProfileV2{std::move(*outer), std::move(holes), saturated_i64(driven.depth_nm)},
      std::move(solved->free),
      std::move(solved->redundant),
      std::move(solved->points),
      *budget};
  // Writes the solved positions back into the sketch, so the next edit starts from them and not
  // from the coordinates first given.
  apply_solved_points(result.positions, result.driven.sketch);
  return result;
}

std::expected<MixedResult, DrivingError> build_mixed_result(DrivenProfileV2 driven) {
  auto solved = solve_driven_profile_v2(driven);
  if (!solved) return std::unexpected(solved.error());
  MixedResult result{std::nullopt, std::move(solved->driven), std::move(solved->profile),
                     std::move(solved->free), std::move(solved->redundant)};
  // A shape problem keeps the complete result, so the caller can still show the profile and go on
  // editing it. Other bounds errors discard it.
  if (auto bounds = solids::check_profile_v2_bounds(result.profile); !bounds) {
    if (!is_shape_problem(bounds.error().kind)) {
      return std::unexpected(DrivingError::InvalidProfile{bounds.error()});
    }
    result.status = bounds.error();
  }
  return result;
}

std::expected<MixedResult, DrivingError> MixedResult::set_offset(const MixedResult& previous,
                                                                 std::string_view id,
                                                                 std::uint64_t value) {
  DrivenProfileV2 changed = previous.driven;
  if (auto set = set_distance_value(changed.sketch, id, value); !set) {
    return std::unexpected(set.error());
  }
  auto result = build_mixed_result(std::move(changed));
  // Failures of the rebuild come before the flip test. A flip in turn wins over a status, since
  // the result holding that status is dropped.
  if (!result) return result;
  const profiles::ProfileV2& before = previous.profile;
  const profiles::ProfileV2& after = result->profile;
  if (boundary_flipped(before.outer, after.outer)) {
    return std::unexpected(DrivingError::OrientationFlipped{0});
  }
  // The first flipped hole in index order is reported, as k + 1; the outer boundary has been
  // tested already.
  for (std::size_t k = 0; k < before.holes.size() && k < after.holes.size(); ++k) {
    if (boundary_flipped(before.holes[k], after.holes[k])) {
      return std::unexpected(DrivingError::OrientationFlipped{static_cast<std::uint32_t>(k + 1)});
    }
  }
  return result;
}

std::expected<MixedResult, DrivingError> MixedResult::set_diameter(const MixedResult& previous,
                                                                   std::string_view id,
                                                                   std::uint64_t diameter_nm) {
  DrivenProfileV2 changed = previous.driven;
  if (auto set = changed.set_diameter(id, diameter_nm); !set) return std::unexpected(set.error());
  return build_mixed_result(std::move(changed));
}

// The point name is not checked here: an unknown one fails in check_sketch during the rebuild. Any
// drag already in the sketch is replaced, and no flip test follows, unlike in set_offset.
std::expected<MixedResult, DrivingError> MixedResult::drag_point(
    const MixedResult& previous, std::string_view point, std::array<std::int64_t, 2> target) {
  DrivenProfileV2 changed = previous.driven;
  changed.sketch.drag = jobs::Drag{std::string(point), target};
  return build_mixed_result(std::move(changed));
}

std::optional<std::string> MixedResult::owner_of_wall(std::string_view wall) const {
  std::optional<std::string> owner;
  for_each_boundary(driven, [&](const DrivenBoundary& boundary, std::uint32_t) {
    if (owner) return;
    if (const auto* slot = std::get_if<DrivenSlot>(&boundary)) {
      // The slot's own id is not compared, so asking for it finds nothing unless a wall has that
      // name. This is the reverse of find_driven_diameter, which knows the id and not the walls.
      if (slot->end0_wall == wall || slot->end1_wall == wall || slot->side0 == wall ||
          slot->side1 == wall) {
        owner = slot->id;
      }
      return;
    }
    const auto* circle = std::get_if<DrivenCircle>(&std::get<DrivenContour>(boundary));
    if (circle && circle->id == wall) owner = circle->id;
  });
  return owner;
}

// The freedoms and cycles go through lists_equal, the other members through their own operators.
// The status counts as well, so equal profiles with different statuses are unequal results.
bool operator==(const MixedResult& a, const MixedResult& b) {
  return a.status == b.status && a.driven == b.driven && a.profile == b.profile &&
         lists_equal(a.free, b.free) && lists_equal(a.redundant, b.redundant);
}

}  // namespace hv::driving
