/*
 * Draws small ImGui pieces at the current cursor and records most of them in an accessibility
 * registry, so that drawn controls can be looked up by label. A field row first resolves its
 * number to a string owned by the open command, then hands that string to the text widget to edit
 * in place. Text pieces measure themselves in the body style and then choose between one line, a
 * cut with an ellipsis, or a wrap. Much of the code reads ImGui's last-item state, so measuring
 * and recording have to follow directly after the item they concern.
 */
#include "workbench/sketch/panels/shared_pieces.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "platform/check.hpp"
#include "workbench/ui/icon_button.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::panels {
namespace {

constexpr float kFieldRowHeight = 20;
constexpr float kDetailsGap = 16;
constexpr float kTreeIconSide = 16;

// ImGui keeps only the latest item's rectangle, in screen coordinates. Call this straight after
// the item or EndGroup to be measured, since another item in between would be measured instead.
ui::Rect last_item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// The text of field `field` of the open command, or the broken invariant's end.
std::string& field_text(PanelWorkbench& wb, int field, bool relation_row) {
  const char* broken = relation_row ? kRelationFieldOutsideView : kFieldOutsideCommand;
  // An open sketch editor takes precedence: while it is set, wb.extrude isn't consulted, so field
  // 2 ends in the check below even if both pointers are set.
  if (sketch::SketchEditor* e = wb.sketch_editor) {
    // A number whose guard fails breaks out to the same check as an unknown number. Only 11 and 12
    // serve both kinds of row: field 10 gives the point names to a command row but ends the
    // program for a relation row.
    switch (field) {
      case 0: if (!relation_row) return e->fields[sketch::kFieldWidth].text; break;
      case 1: if (!relation_row) return e->fields[sketch::kFieldHeight].text; break;
      case 7: if (!relation_row) return e->fields[sketch::kFieldX].text; break;
      case 8: if (!relation_row) return e->fields[sketch::kFieldY].text; break;
      case 9: if (!relation_row) return e->fields[sketch::kFieldDiameter].text; break;
      case 10: if (!relation_row) return e->point_names.text; break;
      case 11: return e->typed_distance.text;
      case 12: return e->distance_value.text;
      default: break;
    }
  } else if (ExtrudeCommandState* x = wb.extrude; x != nullptr && field == 2 && !relation_row) {
    return x->depth_text;
  }
  // The check ends the program, so the marker after it isn't executed. It tells the compiler that
  // no path leaves this function without a reference to return.
  HV_CHECK(false, broken);
  __builtin_unreachable();
}

// The label in its box, vertically centred, the cursor left after the box on the same line.
void label_box(std::string_view label, float width, ui::Rgba colour) {
  // The position is taken before Dummy moves the cursor. Text added through the draw list takes no
  // layout space, so the Dummy alone sizes the box, and a label wider than `width` runs into the
  // field instead of pushing it aside.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, kFieldRowHeight));
  // A 14-point line starts (20 - 14) / 2 = 3 points down. A line taller than the box starts at its
  // top edge instead of above it.
  const float y = at.y + std::max(0.0f, (kFieldRowHeight - ImGui::GetTextLineHeight()) / 2);
  ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, y), ui::to_imgui(colour), label.data(),
                                      label.data() + label.size());
  ImGui::SameLine();
}

// Label, field and unit are drawn inside one group, so that after EndGroup they count as a single
// item whose rectangle covers the whole row.
ui::TextFieldResponse field_row(PanelWorkbench& wb, int field, std::string_view label,
                                std::string_view hint, float label_width, float field_width,
                                bool relation_row) {
  std::string& text = field_text(wb, field, relation_row);
  ImGui::BeginGroup();
  label_box(label, label_width, wb.theme[ui::PaletteEntry::text]);
  const ui::TextFieldResponse r = ui::single_line_field(field, hint, text, field_width);
  ImGui::SameLine();
  // Lowers the baseline by the frame padding so that the unit lines up with the text inside the
  // framed field.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("mm");
  ImGui::EndGroup();
  wb.registry.record_control({std::string(label), ui::ControlKind::text_field, last_item_rect(),
                              true, false, {}});
  // The registry holds two rectangles for a row: the whole group under its label, and the input
  // box alone under the id made from the field number.
  wb.registry.record_widget_rect(ui::text_field_id(field), r.rect);
  return r;
}

