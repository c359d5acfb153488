/*
 * Scans the frame's records in drawing order and returns a copy, not a reference.
 */
#include "workbench/ui/accessibility.hpp"

namespace hv::ui {

std::optional<ControlRecord> AccessibilityRegistry::find(std::string_view label) const {
  for (const auto& c : controls_) {
    if (c.label == label) return c;
  }
  return std::nullopt;
}

}  // namespace hv::ui
