// Builds sketches for tests, fuzz targets and benchmarks: every entity and relation takes the
// next number of the counter, as the edit commands hand them out.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "workbench/sketch/model.hpp"

namespace hv::sketch::internal {

class SketchBuilder {
 public:
  EntityId add(EntityShape shape) {
    const EntityId id = ++sketch_.last_id;
    sketch_.entities.push_back(Entity{id, std::move(shape)});
    return id;
  }
  EntityId relate(RelationKind kind) {
    const EntityId id = ++sketch_.last_id;
    sketch_.relations.push_back(SketchRelation{id, std::move(kind)});
    return id;
  }
  EntityId point(std::int64_t x, std::int64_t y) { return add(Point{{x, y}}); }
  EntityId line(EntityId start, EntityId end) { return add(Line{start, end}); }
  EntityId rectangle(std::int64_t x, std::int64_t y, std::uint64_t w, std::uint64_t h) {
    return add(Rectangle{{x, y}, {w}, {h}});
  }
  EntityId circle(std::int64_t x, std::int64_t y, std::uint64_t diameter) {
    return add(Circle{{x, y}, diameter});
  }
  // The corners as points, then one line per edge in order, the last one closing the chain.
  std::vector<EntityId> polygon(const std::vector<Position>& corners) {
    std::vector<EntityId> points;
    for (const Position& p : corners) {
      points.push_back(point(p.x, p.y));
    }
    std::vector<EntityId> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
      lines.push_back(line(points[i], points[(i + 1) % points.size()]));
    }
    return lines;
  }
  PartSketch& sketch() { return sketch_; }
  PartSketch take() { return std::move(sketch_); }

 private:
  PartSketch sketch_;
};

}  // namespace hv::sketch::internal
