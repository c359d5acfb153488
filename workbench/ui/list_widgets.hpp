// The small list widgets the library panels and the Project panel share: the selectable
// two-line row, the pager's two buttons, the notice for long sentences and the two-row elided
// text.
//
// They draw into the current ImGui window at the cursor with the workbench style
// (workbench/ui/style.hpp) and palette colours. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::ui {

inline constexpr float kListRowHeight = 40;
inline constexpr std::size_t kLongTextCharacters = 150;

struct RowInteraction {
  bool clicked = false;
  bool focused = false;
};

// One selectable line of the full available width and 40 points high: the title in the body
// style and the text colour, the subtitle in the small style and the secondary text colour,
// each cut to one row with "…"; a selected row is filled with the accent at 16 % and outlined
// in the accent, a hovered one filled with the hover colour. Recorded as a selectable entry
// with `label` and the selected state.
RowInteraction library_row(std::string_view title, std::string_view subtitle,
                           std::string_view label, bool selected, const Palette& palette,
                           AccessibilityRegistry& registry);

// The pager's buttons on one row: "Previous page", enabled when `page` is above 0, lowers it by
// one; "Next page", enabled when `page` + 1 is below `page_count`, raises it by one. Each is
// recorded as a button under its text. The cursor stays on the row after "Next page" (a caller
// adds its page label with ImGui::SameLine). True when the page changed.
bool page_buttons(AccessibilityRegistry& registry, std::uint64_t& page,
                  std::uint64_t page_count);

// The text a long-text notice shows: the whole text up to 150 characters, else the first 150
// and "… (more in the hover text)".
[[nodiscard]] std::string long_text_notice_text(std::string_view text);

// The notice: long_text_notice_text wrapped in the attention colour, the whole text on hover.
void long_text_notice(std::string_view text, const Palette& palette);

// The text laid out in the 12-point sans font, wrapped at word boundaries to `width`, line
// breaks kept, at most two rows; a cut text ends with "…".
struct TextLayout {
  std::vector<std::string> rows;
  Rgba colour;
  float font_size = 12;
};
[[nodiscard]] TextLayout elided_text_job(std::string_view text, Rgba colour, float width);

// Draws a layout at the cursor.
void draw_text_layout(const TextLayout& layout);

// The text cut (anywhere, at a character boundary) with "…" so that it fits `width` in the font;
// line breaks become spaces.
[[nodiscard]] std::string elide_to_width(std::string_view text, float width, ImFont* font,
                                         float font_size);

}  // namespace hv::ui
