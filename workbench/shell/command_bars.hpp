// The window's frame above the regions: the title bar (mark, product label, File button, the
// part's name and file line, the search field and Help), the Features and Sketch tabs and the
// command bar with its grouped command buttons (those that do not fit in its width are rows of
// the More menu at its end, in bar order); the View tools strip; and the buttons every bar
// shows commands with (`command_button`, `view_tool_button`) and the buttons of a notice's
// actions. Every command button is disabled with its refusal sentence as hover text and runs
// through the dispatcher.
//
// Nothing here fails; the texts are pure functions of the application object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/window.hpp"
#include "workbench/session/session.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::shell {

inline constexpr std::string_view kProductLabel = "halvermoss.io";

// The title bar's texts of the open part.
struct DocumentTexts {
  std::string name;       // "Part D-1-1-001 · Revision 2"
  std::string file_line;  // "a.hvpart · saved revision 2", or "not saved"
  std::string detail;     // the full path, or "This part has no file yet: Save asks for a path."
  bool unsaved = false;
  friend bool operator==(const DocumentTexts&, const DocumentTexts&) = default;
};
[[nodiscard]] DocumentTexts document_texts(const WorkbenchApp& app);

// The document area in a title bar, given the right edge of the items left of it: centred, its
// half width the smaller of (centre − left items − 8) and ((right edge − 338) − centre), at least
// 80 and at most 220.
[[nodiscard]] ui::Rect document_area(const ui::Rect& title_bar, float left_items_right);

// Whether a command bar of this width on this tab draws commands 1 to 9 (and 0 on the Sketch
// tab) icon-only: below 1180 points on Features, below 1440 on Sketch.
[[nodiscard]] bool compact_command(CommandTab tab, float width, CommandId id);

// The command of the open sketch's tool (Select for the select tool); none without a sketch.
[[nodiscard]] std::optional<CommandId> active_tool_command(const WorkbenchApp& app);

// A command as a button: its label (the "Rebuild on …" label for 37 with a remote), its icon
// when it has one (alone when compact, the label then leading the hover text), hover text the
// place or the refusal. A click runs it through the dispatcher; true when it ran.
bool command_button(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id, bool compact,
                    ui::Rgba icon_colour);
// A View tools button: the command's icon (kind 11 without one), its name, the accent colour,
// hover "{name} ({place})"; it runs the command without asking for availability first.
bool view_tool_button(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id, bool compact);
// A notice's action as a plain button; change_setting opens the remote compute setting window.
void attention_action_button(WorkbenchApp& app, session::AttentionAction action);

// The regions' contents.
void title_bar(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area);
void command_tabs(WorkbenchApp& app, const ui::Rect& area);
void command_bar(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area);
void view_tools(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area);

}  // namespace hv::shell
