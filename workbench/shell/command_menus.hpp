// The pop-ups that reach commands without the command bar's own buttons: the command search, the
// four command menus (Shortcut bar, View Orientation, File, and the bar's More menu of the
// commands that do not fit in it) and the dimension value pop-up.
//
// Every command offered runs through run_command and shows disabled, with the dispatcher's
// refusal, when it may not run. The drawing functions work inside the caller's window. Nothing
// here fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::shell {

inline constexpr std::string_view kSearchHint = "Type a command name, for example extrude";
inline constexpr std::string_view kFamiliarNames =
    "Familiar names work: extrude, rectangle, dimension, fit, sketch.";
inline constexpr std::string_view kNoSuchCommand =
    "No command matches that name. Commands not built yet are listed under Gaps in the README.";
inline constexpr std::size_t kSearchRowsShown = 8;
// The title of the command bar's More menu.
inline constexpr std::string_view kMoreCommandsTitle = "More commands";

// The label a command is offered under: the table's label (with " (Simulated)" for the
// simulated remote), except that 37 reads "Rebuild on …" whenever a remote target is set.
[[nodiscard]] std::string offered_command_label(const WorkbenchApp& app, CommandId id);

// The first command of the list that may run now.
[[nodiscard]] std::optional<CommandId> first_available(const WorkbenchApp& app,
                                                       const std::vector<CommandId>& ids);

// The command search's content; the command chosen this frame, if any.
[[nodiscard]] std::optional<CommandId> command_search_panel(float width, std::string& query,
                                                            WorkbenchApp& app,
                                                            const ui::Palette& palette);

// A command menu's description.
struct CommandMenu {
  std::string_view title;
  float width = 0;
  std::vector<CommandId> ids;
  bool shortcuts = false;
  bool search_entry = false;
};

// The menu a list pop-up shows; none for the command search. The Shortcut bar follows the
// open command.
[[nodiscard]] std::optional<CommandMenu> command_menu_of(const WorkbenchApp& app,
                                                         const PopUp& pop_up);

// Draws one command menu; a chosen row runs its command, the "Search commands" entry opens the
// command search.
void command_menu(WorkbenchApp& app, desktop::WindowPass& pass, const CommandMenu& menu,
                  std::string_view modifier, const ui::Palette& palette);

// The value pop-up's content for the open value entry.
struct ValuePopUpOutcome {
  bool apply = false;
  bool discard = false;
};
[[nodiscard]] ValuePopUpOutcome dimension_value_popup(float width, std::string_view title,
                                                      std::string_view help,
                                                      sketch::DimensionBox& box,
                                                      ui::AccessibilityRegistry& registry,
                                                      const ui::Palette& palette);

}  // namespace hv::shell
