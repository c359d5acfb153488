// For this folder only: the texts of a list joined with ", ".
#pragma once

#include <string>

namespace hv::collaboration::internal {

// Each item written by `text`, the items separated by ", "; empty for an empty list.
template <class List, class Text>
std::string joined(const List& list, Text text) {
  std::string out;
  for (const auto& item : list) {
    if (!out.empty()) out += ", ";
    out += text(item);
  }
  return out;
}

}  // namespace hv::collaboration::internal
