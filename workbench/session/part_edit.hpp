// The edits of the open part, each taken by the one entry `Session::edit`: the part-level edits
// of the sketch folder (the rectangle drawn, a side, the depth of Boss-Extrude1, a sketch
// command, a replaced sketch), the sketch editor's sketch on Exit Sketch, a typed width, height
// or depth, and Undo and Redo. A new kind of part edit is one more alternative here and one more
// case in the session.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "workbench/sketch/model.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::session {

namespace edits {
// The sketch editor's sketch replaces Sketch1; `snapshots` are the editor's undo snapshots,
// oldest first, read during the call only (they let an outline that was closed while editing be
// reopened).
struct ExitSketch {
  sketch::PartSketch sketch;
  std::span<const sketch::PartSketch> snapshots;
};
// A width, height or depth as typed: the text is read as a length first (a text that is no length
// is refused with invalid_length and the dimension).
struct TypedDimension {
  sketch::PartDimension dimension = sketch::PartDimension::width;
  std::string text;
};
// One step back or forward in the part's history; nothing changes when that side is empty.
struct Undo {};
struct Redo {};
}  // namespace edits

using PartEdit = std::variant<sketch::PartEdit, edits::ExitSketch, edits::TypedDimension,
                              edits::Undo, edits::Redo>;

}  // namespace hv::session
