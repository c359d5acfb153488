/*
 * Draws the title bar, the command tabs, the command bar and the view tools, anew on each pass,
 * from the state held in the application object. Widths are worked out before anything is drawn:
 * the title bar fits the document's name between its neighbours, and the command bar decides which
 * commands keep their labels and which move into the More menu. Each control is drawn, recorded in
 * the registry with its rectangle and given its hover text, in that order, because the later steps
 * refer to the item drawn last. Clicks run a command through the dispatcher or change the pop-up,
 * tab or window state that later drawing reads.
 */
#include "workbench/shell/command_bars.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>
#include <vector>

#include "workbench/session/part_files/part_file.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/internal/last_item.hpp"
#include "workbench/shell/remote_windows.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/icon_button.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

constexpr std::string_view kNoFileDetail = "This part has no file yet: Save asks for a path.";
// document_area() keeps clear of this width plus a gap of 8 points and writes the sum as 338, so
// the two numbers must change together.
constexpr float kTitleRightWidth = 330;

using internal::last_item_hover_text;
ui::Rect item_rect() { return internal::last_item_rect(); }
void hover_text(std::string_view text) { last_item_hover_text(text); }

ImVec4 colour_of(ui::Rgba c) { return ImGui::ColorConvertU32ToFloat4(ui::to_imgui(c)); }

// A vertical separator between two items of a bar.
void bar_separator() {
  // ImGui starts a new line after each item, so SameLine is needed on both sides. The second one
  // also places whatever follows, which is why callers add none of their own after a separator.
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
}

// One line of text in `font` and `colour`, cut with an ellipsis to `width`; recorded as a label
// with its hover text.
void one_line_label(WorkbenchApp& app, std::string_view text, ImFont* font, ui::Rgba colour,
                    float width, std::string_view hover) {
  // CalcTextSize measures in the current font, so the font is pushed before the text is measured.
  ImGui::PushFont(font);
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  // A short text takes only its own width. A negative width, which a crowded bar can pass in,
  // becomes 0.
  const float w = std::max(0.0f, std::min(width, size.x));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // RenderTextEllipsis only paints. This empty item reserves the space, moves the cursor on and
  // provides the rectangle that the record and the hover text use, so the drawing position is read
  // before it.
  ImGui::Dummy(ImVec2(w, size.y));
  ImGui::PushStyleColor(ImGuiCol_Text, colour_of(colour));
  ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), at, ImVec2(at.x + w, at.y + size.y),
                            at.x + w, at.x + w, text.data(), text.data() + text.size(), &size);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  app.registry().record_control({std::string(text), ui::ControlKind::label, item_rect(), true,
                                 false, std::string(hover)});
  // A text that was cut and has no hover text of its own shows itself in full on hover. The
  // registry gets the full text in either case.
  hover_text(size.x > width && hover.empty() ? text : hover);
}

// "/a/b.part" gives "b.part". A path without a slash, or one that ends in a slash such as "/a/",
// comes back whole, so the result is empty only for an empty path. It is a view into the argument
// and lasts no longer than that text.
std::string_view file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == path.size()) return path;
  return path.substr(slash + 1);
}

// Both pointers refer to string literals, so a look can be copied and kept freely.
struct ActionLook {
  const char* label;
  const char* hover;
};
ActionLook action_look(session::AttentionAction action) {
  switch (action) {
    case session::AttentionAction::rebuild:
      return {"Rebuild", "Send the current revision to the local worker again"};
    case session::AttentionAction::re_probe:
      return {"Re-probe", "Check the local worker again (it was missing, failed or replaced)"};
    case session::AttentionAction::connect:
      return {"Connect again",
              "Connect to the remote worker again: a probe that sends no part data. Nothing is "
              "rebuilt until you approve one."};
    case session::AttentionAction::dismiss:
      return {"Cancel", "Close this message. Nothing is sent and nothing runs."};
    case session::AttentionAction::change_setting:
      return {"Remote compute setting\u2026",
              "Open this account's remote compute setting (allow remote compute, or keep it "
              "local)"};
  }
  // Reached only by a value that none of the cases names.
  return {"Cancel", ""};
}

