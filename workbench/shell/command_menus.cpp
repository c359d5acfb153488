/*
 * Draws pop-up contents in ImGui's immediate mode: the rows are rebuilt on each frame from the
 * app's current state, and a click is noted while drawing and acted on after the row loop. The
 * dispatcher's refusal for a command decides both whether its row is enabled and whether its click
 * counts. command_menu_of turns the open pop-up into a plain description, which command_menu draws
 * and acts on itself. The search panel and the value pop-up instead hand their result back to the
 * caller. Controls are also recorded in the accessibility registry as they are drawn, so drawing
 * and recording must stay in step.
 */
#include "workbench/shell/command_menus.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "platform/paths.hpp"
#include "platform/unicode.hpp"
#include "workbench/shell/command_search.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/remote_windows.hpp"
#include "workbench/ui/icon_button.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_field.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

ui::IconKind icon_of(CommandId id) {
  // The command table keeps the icon as a plain byte in which kNoIcon means none. That marker is
  // swapped for kFallbackIcon before the cast, so it does not reach the drawing code as an icon
  // kind.
  const std::uint8_t icon = command_entry(id).icon;
  return static_cast<ui::IconKind>(icon == kNoIcon ? kFallbackIcon : icon);
}

// Reads the rectangle of the item ImGui submitted last, in screen coordinates. Call it straight
// after drawing the item to be recorded; another item in between would give the wrong bounds.
ui::Rect last_item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// An icon button with its label in `text` and its icon's accent in `accent`, disabled when
// `enabled` is false. A menu row's label is in the text colour, its icon in the accent: the accent
// is too light for text on the bars and the hovered rows.
ui::ButtonResponse coloured_icon_button(const std::string& label, ui::IconKind icon,
                                        float min_width, bool enabled, ui::Rgba text,
                                        ui::Rgba accent, ui::AccessibilityRegistry& registry) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(text)));
  ui::begin_disabled(!enabled);
  const ui::ButtonResponse r =
      ui::icon_button({label.c_str(), accent, min_width, icon, false, false, false}, registry);
  // Takes the same flag as begin_disabled above. The two calls are a pair, as are the colour push
  // and pop around them, so an early return between them would leak state into later widgets.
  ui::end_disabled(!enabled);
  ImGui::PopStyleColor();
  return r;
}

}  // namespace

std::string offered_command_label(const WorkbenchApp& app, CommandId id) {
  if (id == cmd::rebuild_remote) {
    if (auto label = rebuild_on_label(app)) return *label;
  }
  return command_label(id, app.session().remote().simulated());
}

std::optional<CommandId> first_available(const WorkbenchApp& app,
                                         const std::vector<CommandId>& ids) {
  // List order is the priority: if the first id is refused and the next two may run, the second is
  // returned. An empty list, or one with all ids refused, gives nullopt.
  for (const CommandId id : ids) {
    if (!command_unavailable_reason(app, id)) return id;
  }
  return std::nullopt;
}

