// The widgets the project screens share: tables framed with their title, framed sections, and
// the small pieces of path fields.
//
// The drawing functions draw into the current ImGui window at the cursor; the text routines
// need the workbench style (workbench/ui/style.hpp). Nothing here fails.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/ui/accessibility.hpp"

namespace hv::ui {

// One table row: one text per column.
using TableRow = std::vector<std::string>;

// One line in the bold body font.
void bold_label(std::string_view s);

// A framed group: the title as a bold label, then a grid whose identity is the title's (two
// tables with different titles keep their own column widths) with the column names as its header
// row and one row of texts per row. A row with fewer texts leaves its last cells empty; texts
// beyond the columns are not shown. At most 64 columns. With a registry, the title and each row
// (its texts joined with " | ") are recorded as labels.
void review_table(std::string_view title, std::span<const std::string_view> columns,
                  std::span<const TableRow> rows, AccessibilityRegistry* registry = nullptr);

// A framed group around what `body` draws, with the title as a bold label first when given.
void framed_section(std::optional<std::string_view> title, const std::function<void()>& body);

// A framed group with the title as a bold label and the text wrapped inside the frame.
void framed_text(std::string_view title, std::string_view text);

// True when the last item lost the keyboard focus in this frame while Enter was pressed in this
// frame.
[[nodiscard]] bool submitted_with_enter();

// A one-line text field on the buffer with the grey hint, `width` wide; its ImGui id is made of
// the hint, so two fields with one hint in one window need their own PushID. True when the text
// changed.
bool path_field(std::string& buffer, std::string_view hint, float width);

// The text's width in the body font plus twice the horizontal item spacing.
[[nodiscard]] float label_width(std::string_view text);

// The typed text without White_Space at either end.
[[nodiscard]] std::string trimmed_path(std::string_view text);

}  // namespace hv::ui