ui::ButtonResponse framed_button(const char* label, ui::IconKind icon, ui::Rgba colour,
                                 std::string_view tooltip, ui::AccessibilityRegistry& registry) {
  ui::IconButton b;
  b.label = label;
  b.colour = colour;
  b.icon = icon;
  b.framed = true;
  const ui::ButtonResponse r = ui::icon_button(b, registry);
  // This attaches to the record icon_button has just made, so nothing else may be recorded between
  // the two calls.
  registry.set_last_hover_text(std::string(tooltip));
  // The explicit length is needed because a string_view need not end in a null character. Passing
  // the text as an argument also keeps a percent sign in it from being read as a format.
  if (r.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(tooltip.size()), tooltip.data());
  return r;
}

// A square of `side` points at the cursor with the icon painted in it.
void icon_square(ui::IconKind icon, ui::Rgba outline, ui::Rgba accent) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(kTreeIconSide, kTreeIconSide));
  ui::paint_icon(ImGui::GetWindowDrawList(),
                 {at.x, at.y, at.x + kTreeIconSide, at.y + kTreeIconSide}, icon, outline, accent);
}

// The text cut with "…" to fit `width`, in the body style; the whole text when it fits.
std::string cut_to_width(std::string_view text, float width) {
  if (text_width(text) <= width) return std::string(text);
  // Characters are dropped from the end one at a time and the rest is measured again with the
  // ellipsis, so the loop stops at the first shortened text that fits. If none fits, the result is
  // the ellipsis alone, which may then be wider than `width`.
  std::string cut(text);
  while (!cut.empty()) {
    // Drop one whole UTF-8 character.
    std::size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    // For "aé" (bytes 61 C3 A9) `end` starts at 2 on the continuation byte A9 and steps back to 1
    // on C3, so the resize leaves "a" and no broken character.
    cut.resize(end);
    if (text_width(cut + "\u2026") <= width) break;
  }
  return cut + "\u2026";
}

}  // namespace

ui::TextFieldResponse command_field_row(PanelWorkbench& wb, int field, std::string_view label,
                                        std::string_view hint) {
  return field_row(wb, field, label, hint, 60, 92, false);
}

ui::TextFieldResponse relation_field_row(PanelWorkbench& wb, int field, std::string_view label,
                                         std::string_view hint) {
  return field_row(wb, field, label, hint, 44, 128, true);
}

std::optional<CommandId> ok_cancel_choice(bool ok_clicked, bool cancel_clicked) {
  if (ok_clicked) return command::ok;
  if (cancel_clicked) return command::cancel;
  return std::nullopt;
}

std::optional<CommandId> ok_cancel_row(const ui::Palette& theme, std::string_view ok_tooltip,
                                       ui::AccessibilityRegistry& registry) {
  const auto ok = framed_button("OK", ui::IconKind::ok, theme[ui::PaletteEntry::ready],
                                ok_tooltip, registry);
  // Both buttons are drawn before either click is looked at, so Cancel doesn't vanish in the frame
  // in which OK is clicked.
  ImGui::SameLine();
  const auto cancel = framed_button("Cancel", ui::IconKind::cancel,
                                    theme[ui::PaletteEntry::attention],
                                    "Close without changing the part (Esc)", registry);
  return ok_cancel_choice(ok.clicked, cancel.clicked);
}

