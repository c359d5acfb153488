/*
 * Carries a sketch to the solver and the driving API and brings the answer back.
 * resolve_sketch_edit runs the loop: for each request, run_request builds solver input from the
 * working copy and calls the API, then write_back_solution puts the solved numbers into a new copy
 * that the next request starts from. Points and constraints travel as text names and are matched
 * again by parsing or comparing those names, so both directions depend on the same naming
 * functions. A sketch without loops is solved for positions alone; one with loops is driven as a
 * profile. After the last request, the result is compared with the workbench's own reading of it.
 */
#include "workbench/sketch/solver_bridge.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "platform/check.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/problems.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

using driving::DrivingError;
namespace cr = jobs::relations;

jobs::Axis solver_axis(Axis axis) { return axis == Axis::x ? jobs::Axis::x : jobs::Axis::y; }

std::string_view axis_letter(Axis axis) { return axis == Axis::x ? "X" : "Y"; }

// The whole sentence travels in `first`, the field that other kinds use for a point, constraint or
// loop name.
SolverError solver_text(std::string text) {
  SolverError r;
  r.kind = SolverErrorKind::solver_text;
  r.first = std::move(text);
  return r;
}

SketchError refused(SolverError refusal) {
  SketchError e;
  e.kind = SketchErrorKind::refused;
  e.refusal = std::move(refusal);
  return e;
}

// A point that is absent from the map reads as 0 instead of failing, so building a constraint has
// no error path of its own.
std::int64_t coordinate(const PointMap& map, const PointRef& ref, Axis axis) {
  const auto it = map.find(ref);
  if (it == map.end()) {
    return 0;
  }
  return axis == Axis::x ? it->second.x : it->second.y;
}

// The constraint takes the relation's name as its id. write_back_solution compares against that
// same name to find the relation again, so the two must keep using relation_name.
jobs::Constraint relation_constraint(const SketchRelation& relation, const PointMap& map) {
  struct Visitor {
    const PointMap& map;
    jobs::Relation operator()(const Fixed& r) const {
      // The pinned value comes from the map, not from the relation: a Fixed point is held wherever
      // the sketch has it when the input is built.
      return cr::Fixed{solver_axis(r.axis), point_ref_name(r.point),
                       coordinate(map, r.point, r.axis)};
    }
    jobs::Relation operator()(const Horizontal& r) const {
      return cr::Horizontal{point_ref_name(r.a), point_ref_name(r.b)};
    }
    jobs::Relation operator()(const Vertical& r) const {
      return cr::Vertical{point_ref_name(r.a), point_ref_name(r.b)};
    }
    jobs::Relation operator()(const Distance& r) const {
      // The offset is signed and measured from `from` to `to`; swapping the two names would
      // reverse the dimension.
      return cr::Offset{solver_axis(r.axis), point_ref_name(r.from), point_ref_name(r.to),
                        r.offset_nm};
    }
  };
  return jobs::Constraint{relation_name(relation.id), std::visit(Visitor{map}, relation.kind)};
}

// Lengths are unsigned and solver offsets signed. The clamp comes before the cast, so a length of
// 2^63 becomes 2^63 - 1 instead of turning into a negative offset.
std::int64_t length_as_offset(const Length& length) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(length.nm, kMax));
}