std::optional<CommandId> command_search_panel(float width, std::string& query, WorkbenchApp& app,
                                              const ui::Palette& palette) {
  auto& registry = app.registry();
  // An item with no height that holds the content at least width - 16 wide, so the panel does not
  // shrink when its rows are short.
  ImGui::Dummy(ImVec2(width - 16, 0));
  ui::section_heading("Search commands", palette);
  const auto field = ui::single_line_field(static_cast<int>(TextField::command_search), kSearchHint,
                                           query, width - 24);
  registry.record_control({std::string(kSearchHint), ui::ControlKind::text_field, field.rect,
                           true, false, {}});
  const std::vector<CommandId> results = search_commands(query);
  std::optional<CommandId> chosen;
  const ui::Rgba muted = palette[ui::PaletteEntry::muted_text];
  // Blank is judged on the trimmed text, so a query of spaces shows the familiar names rather than
  // the no-match message. The search itself gets the query untrimmed.
  if (platform::trim_white_space(query).empty()) {
    ui::hint_text(kFamiliarNames, palette);
    registry.record_control({std::string(kFamiliarNames), ui::ControlKind::label,
                             last_item_rect(), true, false, {}});
  } else if (results.empty()) {
    ui::hint_text(kNoSuchCommand, palette);
    registry.record_control({std::string(kNoSuchCommand), ui::ControlKind::label,
                             last_item_rect(), true, false, {}});
  }
  // Caps the rows drawn, not the results: 12 matches draw 8 rows, 3 matches draw 3. The Enter key
  // below still looks through the full list.
  const std::size_t shown = std::min(results.size(), kSearchRowsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const CommandId id = results[i];
    const auto refusal = command_unavailable_reason(app, id);
    ImGui::PushID(static_cast<int>(id));
    const auto r = coloured_icon_button(offered_command_label(app, id), icon_of(id), 170,
                                        !refusal, palette[ui::PaletteEntry::text],
                                        palette[ui::PaletteEntry::accent], registry);
    ImGui::SameLine();
    // The text beside the row explains a refusal when there is one, and otherwise gives the
    // command's place from the table.
    const std::string note = refusal ? *refusal : std::string(command_entry(id).place);
    const ui::Rgba colour = refusal ? palette[ui::PaletteEntry::busy] : muted;
    ui::colour_text(note, colour);
    registry.record_control({note, ui::ControlKind::label, last_item_rect(), true, false, {}});
    ImGui::PopID();
    // The choice is kept rather than returned at once, so the remaining rows are still drawn and
    // recorded on the frame of the click.
    if (r.clicked && !refusal) chosen = id;
  }
  // A clicked row wins over Enter. Enter takes the first result that may run, skipping refused
  // ones, and chooses nothing if there is none.
  if (field.entered && !chosen) chosen = first_available(app, results);
  return chosen;
}

std::optional<CommandMenu> command_menu_of(const WorkbenchApp& app, const PopUp& pop_up) {
  if (std::holds_alternative<ShortcutBarPopUp>(pop_up)) {
    // The last two values are the shortcuts and search_entry flags: this menu shows no key names
    // but ends with the search entry. The ids are filled in by the switch below.
    CommandMenu menu{"Shortcut bar (S)", 210, {}, false, true};
    switch (app.open_command_kind()) {
      case OpenCommand::none:
        menu.ids = {cmd::sketch, cmd::extruded_boss, cmd::revolved_boss, cmd::edit_feature,
                    cmd::zoom_to_fit};
        break;
      case OpenCommand::sketch_editor:
        menu.ids = {cmd::rectangle, cmd::smart_dimension, cmd::exit_sketch, cmd::zoom_to_fit};
        break;
      case OpenCommand::depth_entry:
      case OpenCommand::feature_entry:
        menu.ids = {cmd::ok, cmd::cancel, cmd::zoom_to_fit};
        break;
    }
    return menu;
  }
  if (std::holds_alternative<ViewOrientationPopUp>(pop_up)) {
    return CommandMenu{"View Orientation (Space)",
                       210,
                       {cmd::front, cmd::top, cmd::right, cmd::isometric, cmd::normal_to},
                       false,
                       false};
  }
  if (const auto* more = std::get_if<MoreCommandsPopUp>(&pop_up)) {
    // The ids are copied, so the description stays valid if the pop-up is closed while its menu is
    // being handled. The title is only a view, which is fine for a constant.
    return CommandMenu{kMoreCommandsTitle, 210, more->ids, false, false};
  }
  if (std::holds_alternative<FileMenuPopUp>(pop_up)) {
    return CommandMenu{"File",
                       300,
                       {cmd::new_part, cmd::open_part, cmd::save, cmd::save_as, cmd::export_step,
                        cmd::export_stl, cmd::export_dxf, cmd::close_part, cmd::new_project,
                        cmd::open_project, cmd::open_from_exchange, cmd::quit},
                       true,
                       false};
  }
  return std::nullopt;
}

