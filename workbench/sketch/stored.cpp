/*
 * Admits a sketch given as plain lists of entities, relations and curves, or answers with the
 * first error found. Sketches without curves go through sketch_from_stored and those with curves
 * through sketch_with_curves_from_stored; both use the same checks of numbers, shapes and
 * relations. The order of the checks matters, because later ones look up points without testing
 * the result, relying on earlier ones to have shown that they exist. Nothing is repaired: an
 * accepted sketch keeps the values it came with. recheck_sketch sends an existing sketch through
 * the same path.
 */
#include "workbench/sketch/stored.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>
#include <utility>

#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/turned.hpp"

namespace hv::sketch {
namespace {

using K = StoredSketchErrorKind;

// The unexpected value converts to whatever std::expected a caller returns. Helpers that answer
// with an optional error take `.error()` from it instead.
std::unexpected<StoredSketchError> refuse(K kind, std::uint64_t a = 0, std::uint64_t b = 0) {
  return std::unexpected(StoredSketchError{kind, a, b, {}});
}

std::unexpected<StoredSketchError> refuse_named(K kind, std::uint64_t a, std::string text) {
  return std::unexpected(StoredSketchError{kind, a, 0, std::move(text)});
}

// Both ends of the range are allowed, so a coordinate of exactly kMaxCoordinate passes.
bool in_range(const Position& p) noexcept {
  return p.x >= -kMaxCoordinate && p.x <= kMaxCoordinate && p.y >= -kMaxCoordinate &&
         p.y <= kMaxCoordinate;
}

// A number that belongs to nothing and one that belongs to another shape both give false, so one
// test covers both mistakes.
bool is_point(const std::vector<Entity>& entities, EntityId id) noexcept {
  const Entity* entity = find_entity(entities, id);
  return entity != nullptr && std::holds_alternative<Point>(entity->shape);
}

// Numbers must rise strictly from at least 1 and stay within last_id, which rules out zero,
// duplicates and disorder in a single pass. With last_id 5, the list 1, 3, 3 returns 3 and the
// list 2, 7 returns 7.
template <typename List>
std::optional<EntityId> first_bad_number(const List& list, std::uint64_t last_id) {
  EntityId previous = 0;
  for (const auto& item : list) {
    if (item.id <= previous || item.id > last_id) {
      return item.id;
    }
    previous = item.id;
  }
  return std::nullopt;
}

// `line_ends` comes with the points the arcs and slots use, which are not loose either.
std::optional<StoredSketchError> check_shapes(const std::vector<Entity>& entities,
                                              std::set<EntityId> line_ends = {}) {
  // Every number some line end names, so a loose point is found without a scan per point.
  for (const Entity& entity : entities) {
    if (const auto* line = std::get_if<Line>(&entity.shape)) {
      line_ends.insert(line->start);
      line_ends.insert(line->end);
    }
  }
  for (const Entity& entity : entities) {
    if (const auto* p = std::get_if<Point>(&entity.shape)) {
      if (!in_range(p->at)) {
        return refuse(K::coordinate_out_of_range, entity.id).error();
      }
      // A point has to serve something. Those used by arcs and slots arrive already in
      // `line_ends`, so just a point that neither a line nor a curve names is refused.
      if (!line_ends.contains(entity.id)) {
        return refuse(K::loose_point, entity.id).error();
      }
    } else if (const auto* line = std::get_if<Line>(&entity.shape)) {
      if (!is_point(entities, line->start)) {
        return refuse(K::line_end_not_point, entity.id, line->start).error();
      }
      if (!is_point(entities, line->end)) {
        return refuse(K::line_end_not_point, entity.id, line->end).error();
      }
      // This compares numbers and not places: it refuses a line that names one point twice, after
      // both ends are known to be points.
      if (line->start == line->end) {
        return refuse(K::line_of_one_point, entity.id).error();
      }
    } else if (const auto* rect = std::get_if<Rectangle>(&entity.shape)) {
      if (!in_range(rect->corner)) {
        return refuse(K::coordinate_out_of_range, entity.id).error();
      }
    } else if (const auto* circle = std::get_if<Circle>(&entity.shape)) {
      if (!in_range(circle->center)) {
        return refuse(K::coordinate_out_of_range, entity.id).error();
      }
      if (circle->diameter < kMinDiameter || circle->diameter > kMaxDiameter) {
        return refuse(K::diameter_out_of_range, entity.id).error();
      }
    }
  }
  return std::nullopt;
}

std::optional<StoredSketchError> check_relation(const std::vector<Entity>& entities,
                                                const SketchRelation& relation) {
  const std::vector<PointRef> points = relation_points(relation);
  for (const PointRef& point : points) {
    // Existence comes first because the later steps, the point map and the discrepancy, work with
    // the positions of these points.
    if (!point_exists(entities, point)) {
      return refuse_named(K::unknown_relation_point, relation.id, point_ref_name(point)).error();
    }
  }
  // The size test lets relations on a single point through, such as Fixed, which have no second
  // point to compare.
  if (points.size() == 2 && points[0] == points[1]) {
    return refuse(K::relation_of_one_point, relation.id).error();
  }
  if (const auto* d = std::get_if<Distance>(&relation.kind)) {
    // The sign gives the direction and either one is allowed, but an offset of zero is refused, as
    // is one beyond kMaxOffset on either side.
    if (d->offset_nm == 0 || d->offset_nm < -kMaxOffset || d->offset_nm > kMaxOffset) {
      return refuse(K::bad_distance, relation.id).error();
    }
  }
  return std::nullopt;
}

// The checks of the relations once their numbers are known to be good: their points and
// offsets, the solver's limits, the range of every point and the discrepancy of each.
std::optional<StoredSketchError> check_relations(const std::vector<Entity>& checked,
                                                 const std::vector<SketchRelation>& relations) {
  for (const SketchRelation& relation : relations) {
    if (std::optional<StoredSketchError> error = check_relation(checked, relation)) {
      return error;
    }
  }
  const PointMap points = build_point_map(checked, relations);
  // These are the counts and limits that build_solver_sketch applies, so a sketch accepted here is
  // not refused there for its size.
  if (points.size() > kMaxSolverPoints) {
    return refuse(K::too_many_solver_points, points.size()).error();
  }
  const std::uint64_t constraints = solver_constraint_count(checked, relations);
  if (constraints > kMaxSolverConstraints) {
    return refuse(K::too_many_solver_constraints, constraints).error();
  }
  for (const auto& [ref, at] : points) {
    // check_shapes looked at one corner of a rectangle, while the map also has the corners worked
    // out from its size. A corner at x = kMaxCoordinate with a width of 1 passes there and fails
    // here.
    if (!in_range(at)) {
      return refuse_named(K::point_out_of_solver_range, 0, point_ref_name(ref)).error();
    }
  }
  for (const SketchRelation& relation : relations) {
    // Nothing is solved at this point: the positions must already satisfy the relation. The size
    // of the miss is put into the error along with the name.
    if (std::optional<RelationMiss> miss = relation_discrepancy(relation, points)) {
      return refuse_named(K::relation_not_holding, miss->miss_nm, std::move(miss->name)).error();
    }
  }
  return std::nullopt;
}

// Whatever is not an arc is called a slot, and curve_points assumes the same with std::get. A
// third curve shape would need both changed, or curve_points would throw.
const char* curve_word(const CurveEntity& curve) {
  return std::holds_alternative<Arc>(curve.shape) ? "arc" : "slot";
}

std::vector<EntityId> curve_points(const CurveEntity& curve) {
  if (const auto* arc = std::get_if<Arc>(&curve.shape)) {
    return {arc->center, arc->start, arc->end};
  }
  const auto& slot = std::get<Slot>(curve.shape);
  return {slot.end0, slot.end1};
}

std::optional<StoredSketchError> check_curve_shapes(const PartSketch& sketch) {
  for (const CurveEntity& curve : sketch.curves) {
    const std::vector<EntityId> points = curve_points(curve);
    for (const EntityId point : points) {
      // All the points of a curve are proved to exist before its other tests, which the slot test
      // below depends on.
      if (!is_point(sketch.entities, point)) {
        return StoredSketchError{K::curve_end_not_point, curve.id, point, curve_word(curve)};
      }
    }
    // Compares each pair once: an arc has three pairs, centre with start, centre with end and
    // start with end, and a slot has one.
    for (std::size_t i = 0; i < points.size(); ++i) {
      for (std::size_t j = i + 1; j < points.size(); ++j) {
        if (points[i] == points[j]) {
          return StoredSketchError{K::curve_of_one_point, curve.id, 0, curve_word(curve)};
        }
      }
    }
    if (const auto* slot = std::get_if<Slot>(&curve.shape)) {
      if (slot->width_nm < kMinSlotWidth || slot->width_nm > kMaxDiameter) {
        return refuse(K::bad_slot_width, curve.id).error();
      }
      // Dereferenced without a test, because the loop above has shown that both ends are points of
      // this sketch.
      const Position a = *point_position(sketch, PointRef::point(slot->end0));
      const Position b = *point_position(sketch, PointRef::point(slot->end1));
      // A slot must run along one axis: ends at (0, 0) and (5, 0) pass, while (0, 0) and (5, 2)
      // differ in both coordinates and are refused.
      if (a.x != b.x && a.y != b.y) {
        return refuse(K::slot_not_level, curve.id).error();
      }
    }
  }
  return std::nullopt;
}

// How far apart two positions are along the axis where they differ most.
std::uint64_t miss_between(const Position& a, const Position& b) {
  // Subtracting as unsigned values, the larger less the smaller, gives the true distance even
  // where a signed subtraction would overflow. For 5 and -3 the wrapped result is 8.
  const auto span = [](std::int64_t p, std::int64_t q) {
    return p > q ? static_cast<std::uint64_t>(p) - static_cast<std::uint64_t>(q)
                 : static_cast<std::uint64_t>(q) - static_cast<std::uint64_t>(p);
  };
  // The larger gap is zero exactly when both axes agree, so zero means the same place. (0, 0) and
  // (3, 7) give 7.
  return std::max(span(a.x, b.x), span(a.y, b.y));
}

// The curve relations: what each joins, then whether Coincident, Concentric and Radius hold for
// the stored positions. Tangents are left to the solve, which finds the curve they define.
std::optional<StoredSketchError> check_curve_relations(const PartSketch& sketch) {
  // Null stands for an unknown number as well as for a curve that is a slot.
  const auto arc_of = [&](EntityId id) -> const Arc* {
    const CurveEntity* curve = find_curve(sketch, id);
    return curve != nullptr ? std::get_if<Arc>(&curve->shape) : nullptr;
  };
  // Dereferences without a test, so each branch must show that a point exists before asking for
  // its position.
  const auto at = [&](const PointRef& ref) { return *point_position(sketch, ref); };
  for (const CurveRelation& relation : sketch.curve_relations) {
    const EntityId id = relation.id;
    // Stays empty for a tangent, which skips the distance test at the end of the loop.
    std::optional<std::uint64_t> miss;
    if (const auto* t = std::get_if<Tangent>(&relation.kind)) {
      const Entity* line_entity = find_entity(sketch.entities, t->line);
      const auto* line = line_entity != nullptr ? std::get_if<Line>(&line_entity->shape) : nullptr;
      const Arc* arc = arc_of(t->arc);
      const auto on_arc = [&](EntityId p) { return arc != nullptr && (p == arc->start || p == arc->end); };
      // The line must share exactly one end with the arc. The two answers are equal when neither
      // end is shared and also when both are, so one comparison refuses both cases. Sharing is by
      // point number, not by position.
      if (line == nullptr || arc == nullptr || on_arc(line->start) == on_arc(line->end)) {
        return refuse(K::bad_tangent, id).error();
      }
    } else if (const auto* c = std::get_if<Coincident>(&relation.kind)) {
      for (const PointRef& point : {c->a, c->b}) {
        if (!point_exists(sketch.entities, point)) {
          return refuse_named(K::unknown_relation_point, id, point_ref_name(point)).error();
        }
      }
      if (c->a == c->b) {
        return refuse(K::relation_of_one_point, id).error();
      }
      miss = miss_between(at(c->a), at(c->b));
    } else if (const auto* c = std::get_if<Concentric>(&relation.kind)) {
      const std::optional<PointRef> a = centre_ref(sketch, c->a);
      const std::optional<PointRef> b = centre_ref(sketch, c->b);
      // Both sides must have a centre, and a curve cannot be concentric with itself.
      if (!a || !b || c->a == c->b) {
        return refuse(K::bad_concentric, id).error();
      }
      miss = miss_between(at(*a), at(*b));
    } else {
      const auto& r = std::get<Radius>(relation.kind);
      const Arc* arc = arc_of(r.arc);
      // A radius is held to half of the limits for diameters.
      if (arc == nullptr || r.radius_nm < kMinDiameter / 2 || r.radius_nm > kMaxDiameter / 2) {
        return refuse(K::bad_radius, id).error();
      }
      // The end that lies level with the centre carries the dimension.
      const Position centre = at(PointRef::point(arc->center));
      // Starting from the largest value means that an arc with neither end level with its centre
      // keeps a huge miss, and its radius relation is refused.
      std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
      for (const EntityId end : {arc->start, arc->end}) {
        const Position p = at(PointRef::point(end));
        if (p.x == centre.x || p.y == centre.y) {
          // A level end differs from the centre along one axis at most, so the larger gap is the
          // real radius. With the centre at (0, 0), ends at (5, 0) and (3, 4) and a radius of 6,
          // just the first end counts and the miss is 1.
          const std::uint64_t length = miss_between(centre, p);
          best = std::min(best, length > r.radius_nm ? length - r.radius_nm : r.radius_nm - length);
        }
      }
      miss = best;
    }
    // The match is exact: a miss of a single nanometre is refused.
    if (miss && *miss != 0) {
      return refuse_named(K::relation_not_holding, *miss, relation_name(id)).error();
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<PartSketch, StoredSketchError> check_entity_numbers(std::vector<Entity> entities,
                                                                  std::uint64_t last_id) {
  if (entities.size() > kMaxEntities) {
    return refuse(K::too_many_entities, entities.size());
  }
  if (last_id > kMaxLastId) {
    return refuse(K::counter_too_large, last_id);
  }
  // Numbers are settled before shapes, since lines refer to their end points by number and the
  // errors of check_shapes name entities the same way.
  if (const std::optional<EntityId> bad = first_bad_number(entities, last_id)) {
    return refuse(K::bad_entity_number, *bad);
  }
  if (std::optional<StoredSketchError> error = check_shapes(entities)) {
    return std::unexpected(std::move(*error));
  }
  return PartSketch{std::move(entities), {}, last_id};
}

std::expected<PartSketch, StoredSketchError> sketch_from_stored(
    std::vector<Entity> entities, std::vector<SketchRelation> relations, std::uint64_t last_id) {
  if (relations.size() > kMaxRelations) {
    return refuse(K::too_many_relations, relations.size());
  }
  std::expected<PartSketch, StoredSketchError> sketch =
      check_entity_numbers(std::move(entities), last_id);
  // With no relations the sketch is complete here. The solver limits and the range of derived
  // points are part of check_relations, so they are not applied to it.
  if (!sketch || relations.empty()) {
    return sketch;
  }
  const std::vector<Entity>& checked = sketch->entities;
  EntityId previous = 0;
  for (const SketchRelation& relation : relations) {
    // Entities and relations share one counter, so rising order is not enough: relation 3 is
    // refused if an entity already has number 3.
    if (relation.id <= previous || relation.id > last_id ||
        find_entity(checked, relation.id) != nullptr) {
      return refuse(K::bad_relation_number, relation.id);
    }
    previous = relation.id;
  }
  if (std::optional<StoredSketchError> error = check_relations(checked, relations)) {
    return std::unexpected(std::move(*error));
  }
  // The relations are attached after all their checks have passed; until then the sketch holds
  // entities alone.
  sketch->relations = std::move(relations);
  return sketch;
}

std::expected<PartSketch, StoredSketchError> sketch_with_curves_from_stored(PartSketch stored) {
  // Plain and curve relations are counted together against one limit, as are entities and curves
  // below.
  const std::size_t relation_count = stored.relations.size() + stored.curve_relations.size();
  if (relation_count > kMaxRelations) {
    return refuse(K::too_many_relations, relation_count);
  }
  const std::size_t entity_count = stored.entities.size() + stored.curves.size();
  if (entity_count > kMaxEntities) {
    return refuse(K::too_many_entities, entity_count);
  }
  if (stored.last_id > kMaxLastId) {
    return refuse(K::counter_too_large, stored.last_id);
  }
  if (const std::optional<EntityId> bad = first_bad_number(stored.entities, stored.last_id)) {
    return refuse(K::bad_entity_number, *bad);
  }
  // The points that curves use are gathered before the shapes are checked. Without them, an arc's
  // centre that no line touches would be refused as loose.
  std::set<EntityId> used;
  for (const CurveEntity& curve : stored.curves) {
    for (const EntityId point : curve_points(curve)) used.insert(point);
  }
  if (std::optional<StoredSketchError> error = check_shapes(stored.entities, std::move(used))) {
    return std::unexpected(std::move(*error));
  }
  // The curves' own order is tested first; the loop then looks for a number already given to an
  // entity and stops at the first bad one.
  std::optional<EntityId> bad_curve = first_bad_number(stored.curves, stored.last_id);
  for (const CurveEntity& curve : stored.curves) {
    if (bad_curve) break;
    if (find_entity(stored.entities, curve.id) != nullptr) bad_curve = curve.id;
  }
  if (bad_curve) {
    return refuse(K::bad_curve_number, *bad_curve);
  }
  if (std::optional<StoredSketchError> error = check_curve_shapes(stored)) {
    return std::unexpected(std::move(*error));
  }
  // Both relation lists take their numbers from the one counter: neither may reuse an entity's,
  // a curve's or the other list's.
  const auto taken = [&](EntityId id) {
    return find_entity(stored.entities, id) != nullptr || find_curve(stored, id) != nullptr;
  };
  if (const std::optional<EntityId> bad = first_bad_number(stored.relations, stored.last_id)) {
    return refuse(K::bad_relation_number, *bad);
  }
  for (const SketchRelation& relation : stored.relations) {
    if (taken(relation.id)) return refuse(K::bad_relation_number, relation.id);
  }
  if (const std::optional<EntityId> bad = first_bad_number(stored.curve_relations, stored.last_id)) {
    return refuse(K::bad_relation_number, *bad);
  }
  for (const CurveRelation& relation : stored.curve_relations) {
    // The plain relations have passed by now, so a clash between the two lists is reported against
    // the curve relation.
    if (taken(relation.id) || find_relation(stored, relation.id) != nullptr) {
      return refuse(K::bad_relation_number, relation.id);
    }
  }
  if (!stored.relations.empty()) {
    if (std::optional<StoredSketchError> error = check_relations(stored.entities, stored.relations)) {
      return std::unexpected(std::move(*error));
    }
  }
  // Runs after check_curve_shapes, because the radius test reads the positions of an arc's centre
  // and ends without testing that they exist.
  if (std::optional<StoredSketchError> error = check_curve_relations(stored)) {
    return std::unexpected(std::move(*error));
  }
  // Last, the drawing itself: its loops, crossings and tangents, as every edit of it is solved.
  const auto solved = solve_arc_sketch(stored, 0, std::nullopt, nullptr);
  if (!solved) {
    std::string sentence = sketch_error_text(solved.error());
    // The solve words its errors as refused edits. That opening is cut off where present, leaving
    // the reason itself for the error text.
    constexpr std::string_view kRefused = "Refused, nothing changed: ";
    if (sentence.starts_with(kRefused)) sentence.erase(0, kRefused.size());
    return refuse_named(K::curves_not_solving, 0, std::move(sentence));
  }
  // The sketch goes back with the positions it came with; the solve above served as a test and its
  // result is not used.
  return stored;
}

std::optional<PartSketch> recheck_sketch(const PartSketch& sketch) {
  // Both checks work on copies, so the given sketch is untouched whatever the outcome. The reason
  // for a failure is dropped: the caller learns just that there is no valid copy.
  std::expected<PartSketch, StoredSketchError> copy =
      has_curves(sketch) ? sketch_with_curves_from_stored(sketch)
                         : sketch_from_stored(sketch.entities, sketch.relations, sketch.last_id);
  if (!copy) {
    return std::nullopt;
  }
  // sketch_from_stored builds its result from entities, relations and the counter, which leaves
  // the centerline out. It has to be put back before check_centerline looks at the copy.
  copy->centerline = sketch.centerline;
  if (!check_centerline(*copy)) return std::nullopt;
  return std::move(*copy);
}

}  // namespace hv::sketch
