// The part viewport's panel, run once in every visible frame inside the central region: it claims
// the region as one interactive area under the fixed viewport widget id, publishes the area's
// accessibility text as the hover text of the "3D viewport" entry of the frame's registry, fits
// the camera on the first frame with a real area, takes the keyboard focus on a click, a keyboard
// activation or the start of a drag (the shell's viewport-focus flag), and finally paints.
//
// Needs a current ImGui window. Nothing here fails: missing data degrades to the texts.
#pragma once

#include "workbench/ui/rect.hpp"
#include "workbench/viewport/paint.hpp"
#include "workbench/viewport/records.hpp"
#include "workbench/viewport/theme_colours.hpp"

namespace hv::viewport {

// The label of the viewport's entry in the accessibility registry.
inline constexpr const char* kViewportControlName = "3D viewport";

[[nodiscard]] ViewportOutcome viewport_panel(ViewportContext& ctx, ui::Rect rect,
                                             ViewportState& state, const ViewportInput& input,
                                             const ThemeColours& colours);

// The fit of a pending camera: for the rectangle (0, 0, 0)–(width, height, d), else the sketch's
// bounds from z 0 to d, else (0, 0, 0)–(40, 20, 10), with d the preview depth while previewing,
// else the depth, else 0; fitted to the area's size. Only when `fit_pending` is set and the area
// has a positive width and height; then `fit_pending` is cleared.
void fit_pending_camera(ViewportState& state, const ViewportInput& input, ui::Rect rect);

}  // namespace hv::viewport
