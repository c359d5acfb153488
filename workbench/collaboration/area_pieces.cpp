/*
 * Draws labels, headings and a scrolling child region with ImGui, and reports the drawn texts to
 * the accessibility registry. Recording follows the drawing call directly, because the registry
 * entry is made for the last item drawn.
 */
#include "workbench/collaboration/internal/area_pieces.hpp"

#include <imgui.h>

#include <algorithm>

#include "workbench/ui/list_widgets.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::collaboration {
namespace {

void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

void internal::record_item(ui::AccessibilityRegistry& registry, std::string label,
                           ui::ControlKind kind) {
  ui::record_last_item(registry, label, kind, true, false, "");
}

void internal::area_text(std::string_view s, ui::Rgba colour, ui::AccessibilityRegistry& registry) {
  ui::colour_text(s, colour);
  ui::record_last_item(registry, s, ui::ControlKind::label, true, false, "");
}

void internal::area_heading(std::string_view s, const ui::Palette& palette,
                            ui::AccessibilityRegistry& registry) {
  ui::section_heading(s, palette);
  ui::record_last_item(registry, s, ui::ControlKind::label, true, false, "");
}

void internal::bottom_scroll_area(const char* id, const ui::Rect& region, float minimum,
                                  const std::function<void()>& body) {
  constexpr float kGap = 16;
  // The child fills what is left of the region less the gap, but never less than the minimum. With
  // region.y1 692 and the cursor at 500 it is 176 high; at 600, a minimum of 120 wins over 76.
  const float height = std::max(minimum, region.y1 - ImGui::GetCursorScreenPos().y - kGap);
  ImGui::BeginChild(id, ImVec2(0, height), false);
  body();
  // ImGui wants EndChild after every BeginChild, whatever that returned.
  ImGui::EndChild();
}

void internal::colour_label(ui::AccessibilityRegistry& registry, std::string_view s,
                            ui::Rgba colour, bool wrap) {
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour));
  // Position 0 wraps at the right edge of the window's content.
  if (wrap) ImGui::PushTextWrapPos(0);
  text(s);
  if (wrap) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ui::record_last_item(registry, s, ui::ControlKind::label, true, false, "");
}

void internal::cut_label(ui::AccessibilityRegistry& registry, std::string_view s, ui::Rgba colour,
                         std::string_view hover) {
  const std::string shown =
      ui::elide_to_width(s, ImGui::GetContentRegionAvail().x, ImGui::GetFont(), ImGui::GetFontSize());
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour));
  text(shown);
  ImGui::PopStyleColor();
  // The registry gets the uncut text, so a shortened label can still be found by its full wording.
  ui::record_last_item(registry, s, ui::ControlKind::label, true, false, hover);
  if (!hover.empty() && ImGui::IsItemHovered()) {
    const std::string tip(hover);
    // The "%s" keeps percent signs in the tip from being read as format codes.
    ImGui::SetTooltip("%s", tip.c_str());
  }
}

}  // namespace hv::collaboration
