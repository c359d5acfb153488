/*
 * Applies one command to a sketch and gives back a new sketch with its history label, or an error.
 * The command's variant index picks the route: relation commands go to RelationVisitor, entity
 * commands straight to PlainVisitor while the sketch has no relations, and otherwise through
 * entity_edit_with_relations, which borrows PlainVisitor's checks and labels before it calls the
 * solver. Handlers edit a copy of the input, so an error part-way just drops the copy. Entities
 * and relations draw their numbers from one sequence, and whoever stores a new number must also
 * write it to last_id.
 */
#include "workbench/sketch/commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "compute/jobs/sketch_solve.hpp"
#include "platform/check.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/solver_bridge.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

namespace cmd = commands;
using Result = std::expected<CommandResult, SketchError>;

SketchError error(SketchErrorKind kind, std::uint64_t number = 0) {
  return sketch_error(kind, number);
}

// Carries both the offending number and the kind that was wanted, so the message can name the two.
SketchError wrong_kind(EntityKind expected, EntityId number) {
  SketchError e = error(SketchErrorKind::wrong_kind, number);
  e.expected = expected;
  return e;
}

SketchError unknown_point(const PointRef& ref) {
  SketchError e = error(SketchErrorKind::unknown_point);
  e.first = point_ref_name(ref);
  return e;
}

// Builds a refusal in the same nested form the solver's refusals use, for cases caught here before
// any solving: a distance with an unusable offset, and a relation that has no length.
SketchError no_length_to_set(std::string name) {
  SketchError e = error(SketchErrorKind::refused);
  e.refusal.kind = SolverErrorKind::no_length_to_set;
  e.refusal.first = std::move(name);
  return e;
}

// Both limits are inclusive, so a point exactly at plus or minus kMaxCoordinate is accepted.
bool in_range(const Position& p) {
  return p.x >= -kMaxCoordinate && p.x <= kMaxCoordinate && p.y >= -kMaxCoordinate &&
         p.y <= kMaxCoordinate;
}

bool diameter_in_range(std::uint64_t d) { return d >= kMinDiameter && d <= kMaxDiameter; }

std::string position_text(const Position& p) { return ui::format_point_mm(p.x, p.y); }

std::string point_name(EntityId id) { return entity_name(EntityKind::point, id); }

// Clamps before the cast, because an unsigned value above the signed maximum would turn negative
// and print as a minus length.
std::string mm_of(std::uint64_t nm) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return ui::format_mm(static_cast<std::int64_t>(std::min(nm, kMax)));
}

// Hands out numbers one above the larger of last_id and the floor.
class Numbers {
 public:
  // With last_id 7 and a floor of 12 the first number handed out is 13; with a floor of 3 it is 8.
  Numbers(const PartSketch& sketch, std::uint64_t floor) : last_(std::max(sketch.last_id, floor)) {}
  std::expected<EntityId, SketchError> next() {
    // Tested before the increment, so kMaxLastId itself can still be handed out, and a sketch or
    // floor already above it fails too.
    if (last_ >= kMaxLastId) {
      return std::unexpected(error(SketchErrorKind::numbers_exhausted));
    }
    return ++last_;
  }

 private:
  // The last number handed out, or the starting point. It is private to this object: the sketch's
  // last_id changes only when the caller stores the number there, as create does for entities and
  // the relation handlers do for themselves.
  std::uint64_t last_;
};

// Appends an entity with the next number, after the entity and number limits.
std::expected<EntityId, SketchError> create(PartSketch& sketch, Numbers& numbers,
                                            EntityShape shape) {
  // Comes before numbers.next() so that a full sketch is reported as full and uses up no number.
  if (sketch.entities.size() >= kMaxEntities) {
    return std::unexpected(error(SketchErrorKind::sketch_full));
  }
  const std::expected<EntityId, SketchError> id = numbers.next();
  if (!id) {
    return id;
  }
  sketch.entities.push_back(Entity{*id, std::move(shape)});
  sketch.last_id = *id;
  return id;
}

