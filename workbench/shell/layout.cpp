#include "workbench/shell/layout.hpp"

#include <imgui.h>

#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

ImVec2 min_of(const ui::Rect& r) { return {r.x0, r.y0}; }
ImVec2 max_of(const ui::Rect& r) { return {r.x1, r.y1}; }

void fill(ImDrawList* list, const ui::Rect& r, ui::Rgba colour) {
  list->AddRectFilled(min_of(r), max_of(r), ui::to_imgui(colour));
}

// 1-point separator lines, drawn as one-pixel rows or columns inside the named edge.
void line_along_bottom(ImDrawList* list, const ui::Rect& r, ui::Rgba c) {
  fill(list, {r.x0, r.y1 - 1, r.x1, r.y1}, c);
}
void line_along_top(ImDrawList* list, const ui::Rect& r, ui::Rgba c) {
  fill(list, {r.x0, r.y0, r.x1, r.y0 + 1}, c);
}
void line_along_right(ImDrawList* list, const ui::Rect& r, ui::Rgba c) {
  fill(list, {r.x1 - 1, r.y0, r.x1, r.y1}, c);
}

// Opens a region's child area at its rectangle, records it and closes it again; the owners of
// the regions' contents draw between the two once they exist.
void region(const char* id, const char* name, const ui::Rect& r,
            ui::AccessibilityRegistry& registry, ImVec2 padding = {0, 0}) {
  ImGui::SetCursorScreenPos(min_of(r));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::BeginChild(id, ImVec2(r.width(), r.height()), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
  ImGui::EndChild();
  ImGui::PopStyleVar();
  registry.record_control({name, ui::ControlKind::region, r, true, false, {}});
}

const char* left_panel_name(OpenCommand command) {
  switch (command) {
    case OpenCommand::sketch_editor: return "Sketch properties panel";
    case OpenCommand::depth_entry: return "Boss-Extrude1 properties panel";
    case OpenCommand::none: break;
  }
  return "Feature tree panel";
}

}  // namespace

void draw_window_layout(const LayoutState& state, const ui::WindowLayout& l,
                        const ui::Palette& palette, ui::AccessibilityRegistry& registry) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const auto panel = palette[ui::PaletteEntry::panel];
  const auto bar = palette[ui::PaletteEntry::bar];
  const auto separator = palette[ui::PaletteEntry::separator];
  const ui::Rect status_band{l.status_bar.x0, l.status_bar.y0, l.units.x1, l.units.y1};
  const bool editor = state.open_command != OpenCommand::none;
  const bool project = state.panels.project_panel && !editor;
  const bool library = !project && state.panels.parts_library && !editor;

  // 1. Backgrounds and separators.
  fill(list, l.title_bar, bar);
  fill(list, l.command_tabs, panel);
  fill(list, l.command_bar, panel);
  fill(list, l.left_column, panel);
  fill(list, status_band, bar);
  line_along_bottom(list, l.command_bar, separator);
  line_along_right(list, l.left_column, separator);
  line_along_top(list, status_band, separator);

  // 2. The bars.
  region("title", "Title bar", l.title_bar, registry);
  region("tabs", "Command tabs", l.command_tabs, registry);
  region("commands", "Command bar", l.command_bar, registry);

  // 3. The left column.
  if (project) {
    region("project", "Project panel", l.left_column, registry);
  } else if (library) {
    region("library", "Parts Library panel", l.left_column, registry);
  } else {
    region("left", left_panel_name(state.open_command), l.upper_panel, registry);
    line_along_top(list, l.selection_details, separator);
    region("details", "Selection details", l.selection_details, registry);
  }

  // 4. Part details, in the bottom area while the drawer is closed.
  if (l.bottom_area && state.panels.parts_library && !state.panels.diagnostics_drawer) {
    fill(list, *l.bottom_area, panel);
    line_along_top(list, *l.bottom_area, separator);
    region("library-details", "Part details", *l.bottom_area, registry);
  }

  // 5. The centre: the project review area, or the viewport with the View tools strip.
  if (project) {
    region("project-screen", "Project review area", l.centre, registry);
  } else {
    region("viewport-region", "Viewport", l.centre, registry);
    registry.record_widget_rect(ui::kViewportWidgetId, l.centre);
    const auto& v = l.view_tools_strip;
    list->AddRectFilled(min_of(v), max_of(v), ui::to_imgui(ui::scaled(panel, 0.92)), 6.0f);
    list->AddRect(min_of(v), max_of(v), ui::to_imgui(separator), 6.0f, 0, 1.0f);
    region("view-tools", "View tools", l.view_tools_content, registry);
  }

  // 6. The drawer: its controls and the event log beside them.
  if (state.panels.diagnostics_drawer && l.bottom_area && l.event_log && l.drawer_controls) {
    fill(list, *l.bottom_area, panel);
    line_along_top(list, *l.bottom_area, separator);
    fill(list, {l.drawer_controls->x0, l.drawer_controls->y0, l.drawer_controls->x0 + 1,
                l.drawer_controls->y1},
         separator);
    region("drawer-controls", "Workers and demo", *l.drawer_controls, registry);
    region("event-log", "Event log", *l.event_log, registry, ImVec2(12, 8));
  }

  // 7. The status band.
  region("status", "Status bar", l.status_bar, registry);
  region("status-right", "Units and diagnostics", l.units, registry);
}

}  // namespace hv::shell
