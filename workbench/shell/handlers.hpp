// The command handlers that the command editors, the part file flow and the remote windows
// own. The dispatcher calls them; each does nothing in a state it does not apply to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/smoke.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/sketch_editor.hpp"

namespace hv::shell {

// The sketch and feature editors: opening, switching, applying and closing them, the relation,
// delete, undo and redo commands. Each reports its outcome in the status notice or the
// editor's own message; a refused sketch or part edit keeps the last good part.
void choose_sketch_tool(WorkbenchApp& app, desktop::WindowPass& pass, sketch::SketchTool tool);
void relation_command(WorkbenchApp& app, desktop::WindowPass& pass, sketch::SketchTool tool);
void delete_selection(WorkbenchApp& app);
void exit_sketch(WorkbenchApp& app, desktop::WindowPass& pass);
void edit_feature(WorkbenchApp& app, desktop::WindowPass& pass);
// The Revolved Boss/Base panel: Revolve1 about the sketch's centerline, new or open again.
void revolve_feature(WorkbenchApp& app, desktop::WindowPass& pass);
void accept_open_command(WorkbenchApp& app, desktop::WindowPass& pass);
void cancel_open_command(WorkbenchApp& app, desktop::WindowPass& pass);
// Esc with the sketch editor open: asks "Discard the sketch edits?" while the working sketch
// differs from the one the editor opened, else closes the editor as Cancel does.
void escape_sketch_editor(WorkbenchApp& app, desktop::WindowPass& pass);
// The question's Discard: closes the editor as Cancel does and keeps the session for Undo.
void discard_sketch_edits(WorkbenchApp& app, desktop::WindowPass& pass);
// Undo reopens the discarded session while the part is unchanged since; else it undoes the
// sketch editor's last change, or the part's.
[[nodiscard]] bool discarded_sketch_restorable(const WorkbenchApp& app);
void undo_command(WorkbenchApp& app);
void redo_command(WorkbenchApp& app);
void new_part_command(WorkbenchApp& app);
void open_view_orientation_menu(WorkbenchApp& app, desktop::WindowPass& pass,
                                std::optional<ScreenPoint> at);
// The command search pop-up with an empty query, its field focused.
void open_command_search(WorkbenchApp& app, desktop::WindowPass& pass);

// Smart Dimension's value entry: opened at a distance label (only selects a relation that is no
// distance), applied when the pop-up reports Apply. A length that does not parse or a refused
// sketch command keeps the entry open with the refusal under its field.
void open_dimension_entry(WorkbenchApp& app, desktop::WindowPass& pass, sketch::EntityId relation,
                          ScreenPoint at);
void apply_dimension_entry(WorkbenchApp& app, desktop::WindowPass& pass);
// Commits the sketch editor's typed rectangle as the Rectangle tool would; nothing without an
// open sketch editor.
void commit_rectangle_entry(WorkbenchApp& app);

// Stores the smoke run's report once (lines, pass flag, painted frames, logic passes, whether the
// window was hidden) and closes the window; a second report is dropped.
void publish_smoke_report(WorkbenchApp& app, desktop::WindowPass& pass, const SmokeHandle& handle,
                          bool passed, std::vector<std::string> lines);

// After the part was replaced: closes the open command unapplied, clears the selection and turns
// the view isometric; nothing while the replacement count is the one last seen.
void close_command_on_new_part(WorkbenchApp& app);

// Rebuild on remote worker: asks the session for a remote rebuild; its refusal, or "Rebuild on
// …: checking this account's remote compute setting.", becomes the status notice. In
// remote_windows.cpp.
void request_remote_rebuild_command(WorkbenchApp& app);

}  // namespace hv::shell