// Four corners have eight coordinates; the four alignments and two sizes take away six, which
// leaves the rectangle free to move in x and y but not to skew. build_solver_sketch tests its
// limit on solver_constraint_count and not on this list, so a constraint added here has to be
// counted there too.
void add_rectangle_constraints(EntityId id, const Rectangle& rect,
                               std::vector<jobs::Constraint>& out) {
  const auto corner = [id](WhichCorner c) { return point_ref_name(PointRef::corner_of(id, c)); };
  const std::string sw = corner(WhichCorner::sw);
  const std::string se = corner(WhichCorner::se);
  const std::string ne = corner(WhichCorner::ne);
  const std::string nw = corner(WhichCorner::nw);
  out.push_back({rectangle_constraint_id(id, "bh"), cr::Horizontal{sw, se}});
  out.push_back({rectangle_constraint_id(id, "th"), cr::Horizontal{nw, ne}});
  out.push_back({rectangle_constraint_id(id, "lv"), cr::Vertical{sw, nw}});
  out.push_back({rectangle_constraint_id(id, "rv"), cr::Vertical{se, ne}});
  // Going from sw to se makes a positive width a positive offset. write_back_solution reads the
  // same direction, se.x less sw.x. The ids ending in "width" and "height" are also what a
  // SetLength request names.
  out.push_back({rectangle_constraint_id(id, "width"),
                 cr::Offset{jobs::Axis::x, sw, se, length_as_offset(rect.width)}});
  out.push_back({rectangle_constraint_id(id, "height"),
                 cr::Offset{jobs::Axis::y, sw, nw, length_as_offset(rect.height)}});
}

// A loop with one edge that belongs to a circle becomes a driven circle, with its diameter read
// from the sketch. That is why a new diameter must be in the working copy before the next request
// builds its input.
driving::DrivenContour loop_contour(const PartSketch& sketch, const LoopMembers& loop) {
  if (loop.edges.size() == 1) {
    const EntityId id = loop.edges.front().first;
    if (const Entity* e = find_entity(sketch, id)) {
      if (const auto* c = std::get_if<Circle>(&e->shape)) {
        return driving::DrivenCircle{entity_name(EntityKind::circle, id),
                                     point_ref_name(PointRef::center(id)), c->diameter};
      }
    }
  }
  // A one-edge loop whose entity is missing or is not a circle also ends up here, as a polygon.
  driving::DrivenPolygon polygon;
  // Corner i is paired with the wall number of edge i. Taking the shorter length keeps the index
  // inside both lists if they differ: 4 edges and 3 corners give 3 pairs.
  const std::size_t n = std::min(loop.edges.size(), loop.corners.size());
  for (std::size_t i = 0; i < n; ++i) {
    polygon.corners.push_back({loop.edges[i].second, point_ref_name(loop.corners[i])});
  }
  return polygon;
}

// The numbers a, b and c change meaning with the kind, so each case picks the ones it prints: a
// crossing with a = 2 and b = 5 reads "SelfIntersection(2, 5)".
std::string diagnostic_issue_text(const profiles::ProfileError& e) {
  using K = profiles::ProfileErrorKind;
  switch (e.kind) {
    case K::depth:
      return "Depth";
    case K::too_many:
      return "Complexity";
    case K::budget:
      return "DisplayBudget";
    case K::clearance:
      return fmt::format("DisplayClearance({})", e.a);
    case K::too_few_vertices:
      return "TooFewVertices";
    case K::coordinates:
      return "OutOfRange";
    case K::repeated_vertex:
      return fmt::format("ZeroEdge({})", e.a);
    case K::crossing:
      return fmt::format("SelfIntersection({}, {})", e.a, e.b);
    case K::zero_area:
      return "ZeroArea";
    case K::edge_id_count:
      return "MissingIds";
    case K::invalid_id:
      return fmt::format("InvalidId({})", e.a);
    case K::touching:
      // Doubled braces are how fmt prints a single one: a = 1, b = 0, c = 3 gives
      // "BoundaryConflict { edge: 1, other: 0, other_edge: 3 }".
      return fmt::format("BoundaryConflict {{ edge: {}, other: {}, other_edge: {} }}", e.a, e.b,
                         e.c);
    case K::not_inside:
      return "Outside";
    case K::nested:
      return fmt::format("NestedHole({})", e.a);
  }
  // The switch has no default, so a kind without a case falls through to this text.
  return "Unknown";
}

// The edges of a loop as (entity, wall) pairs.
std::set<LoopEdge> edge_set(const std::optional<LoopMembers>& loop) {
  // No loop gives an empty set. That shares no edge with any other set, which turns off the
  // verdict comparison in resolve_sketch_edit.
  std::set<LoopEdge> edges;
  if (loop) {
    edges.insert(loop->edges.begin(), loop->edges.end());
  }
  return edges;
}

