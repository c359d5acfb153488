/*
 * Draws one button per call from a caller-supplied description. It measures the label, reserves
 * the space at the window's cursor, records the rectangle in the registry, and then lets ImGui
 * decide hover, hold and click before painting. ImGui keeps the press state between frames under
 * the id made from the label, so the label must stay the same while a button is in use.
 */
#include "workbench/ui/icon_button.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

// A straight ImGui colour as a premultiplied palette colour.
Rgba premultiplied(ImVec4 c) {
  const auto ch = [](float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
  };
  // Alpha scales the colour channels before rounding: white at alpha 0.5 gives 128 in all four
  // channels, since 127.5 rounds up.
  return {ch(c.x * c.w), ch(c.y * c.w), ch(c.z * c.w), ch(c.w)};
}

}  // namespace

ButtonResponse icon_button(const IconButton& b, AccessibilityRegistry& registry) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 pad = style.FramePadding;
  ImFont* font = text_style_font(TextStyle::button);
  const ImVec2 label = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, b.label,
                                           ImGui::FindRenderedTextEnd(b.label));
  float width = b.icon_only ? 2 * pad.x + kIconSquare : 2 * pad.x + kIconSquare + 6 + label.x;
  width = std::max(width, b.min_width);
  const float height = std::max(kMinInteractiveHeight + 4, 2 * pad.y + label.y);

  // The id hashes the whole label, so two buttons with equal labels under the same ImGui id stack
  // would share one press state.
  const ImGuiID id = window->GetID(b.label);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + width, pos.y + height));
  ImGui::ItemSize(bb.GetSize(), 0.0f);
  const Rect rect{bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
  const bool enabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  // Recorded before the clipping test below, so a button scrolled out of view is still listed with
  // its rectangle.
  registry.record_control({b.label, ControlKind::button, rect, enabled, b.selected, {}});
  registry.record_widget_rect(id, rect);
  ButtonResponse r;
  r.rect = rect;
  // A clipped button returns its rectangle with all three flags false and paints nothing.
  if (!ImGui::ItemAdd(bb, id)) return r;
  r.clicked = ImGui::ButtonBehavior(bb, id, &r.hovered, &r.held);

  ImDrawList* list = window->DrawList;
  if (b.selected || b.framed || r.hovered || r.held) {
    // Held wins over hovered, and hovered over selected; the plain button colour remains for a
    // framed button that is idle.
    const ImGuiCol fill = r.held      ? ImGuiCol_ButtonActive
                          : r.hovered ? ImGuiCol_ButtonHovered
                          : b.selected ? ImGuiCol_Header
                                       : ImGuiCol_Button;
    ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(fill), true, style.FrameRounding);
  }
  const ImVec4 text = style.Colors[enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled];
  const float icon_x = bb.Min.x + pad.x;
  const float icon_y = std::floor(bb.Min.y + (height - kIconSquare) / 2);
  // A disabled button's icon loses its accent with its text.
  paint_icon(list, {icon_x, icon_y, icon_x + kIconSquare, icon_y + kIconSquare}, b.icon,
             premultiplied(text), enabled ? b.colour : premultiplied(text));
  if (!b.icon_only) {
    const ImVec2 at(icon_x + kIconSquare + 6, std::floor(bb.Min.y + (height - label.y) / 2));
    list->AddText(font, font->FontSize, at, ImGui::GetColorU32(text), b.label,
                  ImGui::FindRenderedTextEnd(b.label));
  }
  return r;
}

}  // namespace hv::ui