void document_block(WorkbenchApp& app, const DocumentTexts& texts, float width) {
  const ui::Palette& palette = app.palette();
  ImFont* name_font = ui::sans_font(13);
  ImFont* file_font = ui::sans_font(11);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // CalcTextSizeA measures in the font it is called on, so both widths are known before either
  // font is pushed.
  const float full_name_w =
      name_font->CalcTextSizeA(name_font->FontSize, FLT_MAX, 0, texts.name.c_str()).x;
  const float full_file_w =
      file_font->CalcTextSizeA(file_font->FontSize, FLT_MAX, 0, texts.file_line.c_str()).x;
  // What does not fit the area ends in an ellipsis rather than being cut mid-glyph at its edge:
  // the file line gives way first, then the name.
  const float star_w = texts.unsaved ? 10.0f + spacing : 0.0f;
  const float room = std::max(0.0f, width - star_w - spacing);
  const float name_w = std::min(full_name_w, room);
  // In a 440-point area with a spacing of 12 and no star, room is 428: a 300-point name leaves 128
  // for the file line, and a name of 428 or more leaves it nothing.
  const float file_w = std::min(full_file_w, room - name_w);
  float s = (width - (2 * spacing + name_w + file_w + (texts.unsaved ? 14.0f : 0.0f))) * 0.5f;
  // Centres the texts, never starting left of the area, and snaps the start to 1/32 point: 10.26
  // becomes 328/32 = 10.25.
  s = std::round(std::max(0.0f, s) * 32) / 32;
  const float y = std::max(0.0f, (ImGui::GetWindowHeight() - 16) / 2);
  ImGui::SetCursorPos(ImVec2(s, y));
  if (texts.unsaved) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The star is painted straight into the draw list, centred in this 10 by 16 box; the box is
    // the item that the record and the hover text below belong to.
    ImGui::Dummy(ImVec2(10, 16));
    const ImVec2 star = name_font->CalcTextSizeA(name_font->FontSize, FLT_MAX, 0, "*");
    ImGui::GetWindowDrawList()->AddText(
        name_font, name_font->FontSize, ImVec2(at.x + (10 - star.x) / 2, at.y + (16 - star.y) / 2),
        ui::to_imgui(palette[ui::PaletteEntry::accent]), "*");
    app.registry().record_control({ui::kUnsavedChangesName, ui::ControlKind::label, item_rect(),
                                   true, false, ui::kUnsavedChangesName});
    hover_text(ui::kUnsavedChangesName);
    ImGui::SameLine();
  }
  // The name's hover text repeats all three texts, so they can still be read when the name or the
  // file line is cut.
  one_line_label(app, texts.name, name_font, palette[ui::PaletteEntry::text], name_w,
                 fmt::format("{} · {} · {}", texts.name, texts.file_line, texts.detail));
  ImGui::SameLine();
  one_line_label(app, texts.file_line, file_font, palette[ui::PaletteEntry::muted_text], file_w,
                 texts.detail);
}

