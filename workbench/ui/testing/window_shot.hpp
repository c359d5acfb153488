// For tests only: a screenshot of a real window. The window opens on a private Xvfb display
// (platform/testing/virtual_display.hpp) with the workbench style and the light or dark theme,
// draws `draw` in a full-size host window every frame on the theme's window background (the
// palette's panel colour, which the workbench fills behind every region) and is taken with `import -window` as an RGBA
// image for the golden helper. With `pointer`, the pointer rests at that point of the window and
// the window gets the input focus (no window manager gives it), so that the toolkit sees the
// pointer there, and with `click` the left button is clicked there before the picture is taken;
// else the pointer rests outside the window.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>

#include "platform/desktop/window.hpp"
#include "platform/testing/virtual_display.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::ui::testing {

class ShotApp : public desktop::WindowApp {
 public:
  ShotApp(const platform::testing::VirtualDisplay& display, std::string title,
          std::function<void()> draw, bool focus, bool click, bool dark,
          std::optional<std::string>& shot)
      : display_(display), title_(std::move(title)), draw_(std::move(draw)), focus_(focus),
        click_(click), background_(make_palette(dark)[PaletteEntry::panel]), shot_(shot) {}

  void logic_pass(desktop::WindowPass& pass) override {
    pass.request_repaint();
    if (frames_ == 4 && !acted_) {
      acted_ = true;
      window_ = display_.find(title_);
      if (!window_) {
        pass.close = true;
        return;
      }
      if (focus_) (void)display_.tool({"/usr/bin/xdotool", "windowfocus", window_->id});
    }
    if (frames_ == 6 && click_ && window_) (void)display_.tool({"/usr/bin/xdotool", "click", "1"});
    if (frames_ < 10 || !window_) return;
    shot_ = display_.tool({"/usr/bin/import", "-window", window_->id, "-depth", "8", "rgb:-"});
    pass.close = true;
  }
  void frame_pass(desktop::WindowPass&) override {
    ++frames_;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("shot", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, size, to_imgui(background_));
    draw_();
    ImGui::End();
  }

 private:
  const platform::testing::VirtualDisplay& display_;
  std::string title_;
  std::function<void()> draw_;
  bool focus_ = false;
  bool click_ = false;
  Rgba background_;
  std::optional<std::string>& shot_;
  std::optional<platform::testing::VirtualDisplay::Window> window_;
  int frames_ = 0;
  bool acted_ = false;
};

// The golden image's name of a screen in the theme: the light one's, or it with "_dark".
inline std::string themed_golden(const std::string& name, bool dark) {
  return dark ? name + "_dark" : name;
}

inline std::expected<viewport::golden::PamImage, std::string> shoot_window(
    const std::string& title, int width, int height, std::function<void()> draw,
    std::optional<ImVec2> pointer = std::nullopt, bool click = false, bool dark = false) {
  platform::testing::VirtualDisplay display;
  if (display.name().empty()) return std::unexpected(std::string("Xvfb did not start"));
  // The window of this process opens on the private display alone.
  if (setenv("DISPLAY", display.name().c_str(), 1) != 0) {
    return std::unexpected(std::string("DISPLAY could not be set"));
  }
  // The window opens centred on the 1920 × 1080 screen. The pointer is placed before it opens:
  // the toolkit reads the pointer's first position from the server, later warps it may miss.
  int x = 0;
  int y = 0;
  if (pointer) {
    x = (1920 - width) / 2 + static_cast<int>(pointer->x);
    y = (1080 - height) / 2 + static_cast<int>(pointer->y);
  }
  if (!display.tool({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y)})) {
    return std::unexpected(std::string("xdotool did not run"));
  }
  desktop::WindowSettings settings;
  settings.title = title;
  settings.class_name = title;
  settings.app_name = title;
  settings.width = settings.min_width = width;
  settings.height = settings.min_height = height;
  const Rgba background = make_palette(dark)[PaletteEntry::panel];
  settings.clear_colour = {background.r, background.g, background.b, 0xff};
  std::optional<std::string> shot;
  const auto ran = desktop::run_window(settings, [&] {
    apply_style();
    apply_theme(dark);
    return std::make_unique<ShotApp>(display, title, draw, pointer.has_value(),
                                     click && pointer.has_value(), dark, shot);
  });
  if (!ran) return std::unexpected(ran.error());
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  if (!shot || shot->size() != w * h * 3) {
    return std::unexpected(std::string("no screenshot of the window"));
  }
  viewport::golden::PamImage image{w, h, {}};
  image.rgba.reserve(w * h * 4);
  for (std::size_t i = 0; i < shot->size(); i += 3) {
    image.rgba.insert(image.rgba.end(), shot->begin() + static_cast<std::ptrdiff_t>(i),
                      shot->begin() + static_cast<std::ptrdiff_t>(i + 3));
    image.rgba.push_back(0xff);
  }
  return image;
}

}  // namespace hv::ui::testing