bool share_an_edge(const std::set<LoopEdge>& a, const std::set<LoopEdge>& b) {
  return std::ranges::any_of(a, [&](const LoopEdge& e) { return b.contains(e); });
}

// One request on the working copy: the solved solver sketch and, after a driven profile, its
// outcome.
struct Step {
  jobs::Sketch solved;
  // Three states: empty when there was no loop to drive, true when the rebuilt profile came
  // without a problem, false when it had one.
  std::optional<bool> passed;
};

std::expected<Step, SolverError> run_request(const PartSketch& working,
                                             const std::vector<LoopMembers>& loops,
                                             const DriveRequest& request, const DrivingApi& api) {
  // A move is part of the solver input itself, so MovePoint needs no further call after the solve,
  // unlike the two requests that set a size.
  std::optional<SolverDrag> drag;
  if (const auto* move = std::get_if<MovePoint>(&request)) {
    drag = SolverDrag{move->point, move->to};
  }
  std::expected<jobs::Sketch, SolverError> input =
      build_solver_sketch(working.entities, working.relations, drag);
  if (!input) {
    return std::unexpected(std::move(input.error()));
  }
  std::optional<driving::DrivenProfile> driving = build_driving_input(*input, working, loops);
  if (!driving) {
    // Without a contour there is no circle the API could size, so this request is refused before
    // anything is solved.
    if (const auto* d = std::get_if<SetDiameter>(&request)) {
      SolverError r;
      r.kind = SolverErrorKind::not_a_circle;
      r.first = entity_name(EntityKind::circle, d->circle);
      return std::unexpected(std::move(r));
    }
    // drive_distance works on an already solved sketch, so positions are solved first and a
    // failure there skips it.
    auto solved = api.solve_positions(*input);
    if (solved) {
      if (const auto* set = std::get_if<SetLength>(&request)) {
        solved = api.drive_distance(solved->sketch, set->constraint, set->length_nm);
      }
    }
    if (!solved) {
      return std::unexpected(refusal_from_driving_error(solved.error()));
    }
    return Step{std::move(solved->sketch), std::nullopt};
  }
  // set_distance and set_diameter take an earlier result, so the rebuild comes first. Resolve and
  // MovePoint are finished once it succeeds.
  auto result = api.rebuild(*driving);
  if (result) {
    if (const auto* set = std::get_if<SetLength>(&request)) {
      result = api.set_distance(*result, set->constraint, set->length_nm);
    } else if (const auto* d = std::get_if<SetDiameter>(&request)) {
      result =
          api.set_diameter(*result, entity_name(EntityKind::circle, d->circle), d->diameter_nm);
    }
  }
  // One test covers both calls: `result` holds the error of the rebuild or, if that succeeded, of
  // the size change.
  if (!result) {
    return std::unexpected(map_driving_failure(working, loops, result.error()));
  }
  // A profile problem is not a refusal at this point. The step still succeeds with `passed` false
  // and its positions are written back, so a later request can cure the problem.
  const bool passed = !result->problem.has_value();
  return Step{std::move(result->driven.sketch), passed};
}

// Comparing the indexes first guarantees that both sides hold the same alternative, so the
// std::get calls below cannot throw.
bool contours_equal(const profiles::Contour& a, const profiles::Contour& b) {
  if (a.index() != b.index()) {
    return false;
  }
  if (const auto* pa = std::get_if<profiles::Polygon>(&a)) {
    return *pa == std::get<profiles::Polygon>(b);
  }
  return std::get<profiles::Circle>(a) == std::get<profiles::Circle>(b);
}

// Holes are compared position by position: the same holes in another order count as different. The
// sizes are tested first, which keeps b.holes[i] in range.
bool profiles_equal(const profiles::Profile& a, const profiles::Profile& b) {
  if (a.depth_nm != b.depth_nm || a.holes.size() != b.holes.size() ||
      !contours_equal(a.outer, b.outer)) {
    return false;
  }
  for (std::size_t i = 0; i < a.holes.size(); ++i) {
    if (!contours_equal(a.holes[i], b.holes[i])) {
      return false;
    }
  }
  return true;
}