// A child area at `r` inside the current window, recorded as a region.
template <typename Content>
void sub_region(WorkbenchApp& app, const char* id, const char* name, const ui::Rect& r,
                Content content) {
  // The rectangle is in screen coordinates, unlike the window-relative SetCursorPos used inside
  // the content. The content runs at once, within this call, so callers may capture their locals
  // by reference.
  ImGui::SetCursorScreenPos(ImVec2(r.x0, r.y0));
  ImGui::BeginChild(id, ImVec2(r.width(), r.height()), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
  app.registry().record_control({name, ui::ControlKind::region, r, true, false, {}});
  content();
  // ImGui requires EndChild after every BeginChild, whatever BeginChild returned, so the content
  // must not leave the function early.
  ImGui::EndChild();
}

void search_and_help(WorkbenchApp& app, desktop::WindowPass& pass) {
  const ui::Rgba accent = app.palette()[ui::PaletteEntry::accent];
  const float y = std::max(0.0f, (ImGui::GetWindowHeight() - (ui::kMinInteractiveHeight + 4)) / 2);
  ImGui::SetCursorPos(ImVec2(0, y));
  const std::string hover = fmt::format("Find a command by name ({}+K)", pass.macos ? "Cmd" : "Ctrl");
  const ui::IconButton search{"Search commands", accent, 220, ui::IconKind::search, false, true, false};
  const auto response = ui::icon_button(search, app.registry());
  // Adds to the record that icon_button has just made, so no other control may be recorded in
  // between.
  app.registry().set_last_hover_text(hover);
  hover_text(hover);
  if (response.clicked) open_command_search(app, pass);
  ImGui::SameLine();
  (void)command_button(app, pass, cmd::help, false, accent);
}

// The command groups of the bar on each tab.
std::vector<std::vector<CommandId>> command_groups(CommandTab tab) {
  // The order matters beyond looks: commands_on_bar() keeps a run from the front, so the groups at
  // the end are the first to move into the More menu.
  std::vector<std::vector<CommandId>> groups;
  if (tab == CommandTab::features) {
    groups.push_back({cmd::extruded_boss, cmd::revolved_boss, cmd::edit_feature, cmd::edit_sketch});
    groups.push_back({cmd::hole, cmd::cut_extrude, cmd::fillet, cmd::linear_pattern,
                      cmd::circular_pattern, cmd::mirror});
  } else {
    // The turned part's tools come last, so that a narrow window keeps the other tools where
    // they have always been.
    groups.push_back({cmd::sketch, cmd::exit_sketch, cmd::select, cmd::line, cmd::rectangle,
                      cmd::circle, cmd::centerpoint_arc, cmd::three_point_arc, cmd::tangent_arc,
                      cmd::sketch_fillet, cmd::straight_slot, cmd::smart_dimension, cmd::horizontal,
                      cmd::vertical, cmd::fix, cmd::delete_, cmd::centerline, cmd::chamfer});
  }
  // From here on the groups are the same on both tabs.
  groups.push_back({cmd::rebuild});
  groups.push_back({cmd::undo, cmd::redo});
  groups.push_back({cmd::parts_library, cmd::project});
  return groups;
}

// A command's label on its button: the "Rebuild on …" label for 37 with a remote.
std::string bar_label(const WorkbenchApp& app, CommandId id) {
  const session::Session& s = app.session();
  std::string label = command_label(id, s.remote().simulated());
  // Without a label from rebuild_on_label the command keeps its ordinary one.
  if (id == cmd::rebuild_remote && s.remote().configured()) {
    if (auto on = rebuild_on_label(app)) label = std::move(*on);
  }
  return label;
}

// The width command_button lays a command's button out at, in the current font and style.
float command_button_width(const WorkbenchApp& app, CommandId id, bool compact) {
  // This repeats the layout arithmetic of the buttons themselves. A change to their padding, icon
  // size or gap must be made here too, or commands_on_bar() cuts the bar at the wrong place.
  const std::string label = bar_label(app, id);
  const float pad = ImGui::GetStyle().FramePadding.x;
  if (command_entry(id).icon == kNoIcon) {
    // The last argument leaves out what follows "##" in a label, which ImGui does not show;
    // FindRenderedTextEnd does the same for the icon buttons below.
    return ImGui::CalcTextSize(label.c_str(), nullptr, true).x + 2 * pad;
  }
  if (compact) return 2 * pad + ui::kIconSquare;
  ImFont* font = ui::text_style_font(ui::TextStyle::button);
  const char* end = ImGui::FindRenderedTextEnd(label.c_str());
  const float text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, label.c_str(), end).x;
  return 2 * pad + ui::kIconSquare + 6 + text;
}

constexpr const char* kMoreLabel = "More";
constexpr std::string_view kMoreHover = "Commands that do not fit in the bar";

