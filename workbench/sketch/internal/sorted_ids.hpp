// Highlight and membership lists hold each entity number once, in increasing order.
#pragma once

#include <algorithm>
#include <vector>

#include "workbench/sketch/model.hpp"

namespace hv::sketch::internal {

inline void sort_unique(std::vector<EntityId>& ids) {
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace hv::sketch::internal