// The driven profile of the working copy must name the same points at the same places and make
// the same profile as the workbench's own reading of it.
std::expected<void, SolverError> check_read_back(const PartSketch& working,
                                                 const SketchProfile& own,
                                                 const DrivingApi& api) {
  // No drag is given, so what gets tested is whether the written-back sketch stays put when it is
  // solved again.
  std::expected<jobs::Sketch, SolverError> input =
      build_solver_sketch(working.entities, working.relations, std::nullopt);
  if (!input) {
    return std::unexpected(std::move(input.error()));
  }
  const std::optional<driving::DrivenProfile> driving =
      build_driving_input(*input, working, own.loops);
  // Without a contour there is nothing to read back, which counts as agreement.
  if (!driving) {
    return {};
  }
  const auto driven = api.rebuild(*driving);
  if (!driven) {
    return std::unexpected(map_driving_failure(working, own.loops, driven.error()));
  }
  PointMap solved;
  for (const jobs::Point& p : driven->driven.sketch.points) {
    if (const std::optional<PointRef> ref = parse_point_ref(p.id)) {
      solved.insert_or_assign(*ref, Position{p.xy_nm[0], p.xy_nm[1]});
    }
  }
  // The maps are compared whole and exactly: a missing point, an extra point or a shift of 1 nm
  // each makes them differ.
  bool same = solved == build_point_map(working.entities, working.relations);
  if (same) {
    // Agreement takes one of two forms. With no problem from the API, the workbench must have no
    // problems either and must hold an equal profile.
    if (!driven->problem) {
      same = own.problems.empty() && own.profile && profiles_equal(*own.profile, driven->profile);
    } else {
      // When the API reports a problem, it is enough that the workbench has one too; which problem
      // it is isn't compared.
      same = !own.problems.empty();
    }
  }
  if (!same) {
    return std::unexpected(solver_text(
        "the solved sketch does not read back the same way (an internal check failed). Please "
        "report this."));
  }
  return {};
}

}  // namespace

std::expected<driving::SolvedSketch, DrivingError> DrivingApi::solve_positions(
    const jobs::Sketch& sketch) const {
  return driving::solve_sketch_positions(sketch);
}

std::expected<driving::SolvedSketch, DrivingError> DrivingApi::drive_distance(
    const jobs::Sketch& solved, std::string_view id, std::uint64_t value) const {
  return driving::drive_distance(solved, id, value);
}

std::expected<driving::DrivenResult, DrivingError> DrivingApi::rebuild(
    const driving::DrivenProfile& input) const {
  return input.rebuild();
}

// The change is applied to a previous result and not to a DrivenProfile input, so callers need a
// successful rebuild before this or set_diameter.
std::expected<driving::DrivenResult, DrivingError> DrivingApi::set_distance(
    const driving::DrivenResult& previous, std::string_view id, std::uint64_t value) const {
  return driving::DrivenProfile::set_distance(previous, id, value);
}

std::expected<driving::DrivenResult, DrivingError> DrivingApi::set_diameter(
    const driving::DrivenResult& previous, std::string_view id, std::uint64_t diameter_nm) const {
  return driving::DrivenProfile::set_diameter(previous, id, diameter_nm);
}

// The static object is made on the first call and lives until the program ends, so the reference
// stays valid as a default argument and may be kept by callers.
const DrivingApi& real_driving_api() {
  static const DrivingApi api;
  return api;
}

std::string rectangle_constraint_id(EntityId rectangle, std::string_view name) {
  return fmt::format("{}.{}", entity_name(EntityKind::rectangle, rectangle), name);
}

