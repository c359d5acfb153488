// The commands of the features after Boss-Extrude1: creating a hole, pocket, fillet, pattern or
// mirror in its properties panel, editing one, suppressing, deleting and rolling back. Every
// change goes to the part through the session's one edit entry; a refusal is shown as its
// sentence and changes nothing.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/panels/panel_workbench.hpp"

namespace hv::shell {

[[nodiscard]] bool is_feature_command(CommandId id);

// Why a feature command (58 to 67) is unavailable, or none. `busy` is the sentence of an open
// command that must finish first, if any.
[[nodiscard]] std::optional<std::string> feature_command_reason(
    const WorkbenchApp& app, CommandId id, const std::optional<std::string>& busy);

void run_feature_command(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id);

// "Finish Hole1 first: OK (Enter) or Cancel (Esc)." while a feature's panel is open.
[[nodiscard]] std::optional<std::string> feature_panel_busy_text(const WorkbenchApp& app);

// Edit Feature on the selected feature: its panel with its values.
[[nodiscard]] bool selected_feature_editable(const WorkbenchApp& app);
void edit_selected_feature(WorkbenchApp& app, desktop::WindowPass& pass);

// OK and Cancel of an open feature panel; false when none is open. A refused OK keeps the panel
// open with the sentence.
bool accept_feature_panel(WorkbenchApp& app, desktop::WindowPass& pass);
bool cancel_feature_panel(WorkbenchApp& app, desktop::WindowPass& pass);

// The feature a refused rebuild of the present part names, with the sentence.
[[nodiscard]] std::optional<panels::FeatureRefusal> feature_refusal(const WorkbenchApp& app);

}  // namespace hv::shell
