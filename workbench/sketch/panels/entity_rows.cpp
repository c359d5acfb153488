#include "workbench/sketch/panels/entity_rows.hpp"

#include <fmt/format.h>

#include "workbench/sketch/names.hpp"
#include "workbench/sketch/part_edits.hpp"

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

}  // namespace hv::panels
