// Drawing the window layout: the regions' backgrounds and separators, and each region opened as
// a child area at its rectangle under its id and name, recorded in the accessibility registry.
// A region whose owner's panel is not built yet shows its name as a hint; the viewport region
// holds what LayoutState::viewport draws, the drawer's event log area the log's rows in a
// vertical scroll area.
#pragma once

#include <functional>

#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/event_log.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/window_layout.hpp"

namespace hv::shell {

struct LayoutState {
  const PanelToggles& panels;
  OpenCommand open_command;
  // The feature entry open is Revolve1's, not Boss-Extrude1's: its region is named after it.
  bool revolve_entry = false;
  // Draws the viewport inside its open region (the child area filling the centre).
  std::function<void(const ui::Rect&)> viewport = {};
  // The event log shown in the drawer; none shows an empty area. The header, when given, is
  // drawn above its entries.
  const ui::EventLog* event_log = nullptr;
  std::function<void()> event_log_header = {};
  // Draw the Parts Library panel inside its region (given the region's rectangle) and the Part
  // details panel inside its own; none shows the region's name.
  std::function<void(const ui::Rect&)> library = {};
  std::function<void()> library_details = {};
  // Draws the Project review area, or the assembly preview in its place, inside its region;
  // none shows the region's name.
  std::function<void(const ui::Rect&)> project_screen = {};
  // Draws the Project panel inside its region (given the region's rectangle); none shows the
  // region's name.
  std::function<void(const ui::Rect&)> project = {};
  // The part panels: the left side panel, the selection details and the drawer's controls, each
  // given its region; a region without one shows its name.
  std::function<void(const ui::Rect&)> left_panel = {};
  std::function<void(const ui::Rect&)> details = {};
  std::function<void(const ui::Rect&)> drawer_controls = {};
  // The bars' contents, each drawn inside its open region; an empty one shows the region's name.
  std::function<void(const ui::Rect&)> title_bar = {};
  std::function<void(const ui::Rect&)> command_tabs = {};
  std::function<void(const ui::Rect&)> command_bar = {};
  std::function<void(const ui::Rect&)> view_tools = {};
  std::function<void(const ui::Rect&)> status_bar = {};
  std::function<void(const ui::Rect&)> units = {};
};

// Draws one frame's layout inside the current ImGui window.
void draw_window_layout(const LayoutState& state, const ui::WindowLayout& layout,
                        const ui::Palette& palette, ui::AccessibilityRegistry& registry);

}  // namespace hv::shell