std::expected<jobs::Sketch, SolverError> build_solver_sketch(
    const std::vector<Entity>& entities, const std::vector<SketchRelation>& relations,
    const std::optional<SolverDrag>& drag) {
  // This one map supplies the point count, the values of Fixed constraints and the starting
  // positions, so the three agree with each other.
  const PointMap map = build_point_map(entities, relations);
  if (map.size() > kMaxSolverPoints) {
    SolverError r;
    r.kind = SolverErrorKind::point_limit;
    r.count = map.size();
    return std::unexpected(std::move(r));
  }
  // Both limits are tested before any constraint or point is built, so an oversized sketch costs
  // little more than the map and the count.
  const std::uint64_t count = solver_constraint_count(entities, relations);
  if (count > kMaxSolverConstraints) {
    SolverError r;
    r.kind = SolverErrorKind::relation_limit;
    r.count = count;
    return std::unexpected(std::move(r));
  }
  jobs::Sketch sketch;
  sketch.constraints.reserve(count);
  for (const SketchRelation& relation : relations) {
    sketch.constraints.push_back(relation_constraint(relation, map));
  }
  for (const Entity& entity : entities) {
    if (const auto* rect = std::get_if<Rectangle>(&entity.shape)) {
      add_rectangle_constraints(entity.id, *rect, sketch.constraints);
    }
  }
  const std::string origin = point_ref_name(PointRef::origin());
  // The origin is pinned at 0 on both axes, but just when the map holds it. Otherwise these
  // constraints would name a point that is not in the list of points below.
  if (map.contains(PointRef::origin())) {
    sketch.constraints.push_back({"origin.x", cr::Fixed{jobs::Axis::x, origin, 0}});
    sketch.constraints.push_back({"origin.y", cr::Fixed{jobs::Axis::y, origin, 0}});
  }
  sketch.points.reserve(map.size());
  for (const auto& [ref, at] : map) {
    sketch.points.push_back({point_ref_name(ref), {at.x, at.y}});
  }
  // The drag has its own field beside the constraints, so it does not count towards the constraint
  // limit.
  if (drag) {
    sketch.drag = jobs::Drag{point_ref_name(drag->point), {drag->to.x, drag->to.y}};
  }
  return sketch;
}

std::optional<driving::DrivenProfile> build_driving_input(const jobs::Sketch& input,
                                                          const PartSketch& sketch,
                                                          const std::vector<LoopMembers>& loops) {
  // run_request takes this empty answer as the signal to solve for positions alone.
  if (loops.empty()) {
    return std::nullopt;
  }
  driving::DrivenProfile driving;
  driving.sketch = input;
  // The first loop is taken as the outer one without a test, so callers must pass the list in that
  // order. Loop i becomes hole i - 1: three loops give one outer contour and holes 0 and 1.
  driving.outer = loop_contour(sketch, loops.front());
  for (std::size_t i = 1; i < loops.size(); ++i) {
    driving.holes.push_back(loop_contour(sketch, loops[i]));
  }
  // profiles_equal compares depths as well, so this value has to match the one resolve_sketch_edit
  // passes to sketch_profile, or the read-back check would fail on sound sketches.
  driving.depth_nm = 1;
  return driving;
}