// Null means either that no entity has this number or that it is of another kind; callers report
// both as not_a_point.
const Point* point_entity(const PartSketch& sketch, EntityId id) {
  const Entity* e = find_entity(sketch, id);
  return e == nullptr ? nullptr : std::get_if<Point>(&e->shape);
}

// Finds where a line end lies without changing anything, so AddLine can check and compare both
// ends before it creates a point. Only a new point is range-checked; an existing one is taken at
// its stored position.
std::expected<Position, SketchError> end_position(const PartSketch& sketch, const LineEnd& end) {
  if (const auto* p = std::get_if<NewPoint>(&end)) {
    if (!in_range(p->at)) {
      return std::unexpected(error(SketchErrorKind::coordinate_range));
    }
    return p->at;
  }
  const EntityId id = std::get<ExistingPoint>(end).point;
  const Point* p = point_entity(sketch, id);
  if (p == nullptr) {
    return std::unexpected(error(SketchErrorKind::not_a_point, id));
  }
  return p->at;
}

// Turns a line end into a point number, creating a point only as the last resort. It relies on
// end_position having succeeded for the same end: an existing number is returned without another
// lookup, and `at` is that call's result.
std::expected<EntityId, SketchError> end_point(PartSketch& sketch, Numbers& numbers,
                                               const LineEnd& end, const Position& at) {
  if (const auto* p = std::get_if<ExistingPoint>(&end)) {
    return p->point;
  }
  // A new end that lands exactly on a stored point takes over that point, so the lines become
  // connected there instead of having two points on one spot.
  if (const std::optional<EntityId> reused = point_entity_at(sketch.entities, at)) {
    return *reused;
  }
  return create(sketch, numbers, Point{at});
}

// Removes every Point entity that no line names any more.
void drop_loose_points(std::vector<Entity>& entities) {
  std::set<EntityId> used;
  for (const Entity& e : entities) {
    if (const auto* l = std::get_if<Line>(&e.shape)) {
      used.insert(l->start);
      used.insert(l->end);
    }
  }
  std::erase_if(entities, [&](const Entity& e) {
    return std::holds_alternative<Point>(e.shape) && !used.contains(e.id);
  });
}

// The entity commands' shared checks, before any change.
template <class Shape>
std::expected<const Shape*, SketchError> entity_of_kind(const PartSketch& sketch, EntityId id,
                                                        EntityKind kind) {
  // A missing number and a number of another kind give different errors. `kind` only fills the
  // error, so the caller must pass the one that matches Shape.
  const Entity* e = find_entity(sketch, id);
  if (e == nullptr) {
    return std::unexpected(error(SketchErrorKind::missing_entity, id));
  }
  const auto* shape = std::get_if<Shape>(&e->shape);
  if (shape == nullptr) {
    return std::unexpected(wrong_kind(kind, id));
  }
  return shape;
}

// Makes entity changes without solving; any relations in the sketch are copied along as they are.
// It holds the sketch by reference, so it must not outlive it.
struct PlainVisitor {
  const PartSketch& sketch;
  std::uint64_t floor;

  Result operator()(const cmd::AddLine& c) const {
    const auto start_at = end_position(sketch, c.start);
    if (!start_at) {
      return std::unexpected(start_at.error());
    }
    const auto end_at = end_position(sketch, c.end);
    if (!end_at) {
      return std::unexpected(end_at.error());
    }
    // Compares positions, not numbers, so it also catches an existing point paired with a new one
    // on the same spot. end_point would fold those into one point and the line would start and end
    // there.
    if (*start_at == *end_at) {
      return std::unexpected(error(SketchErrorKind::degenerate_line));
    }
    PartSketch out = sketch;
    Numbers numbers(sketch, floor);
    const auto start = end_point(out, numbers, c.start, *start_at);
    if (!start) {
      return std::unexpected(start.error());
    }
    const auto end = end_point(out, numbers, c.end, *end_at);
    if (!end) {
      return std::unexpected(end.error());
    }
    const auto line = create(out, numbers, Line{*start, *end});
    if (!line) {
      return std::unexpected(line.error());
    }
    std::string label = fmt::format("Line {} from {} to {}", entity_name(EntityKind::line, *line),
                                    position_text(*start_at), position_text(*end_at));
    return CommandResult{std::move(out), std::move(label)};
  }

