// For tests only: scripted input for an application on the headless twin, aimed at the controls
// that its last frame recorded in the accessibility registry.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/channel.hpp"
#include "platform/check.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/window_input.hpp"

namespace hv::collaboration::internal {

// The whole display as one undecorated host window, without padding or background, with `draw`
// inside it.
inline void in_host_window(const std::function<void()>& draw) {
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  draw();
  ImGui::End();
}

// The padded child area that the window's layout opens for the "project" region at `r`, with
// `draw` inside it.
inline void project_region(const ui::Rect& r, const std::function<void()>& draw) {
  ImGui::SetCursorScreenPos({r.x0, r.y0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10, 8});
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild("project", {r.width(), r.height()}, true,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                        ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  draw();
  ImGui::EndChild();
}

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
    ui::testing::click_control(window, registry, label, [this] { pass(); });
  }
  void press(ImGuiKey key) {
    ui::testing::press_key(window, key, [this] { pass(); });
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

// A screen of the collaboration state in a 1280 × 720 headless window, its last frame's
// controls in `registry`; the derived test fixture draws it in `frame_pass`. The logic pass
// polls the state. A scripted state's service end is the test's (`requests`, `replies`); a real
// one runs the service thread (on `project` when given).
struct CollabFrames : desktop::WindowApp {
  desktop::HeadlessWindow window{1280, 720};
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  std::optional<CollabUi> collab;
  ProjectScreenState screen;
  ui::AccessibilityRegistry registry;
  ui::Palette palette = ui::make_palette(false);

  // Scripted: the test holds the service's end.
  CollabFrames(std::string actor, std::optional<std::string> project) {
    ui::apply_style();
    collab.emplace(std::move(actor), std::move(project),
                   CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver)));
  }
  // Real: the service thread.
  struct Real {};
  CollabFrames(Real, const std::string& actor, std::optional<std::string> project) {
    ui::apply_style();
    auto started = CollabUi::start(actor, std::move(project));
    HV_CHECK(started.has_value(), "the service starts");
    collab.emplace(std::move(*started));
  }

  void logic_pass(desktop::WindowPass&) override { collab->poll(); }

  FrameScript script{window, *this, registry};
  void pass() { script.pass(); }
  void settle() { script.settle(*collab); }
  void click(std::string_view label) { script.click(label); }
};

}  // namespace hv::collaboration::internal
