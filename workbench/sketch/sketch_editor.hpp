// The sketch editor: an editing session of a copy of the part's sketch, with its tool, its
// selection and its own undo and redo over snapshots of the edited sketch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/model.hpp"

namespace hv::sketch {

enum class Tool : std::uint8_t {
  select = 0,
  line = 1,
  rectangle = 2,
  circle = 3,
  smart_dimension = 4,
  horizontal = 5,
  vertical = 6,
  fix = 7,
};

struct SketchEditor {
  Tool tool = Tool::select;
  PartSketch sketch;          // the edited sketch
  PartSketch started_from;    // the sketch the editor was opened on
  std::optional<std::uint64_t> selected_entity;
  std::optional<std::uint64_t> selected_relation;
  std::vector<PartSketch> undo_history;
  std::vector<PartSketch> redo_history;
  std::string message;
};

// Opens an editor on a copy of the sketch with the tool.
[[nodiscard]] SketchEditor open_sketch_editor(const PartSketch& sketch, Tool tool);

}  // namespace hv::sketch
