#include "workbench/shell/handlers.hpp"

namespace hv::shell {

void choose_sketch_tool(WorkbenchApp&, desktop::WindowPass&, sketch::SketchTool) {}
void relation_command(WorkbenchApp&, desktop::WindowPass&, sketch::SketchTool) {}
void delete_selection(WorkbenchApp&) {}
void exit_sketch(WorkbenchApp&, desktop::WindowPass&) {}
void edit_feature(WorkbenchApp&, desktop::WindowPass&) {}
void accept_open_command(WorkbenchApp&, desktop::WindowPass&) {}
void cancel_open_command(WorkbenchApp&, desktop::WindowPass&) {}
void undo_command(WorkbenchApp&) {}
void redo_command(WorkbenchApp&) {}
void new_part_command(WorkbenchApp&) {}
void open_view_orientation_menu(WorkbenchApp&, desktop::WindowPass&, std::optional<ScreenPoint>) {}
void open_path_window(WorkbenchApp&, PathWindowMode) {}
void save_command(WorkbenchApp&) {}
void run_file_action(WorkbenchApp&, FileAction) {}
void close_command_on_new_part(WorkbenchApp&) {}
void request_remote_rebuild_command(WorkbenchApp&) {}

}  // namespace hv::shell
