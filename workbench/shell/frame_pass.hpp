// The pieces of WorkbenchApp::frame_pass: where the keyboard focus is, the shortcut keys turned
// into actions, the Escape chain, the pop-ups' places, the value-entry pop-up's place and texts,
// the viewport's input and what its outcome changes, and the focus requests. Nothing here fails:
// an unavailable command runs nothing, an unknown widget's focus request runs out of tries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/records.hpp"

namespace hv::shell {

// Keyboard actions besides the commands, numbered above every command id so that a key bound
// to a command never runs one of them.
namespace key_action {
inline constexpr std::uint8_t command_search = 200;
inline constexpr std::uint8_t shortcut_bar = 201;
inline constexpr std::uint8_t escape = 202;
inline constexpr std::uint8_t drop_start_point = 203;
static_assert(kCommandCount <= command_search, "the key actions follow the command ids");
}  // namespace key_action

struct FrameFocus {
  bool viewport = false;    // the viewport has the keyboard focus
  bool text_field = false;  // a text field has it
};

// Step 2: the focus of this frame. Clears the viewport flag when another widget took the keyboard.
[[nodiscard]] FrameFocus frame_focus(WorkbenchApp& app);

// Step 3: the actions of the keys pressed in this frame, in the shortcut table's order.
[[nodiscard]] std::vector<std::uint8_t> shortcut_actions(const WorkbenchApp& app,
                                                         const FrameFocus& focus);

// Step 4: runs the actions in order; `pointer` is where the pointer stands, if anywhere.
void run_key_actions(WorkbenchApp& app, desktop::WindowPass& pass,
                     const std::vector<std::uint8_t>& actions, std::optional<ScreenPoint> pointer);

// The Escape chain; nothing while the keyboard help, the first-use question or a remote window
// is open.
void escape_key(WorkbenchApp& app, desktop::WindowPass& pass);

// A list pop-up's top-left corner: the anchor clamped into the area.
[[nodiscard]] ScreenPoint pop_up_corner(ScreenPoint anchor, float width, float height, ui::Rect area);

// The value-entry pop-up: 290 × 140 at the anchor + (12, 12), kept 8 inside the centre.
inline constexpr float kValueEntryWidth = 290;
inline constexpr float kValueEntryHeight = 140;
[[nodiscard]] ScreenPoint value_entry_corner(ScreenPoint anchor, ui::Rect centre);
[[nodiscard]] std::string value_entry_title(const sketch::SketchEditor& editor,
                                            const sketch::DimensionBox& box);
[[nodiscard]] std::string_view value_entry_help(const sketch::SketchEditor& editor,
                                                const sketch::DimensionBox& box);

// The pop-up's title and size.
struct PopUpLook {
  std::string title;
  float width = 0;
  float height = 0;
};
[[nodiscard]] PopUpLook pop_up_look(const WorkbenchApp& app, const PopUp& pop_up);

// What the viewport shows, built every frame.
[[nodiscard]] viewport::ResultState viewport_result_state(const WorkbenchApp& app);
[[nodiscard]] viewport::ViewportInput build_viewport_input(const WorkbenchApp& app);

// Applies the viewport's outcome: its actions while the sketch editor is open, then its
// selection change, double-click request and edge request.
void apply_viewport_outcome(WorkbenchApp& app, desktop::WindowPass& pass,
                            const viewport::ViewportOutcome& outcome);

// Step 10: takes the pending focus request one step further.
void follow_focus_request(WorkbenchApp& app, desktop::WindowPass& pass);

}  // namespace hv::shell