void command_menu(WorkbenchApp& app, desktop::WindowPass& pass, const CommandMenu& menu,
                  std::string_view modifier, const ui::Palette& palette) {
  auto& registry = app.registry();
  ImGui::Dummy(ImVec2(menu.width - 16, 0));
  ui::hint_text(menu.title, palette);
  // Rows fill the window but have a floor: a 300 wide menu gives rows of at least 284, even if
  // less space is available.
  const float row_width = std::max(ImGui::GetContentRegionAvail().x, menu.width - 16);
  std::optional<CommandId> chosen;
  for (const CommandId id : menu.ids) {
    const auto refusal = command_unavailable_reason(app, id);
    ImGui::PushID(static_cast<int>(id));
    // The row's corner is read before the button is drawn, because drawing moves the cursor on;
    // the shortcut text is placed from it.
    const float row_y = ImGui::GetCursorScreenPos().y;
    const float row_x = ImGui::GetCursorScreenPos().x;
    const auto r = coloured_icon_button(offered_command_label(app, id), icon_of(id), row_width,
                                        !refusal, palette[ui::PaletteEntry::text],
                                        palette[ui::PaletteEntry::accent], registry);
    if (refusal) registry.set_last_hover_text(*refusal);
    // ImGui reports a disabled item as not hovered unless this flag is given, and without it the
    // reason for a refusal would not appear as a tooltip.
    if (refusal && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      ImGui::SetTooltip("%s", refusal->c_str());
    }
    // When the pop-up opens, keyboard focus goes to the first row that may run, with its highlight
    // shown. Clearing the flag stops later rows and frames from taking focus again. GetItemID
    // means the button just drawn, so no other item may come between.
    if (!refusal && app.pop_up_just_opened) {
      ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
      ImGui::GetCurrentContext()->NavDisableHighlight = false;
      app.pop_up_just_opened = false;
    }
    if (menu.shortcuts) {
      if (const auto shortcut = file_command_shortcut(modifier, id)) {
        const ImVec2 size = ImGui::CalcTextSize(shortcut->c_str());
        const ImVec2 after = ImGui::GetCursorScreenPos();
        const float pad = ImGui::GetStyle().FramePadding.x;
        // Right-aligns the shortcut and centres it in the row's height. With row_x 8, row_width
        // 284, text 50 by 14, padding 4, row_y 100 and a button 24 high, it lands at x 238, y 105.
        const ImVec2 at(row_x + row_width - size.x - pad,
                        row_y + (r.rect.y1 - r.rect.y0 - size.y) / 2);
        // Painted straight onto the window's draw list, so it is not an ImGui item and does not
        // cover the button. Its rectangle for the registry therefore has to be worked out by hand.
        ImGui::GetWindowDrawList()->AddText(at, ui::to_imgui(palette[ui::PaletteEntry::muted_text]),
                                            shortcut->c_str());
        registry.record_control({*shortcut, ui::ControlKind::label,
                                 {at.x, at.y, at.x + size.x, at.y + size.y}, true, false, {}});
        ImGui::SetCursorScreenPos(after);
      }
    }
    ImGui::PopID();
    if (r.clicked && !refusal) chosen = id;
  }
  // The shortcuts flag also brings in the recent list. The list is refreshed only on the frame the
  // window appears, before the entries are read below.
  if (menu.shortcuts) {
    // File ▸ Recent: the last part files and projects, newest first.
    if (ImGui::IsWindowAppearing()) refresh_recent_files(app);
    ui::hint_text("Recent", palette);
    registry.record_control({"Recent", ui::ControlKind::label, last_item_rect(), true, false, {}});
    const auto& entries = app.file_choices.recent().entries;
    if (entries.empty()) {
      ui::hint_text("No recent files yet.", palette);
    }
    // One check, that for opening a part, enables or disables all the recent rows, projects
    // included.
    const bool refused = command_unavailable_reason(app, cmd::open_part).has_value();
    std::optional<RecentEntry> recent;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const RecentEntry& entry = entries[i];
      // The id comes from the position in the list, so two files with the same name in different
      // folders remain separate buttons.
      ImGui::PushID(static_cast<int>(100 + i));
      const std::string name = platform::file_name_of(entry.path).value_or(entry.path);
      const std::string label =
          entry.kind == RecentKind::project ? fmt::format("{} (project)", name) : name;
      const auto r = coloured_icon_button(label,
                                          entry.kind == RecentKind::project
                                              ? icon_of(cmd::project)
                                              : icon_of(cmd::open_part),
                                          row_width, !refused, palette[ui::PaletteEntry::text],
                                          palette[ui::PaletteEntry::accent], registry);
      registry.set_last_hover_text(entry.path);
      if (r.hovered) ImGui::SetTooltip("%s", entry.path.c_str());
      ImGui::PopID();
      // Stores a copy of the entry, so it stays usable after the loop even if opening the file
      // changes the recent list.
      if (r.clicked && !refused) recent = entry;
    }
    if (recent) {
      // The pop-up is closed before the file is opened, and the return skips the rest of the menu
      // for this frame.
      app.pop_up.reset();
      open_recent(app, *recent);
      return;
    }
  }
  if (menu.search_entry) {
    const auto r = coloured_icon_button("Search commands", ui::IconKind::search, 200, true,
                                        palette[ui::PaletteEntry::text],
                                        palette[ui::PaletteEntry::accent], registry);
    if (r.clicked) {
      open_command_search(app, pass);
      return;
    }
  }
  // Runs last, once the rows are drawn, so a command that changes the app's state cannot alter it
  // halfway through the menu.
  if (chosen) (void)run_command(app, pass, *chosen);
}

