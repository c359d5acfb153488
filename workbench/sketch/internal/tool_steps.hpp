// The last steps the curve and turned-part tools share: a finished edit applied as one history
// step, and the sketch numbered above everything the part has handed out.
#pragma once

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "workbench/sketch/sketch_editor.hpp"

namespace hv::sketch::internal {

// Ends the pending gesture and applies `out` as one step labelled `label`; answers the label, or
// none when the change was refused (its sentence is then the editor's notice).
inline std::optional<std::string> finish_tool_edit(SketchEditor& editor,
                                                   std::expected<PartSketch, SketchError> out,
                                                   std::string label) {
  editor.pending = pending::Idle{};
  auto applied = apply_sketch_change(editor, std::move(out), std::move(label));
  sync_entry_fields(editor);
  if (!applied) return std::nullopt;
  return std::move(*applied);
}

// The sketch with its last number raised to the editor's floor, so that the edit numbers its
// new things above every number the part has handed out.
inline PartSketch numbered_sketch(const SketchEditor& editor) {
  PartSketch s = editor.sketch;
  s.last_id = std::max(s.last_id, editor.entity_number_floor);
  return s;
}

}  // namespace hv::sketch::internal
