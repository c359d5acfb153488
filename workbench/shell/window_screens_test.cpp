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
#include "workbench/shell/library_settings_window.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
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

// Drives the workbench through run_script with lists of named steps, where a step pairs an action,
// which may be empty, with a condition on the app that shows the action took effect. Conditions
// read app state, ImGui state or the registry of drawn regions, so a following click or key goes
// out once its target exists. The resulting Outcome carries the finished steps, the captured frame
// and the drawn texts, and a last callback can inspect the app itself. Tests check steps_done as
// well, since a run that stopped early says little about the final screen. Sketch coordinates are
// whole nanometres, so 40 * kMm is 40,000,000.
constexpr std::int64_t kMm = 1'000'000;

using testing::click_on;
using testing::editor_of;
using testing::Input;
using testing::Outcome;
using testing::pam_of;
using testing::plain_start;
using testing::run_script;
using testing::Step;

// The editor on P1 at the origin, P2 at (30, 5) mm and the line between them.
void open_two_points(WorkbenchApp& app, sketch::SketchTool tool) {
  // Assigning open_command replaces whatever command was open. In this sketch the points have ids
  // 1 and 2, and the tests below look them up and refer to them by those ids.
  app.open_command = sketch::open_sketch_editor(testing::two_points_and_a_line(), 3, tool);
}

TEST(ScreenContrast, TheProjectScreenInTheRealWindow) {
  // Folder and start options are built anew for each theme, because the options are moved into
  // run_script and the second run must not find what the first one left in its project folder.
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
             // The region alone is not enough: while the collaboration side is busy the screen may
             // still change, so both must hold before the frame that gets measured.
             return !app.collab().busy() && app.registry().find("Project review area");
           }},
          {"a frame later", {}, [](const WorkbenchApp&) { return true; }},
      };
    });
    // These are ASSERTs because the frame is dereferenced next; an empty optional has to end the
    // test here.
    ASSERT_EQ(out.steps_done.size(), 2u);
    ASSERT_TRUE(out.frame.has_value());
    const auto image = pam_of(*out.frame);
    // The centre is the window's background, not the dark clear colour.
    const ui::Rgba panel = ui::make_palette(dark)[ui::PaletteEntry::panel];
    const auto centre = ui::testing::colour_behind(image, {600, 500, 1200, 650});
    ASSERT_TRUE(centre.has_value());
    // Comparing the hex strings rather than the colour values makes a failure print both colours
    // in readable form.
    EXPECT_EQ(ui::testing::hex_of(*centre), ui::testing::hex_of(panel));
    EXPECT_FALSE(out.texts.empty());
    EXPECT_EQ(ui::testing::low_contrast_texts(image, out.texts), std::vector<std::string>{});
  }
}

