/*
 * Draws titled groups inside a border, and holds the helpers for path fields. begin_frame opens
 * and indents an ImGui group, the caller draws into it, and end_frame closes it and draws the
 * border last, since the height is known only then; the two must always be paired. Several
 * helpers, among them record_label and submitted_with_enter, read ImGui's last item, so they must
 * directly follow the widget they are about.
 */
#include "workbench/ui/review_tables.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "platform/check.hpp"
#include "platform/unicode.hpp"
#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

// Space between a framed group's border and its content.
constexpr float kFramePadding = 6;
// ImGui's own limit of table columns.
constexpr std::size_t kMaxColumns = 64;

// Passing both ends means the view needs no terminating null, and a "%" in the text is drawn as it
// is.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

void record_label(AccessibilityRegistry& registry, std::string label) {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  registry.record_control({std::move(label), ControlKind::label, {a.x, a.y, b.x, b.y}, true,
                           false, {}});
}

// Opens a group whose content stands kFramePadding inside a border drawn by end_frame.
void begin_frame() {
  ImGui::BeginGroup();
  // ImGui adds the item spacing after this spacer, so its height is the remainder: with a spacing
  // of 4, 2 + 4 gives the padding of 6.
  ImGui::Dummy({0, kFramePadding - ImGui::GetStyle().ItemSpacing.y});
  ImGui::Indent(kFramePadding);
}

void end_frame() {
  ImGui::Unindent(kFramePadding);
  ImGui::Dummy({0, kFramePadding - ImGui::GetStyle().ItemSpacing.y});
  ImGui::EndGroup();
  // After EndGroup the whole group is the last item, so this is its rectangle.
  ImVec2 min = ImGui::GetItemRectMin();
  ImVec2 max = ImGui::GetItemRectMax();
  // The content ends kFramePadding before the available right edge.
  max.x = min.x + ImGui::GetContentRegionAvail().x;
  ImGui::GetWindowDrawList()->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border),
                                      ImGui::GetStyle().FrameRounding);
}

}  // namespace

void bold_label(std::string_view s) {
  ImGui::PushFont(bold_font());
  text(s);
  ImGui::PopFont();
}

void review_table(std::string_view title, std::span<const std::string_view> columns,
                  std::span<const TableRow> rows, AccessibilityRegistry* registry) {
  HV_CHECK(columns.size() <= kMaxColumns, "a review table has at most 64 columns");
  const std::string id(title);
  begin_frame();
  bold_label(title);
  if (registry != nullptr) record_label(*registry, std::string(title));
  constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                     ImGuiTableFlags_Resizable |
                                     ImGuiTableFlags_SizingStretchProp;
  // ImGui asserts on a table without columns, so then only the title is drawn. EndTable may be
  // called only when BeginTable returned true. The negative width ends the table 6 points before
  // the right edge, clear of the border.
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
      // Starts inside out so that the first cell sets all four sides: cells spanning 10 to 50 and
      // 60 to 90 give 10 to 90. A row that is recorded has at least one cell drawn, so these start
      // values never reach the registry.
      Rect cells{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
        ImGui::TableSetColumnIndex(static_cast<int>(c));
        text(row[c]);
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        cells = {std::min(cells.x0, a.x), std::min(cells.y0, a.y), std::max(cells.x1, b.x),
                 std::max(cells.y1, b.y)};
      }
      if (registry != nullptr && !row.empty()) {
        std::string joined;
        // Stops where the drawn cells stop: with three columns, the texts a, b, c, d are recorded
        // as "a | b | c".
        for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
          if (c > 0) joined += " | ";
          joined += row[c];
        }
        registry->record_control({std::move(joined), ControlKind::label, cells, true, false, {}});
      }
    }
    ImGui::EndTable();
  }
  end_frame();
}

void framed_section(std::optional<std::string_view> title, const std::function<void()>& body) {
  begin_frame();
  if (title) bold_label(*title);
  // Runs inside the open group, so the body must close every ImGui scope it opens.
  body();
  end_frame();
}

void framed_text(std::string_view title, std::string_view s) {
  begin_frame();
  bold_label(title);
  ImGui::PushTextWrapPos(ImGui::GetContentRegionMax().x - kFramePadding);
  text(s);
  ImGui::PopTextWrapPos();
  end_frame();
}

bool submitted_with_enter() {
  // True only in the frame in which the field stops being active, so Enter pressed elsewhere does
  // not count.
  if (!ImGui::IsItemDeactivated()) return false;
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

bool path_field(std::string& buffer, std::string_view hint, float width) {
  const std::string hint_text(hint);
  // "##" keeps the label from being drawn, while the whole string still makes the id.
  const std::string id = "##path " + hint_text;
  ImGui::SetNextItemWidth(width);
  return ImGui::InputTextWithHint(id.c_str(), hint_text.c_str(), &buffer);
}

float label_width(std::string_view s) {
  // Measures in the body font whatever font is pushed at the moment.
  ImFont* font = text_style_font(TextStyle::body);
  const float width =
      font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
  return width + 2 * ImGui::GetStyle().ItemSpacing.x;
}

std::string trimmed_path(std::string_view s) { return std::string(platform::trim_white_space(s)); }

}  // namespace hv::ui
