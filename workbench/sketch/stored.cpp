#include "workbench/sketch/stored.hpp"

#include <set>
#include <utility>

#include "workbench/sketch/names.hpp"

namespace hv::sketch {
namespace {

using K = StoredSketchErrorKind;

std::unexpected<StoredSketchError> refuse(K kind, std::uint64_t a = 0, std::uint64_t b = 0) {
  return std::unexpected(StoredSketchError{kind, a, b, {}});
}

std::unexpected<StoredSketchError> refuse_named(K kind, std::uint64_t a, std::string text) {
  return std::unexpected(StoredSketchError{kind, a, 0, std::move(text)});
}

bool in_range(const Position& p) noexcept {
  return p.x >= -kMaxCoordinate && p.x <= kMaxCoordinate && p.y >= -kMaxCoordinate &&
         p.y <= kMaxCoordinate;
}

bool is_point(const std::vector<Entity>& entities, EntityId id) noexcept {
  const Entity* entity = find_entity(entities, id);
  return entity != nullptr && std::holds_alternative<Point>(entity->shape);
}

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

std::optional<StoredSketchError> check_shapes(const std::vector<Entity>& entities) {
  // Every number some line end names, so a loose point is found without a scan per point.
  std::set<EntityId> line_ends;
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
    if (!point_exists(entities, point)) {
      return refuse_named(K::unknown_relation_point, relation.id, point_ref_name(point)).error();
    }
  }
  if (points.size() == 2 && points[0] == points[1]) {
    return refuse(K::relation_of_one_point, relation.id).error();
  }
  if (const auto* d = std::get_if<Distance>(&relation.kind)) {
    if (d->offset_nm == 0 || d->offset_nm < -kMaxOffset || d->offset_nm > kMaxOffset) {
      return refuse(K::bad_distance, relation.id).error();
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
  if (!sketch || relations.empty()) {
    return sketch;
  }
  const std::vector<Entity>& checked = sketch->entities;
  EntityId previous = 0;
  for (const SketchRelation& relation : relations) {
    if (relation.id <= previous || relation.id > last_id ||
        find_entity(checked, relation.id) != nullptr) {
      return refuse(K::bad_relation_number, relation.id);
    }
    previous = relation.id;
  }
  for (const SketchRelation& relation : relations) {
    if (std::optional<StoredSketchError> error = check_relation(checked, relation)) {
      return std::unexpected(std::move(*error));
    }
  }
  const PointMap points = build_point_map(checked, relations);
  if (points.size() > kMaxSolverPoints) {
    return refuse(K::too_many_solver_points, points.size());
  }
  const std::uint64_t constraints = solver_constraint_count(checked, relations);
  if (constraints > kMaxSolverConstraints) {
    return refuse(K::too_many_solver_constraints, constraints);
  }
  for (const auto& [ref, at] : points) {
    if (!in_range(at)) {
      return refuse_named(K::point_out_of_solver_range, 0, point_ref_name(ref));
    }
  }
  for (const SketchRelation& relation : relations) {
    if (std::optional<RelationMiss> miss = relation_discrepancy(relation, points)) {
      return refuse_named(K::relation_not_holding, miss->miss_nm, std::move(miss->name));
    }
  }
  sketch->relations = std::move(relations);
  return sketch;
}

std::optional<PartSketch> recheck_sketch(const PartSketch& sketch) {
  std::expected<PartSketch, StoredSketchError> copy =
      sketch_from_stored(sketch.entities, sketch.relations, sketch.last_id);
  if (!copy) {
    return std::nullopt;
  }
  return std::move(*copy);
}

}  // namespace hv::sketch
