/*
 * Answers questions about a model by walking its components, and makes changed copies of a shape.
 * One pass over the children lists gives the use counts that both the selection summary and the
 * tree rows need. The summary walks down from the selection to its parts and then climbs to the
 * assemblies that hold them, while the tree is walked with an explicit stack. The two places that
 * spell dimension names must agree, or a dimension that is listed could not be replaced.
 */
#include "project/records/queries.hpp"

#include <set>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "project/records/internal/walks.hpp"
#include "project/records/validation.hpp"

namespace hv::records {

namespace {

// The names are views of string literals and the values are copies, so a result may outlive its
// shape.
struct Dimensions {
  std::vector<Dimension> operator()(const Shape::Assembly&) const { return {}; }
  std::vector<Dimension> operator()(const Shape::Block& b) const {
    return {{"width_um", b.width_um}, {"height_um", b.height_um}, {"depth_um", b.depth_um}};
  }
  std::vector<Dimension> operator()(const Shape::Plate& p) const {
    return {{"width_um", p.width_um},
            {"height_um", p.height_um},
            {"depth_um", p.depth_um},
            {"bore_um", p.bore_um}};
  }
  std::vector<Dimension> operator()(const Shape::Pin& p) const {
    return {{"diameter_um", p.diameter_um}, {"length_um", p.length_um}};
  }
};

// The field of `shape` that `name` names, or nullptr.
std::uint32_t* dimension_field(Shape& shape, std::string_view name) {
  // The pointer returned goes into the caller's shape and holds while that shape lives and keeps
  // its kind.
  if (auto* b = std::get_if<Shape::Block>(&shape)) {
    if (name == "width_um") return &b->width_um;
    if (name == "height_um") return &b->height_um;
    if (name == "depth_um") return &b->depth_um;
  } else if (auto* p = std::get_if<Shape::Plate>(&shape)) {
    if (name == "width_um") return &p->width_um;
    if (name == "height_um") return &p->height_um;
    if (name == "depth_um") return &p->depth_um;
    if (name == "bore_um") return &p->bore_um;
  } else if (auto* n = std::get_if<Shape::Pin>(&shape)) {
    if (name == "diameter_um") return &n->diameter_um;
    if (name == "length_um") return &n->length_um;
  }
  return nullptr;
}

}  // namespace

std::map<std::string, std::uint64_t> collect_child_ids(const Model& model) {
  // Counted by hash first: a large model names its children tens of thousands of times, and
  // ids sharing long prefixes make every ordered comparison slow.
  std::unordered_map<std::string_view, std::uint64_t> by_hash;
  for (const auto& c : model.components) {
    if (const auto* a = std::get_if<Shape::Assembly>(&c.shape)) {
      for (const auto& child : a->children) ++by_hash[child];
    }
  }
  std::map<std::string, std::uint64_t> counts;
  // The hashed keys are views into the model; they are copied here, so the result no longer
  // depends on it.
  for (const auto& [id, count] : by_hash) counts.emplace(id, count);
  return counts;
}

SelectionSummary expand_selection(const Model& model, std::span<const std::string> selected) {
  const internal::SelectionWalk walk = internal::walk_selection(model, selected, false);
  const auto& parts = walk.parts;
  const auto& reached = walk.assemblies;  // selected or reached assemblies

  SelectionSummary summary;
  const auto counts = collect_child_ids(model);
  for (const auto& id : parts) {
    summary.parts.push_back(id);
    const auto count = counts.find(id);
    // The count covers the whole model, not the selection: a part named by s1 and s2 counts 2 even
    // when just s2 is selected. A part that no assembly names has no entry.
    if (count != counts.end() && count->second >= 2) summary.shared.emplace_back(id, count->second);
  }
  // The assemblies that hold a part at any depth: the fixed point of adding every assembly with a
  // child among the parts or the assemblies added so far, reached here along the parent lists.
  for (const auto& id : internal::ancestors(model, parts)) {
    summary.affected.push_back(id);
    if (!reached.contains(id)) summary.outside.push_back(id);
  }
  return summary;
}

std::vector<ComponentRow> component_tree_rows(const Model& model) {
  const ShapesById shapes = shapes_by_id(model);
  const auto counts = collect_child_ids(model);
  struct Visit {
    const std::string* id;
    std::uint64_t depth;
  };
  std::vector<Visit> stack{{&model.root, 0}};
  std::set<std::string> visited;
  std::vector<ComponentRow> rows;
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    const std::string& id = *visit.id;
    const bool repeated = !visited.insert(id).second;
    const auto count = counts.find(id);
    rows.push_back({id, visit.depth, count == counts.end() ? 0 : count->second, repeated});
    // The row is already added, so a repeated or unknown id still shows, and a cycle ends at its
    // first repeat. The limit stops opening, not listing: ids already on the stack still get rows,
    // so the result can exceed kMaxTreeRows.
    if (repeated || rows.size() > kMaxTreeRows) continue;
    const auto found = shapes.find(id);
    if (found == shapes.end()) continue;
    if (const auto* a = std::get_if<Shape::Assembly>(found->second)) {
      // Pushed last to first, so that the first child is popped first.
      for (auto it = a->children.rbegin(); it != a->children.rend(); ++it) {
        stack.push_back({&*it, visit.depth + 1});
      }
    }
  }
  return rows;
}

std::vector<Dimension> shape_dimensions(const Shape& shape) {
  return std::visit(Dimensions{}, static_cast<const Shape::variant&>(shape));
}

std::optional<Shape> set_shape_dimension(const Shape& shape, std::string_view name,
                                         std::uint32_t value) {
  Shape copy = shape;
  // Points into the copy, so the caller's shape stays as it was.
  std::uint32_t* field = dimension_field(copy, name);
  if (field == nullptr) return std::nullopt;
  *field = value;
  return copy;
}

std::string dimension_label(std::string_view name) {
  // One suffix is dropped: "_um" gives an empty label, while "um" stays whole.
  if (name.size() >= 3 && name.ends_with("_um")) name.remove_suffix(3);
  return std::string(name);
}

}  // namespace hv::records
