/*
 * Draws the review tables and the limits text inside bordered groups, and holds small helpers for
 * a path input field. A framed section calls begin_frame, draws its content and calls end_frame,
 * which can draw the border only then because the group's height is known only after its content.
 * The table functions turn review data into rows through review_texts and leave the drawing to
 * review_table.
 */
#include "workbench/collaboration/review_tables.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <string>

#include "platform/check.hpp"
#include "platform/unicode.hpp"
#include "workbench/ui/style.hpp"

namespace hv::collaboration {
namespace {

// Space between a framed group's border and its content.
constexpr float kFramePadding = 6;
// ImGui's own limit of table columns.
constexpr std::size_t kMaxColumns = 64;

// Passing the end pointer matters because a string_view need not end in a null character. The text
// is also not read as a format string, so a "%" is drawn as it stands.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

// Opens a group whose content stands kFramePadding inside a border drawn by end_frame.
void begin_frame() {
  ImGui::BeginGroup();
  // ImGui adds the item spacing after the dummy, so the two together make kFramePadding: with a
  // spacing of 4 the dummy is 2 high.
  ImGui::Dummy({0, kFramePadding - ImGui::GetStyle().ItemSpacing.y});
  ImGui::Indent(kFramePadding);
}

void end_frame() {
  ImGui::Unindent(kFramePadding);
  ImGui::Dummy({0, kFramePadding - ImGui::GetStyle().ItemSpacing.y});
  ImGui::EndGroup();
  // The item rectangle is that of the group just ended; an item drawn in between would replace it.
  ImVec2 min = ImGui::GetItemRectMin();
  ImVec2 max = ImGui::GetItemRectMax();
  // The content ends kFramePadding before the available right edge.
  max.x = min.x + ImGui::GetContentRegionAvail().x;
  ImGui::GetWindowDrawList()->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border),
                                      ImGui::GetStyle().FrameRounding);
}

}  // namespace

void bold_label(std::string_view s) {
  ImGui::PushFont(ui::bold_font());
  text(s);
  ImGui::PopFont();
}

void review_table(std::string_view title, std::span<const std::string_view> columns,
                  std::span<const TableRow> rows) {
  HV_CHECK(columns.size() <= kMaxColumns, "a review table has at most 64 columns");
  // ImGui needs a terminated string. The title is also the table's ID, so two tables with one
  // title in the same window would share their column widths.
  const std::string id(title);
  begin_frame();
  bold_label(title);
  constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                     ImGuiTableFlags_Resizable |
                                     ImGuiTableFlags_SizingStretchProp;
  // ImGui tables need at least one column, and EndTable may be called only when BeginTable
  // returned true. end_frame stands outside this branch because begin_frame has already opened the
  // group.
  if (!columns.empty() &&
      ImGui::BeginTable(id.c_str(), static_cast<int>(columns.size()), kFlags,
                        {-kFramePadding, 0})) {
    for (const std::string_view name : columns) {
      const std::string label(name);
      ImGui::TableSetupColumn(label.c_str());
    }
    ImGui::TableHeadersRow();
    for (const TableRow& row : rows) {
      ImGui::TableNextRow();
      // Bounded by both sizes: a short row leaves its last cells empty, and texts beyond the last
      // column are not drawn.
      for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
        ImGui::TableSetColumnIndex(static_cast<int>(c));
        text(row[c]);
      }
    }
    ImGui::EndTable();
  }
  end_frame();
}

void changed_dimensions_table(const ReviewView& view) {
  const auto rows = review_changed_rows(view);
  review_table(kChangedDimensionsTitle, kChangedDimensionsColumns, rows);
}

void interfaces_table(std::string_view title, std::span<const project::Interface> interfaces) {
  const auto rows = interface_rows(interfaces);
  review_table(title, kInterfaceColumns, rows);
}

void review_limits_section() {
  begin_frame();
  bold_label(kLimitsHeading);
  ImGui::PushTextWrapPos(ImGui::GetContentRegionMax().x - kFramePadding);
  text(kLimitsText);
  ImGui::PopTextWrapPos();
  end_frame();
}

// Asks about the last item drawn, so call it directly after the input field. Enter ends the
// editing, but so does a click elsewhere, and the key test tells the two apart.
bool submitted_with_enter() {
  if (!ImGui::IsItemDeactivated()) return false;
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

bool path_field(std::string& buffer, std::string_view hint, float width) {
  const std::string hint_text(hint);
  // The "##" hides the label and keeps the rest as the ID. Two fields with the same hint in one ID
  // scope would clash.
  const std::string id = "##path " + hint_text;
  ImGui::SetNextItemWidth(width);
  return ImGui::InputTextWithHint(id.c_str(), hint_text.c_str(), &buffer);
}

float label_width(std::string_view s) {
  // Measures with the body font whichever font is pushed at the moment, without wrapping, then
  // adds one item spacing for each side.
  ImFont* font = ui::text_style_font(ui::TextStyle::body);
  const float width =
      font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
  return width + 2 * ImGui::GetStyle().ItemSpacing.x;
}

std::string trimmed_path(std::string_view s) { return std::string(platform::trim_white_space(s)); }

}  // namespace hv::collaboration