// Edits the text in box directly and reports which button was used; it neither applies the value
// nor closes the pop-up. While both flags are false, the entry is still in progress.
ValuePopUpOutcome dimension_value_popup(float width, std::string_view title, std::string_view help,
                                        sketch::DimensionBox& box,
                                        ui::AccessibilityRegistry& registry,
                                        const ui::Palette& palette) {
  ValuePopUpOutcome out;
  ImGui::Dummy(ImVec2(width - 16, 0));
  ui::section_heading(title, palette);
  const auto field = ui::single_line_field(static_cast<int>(TextField::value_pop_up), "",
                                           box.field.text, 110);
  registry.record_control({"Value", ui::ControlKind::text_field, field.rect, true, false, {}});
  ImGui::SameLine();
  ImGui::TextUnformatted("mm");
  ImGui::SameLine();
  const auto apply = coloured_icon_button("Apply", ui::IconKind::ok, 0, true,
                                          palette[ui::PaletteEntry::ready],
                                          palette[ui::PaletteEntry::ready], registry);
  ImGui::SameLine();
  const auto discard = coloured_icon_button("Discard", ui::IconKind::cancel, 0, true,
                                            palette[ui::PaletteEntry::attention],
                                            palette[ui::PaletteEntry::attention], registry);
  registry.set_last_hover_text("Discard this value (Esc)");
  if (discard.hovered) ImGui::SetTooltip("Discard this value (Esc)");
  // The error takes the place of the help text, so just one of the two is drawn and recorded.
  if (box.field.error) {
    ui::colour_text(*box.field.error, palette[ui::PaletteEntry::attention]);
    registry.record_control({*box.field.error, ui::ControlKind::label, last_item_rect(), true,
                             false, {}});
  } else {
    ui::hint_text(help, palette);
    registry.record_control({std::string(help), ui::ControlKind::label, last_item_rect(), true,
                             false, {}});
  }
  // Pressing Enter in the field counts the same as clicking Apply.
  out.apply = field.entered || apply.clicked;
  out.discard = discard.clicked;
  return out;
}

}  // namespace hv::shell
