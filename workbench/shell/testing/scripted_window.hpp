// For tests only: the workbench in a real window on a private Xvfb display, stepped by a script
// whose steps act through the X server's keys, typing and clicks (xdotool) and wait for a
// condition on the application; the last captured frame and its drawn texts come back. The
// window draws its pictures through GL textures, as the program's window does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/desktop/gl_texture_sink.hpp"
#include "platform/desktop/window.hpp"
#include "platform/testing/virtual_display.hpp"
#include "workbench/shell/start_options.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::shell::testing {

// One step of a script: what it does on a logic pass, then the condition that ends it.
struct Step {
  std::string name;
  std::function<void(WorkbenchApp&, desktop::WindowPass&)> act;
  std::function<bool(WorkbenchApp&)> done;
  // When set, the frame captured once the step is done is kept under the step's name with the
  // rectangle the registry holds for this control.
  std::string keep_region{};
};

// A frame kept for a step, and the region the registry recorded under the step's `keep_region`.
struct KeptFrame {
  desktop::FrameImage image;
  std::optional<ui::Rect> region;
};

struct Outcome {
  std::function<void(const WorkbenchApp&)> at_end;  // run as the window closes
  std::vector<std::string> steps_done;
  std::optional<desktop::FrameImage> frame;  // the last frame captured
  std::vector<ui::DrawnText> texts;          // the texts of that frame
  // Every captured frame, after the step named, with its texts.
  struct Capture {
    std::string after;
    desktop::FrameImage frame;
    std::vector<ui::DrawnText> texts;
    ui::Rect viewport;  // the viewport's rectangle in the frame
  };
  std::vector<Capture> captures;
  std::map<std::string, KeptFrame> kept;  // by step name
};

// The workbench with the theme forced, stepping the script once its window has the focus; each
// step gets up to 400 passes. A step whose `done` holds asks for a capture of the next frame.
class ScriptedWindow : public desktop::WindowApp {
 public:
  ScriptedWindow(const platform::testing::VirtualDisplay& display, StartOptions start, bool dark,
                 std::vector<Step> steps, Outcome& out)
      : display_(display), app_(std::move(start)), dark_(dark), steps_(std::move(steps)),
        out_(out) {
    // Built while the window's GL context is current, as the workbench's own window does: the
    // viewport's images reach the screen.
    app_.set_texture_sink(std::make_unique<desktop::GlTextureSink>());
  }

  void logic_pass(desktop::WindowPass& pass) override {
    pass.dark_mode = dark_;
    app_.logic_pass(pass);
    pass.request_repaint_after(0.02);
    ++passes_;
    if (!window_) {
      if (passes_ < 4) return;
      window_ = display_.find(workbench_window_settings().title);
      if (!window_) {
        pass.close = true;
        return;
      }
      (void)display_.tool({"/usr/bin/xdotool", "windowfocus", "--sync", window_->id});
      return;
    }
    if (next_ >= steps_.size()) {
      pass.close = true;
      return;
    }
    Step& step = steps_[next_];
    if (!acted_) {
      if (step.act) step.act(app_, pass);
      acted_ = true;
      step_passes_ = 0;
      return;
    }
    // A modal's dimmed background fades in by the clock: the capture waits for its end, so that
    // the pictures do not depend on how fast the frames came.
    if (step.done(app_) && !ui::toolkit_fading()) {
      out_.steps_done.push_back(step.name);
      captured_after_ = step.name;
      keep_region_ = step.keep_region;
      ++next_;
      acted_ = false;
      pass.capture = true;
      return;
    }
    if (++step_passes_ > 400) pass.close = true;
  }
  void frame_pass(desktop::WindowPass& pass) override {
    pass.dark_mode = dark_;
    texts_.clear();
    ui::record_drawn_texts(&texts_);
    app_.frame_pass(pass);
    ui::record_drawn_texts(nullptr);
  }
  void exit_hook() override {
    if (out_.at_end) out_.at_end(app_);
  }
  void frame_captured(const desktop::FrameImage& image) override {
    out_.frame = image;
    out_.texts = texts_;
    out_.captures.push_back({captured_after_, image, texts_, app_.view.rect});
    if (!keep_region_.empty()) {
      std::optional<ui::Rect> region;
      if (const auto control = app_.registry().find(keep_region_)) region = control->rect;
      out_.kept[captured_after_] = KeptFrame{image, region};
      keep_region_.clear();
    }
  }
  // Keys as the X server delivers them to the focused window.
  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> argv = {"/usr/bin/xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), names.begin(), names.end());
    (void)display_.tool(argv);
  }
  // Characters typed as the X server delivers them: each a key press with its text.
  void type(const std::string& text) const {
    (void)display_.tool({"/usr/bin/xdotool", "type", "--delay", "80", text});
  }
  // The pointer moved to that point of the window, then a left click there.
  void click(float x, float y) const {
    if (!window_) return;
    (void)display_.tool({"/usr/bin/xdotool", "mousemove", "--window", window_->id, "--sync",
                         std::to_string(std::lround(x)), std::to_string(std::lround(y))});
    (void)display_.tool({"/usr/bin/xdotool", "click", "1"});
  }

