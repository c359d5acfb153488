/*
 * Builds the text of entity list rows from the sketch model, one function for ordinary entities
 * and one for the centerline. Both only read the sketch, and they share the title form of name,
 * dot and kind, so their rows look alike in one list.
 */
#include "workbench/sketch/panels/entity_rows.hpp"

#include <fmt/format.h>

#include "workbench/sketch/names.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/units.hpp"

namespace hv::panels {

std::optional<EntityRow> entity_list_row(const std::vector<sketch::Entity>& entities,
                                         const sketch::Entity& entity) {
  const sketch::Entity* found = sketch::find_entity(entities, entity.id);
  if (found == nullptr) return std::nullopt;
  return EntityRow{found->kind(), found->id,
                   fmt::format("{} · {}", sketch::entity_name(found->kind(), found->id),
                               sketch::entity_kind_name(found->kind())),
                   sketch::sketch_entity_text(entities, *found)};
}

std::optional<EntityRow> centerline_list_row(const sketch::PartSketch& sketch) {
  if (!sketch.centerline) return std::nullopt;
  const sketch::Centerline& axis = *sketch.centerline;
  // The title is built first because the description starts with it.
  const std::string title = fmt::format(
      "{} · {}", sketch::entity_name(sketch::EntityKind::centerline, axis.id),
      sketch::entity_kind_name(sketch::EntityKind::centerline));
  // The centerline stores only two y values, as it lies on x = 0; the zeros supply that x for both
  // ends.
  return EntityRow{sketch::EntityKind::centerline, axis.id, title,
                   fmt::format("{} from {} to {}", title, ui::format_point_mm(0, axis.y0_nm),
                               ui::format_point_mm(0, axis.y1_nm))};
}

}  // namespace hv::panels
