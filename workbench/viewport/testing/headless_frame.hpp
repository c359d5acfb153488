// A headless ImGui frame for the viewport's tests and benchmark: the interface's fonts loaded
// and built, and one full-window ImGui window open while a callback runs. One at a time per
// thread. Nothing here fails.
#pragma once

#include <imgui.h>

#include <functional>
#include <utility>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/testing/full_window.hpp"

namespace hv::viewport::internal {

class HeadlessFrame {
 public:
  explicit HeadlessFrame(int width = 1280, int height = 720) : window_(width, height) {
    ui::apply_style();
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }

  desktop::HeadlessWindow& window() { return window_; }

  // One pass whose frame draws nothing: a new frame and the render of nothing.
  void run_empty() {
    Empty app;
    window_.advance_time(1.0 / 60);
    window_.run_pass(app);
  }

  // One pass whose frame opens a borderless window over the display and calls `body` in it.
  void run(std::function<void()> body) {
    App app(std::move(body));
    window_.advance_time(1.0 / 60);
    window_.run_pass(app);
  }

 private:
  class App final : public desktop::WindowApp {
   public:
    explicit App(std::function<void()> body) : body_(std::move(body)) {}
    void logic_pass(desktop::WindowPass& /*pass*/) override {}
    void frame_pass(desktop::WindowPass& /*pass*/) override {
      begin_full_window("##viewport-test");
      body_();
      ImGui::End();
    }

   private:
    std::function<void()> body_;
  };

  class Empty final : public desktop::WindowApp {
   public:
    void logic_pass(desktop::WindowPass& /*pass*/) override {}
    void frame_pass(desktop::WindowPass& /*pass*/) override {}
  };

  desktop::HeadlessWindow window_;
};

}  // namespace hv::viewport::internal