 private:
  const platform::testing::VirtualDisplay& display_;
  WorkbenchApp app_;
  bool dark_ = false;
  std::vector<Step> steps_;
  Outcome& out_;
  std::optional<platform::testing::VirtualDisplay::Window> window_;
  std::vector<ui::DrawnText> texts_;
  std::string captured_after_;
  std::string keep_region_;
  std::size_t next_ = 0;
  bool acted_ = false;
  int passes_ = 0;
  int step_passes_ = 0;
};

inline StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

// The X server's input to the workbench's window, for the steps of a script.
struct Input {
  std::function<void(const std::vector<std::string>&)> keys;  // xdotool key names
  std::function<void(const std::string&)> type;               // typed characters
  std::function<void(float, float)> click;                    // a left click at a window point
};

// Runs the script in the workbench's window on a private display. `input` hands a step the
// window's keys, typing and clicks.
inline Outcome run_script(StartOptions start, bool dark,
                   const std::function<std::vector<Step>(const Input&)>& script,
                   std::function<void(const WorkbenchApp&)> at_end = {},
                   desktop::WindowSettings settings = workbench_window_settings()) {
  Outcome out;
  out.at_end = std::move(at_end);
  platform::testing::VirtualDisplay display;
  EXPECT_FALSE(display.name().empty()) << "Xvfb did not start";
  if (display.name().empty()) return out;
  EXPECT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
  ScriptedWindow* window = nullptr;
  const Input send{
      [&window](const std::vector<std::string>& names) {
        if (window != nullptr) window->keys(names);
      },
      [&window](const std::string& text) {
        if (window != nullptr) window->type(text);
      },
      [&window](float x, float y) {
        if (window != nullptr) window->click(x, y);
      }};
  const auto ran = desktop::run_window(settings, [&] {
    auto app = std::make_unique<ScriptedWindow>(display, std::move(start), dark, script(send), out);
    window = app.get();
    return app;
  });
  EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error());
  return out;
}

inline viewport::golden::PamImage pam_of(const desktop::FrameImage& frame) {
  return {static_cast<std::uint64_t>(frame.width), static_cast<std::uint64_t>(frame.height),
          frame.rgba};
}

// The sketch editor when it is the open command, else none.
inline sketch::SketchEditor* editor_of(WorkbenchApp& app) {
  return std::get_if<sketch::SketchEditor>(&app.open_command);
}
inline const sketch::SketchEditor* editor_of(const WorkbenchApp& app) {
  return std::get_if<sketch::SketchEditor>(&app.open_command);
}

// The lines of the open sketch (none without one).
inline std::size_t lines(const WorkbenchApp& app) {
  const auto* e = editor_of(app);
  if (e == nullptr) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(e->sketch.entities, [](const auto& x) {
    return x.kind() == sketch::EntityKind::line;
  }));
}
// Whether a sketch is open and its tool waits for a first point.
inline bool idle(const WorkbenchApp& app) {
  const auto* e = editor_of(app);
  return e != nullptr && std::holds_alternative<sketch::pending::Idle>(e->pending);
}

// A click at the centre of the control with that label, when the frame shows it.
inline std::function<void(WorkbenchApp&, desktop::WindowPass&)> click_on(const Input& input,
                                                                   std::string label) {
  return [input, label](WorkbenchApp& app, desktop::WindowPass&) {
    const auto control = app.registry().find(label);
    if (!control) return;
    input.click((control->rect.x0 + control->rect.x1) / 2, (control->rect.y0 + control->rect.y1) / 2);
  };
}

}  // namespace hv::shell::testing
