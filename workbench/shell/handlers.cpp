#include "workbench/shell/handlers.hpp"

#include "workbench/viewport/records.hpp"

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
// Until the file flow asks Save changes?, Quit is confirmed at once; New and Close wait for it.
void run_file_action(WorkbenchApp& app, FileAction action) {
  if (action == FileAction::quit) app.file_ui.quit_confirmed = true;
}

void close_command_on_new_part(WorkbenchApp& app) {
  if (app.file_ui.part_replacements == app.part_replacements_seen) return;
  app.part_replacements_seen = app.file_ui.part_replacements;
  // An open editor belonged to the part that was replaced: dropped, nothing applied.
  app.open_command = std::monostate{};
  app.selection = Selection::none;
  viewport::set_standard_view(app.view, viewport::ViewOrientation::isometric);
}
void request_remote_rebuild_command(WorkbenchApp&) {}

}  // namespace hv::shell