  Result operator()(const cmd::AddRectangle& c) const {
    if (!in_range(c.corner)) {
      return std::unexpected(error(SketchErrorKind::coordinate_range));
    }
    PartSketch out = sketch;
    Numbers numbers(sketch, floor);
    // A rectangle holds its own corner and size and creates no Point entities, so it takes a
    // single number.
    const auto id = create(out, numbers, Rectangle{c.corner, c.width, c.height});
    if (!id) {
      return std::unexpected(id.error());
    }
    std::string label = fmt::format(
        "Rectangle {} {} × {} mm at {}", entity_name(EntityKind::rectangle, *id),
        ui::length_mm_text(c.width.nm), ui::length_mm_text(c.height.nm), position_text(c.corner));
    return CommandResult{std::move(out), std::move(label)};
  }

  Result operator()(const cmd::AddCircle& c) const {
    if (!in_range(c.center)) {
      return std::unexpected(error(SketchErrorKind::coordinate_range));
    }
    if (!diameter_in_range(c.diameter)) {
      return std::unexpected(error(SketchErrorKind::diameter_range, c.diameter));
    }
    PartSketch out = sketch;
    Numbers numbers(sketch, floor);
    const auto id = create(out, numbers, Circle{c.center, c.diameter});
    if (!id) {
      return std::unexpected(id.error());
    }
    std::string label = fmt::format("Circle {} Ø {} mm at {}", entity_name(EntityKind::circle, *id),
                                    ui::format_nm_exact(static_cast<std::int64_t>(c.diameter)),
                                    position_text(c.center));
    return CommandResult{std::move(out), std::move(label)};
  }

  Result operator()(const cmd::Move& c) const {
    if (point_entity(sketch, c.point) == nullptr) {
      return std::unexpected(error(SketchErrorKind::not_a_point, c.point));
    }
    if (!in_range(c.to)) {
      return std::unexpected(error(SketchErrorKind::coordinate_range));
    }
    PartSketch out = sketch;
    // Lines name their ends by number, so every line that ends at this point follows the move
    // without being edited.
    set_entity_shape(out.entities, c.point, Point{c.to});
    return CommandResult{std::move(out),
                         fmt::format("Move {} to {}", point_name(c.point), position_text(c.to))};
  }

  Result operator()(const cmd::Join& c) const {
    if (point_entity(sketch, c.point) == nullptr) {
      return std::unexpected(error(SketchErrorKind::not_a_point, c.point));
    }
    if (point_entity(sketch, c.onto) == nullptr) {
      return std::unexpected(error(SketchErrorKind::not_a_point, c.onto));
    }
    // Joining a point to itself would redirect nothing and then erase the point, leaving lines
    // that name a missing entity.
    if (c.point == c.onto) {
      return std::unexpected(error(SketchErrorKind::degenerate_line));
    }
    PartSketch out = sketch;
    // Line ends must be redirected before the point is erased, or its lines would go on naming it.
    for (Entity& e : out.entities) {
      if (auto* l = std::get_if<Line>(&e.shape)) {
        l->start = l->start == c.point ? c.onto : l->start;
        l->end = l->end == c.point ? c.onto : l->end;
      }
    }
    std::erase_if(out.entities, [&](const Entity& e) {
      const auto* l = std::get_if<Line>(&e.shape);
      return e.id == c.point || (l != nullptr && l->start == l->end);
    });
    // If the erased line was the only one using the target point, the target is now loose and is
    // dropped as well.
    drop_loose_points(out.entities);
    return CommandResult{std::move(out),
                         fmt::format("Join {} to {}", point_name(c.point), point_name(c.onto))};
  }

  Result operator()(const cmd::ResizeRectangle& c) const {
    const auto rect = entity_of_kind<Rectangle>(sketch, c.rectangle, EntityKind::rectangle);
    if (!rect) {
      return std::unexpected(rect.error());
    }
    if (!in_range(c.corner)) {
      return std::unexpected(error(SketchErrorKind::coordinate_range));
    }
    PartSketch out = sketch;
    // Replaces the whole shape under the same number, so whatever refers to the rectangle by
    // number still finds it.
    set_entity_shape(out.entities, c.rectangle, Rectangle{c.corner, c.width, c.height});
    return CommandResult{std::move(out), resize_rectangle_label(c)};
  }

