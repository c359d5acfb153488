// The command handlers that the command editors, the part file flow and the remote windows
// own. The dispatcher calls them; each does nothing in a state it does not apply to.
#pragma once

#include <optional>

#include "platform/desktop/window.hpp"
#include "workbench/shell/file_ui.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/sketch_editor.hpp"

namespace hv::shell {

enum class FileAction : std::uint8_t { new_part, close, quit };

// The sketch and feature editors. They come with the command editors' work; until then they do
// nothing.
void choose_sketch_tool(WorkbenchApp& app, desktop::WindowPass& pass, sketch::SketchTool tool);
void relation_command(WorkbenchApp& app, desktop::WindowPass& pass, sketch::SketchTool tool);
void delete_selection(WorkbenchApp& app);
void exit_sketch(WorkbenchApp& app, desktop::WindowPass& pass);
void edit_feature(WorkbenchApp& app, desktop::WindowPass& pass);
void accept_open_command(WorkbenchApp& app, desktop::WindowPass& pass);
void cancel_open_command(WorkbenchApp& app, desktop::WindowPass& pass);
void undo_command(WorkbenchApp& app);
void redo_command(WorkbenchApp& app);
void new_part_command(WorkbenchApp& app);
void open_view_orientation_menu(WorkbenchApp& app, desktop::WindowPass& pass,
                                std::optional<ScreenPoint> at);

// The part file flow. It comes with the file flow's work; until then these do nothing, but for
// Quit, which is confirmed at once.
void open_path_window(WorkbenchApp& app, PathWindowMode mode);
void save_command(WorkbenchApp& app);
void run_file_action(WorkbenchApp& app, FileAction action);
// When the part-replacement count moved since the commands last saw it: drops the open command
// without applying it, clears the selection and turns the view to Isometric with a fit.
void close_command_on_new_part(WorkbenchApp& app);

// Rebuild on remote worker. It comes with the remote windows' work; until then it does nothing.
void request_remote_rebuild_command(WorkbenchApp& app);

}  // namespace hv::shell
