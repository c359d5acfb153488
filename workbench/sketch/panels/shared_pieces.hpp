// The pieces the side panels share or that the shell's layout and windows place in their own
// frames: the labelled field rows of an open command, the OK/Cancel row, the three pieces of the
// feature tree's rows, the event log's body, the combined review's list of returned files, and
// the label/value row with its width rule.
//
// Each piece draws at the current cursor of the current window during the frame step. The two
// field rows end the program when asked for a field outside the open command ("internal error:
// entered unreachable code: a field is only shown inside its command", "... a relation field is
// only shown in the Relations view"); nothing else fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbench/sketch/panels/panel_workbench.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/event_log.hpp"
#include "workbench/ui/icons.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/ui/text_field.hpp"

namespace hv::panels {

inline constexpr const char* kFieldOutsideCommand =
    "entered unreachable code: a field is only shown inside its command";
inline constexpr const char* kRelationFieldOutsideView =
    "entered unreachable code: a relation field is only shown in the Relations view";

// One labelled row of the open command: the label in a 60 × 20 box, the text field of that
// number (92 points wide, showing the hint while empty) and "mm". Fields 0, 1, 7 to 12 belong to
// the sketch command, 2 to the extrude command.
ui::TextFieldResponse command_field_row(PanelWorkbench& wb, int field, std::string_view label,
                                        std::string_view hint);

// The same for the Relations view's Distance (11) and Value (12): a 44 × 20 label box and a
// 128-point field.
ui::TextFieldResponse relation_field_row(PanelWorkbench& wb, int field, std::string_view label,
                                         std::string_view hint);

// "OK" (tooltip `ok_tooltip`) and "Cancel": OK when OK was clicked, else Cancel when Cancel was,
// else none. The caller runs it after drawing the rest of its panel.
[[nodiscard]] std::optional<CommandId> ok_cancel_row(const ui::Palette& theme,
                                                     std::string_view ok_tooltip,
                                                     ui::AccessibilityRegistry& registry);
// The choice of ok_cancel_row from the two buttons' clicks.
[[nodiscard]] std::optional<CommandId> ok_cancel_choice(bool ok_clicked, bool cancel_clicked);

// The part's row: the part icon, then "Part {text}" cut to one line, the whole text on hover.
void feature_tree_part_row(const ui::Palette& theme, std::string_view part_text,
                           ui::AccessibilityRegistry& registry);
// The origin's row: 14 points in, the origin icon, "Origin" in the secondary colour.
void feature_tree_origin_row(const ui::Palette& theme, ui::AccessibilityRegistry& registry);

struct TreeRowResponse {
  bool clicked = false;
  bool double_clicked = false;
  bool hovered = false;
  bool focused = false;  // the row holds the keyboard focus
  ui::Rect rect;
};
// A row's body: the indent (rounded to 1/32 point), then an icon button with the caption in
// link blue filling the rest of the row, framed while hovered or selected.
TreeRowResponse feature_tree_row_content(float indent, ui::IconKind icon, const char* caption,
                                         bool selected, const ui::Palette& theme,
                                         ui::AccessibilityRegistry& registry);

// The event log's body in the layout's log area: a scroll area holding one wrapped row per
// entry, oldest first, each recorded in the registry.
void event_log_panel(const ui::EventLog& log, const ui::Palette& theme,
                     ui::AccessibilityRegistry& registry);

// The combined review's returned file paths: a 4-row multi-line field `width` points wide.
ui::TextFieldResponse returned_files_editor(std::string& paths, float width);

// The laid-out width of the text in points, in the body style.
[[nodiscard]] float text_width(std::string_view text);

// Whether a label and its value share one line in a region `region_width` wide: at least the
// label's width, the value's and 16 points.
[[nodiscard]] bool details_row_fits(float region_width, std::string_view label,
                                    std::string_view value);

// One label/value row: on one line when it fits, else the value under the label. Both are
// recorded in the registry as labels.
void details_row(ui::Rgba label_colour, ui::Rgba value_colour, const ui::Rect& region,
                 std::string_view label, std::string_view value,
                 ui::AccessibilityRegistry& registry);

// A text in one colour, wrapped at the region's edge, recorded under its text with `hover`.
ui::Rect recorded_text(std::string_view text, ui::Rgba colour, ui::AccessibilityRegistry& registry,
                       std::string_view hover = {});

// A text in one colour cut with "…" to the available width, recorded under its whole text; its
// hover text is the whole text when it was cut, or always with `always_hover`.
ui::Rect one_line_text(std::string_view text, ui::Rgba colour, ui::AccessibilityRegistry& registry,
                       bool always_hover);

// A line marked with a small dot, both in one colour (a status or a notice); its rectangle.
ui::Rect marked_text(std::string_view text, ui::Rgba colour);

// A section heading recorded under its text.
void recorded_heading(std::string_view text, const ui::Palette& theme,
                      ui::AccessibilityRegistry& registry);

}  // namespace hv::panels
