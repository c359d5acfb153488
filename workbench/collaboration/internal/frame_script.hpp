// For tests only: scripted input for an application on the headless twin, aimed at the controls
// that its last frame recorded in the accessibility registry.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/desktop/window.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/ui/accessibility.hpp"

namespace hv::collaboration::internal {

struct FrameScript {
  desktop::HeadlessWindow& window;
  desktop::WindowApp& app;
  const ui::AccessibilityRegistry& registry;

  void pass() {
    window.advance_time(1.0 / 60);
    window.run_pass(app);
  }
  // A click at the control's centre as the last frame placed it, then the frame that shows
  // what the click changed.
  void click(std::string_view label) {
    pass();
    const auto c = registry.find(label);
    ASSERT_TRUE(c.has_value()) << label;
    window.set_pointer((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
    pass();
    window.set_mouse_button(0, true);
    pass();
    window.set_mouse_button(0, false);
    pass();
    pass();
  }
  void press(ImGuiKey key) {
    window.set_key(key, true);
    pass();
    window.set_key(key, false);
    pass();
  }
  // Clicks into the field, types the text and presses Enter.
  void type_and_enter(std::string_view field, const std::string& text) {
    click(field);
    window.add_text(text.c_str());
    pass();
    press(ImGuiKey_Enter);
  }
  // Passes until no request of the collaboration state runs (a real service answers within
  // seconds).
  void settle(const CollabUi& collab) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 20s;
    pass();
    while (collab.busy() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(2ms);
      pass();
    }
    pass();
    ASSERT_FALSE(collab.busy()) << "the service did not answer";
  }
};

}  // namespace hv::collaboration::internal
