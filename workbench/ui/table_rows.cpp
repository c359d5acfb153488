/*
 * Draws a panel's table through ImGui's table calls and leaves a label record in the registry for
 * each text it draws. table_rows fixes the column count from the titles, then sends the header,
 * the data or the "none" placeholder through cell, which draws the text first and then reads back
 * the rectangle ImGui gave it.
 */
#include "workbench/ui/table_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>

namespace hv::ui {
namespace {

void cell(const std::string& text, std::optional<Rgba> colour, AccessibilityRegistry& registry) {
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(to_imgui(*colour)));
  ImGui::TextUnformatted(text.c_str());
  if (colour) ImGui::PopStyleColor();
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  registry.record_control({text, ControlKind::label, {a.x, a.y, b.x, b.y}, true, false, {}});
}

}  // namespace

void table_rows(const char* id, const std::vector<std::string>& titles,
                const std::vector<std::vector<std::string>>& rows, const Palette& palette,
                AccessibilityRegistry& registry) {
  const int columns = std::max(1, static_cast<int>(titles.size()));
  // EndTable may be called only after BeginTable returned true, so a table that is not shown
  // leaves here and records nothing.
  if (!ImGui::BeginTable(id, columns)) return;
  const Rgba muted = palette[PaletteEntry::muted_text];
  ImGui::TableNextRow();
  for (const auto& title : titles) {
    ImGui::TableNextColumn();
    cell(title, muted, registry);
  }
  if (rows.empty()) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    cell("none", muted, registry);
  }
  for (const auto& row : rows) {
    ImGui::TableNextRow();
    for (int c = 0; c < columns; ++c) {
      ImGui::TableNextColumn();
      // The header sets the width: under two titles, a row of one text leaves its second column
      // blank and unrecorded, and a third text would not be drawn.
      if (static_cast<std::size_t>(c) < row.size()) cell(row[static_cast<std::size_t>(c)], std::nullopt, registry);
    }
  }
  ImGui::EndTable();
}

}  // namespace hv::ui
