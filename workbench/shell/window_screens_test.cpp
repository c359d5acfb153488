// The workbench in a real window on a private Xvfb display, driven by keys the X server delivers
// (xdotool): the project screens' background and the contrast of their texts in both themes, and
// Esc's question before sketch edits go.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/testing/stl_readers.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "platform/testing/virtual_display.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/export_flow.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/file_windows.hpp"
#include "workbench/shell/frame_pass.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/testing/sketches.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/smoke/collab_smoke.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/picking.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::shell {
namespace {

constexpr std::int64_t kMm = 1'000'000;

// One step of a script: what it does on a logic pass, then the condition that ends it.
struct Step {
  std::string name;
  std::function<void(WorkbenchApp&, desktop::WindowPass&)> act;
  std::function<bool(WorkbenchApp&)> done;
  // When set, the frame captured once the step is done is kept under the step's name with the
  // rectangle the registry holds for this control.
  std::string keep_region{};
};

// A frame kept for a step, and the region the registry recorded under `region` in it.
struct KeptFrame {
  desktop::FrameImage image;
  std::optional<ui::Rect> region;
};

struct Outcome {
  std::function<void(const WorkbenchApp&)> at_end;  // run as the window closes
  std::vector<std::string> steps_done;
  std::optional<desktop::FrameImage> frame;  // the last frame captured
  std::vector<ui::DrawnText> texts;          // the texts of that frame
  std::map<std::string, KeptFrame> kept;     // by step name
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
      keep_as_ = step.keep_region.empty() ? std::string() : step.name;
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
    if (!keep_as_.empty()) {
      std::optional<ui::Rect> region;
      if (const auto control = app_.registry().find(keep_region_)) region = control->rect;
      out_.kept[keep_as_] = KeptFrame{image, region};
      keep_as_.clear();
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
  std::size_t next_ = 0;
  std::string keep_as_;
  std::string keep_region_;
  bool acted_ = false;
  int passes_ = 0;
  int step_passes_ = 0;
};

StartOptions plain_start() {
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
Outcome run_script(StartOptions start, bool dark,
                   const std::function<std::vector<Step>(const Input&)>& script,
                   std::function<void(const WorkbenchApp&)> at_end = {}) {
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
    const Outcome out = run_script(std::move(start), dark, [](const Input&) {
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

TEST(ScreenContrast, TheFileBrowserInTheRealWindow) {
  platform::testing::ScratchFolder scratch{"hv-browser-screen-"};
  std::filesystem::create_directory(scratch.at("fixtures"));
  platform::testing::write_file(scratch.at("bracket.hvpart"), std::string(2'300, 'b'));
  platform::testing::write_file(scratch.at("shaft.hvpart"), std::string(61'000, 's'));
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::optional<ui::Rect> window;  // the browser's window, as the captured frame drew it
    const Outcome out = run_script(plain_start(), dark, [&](const Input&) {
      return std::vector<Step>{
          {"Save As in the browser",
           [&](WorkbenchApp& app, desktop::WindowPass&) {
             open_path_window(app, PathWindowMode::save_as);
             ui::browse_to(app.path_window->browser, scratch.path);
             std::string name;
             ui::select_entry(app.path_window->browser, 1, name);
             app.path_window->error = "A refusal in the attention colour.";
           },
           [](WorkbenchApp& app) {
             return app.registry().find("shaft.hvpart").has_value() &&
                    !app.path_window->focus_request;
           }},
          {"a frame later", {},
           [&](const WorkbenchApp& app) {
             if (const auto region = app.registry().find("Save As")) window = region->rect;
             return true;
           }},
      };
    });
    ASSERT_EQ(out.steps_done.size(), 2u);
    ASSERT_TRUE(out.frame.has_value());
    ASSERT_TRUE(window.has_value());
    // The texts of the window; those under it are dimmed behind it on purpose.
    std::vector<ui::DrawnText> inside;
    for (const ui::DrawnText& t : out.texts) {
      if (t.rect.x0 >= window->x0 && t.rect.x1 <= window->x1 && t.rect.y0 >= window->y0 &&
          t.rect.y1 <= window->y1) {
        inside.push_back(t);
      }
    }
    EXPECT_GE(inside.size(), 8u);
    EXPECT_EQ(ui::testing::low_contrast_texts(pam_of(*out.frame), inside),
              std::vector<std::string>{});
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
  const Outcome out = run_script(plain_start(), false, [&](const Input& input) {
    const auto press = [input](std::vector<std::string> names) {
      return [input, names](WorkbenchApp&, desktop::WindowPass&) { input.keys(names); };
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
  const Outcome out = run_script(plain_start(), false, [](const Input& input) {
    return std::vector<Step>{
        {"an unedited sketch",
         [](WorkbenchApp& app, desktop::WindowPass& pass) {
           open_two_points(app, sketch::SketchTool::select);
           focus_widget(app, pass, ui::kViewportWidgetId);
         },
         [](const WorkbenchApp& app) { return app.viewport_focused; }},
        {"Esc closes it",
         [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"Escape"}); },
         [](const WorkbenchApp& app) { return editor_of(app) == nullptr; }},
    };
  }, [](const WorkbenchApp& app) { EXPECT_FALSE(app.discard_sketch_question); });
  EXPECT_EQ(out.steps_done.size(), 2u);
}

// The Smart Dimension tool on the sketch of P1 and P2 with both points picked: the next click in
// the viewport places their distance.
void open_picked_pair(WorkbenchApp& app, desktop::WindowPass& pass) {
  open_two_points(app, sketch::SketchTool::smart_dimension);
  auto& editor = std::get<sketch::SketchEditor>(app.open_command);
  editor.pending_dimension = std::pair{sketch::PointRef::point(1), sketch::PointRef::point(2)};
  focus_widget(app, pass, ui::kViewportWidgetId);
}

bool value_box_typing(const WorkbenchApp& app) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const std::uint32_t box = text_field_widget_id(TextField::value_pop_up);
  return !app.focus_request && g.ActiveId == box && g.InputTextState.ID == box;
}

TEST(SketchDistanceEntry, TypedDigitsReachTheNewDistanceAndEnterAppliesThem) {
  const sketch::dimension_target::NewDistance target{sketch::Axis::x, sketch::PointRef::point(1),
                                                     sketch::PointRef::point(2)};
  const auto new_box = [target](const WorkbenchApp& app) -> const sketch::DimensionBox* {
    const auto* editor = editor_of(app);
    if (editor == nullptr || !editor->dimension_box) return nullptr;
    const auto* placed =
        std::get_if<sketch::dimension_target::NewDistance>(&editor->dimension_box->target);
    return placed != nullptr && *placed == target ? &*editor->dimension_box : nullptr;
  };
  const Outcome out = run_script(plain_start(), false, [&](const Input& input) {
    return std::vector<Step>{
        {"P1 and P2 picked, the view fitted", open_picked_pair,
         [](const WorkbenchApp& app) {
           return app.viewport_focused && !app.view.fit_pending &&
                  app.view.rect.x1 > app.view.rect.x0;
         }},
        {"a click above them places their X distance",
         [input](WorkbenchApp& app, desktop::WindowPass&) {
           // Above the middle of P1 (0, 0) and P2 (30, 5) mm: the X distance.
           const viewport::ScreenPoint at = viewport::project_front_plane_point(
               app.view.camera, viewport::area_origin(app.view.rect), {15, 20});
           input.click(at.x, at.y);
         },
         [&](const WorkbenchApp& app) {
           const auto* box = new_box(app);
           return box != nullptr && box->field.text == "30" && value_box_typing(app);
         }},
        {"typed digits go into the value box",
         [input](WorkbenchApp&, desktop::WindowPass&) { input.type("42.5"); },
         [&](const WorkbenchApp& app) {
           const auto* box = new_box(app);
           return box != nullptr && box->field.text == "42.5";
         }},
        {"Enter applies the value", [input](WorkbenchApp&, desktop::WindowPass&) {
           input.keys({"Return"});
         },
         [](const WorkbenchApp& app) {
           const auto* editor = editor_of(app);
           return editor != nullptr && !editor->dimension_box && !editor->sketch.relations.empty();
         }},
    };
  }, [](const WorkbenchApp& app) {
    // The sketch stays open with the distance at the typed value, P2 moved to meet it.
    const auto* editor = editor_of(app);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->sketch.relations.size(), 1u);
    const auto* distance = std::get_if<sketch::Distance>(&editor->sketch.relations[0].kind);
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->axis, sketch::Axis::x);
    EXPECT_EQ(distance->offset_nm, 42'500'000);
    const auto* p2 = sketch::find_entity(editor->sketch, 2);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(std::get<sketch::Point>(p2->shape).at.x, 42'500'000);
  });
  EXPECT_EQ(out.steps_done,
            (std::vector<std::string>{"P1 and P2 picked, the view fitted",
                                      "a click above them places their X distance",
                                      "typed digits go into the value box",
                                      "Enter applies the value"}));
}

// A click at the centre of the control with that label, when the frame shows it.
std::function<void(WorkbenchApp&, desktop::WindowPass&)> click_on(const Input& input,
                                                                   std::string label) {
  return [input, label](WorkbenchApp& app, desktop::WindowPass&) {
    const auto control = app.registry().find(label);
    if (!control) return;
    input.click((control->rect.x0 + control->rect.x1) / 2, (control->rect.y0 + control->rect.y1) / 2);
  };
}

bool has_revisions(const WorkbenchApp& app, const std::string& folder) {
  const auto& collab = app.collab_const();
  return !collab.busy() && collab.project == folder && collab.view.has_value() &&
         !collab.view->revisions.empty();
}

// Only clicks and keys: File ▸ New Project…, the folder typed into the browser, the project
// created from a model file in the Project panel; then another new folder, and the first project
// reopened from File ▸ Recent.
TEST(ProjectFromWindow, CreatedThroughTheBrowserAndReopenedFromRecent) {
  platform::testing::ScratchFolder scratch{"hv-project-window-"};
  const std::string hinge = scratch.at("hinge");
  const std::string other = scratch.at("other");
  const std::string model = smoke::hinge_model_path();
  // An account of its own, so that the recent files are written under the scratch folder.
  StartOptions start = plain_start();
  start.account = AccountIsolatedRoot{scratch.at("account")};
  const Outcome out = run_script(std::move(start), false, [&](const Input& input) {
    const auto menu_shows = [](std::string label) {
      return [label](const WorkbenchApp& app) {
        return app.pop_up.has_value() && app.registry().find(label).has_value();
      };
    };
    const auto browser_open = [](PathWindowMode mode) {
      return [mode](const WorkbenchApp& app) {
        return app.path_window && app.path_window->mode == mode && !app.path_window->focus_request &&
               app.registry().find(ui::kBrowserListName).has_value();
      };
    };
    const auto typed = [input](std::string text) {
      return [input, text](WorkbenchApp&, desktop::WindowPass&) {
        input.type(text);
        input.keys({"Return"});
      };
    };
    return std::vector<Step>{
        {"the window", {}, [](const WorkbenchApp& app) { return app.registry().find("File").has_value(); }},
        {"File menu", click_on(input, "File"), menu_shows("New Project\u2026")},
        {"New Project\u2026", click_on(input, "New Project\u2026"),
         browser_open(PathWindowMode::new_project)},
        {"a new folder typed", typed(hinge),
         [&](const WorkbenchApp& app) {
           return !app.path_window && app.collab_const().project == hinge &&
                  !app.collab_const().busy() && app.collab_const().no_project.has_value() &&
                  app.registry().find(collaboration::kModelFilePathName).has_value();
         }},
        {"the model file's field", click_on(input, std::string(collaboration::kModelFilePathName)),
         [](const WorkbenchApp&) { return ImGui::GetIO().WantTextInput; }},
        {"the model file typed",
         [input, model](WorkbenchApp&, desktop::WindowPass&) { input.type(model); },
         [model](const WorkbenchApp& app) { return app.project_screen.model_file_path == model; }},
        {"Create project", click_on(input, "Create project"),
         [&](const WorkbenchApp& app) { return has_revisions(app, hinge); }},
        {"File menu again", click_on(input, "File"), menu_shows("hinge (project)")},
        {"New Project\u2026 in another folder", click_on(input, "New Project\u2026"),
         browser_open(PathWindowMode::new_project)},
        {"the other folder typed", typed(other),
         [&](const WorkbenchApp& app) {
           return app.collab_const().project == other && !app.collab_const().busy();
         }},
        {"File menu once more", click_on(input, "File"), menu_shows("hinge (project)")},
        {"Recent: hinge", click_on(input, "hinge (project)"),
         [&](const WorkbenchApp& app) { return has_revisions(app, hinge); }},
    };
  }, [&](const WorkbenchApp& app) {
    // The other folder never held a project: only the hinge project is recent.
    EXPECT_EQ(app.file_choices.recent().entries,
              std::vector<RecentEntry>{(RecentEntry{RecentKind::project, hinge})});
    EXPECT_EQ(app.file_choices.last_folder(ui::FolderKind::projects), scratch.path);
  });
  // Written for the next run.
  FileChoices next(client::AccountStore::with_file(
      *client::AccountStore::for_account(scratch.at("account"), client::kIsolatedAccountText),
      "isolated"));
  EXPECT_EQ(next.load(), std::vector<std::string>{});
  EXPECT_EQ(next.recent().entries, std::vector<RecentEntry>{(RecentEntry{RecentKind::project, hinge})});
  EXPECT_EQ(out.steps_done.size(), 12u) << (out.steps_done.empty() ? "" : out.steps_done.back());
}

// The frame's pixels inside the rectangle (clipped to the frame).
viewport::golden::PamImage crop(const desktop::FrameImage& frame, const ui::Rect& r) {
  const auto clamp = [](float v, int hi) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, hi);
  };
  const int x0 = clamp(r.x0, frame.width), x1 = clamp(r.x1, frame.width);
  const int y0 = clamp(r.y0, frame.height), y1 = clamp(r.y1, frame.height);
  viewport::golden::PamImage out{static_cast<std::uint64_t>(x1 - x0),
                                 static_cast<std::uint64_t>(y1 - y0), {}};
  for (int y = y0; y < y1; ++y) {
    const auto row = frame.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * frame.width + x0) * 4;
    out.rgba.insert(out.rgba.end(), row, row + static_cast<std::ptrdiff_t>(x1 - x0) * 4);
  }
  return out;
}

std::string file_text(const std::string& path) { return platform::testing::read_file(path); }

// The workbench behind the open window has faded to its dimmed colour, so that the window's
// translucent background is the same in every frame from now on.
bool dimmed() { return ImGui::GetCurrentContext()->DimBgRatio >= 1.0f; }

// A part made by typed values and rebuilt, then File ▸ Export STEP…, Export STL… and Export
// DXF… by clicks and keys, each name typed without its extension; STEP once more to the same
// name, which asks Replace the file? and is replaced. Each file is read back by an independent
// reader; the browser and the question are compared with their goldens in both themes.
TEST(PartExportUnderX, TheThreeFormatsFromTheFileMenuReadBackIndependently) {
  // The browser's dates in UTC, and a fixed folder, so that the window is the same every run.
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::string folder = "/tmp/hv-export-window";
  platform::testing::ScratchFolder scratch{"hv-export-window-"};
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/fixtures");
    platform::testing::write_file(folder + "/bracket.step", std::string(2'300, 's'));
    platform::testing::write_file(folder + "/bracket.stl", std::string(684, 'm'));
    for (const char* name : {"/fixtures", "/bracket.step", "/bracket.stl"}) {
      const struct timespec times[2] = {{1'714'979'280, 0}, {1'714'979'280, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (folder + name).c_str(), times, 0), 0);
    }
    StartOptions start("1-1", LocalWorkerSettings{HV_WORKER, std::chrono::seconds(30)});
    start.account = AccountIsolatedRoot{scratch.at(dark ? "dark" : "light")};
    double volume = 0;
    const Outcome out = run_script(std::move(start), dark, [&](const Input& input) {
      const auto menu_shows = [](std::string label) {
        return [label](const WorkbenchApp& app) {
          return app.pop_up.has_value() && app.registry().find(label).has_value();
        };
      };
      const auto browser_open = [](const WorkbenchApp& app) {
        return app.path_window && app.path_window->mode == PathWindowMode::export_file &&
               !app.path_window->focus_request && !app.file_ui.just_appeared &&
               app.registry().find(ui::kBrowserListName).has_value() &&
               ImGui::GetIO().WantTextInput && dimmed();
      };
      // `name` typed over the proposed name, which the name box holds selected, then Enter.
      const auto typed = [input](std::string name) {
        return [input, name](WorkbenchApp&, desktop::WindowPass&) {
          input.type(name);
          input.keys({"Return"});
        };
      };
      const auto exported = [](std::uint64_t n) {
        return [n](const WorkbenchApp& app) {
          return app.export_ui.exports_completed == n && !app.export_ui.in_flight() &&
                 app.status_line.text().value_or("").starts_with("Exported ");
        };
      };
      std::vector<Step> steps{
          {"the part typed and rebuilt",
           [](WorkbenchApp& app, desktop::WindowPass&) {
             // The cursor of the name box stays lit, so that the browser's frame is the same
             // whenever it is captured.
             ImGui::GetIO().ConfigInputTextCursorBlink = false;
             auto& s = app.session();
             ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}).has_value());
             using session::edits::TypedDimension;
             ASSERT_TRUE(s.edit(TypedDimension{sketch::PartDimension::width, "45"}).has_value());
             ASSERT_TRUE(s.edit(TypedDimension{sketch::PartDimension::depth, "10"}).has_value());
             // The folder of an earlier export.
             ASSERT_EQ(app.file_choices.remember_folder(ui::FolderKind::exports, "/tmp/hv-export-window"),
                       std::nullopt);
           },
           [&](const WorkbenchApp& app) {
             if (exports::export_unavailable_reason(app.session())) return false;
             if (const auto& shown = app.session().displayed()) volume = shown->volume_mm3;
             return app.registry().find("File").has_value();
           }},
          {"File menu", click_on(input, "File"), menu_shows("Export STEP\u2026")},
          {"Export STEP\u2026", click_on(input, "Export STEP\u2026"), browser_open, "Export STEP"},
          {"block typed", typed("block"), exported(1)},
      };
      if (!dark) {
        for (const char* format : {"STL", "DXF"}) {
          const std::string label = fmt::format("Export {}\u2026", format);
          steps.push_back({fmt::format("File menu for {}", format), click_on(input, "File"),
                           menu_shows(label)});
          steps.push_back({label, click_on(input, label), browser_open});
          steps.push_back({fmt::format("block typed for {}", format), typed("block"),
                           exported(format == std::string_view("STL") ? 2 : 3)});
        }
      }
      const std::uint64_t last = dark ? 2 : 4;
      steps.push_back({"File menu once more", click_on(input, "File"), menu_shows("Export STEP\u2026")});
      steps.push_back({"Export STEP\u2026 again", click_on(input, "Export STEP\u2026"), browser_open});
      steps.push_back({"the same name typed", typed("block.step"),
                       [](const WorkbenchApp& app) {
                         return app.export_ui.replace_question.has_value() &&
                                app.registry().find("Replace").has_value() &&
                                !app.file_ui.just_appeared && dimmed();
                       },
                       kReplaceQuestion});
      steps.push_back({"Replace", click_on(input, "Replace"), exported(last)});
      return steps;
    }, [&](const WorkbenchApp& app) {
      EXPECT_EQ(app.file_choices.last_folder(ui::FolderKind::exports), folder);
      if (!dark) {
        EXPECT_EQ(mesh_note_text(app), "STL mesh: the mesh is exact (planar faces only).");
      }
    });
    ASSERT_EQ(out.steps_done.size(), dark ? 8u : 14u)
        << (out.steps_done.empty() ? "" : out.steps_done.back());

    // The browser and the question, as the window drew them.
    for (const auto& [step, golden] :
         {std::pair{std::string("Export STEP\u2026"), std::string("export_browser")},
          std::pair{std::string("the same name typed"), std::string("export_replace_question")}}) {
      SCOPED_TRACE(golden);
      ASSERT_TRUE(out.kept.contains(step));
      const KeptFrame& kept = out.kept.at(step);
      ASSERT_TRUE(kept.region.has_value());
      const std::string name = ui::testing::themed_golden(golden, dark);
      EXPECT_TRUE(viewport::golden::matches_golden_image(
          name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), crop(kept.image, *kept.region)));
    }
    if (dark) continue;

    // The part: 45 × 20 × 10 mm from the origin.
    EXPECT_NEAR(volume, 9000, 1e-9);
    const std::string out_dir = scratch.at("read");
    std::filesystem::create_directories(out_dir);
    for (const char* ext : {".step", ".stl", ".dxf"}) {
      std::filesystem::copy_file(folder + "/block" + ext, out_dir + "/block" + ext);
    }

    // STL: admesh finds one closed part without repairs, of the mesh's own volume.
    const std::string stl = file_text(out_dir + "/block.stl");
    const auto admesh = step::internal::run("timeout 60 /usr/bin/admesh '" + out_dir + "/block.stl' 2>&1");
    EXPECT_EQ(admesh.status, 0) << admesh.output;
    EXPECT_EQ(client::testing::admesh_value(admesh.output, "Number of parts"), "1") << admesh.output;
    client::testing::expect_admesh_no_repairs(admesh.output);
    const double own = client::testing::stl_volume(stl);
    EXPECT_NEAR(own, volume, 1e-6 * volume);
    EXPECT_NEAR(std::stod("0" + client::testing::admesh_value(admesh.output, "Volume")), own,
                1e-6 * own)
        << admesh.output;

    // DXF: ezdxf's auditor finds nothing; the rectangle's four lines, no arcs or circles.
    const auto ezdxf = step::internal::run("/usr/bin/python3 '" + std::string(HV_SOURCE_DIR) +
                                           "/client/testdata/dxf_check.py' '" + out_dir +
                                           "/block.dxf' 2>&1");
    EXPECT_EQ(ezdxf.status, 0) << ezdxf.output;
    EXPECT_NE(ezdxf.output.find("audit errors 0 fixes 0\n"), std::string::npos) << ezdxf.output;
    EXPECT_EQ(step::internal::count_of(ezdxf.output, "LINE/0"), 4u) << ezdxf.output;
    EXPECT_EQ(step::internal::count_of(ezdxf.output, "ARC/0"), 0u) << ezdxf.output;
    EXPECT_EQ(step::internal::count_of(ezdxf.output, "CIRCLE/0"), 0u) << ezdxf.output;

    // STEP: one valid solid of the part's exact volume and box, with and without healing.
    if (!std::filesystem::exists(step::internal::kReader)) {
      ADD_FAILURE() << "the STEP reader " << step::internal::kReader << " is not installed";
      continue;
    }
    for (const auto healing : {step::internal::Healing::none, step::internal::Healing::full}) {
      SCOPED_TRACE(healing == step::internal::Healing::none ? "no healing" : "full healing");
      const auto r = step::internal::read_step_files(out_dir, {"block"}, healing);
      const std::string block = step::internal::block_of(r.output, "block");
      ASSERT_FALSE(block.empty()) << r.output;
      EXPECT_NE(block.find("This shape seems to be valid"), std::string::npos) << block;
      const auto count = step::internal::value_after(block, "SOLID");
      const auto mass = step::internal::value_after(block, "Mass");
      const auto box = step::internal::bounds_of(block);
      ASSERT_TRUE(count && mass && box) << block;
      EXPECT_EQ(*count, 1) << block;
      EXPECT_NEAR(*mass, volume, 1e-6 * volume) << block;
      const std::array<double, 6> expected{0, 0, 0, 45, 20, 10};
      for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*box)[i], expected[i], 1e-6) << block;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hv::shell
