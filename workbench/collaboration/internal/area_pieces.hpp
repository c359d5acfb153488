// For this folder only: the recorded texts and the scroll area of the review area's bodies.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::collaboration::internal {

// Records the last item under `label`.
void record_item(ui::AccessibilityRegistry& registry, std::string label, ui::ControlKind kind);

// The text wrapped in the colour, recorded as a label.
void area_text(std::string_view text, ui::Rgba colour, ui::AccessibilityRegistry& registry);

// A section heading, recorded as a label.
void area_heading(std::string_view text, const ui::Palette& palette,
                  ui::AccessibilityRegistry& registry);

// A vertical scroll area reaching 16 points above the region's bottom, at least `minimum` high.
void bottom_scroll_area(const char* id, const ui::Rect& region, float minimum,
                        const std::function<void()>& body);

}  // namespace hv::collaboration::internal
