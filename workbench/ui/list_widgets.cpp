/*
 * Draws list rows, pager buttons and shortened texts with ImGui, and records the rows and buttons
 * in the accessibility registry as they are drawn. Texts are cut only where a UTF-8 character
 * begins, either by measured width or by character count. For wrapped text the work is split:
 * elided_text_job breaks it into at most two rows, and draw_text_layout later prints them with the
 * font size stored in the layout.
 */
#include "workbench/ui/list_widgets.hpp"

#include <imgui.h>

#include <cfloat>

#include "platform/unicode.hpp"
#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr float kTextInset = 6;
constexpr float kTitleTop = 3;
constexpr float kSubtitleTop = 22;
constexpr float kCornerRadius = 3;
constexpr double kSelectedStrength = 0.16;

float width_of(ImFont* font, float size, std::string_view text) {
  // The end pointer is passed because a string_view need not end in a null. FLT_MAX and 0 turn off
  // the width limit and the wrapping.
  return font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
}

// The byte offsets at which characters begin, and the end.
std::vector<std::size_t> boundaries(std::string_view text) {
  // The list has one entry more than the text has characters: "abc" gives 0, 1, 2, 3 and an empty
  // text gives just 0. Callers rely on this when they take size() - 1 as the character count.
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < text.size();) {
    at.push_back(i);
    i += platform::decode_utf8_at(text, i).length;
  }
  at.push_back(text.size());
  return at;
}

// The longest prefix (at a character boundary) that fits with the ellipsis after it.
std::string cut_with_ellipsis(std::string_view text, float width, ImFont* font, float size) {
  const auto at = boundaries(text);
  // Binary search over character counts: lo is 0 or a count known to fit, and counts above hi are
  // known to be too wide. Zero is never measured, so if not even the ellipsis fits, the ellipsis
  // alone is returned.
  std::size_t lo = 0;
  std::size_t hi = at.size() - 1;
  while (lo < hi) {
    // Rounds up so that mid is above lo. With lo 3 and hi 4, rounding down would try 3 again and
    // the loop would never end.
    const std::size_t mid = (lo + hi + 1) / 2;
    const std::string candidate = std::string(text.substr(0, at[mid])) + std::string(kEllipsis);
    if (width_of(font, size, candidate) <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return std::string(text.substr(0, at[lo])) + std::string(kEllipsis);
}

void draw_at(ImDrawList* list, ImFont* font, float size, ImVec2 at, ImU32 colour,
             std::string_view text) {
  list->AddText(font, size, at, colour, text.data(), text.data() + text.size());
}

}  // namespace

std::string elide_to_width(std::string_view text, float width, ImFont* font, float font_size) {
  std::string one_row(text);
  // Each line break becomes one space, so "\r\n" leaves two. Bytes inside longer UTF-8 characters
  // are never equal to these two, so no character is damaged.
  for (char& c : one_row) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // The whole text is measured without an ellipsis first, so a text that just fits isn't cut to
  // make room for one.
  if (width_of(font, font_size, one_row) <= width) return one_row;
  return cut_with_ellipsis(one_row, width, font, font_size);
}

RowInteraction library_row(std::string_view title, std::string_view subtitle,
                           std::string_view label, bool selected, const Palette& palette,
                           AccessibilityRegistry& registry) {
  // Read before the button is placed, since that moves the cursor to the next line.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const std::string id(label);
  RowInteraction out;
  // The label serves as the ImGui id as well, so rows in the same id scope need different labels
  // that aren't empty.
  out.clicked = ImGui::InvisibleButton(id.c_str(), {width, kListRowHeight});
  // These queries refer to the last item, so they must stay ahead of any other widget.
  out.focused = ImGui::IsItemFocused();
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 max{min.x + width, min.y + kListRowHeight};
  ImDrawList* list = ImGui::GetWindowDrawList();
  const Rgba accent = palette[PaletteEntry::library_accent];
  // Selection wins over hovering: a selected row looks the same with the pointer on it.
  if (selected) {
    list->AddRectFilled(min, max, to_imgui(scaled(accent, kSelectedStrength)),
                        kCornerRadius);
    list->AddRect(min, max, to_imgui(accent), kCornerRadius, 0, 1);
  } else if (hovered) {
    // The theme's hovered fill: the palette's library hover fill leaves the secondary text under
    // 4.5:1 in the dark theme.
    list->AddRectFilled(min, max, to_imgui(theme_fills(palette.dark).hovered), kCornerRadius);
  }
  // The inset is taken off both sides, so a row 200 wide leaves 188 for text.
  const float text_width = width - 2 * kTextInset;
  ImFont* body = text_style_font(TextStyle::body);
  ImFont* small = text_style_font(TextStyle::small);
  draw_at(list, body, body->FontSize, {min.x + kTextInset, min.y + kTitleTop},
          to_imgui(palette[PaletteEntry::library_text]),
          elide_to_width(title, text_width, body, body->FontSize));
  draw_at(list, small, small->FontSize, {min.x + kTextInset, min.y + kSubtitleTop},
          to_imgui(palette[PaletteEntry::library_secondary_text]),
          elide_to_width(subtitle, text_width, small, small->FontSize));
  registry.record_control({std::string(label), ControlKind::selectable,
                           Rect{min.x, min.y, max.x, max.y}, true, selected, ""});
  return out;
}

namespace {

// One pager button, disabled unless `enabled`; true when pressed.
bool pager_button(AccessibilityRegistry& registry, const char* text, bool enabled) {
  // Both calls need the same condition, so that the disabled state is closed exactly when it was
  // opened.
  begin_disabled(!enabled);
  const bool pressed = ImGui::Button(text);
  end_disabled(!enabled);
  // Gets the rectangle of the button just drawn, so no other item may come between.
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  registry.record_control(
      {text, ControlKind::button, Rect{a.x, a.y, b.x, b.y}, enabled, false, ""});
  return pressed && enabled;
}

}  // namespace

bool page_buttons(AccessibilityRegistry& registry, std::uint64_t& page,
                  std::uint64_t page_count) {
  // The starting page decides whether Next is enabled, so a click on Previous can't change the
  // second button within the same pass. Comparing page with it also allows one step per pass at
  // most. Writing before + 1 < page_count avoids a subtraction that would wrap when there are no
  // pages.
  const std::uint64_t before = page;
  if (pager_button(registry, "Previous page", page > 0)) --page;
  ImGui::SameLine();
  // Both buttons read the page as it stood before this row.
  if (pager_button(registry, "Next page", before + 1 < page_count) && page == before) ++page;
  return page != before;
}

std::string long_text_notice_text(std::string_view text) {
  const auto at = boundaries(text);
  if (at.size() - 1 <= kLongTextCharacters) return std::string(text);
  // The entry at kLongTextCharacters is where the first dropped character begins, so exactly that
  // many characters are kept, whatever their length in bytes.
  return std::string(text.substr(0, at[kLongTextCharacters])) + "\u2026 (more in the hover text)";
}

void long_text_notice(std::string_view text, const Palette& palette) {
  const std::string shown = long_text_notice_text(text);
  ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(palette[PaletteEntry::library_attention]));
  // A wrap position of 0 wraps at the right edge of the window's content.
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  // Popping styles adds no item, so this still asks about the text above.
  if (ImGui::IsItemHovered()) {
    const std::string whole(text);
    // The text goes in as an argument, not as the format, so percent signs in it are shown as they
    // are. The copy supplies the closing null.
    ImGui::SetTooltip("%s", whole.c_str());
  }
}

