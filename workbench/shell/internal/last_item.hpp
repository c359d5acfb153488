// The shell's bars: the rectangle of the item drawn last, and its hover text shown as a tooltip
// (also while the item is disabled). For the shell's own files.
#pragma once

#include <imgui.h>

#include <string_view>

#include "workbench/ui/rect.hpp"

namespace hv::shell::internal {

inline ui::Rect last_item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

inline void last_item_hover_text(std::string_view text) {
  if (!text.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
  }
}

}  // namespace hv::shell::internal