void feature_tree_part_row(const ui::Palette& theme, std::string_view part_text,
                           ui::AccessibilityRegistry& registry) {
  const ui::Rgba secondary = theme[ui::PaletteEntry::muted_text];
  icon_square(ui::IconKind::isometric, secondary, secondary);
  // The cursor has to be beside the icon before the text is drawn, because one_line_text cuts to
  // the width remaining from there.
  ImGui::SameLine();
  (void)one_line_text("Part " + std::string(part_text), theme[ui::PaletteEntry::text], registry,
                      true);
}

void feature_tree_origin_row(const ui::Palette& theme, ui::AccessibilityRegistry& registry) {
  const ui::Rgba secondary = theme[ui::PaletteEntry::muted_text];
  ImGui::Dummy(ImVec2(14, kTreeIconSide));
  // The explicit spacing of 0 keeps the icon exactly 14 points in; the default would add the
  // style's item spacing.
  ImGui::SameLine(0, 0);
  icon_square(ui::IconKind::origin, secondary, theme[ui::PaletteEntry::axis_x]);
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(secondary)));
  ImGui::TextUnformatted("Origin");
  ImGui::PopStyleColor();
  registry.record_control({"Origin", ui::ControlKind::label, last_item_rect(), true, false, {}});
}

TreeRowResponse feature_tree_row_content(float indent, ui::IconKind icon, const char* caption,
                                         bool selected, const ui::Palette& theme,
                                         ui::AccessibilityRegistry& registry) {
  // An indent of 14.02 gives 448.64, which rounds to 449 and comes back as 14.03125.
  const float space = std::round(indent * 32.0f) / 32.0f;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + space);
  ui::IconButton b;
  b.label = caption;
  b.colour = theme[ui::PaletteEntry::accent];
  b.icon = icon;
  b.selected = selected;
  // Measured after the indent has moved the cursor, so deeper rows get narrower buttons that still
  // end at the same right edge. An indent beyond the region gives 0, not a negative width.
  b.min_width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  const ui::ButtonResponse r = ui::icon_button(b, registry);
  TreeRowResponse out;
  out.clicked = r.clicked;
  out.hovered = r.hovered;
  out.rect = r.rect;
  // IsMouseDoubleClicked knows nothing of items, so the hover test ties the double click to this
  // row.
  out.double_clicked = r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  out.focused = ImGui::IsItemFocused();
  return out;
}

void event_log_panel(const ui::EventLog& log, const ui::Palette& theme,
                     ui::AccessibilityRegistry& registry) {
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // BeginChild reads a size of zero or less as relative to the remaining space, so the floor of 64
  // points also keeps such values from reaching it.
  ImGui::BeginChild("event-log-body", ImVec2(std::max(avail.x, 64.0f), std::max(avail.y, 64.0f)),
                    false, ImGuiWindowFlags_NoBackground);
  // The log follows its newest entry while the reader is at the bottom (the scroll limit is the
  // last frame's, so this reads where the reader left it); scrolled up, it stays put.
  ImGuiStorage* seen = ImGui::GetStateStorage();
  // The storage and the id both belong to the current window, so they are taken after BeginChild.
  // The stored count lasts from frame to frame.
  const ImGuiID seen_key = ImGui::GetID("entries seen");
  // Keeping the low 31 bits makes the value a non-negative int, which can't equal the -1 that
  // stands for nothing stored yet.
  const int count = static_cast<int>(log.count() & 0x7FFFFFFF);
  // On the first frame the position and the limit are both 0, which counts as the bottom, so the
  // log opens at its newest entry.
  const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
  const bool new_entries = seen->GetInt(seen_key, -1) != count;
  ui::draw_event_log_rows(log, theme, &registry);
  // The target is the cursor's place after the last row, so this must follow the drawing. ImGui
  // applies it when the child next begins, one frame later.
  if (new_entries && at_bottom) ImGui::SetScrollHereY(1.0f);
  seen->SetInt(seen_key, count);
  ImGui::EndChild();
}

ui::TextFieldResponse returned_files_editor(std::string& paths, float width) {
  return ui::multi_line_field("##returned-files", "/path/new-pin.json\n/path/new-leaves.json",
                              paths, width, 4);
}