  Result operator()(const cmd::ResizeCircle& c) const {
    const auto circle = entity_of_kind<Circle>(sketch, c.circle, EntityKind::circle);
    if (!circle) {
      return std::unexpected(circle.error());
    }
    if (!in_range(c.center)) {
      return std::unexpected(error(SketchErrorKind::coordinate_range));
    }
    if (!diameter_in_range(c.diameter)) {
      return std::unexpected(error(SketchErrorKind::diameter_range, c.diameter));
    }
    PartSketch out = sketch;
    set_entity_shape(out.entities, c.circle, Circle{c.center, c.diameter});
    return CommandResult{std::move(out), resize_circle_label(c)};
  }

  Result operator()(const cmd::DeleteEntities& c) const {
    std::set<EntityId> doomed;
    // Unknown numbers are skipped and duplicates merge in the set. The command fails only when
    // nothing is left: {5, 5, 99} with only 5 present deletes 5.
    for (const EntityId id : c.entities) {
      if (find_entity(sketch, id) != nullptr) {
        doomed.insert(id);
      }
    }
    if (doomed.empty()) {
      return std::unexpected(error(SketchErrorKind::nothing_selected));
    }
    // The names follow number order, because the set is sorted. The label lists only the requested
    // entities, not the lines and points that disappear along with them.
    std::vector<std::string> names;
    for (const EntityId id : doomed) {
      names.push_back(entity_name(find_entity(sketch, id)->kind(), id));
    }
    PartSketch out = sketch;
    // Deleting a point takes every line that ends there with it, since a line cannot keep a
    // missing end.
    std::erase_if(out.entities, [&](const Entity& e) {
      const auto* l = std::get_if<Line>(&e.shape);
      return doomed.contains(e.id) ||
             (l != nullptr && (doomed.contains(l->start) || doomed.contains(l->end)));
    });
    drop_loose_points(out.entities);
    return CommandResult{std::move(out), fmt::format("Delete {}", fmt::join(names, ", "))};
  }

  // std::visit needs an overload for every alternative of the variant. The exact overloads above
  // win for entity commands, so this one is reached only when a caller sends a relation command
  // down the plain route.
  template <class RelationCommand>
  Result operator()(const RelationCommand&) const {
    HV_CHECK(false, "a relation command is not a plain entity edit");
    return std::unexpected(error(SketchErrorKind::refused));
  }

  static std::string resize_rectangle_label(const cmd::ResizeRectangle& c) {
    return fmt::format(
        "Rectangle {} to {} × {} mm at {}", entity_name(EntityKind::rectangle, c.rectangle),
        ui::length_mm_text(c.width.nm), ui::length_mm_text(c.height.nm), position_text(c.corner));
  }
  static std::string resize_circle_label(const cmd::ResizeCircle& c) {
    return fmt::format("Circle {} to Ø {} mm at {}", entity_name(EntityKind::circle, c.circle),
                       ui::format_nm_exact(static_cast<std::int64_t>(c.diameter)),
                       position_text(c.center));
  }
};

// Shared last step for edits that go through the solver. The label is made beforehand and passed
// on unchanged, so it shows what was asked for, not positions read back from the solution.
Result solved(const PartSketch& sketch, std::span<const DriveRequest> requests, std::string label) {
  std::expected<PartSketch, SketchError> out = resolve_sketch_edit(sketch, requests);
  if (!out) {
    return std::unexpected(std::move(out.error()));
  }
  return CommandResult{std::move(*out), std::move(label)};
}

