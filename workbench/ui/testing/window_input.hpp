// For tests only: scripted pointer and key input on a `desktop::HeadlessWindow`, aimed at the
// controls the last frame recorded in the accessibility registry. `pass` is the caller's own
// frame step (it advances the clock and runs one pass of its application); every input change
// is followed by one. A label the registry does not hold fails the calling test.
#pragma once

#include <string_view>

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/desktop/window.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::ui::testing {

// Points at the rectangle's centre, then presses and releases the left button, one pass after
// each step.
template <class Pass>
void click_at(desktop::HeadlessWindow& window, const Rect& r, Pass&& pass) {
  window.set_pointer((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  pass();
  window.set_mouse_button(0, true);
  pass();
  window.set_mouse_button(0, false);
  pass();
}

// A click at the control's centre as the last frame placed it, then the frame that shows what
// the click changed.
template <class Pass>
void click_control(desktop::HeadlessWindow& window, const AccessibilityRegistry& registry,
                   std::string_view label, Pass&& pass) {
  const auto c = registry.find(label);
  ASSERT_TRUE(c.has_value()) << label;
  click_at(window, c->rect, pass);
  pass();
}

// Presses and releases one key, one pass after each.
template <class Pass>
void press_key(desktop::HeadlessWindow& window, ImGuiKey key, Pass&& pass) {
  window.set_key(key, true);
  pass();
  window.set_key(key, false);
  pass();
}

}  // namespace hv::ui::testing