// How many of the bar's commands (in bar order) stand on it when it starts at `x` and ends at
// `right`: all of them when the last one ends inside; otherwise those that leave room after
// them for a separator and the More button, 8 points short of the end.
std::size_t commands_on_bar(const WorkbenchApp& app,
                            const std::vector<std::vector<CommandId>>& groups, float x, float right,
                            float bar_width) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float more_w = ImGui::CalcTextSize(kMoreLabel).x + 2 * ImGui::GetStyle().FramePadding.x;
  // A vertical separator takes no width of its own: the items on either side keep their
  // spacing to it.
  std::vector<float> ends;
  // Collects the right edge of each command as if all of them stood on the bar. The first starts
  // at x; later ones follow the previous edge after one spacing, or two where a new group brings a
  // separator.
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t i = 0; i < groups[g].size(); ++i) {
      if (!ends.empty()) x = ends.back() + (g > 0 && i == 0 ? 2 * spacing : spacing);
      const CommandId id = groups[g][i];
      const bool compact = compact_command(app.active_tab, bar_width, id);
      ends.push_back(x + command_button_width(app, id, compact));
    }
  }
  // The empty case is tested first because back() needs an element. Room for More is not asked for
  // here, so a bar that just fits is not shortened for a button it does not need.
  if (ends.empty() || ends.back() <= right) return ends.size();
  // With a spacing of 8, a More button 40 points wide and the bar's end at 1000, a command stays
  // if its edge plus 16 plus 40 is at most 992, that is, up to 936. The result can be 0.
  std::size_t shown = 0;
  while (shown < ends.size() && ends[shown] + 2 * spacing + more_w <= right - 8) ++shown;
  return shown;
}

// The More button at the bar's end; its menu lists `rest`. While the menu is open it follows
// the bar's layout.
void more_button(WorkbenchApp& app, desktop::WindowPass& pass, std::vector<CommandId> rest) {
  const bool open = app.pop_up && std::holds_alternative<MoreCommandsPopUp>(*app.pop_up);
  if (open) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
  const bool clicked = ImGui::Button(kMoreLabel);
  // The press on the button belongs to it, as the File button's does.
  if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    app.pop_up_opened_by_click = true;
  }
  if (open) ImGui::PopStyleColor();
  const ui::Rect rect = item_rect();
  app.registry().record_control({kMoreLabel, ui::ControlKind::button, rect, true, open,
                                 std::string(kMoreHover)});
  // GetItemID and the rectangle both mean the button drawn above; nothing since then has submitted
  // another item.
  app.registry().record_widget_rect(ImGui::GetItemID(), rect);
  hover_text(kMoreHover);
  const ScreenPoint anchor{rect.x0, rect.y1 + 2};
  if (clicked) {
    // A click on the button of an open menu closes it, so the button works as a toggle.
    if (open) {
      app.pop_up.reset();
    } else {
      app.pop_up = MoreCommandsPopUp{anchor, std::move(rest)};
      app.pop_up_just_opened = true;
      app.pop_up_opened_by_click = true;
    }
    pass.request_repaint();
  } else if (open) {
    // Replaced on each pass, so a window resized with the menu open moves the menu and changes its
    // list together with the bar.
    auto& menu = std::get<MoreCommandsPopUp>(*app.pop_up);
    menu.anchor = anchor;
    menu.ids = std::move(rest);
  }
}

}  // namespace

DocumentTexts document_texts(const WorkbenchApp& app) {
  const session::Session& s = app.session();
  DocumentTexts t;
  t.name = fmt::format("Part {} · Revision {}", s.part().id, s.part().revision);
  t.file_line = "not saved";
  t.detail = std::string(kNoFileDetail);
  // Three outcomes: with no file the defaults above stay; with a file that parses the line gives
  // its name and saved revision; with one that does not parse only the detail changes, to the
  // path.
  if (const auto& file = app.file_ui.file) {
    t.detail = file->path;
    if (const auto parsed = part_files::parse_part_file(file->bytes)) {
      t.file_line = fmt::format("{} · saved revision {}", file_name(file->path),
                                part_files::part_file_revision(*parsed));
    }
  }
  t.unsaved = part_has_unsaved_changes(app);
  return t;
}

