// The assemblies above a set of ids, by the parent lists of a model; shared by the scope walk
// and the selection summary.
#pragma once

#include <set>
#include <string>

#include "project/model.hpp"

namespace hv::project::internal {

// Every assembly that lists one of `ids` as a child, directly or through other assemblies; an id
// of `ids` that is itself such an assembly stays in the result.
[[nodiscard]] std::set<std::string> ancestors(const Model& model, const std::set<std::string>& ids);

}  // namespace hv::project::internal
