/*
 * Passes commands other than AddRelation straight through, and passes a relation when none of the
 * points it binds is a circle's centre.
 */
#include "workbench/sketch/demo_commands.hpp"

#include <algorithm>
#include <variant>
#include <vector>

namespace hv::sketch {

bool keeps_demo_command(const SketchCommand& command) {
  const auto* add = std::get_if<commands::AddRelation>(&command);
  if (add == nullptr) return true;
  const std::vector<PointRef> points = relation_points(SketchRelation{0, add->kind});
  return std::ranges::none_of(points,
                              [](const PointRef& r) { return r.kind == PointRefKind::center; });
}

}  // namespace hv::sketch