float text_width(std::string_view text) {
  // The body font is named outright, so a font pushed by the caller doesn't change the result. An
  // unlimited width and a wrap width of 0 keep the text from being broken.
  ImFont* font = ui::text_style_font(ui::TextStyle::body);
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size())
      .x;
}

bool details_row_fits(float region_width, std::string_view label, std::string_view value) {
  // A label of 40 and a value of 30 need 40 + 30 + 16 = 86 points; a region of exactly 86 still
  // fits.
  return region_width >= text_width(label) + text_width(value) + kDetailsGap;
}

void details_row(ui::Rgba label_colour, ui::Rgba value_colour, const ui::Rect& region,
                 std::string_view label, std::string_view value,
                 ui::AccessibilityRegistry& registry) {
  (void)recorded_text(label, label_colour, registry);
  // The label is already drawn in both cases, so the test only decides where the value goes.
  if (!details_row_fits(region.width(), label, value)) {
    (void)recorded_text(value, value_colour, registry);
    return;
  }
  // It fits: the value on the label's line, unwrapped.
  ImGui::SameLine(0, kDetailsGap);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(value_colour)));
  ImGui::TextUnformatted(value.data(), value.data() + value.size());
  ImGui::PopStyleColor();
  registry.record_control({std::string(value), ui::ControlKind::label, last_item_rect(), true,
                           false, {}});
}

ui::Rect one_line_text(std::string_view text, ui::Rgba colour, ui::AccessibilityRegistry& registry,
                       bool always_hover) {
  // The available width can be zero or negative when the cursor is past the region's edge; with
  // the floor of 1 point the text then shrinks to the ellipsis.
  const std::string shown = cut_to_width(text, std::max(1.0f, ImGui::GetContentRegionAvail().x));
  const bool cut = shown.size() != text.size();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(colour)));
  ImGui::TextUnformatted(shown.c_str());
  ImGui::PopStyleColor();
  const ui::Rect rect = last_item_rect();
  const bool hover = cut || always_hover;
  if (hover && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
  }
  // The record carries the whole text even when a cut one is drawn, so a lookup by the full label
  // still finds it.
  registry.record_control({std::string(text), ui::ControlKind::label, rect, true, false,
                           hover ? std::string(text) : std::string()});
  return rect;
}

// The dot has radius 4 and is centred 4 points in, so it covers the first 8 of its 10-point box;
// with the gap of 4 the text starts 14 points in. Nothing is recorded here: the caller gets the
// rectangle instead.
ui::Rect marked_text(std::string_view text, ui::Rgba colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetTextLineHeight();
  ImGui::Dummy(ImVec2(10, height));
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + 4, at.y + height / 2), 4,
                                              ui::to_imgui(colour));
  ImGui::SameLine(0, 4);
  // The group turns whatever colour_text submits into one item, so the corner read after EndGroup
  // bounds all of it.
  ImGui::BeginGroup();
  ui::colour_text(text, colour);
  ImGui::EndGroup();
  const ImVec2 end = ImGui::GetItemRectMax();
  return {at.x, at.y, end.x, end.y};
}

void recorded_heading(std::string_view text, const ui::Palette& theme,
                      ui::AccessibilityRegistry& registry) {
  ui::section_heading(text, theme);
  // The rectangle is that of the last item section_heading leaves behind.
  registry.record_control({std::string(text), ui::ControlKind::label, last_item_rect(), true,
                           false, {}});
}

ui::Rect recorded_text(std::string_view text, ui::Rgba colour, ui::AccessibilityRegistry& registry,
                       std::string_view hover) {
  ui::colour_text(text, colour);
  const ui::Rect rect = last_item_rect();
  registry.record_control({std::string(text), ui::ControlKind::label, rect, true, false,
                           std::string(hover)});
  // An empty `hover` means no tooltip, and the record's hover text is then empty too.
  if (!hover.empty() && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
  }
  return rect;
}

}  // namespace hv::panels
