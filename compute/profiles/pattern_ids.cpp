/*
 * Names the walls of pattern copies: the rename table is asked first, and an id is derived from
 * wall, pattern and position only when it has no entry.
 */
#include "compute/profiles/pattern_ids.hpp"

#include <fmt/format.h>

namespace hv::profiles {

std::string derived_wall_id(std::string_view pattern_id, CopyIndex copy, std::string_view wall_id) {
  switch (copy.kind) {
    case 0:
      return fmt::format("{}.{}.{}.{}", wall_id, pattern_id, copy.i, copy.j);
    case 1:
      // Copy 1/4 of pattern p for wall w gives w.p.r1-4; the r keeps it apart from grid cell (1,
      // 4), w.p.1.4.
      return fmt::format("{}.{}.r{}-{}", wall_id, pattern_id, copy.i, copy.j);
    default:
      return fmt::format("{}.{}.mirror", wall_id, pattern_id);
  }
}

std::string pattern_copy_id(std::string_view pattern_id,
                            const std::optional<PatternRenames>& renames, CopyIndex copy,
                            std::string_view wall_id) {
  if (renames) {
    const auto it = renames->find(std::pair<CopyIndex, std::string>{copy, std::string(wall_id)});
    if (it != renames->end()) return it->second;
  }
  return derived_wall_id(pattern_id, copy, wall_id);
}

}  // namespace hv::profiles
