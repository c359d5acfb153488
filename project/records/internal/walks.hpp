// The two walks shared by the scope of an assignment and the selection summary of the screens:
// down from a selection to its parts, and up from ids to the assemblies above them.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>

#include "project/records/model.hpp"

namespace hv::records::internal {

struct SelectionWalk {
  std::set<std::string> parts;         // the parts selected or below a selected assembly
  std::set<std::string> assemblies;    // the assemblies selected or reached
  std::optional<std::string> missing;  // the first id that names no component, when stopped there
};

// Walks down from the selection (the last selected id first, an assembly's children in list
// order), each id once. With `stop_at_missing` the walk ends at the first id that names no
// component and reports it; otherwise such ids are passed over.
[[nodiscard]] SelectionWalk walk_selection(const Model& model,
                                           std::span<const std::string> selected,
                                           bool stop_at_missing);

// Every assembly that lists one of `ids` as a child, directly or through other assemblies; an id
// of `ids` that is itself such an assembly stays in the result.
[[nodiscard]] std::set<std::string> ancestors(const Model& model, const std::set<std::string>& ids);

}  // namespace hv::records::internal