std::expected<PartSketch, SolverError> write_back_solution(const PartSketch& sketch,
                                                           const jobs::Sketch& solved) {
  // Solved points are indexed by reference first, so each entity can look up its own. Names that
  // do not parse as a point reference are left out.
  PointMap at;
  for (const jobs::Point& p : solved.points) {
    if (const std::optional<PointRef> ref = parse_point_ref(p.id)) {
      at.insert_or_assign(*ref, Position{p.xy_nm[0], p.xy_nm[1]});
    }
  }
  PartSketch out = sketch;
  // An entity whose points are not among the solved ones keeps its old place. Lines need no
  // branch, because they hold the numbers of their end points and not coordinates.
  for (Entity& entity : out.entities) {
    if (auto* p = std::get_if<Point>(&entity.shape)) {
      if (const auto it = at.find(PointRef::point(entity.id)); it != at.end()) {
        p->at = it->second;
      }
    } else if (auto* c = std::get_if<Circle>(&entity.shape)) {
      if (const auto it = at.find(PointRef::center(entity.id)); it != at.end()) {
        c->center = it->second;
      }
    } else if (auto* r = std::get_if<Rectangle>(&entity.shape)) {
      // Three corners are enough: sw gives the stored corner, se the width and nw the height.
      const auto sw = at.find(PointRef::corner_of(entity.id, WhichCorner::sw));
      const auto se = at.find(PointRef::corner_of(entity.id, WhichCorner::se));
      const auto nw = at.find(PointRef::corner_of(entity.id, WhichCorner::nw));
      if (sw == at.end() || se == at.end() || nw == at.end()) {
        continue;
      }
      // The difference of two 64-bit values can leave the 64-bit range: 6e18 less -6e18 is 1.2e19,
      // above the limit of about 9.2e18. The subtraction is therefore done in 128 bits.
      const profiles::Int128 width = profiles::Int128{se->second.x} - sw->second.x;
      const profiles::Int128 height = profiles::Int128{nw->second.y} - sw->second.y;
      const auto sized = [](profiles::Int128 v) { return v >= 1 && v <= kMaxCoordinate; };
      // A rectangle turned over by the solve is caught here: sw.x = 10 and se.x = 4 give a width
      // of -6, which is refused. Passing this test also makes the unsigned casts below exact.
      if (!sized(width) || !sized(height)) {
        return std::unexpected(solver_text(
            fmt::format("{} would lose its size.", entity_name(EntityKind::rectangle, entity.id))));
      }
      r->corner = sw->second;
      r->width = Length{static_cast<std::uint64_t>(width)};
      r->height = Length{static_cast<std::uint64_t>(height)};
    }
  }
  // A driven distance changes the constraint and not just the points, so its new offset has to
  // reach the stored relation too. Otherwise the next request would build its input with the old
  // length.
  for (const jobs::Constraint& constraint : solved.constraints) {
    const auto* offset = std::get_if<cr::Offset>(&constraint.relation);
    if (offset == nullptr) {
      continue;
    }
    // Rectangle sizes are offsets as well, but ids such as "R4.width" match no relation name. They
    // are passed over here, their new size having come from the corners.
    const auto named = std::ranges::find_if(out.relations, [&](const SketchRelation& r) {
      return relation_name(r.id) == constraint.id;
    });
    if (named != out.relations.end()) {
      if (auto* d = std::get_if<Distance>(&named->kind)) {
        d->offset_nm = offset->delta_nm;
      }
    }
  }
  return out;
}

// The cases go by variant index while std::get goes by type. If the alternatives of DrivingError
// are reordered, these cases must follow, or std::get throws.
SolverError refusal_from_driving_error(const DrivingError& error) {
  SolverError r;
  switch (error.index()) {
    case 0: {
      const profiles::JobError kind = std::get<DrivingError::SolverError>(error).kind;
      if (kind == profiles::JobError::bounds) {
        return solver_text(
            fmt::format("a position or length is beyond the solver's range of ±{} mm.",
                        ui::format_mm(kMaxCoordinate)));
      }
      return solver_text(fmt::format("the solver refused it ({}).", profiles::display_name(kind)));
    }
    case 1: {
      const auto& e = std::get<DrivingError::UnknownPoint>(error);
      r.kind = SolverErrorKind::unknown_point;
      r.first = e.owner;
      r.second = e.point;
      return r;
    }
    case 2:
      r.kind = SolverErrorKind::conflicts;
      r.cycles = std::get<DrivingError::Conflict>(error).cycles;
      return r;
    case 3: {
      const auto& e = std::get<DrivingError::OutOfRange>(error);
      r.kind = SolverErrorKind::out_of_range;
      r.first = e.point;
      r.axis = e.axis == jobs::Axis::x ? Axis::x : Axis::y;
      return r;
    }
    case 4:
      r.kind = SolverErrorKind::shared_check_text;
      r.first =
          fmt::format("the shared check refused it (Diagnostic {{ ring: {}, issue: {} }}).",
                      std::get<DrivingError::InvalidProfile>(error).error.contour,
                      diagnostic_issue_text(std::get<DrivingError::InvalidProfile>(error).error));
      return r;
    case 5:
      r.kind = SolverErrorKind::no_length_to_set;
      r.first = std::get<DrivingError::NotADistance>(error).id;
      return r;
    case 6:
      r.kind = SolverErrorKind::not_a_circle;
      r.first = std::get<DrivingError::UnknownCircle>(error).id;
      return r;
    case 7: {
      // Contour 0 is the outer loop and the others are named by their number, so contour 2 reads
      // "inner loop 2". map_driving_failure answers this kind earlier, with the sketch's own loop
      // names.
      const std::uint32_t loop = std::get<DrivingError::OrientationFlipped>(error).contour;
      r.kind = SolverErrorKind::inside_out;
      r.first = loop == 0 ? std::string("the outer loop") : fmt::format("inner loop {}", loop);
      return r;
    }
    default:
      break;
  }
  // An index without a case above breaks an assumption of this bridge, so it trips a check instead
  // of becoming a refusal the user would read.
  HV_CHECK(false, "the sketch bridge never drives slots or mixed drawings");
  return r;
}

