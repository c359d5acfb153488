// For this folder only: a button recorded in the accessibility registry.
#pragma once

#include <string_view>

#include "workbench/ui/accessibility.hpp"

namespace hv::collaboration::internal {

// The button `caption` with the ImGui id `id`, recorded under `label` with its enabled state and
// hover text; the hover text shows on hover, also while disabled. True when clicked.
bool labelled_button(std::string_view caption, std::string_view id, std::string_view label,
                     bool enabled, std::string_view hover, ui::AccessibilityRegistry& registry);

}  // namespace hv::collaboration::internal