// Centred on the title bar and as wide as the nearer neighbour allows, with a half width kept
// between 80 and 220. For a bar from 0 to 900 with the left items ending at 220, the centre is
// 450, the left side allows 222 and the right side 112, so the area runs from 338 to 562.
ui::Rect document_area(const ui::Rect& title, float left_items_right) {
  const float centre = (title.x0 + title.x1) / 2;
  float half = std::min(centre - left_items_right - 8, (title.x1 - 338) - centre);
  half = std::min(std::max(half, 80.0f), 220.0f);
  return {centre - half, title.y0, centre + half, title.y1};
}

// At 1500 points the hole command on the Features tab is an icon alone while the rectangle on the
// Sketch tab keeps its label; at 1100 both are icons. The ranges compare command numbers, so a
// command numbered between hole and mirror, or between rectangle and fix, falls under the same
// rule. Both the width calculation and the drawing ask this function, which keeps them in step.
bool compact_command(CommandTab tab, float width, CommandId id) {
  const bool sketch = tab == CommandTab::sketch;
  // The features after Boss-Extrude1 show their labels only when the whole bar has room.
  // So does Revolved Boss/Base, so that the bar keeps its last commands from 1180 points on.
  if (!sketch && ((id >= cmd::hole && id <= cmd::mirror) || id == cmd::revolved_boss)) {
    return width < 1600.0f;
  }
  if (width >= (sketch ? 1440.0f : 1180.0f)) return false;
  // A narrow window shows the Features tab as icons alone, with their names on hover, so that
  // the last commands of the bar (the Parts Library, the Project) stay within reach.
  if (!sketch) return true;
  // So do the sketch tools with a key of their own in the viewport, the turned part's
  // Centerline (X) and Chamfer (B) among them.
  return (id >= cmd::rectangle && id <= cmd::fix) || id == cmd::sketch || id == cmd::centerline ||
         id == cmd::chamfer;
}

std::optional<CommandId> active_tool_command(const WorkbenchApp& app) {
  const auto* editor = std::get_if<sketch::SketchEditor>(&app.open_command);
  if (editor == nullptr) return std::nullopt;
  using sketch::SketchTool;
  // There is no default case, so a compiler that checks enumerations can point out a tool that has
  // no command here.
  switch (editor->tool) {
    case SketchTool::select: return cmd::select;
    case SketchTool::line: return cmd::line;
    case SketchTool::rectangle: return cmd::rectangle;
    case SketchTool::circle: return cmd::circle;
    case SketchTool::smart_dimension: return cmd::smart_dimension;
    case SketchTool::horizontal: return cmd::horizontal;
    case SketchTool::vertical: return cmd::vertical;
    case SketchTool::fix: return cmd::fix;
    case SketchTool::centerpoint_arc: return cmd::centerpoint_arc;
    case SketchTool::three_point_arc: return cmd::three_point_arc;
    case SketchTool::tangent_arc: return cmd::tangent_arc;
    case SketchTool::sketch_fillet: return cmd::sketch_fillet;
    case SketchTool::straight_slot: return cmd::straight_slot;
    case SketchTool::centerline: return cmd::centerline;
    case SketchTool::chamfer: return cmd::chamfer;
  }
  return std::nullopt;
}

