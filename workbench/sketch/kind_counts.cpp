/*
 * Counts by one pass over the whole entity list, so the phrase takes a plain "s" for every count
 * but one and zero never reaches it.
 */
#include "workbench/sketch/kind_counts.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "workbench/sketch/names.hpp"

namespace hv::sketch {

std::optional<std::string> kind_count_phrase(const PartSketch& sketch, EntityKind kind) {
  const auto n =
      std::ranges::count_if(sketch.entities, [&](const Entity& e) { return e.kind() == kind; });
  if (n == 0) return std::nullopt;
  return fmt::format("{} {}{}", n, entity_kind_name(kind), n == 1 ? "" : "s");
}

}  // namespace hv::sketch