TextLayout elided_text_job(std::string_view text, Rgba colour, float width) {
  constexpr std::size_t kRows = 2;
  TextLayout layout;
  layout.colour = colour;
  ImFont* font = sans_font(layout.font_size);
  const float size = layout.font_size;
  std::vector<std::string> rows;
  bool more = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further line break, find returns npos and the minimum turns that into the end of
    // the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view paragraph = text.substr(start, end - start);
    if (paragraph.ends_with('\r')) paragraph.remove_suffix(1);
    const char* p = paragraph.data();
    const char* stop = paragraph.data() + paragraph.size();
    // The test comes last so that an empty paragraph still yields one empty row.
    do {
      if (rows.size() == kRows) {
        more = true;
        break;
      }
      const char* wrap = font->CalcWordWrapPositionA(size / font->FontSize, p, stop, width);
      // If not even one character fits the width, one is taken anyway; otherwise p would stand
      // still and the loop would not advance.
      if (wrap == p && p < stop) wrap = p + platform::decode_utf8_at(std::string_view(p, stop - p), 0).length;
      std::string row(p, wrap);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      rows.push_back(std::move(row));
      // Spaces at a wrap are dropped from both sides: the row above loses its trailing ones, and
      // the next row starts at a word.
      p = wrap;
      while (p < stop && *p == ' ') ++p;
    } while (p < stop);
    if (more || end == text.size()) break;
    start = end + 1;
    if (rows.size() == kRows && start < text.size()) {
      more = true;
      break;
    }
  }
  if (more && !rows.empty()) {
    // The cut adds its ellipsis even when the row itself would fit, so the reader can see that
    // text was left out.
    rows.back() = cut_with_ellipsis(rows.back(), width, font, size);
  }
  layout.rows = std::move(rows);
  return layout;
}

void draw_text_layout(const TextLayout& layout) {
  // Uses the size the rows were measured with; another size would make the stored breaks and the
  // width disagree.
  ImFont* font = sans_font(layout.font_size);
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(layout.colour));
  for (const std::string& row : layout.rows) ImGui::TextUnformatted(row.data(), row.data() + row.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace hv::ui
