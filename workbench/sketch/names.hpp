// The names of sketch things in texts and solver ids, and the joining of name lists.
//
// Nothing here fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compute/jobs/solution.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// The kind's letter and the number: P4, L7, R2, C5, CL9.
[[nodiscard]] std::string entity_name(EntityKind kind, EntityId id);

// "point", "line", "rectangle", "circle" or "centerline".
[[nodiscard]] std::string_view entity_kind_name(EntityKind kind);

// "D" and the number: D7.
[[nodiscard]] std::string relation_name(EntityId id);

// A rectangle's wall by index 0 to 3: R2.bottom, R2.right, R2.top, R2.left.
[[nodiscard]] std::string edge_name(EntityId rectangle, std::uint8_t wall);

// Nothing for no text, the text itself for one, else "A, B and C".
[[nodiscard]] std::string join_with_and(std::span<const std::string> texts);

// As join_with_and for up to eight texts; more give the first eight and "and N more".
[[nodiscard]] std::string join_names_limited(std::span<const std::string> texts);

// One conflict cycle of the solver: "D1 and D2 conflict on X by 0.5 mm".
[[nodiscard]] std::string conflict_cycle_text(const jobs::Cycle& cycle);

}  // namespace hv::sketch
