// The steps the curve and turned-part tools share: the corner a typed value is for, a finished
// edit applied as one history step, and the sketch numbered above everything the part has handed
// out.
#pragma once

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"

namespace hv::sketch::internal {

// The corner point a typed chamfer or fillet value is for: the selected point, else the point the
// tool's first click rests on; none before either.
inline std::optional<EntityId> chosen_corner(const SketchEditor& editor) {
  if (editor.selection && editor.selection->kind == EntityKind::point) return editor.selection->id;
  if (const auto* p = std::get_if<pending::CurvePoints>(&editor.pending);
      p != nullptr && !p->at.empty()) {
    return point_entity_at(editor.sketch.entities, p->at.front());
  }
  return std::nullopt;
}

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