SolverError map_driving_failure(const PartSketch& sketch, const std::vector<LoopMembers>& loops,
                                const DrivingError& error) {
  // Two kinds are taken out here because they point at loops that the sketch can name; the rest go
  // on to refusal_from_driving_error.
  if (const auto* invalid = std::get_if<DrivingError::InvalidProfile>(&error)) {
    using K = profiles::ProfileErrorKind;
    const bool bounds = invalid->error.kind == K::budget || invalid->error.kind == K::clearance;
    SolverError r;
    r.kind = SolverErrorKind::shared_check_text;
    r.first = render_profile_problem(sketch, loops, bounds ? 2 : 1, invalid->error).message;
    return r;
  }
  if (const auto* flipped = std::get_if<DrivingError::OrientationFlipped>(&error)) {
    SolverError r;
    r.kind = SolverErrorKind::inside_out;
    // The contour number counts loops in the order build_driving_input laid them out, so `loops`
    // must be the very list the failed input was made from, or the wrong loop is named.
    const std::string name = loop_name(loops, flipped->contour, sketch);
    r.first = flipped->contour == 0 ? fmt::format("the outer loop ({})", name)
                                    : fmt::format("the inner loop {}", name);
    return r;
  }
  return refusal_from_driving_error(error);
}

std::expected<PartSketch, SketchError> resolve_sketch_edit(const PartSketch& sketch,
                                                           std::span<const DriveRequest> requests,
                                                           const DrivingApi& api) {
  HV_CHECK(!requests.empty(), "a re-solve needs at least one request");
  // The loop order is fixed once, from the sketch as given, and used for all the requests. Contour
  // numbers therefore keep their meaning even while the edits move and resize the loops.
  const std::vector<LoopMembers> loops = order_loops_outer_first(sketch);
  // Edits go to this copy alone. A refusal halfway through the requests drops it, so the caller
  // gets all the requests applied or none.
  PartSketch working = sketch;
  std::optional<bool> last_passed;
  for (const DriveRequest& request : requests) {
    // Each request starts from what the one before wrote: after a MovePoint, a SetLength drives
    // the length from the moved positions.
    std::expected<Step, SolverError> step = run_request(working, loops, request, api);
    if (!step) {
      return std::unexpected(refused(std::move(step.error())));
    }
    std::expected<PartSketch, SolverError> written = write_back_solution(working, step->solved);
    if (!written) {
      return std::unexpected(refused(std::move(written.error())));
    }
    // Write-back moves a circle's centre but leaves its diameter, so the requested one is set
    // here. It must be done before the next request, whose contour reads it from the sketch.
    if (const auto* d = std::get_if<SetDiameter>(&request)) {
      for (Entity& entity : written->entities) {
        if (auto* c = std::get_if<Circle>(&entity.shape); c != nullptr && entity.id == d->circle) {
          c->diameter = d->diameter_nm;
        }
      }
    }
    working = std::move(*written);
    // The last verdict is the one that counts, since earlier steps are stages on the way: a first
    // move may make two walls cross and a second one clear them again.
    if (step->passed) {
      last_passed = step->passed;
    }
  }

  const SketchProfile own = sketch_profile(working, 1);
  const std::set<LoopEdge> given_outer = edge_set(outer_loop_by_box(sketch));
  const std::set<LoopEdge> working_outer = edge_set(outer_loop_by_box(working));
  // The two verdicts can be compared just when both judged the same arrangement. `loops` has the
  // order of the given sketch, so if a hole has grown past the outer loop, the API drove it as a
  // hole while the workbench now reads it as the outer one. A shared outer edge and an equal
  // number of loops rule such cases out.
  if (share_an_edge(given_outer, working_outer) && last_passed &&
      own.problems.empty() != *last_passed && loops.size() == own.loops.size()) {
    return std::unexpected(refused(solver_text(
        "the driving API and the stored sketch disagree about the profile (an internal check "
        "failed). Please report this.")));
  }
  if (!own.loops.empty()) {
    // This check uses the loops as found in the finished copy, so it also covers edits that
    // changed which loop is the outer one.
    if (std::expected<void, SolverError> read_back = check_read_back(working, own, api);
        !read_back) {
      return std::unexpected(refused(std::move(read_back.error())));
    }
  }
  return working;
}

