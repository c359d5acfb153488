// The small rules that pointer snapping, the sketch summary, the demo sketch and the Sketch
// panel's entity list share: the free position in nanometres, the snapping reach and order of
// candidates, the count phrase of one entity kind, the commands the demo sketch keeps, and one
// row of the entity list.
//
// Nothing here fails: a missing entity gives no row, a kind the sketch lacks gives no phrase.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// Free positions stay within ±2 m.
inline constexpr std::int64_t kFreePositionLimitNm = 2'000'000'000'000;
// A candidate within this many screen points of the pointer is in reach.
inline constexpr float kSnapReachPoints = 8.0F;

// A coordinate in millimetres as nanometres: x · 1,000,000 rounded half away from zero, clamped
// to ±kFreePositionLimitNm; not a number gives 0.
[[nodiscard]] std::int64_t free_position_nm(double x_mm);

// What snapping compares of a candidate: its screen distance, whether it is a corner or centre
// rather than a point, and its entity number.
struct SnapCandidateRank {
  float distance = 0;
  bool secondary = false;
  EntityId number = 0;
};

// At most kSnapReachPoints away; a distance that is not a number is never near.
[[nodiscard]] bool is_near_candidate(const SnapCandidateRank& candidate);

// Distances by the total order of 32-bit floats, then points before corners and centres, then
// the smaller number.
[[nodiscard]] std::strong_ordering snap_candidate_order(const SnapCandidateRank& a,
                                                        const SnapCandidateRank& b);

// "1 rectangle", "3 circles"; none when the sketch has no entity of that kind.
[[nodiscard]] std::optional<std::string> kind_count_phrase(const PartSketch& sketch,
                                                           EntityKind kind);

// False only for a command that adds a relation binding a circle's centre: the demo sketch
// types the bracket without its bores.
[[nodiscard]] bool keeps_demo_command(const SketchCommand& command);

// One row of the Sketch panel's "Entities ({})" list.
struct EntityRow {
  EntityKind kind = EntityKind::Point;
  std::uint64_t number = 0;
  std::string title;        // "R1 · rectangle"
  std::string description;  // the entity's line, "R1 · rectangle 40 × 20 mm at (0, 0) mm"
  friend bool operator==(const EntityRow&, const EntityRow&) = default;
};

// The row of the entity with `entity`'s number, looked up in `entities` (ascending numbers);
// none when the number is missing.
[[nodiscard]] std::optional<EntityRow> entity_list_row(const std::vector<Entity>& entities,
                                                       const Entity& entity);

}  // namespace hv::sketch
