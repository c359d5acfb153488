/*
 * Turns raw pointer positions, sketches and commands into small answers for the panel code. The
 * helpers hold no state and change none of their arguments, so they can be called in any order.
 * Rows and phrases come back as optionals, where none means there is nothing to show.
 */
#include "workbench/sketch/panel_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "workbench/sketch/names.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::sketch {

std::int64_t free_position_nm(double x_mm) {
  const double nm = std::round(x_mm * 1'000'000.0);
  // This test has to come before the cast: std::clamp passes a NaN through, and converting one to
  // an integer is undefined. Infinities need no case of their own, since the clamp brings them to
  // the limit.
  if (std::isnan(nm)) return 0;
  constexpr auto kLimit = static_cast<double>(kFreePositionLimitNm);
  return static_cast<std::int64_t>(std::clamp(nm, -kLimit, kLimit));
}

bool is_near_candidate(const SnapCandidateRank& candidate) {
  return candidate.distance <= kSnapReachPoints;
}

std::strong_ordering snap_candidate_order(const SnapCandidateRank& a, const SnapCandidateRank& b) {
  if (const auto by_distance = std::strong_order(a.distance, b.distance); by_distance != 0) {
    return by_distance;
  }
  if (a.secondary != b.secondary) {
    return a.secondary ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  return a.number <=> b.number;
}

std::optional<std::string> kind_count_phrase(const PartSketch& sketch, EntityKind kind) {
  const auto n =
      std::ranges::count_if(sketch.entities, [&](const Entity& e) { return e.kind() == kind; });
  if (n == 0) return std::nullopt;
  return fmt::format("{} {}{}", n, entity_kind_name(kind), n == 1 ? "" : "s");
}

bool keeps_demo_command(const SketchCommand& command) {
  const auto* add = std::get_if<commands::AddRelation>(&command);
  if (add == nullptr) return true;
  // The number 0 is a placeholder, as only the relation's kind decides which points it binds.
  const std::vector<PointRef> points = relation_points(SketchRelation{0, add->kind});
  return std::ranges::none_of(points,
                              [](const PointRef& r) { return r.kind == PointRefKind::Center; });
}

std::optional<EntityRow> entity_list_row(const std::vector<Entity>& entities,
                                         const Entity& entity) {
  // The row is built from the stored entity, so an outdated `entity` argument still gives current
  // text.
  const Entity* found = find_entity(entities, entity.id);
  if (found == nullptr) return std::nullopt;
  return EntityRow{found->kind(), found->id,
                   fmt::format("{} · {}", entity_name(found->kind(), found->id),
                               entity_kind_name(found->kind())),
                   sketch_entity_text(entities, *found)};
}

}  // namespace hv::sketch
