// Read-only queries of a model for the collaboration screens, and the one edit of a shape: use
// counts, what a selection covers, the rows of the component tree, a shape's dimensions and the
// replacement of one of them. None of them fails: an id that names no component is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/records/model.hpp"

namespace hv::records {

// Every list ordered by id (byte order), each id once.
struct SelectionSummary {
  std::vector<std::string> parts;  // selected parts and parts below selected assemblies
  std::vector<std::pair<std::string, std::uint64_t>> shared;  // parts used 2 or more times
  std::vector<std::string> affected;  // assemblies holding one of `parts`, at any depth
  std::vector<std::string> outside;   // `affected` neither selected nor reached from the selection
  friend bool operator==(const SelectionSummary&, const SelectionSummary&) = default;
};

struct ComponentRow {
  std::string id;
  std::uint64_t depth = 0;
  std::uint64_t uses = 0;  // 0 when no assembly names the id
  bool repeated = false;   // the id has an earlier row; this one is not expanded
  friend bool operator==(const ComponentRow&, const ComponentRow&) = default;
};

// The tree stops opening assemblies once it holds more than this many rows.
inline constexpr std::size_t kMaxTreeRows = 2048;

struct Dimension {
  std::string_view name;  // "width_um" and the like
  std::uint32_t value = 0;
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

// For each id named by some assembly, the number of children entries naming it.
[[nodiscard]] std::map<std::string, std::uint64_t> collect_child_ids(const Model& model);

[[nodiscard]] SelectionSummary expand_selection(const Model& model,
                                                std::span<const std::string> selected);

// The tree from the root in display order; a repeated id gets one unexpanded row.
[[nodiscard]] std::vector<ComponentRow> component_tree_rows(const Model& model);

// Block: width, height, depth; plate: the same and bore; pin: diameter, length; assembly: none.
[[nodiscard]] std::vector<Dimension> shape_dimensions(const Shape& shape);

// A copy with the named dimension replaced (unchecked), or nothing when the kind has no such
// dimension.
[[nodiscard]] std::optional<Shape> set_shape_dimension(const Shape& shape, std::string_view name,
                                                       std::uint32_t value);

// The name without a trailing "_um" ("width_um" gives "width").
[[nodiscard]] std::string dimension_label(std::string_view name);

}  // namespace hv::records