std::string relation_kind_name(const SketchRelation& relation) {
  struct Visitor {
    std::string operator()(const Fixed& r) const {
      return fmt::format("Fixed {}", axis_letter(r.axis));
    }
    std::string operator()(const Horizontal&) const { return "Horizontal"; }
    std::string operator()(const Vertical&) const { return "Vertical"; }
    std::string operator()(const Distance& r) const {
      return fmt::format("{} distance", axis_letter(r.axis));
    }
  };
  return std::visit(Visitor{}, relation.kind);
}

// A distance reads "from to to" because its offset has a direction; the other two-point relations
// simply join their names with "and".
std::string relation_operands_text(const SketchRelation& relation) {
  struct Visitor {
    std::string operator()(const Fixed& r) const { return point_ref_name(r.point); }
    std::string operator()(const Horizontal& r) const {
      return fmt::format("{} and {}", point_ref_name(r.a), point_ref_name(r.b));
    }
    std::string operator()(const Vertical& r) const {
      return fmt::format("{} and {}", point_ref_name(r.a), point_ref_name(r.b));
    }
    std::string operator()(const Distance& r) const {
      return fmt::format("{} to {}", point_ref_name(r.from), point_ref_name(r.to));
    }
  };
  return std::visit(Visitor{}, relation.kind);
}

std::string relation_row_text(const SketchRelation& relation) {
  std::string row = fmt::format("{} · {} · {}", relation_name(relation.id),
                                relation_kind_name(relation), relation_operands_text(relation));
  if (const auto* d = std::get_if<Distance>(&relation.kind)) {
    // The lowest offset has no positive counterpart; it is shown one nanometre short.
    const std::int64_t magnitude = d->offset_nm == std::numeric_limits<std::int64_t>::min()
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : (d->offset_nm < 0 ? -d->offset_nm : d->offset_nm);
    // The sign is dropped: offsets of -40000000 and 40000000 nm both show as 40 mm, and the order
    // of the operands is the same in either case.
    row += fmt::format(" · {} mm", ui::format_mm(magnitude));
  }
  return row;
}

std::string free_axes_text(std::span<const jobs::Freedom> free) {
  if (free.empty()) {
    return "Fully defined: no free axes";
  }
  if (free.size() == 1) {
    return "1 free axis";
  }
  // The count is of groups, not points: one group that moves five points together along X is a
  // single free axis.
  return fmt::format("{} free axes", free.size());
}

std::string freedom_text(const jobs::Freedom& freedom) {
  return fmt::format("{}: {} (anchor {})", freedom.axis == jobs::Axis::x ? "X" : "Y",
                     fmt::join(freedom.points, ", "), freedom.anchor);
}

}  // namespace hv::sketch