TEST(ScreenContrast, TheFileBrowserInTheRealWindow) {
  // The folder sits outside the theme loop, so both themes list the same three entries: one
  // subfolder and two files of clearly different sizes, 2,300 and 61,000 bytes.
  platform::testing::ScratchFolder scratch{"hv-browser-screen-"};
  std::filesystem::create_directory(scratch.at("fixtures"));
  platform::testing::write_file(scratch.at("bracket.hvpart"), std::string(2'300, 'b'));
  platform::testing::write_file(scratch.at("shaft.hvpart"), std::string(61'000, 's'));
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Declared outside the script because a step's condition writes it through a reference while
    // the checks after the run read it.
    std::optional<ui::Rect> window;  // the browser's window, as the captured frame drew it
    const Outcome out = run_script(plain_start(), dark, [&](const Input&) {
      return std::vector<Step>{
          {"Save As in the browser",
           [&](WorkbenchApp& app, desktop::WindowPass&) {
             open_path_window(app, PathWindowMode::save_as);
             ui::browse_to(app.path_window->browser, scratch.path);
             std::string name;
             ui::select_entry(app.path_window->browser, 1, name);
             // The error is set by hand so that the refusal text is on screen and takes part in
             // the contrast check, without having to provoke a failing save.
             app.path_window->error = "A refusal in the attention colour.";
           },
           [](WorkbenchApp& app) {
             // A listed file shows that the folder has been read and drawn; a cleared
             // focus_request shows that the focus change asked for on opening has been carried
             // out, so the picture is of a settled window.
             return app.registry().find("shaft.hvpart").has_value() &&
                    !app.path_window->focus_request;
           }},
          {"a frame later", {},
           [&](const WorkbenchApp& app) {
             // If the region is not found, window stays empty and the ASSERT after the run reports
             // it, while the step itself still completes.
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
      // A text counts when its whole rectangle lies within the window, edges included. One that
      // crosses the border is left out, since part of it would be measured against the dimmed
      // screen.
      if (t.rect.x0 >= window->x0 && t.rect.x1 <= window->x1 && t.rect.y0 >= window->y0 &&
          t.rect.y1 <= window->y1) {
        inside.push_back(t);
      }
    }
    // Without a minimum count the contrast check would pass on an empty list, for instance if the
    // window's rectangle were wrong and the filter dropped everything.
    EXPECT_GE(inside.size(), 8u);
    EXPECT_EQ(ui::testing::low_contrast_texts(pam_of(*out.frame), inside),
              std::vector<std::string>{});
  }
}

// Every text drawn through the text styles shows whole at the smallest, the usual and a full
// HD window: the part screen, the keyboard help, the sketch editor, the file browser and the
// project screen.
TEST(TextFits, NoTextIsCutAtThreeWindowSizes) {
  platform::testing::ScratchFolder scratch{"hv-text-fits-"};
  const std::string project = (std::filesystem::path(scratch.path) / "project").string();
  // Spelling out std::pair for the first size fixes the element type of the list; the other sizes
  // can then be plain braces.
  for (const auto& [width, height] : {std::pair{1024, 640}, {1280, 720}, {1920, 1080}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    // Starting from the workbench's own settings and changing just the size keeps the rest of the
    // window configured as the application has it.
    desktop::WindowSettings settings = workbench_window_settings();
    settings.width = width;
    settings.height = height;
    StartOptions start = plain_start();
    start.collab_project = project;
    // For steps with nothing to wait for: the condition holds the first time it is asked.
    const auto once = [](const WorkbenchApp&) { return true; };
    const Outcome out = run_script(
        std::move(start), false,
        [&](const Input&) {
          // Every screen is opened in the same run, so each action first removes what the step
          // before it put up: the help panel, then the sketch editor, then the file browser. Left
          // open, one would cover the next and its texts would turn up in the wrong capture.
          return std::vector<Step>{
              {"the part screen", {}, once},
              {"the keyboard help",
               [](WorkbenchApp& app, desktop::WindowPass&) { app.panels.keyboard_help = true; },
               [](const WorkbenchApp& app) {
                 return app.registry().find("Keyboard and pointer").has_value();
               }},
              {"the sketch editor",
               [](WorkbenchApp& app, desktop::WindowPass&) {
                 app.panels.keyboard_help = false;
                 open_two_points(app, sketch::SketchTool::line);
               },
               [](const WorkbenchApp& app) {
                 // Waiting for the help region to vanish as well as for the editor keeps the
                 // help's texts out of the capture for the sketch editor.
                 return !app.registry().find("Keyboard and pointer").has_value() &&
                        editor_of(app) != nullptr;
               }},
              {"the file browser",
               [&](WorkbenchApp& app, desktop::WindowPass&) {
                 // Resetting the variant closes the editor directly, without the Esc path and its
                 // question; the sketch carries no edits at this point.
                 app.open_command = std::monostate{};
                 open_path_window(app, PathWindowMode::save_as);
                 ui::browse_to(app.path_window->browser, scratch.path);
               },
               [](const WorkbenchApp& app) {
                 return app.path_window.has_value() && !app.path_window->focus_request;
               }},
              {"the project screen",
               [](WorkbenchApp& app, desktop::WindowPass& pass) {
                 app.path_window.reset();
                 (void)run_command(app, pass, cmd::project);
               },
               [](WorkbenchApp& app) {
                 return !app.collab().busy() && app.registry().find("Project review area");
               }},
          };
        },
        {}, settings);
    ASSERT_EQ(out.steps_done.size(), 5u);
    // There is one capture for each of the five steps, so a screen that was opened but not
    // captured fails here instead of going unchecked.
    ASSERT_EQ(out.captures.size(), 5u);
    for (const Outcome::Capture& capture : out.captures) {
      SCOPED_TRACE(capture.after);
      // An empty list of texts would satisfy the clipping check below, so a blank capture has to
      // fail by itself.
      EXPECT_FALSE(capture.texts.empty());
      EXPECT_EQ(ui::testing::clipped_texts(capture.texts), std::vector<std::string>{});
    }
  }
}

// P2 moved: an edit the sketch editor has not applied to the part.
void open_edited_sketch(WorkbenchApp& app, desktop::WindowPass& pass) {
  // std::get below throws if open_command holds something other than a sketch editor; this call is
  // what guarantees that it does not.
  open_two_points(app, sketch::SketchTool::select);
  auto& editor = std::get<sketch::SketchEditor>(app.open_command);
  // P2 goes from (30, 5) to (40, 5) mm, a real change, so the editor has something to lose. If the
  // command is refused, the ASSERT leaves this function before the viewport gets the focus.
  ASSERT_TRUE(sketch::apply_sketch_command(
      editor, sketch::commands::Move{2, sketch::Position{40 * kMm, 5 * kMm}}));
  // The Escape keys of the test are meant for the viewport, so it must hold the keyboard focus;
  // the step using this function waits for viewport_focused.
  focus_widget(app, pass, ui::kViewportWidgetId);
}

// Looks for the question among the drawn regions, not at the discard_sketch_question flag. The
// flag tells what the app intends, the region what the user can see, and the test below checks
// both when the question has to be gone.
bool question_open(const WorkbenchApp& app) {
  return app.registry().find(kDiscardSketchQuestion).has_value();
}

TEST(SketchEscape, EscAsksBeforeDiscardingAndUndoBringsTheSessionBack) {
  const sketch::Position moved{40 * kMm, 5 * kMm};
  // Gives P2's position in the open editor, or nothing when no editor is open or the entity is
  // missing. An empty optional compares unequal to any position, so conditions can write p2(app)
  // == moved with no null check of their own.
  const auto p2 = [](const WorkbenchApp& app) -> std::optional<sketch::Position> {
    const auto* editor = editor_of(app);
    if (editor == nullptr) return std::nullopt;
    const auto* entity = sketch::find_entity(editor->sketch, 2);
    if (entity == nullptr) return std::nullopt;
    return std::get<sketch::Point>(entity->shape).at;
  };
  const Outcome out = run_script(plain_start(), false, [&](const Input& input) {
    // The returned action copies the input and the key names, because it runs after this lambda's
    // parameters are gone.
    const auto press = [input](std::vector<std::string> names) {
      return [input, names](WorkbenchApp&, desktop::WindowPass&) { input.keys(names); };
    };
    // Escape is pressed in both states: with the question closed it opens it, with the question
    // open it closes it and the edit survives. Before Tab is sent, the third step with Escape also
    // waits for just_appeared to clear, so that the focus does not move on the very frame in which
    // the question comes up.
    return std::vector<Step>{
        {"an edited sketch with the viewport focused", open_edited_sketch,
         [](const WorkbenchApp& app) { return app.viewport_focused; }},
        {"Esc asks", press({"Escape"}),
         [](const WorkbenchApp& app) { return question_open(app) && editor_of(app) != nullptr; }},
        {"Esc again keeps editing", press({"Escape"}),
         [&](const WorkbenchApp& app) {
           // Checks three things at once: the question is no longer drawn, its flag is down, and
           // P2 still stands at (40, 5) mm, so nothing was discarded on the way.
           return !question_open(app) && !app.discard_sketch_question && p2(app) == moved;
         }},
        {"Esc asks again", press({"Escape"}),
         [](const WorkbenchApp& app) { return question_open(app) && !app.file_ui.just_appeared; }},
        {"Tab to Discard and Space", press({"Tab", "space"}),
         [](const WorkbenchApp& app) {
           // The status text tells a discard apart from other ways in which the editor might
           // close, such as applying the sketch to the part.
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
  // Comparing the names rather than a count makes a failure show which step the run got stuck on.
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
  // Both points are put into pending_dimension directly, so the test needs no clicks to pick them
  // and its one real click is the one that places the dimension.
  open_two_points(app, sketch::SketchTool::smart_dimension);
  auto& editor = std::get<sketch::SketchEditor>(app.open_command);
  editor.pending_dimension = std::pair{sketch::PointRef::point(1), sketch::PointRef::point(2)};
  focus_widget(app, pass, ui::kViewportWidgetId);
}

// True once keystrokes will land in the value box. ImGui's InputTextState can keep the id of a
// field that has lost the focus, so ActiveId must name the box too; a focus_request still waiting
// could move the focus away again.
bool value_box_typing(const WorkbenchApp& app) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const std::uint32_t box = text_field_widget_id(TextField::value_pop_up);
  return !app.focus_request && g.ActiveId == box && g.InputTextState.ID == box;
}

TEST(SketchDistanceEntry, TypedDigitsReachTheNewDistanceAndEnterAppliesThem) {
  const sketch::dimension_target::NewDistance target{sketch::Axis::x, sketch::PointRef::point(1),
                                                     sketch::PointRef::point(2)};
  // Returns the open value box when it belongs to a new X distance from P1 to P2, otherwise null.
  // The pointer leads into the app's editor, so use it within the same condition and do not keep
  // it.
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
           // The next step turns millimetres into window coordinates through the camera. With a
           // fit still pending, or a viewport rectangle of no width, the click would land
           // somewhere else.
           return app.viewport_focused && !app.view.fit_pending &&
                  app.view.rect.x1 > app.view.rect.x0;
         }},
        {"a click above them places their X distance",
         [input](WorkbenchApp& app, desktop::WindowPass&) {
           // Above the middle of P1 (0, 0) and P2 (30, 5) mm: the X distance.
           const viewport::ScreenPoint at = viewport::project_front_plane_point(
               app.view.camera, viewport::area_origin(app.view.rect), {15, 20});
           // The spot (15, 20) mm is halfway along x, (0 + 30) / 2 = 15, and 15 mm higher than P2.
           // It is projected when the step runs, so it follows the fitted camera instead of
           // relying on fixed pixels.
           input.click(at.x, at.y);
         },
         [&](const WorkbenchApp& app) {
           const auto* box = new_box(app);
           // The text tells which distance was placed: along x it is 30 - 0 = 30, along y it would
           // be 5, and the straight distance about 30.41. The box must also be taking keys before
           // the next step types.
           return box != nullptr && box->field.text == "30" && value_box_typing(app);
         }},
        {"typed digits go into the value box",
         [input](WorkbenchApp&, desktop::WindowPass&) { input.type("42.5"); },
         [&](const WorkbenchApp& app) {
           const auto* box = new_box(app);
           // An exact match shows that the digits replaced the proposed 30; had they been added to
           // it, the text would be longer.
           return box != nullptr && box->field.text == "42.5";
         }},
        {"Enter applies the value", [input](WorkbenchApp&, desktop::WindowPass&) {
           input.keys({"Return"});
         },
         [](const WorkbenchApp& app) {
           const auto* editor = editor_of(app);
           // The box being gone is not enough, since cancelling would close it too; a relation in
           // the sketch shows that the value was taken.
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
    // 42.5 mm * 1,000,000 = 42,500,000 nm, compared exactly because lengths are integers.
    EXPECT_EQ(distance->offset_nm, 42'500'000);
    const auto* p2 = sketch::find_entity(editor->sketch, 2);
    ASSERT_NE(p2, nullptr);
    // P1 lies at x = 0, so a distance of 42.5 mm puts P2 at x = 42,500,000 nm, up from 30,000,000.
    EXPECT_EQ(std::get<sketch::Point>(p2->shape).at.x, 42'500'000);
  });
  EXPECT_EQ(out.steps_done,
            (std::vector<std::string>{"P1 and P2 picked, the view fitted",
                                      "a click above them places their X distance",
                                      "typed digits go into the value box",
                                      "Enter applies the value"}));
}

// In the real window, the first line of a sketch leaves the view where it was: the next click
// level with its points draws a level line.
TEST(SketchView, TheFirstLineLeavesTheViewInPlace) {
  std::optional<ui::Rect> rect;
  std::optional<viewport::Camera> camera;
  // Reads the camera at the moment of the call, so it has to be called inside a running step and
  // not while the list of steps is being built.
  const auto at_mm = [](const WorkbenchApp& app, double x, double y) {
    return viewport::project_front_plane_point(app.view.camera, viewport::area_origin(app.view.rect),
                                               {x, y});
  };
  const Outcome out = run_script(plain_start(), false, [&](const Input& input) {
    const auto click_mm = [input, at_mm](double x, double y) {
      return [input, at_mm, x, y](WorkbenchApp& app, desktop::WindowPass&) {
        const viewport::ScreenPoint at = at_mm(app, x, y);
        input.click(at.x, at.y);
      };
    };
    // Waits for at least n entities of any kind. The finished line needs three: its two end points
    // and the line itself.
    const auto points = [](std::size_t n) {
      return [n](const WorkbenchApp& app) {
        const auto* editor = editor_of(app);
        return editor != nullptr && editor->sketch.entities.size() >= n;
      };
    };
    return std::vector<Step>{
        {"the Line tool",
         [](WorkbenchApp& app, desktop::WindowPass& pass) { (void)run_command(app, pass, cmd::line); },
         [&](const WorkbenchApp& app) {
           // The fit changes the camera by itself, so the reference view is stored only after it
           // has finished. From then on, any difference comes from drawing.
           if (editor_of(app) == nullptr || app.view.fit_pending) return false;
           rect = app.view.rect;
           camera = app.view.camera;
           return true;
         }},
        {"the first point", click_mm(0, 0),
         [](const WorkbenchApp& app) {
           const auto* editor = editor_of(app);
           // A pending state other than Idle shows that the first click was taken as the start of
           // a line; without that, the second click would have nothing to connect to.
           return editor != nullptr && !std::holds_alternative<sketch::pending::Idle>(editor->pending);
         }},
        {"the second point draws the first line", click_mm(30, 0), points(3)},
        {"a frame later", {}, [](const WorkbenchApp&) { return true; }},
    };
  }, [&](const WorkbenchApp& app) {
    ASSERT_TRUE(rect.has_value() && camera.has_value());
    // Rectangle and camera are compared for exact equality, with no tolerance, so even a slight
    // shift or zoom after the first line fails.
    EXPECT_EQ(app.view.rect, *rect);
    EXPECT_EQ(app.view.camera, *camera);
    // The line's two points are level.
    const auto* editor = editor_of(app);
    ASSERT_NE(editor, nullptr);
    const auto* p1 = sketch::find_entity(editor->sketch, 1);
    const auto* p2 = sketch::find_entity(editor->sketch, 2);
    ASSERT_TRUE(p1 != nullptr && p2 != nullptr);
    EXPECT_EQ(std::get<sketch::Point>(p1->shape).at.y, std::get<sketch::Point>(p2->shape).at.y);
  });
  // Adds the last finished step to the failure message; the empty case is handled apart because
  // back() on an empty vector is undefined.
  EXPECT_EQ(out.steps_done.size(), 4u) << (out.steps_done.empty() ? "" : out.steps_done.back());
}

// True when the project in this folder is loaded and has at least one revision. The folder is
// compared because the test switches between two projects, and a view with revisions could
// otherwise belong to the earlier one.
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
    // Needs both an open pop-up and the label among the drawn regions, so the click that follows
    // has an entry to hit.
    const auto menu_shows = [](std::string label) {
      return [label](const WorkbenchApp& app) {
        return app.pop_up.has_value() && app.registry().find(label).has_value();
      };
    };
    // Typing follows directly after this condition, with no click into a field, so the focus
    // request must have been served and the list drawn, or the first characters could be lost.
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
           // The folder is now the current project folder but holds no project yet, which
           // no_project reports; in that state the panel offers the model file's field that the
           // next step clicks.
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
           // No project is created here, so the folder gets opened but must not show up among the
           // recent entries checked at the end.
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
    // Both project folders were picked inside the scratch folder, so what is remembered is the
    // folder that contains them, not the project folder itself.
    EXPECT_EQ(app.file_choices.last_folder(ui::FolderKind::projects), scratch.path);
  });
  // Written for the next run.
  FileChoices next(client::AccountStore::with_file(
      *client::AccountStore::for_account(scratch.at("account"), client::kIsolatedAccountText),
      "isolated"));
  // A second FileChoices over the same account folder and file name starts without the first one's
  // memory, so the entry it reports after load must have come from disk.
  EXPECT_EQ(next.load(), std::vector<std::string>{});
  EXPECT_EQ(next.recent().entries, std::vector<RecentEntry>{(RecentEntry{RecentKind::project, hinge})});
  EXPECT_EQ(out.steps_done.size(), 12u) << (out.steps_done.empty() ? "" : out.steps_done.back());
}

// The part of the frame inside `rect` (window points, which are pixels here).
viewport::golden::PamImage crop(const desktop::FrameImage& frame, const ui::Rect& rect) {
  // Each edge is rounded by itself and the size taken from the rounded edges: 10.4 to 50.6 becomes
  // 10 to 51, 41 pixels wide, whereas rounding the width of 40.2 would lose a column. The far
  // edges are also held to the frame's size.
  const auto x0 = static_cast<int>(std::lround(rect.x0));
  const auto y0 = static_cast<int>(std::lround(rect.y0));
  const int width = std::min(static_cast<int>(std::lround(rect.x1)), frame.width) - x0;
  const int height = std::min(static_cast<int>(std::lround(rect.y1)), frame.height) - y0;
  // The sizes are unsigned, so a negative difference is raised to zero first; cast directly it
  // would become a huge number.
  viewport::golden::PamImage out{static_cast<std::uint64_t>(std::max(width, 0)),
                                 static_cast<std::uint64_t>(std::max(height, 0)), {}};
  for (int y = y0; y < y0 + height; ++y) {
    // Four bytes per pixel, rows stored one after another: in a frame 1280 wide, row 2 from x0 =
    // 10 starts at byte (2 * 1280 + 10) * 4 = 10,280. The cast comes before the multiplication so
    // that it is done in the wider type.
    const auto row = frame.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * frame.width + x0) * 4;
    out.rgba.insert(out.rgba.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
  }
  return out;
}

TEST(LibrarySettings, TheSiteTypedInTheWindowIsThereWhenItOpensAgain) {
  const std::string site = "https://parts.example.com/lib/";
  // Each theme gets its own scratch account, so the second run starts with no site saved by the
  // first and the typed text is all that the field holds.
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::testing::ScratchFolder scratch{"hv-library-settings-window-"};
    StartOptions start = plain_start();
    start.account = AccountIsolatedRoot{scratch.at("account")};
    std::optional<ui::Rect> window;  // the settings window, as the captured frame drew it
    const Outcome out = run_script(std::move(start), dark, [&](const Input& input) {
      // WantTextInput means that a text field has the keyboard, so the next step can type the site
      // without clicking into the field first.
      const auto settings_open = [](const WorkbenchApp& app) {
        return app.library_settings_window.has_value() &&
               app.registry().find(kLibrarySettingsHeading).has_value() &&
               ImGui::GetIO().WantTextInput;
      };
      return std::vector<Step>{
          {"the Parts Library",
           [](WorkbenchApp& app, desktop::WindowPass& pass) {
             // The caret stays drawn, so that the pictures do not depend on the blink.
             ImGui::GetIO().ConfigInputTextCursorBlink = false;
             (void)run_command(app, pass, cmd::parts_library);
           },
           [](const WorkbenchApp& app) { return app.registry().find("Settings\u2026").has_value(); }},
          {"Settings\u2026", click_on(input, "Settings\u2026"), settings_open},
          {"the site typed", [input, site](WorkbenchApp&, desktop::WindowPass&) { input.type(site); },
           [site](const WorkbenchApp& app) {
             return app.library_settings_window && app.library_settings_window->form.site == site;
           }},
          {"Save", click_on(input, kSaveSettingsName),
           [](const WorkbenchApp& app) {
             // A closed window could also mean that the form was cancelled, so the stored record
             // must hold a site as well.
             return !app.library_settings_window && app.library_settings.record().site.has_value();
           }},
          {"Settings\u2026 again", click_on(input, "Settings\u2026"), settings_open},
          {"a frame later", {},
           [&](const WorkbenchApp& app) {
             if (const auto region = app.registry().find(kLibrarySettingsHeading)) {
               window = region->rect;
             }
             return true;
           }},
      };
    }, [&](const WorkbenchApp& app) {
      ASSERT_TRUE(app.library_settings_window.has_value());
      // The window was closed and opened again since the typing, so this text comes from the saved
      // record and not from the old form.
      EXPECT_EQ(app.library_settings_window->form.site, site);
      // The library uses the saved site from its next request on.
      EXPECT_EQ(app.parts_library().site, site);
    });
    ASSERT_EQ(out.steps_done.size(), 6u) << (out.steps_done.empty() ? "" : out.steps_done.back());
    ASSERT_TRUE(out.frame.has_value());
    ASSERT_TRUE(window.has_value());
    // Saved for the next run, in the account's own record.
    LibrarySettingsStore next(client::AccountStore::with_file(
        *client::AccountStore::for_account(scratch.at("account"), client::kIsolatedAccountText),
        "isolated"));
    EXPECT_EQ(next.load(), std::nullopt);
    // Read through a fresh store over the same account folder, which shows that the site reached
    // the disk and not just the running app.
    EXPECT_EQ(next.record().site, site);
    std::vector<ui::DrawnText> inside;
    for (const ui::DrawnText& t : out.texts) {
      if (t.rect.x0 >= window->x0 && t.rect.x1 <= window->x1 && t.rect.y0 >= window->y0 &&
          t.rect.y1 <= window->y1) {
        inside.push_back(t);
      }
    }
    // Guards the contrast check below against passing because the filter left no texts to measure.
    EXPECT_GE(inside.size(), 6u);
    EXPECT_EQ(ui::testing::low_contrast_texts(pam_of(*out.frame), inside),
              std::vector<std::string>{});
    const std::string name = dark ? "library_settings_dark" : "library_settings";
    // Only the settings window is compared, so changes elsewhere on the screen leave the picture
    // valid. Each theme has its own image; a change to this window's look needs both replaced.
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), crop(*out.frame, *window)));
  }
}

}  // namespace
}  // namespace hv::shell
