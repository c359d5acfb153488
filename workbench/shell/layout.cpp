#include "workbench/shell/layout.hpp"

#include <imgui.h>

#include <algorithm>
#include <functional>

#include "workbench/sketch/panels/shared_pieces.hpp"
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

struct Frame {
  float pad_x = 0;
  float pad_y = 0;
  bool scroll = false;
};

// Opens a region's child area at its rectangle with the frame around its content, records it,
// draws the content and closes it again.
void region(const char* id, const char* name, const ui::Rect& r,
            ui::AccessibilityRegistry& registry, Frame frame,
            const std::function<void()>& content) {
  ImGui::SetCursorScreenPos(min_of(r));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.pad_x, frame.pad_y));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;
  if (!frame.scroll) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  // A child with padding keeps it only when it has a border; the border itself is not drawn.
  const bool padded = frame.pad_x > 0 || frame.pad_y > 0;
  if (padded) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild(id, ImVec2(r.width(), r.height()), padded, flags);
  ImGui::PopStyleVar();
  if (padded) ImGui::PopStyleColor();
  registry.record_control({name, ui::ControlKind::region, r, true, false, {}});
  content();
  ImGui::EndChild();
}

// The name of a region whose owner has not drawn it yet.
std::function<void()> hint(const char* name, const ui::Palette& palette) {
  return [name, &palette] { ui::hint_text(name, palette); };
}

// The same in a bar, which lays its content out left to right, vertically centred.
std::function<void()> bar_hint(const char* name, const ui::Palette& palette) {
  return [name, &palette] {
    const float height = ImGui::GetWindowHeight();
    ImGui::SetCursorPos(ImVec2(8, std::max(0.0f, (height - ImGui::GetTextLineHeight()) / 2)));
    ui::hint_text(name, palette);
  };
}

// The bar's content when its owner draws it, else its name.
std::function<void()> bar_content(const std::function<void(const ui::Rect&)>& draw,
                                  const ui::Rect& r, const char* name, const ui::Palette& palette) {
  if (!draw) return bar_hint(name, palette);
  return [&draw, r] { draw(r); };
}

// A vertical scroll area filling the region, its content in a plain frame with the margins.
std::function<void()> scroll_area(const char* id, ImVec2 margins, std::function<void()> content) {
  return [id, margins, content = std::move(content)] {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margins);
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild(id, ImVec2(0, 0), true, ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    content();
    ImGui::EndChild();
  };
}

// A panel's content drawn into its region, or `otherwise` without one.
std::function<void()> filled(const std::function<void(const ui::Rect&)>& panel, const ui::Rect& r,
                             std::function<void()> otherwise) {
  if (!panel) return otherwise;
  return [&panel, r] { panel(r); };
}

// The plain frames of the panels: inner margins, the content full width.
constexpr Frame kPanelFrame{10, 8, false};
constexpr Frame kWideFrame{12, 8, false};
constexpr Frame kReviewFrame{14, 10, false};
constexpr Frame kBar{0, 0, false};
constexpr Frame kEventLogFrame{12, 8, true};

const char* left_panel_name(OpenCommand command, bool revolve_entry) {
  switch (command) {
    case OpenCommand::sketch_editor: return "Sketch properties panel";
    case OpenCommand::depth_entry:
      return revolve_entry ? "Revolve1 properties panel" : "Boss-Extrude1 properties panel";
    case OpenCommand::feature_entry: return "Feature properties panel";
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
  region("title", "Title bar", l.title_bar, registry, kBar,
         bar_content(state.title_bar, l.title_bar, "Title bar", palette));
  region("tabs", "Command tabs", l.command_tabs, registry, kBar,
         bar_content(state.command_tabs, l.command_tabs, "Command tabs", palette));
  region("commands", "Command bar", l.command_bar, registry, kBar,
         bar_content(state.command_bar, l.command_bar, "Command bar", palette));

  // 3. The left column.
  if (project) {
    region("project", "Project panel", l.left_column, registry, kPanelFrame,
           filled(state.project, l.left_column, hint("Project panel", palette)));
  } else if (library) {
    region("library", "Parts Library panel", l.left_column, registry, kPanelFrame,
           filled(state.library, l.left_column, hint("Parts Library panel", palette)));
  } else {
    const char* left = left_panel_name(state.open_command, state.revolve_entry);
    region("left", left, l.upper_panel, registry, kPanelFrame,
           filled(state.left_panel, l.upper_panel, hint(left, palette)));
    line_along_top(list, l.selection_details, separator);
    region("details", "Selection details", l.selection_details, registry, kBar,
           scroll_area("selection-details-scroll", {10, 8},
                       filled(state.details, l.selection_details,
                              hint("Selection details", palette))));
  }

  // 4. Part details, in the bottom area while the drawer is closed.
  if (l.bottom_area && state.panels.parts_library && !state.panels.diagnostics_drawer) {
    fill(list, *l.bottom_area, panel);
    line_along_top(list, *l.bottom_area, separator);
    region("library-details", "Part details", *l.bottom_area, registry, kWideFrame,
           state.library_details ? state.library_details : hint("Part details", palette));
  }

  // 5. The centre: the project review area, or the viewport with the View tools strip.
  if (project) {
    // The review area is drawn on the window's background: the clear colour behind it is dark.
    fill(list, l.centre, panel);
    region("project-screen", "Project review area", l.centre, registry, kReviewFrame,
           filled(state.project_screen, l.centre, hint("Project review area", palette)));
  } else {
    region("viewport-region", "Viewport", l.centre, registry, kBar, [&] {
      if (state.viewport) state.viewport(l.centre);
      // The View tools strip lies over what the viewport painted, in the viewport's own list
      // (a child area is drawn after its parent).
      ImDrawList* over = ImGui::GetWindowDrawList();
      const auto& v = l.view_tools_strip;
      over->AddRectFilled(min_of(v), max_of(v), ui::to_imgui(ui::scaled(panel, 0.92)), 6.0f);
      over->AddRect(min_of(v), max_of(v), ui::to_imgui(separator), 6.0f, 0, 1.0f);
    });
    registry.record_widget_rect(ui::kViewportWidgetId, l.centre);
    region("view-tools", "View tools", l.view_tools_content, registry, kBar,
           bar_content(state.view_tools, l.view_tools_content, "View tools", palette));
  }

  // 6. The drawer: its controls and the event log beside them.
  if (state.panels.diagnostics_drawer && l.bottom_area && l.event_log && l.drawer_controls) {
    fill(list, *l.bottom_area, panel);
    line_along_top(list, *l.bottom_area, separator);
    fill(list, {l.drawer_controls->x0, l.drawer_controls->y0, l.drawer_controls->x0 + 1,
                l.drawer_controls->y1},
         separator);
    region("drawer-controls", "Workers and demo", *l.drawer_controls, registry, kBar,
           scroll_area("drawer-controls-scroll", {12, 8},
                       filled(state.drawer_controls, *l.drawer_controls,
                              hint("Workers and demo", palette))));
    region("event-log", "Event log", *l.event_log, registry, kEventLogFrame, [&] {
      if (state.event_log_header) state.event_log_header();
      if (state.event_log != nullptr) panels::event_log_panel(*state.event_log, palette, registry);
    });
  }

  // 7. The status band.
  region("status", "Status bar", l.status_bar, registry, kBar,
         bar_content(state.status_bar, l.status_bar, "Status bar", palette));
  region("status-right", "Units and diagnostics", l.units, registry, kBar,
         bar_content(state.units, l.units, "Units and diagnostics", palette));
}

}  // namespace hv::shell