// An entity command on a sketch with relations: the plain change re-solved, or the solver's drag.
Result entity_edit_with_relations(const PartSketch& sketch, const SketchCommand& command,
                                  std::uint64_t floor) {
  // Moves and resizes hand the solver the original sketch plus requests describing the change. The
  // other commands are applied plainly first, and the changed sketch is then re-solved.
  const PlainVisitor plain{sketch, floor};
  const std::array<DriveRequest, 1> resolve{Resolve{}};
  // Joining removes this point, so a relation bound to it would lose its target; the edit is
  // refused before anything else is tried.
  if (const auto* join = std::get_if<cmd::Join>(&command)) {
    if (auto bound = refuse_bound_points(sketch.relations, {PointRef::point(join->point)});
        !bound) {
      return std::unexpected(std::move(bound.error()));
    }
  }
  if (const auto* move = std::get_if<cmd::Move>(&command)) {
    // Run for its checks and label only; its sketch is discarded. The solver gets the unmoved
    // sketch and the target position as a request.
    Result checked = plain(*move);
    if (!checked) {
      return checked;
    }
    const std::array<DriveRequest, 1> drag{MovePoint{move->to, PointRef::point(move->point)}};
    return solved(sketch, drag, std::move(checked->label));
  }
  if (const auto* resize = std::get_if<cmd::ResizeRectangle>(&command)) {
    Result checked = plain(*resize);
    if (!checked) {
      return checked;
    }
    // Neither the lookup nor the cast can give null here, because the plain run above has already
    // proved that the rectangle exists and is a rectangle.
    const Rectangle* rect = std::get_if<Rectangle>(&find_entity(sketch, resize->rectangle)->shape);
    std::vector<DriveRequest> requests;
    // Only sizes that really change are requested. Going from 40 × 20 to 50 × 20 sends the width
    // and the corner, and leaves the height alone.
    if (resize->width != rect->width) {
      requests.emplace_back(
          SetLength{resize->width.nm, rectangle_constraint_id(resize->rectangle, "width")});
    }
    if (resize->height != rect->height) {
      requests.emplace_back(
          SetLength{resize->height.nm, rectangle_constraint_id(resize->rectangle, "height")});
    }
    // Sent even when the corner has not changed, so the request list is never empty. The command's
    // corner is the rectangle's sw corner.
    requests.emplace_back(
        MovePoint{resize->corner, PointRef::corner_of(resize->rectangle, WhichCorner::sw)});
    return solved(sketch, requests, std::move(checked->label));
  }
  if (const auto* resize = std::get_if<cmd::ResizeCircle>(&command)) {
    Result checked = plain(*resize);
    if (!checked) {
      return checked;
    }
    const Circle* circle = std::get_if<Circle>(&find_entity(sketch, resize->circle)->shape);
    std::vector<DriveRequest> requests;
    // Same pattern as for rectangles: the diameter is requested only if it differs, the centre
    // every time.
    if (resize->diameter != circle->diameter) {
      requests.emplace_back(SetDiameter{resize->circle, resize->diameter});
    }
    requests.emplace_back(MovePoint{resize->center, PointRef::center(resize->circle)});
    return solved(sketch, requests, std::move(checked->label));
  }
  // Reached by the three add commands, Join and DeleteEntities.
  Result changed = std::visit(plain, command);
  if (!changed) {
    return changed;
  }
  if (std::holds_alternative<cmd::DeleteEntities>(command)) {
    // Compares the points before and after instead of reading the command's list, because a
    // deletion also removes attached lines and loose points that the list does not name.
    const PointMap before = build_point_map(sketch.entities, sketch.relations);
    const PointMap after = build_point_map(changed->sketch.entities, changed->sketch.relations);
    std::set<PointRef> removed;
    for (const auto& [ref, at] : before) {
      if (!after.contains(ref)) {
        removed.insert(ref);
      }
    }
    // Checked against the relations of the original sketch. The plain deletion does not touch
    // relations, so without this refusal one could go on naming a point that is gone.
    if (auto bound = refuse_bound_points(sketch.relations, removed); !bound) {
      return std::unexpected(std::move(bound.error()));
    }
  }
  return solved(changed->sketch, resolve, std::move(changed->label));
}

SketchError too_many_relations() { return error(SketchErrorKind::too_many_relations); }

// Handles the relation commands. All but RemoveRelation end in a solve, so a relation that the
// solver refuses is never returned as part of a sketch.
struct RelationVisitor {
  const PartSketch& sketch;
  std::uint64_t floor;

