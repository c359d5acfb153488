// Places the part panels in the layout: the feature tree or the Boss-Extrude1 panel in the left
// side panel, the selection details in the details area, and the drawer's "Workers and demo"
// controls with the event log's header. The panels see the workbench through a PanelWorkbench
// built here each frame: the selected tree item (the shell's selection), the open command's
// state, and the dispatcher for the commands they run.
#pragma once

#include "platform/desktop/window.hpp"
#include "workbench/shell/layout.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/panels/panel_workbench.hpp"

namespace hv::shell {

// The tree item of the shell's selection, and back.
[[nodiscard]] panels::TreeItem tree_item_of(const WorkbenchApp& app);
void select_tree_item(WorkbenchApp& app, const panels::TreeItem& item);

// Sets the layout's left panel, details, drawer controls and event log header for this frame.
void place_part_panels(WorkbenchApp& app, desktop::WindowPass& pass, LayoutState& state);

}  // namespace hv::shell
