/*
 * Turns a constraint sketch into a profile by solving the sketch and then placing each polygon
 * corner and circle centre at its solved point. DrivenProfile::rebuild is the main path: solve,
 * resolve the outer contour, resolve the holes, check the bounds, and store the solved positions
 * back into the result. The two edit functions change a copy of the previous result's input and
 * run that same path, so each edit starts from the last solved state. A SolvedPoints value travels
 * through the steps and carries the corner allowance that all polygons of one profile share. Bare
 * sketches use the same solver step without contours.
 */
#include "compute/driving/driven_profile.hpp"

#include <limits>
#include <set>
#include <utility>

#include "compute/jobs/sketch_solve.hpp"
#include "compute/profiles/internal/saturating.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "platform/check.hpp"

namespace hv::driving {
namespace {

constexpr std::uint64_t kMaxDistance = 1000000000000;
constexpr std::size_t kDrivenHoleLimit = 32;

using profiles::internal::saturated_i64;

DrivingError invalid_profile(profiles::ProfileError error) {
  return DrivingError::InvalidProfile{error};
}

// The sizes are compared first, so cycles_equal only sees lists of equal length.
bool lists_equal(std::span<const jobs::Cycle> a, std::span<const jobs::Cycle> b) {
  return a.size() == b.size() && jobs::cycles_equal(a, b);
}

bool lists_equal(std::span<const jobs::Freedom> a, std::span<const jobs::Freedom> b) {
  return a.size() == b.size() && jobs::freedoms_equal(a, b);
}

}  // namespace

bool is_shape_problem(profiles::ProfileErrorKind kind) noexcept {
  switch (kind) {
    case profiles::ProfileErrorKind::budget:
    case profiles::ProfileErrorKind::clearance:
    case profiles::ProfileErrorKind::touching:
    case profiles::ProfileErrorKind::not_inside:
    case profiles::ProfileErrorKind::nested:
      return true;
    // Kinds not listed, too_many among them, count as malformed input and make rebuild fail
    // instead of returning a result with a problem.
    default:
      return false;
  }
}

bool operator==(const DrivingError& a, const DrivingError& b) {
  // Needed before the visit: std::get on b would throw if b held another alternative than a.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, DrivingError::SolverError>) {
          return x.kind == y.kind;
        } else if constexpr (std::is_same_v<T, DrivingError::UnknownPoint>) {
          return x.owner == y.owner && x.point == y.point;
        } else if constexpr (std::is_same_v<T, DrivingError::Conflict>) {
          return lists_equal(x.cycles, y.cycles) && lists_equal(x.redundant, y.redundant);
        } else if constexpr (std::is_same_v<T, DrivingError::OutOfRange>) {
          return x.point == y.point && x.axis == y.axis;
        } else if constexpr (std::is_same_v<T, DrivingError::InvalidProfile>) {
          return x.error == y.error;
        } else if constexpr (std::is_same_v<T, DrivingError::OrientationFlipped>) {
          return x.contour == y.contour;
        } else if constexpr (std::is_same_v<T, DrivingError::Slot>) {
          return x.slot_id == y.slot_id && x.boundary == y.boundary && x.kind == y.kind;
        } else {
          // Covers NotADistance, UnknownCircle and UnknownShape, which hold just an id. A new
          // alternative without an `id` fails to compile here until it gets its own branch.
          return x.id == y.id;
        }
      },
      a);
}

bool operator==(const DrivenResult& a, const DrivenResult& b) {
  return a.profile == b.profile && a.problem == b.problem && a.driven == b.driven &&
         lists_equal(a.free, b.free) && lists_equal(a.redundant, b.redundant);
}

