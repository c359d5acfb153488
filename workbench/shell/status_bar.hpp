// The status band: the "Status bar" (where the local worker, the running job and the remote
// worker stand, with the one or two actions that fit) and "Units and diagnostics" (the unit of
// all lengths and the Diagnostics toggle). Both are drawn afresh every frame from the session;
// nothing is kept. Nothing here fails.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::shell {

// What follows the state text.
enum class StateFollow : std::uint8_t { notice_actions, reprobe, cancel_job };

// The state dot's colour and the text beside it, with its hover text and what follows it.
struct StatusState {
  std::string text;
  ui::PaletteEntry colour = ui::PaletteEntry::ready;
  std::optional<std::string> hover;
  StateFollow follow = StateFollow::cancel_job;
  friend bool operator==(const StatusState&, const StatusState&) = default;
};
[[nodiscard]] StatusState status_state(const WorkbenchApp& app);

// The widths of the state text and of the local worker details (none: not shown) for a status
// bar `width` points wide, with or without a remote target.
struct StatusWidths {
  float state = 0;
  std::optional<float> details;
  friend bool operator==(const StatusWidths&, const StatusWidths&) = default;
};
[[nodiscard]] StatusWidths status_widths(float width, bool remote_configured);

// The regions' contents.
void status_bar(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area);
void units_and_diagnostics(WorkbenchApp& app, desktop::WindowPass& pass);

}  // namespace hv::shell