bool command_button(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id, bool compact,
                    ui::Rgba icon_colour) {
  const CommandEntry& entry = command_entry(id);
  const std::string label = bar_label(app, id);
  // A refused command is drawn disabled, and the reason takes the place of its usual hover text.
  const auto refusal = command_unavailable_reason(app, id);
  std::string hover = refusal ? *refusal : std::string(entry.place);
  // The command's number goes into the ImGui id, so two buttons with the same label stay separate
  // widgets.
  ImGui::PushID(static_cast<int>(id));
  // The open sketch's tool stands out as the chosen one.
  const bool chosen = active_tool_command(app) == id;
  ui::begin_disabled(refusal.has_value());
  bool clicked = false;
  if (entry.icon == kNoIcon) {
    if (chosen) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
    clicked = ImGui::Button(label.c_str());
    if (chosen) ImGui::PopStyleColor();
    app.registry().record_control({label, ui::ControlKind::button, item_rect(), !refusal, chosen, hover});
    app.registry().record_widget_rect(ImGui::GetItemID(), item_rect());
  } else {
    // A compact button shows no text, so its hover text begins with the label.
    if (compact) hover = label + "\n" + hover;
    const ui::IconButton button{label.c_str(), icon_colour, 0,
                                static_cast<ui::IconKind>(entry.icon), chosen, false, compact};
    clicked = ui::icon_button(button, app.registry()).clicked;
    app.registry().set_last_hover_text(hover);
  }
  ui::end_disabled(refusal.has_value());
  hover_text(hover);
  ImGui::PopID();
  // True only when the command was run and run_command said so; a click alone does not make it
  // true.
  if (!clicked || refusal) return false;
  return run_command(app, pass, id);
}

// Unlike command_button(), this asks for no refusal reason and never draws the button disabled or
// chosen.
bool view_tool_button(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id, bool compact) {
  const CommandEntry& entry = command_entry(id);
  // The button description holds a bare pointer into this string, so the string must live until
  // the button has been drawn.
  const std::string name(entry.name);
  const std::string hover = fmt::format("{} ({})", entry.name, entry.place);
  const auto icon = entry.icon == kNoIcon ? ui::IconKind::zoom_to_fit
                                          : static_cast<ui::IconKind>(entry.icon);
  const ui::IconButton button{name.c_str(), app.palette()[ui::PaletteEntry::accent], 0, icon,
                              false, false, compact};
  const bool clicked = ui::icon_button(button, app.registry()).clicked;
  app.registry().set_last_hover_text(hover);
  hover_text(hover);
  return clicked && run_command(app, pass, id);
}

void attention_action_button(WorkbenchApp& app, session::AttentionAction action) {
  const ActionLook look = action_look(action);
  ImGui::PushID(static_cast<int>(action));
  const bool clicked = ImGui::Button(look.label);
  ImGui::PopID();
  app.registry().record_control({look.label, ui::ControlKind::button, item_rect(), true, false, look.hover});
  hover_text(look.hover);
  if (!clicked) return;
  // This action changes only the shell's own state: it closes any pop-up and opens the setting's
  // window. The others are passed to the session.
  if (action == session::AttentionAction::change_setting) {
    app.pop_up.reset();
    app.remote_window = RemoteWindow{RemoteWindowKind::remote_compute_setting};
    return;
  }
  app.session().run_attention_action(action);
}