std::expected<void, DrivingError> set_distance_value(jobs::Sketch& sketch, std::string_view id,
                                                     std::uint64_t value) {
  const DrivingError refused = DrivingError::NotADistance{std::string(id)};
  for (jobs::Constraint& constraint : sketch.constraints) {
    // The first constraint with this id decides. If it is not a usable offset the call is refused,
    // even if a later one has the same id.
    if (constraint.id != id) continue;
    auto* offset = std::get_if<jobs::Relation::Offset>(&constraint.relation);
    // All checks come before the write, which is what leaves the sketch untouched on refusal. A
    // zero offset is refused because it has no sign to carry over.
    if (!offset || value < 1 || value > kMaxDistance || offset->delta_nm == 0) {
      return std::unexpected(refused);
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    // The value is a bare length and the direction comes from the old offset: -3000000 set to
    // 5000000 becomes -5000000.
    offset->delta_nm = offset->delta_nm < 0 ? -magnitude : magnitude;
    return {};
  }
  return std::unexpected(refused);
}

std::expected<void, DrivingError> check_constraint_points(const jobs::Sketch& sketch) {
  // The set holds views into the sketch's own ids, so it must not outlive the sketch.
  std::set<std::string_view> points;
  for (const jobs::Point& p : sketch.points) points.insert(p.id);
  for (const jobs::Constraint& constraint : sketch.constraints) {
    const auto named = std::visit(
        [](const auto& r) -> std::pair<const std::string*, const std::string*> {
          using T = std::decay_t<decltype(r)>;
          // A fixed relation names one point and leaves the second pointer null. Every other
          // relation must have members `a` and `b`, or this does not compile.
          if constexpr (std::is_same_v<T, jobs::Relation::Fixed>) {
            return {&r.point, nullptr};
          } else {
            return {&r.a, &r.b};
          }
        },
        constraint.relation);
    // Point `a` is looked up before `b`, so if both are missing the error names `a`.
    for (const std::string* name : {named.first, named.second}) {
      if (name && !points.contains(*name)) {
        return std::unexpected(DrivingError::UnknownPoint{constraint.id, *name});
      }
    }
  }
  return {};
}

std::expected<SolvedPoints, DrivingError> solve_driven_sketch(const jobs::Sketch& sketch,
                                                              std::size_t holes) {
  auto solution = jobs::solve_sketch(sketch);
  if (!solution) {
    // The solver's identity error does not say which name is wrong. The search turns it into an
    // UnknownPoint with owner and point where a constraint is to blame; if every named point
    // exists, the solver's own error is passed on.
    if (solution.error() == profiles::JobError::identity) {
      if (auto named = check_constraint_points(sketch); !named) {
        return std::unexpected(named.error());
      }
    }
    return std::unexpected(DrivingError::SolverError{solution.error()});
  }
  if (auto* conflict = std::get_if<jobs::Solution::Conflict>(&*solution)) {
    return std::unexpected(
        DrivingError::Conflict{std::move(conflict->cycles), std::move(conflict->redundant)});
  }
  if (auto* out = std::get_if<jobs::Solution::OutOfRange>(&*solution)) {
    return std::unexpected(DrivingError::OutOfRange{std::move(out->point), out->axis});
  }
  auto& solved = std::get<jobs::Solution::Solved>(*solution);
  // Checked only after the solver's outcomes, so a contradictory sketch with 40 holes reports
  // Conflict, not too_many. Hole k is contour k, so contour 33 is the first hole over the limit.
  if (holes > kDrivenHoleLimit) {
    return std::unexpected(invalid_profile(
        profiles::ProfileError{.kind = profiles::ProfileErrorKind::too_many,
                               .contour = static_cast<std::uint32_t>(kDrivenHoleLimit + 1)}));
  }
  SolvedPoints points;
  // The ids are moved out of the solution, which is local and not read again for them.
  for (jobs::Point& p : solved.points) points.points[std::move(p.id)] = {p.xy_nm[0], p.xy_nm[1]};
  points.free = std::move(solved.free);
  points.redundant = std::move(solved.redundant);
  return points;
}

std::expected<profiles::Point2, DrivingError> lookup_solved_point(const SolvedPointMap& points,
                                                                  std::string_view owner,
                                                                  std::string_view point) {
  // The map's transparent std::less<> allows a lookup by string_view without building a string.
  const auto found = points.find(point);
  if (found == points.end()) {
    return std::unexpected(DrivingError::UnknownPoint{std::string(owner), std::string(point)});
  }
  return found->second;
}

std::expected<profiles::Contour, DrivingError> resolve_driven_contour(SolvedPoints& solved,
                                                                      std::uint32_t contour,
                                                                      const DrivenContour& driven) {
  // A circle takes nothing from the corner allowance.
  if (const auto* circle = std::get_if<DrivenCircle>(&driven)) {
    const auto center = lookup_solved_point(solved.points, circle->id, circle->center);
    if (!center) return std::unexpected(center.error());
    return profiles::Contour{
        profiles::Circle{circle->id, *center, saturated_i64(circle->diameter_nm)}};
  }
  const auto& corners = std::get<DrivenPolygon>(driven).corners;
  // The allowance is shared by all contours of the profile. After an outer polygon with 500
  // corners 12 are left, so a hole with 13 fails under its own contour number. Comparing before
  // subtracting also keeps the unsigned count from wrapping round.
  if (solved.corner_allowance < corners.size()) {
    return std::unexpected(invalid_profile(
        profiles::ProfileError{.kind = profiles::ProfileErrorKind::too_many, .contour = contour}));
  }
  solved.corner_allowance -= corners.size();
  profiles::Polygon polygon;
  polygon.vertices_nm.reserve(corners.size());
  polygon.edge_ids.reserve(corners.size());
  for (const DrivenCorner& corner : corners) {
    const auto at = lookup_solved_point(solved.points, corner.edge_id, corner.point);
    if (!at) return std::unexpected(at.error());
    // Vertex and edge id are added in pairs: edge_ids[k] names the edge that starts at
    // vertices_nm[k], and the two lists must keep the same length and order.
    polygon.vertices_nm.push_back(*at);
    polygon.edge_ids.push_back(corner.edge_id);
  }
  return profiles::Contour{std::move(polygon)};
}

std::expected<std::vector<profiles::Contour>, DrivingError> collect_resolved_holes(
    std::span<const DrivenContour> holes, SolvedPoints& solved) {
  std::vector<profiles::Contour> resolved;
  resolved.reserve(holes.size());
  for (std::size_t i = 0; i < holes.size(); ++i) {
    // Contour 0 is the outer one, so hole i is reported as i + 1. Each call lowers the allowance
    // in `solved` for the holes after it.
    auto hole = resolve_driven_contour(solved, static_cast<std::uint32_t>(i + 1), holes[i]);
    if (!hole) return std::unexpected(hole.error());
    resolved.push_back(std::move(*hole));
  }
  return resolved;
}

void apply_solved_points(const SolvedPointMap& points, jobs::Sketch& sketch) {
  for (jobs::Point& p : sketch.points) {
    const auto found = points.find(p.id);
    HV_CHECK(found != points.end(), "a solved sketch places every one of its points");
    p.xy_nm = {found->second.x, found->second.y};
  }
  // The solved positions already include the drag. If it stayed, solving the stored sketch again
  // would pull towards the old target.
  sketch.drag.reset();
}

std::expected<DrivenResult, DrivingError> DrivenProfile::rebuild() const {
  auto solved = solve_driven_sketch(sketch, holes.size());
  if (!solved) return std::unexpected(solved.error());
  // The outer contour goes first, so it has first claim on the corner allowance, and its errors
  // are reported ahead of those of the holes.
  auto outer_contour = resolve_driven_contour(*solved, 0, outer);
  if (!outer_contour) return std::unexpected(outer_contour.error());
  auto hole_contours = collect_resolved_holes(holes, *solved);
  if (!hole_contours) return std::unexpected(hole_contours.error());
  DrivenResult result;
  result.profile = profiles::Profile{std::move(*outer_contour), std::move(*hole_contours),
                                     saturated_i64(depth_nm)};
  // The profile is filled in before the check, so a shape problem such as touching still returns a
  // full result, with the problem noted beside it.
  if (auto bounds = profiles::check_profile_bounds(result.profile); !bounds) {
    if (!is_shape_problem(bounds.error().kind)) {
      return std::unexpected(invalid_profile(bounds.error()));
    }
    result.problem = bounds.error();
  }
  // The copy keeps the constraints and contours as given, and only its sketch is then moved to the
  // solved positions. An edit made from this result therefore starts where the last solve ended.
  result.driven = *this;
  apply_solved_points(solved->points, result.driven.sketch);
  result.free = std::move(solved->free);
  result.redundant = std::move(solved->redundant);
  return result;
}

std::expected<DrivenResult, DrivingError> DrivenProfile::set_distance(const DrivenResult& previous,
                                                                      std::string_view id,
                                                                      std::uint64_t value) {
  // Works on a copy, so `previous` stays valid whatever happens below.
  DrivenProfile changed = previous.driven;
  if (auto set = set_distance_value(changed.sketch, id, value); !set) {
    return std::unexpected(set.error());
  }
  auto result = changed.rebuild();
  if (!result) return result;
  const profiles::Profile& before = previous.profile;
  const profiles::Profile& after = result->profile;
  // The solver can satisfy a new distance by turning a polygon inside out. Such a result is
  // dropped even though it was rebuilt without error, and one that carries a shape problem is
  // compared in the same way.
  if (profiles::polygons_orientation_differs(before.outer, after.outer)) {
    return std::unexpected(DrivingError::OrientationFlipped{0});
  }
  for (std::size_t k = 0; k < before.holes.size() && k < after.holes.size(); ++k) {
    if (profiles::polygons_orientation_differs(before.holes[k], after.holes[k])) {
      return std::unexpected(DrivingError::OrientationFlipped{static_cast<std::uint32_t>(k + 1)});
    }
  }
  return result;
}

std::expected<DrivenResult, DrivingError> DrivenProfile::set_diameter(const DrivenResult& previous,
                                                                      std::string_view id,
                                                                      std::uint64_t diameter_nm) {
  DrivenProfile changed = previous.driven;
  // Returns a pointer into the contour it is given, so the write below lands in `changed`.
  const auto named = [id](DrivenContour& contour) {
    auto* circle = std::get_if<DrivenCircle>(&contour);
    return circle && circle->id == id ? circle : nullptr;
  };
  DrivenCircle* target = named(changed.outer);
  // The holes are searched only if the outer contour did not match, and the loop stops at the
  // first hit.
  for (std::size_t k = 0; !target && k < changed.holes.size(); ++k) {
    target = named(changed.holes[k]);
  }
  if (!target) return std::unexpected(DrivingError::UnknownCircle{std::string(id)});
  // The new diameter gets no check of its own here; rebuild judges it with the rest of the
  // profile. No constraint changes, so orientations are not compared as in set_distance.
  target->diameter_nm = diameter_nm;
  return changed.rebuild();
}

std::expected<SolvedSketch, DrivingError> solve_sketch_positions(const jobs::Sketch& sketch) {
  // With zero holes the hole limit cannot apply, which leaves just the solver's own refusals.
  auto solved = solve_driven_sketch(sketch, 0);
  if (!solved) return std::unexpected(solved.error());
  // Only the two lists are moved out of `solved`; its points are still needed on the next line.
  SolvedSketch result{sketch, std::move(solved->free), std::move(solved->redundant)};
  apply_solved_points(solved->points, result.sketch);
  return result;
}

std::expected<SolvedSketch, DrivingError> drive_distance(const jobs::Sketch& sketch,
                                                         std::string_view id, std::uint64_t value) {
  jobs::Sketch changed = sketch;
  // A refused value returns before any solving is done.
  if (auto set = set_distance_value(changed, id, value); !set) return std::unexpected(set.error());
  return solve_sketch_positions(changed);
}

}  // namespace hv::driving
