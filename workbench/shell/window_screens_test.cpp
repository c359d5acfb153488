// The workbench in a real window on a private Xvfb display, driven by keys the X server delivers
// (xdotool): the project screens' background and the contrast of their texts in both themes, and
// Esc's question before sketch edits go.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "platform/testing/virtual_display.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_windows.hpp"
#include "workbench/shell/frame_pass.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/testing/sketches.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

constexpr std::int64_t kMm = 1'000'000;

// One step of a script: what it does on a logic pass, then the condition that ends it.
struct Step {
  std::string name;
  std::function<void(WorkbenchApp&, desktop::WindowPass&)> act;
  std::function<bool(WorkbenchApp&)> done;
};

struct Outcome {
  std::function<void(const WorkbenchApp&)> at_end;  // run as the window closes
  std::vector<std::string> steps_done;
  std::optional<desktop::FrameImage> frame;  // the last frame captured
  std::vector<ui::DrawnText> texts;          // the texts of that frame
};

// The workbench with the theme forced, stepping the script once its window has the focus; each
// step gets up to 400 passes. A step whose `done` holds asks for a capture of the next frame.
class ScriptedWindow : public desktop::WindowApp {
 public:
  ScriptedWindow(const platform::testing::VirtualDisplay& display, StartOptions start, bool dark,
                 std::vector<Step> steps, Outcome& out)
      : display_(display), app_(std::move(start)), dark_(dark), steps_(std::move(steps)),
        out_(out) {}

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
    if (step.done(app_)) {
      out_.steps_done.push_back(step.name);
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
  }
  // Keys as the X server delivers them to the focused window.
  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> argv = {"/usr/bin/xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), names.begin(), names.end());
    (void)display_.tool(argv);
  }

 private:
  const platform::testing::VirtualDisplay& display_;
  WorkbenchApp app_;
  bool dark_ = false;
  std::vector<Step> steps_;
  Outcome& out_;
  std::optional<platform::testing::VirtualDisplay::Window> window_;
  std::vector<ui::DrawnText> texts_;
  std::size_t next_ = 0;
  bool acted_ = false;
  int passes_ = 0;
  int step_passes_ = 0;
};

StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

// Runs the script in the workbench's window on a private display. `keys` hands a step the
// window's key sender.
using KeySender = std::function<void(const std::vector<std::string>&)>;
Outcome run_script(StartOptions start, bool dark,
                   const std::function<std::vector<Step>(const KeySender&)>& script,
                   std::function<void(const WorkbenchApp&)> at_end = {}) {
  Outcome out;
  out.at_end = std::move(at_end);
  platform::testing::VirtualDisplay display;
  EXPECT_FALSE(display.name().empty()) << "Xvfb did not start";
  if (display.name().empty()) return out;
  EXPECT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
  ScriptedWindow* window = nullptr;
  const KeySender send = [&window](const std::vector<std::string>& names) {
    if (window != nullptr) window->keys(names);
  };
  const auto ran = desktop::run_window(workbench_window_settings(), [&] {
    auto app = std::make_unique<ScriptedWindow>(display, std::move(start), dark, script(send), out);
    window = app.get();
    return app;
  });
  EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error());
  return out;
}

viewport::golden::PamImage pam_of(const desktop::FrameImage& frame) {
  return {static_cast<std::uint64_t>(frame.width), static_cast<std::uint64_t>(frame.height),
          frame.rgba};
}

const sketch::SketchEditor* editor_of(const WorkbenchApp& app) {
  return std::get_if<sketch::SketchEditor>(&app.open_command);
}

// The editor on P1 at the origin, P2 at (30, 5) mm and the line between them.
void open_two_points(WorkbenchApp& app, sketch::SketchTool tool) {
  app.open_command = sketch::open_sketch_editor(testing::two_points_and_a_line(), 3, tool);
}

TEST(ScreenContrast, TheProjectScreenInTheRealWindow) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::testing::ScratchFolder scratch{"hv-window-screens-"};
    StartOptions start = plain_start();
    start.collab_project = (std::filesystem::path(scratch.path) / "project").string();
    const Outcome out = run_script(std::move(start), dark, [](const KeySender&) {
      return std::vector<Step>{
          {"the project screen",
           [](WorkbenchApp& app, desktop::WindowPass& pass) {
             (void)run_command(app, pass, cmd::project);
           },
           [](WorkbenchApp& app) {
             return !app.collab().busy() && app.registry().find("Project review area");
           }},
          {"a frame later", {}, [](const WorkbenchApp&) { return true; }},
      };
    });
    ASSERT_EQ(out.steps_done.size(), 2u);
    ASSERT_TRUE(out.frame.has_value());
    const auto image = pam_of(*out.frame);
    // The centre is the window's background, not the dark clear colour.
    const ui::Rgba panel = ui::make_palette(dark)[ui::PaletteEntry::panel];
    const auto centre = ui::testing::colour_behind(image, {600, 500, 1200, 650});
    ASSERT_TRUE(centre.has_value());
    EXPECT_EQ(ui::testing::hex_of(*centre), ui::testing::hex_of(panel));
    EXPECT_FALSE(out.texts.empty());
    EXPECT_EQ(ui::testing::low_contrast_texts(image, out.texts), std::vector<std::string>{});
  }
}

