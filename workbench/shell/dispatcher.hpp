// The command dispatcher: whether a command may run now, and running it.
//
// command_unavailable_reason has no side effects: it gives none when the command may run, else
// the sentence that says why not (shown as a disabled button's hover text and beside a command
// search result). run_command runs a command only when it is available: it closes the open
// pop-up, runs the handler and asks the window for a repaint at once; a refused command
// changes nothing, not even the pop-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {

[[nodiscard]] std::optional<std::string> command_unavailable_reason(const WorkbenchApp& app,
                                                                    CommandId id);

// True when the command ran.
bool run_command(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id);

// The kinds of the workbench's text fields; the kind numbers their widget ids.
enum class TextField : int {
  width = 0,
  height = 1,
  depth = 2,
  value_pop_up = 3,
  command_search = 4,
  library_search = 5,
  path = 6,
  x = 7,
  y = 8,
  diameter = 9,
  points = 10,
  distance = 11,
  value = 12,
};

// The widget id of a text field of the given kind: the field "##field" inside the id scope made
// of "text-field" and the kind number, the same in every window (0 and 7 the sketch entry
// fields, 2 the Boss-Extrude1 depth, 3 the dimension value, 4 the command search, 5 the library
// search, 6 the typed path).
[[nodiscard]] std::uint32_t text_field_widget_id(int kind);
[[nodiscard]] inline std::uint32_t text_field_widget_id(TextField kind) {
  return text_field_widget_id(static_cast<int>(kind));
}

// Moves the keyboard focus to the widget: a FocusRequest with five tries and no text, and a
// repaint.
void focus_widget(WorkbenchApp& app, desktop::WindowPass& pass, std::uint32_t widget);

// Moves the keyboard focus to a text field holding `text` and selects that whole text when the
// focus arrives: a FocusRequest with five tries and a copy of the text, and a repaint.
void focus_text_field(WorkbenchApp& app, desktop::WindowPass& pass, std::uint32_t widget,
                      std::string text);

}  // namespace hv::shell
