// One row of the Sketch panel's entity list. Nothing here fails: a missing entity (or centerline)
// gives no row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/model.hpp"

namespace hv::panels {

// One row of the Sketch panel's "Entities ({})" list.
struct EntityRow {
  sketch::EntityKind kind = sketch::EntityKind::point;
  std::uint64_t number = 0;
  std::string title;        // "R1 · rectangle"
  std::string description;  // the entity's line, "R1 · rectangle 40 × 20 mm at (0, 0) mm"
  friend bool operator==(const EntityRow&, const EntityRow&) = default;
};

// The row of the entity with `entity`'s number, looked up in `entities` (ascending numbers);
// none when the number is missing.
[[nodiscard]] std::optional<EntityRow> entity_list_row(const std::vector<sketch::Entity>& entities,
                                                       const sketch::Entity& entity);

// The row of the sketch's centerline, listed among the entities by its number:
// "CL9 · centerline", "CL9 · centerline from (0, -10) mm to (0, 100) mm"; none without one.
[[nodiscard]] std::optional<EntityRow> centerline_list_row(const sketch::PartSketch& sketch);

}  // namespace hv::panels
