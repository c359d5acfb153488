// For tests only: widgets drawn in headless frames inside one plain, full-size host window.
#pragma once

#include <functional>

#include <imgui.h>

#include "platform/desktop/window.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::ui::testing {

// Runs `draw` once per pass inside the host window.
struct HostApp : desktop::WindowApp {
  std::function<void()> draw;
  void logic_pass(desktop::WindowPass&) override {}
  void frame_pass(desktop::WindowPass&) override {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    draw();
    ImGui::End();
  }
};

// `frames` passes of 1/60 s; `between` runs before each with the pass number, to script the
// pointer and keys.
inline void run_frames(desktop::HeadlessWindow& window, HostApp& app, int frames,
                       const std::function<void(int)>& between = {}) {
  for (int i = 0; i < frames; ++i) {
    if (between) between(i);
    window.advance_time(1.0 / 60);
    window.run_pass(app);
  }
}

// A press and a release of the left button at the rectangle's centre, over four passes.
inline void click_centre(desktop::HeadlessWindow& window, HostApp& app, const Rect& rect) {
  const float x = (rect.x0 + rect.x1) / 2;
  const float y = (rect.y0 + rect.y1) / 2;
  run_frames(window, app, 4, [&](int i) {
    window.set_pointer(x, y);
    window.set_mouse_button(0, i == 1);
  });
}

}  // namespace hv::ui::testing