  Result operator()(const cmd::AddRelation& c) const {
    // A temporary relation with number 0, used only to list the points this kind binds; it is
    // never stored.
    const SketchRelation probe{0, c.kind};
    const std::vector<PointRef> bound = relation_points(probe);
    for (const PointRef& ref : bound) {
      if (!point_exists(sketch, ref)) {
        return std::unexpected(unknown_point(ref));
      }
    }
    if (bound.size() == 2 && bound[0] == bound[1]) {
      return std::unexpected(error(SketchErrorKind::same_points));
    }
    if (const auto* d = std::get_if<Distance>(&c.kind)) {
      // The offset is signed, so negative values down to -kMaxOffset are valid, while zero gives
      // no length to set.
      if (d->offset_nm == 0 || d->offset_nm < -kMaxOffset || d->offset_nm > kMaxOffset) {
        return std::unexpected(no_length_to_set("A distance"));
      }
    }
    if (sketch.relations.size() >= kMaxRelations) {
      return std::unexpected(too_many_relations());
    }
    Numbers numbers(sketch, floor);
    const auto id = numbers.next();
    if (!id) {
      return std::unexpected(id.error());
    }
    PartSketch out = sketch;
    out.relations.push_back(SketchRelation{*id, c.kind});
    out.last_id = *id;
    const std::array<DriveRequest, 1> resolve{Resolve{}};
    return solved(out, resolve, "Add " + relation_row_text(out.relations.back()));
  }

  Result operator()(const cmd::FixPoint& c) const {
    if (!point_exists(sketch, c.point)) {
      return std::unexpected(unknown_point(c.point));
    }
    std::vector<Axis> axes;
    if (c.x) {
      axes.push_back(Axis::x);
    }
    if (c.y) {
      axes.push_back(Axis::y);
    }
    // Refused here with a ready-made text, in the form of a solver refusal, without calling the
    // solver.
    if (axes.empty()) {
      SketchError e = error(SketchErrorKind::refused);
      e.refusal.kind = SolverErrorKind::solver_text;
      e.refusal.first = "fixing needs X, Y or both.";
      return std::unexpected(std::move(e));
    }
    // Counts both axes up front, so the command adds all of its relations or none. With one free
    // place left, fixing X and Y fails instead of fixing X alone.
    if (sketch.relations.size() + axes.size() > kMaxRelations) {
      return std::unexpected(too_many_relations());
    }
    Numbers numbers(sketch, floor);
    PartSketch out = sketch;
    std::vector<std::string> names;
    // Each axis becomes a relation of its own that can be removed separately. From last_id 9 and a
    // lower floor, X gets 10 and Y gets 11.
    for (const Axis axis : axes) {
      const auto id = numbers.next();
      if (!id) {
        return std::unexpected(id.error());
      }
      out.relations.push_back(SketchRelation{*id, Fixed{c.point, axis}});
      out.last_id = *id;
      names.push_back(relation_name(*id));
    }
    const std::string axes_text = axes.size() == 2 ? "X and Y" : (c.x ? "X" : "Y");
    const std::array<DriveRequest, 1> resolve{Resolve{}};
    return solved(
        out, resolve,
        fmt::format("Fix {} in {} ({})", point_ref_name(c.point), axes_text, join_with_and(names)));
  }

