// For this folder only: the texts the project screens draw and record in the accessibility
// registry under their whole text.
#pragma once

#include <string_view>

#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::collaboration::internal {

// Records the last item under `label` as an enabled control of `kind`.
void record_last_item(ui::AccessibilityRegistry& registry, std::string_view label,
                      ui::ControlKind kind, std::string_view hover = {});

// The text in the colour, wrapped at the area's edge when `wrap`.
void colour_label(ui::AccessibilityRegistry& registry, std::string_view text, ui::Rgba colour,
                  bool wrap);

// The text on one line cut with "…" at the area's edge; `hover` shows on hover.
void cut_label(ui::AccessibilityRegistry& registry, std::string_view text, ui::Rgba colour,
               std::string_view hover = {});

}  // namespace hv::collaboration::internal
