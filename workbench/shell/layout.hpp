// Drawing the window layout: the regions' backgrounds and separators, and each region opened as
// a child area at its rectangle under its id and name, recorded in the accessibility registry.
#pragma once

#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/window_layout.hpp"

namespace hv::shell {

struct LayoutState {
  const PanelToggles& panels;
  OpenCommand open_command;
};

// Draws one frame's layout inside the current ImGui window.
void draw_window_layout(const LayoutState& state, const ui::WindowLayout& layout,
                        const ui::Palette& palette, ui::AccessibilityRegistry& registry);

}  // namespace hv::shell