// P2 moved: an edit the sketch editor has not applied to the part.
void open_edited_sketch(WorkbenchApp& app, desktop::WindowPass& pass) {
  open_two_points(app, sketch::SketchTool::select);
  auto& editor = std::get<sketch::SketchEditor>(app.open_command);
  ASSERT_TRUE(sketch::apply_sketch_command(
      editor, sketch::commands::Move{2, sketch::Position{40 * kMm, 5 * kMm}}));
  focus_widget(app, pass, ui::kViewportWidgetId);
}

bool question_open(const WorkbenchApp& app) {
  return app.registry().find(kDiscardSketchQuestion).has_value();
}

TEST(SketchEscape, EscAsksBeforeDiscardingAndUndoBringsTheSessionBack) {
  const sketch::Position moved{40 * kMm, 5 * kMm};
  const auto p2 = [](const WorkbenchApp& app) -> std::optional<sketch::Position> {
    const auto* editor = editor_of(app);
    if (editor == nullptr) return std::nullopt;
    const auto* entity = sketch::find_entity(editor->sketch, 2);
    if (entity == nullptr) return std::nullopt;
    return std::get<sketch::Point>(entity->shape).at;
  };
  const Outcome out = run_script(plain_start(), false, [&](const KeySender& keys) {
    const auto press = [keys](std::vector<std::string> names) {
      return [keys, names](WorkbenchApp&, desktop::WindowPass&) { keys(names); };
    };
    return std::vector<Step>{
        {"an edited sketch with the viewport focused", open_edited_sketch,
         [](const WorkbenchApp& app) { return app.viewport_focused; }},
        {"Esc asks", press({"Escape"}),
         [](const WorkbenchApp& app) { return question_open(app) && editor_of(app) != nullptr; }},
        {"Esc again keeps editing", press({"Escape"}),
         [&](const WorkbenchApp& app) {
           return !question_open(app) && !app.discard_sketch_question && p2(app) == moved;
         }},
        {"Esc asks again", press({"Escape"}),
         [](const WorkbenchApp& app) { return question_open(app) && !app.file_ui.just_appeared; }},
        {"Tab to Discard and Space", press({"Tab", "space"}),
         [](const WorkbenchApp& app) {
           return editor_of(app) == nullptr && !question_open(app) &&
                  app.status_line.text() == "Sketch changes discarded; the part is unchanged.";
         }},
        {"Undo brings the session back",
         [](WorkbenchApp& app, desktop::WindowPass& pass) { (void)run_command(app, pass, cmd::undo); },
         [&](const WorkbenchApp& app) { return p2(app) == moved; }},
        {"Esc asks once more", press({"Escape"}),
         [](const WorkbenchApp& app) { return question_open(app); }},
    };
  }, [](const WorkbenchApp& app) {
    // The part never took the edit; the question still stands at the end.
    EXPECT_TRUE(app.session().part().content.sketch.entities.empty());
    EXPECT_TRUE(app.discard_sketch_question);
  });
  EXPECT_EQ(out.steps_done,
            (std::vector<std::string>{"an edited sketch with the viewport focused", "Esc asks",
                                      "Esc again keeps editing", "Esc asks again",
                                      "Tab to Discard and Space", "Undo brings the session back",
                                      "Esc asks once more"}));
}

TEST(SketchEscape, EscWithoutEditsClosesTheSketchAtOnce) {
  const Outcome out = run_script(plain_start(), false, [](const KeySender& keys) {
    return std::vector<Step>{
        {"an unedited sketch",
         [](WorkbenchApp& app, desktop::WindowPass& pass) {
           open_two_points(app, sketch::SketchTool::select);
           focus_widget(app, pass, ui::kViewportWidgetId);
         },
         [](const WorkbenchApp& app) { return app.viewport_focused; }},
        {"Esc closes it",
         [keys](WorkbenchApp&, desktop::WindowPass&) { keys({"Escape"}); },
         [](const WorkbenchApp& app) { return editor_of(app) == nullptr; }},
    };
  }, [](const WorkbenchApp& app) { EXPECT_FALSE(app.discard_sketch_question); });
  EXPECT_EQ(out.steps_done.size(), 2u);
}

}  // namespace
}  // namespace hv::shell