  Result operator()(const cmd::AddDimension& c) const {
    for (const PointRef& ref : {c.from, c.to}) {
      if (!point_exists(sketch, ref)) {
        return std::unexpected(unknown_point(ref));
      }
    }
    if (c.from == c.to) {
      return std::unexpected(error(SketchErrorKind::same_points));
    }
    // Dereferencing is allowed because both points were found to exist in the loop above.
    const Position from = *point_position(sketch, c.from);
    const Position to = *point_position(sketch, c.to);
    // The subtraction runs in 128 bits, so it cannot overflow before the range check. The sign
    // records direction: from 30 to 10 gives -20.
    const profiles::Int128 difference =
        c.axis == Axis::x ? profiles::Int128{to.x} - from.x : profiles::Int128{to.y} - from.y;
    // Points level on this axis have a distance of zero, which is not a valid offset; the error
    // names the axis and both points.
    if (difference == 0) {
      SketchError e = error(SketchErrorKind::level_points);
      e.axis = c.axis;
      e.first = point_ref_name(c.from);
      e.second = point_ref_name(c.to);
      return std::unexpected(std::move(e));
    }
    if (difference < -kMaxOffset || difference > kMaxOffset) {
      return std::unexpected(error(SketchErrorKind::coordinate_range));
    }
    if (sketch.relations.size() >= kMaxRelations) {
      return std::unexpected(too_many_relations());
    }
    Numbers numbers(sketch, floor);
    const auto id = numbers.next();
    if (!id) {
      return std::unexpected(id.error());
    }
    // Narrowed only after the range check, as the cast would silently keep just the low 64 bits.
    const auto offset = static_cast<std::int64_t>(difference);
    PartSketch out = sketch;
    out.relations.push_back(SketchRelation{*id, Distance{c.axis, c.from, c.to, offset}});
    out.last_id = *id;
    // The dimension is first stored at its measured offset, which the current geometry already
    // meets. A typed value is then a separate request to change that length.
    std::vector<DriveRequest> requests{Resolve{}};
    const auto magnitude = static_cast<std::uint64_t>(offset < 0 ? -offset : offset);
    // The typed value has no sign, so it is compared with the magnitude. For a measured -20,
    // typing 20 adds no request, while typing 25 asks for a length of 25.
    if (c.value && c.value->nm != magnitude) {
      requests.emplace_back(SetLength{c.value->nm, relation_name(*id)});
    }
    // Calls the solver directly instead of through solved(), because the label has to be made from
    // the relation as it stands after solving.
    std::expected<PartSketch, SketchError> result = resolve_sketch_edit(out, requests);
    if (!result) {
      return std::unexpected(std::move(result.error()));
    }
    const SketchRelation* added = find_relation(*result, *id);
    HV_CHECK(added != nullptr, "a re-solve keeps every relation");
    // `added` belongs to the solved sketch, so the text must be built before that sketch is moved
    // into the result.
    std::string label = "Add " + relation_row_text(*added);
    return CommandResult{std::move(*result), std::move(label)};
  }

  Result operator()(const cmd::SetDistance& c) const {
    const SketchRelation* relation = find_relation(sketch, c.relation);
    if (relation == nullptr) {
      return std::unexpected(error(SketchErrorKind::unknown_relation, c.relation));
    }
    const auto* d = std::get_if<Distance>(&relation->kind);
    if (d == nullptr) {
      return std::unexpected(no_length_to_set(relation_name(c.relation)));
    }
    // Negates in unsigned arithmetic, which is defined even for the smallest signed value, where a
    // plain minus would overflow. For -20 the wrapped result is 20.
    const std::uint64_t old = d->offset_nm < 0 ? 0 - static_cast<std::uint64_t>(d->offset_nm)
                                               : static_cast<std::uint64_t>(d->offset_nm);
    std::string label =
        fmt::format("{} {} to {} mm", relation_name(c.relation), mm_of(old), mm_of(c.value.nm));
    const std::array<DriveRequest, 1> set{SetLength{c.value.nm, relation_name(c.relation)}};
    return solved(sketch, set, std::move(label));
  }

  Result operator()(const cmd::RemoveRelation& c) const {
    const SketchRelation* relation = find_relation(sketch, c.relation);
    if (relation == nullptr) {
      return std::unexpected(error(SketchErrorKind::unknown_relation, c.relation));
    }
    std::string label = "Delete " + relation_row_text(*relation);
    PartSketch out = sketch;
    // Needs no solve: dropping a relation only loosens the sketch, so the geometry stays where it
    // is. last_id stays too, so the removed number is not handed out again.
    std::erase_if(out.relations, [&](const SketchRelation& r) { return r.id == c.relation; });
    return CommandResult{std::move(out), std::move(label)};
  }

  // Counterpart of PlainVisitor's catch-all: it lets std::visit compile and is reached only when
  // an entity command is sent down the relation route.
  template <class EntityCommand>
  Result operator()(const EntityCommand&) const {
    HV_CHECK(false, "an entity command is not a relation edit");
    return std::unexpected(error(SketchErrorKind::refused));
  }
};

