// For this folder's tests only: the review area in headless frames over a collaboration state,
// either one whose service end the test holds (`Scripted`) or a real one (`settle`).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/collaboration/review_area.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"
#include "workbench/ui/testing/window_shot.hpp"

namespace hv::collaboration::internal {

using ui::testing::click_centre;
using ui::testing::HostApp;
using ui::testing::run_frames;
using ui::testing::shoot_window;

inline const std::string kTestHead =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Assembly "hinge" of plate "plate" (bore 8.4 mm) and pin "pin" (8 mm), with a 0.1 mm fit.
inline records::Model pin_and_plate() {
  using records::Shape;
  return {"hinge",
          {{"hinge", Shape::Assembly{{"plate", "pin"}}},
           {"plate", Shape::Plate{40000, 20000, 5000, 8400}},
           {"pin", Shape::Pin{8000, 20000}}},
          {{"pin", "plate", 100}}};
}

// A collaboration state whose service end the test holds: a request sent stays pending until
// the test answers it. A project of one revision (kTestHead, pin_and_plate) is loaded.
struct Scripted {
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  CollabUi ui{"owner", "/w/project",
              CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver))};

  Scripted() {
    ui.view = ProjectView{
        {{kTestHead, {std::nullopt, "owner", records::Action::Create{"hinge"}, pin_and_plate()}}},
        {}};
  }
  // The request sent last, if any.
  std::optional<CollabRequest> sent() {
    auto polled = requests.receiver.try_receive();
    if (polled.state != platform::ChannelPoll::value) return std::nullopt;
    return std::move(*polled.value);
  }
  // A load left pending: a request runs.
  void make_busy() { ASSERT_TRUE(ui.request_load()); }
};

// Polls the state until nothing is pending; fails after 10 s.
inline void settle(CollabUi& ui) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ui.busy()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no reply within 10 s";
    ui.poll();
    if (ui.busy()) std::this_thread::sleep_for(1ms);
  }
}

// The area in headless frames, the panel's selection handed over before each frame as the
// shell does.
struct Area {
  desktop::HeadlessWindow window;
  HostApp app;
  ui::AccessibilityRegistry registry;
  ui::Palette palette = ui::make_palette(false);
  CollabUi& collab;
  ProjectScreenState screen;
  std::optional<std::chrono::steady_clock::time_point> clock;  // none: the real clock
  std::function<void()> before_frame = [] {};

  explicit Area(CollabUi& c, int width = 900, int height = 700) : window(width, height), collab(c) {
    ui::apply_style();
    app.draw = [this] {
      registry.clear();
      before_frame();
      update_review_selection(screen, collab);
      const ImVec2 size = ImGui::GetIO().DisplaySize;
      project_review_screen(
          {collab, screen, registry, palette, clock.value_or(std::chrono::steady_clock::now())},
          ui::Rect{0, 0, size.x, size.y});
    };
  }
  void frames(int n, const std::function<void(int)>& between = {}) {
    run_frames(window, app, n, between);
  }
  [[nodiscard]] std::optional<ui::ControlRecord> control(std::string_view label) const {
    return registry.find(label);
  }
  [[nodiscard]] bool shows(std::string_view label) const { return control(label).has_value(); }
  // The labels of the last frame, in drawing order.
  [[nodiscard]] std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const ui::ControlRecord& c : registry.controls()) out.push_back(c.label);
    return out;
  }
  // A press and a release on the control's centre, then frames until the pointer rests.
  void click(std::string_view label) {
    const auto c = control(label);
    ASSERT_TRUE(c.has_value()) << label;
    click_centre(window, app, c->rect);
  }
};

// The area drawn full size in a real window under Xvfb in the palette's theme, its registry filled
// afresh each frame.
inline std::expected<viewport::golden::PamImage, std::string> shoot_area(
    const std::string& title, int width, int height, CollabUi& collab, ProjectScreenState& screen,
    ui::AccessibilityRegistry& registry, const ui::Palette& palette) {
  return shoot_window(title, width, height, [&] {
    registry.clear();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    project_review_screen({collab, screen, registry, palette, std::chrono::steady_clock::now()},
                          ui::Rect{0, 0, size.x, size.y});
  }, std::nullopt, false, palette.dark);
}

// The review area in the theme of the palette, with the texts of the frame taken; the lines of
// the texts below the smallest contrast against what is behind them.
inline std::expected<std::vector<std::string>, std::string> low_contrast_area_texts(
    const std::string& title, int width, int height, CollabUi& collab, ProjectScreenState& screen,
    const ui::Palette& palette) {
  ui::AccessibilityRegistry registry;
  const auto shot = ui::testing::shoot_window_texts(title, width, height, palette.dark, [&] {
    registry.clear();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    project_review_screen({collab, screen, registry, palette, std::chrono::steady_clock::now()},
                          ui::Rect{0, 0, size.x, size.y});
  });
  if (!shot) return std::unexpected(shot.error());
  if (shot->texts.empty()) return std::unexpected(std::string("no text drawn"));
  return ui::testing::low_contrast_texts(shot->image, shot->texts);
}

// How many pixels inside the rectangle have exactly the colour's red, green and blue.
inline int pixels_of_colour(const viewport::golden::PamImage& image, const ui::Rect& rect,
                            ui::Rgba colour) {
  int hits = 0;
  for (auto y = static_cast<std::uint64_t>(rect.y0);
       y < static_cast<std::uint64_t>(rect.y1) && y < image.height; ++y) {
    for (auto x = static_cast<std::uint64_t>(rect.x0);
         x < static_cast<std::uint64_t>(rect.x1) && x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
      if (p[0] == colour.r && p[1] == colour.g && p[2] == colour.b) ++hits;
    }
  }
  return hits;
}

}  // namespace hv::collaboration::internal