void title_bar(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area) {
  const ui::Palette& palette = app.palette();
  const float height = area.height();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12, 4));
  ImGui::SetCursorPos(ImVec2(10, std::max(0.0f, (height - 16) / 2)));
  // 1. The mark.
  const ImVec2 mark = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(16, 16));
  ui::paint_icon(ImGui::GetWindowDrawList(), {mark.x, mark.y, mark.x + 16, mark.y + 16},
                 static_cast<ui::IconKind>(4), palette[ui::PaletteEntry::text],
                 palette[ui::PaletteEntry::accent]);
  // 2. The product label.
  ImGui::SameLine();
  ImGui::PushFont(ui::product_label_font());
  ImGui::PushStyleColor(ImGuiCol_Text, colour_of(palette[ui::PaletteEntry::text]));
  ImGui::TextUnformatted(kProductLabel.data(), kProductLabel.data() + kProductLabel.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  app.registry().record_control({std::string(kProductLabel), ui::ControlKind::label, item_rect(), true, false, {}});
  // 3. The File button.
  ImGui::SameLine(0, 6);
  const bool menu_open = app.pop_up && std::holds_alternative<FileMenuPopUp>(*app.pop_up);
  if (menu_open) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
  ImGui::PushStyleColor(ImGuiCol_Text, colour_of(palette[ui::PaletteEntry::text]));
  const bool file_clicked = ImGui::Button("File");
  // The press on the button belongs to it: the pop-up's click-outside rule leaves the menu to
  // the button's own click.
  if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    app.pop_up_opened_by_click = true;
  }
  // Pops exactly what was pushed: the text colour, and the button colour too when the menu was
  // open.
  ImGui::PopStyleColor(menu_open ? 2 : 1);
  const ui::Rect file_rect = item_rect();
  constexpr std::string_view kFileHover = "New, Open, Save, Save As, Close, projects, recent files and Quit";
  app.registry().record_control({"File", ui::ControlKind::button, file_rect, true, menu_open,
                                 std::string(kFileHover)});
  app.registry().record_widget_rect(ImGui::GetItemID(), file_rect);
  hover_text(kFileHover);
  if (file_clicked) {
    if (menu_open) {
      app.pop_up.reset();
    } else {
      app.pop_up = FileMenuPopUp{{file_rect.x0, file_rect.y1 + 2}};
      app.pop_up_just_opened = true;
      app.pop_up_opened_by_click = true;
    }
    pass.request_repaint();
  }
  ImGui::PopStyleVar();
  // 5. The document area, 6. search and help.
  const ui::Rect document = document_area(area, file_rect.x1);
  const DocumentTexts texts = document_texts(app);
  // document_block() reads this spacing for its own arithmetic as well as for layout. It is popped
  // before the search and help area, which therefore uses the surrounding style.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12, 4));
  sub_region(app, "document-name", "Document", document,
             [&] { document_block(app, texts, document.width()); });
  ImGui::PopStyleVar();
  const ui::Rect right{area.x1 - kTitleRightWidth, area.y0, area.x1, area.y1};
  sub_region(app, "title-right", "Search and help", right, [&] { search_and_help(app, pass); });
}

void command_tabs(WorkbenchApp& app, const ui::Rect& area) {
  const ui::Palette& palette = app.palette();
  ImFont* font = ui::sans_font(12.5f);
  ImGui::SetCursorPos(ImVec2(10, 0));
  constexpr std::array<std::pair<CommandTab, const char*>, 2> kTabs{
      {{CommandTab::features, "Features"}, {CommandTab::sketch, "Sketch"}}};
  bool first = true;
  for (const auto& [tab, title] : kTabs) {
    if (!first) ImGui::SameLine(0, 10);
    first = false;
    const ImVec2 text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, title);
    // Leaves 8 points on each side of the text and 4 above and below, matching the offset at which
    // the title is painted.
    const ImVec2 size(text.x + 16, text.y + 8);
    // Set after SameLine, which puts the cursor back at the previous item's height.
    ImGui::SetCursorPosY(std::max(0.0f, (area.height() - size.y) / 2));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The button only senses the pointer and reserves the space; the title and the underline are
    // painted by hand over its box.
    const bool clicked = ImGui::InvisibleButton(title, size);
    const bool hovered = ImGui::IsItemHovered();
    const bool selected = app.active_tab == tab;
    // The selected tab's label is in the text colour over the accent's underline: the accent is
    // too light for text on the bar.
    const ui::Rgba colour = selected || hovered ? palette[ui::PaletteEntry::text]
                                                : palette[ui::PaletteEntry::muted_text];
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddText(font, font->FontSize, ImVec2(at.x + 8, at.y + 4), ui::to_imgui(colour), title);
    if (selected) {
      list->AddLine(ImVec2(at.x, at.y + size.y - 1), ImVec2(at.x + size.x, at.y + size.y - 1),
                    ui::to_imgui(palette[ui::PaletteEntry::accent]), 2.0f);
    }
    app.registry().record_control({fmt::format("{} tab", title), ui::ControlKind::selectable,
                                   item_rect(), true, selected, {}});
    app.registry().record_widget_rect(ImGui::GetItemID(), item_rect());
    // The tab has already been painted by now, so its underline appears on the next pass.
    if (clicked) app.active_tab = tab;  // selecting a tab runs no command
  }
}