// Depends on the order of alternatives in SketchCommand, where AddRelation is at index 8. An
// alternative inserted before it shifts the boundary, and this number must change with it.
bool is_relation_command(const SketchCommand& command) { return command.index() >= 8; }

}  // namespace

// Relation commands are tested first because adding the first relation starts from a sketch
// without any, which the second test would send to the plain route.
Result apply_command_to_sketch(const PartSketch& sketch, const SketchCommand& command,
                               std::uint64_t floor) {
  if (is_relation_command(command)) {
    return apply_relation_edit(sketch, command, floor);
  }
  if (sketch.relations.empty()) {
    return apply_plain_command(sketch, command, floor);
  }
  return entity_edit_with_relations(sketch, command, floor);
}

// Can also be called on a sketch that has relations. They are kept but neither re-solved nor used
// to refuse the edit, so the result may no longer satisfy them.
Result apply_plain_command(const PartSketch& sketch, const SketchCommand& command,
                           std::uint64_t floor) {
  return std::visit(PlainVisitor{sketch, floor}, command);
}

Result apply_relation_edit(const PartSketch& sketch, const SketchCommand& command,
                           std::uint64_t floor) {
  return std::visit(RelationVisitor{sketch, floor}, command);
}

// Goes through all relations before answering, so the refusal lists everything in the way at once
// instead of only the first obstacle.
std::expected<void, SketchError> refuse_bound_points(const std::vector<SketchRelation>& relations,
                                                     const std::set<PointRef>& points) {
  // Points go into a set and are named once, in sorted order; relations are listed in sketch
  // order. Two relations on one shared point give one name and two binders.
  std::set<std::string> names;
  std::vector<std::string> binders;
  for (const SketchRelation& relation : relations) {
    bool binds = false;
    for (const PointRef& ref : relation_points(relation)) {
      if (points.contains(ref)) {
        names.insert(point_ref_name(ref));
        binds = true;
      }
    }
    if (binds) {
      binders.push_back(relation_name(relation.id));
    }
  }
  if (binders.empty()) {
    return {};
  }
  SketchError e = error(SketchErrorKind::refused);
  e.refusal.kind = SolverErrorKind::bound_points;
  e.refusal.names.assign(names.begin(), names.end());
  e.refusal.others = std::move(binders);
  return std::unexpected(std::move(e));
}

RelationStatus sketch_relation_status(const PartSketch& sketch) {
  RelationStatus status;
  if (sketch.relations.empty()) {
    std::vector<std::string> names;
    for (const auto& [ref, at] : build_point_map(sketch.entities, sketch.relations)) {
      names.push_back(point_ref_name(ref));
    }
    std::ranges::sort(names);
    // Makes one group per point and axis, all of X before all of Y. Points A and B give X A, X B,
    // Y A, Y B.
    for (const jobs::Axis axis : {jobs::Axis::x, jobs::Axis::y}) {
      for (const std::string& name : names) {
        status.free.push_back(jobs::Freedom{axis, name, {name}});
      }
    }
    return status;
  }
  // If the input cannot be built, the solver fails, or its answer is not a solved state, the
  // status comes back empty. An empty free list therefore does not prove that the sketch is fully
  // fixed.
  const auto input = build_solver_sketch(sketch.entities, sketch.relations, std::nullopt);
  if (!input) {
    return status;
  }
  const auto solution = jobs::solve_sketch(*input);
  if (!solution) {
    return status;
  }
  const auto* solved_state = std::get_if<jobs::Solution::Solved>(&*solution);
  if (solved_state == nullptr) {
    return status;
  }
  status.free = solved_state->free;
  // Cycles can share constraints. Cycles {a, b} and {b, c} give a, b, c; the linear search keeps
  // this first-seen order, which a sorted set would lose.
  for (const jobs::Cycle& cycle : solved_state->redundant) {
    for (const std::string& id : cycle.constraints) {
      if (std::ranges::find(status.redundant, id) == status.redundant.end()) {
        status.redundant.push_back(id);
      }
    }
  }
  return status;
}

}  // namespace hv::sketch