void command_bar(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area) {
  const ui::Palette& palette = app.palette();
  const ui::Rgba accent = palette[ui::PaletteEntry::accent];
  const float width = area.width();
  // Pushed before the commands are measured, because commands_on_bar() reads the spacing from the
  // current style.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
  ImGui::SetCursorPos(ImVec2(8, std::max(0.0f, (area.height() - (ui::kMinInteractiveHeight + 4)) / 2)));
  const auto groups = command_groups(app.active_tab);
  const std::size_t shown =
      commands_on_bar(app, groups, ImGui::GetCursorScreenPos().x, area.x1, width);
  // Counts across all groups, so that it can be compared with the number that commands_on_bar()
  // returned. The commands that stay are always the first ones, and rest keeps the bar's order.
  std::size_t n = 0;
  std::vector<CommandId> rest;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t i = 0; i < groups[g].size(); ++i, ++n) {
      const CommandId id = groups[g][i];
      if (n >= shown) {
        rest.push_back(id);
        continue;
      }
      // The separator ends with its own SameLine, so only the later commands of a group need one.
      if (g > 0 && i == 0) bar_separator();
      if (i > 0) ImGui::SameLine();
      (void)command_button(app, pass, id, compact_command(app.active_tab, width, id), accent);
    }
  }
  if (!rest.empty()) {
    // With no command on the bar, More stands first and needs no separator before it.
    if (shown > 0) bar_separator();
    more_button(app, pass, std::move(rest));
  } else if (app.pop_up && std::holds_alternative<MoreCommandsPopUp>(*app.pop_up)) {
    app.pop_up.reset();  // the window grew: every command is on the bar again
  }
  bar_separator();
  const std::string_view note =
      app.active_tab == CommandTab::features
          ? "Holes, pockets, fillets, patterns and mirrors follow Boss-Extrude1."
          : "Lines, rectangles and circles on the Front Plane, with horizontal, vertical, fixed "
            "and driving X and Y distances.";
  // The note gets what remains of the bar less 8 points. On a full bar this can be negative, which
  // one_line_label() turns into a width of 0; a note that is cut shows its full text on hover.
  const float left = area.x1 - ImGui::GetCursorScreenPos().x - 8;
  one_line_label(app, note, ui::text_style_font(ui::TextStyle::body),
                 palette[ui::PaletteEntry::muted_text], left, {});
  ImGui::PopStyleVar();
}

void view_tools(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area) {
  ImGui::SetCursorPos(ImVec2(4, std::max(0.0f, (area.height() - (ui::kMinInteractiveHeight + 4)) / 2)));
  (void)view_tool_button(app, pass, cmd::zoom_to_fit, false);
  // Only Zoom to Fit, drawn above, and View Orientation, drawn below, carry labels; these three
  // are icons with their names on hover.
  for (const CommandId id : {cmd::zoom_in, cmd::zoom_out, cmd::normal_to}) {
    ImGui::SameLine();
    (void)view_tool_button(app, pass, id, true);
  }
  ImGui::SameLine();
  constexpr std::string_view kHover = "Front, Top, Right, Isometric, Normal To (Space in the viewport)";
  const ui::IconButton orientation{"View Orientation", app.palette()[ui::PaletteEntry::accent], 0,
                                   static_cast<ui::IconKind>(17), false, false, false};
  const auto response = ui::icon_button(orientation, app.registry());
  app.registry().set_last_hover_text(std::string(kHover));
  // Marks the press as the button's own before the click is complete, as the File and More buttons
  // do.
  if (response.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    app.pop_up_opened_by_click = true;
  }
  hover_text(kHover);
  // A click sets the pop-up again even when it is already open; this button does not toggle as
  // File and More do.
  if (response.clicked) {
    app.pop_up = ViewOrientationPopUp{{response.rect.x0, response.rect.y1 + 4}};
    app.pop_up_just_opened = true;
    app.pop_up_opened_by_click = true;
    pass.request_repaint();
  }
}

}  // namespace hv::shell
