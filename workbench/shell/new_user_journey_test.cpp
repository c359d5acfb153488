// A new user's first part, done only through the real window's controls: clicks at the places the
// accessibility registry gives and keys the X server delivers, on the built worker. Each step's
// viewport is compared with its golden picture, in the light and the dark theme.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "workbench/collaboration/layout_editor.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/collaboration/project_view_switch.hpp"
#include "workbench/collaboration/work_file_editor.hpp"
#include "workbench/library/testing/stand_in_site.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_choices.hpp"
#include "workbench/shell/library_settings_window.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
#include "workbench/smoke/collab_smoke.hpp"
#include "workbench/viewport/assembly_view.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"
#include "workbench/viewport/picking.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::shell {
namespace {

namespace fs = std::filesystem;
using testing::editor_of;
using testing::Input;
using testing::Outcome;
using testing::pam_of;
using testing::run_script;
using testing::Step;

// Nanometres in a millimetre. Model lengths are compared as whole nanometres, so a typed 15 mm is
// checked as 15 * kMm = 15'000'000, exactly and without rounding.
constexpr std::uint64_t kMm = 1'000'000;
// Shared by the step list and the contrast check after the run, which finds the step by this text.
// Two separate literals could drift apart, and the dimmed frame would then be checked like the
// others.
constexpr std::string_view kBrowserStep = "Ctrl+S opens the file browser";

// Scans the registry in its own order and returns a copy of the first record whose label and kind
// both match. The kind is needed because the same words may stand on a button and on a plain
// label. The result is empty when nothing matches.
std::optional<ui::ControlRecord> control(const WorkbenchApp& app, std::string_view label,
                                         ui::ControlKind kind) {
  for (const ui::ControlRecord& c : app.registry().controls()) {
    if (c.label == label && c.kind == kind) return c;
  }
  return std::nullopt;
}

// A click at the centre of the enabled control with this label and kind; false when the last
// frame drew none.
bool click_control(const WorkbenchApp& app, const Input& input, std::string_view label,
                   ui::ControlKind kind = ui::ControlKind::button) {
  const auto c = control(app, label, kind);
  // A disabled control is treated like a missing one. ADD_FAILURE records the label without
  // leaving the calling step, so the run goes on and the message tells which control was not
  // there. The callers here discard the returned bool.
  if (!c || !c->enabled) {
    ADD_FAILURE() << "no enabled control \"" << label << "\" to click";
    return false;
  }
  input.click((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
  return true;
}

// A click on the Front Plane at (x, y) mm.
void click_sketch_point(const WorkbenchApp& app, const Input& input, double x_mm, double y_mm) {
  // Turns millimetres on the plane into window coordinates through the camera and viewport
  // rectangle of this moment. The camera must be at rest by then, which is why steps that lead to
  // such a click wait for fit_pending to clear.
  const viewport::ScreenPoint at = viewport::project_front_plane_point(
      app.view.camera, viewport::area_origin(app.view.rect), {x_mm, y_mm});
  input.click(at.x, at.y);
}

// Returns the first rectangle of the open sketch, or null when no sketch is open or none is drawn
// yet. The pointer leads into the editor's own entity list, so use it at once and don't keep it
// from one frame to the next.
const sketch::Entity* rectangle_of(const WorkbenchApp& app) {
  const auto* editor = editor_of(app);
  if (editor == nullptr) return nullptr;
  for (const sketch::Entity& e : editor->sketch.entities) {
    if (std::holds_alternative<sketch::Rectangle>(e.shape)) return &e;
  }
  return nullptr;
}

// True once the part holds this depth and its result is in. The depth alone would not do: it can
// already be in the content while the job is pending. Testing `extrusion` first guards the
// dereference for a part that has none, and an open sketch editor also counts as not finished.
bool rebuilt_at(const WorkbenchApp& app, std::uint64_t depth_nm) {
  const session::Session& s = app.session();
  const auto& extrusion = s.part().content.extrusion;
  return extrusion && extrusion->depth_nm == depth_nm && !s.pending_job() &&
         s.result_status() == 1 && !std::holds_alternative<sketch::SketchEditor>(app.open_command);
}

// The smallest window the workbench allows: its layout is the tightest, and its pictures the
// smallest to keep.
desktop::WindowSettings smallest_window() {
  // Starts from the workbench's own settings and changes only the size, so the tests run with
  // whatever else the real window is set up with.
  desktop::WindowSettings settings = workbench_window_settings();
  settings.width = settings.min_width;
  settings.height = settings.min_height;
  return settings;
}

// The first journey needs a worker because its conditions wait for rebuilt results. HV_WORKER
// comes from the build, so the test does not compile without that definition.
StartOptions worker_start() {
  return StartOptions("1-1", LocalWorkerSettings{HV_WORKER, std::chrono::seconds(30)});
}

// The viewport's pixels of a captured frame.
viewport::golden::PamImage viewport_of(const desktop::FrameImage& frame, const ui::Rect& r) {
  viewport::golden::PamImage out;
  // The casts drop fractions: x0 = 10.6 starts at column 10, and a width of 300.5 becomes 300. The
  // rectangle must lie inside the frame with no negative edge, since nothing here clamps it;
  // `crop` does that before calling.
  const auto x0 = static_cast<std::size_t>(r.x0);
  const auto y0 = static_cast<std::size_t>(r.y0);
  out.width = static_cast<std::uint64_t>(r.x1 - r.x0);
  out.height = static_cast<std::uint64_t>(r.y1 - r.y0);
  out.rgba.reserve(out.width * out.height * 4);
  for (std::size_t y = y0; y < y0 + out.height; ++y) {
    // Byte offset of the row's first pixel, at four bytes a pixel. In a frame 1024 wide, row 2
    // with x0 = 10 starts at (2 * 1024 + 10) * 4 = 8232. Rows are copied one by one because the
    // frame's rows are wider than the cut-out.
    const std::size_t from = (y * static_cast<std::size_t>(frame.width) + x0) * 4;
    out.rgba.insert(out.rgba.end(), frame.rgba.begin() + static_cast<std::ptrdiff_t>(from),
                    frame.rgba.begin() + static_cast<std::ptrdiff_t>(from + out.width * 4));
  }
  return out;
}

// Runs one script per theme and judges it afterwards. Each step has a name, an action (empty for
// none) and a condition that tells when it is done. A step relies on the state the previous one
// left, so their order can't be changed freely. The frames captured after the steps are then
// compared with the goldens and checked for readable text.
TEST(NewUserJourney, APartFromTheFirstClickToItsReopeningFromRecent) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Declared inside the loop, so each theme gets a scratch folder object of its own and the dark
    // pass does not work on the part saved by the light one.
    platform::testing::ScratchFolder scratch{"hv-journey-"};
    const std::string saved = (fs::path(scratch.path) / "block.hvpart").string();
    const Outcome out = run_script(worker_start(), dark, [&](const Input& input) {
      // Makes an action that sends one key combination. The returned lambda copies `input` and the
      // names, because it runs after the function that builds the steps has returned. `saved` may
      // be held by reference in the steps below, as it belongs to the test body and outlives the
      // run.
      const auto press = [input](std::vector<std::string> names) {
        return [input, names](WorkbenchApp&, desktop::WindowPass&) { input.keys(names); };
      };
      return std::vector<Step>{
          {"the empty part", {},
           [](WorkbenchApp& app) {
             // Waits for the worker's probe as well as for the drawn tab, so that the rebuilds
             // further down do not start before the session has reported it ready.
             return control(app, "Sketch tab", ui::ControlKind::selectable).has_value() &&
                    std::holds_alternative<session::ProbeReady>(app.session().probe_state());
           }},
          {"the Sketch tab",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "Sketch tab", ui::ControlKind::selectable);
           },
           [](WorkbenchApp& app) { return app.active_tab == CommandTab::sketch; }},
          {"Rectangle opens a sketch on the Front Plane",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "Rectangle");
           },
           [](WorkbenchApp& app) {
             // The tool being active is not enough. A view fit still to come would move the
             // camera, and the next click, placed through the camera, would land on another point
             // of the plane.
             const auto* editor = editor_of(app);
             return editor != nullptr && editor->tool == sketch::SketchTool::rectangle &&
                    !app.view.fit_pending;
           }},
          {"the first corner clicked at the origin",
           [input](WorkbenchApp& app, desktop::WindowPass&) { click_sketch_point(app, input, 0, 0); },
           [](WorkbenchApp& app) {
             // The pending corner proves that the first click was taken. Without this wait the
             // second click could be read as the first corner, and no rectangle would come of the
             // two.
             const auto* editor = editor_of(app);
             return editor != nullptr &&
                    std::holds_alternative<sketch::pending::RectangleCorner>(editor->pending);
           }},
          {"the second at (40, 20) mm draws the rectangle",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             click_sketch_point(app, input, 40, 20);
           },
           [](WorkbenchApp& app) { return rectangle_of(app) != nullptr; }},
          {"Exit Sketch",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "Exit Sketch");
           },
           [](WorkbenchApp& app) {
             // A closed editor alone would also fit a sketch that was thrown away, so the
             // condition looks for its entities in the session's part too.
             return editor_of(app) == nullptr &&
                    app.session().part().content.sketch.entities.size() > 0;
           }},
          {"the Features tab",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "Features tab", ui::ControlKind::selectable);
           },
           [](WorkbenchApp& app) { return app.active_tab == CommandTab::features; }},
          {"Extruded Boss/Base asks for the depth",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "Extruded Boss/Base");
           },
           [](WorkbenchApp& app) {
             // While a focus request is outstanding, the depth field does not have the keyboard
             // yet, and the keys of the next step could go elsewhere.
             return std::holds_alternative<FeatureEditor>(app.open_command) && !app.focus_request;
           }},
          {"a typed depth of 10 mm and Enter rebuild the block",
           [input](WorkbenchApp&, desktop::WindowPass&) {
             input.keys({"ctrl+a"});
             input.type("10");
             input.keys({"Return"});
           },
           [](WorkbenchApp& app) { return rebuilt_at(app, 10 * kMm) && !app.view.fit_pending; }},
          {"Edit Feature, 15 mm and Enter rebuild it deeper",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "Edit Feature");
           },
           [](WorkbenchApp& app) {
             return std::holds_alternative<FeatureEditor>(app.open_command) && !app.focus_request;
           }},
          {"the depth typed",
           [input](WorkbenchApp&, desktop::WindowPass&) {
             // Selects the old depth so that the typing replaces it. With "10" in the field and
             // the caret at its end, typing without this would give "1015".
             input.keys({"ctrl+a"});
             input.type("15");
             input.keys({"Return"});
           },
           [](WorkbenchApp& app) { return rebuilt_at(app, 15 * kMm) && !app.view.fit_pending; }},
          {std::string(kBrowserStep), press({"ctrl+s"}),
           [](WorkbenchApp& app) {
             // The same wait for the keyboard as with the depth field, this time for the file
             // browser's path.
             return app.path_window.has_value() && !app.path_window->focus_request;
           }},
          {"a typed name without its extension is saved as a part file",
           [input, &saved](WorkbenchApp&, desktop::WindowPass&) {
             input.keys({"ctrl+a"});
             // Cuts the seven characters of ".hvpart", so ".../block.hvpart" is typed as
             // ".../block". The condition below compares with the full path, and it can only hold
             // if the workbench adds the extension itself.
             input.type(saved.substr(0, saved.size() - std::string_view(".hvpart").size()));
             input.keys({"Return"});
           },
           [&](WorkbenchApp& app) {
             // Wants the browser closed, the file known under its full name and no file work in
             // flight. Otherwise Ctrl+W in the next step could arrive in the middle of the save.
             return !app.path_window && app.file_ui.file && app.file_ui.file->path == saved &&
                    !app.file_ui.in_flight();
           }},
          {"Ctrl+W closes it", press({"ctrl+w"}),
           [](WorkbenchApp& app) {
             // The sketch must be empty as well as the file gone. This is what gives the reopening
             // its meaning: the block seen at the end can't be one left over in the session.
             return !app.file_ui.file && app.session().part().content.sketch.entities.empty();
           }},
          {"File opens the menu",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "File");
           },
           [](WorkbenchApp& app) {
             // The Recent entry is a button labelled with the file name alone, without its folder,
             // so the label stays the same although the scratch path differs from run to run.
             return app.pop_up.has_value() && control(app, "block.hvpart", ui::ControlKind::button);
           }},
          {"its Recent entry reopens the part, rebuilt",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "block.hvpart");
           },
           [&](WorkbenchApp& app) {
             // The path shows which file was opened. The 15 mm depth shows that the edited state
             // was saved and not the first 10 mm, and the wait for the fit keeps the camera still
             // for the picture.
             return app.file_ui.file && app.file_ui.file->path == saved &&
                    rebuilt_at(app, 15 * kMm) && !app.view.fit_pending;
           }},
      };
    }, {}, smallest_window());
    // The number of steps in the list above, so a step added or removed there changes it. ASSERT
    // ends the test here, before the fixed indices below are used on a run that stopped early.
    ASSERT_EQ(out.steps_done.size(), 16u) << "stopped after: "
                                          << (out.steps_done.empty() ? "" : out.steps_done.back());
    EXPECT_TRUE(fs::exists(saved));
    // One capture for each finished step is what lets a step's index serve as a capture's index.
    ASSERT_EQ(out.captures.size(), out.steps_done.size());
    // The viewport after each step that changes what it shows.
    const struct {
      // Counted from 0 in the step list: 4 is the second corner, 10 the typed 15 mm and 15 the
      // reopening. A step inserted before one of them shifts its number.
      std::size_t step;
      const char* scene;
    } shots[] = {{4, "journey_rectangle"}, {10, "journey_edited"}, {15, "journey_reopened"}};
    for (const auto& shot : shots) {
      const Outcome::Capture& capture = out.captures[shot.step];
      SCOPED_TRACE(capture.after);
      // The scene and the theme together give the golden's name, which is also the stem of its
      // .pam file.
      const std::string golden = ui::testing::themed_golden(shot.scene, dark);
      EXPECT_TRUE(viewport::golden::matches_golden_image(
          golden, fs::path(HV_TEST_DATA) / (golden + ".pam"),
          viewport_of(capture.frame, capture.viewport)));
    }
    // Every step's texts can be read on what is behind them and show whole. Behind the file
    // browser the workbench is dimmed on purpose (the browser's own texts are checked in the
    // file browser's screen test).
    for (const Outcome::Capture& capture : out.captures) {
      SCOPED_TRACE(capture.after);
      if (capture.after != kBrowserStep) {
        // Compared with an empty list instead of testing for emptiness, so that a failure prints
        // the texts concerned.
        EXPECT_EQ(ui::testing::low_contrast_texts(pam_of(capture.frame), capture.texts),
                  std::vector<std::string>{});
      }
      // Outside the condition above, since dimming does not change whether a text is cut off. The
      // file browser's frame is checked here too.
      EXPECT_EQ(ui::testing::clipped_texts(capture.texts), std::vector<std::string>{});
    }
  }
}


// The control whose label starts with `prefix`, of that kind.
std::optional<ui::ControlRecord> control_starting(const WorkbenchApp& app, std::string_view prefix,
                                                  ui::ControlKind kind) {
  // For labels whose tail varies from run to run or is of no interest. The first match in registry
  // order wins, so a prefix must be long enough to pick the intended row. An empty prefix matches
  // the first control of that kind, which the Tasks step uses.
  for (const ui::ControlRecord& c : app.registry().controls()) {
    if (c.label.starts_with(prefix) && c.kind == kind) return c;
  }
  return std::nullopt;
}

// The part of the frame inside `r` (window points, which are pixels here).
viewport::golden::PamImage crop(const desktop::FrameImage& frame, const ui::Rect& r) {
  // Regions are widened by a few points around their controls and may reach past the frame. In a
  // frame 768 high, a span from -2 to 900 becomes 0 to 768, which keeps viewport_of from reading
  // beyond the pixels.
  ui::Rect inside{std::max(0.0f, r.x0), std::max(0.0f, r.y0),
                  std::min(static_cast<float>(frame.width), r.x1),
                  std::min(static_cast<float>(frame.height), r.y1)};
  return viewport_of(frame, inside);
}

// True when ImGui has the value box as its active widget and its text-editing state belongs to the
// same box, so typed characters go into it. Asking only whether some field takes text would also
// pass for another one. It needs a current ImGui context.
bool value_box_typing(const WorkbenchApp& app) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const std::uint32_t box = text_field_widget_id(TextField::value_pop_up);
  return !app.focus_request && g.ActiveId == box && g.InputTextState.ID == box;
}

// std::get can't throw here, because rectangle_of returns only entities that hold a rectangle. The
// pointer has the same short life as the one it comes from.
const sketch::Rectangle* the_rectangle(const WorkbenchApp& app) {
  const sketch::Entity* e = rectangle_of(app);
  return e != nullptr ? &std::get<sketch::Rectangle>(e->shape) : nullptr;
}

// Ready only when no work is running and the loaded view belongs to this folder. `at_least` tells
// the stages apart: 1 after the project is created, 2 after the review is approved.
bool loaded_with_revisions(const WorkbenchApp& app, const std::string& folder, std::size_t at_least) {
  const auto& collab = app.collab_const();
  return !collab.busy() && collab.project == folder && collab.view.has_value() &&
         collab.view->revisions.size() >= at_least;
}

// The second half of a new user's day, only through the window: a dimension typed into the new
// distance's value box, a project made with New Project…, a part pulled from the parts site and
// seen verified in the project, the model laid out by typed positions and quarter turns, and a
// contributor's returned work file reviewed by the owner. The pictures of the steps that change
// what the window shows are compared with their goldens, in both themes.
TEST(NewUserJourney, ADimensionAProjectALibraryPartALayoutAndAReview) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::testing::ScratchFolder scratch{"hv-journey-"};
    // Serves the parts for this pass from the scratch folder. It is declared before the run and
    // outside the step builder, so it is still there when the steps and the final check use it.
    library::testing_site::Site site{scratch.at("site")};
    // Without a URL the library steps could not work, so the test ends before it opens a window.
    ASSERT_FALSE(site.url().empty());
    const std::string project = scratch.at("hinge");
    const std::string model = smoke::hinge_model_path();
    const std::string work_file = scratch.at("pin-work.json");
    const std::string returned = scratch.at("pin-returned.json");
    // No worker settings here, unlike in the first journey: none of this test's conditions waits
    // for a rebuilt result.
    StartOptions start = testing::plain_start();
    // Puts the account's root into this theme's scratch folder, so that the two passes do not
    // share one.
    start.account = AccountIsolatedRoot{scratch.at("account")};
    // The regions of the pictures, as the frames after their steps drew them.
    struct Region {
      std::string after;  // the step whose frame shows it
      ui::Rect rect;
    };
    // Filled by step conditions during the run and read after it, so it has to live outside the
    // script.
    std::map<std::string, Region> regions;
    // `after` must repeat the name of the step that calls this, letter for letter, because the
    // captured frame is later found by it. Keeping a scene again replaces its earlier region.
    const auto keep = [&regions](std::string scene, std::string after, ui::Rect r) {
      regions[std::move(scene)] = {std::move(after), r};
    };
    const Outcome out = run_script(std::move(start), dark, [&](const Input& input) {
      // The helpers from here on are local to the builder, while the steps run after it has
      // returned. Steps therefore copy the helpers and `input` they use, and take by reference
      // only what belongs to the test body, such as `project`, `site` or `keep`.
      const auto click = [input](std::string label) { return testing::click_on(input, label); };
      const auto click_kind = [input](std::string label, ui::ControlKind kind) {
        return [input, label, kind](WorkbenchApp& app, desktop::WindowPass&) {
          // Here a control that was not drawn means no click and no message of its own. The step's
          // condition then decides, and a run that stops is reported by the check of the last
          // finished step.
          if (const auto c = control(app, label, kind)) {
            input.click((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
          }
        };
      };
      const auto field = [click_kind](std::string name) {
        return click_kind(std::move(name), ui::ControlKind::text_field);
      };
      const auto click_row = [input](std::string prefix) {
        return [input, prefix](WorkbenchApp& app, desktop::WindowPass&) {
          if (const auto c = control_starting(app, prefix, ui::ControlKind::selectable)) {
            input.click((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
          }
        };
      };
      const auto typing = [](const WorkbenchApp& app) {
        // Says that ImGui has some text field active, not which one. The step after it therefore
        // checks that the typed text arrived in the intended place.
        return ImGui::GetIO().WantTextInput && !app.focus_request;
      };
      const auto type = [input](std::string text) {
        return [input, text](WorkbenchApp&, desktop::WindowPass&) {
          // The field's old text goes first; xdotool would take a leading "-" for an option.
          input.keys({"ctrl+a", "BackSpace"});
          // "-15" is sent as the minus key followed by the typed "15", while "20" is typed whole.
          if (text.starts_with('-')) input.keys({"minus"});
          input.type(text.starts_with('-') ? text.substr(1) : text);
        };
      };
      const auto sketch_click = [input](double x_mm, double y_mm) {
        // The point is projected when the step runs, not when the list is built, because the
        // camera the click depends on is only settled by then.
        return [input, x_mm, y_mm](WorkbenchApp& app, desktop::WindowPass&) {
          click_sketch_point(app, input, x_mm, y_mm);
        };
      };
      const auto shows = [](std::string label) {
        // Matches by label alone, whatever the control's kind. Use a lookup with a kind where the
        // same words appear on more than one sort of control.
        return [label](const WorkbenchApp& app) { return app.registry().find(label).has_value(); };
      };
      std::vector<Step> steps{
          // 1. A rectangle and a driving distance typed into its value box.
          {"the empty part", {},
           [](const WorkbenchApp& app) {
             // A blinking caret would be in some captures and missing from others. It is set in
             // the first condition because that code runs inside the window's frames, where
             // ImGui's context exists.
             ImGui::GetIO().ConfigInputTextCursorBlink = false;  // the caret stays drawn
             return control(app, "Sketch tab", ui::ControlKind::selectable).has_value();
           }},
          {"the Sketch tab", click_kind("Sketch tab", ui::ControlKind::selectable),
           [](const WorkbenchApp& app) { return app.active_tab == CommandTab::sketch; }},
          {"Rectangle", click("Rectangle"),
           [](const WorkbenchApp& app) {
             const auto* editor = editor_of(app);
             return editor != nullptr && editor->tool == sketch::SketchTool::rectangle &&
                    !app.view.fit_pending;
           }},
          {"the first corner", sketch_click(10, 0),
           [](const WorkbenchApp& app) {
             const auto* editor = editor_of(app);
             return editor != nullptr &&
                    std::holds_alternative<sketch::pending::RectangleCorner>(editor->pending);
           }},
          {"the second corner", sketch_click(40, 20),
           [](const WorkbenchApp& app) { return the_rectangle(app) != nullptr; }},
          {"Smart Dimension", click("Smart Dimension"),
           [](const WorkbenchApp& app) {
             const auto* editor = editor_of(app);
             return editor != nullptr && editor->tool == sketch::SketchTool::smart_dimension;
           }},
          {"the origin", sketch_click(0, 0),
           [](const WorkbenchApp& app) {
             const auto* editor = editor_of(app);
             // The first of two picks. The dimension becomes pending only with the second, so this
             // count shows that the origin was hit and not empty plane.
             return editor != nullptr && editor->picked_points.size() == 1;
           }},
          {"the rectangle's lower left corner", sketch_click(10, 0),
           [](const WorkbenchApp& app) {
             const auto* editor = editor_of(app);
             return editor != nullptr && editor->pending_dimension.has_value();
           }},
          {"a click below them places their X distance", sketch_click(5, -6),
           [](const WorkbenchApp& app) {
             const auto* editor = editor_of(app);
             // The box opens with the measured distance: the corner lies at x = 10 mm and the
             // origin at 0, hence "10". Waiting until the box has the keyboard matters because the
             // next step types without clicking anything.
             return editor != nullptr && editor->dimension_box &&
                    editor->dimension_box->field.text == "10" && value_box_typing(app);
           }},
          {"5 typed into the value box",
           [input](WorkbenchApp&, desktop::WindowPass&) { input.type("5"); },
           [](const WorkbenchApp& app) {
             // "5" and not "105" or "510" shows that the opened box replaces its measured value on
             // the first typed character, with no Ctrl+A before it.
             const auto* editor = editor_of(app);
             return editor != nullptr && editor->dimension_box &&
                    editor->dimension_box->field.text == "5";
           }},
          {"Enter drives the distance",
           [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"Return"}); },
           [&](const WorkbenchApp& app) {
             const auto* editor = editor_of(app);
             const auto* r = the_rectangle(app);
             // The order protects what follows: the pointers are tested before they are used, and
             // the single relation is confirmed before relations[0] is read.
             if (editor == nullptr || editor->dimension_box || r == nullptr ||
                 editor->sketch.relations.size() != 1) {
               return false;
             }
             // The rectangle moved to 5 mm from the origin, its size kept.
             const auto* distance =
                 std::get_if<sketch::Distance>(&editor->sketch.relations[0].kind);
             // Drawn from (10, 0) to (40, 20), the rectangle is 30 mm wide. A distance of 5 mm
             // must bring its corner from x = 10 to x = 5 and leave the width at 30; a solver that
             // stretched the rectangle instead would make it 35 and never pass.
             if (distance == nullptr || distance->offset_nm != 5 * kMm ||
                 r->corner != sketch::Position{5 * kMm, 0} || r->width.nm != 30 * kMm) {
               return false;
             }
             // Reached only in a frame that meets the whole condition, so the rectangle kept is
             // the viewport as it was then.
             keep("journey_dimension", "Enter drives the distance", app.view.rect);
             return true;
           }},
          {"Exit Sketch", click("Exit Sketch"),
           [](const WorkbenchApp& app) {
             // The relation has to be in the session's part, which shows that leaving the sketch
             // kept the dimension along with the lines.
             return editor_of(app) == nullptr &&
                    app.session().part().content.sketch.relations.size() == 1;
           }},

          // 2. A project from the hinge model.
          {"File", click("File"), shows("New Project\u2026")},
          {"New Project\u2026", click("New Project\u2026"),
           [](const WorkbenchApp& app) {
             // Checks the mode because the same path window serves other purposes, such as saving
             // a part in the first journey.
             return app.path_window && app.path_window->mode == PathWindowMode::new_project &&
                    !app.path_window->focus_request;
           }},
          {"the project's new folder typed",
           [input, project](WorkbenchApp&, desktop::WindowPass&) {
             input.keys({"ctrl+a"});
             input.type(project);
             input.keys({"Return"});
           },
           [&](const WorkbenchApp& app) {
             // The folder is taken as the project although nothing is in it yet, which is what
             // no_project reports. The model path field must also be drawn, as the next step
             // clicks it.
             return !app.path_window && app.collab_const().project == project &&
                    !app.collab_const().busy() && app.collab_const().no_project.has_value() &&
                    app.registry().find(collaboration::kModelFilePathName).has_value();
           }},
          {"the model file's field", field(std::string(collaboration::kModelFilePathName)), typing},
          {"the model file typed", type(model),
           [model](const WorkbenchApp& app) { return app.project_screen.model_file_path == model; }},
          {"Create project", click("Create project"),
           [&](const WorkbenchApp& app) {
             // Waits for the first revision before looking at the tree, so that rows are not
             // measured while the project is still being made.
             if (!loaded_with_revisions(app, project, 1)) return false;
             // The tree's rows: its heading names the head revision, whose ID is new each run.
             const auto first = control_starting(app, "hinge", ui::ControlKind::selectable);
             const auto reload = app.registry().find("Reload project");
             const auto panel = app.registry().find("Project panel");
             // The region is put together from several controls, so they must have been drawn in
             // the same frame. The count of five definitions also shows that the right model was
             // read.
             if (!control_starting(app, "5 definitions at head", ui::ControlKind::label) ||
                 !first || !reload || !panel) {
               return false;
             }
             // Starts just above the first row to leave out the heading with its changing ID,
             // takes the panel's full width and ends below the Reload button.
             keep("journey_project", "Create project",
                  {panel->rect.x0, first->rect.y0 - 2, panel->rect.x1, reload->rect.y1 + 4});
             return true;
           }},

          // 3. The parts site set in the window, a part pulled into the project.
          {"the Parts Library", click("Parts Library"), shows("Settings\u2026")},
          {"Settings\u2026", click("Settings\u2026"),
           [typing](const WorkbenchApp& app) {
             // The next step types the site at once without clicking its field, so the window must
             // have opened with a text field already active.
             return app.library_settings_window.has_value() && typing(app);
           }},
          {"the site typed", type(site.url()),
           [&](const WorkbenchApp& app) {
             return app.library_settings_window &&
                    app.library_settings_window->form.site == site.url();
           }},
          {"the client's field", click_kind(kClientFieldName, ui::ControlKind::text_field), typing},
          {"the client typed", type(library::testing_site::kClient),
           [](const WorkbenchApp& app) {
             return app.library_settings_window &&
                    app.library_settings_window->form.client == library::testing_site::kClient;
           }},
          {"the Python's field", click_kind(kPythonFieldName, ui::ControlKind::text_field), typing},
          {"the Python typed", type("/usr/bin/python3"),
           [](const WorkbenchApp& app) {
             return app.library_settings_window &&
                    app.library_settings_window->form.python == "/usr/bin/python3";
           }},
          {"Save", click(kSaveSettingsName),
           [&](WorkbenchApp& app) {
             // A closed settings window does not prove that the values arrived. The site and
             // project are therefore read from the library itself, and nothing may still be in
             // flight when the catalog is refreshed.
             return !app.library_settings_window && app.parts_library().site == site.url() &&
                    app.parts_library().project == project && !app.parts_library().in_flight;
           }},
          {"Refresh catalog", click("Refresh catalog"),
           [](WorkbenchApp& app) {
             // The catalog being loaded and its row being drawn are separate facts; the click in
             // the next step needs both.
             const auto& lib = app.parts_library();
             return !lib.in_flight && lib.catalog.has_value() &&
                    control_starting(app, "Bracket", ui::ControlKind::selectable).has_value();
           }},
          {"the bracket's row", click_row("Bracket"),
           [](WorkbenchApp& app) {
             return app.parts_library().selected.has_value() &&
                    app.registry().find("Download revision r3").has_value();
           }},
          {"Download revision r3", click("Download revision r3"),
           [](WorkbenchApp& app) {
             const auto& lib = app.parts_library();
             // Looks the pin up by part and revision. It is null until a scan has found it, and a
             // pin in any state but Verified keeps the step waiting, so a finished download alone
             // does not pass.
             const auto* pin = lib.scanned_pin({"bracket-12", "r3"});
             return !lib.in_flight && !lib.stopping && pin != nullptr &&
                    std::holds_alternative<library::PinCheck::Verified>(pin->state);
           }},
          {"This project", click_kind("This project", ui::ControlKind::tab),
           [&](const WorkbenchApp& app) {
             const auto pins = app.registry().find("1 pin(s) in this project, checked offline");
             const auto details = app.registry().find("Part details");
             const auto row = control_starting(app, "Bracket", ui::ControlKind::selectable);
             // The details from the part's name down: the notice above names the scratch folder.
             const auto name = control(app, "Bracket 12", ui::ControlKind::label);
             // The SHA-256 entry is only tested for presence. It makes sure the details are filled
             // in before their area is measured.
             if (!pins || !details || !row || !name || !app.registry().find("SHA-256")) {
               return false;
             }
             // Two pictures come from this one step's frame: the list from its heading down to the
             // bracket's row, and the details beside it.
             keep("journey_pin_row", "This project", {pins->rect.x0, pins->rect.y0, row->rect.x1, row->rect.y1});
             keep("journey_pin_details", "This project",
                  {details->rect.x0, name->rect.y0 - 2, details->rect.x1, details->rect.y1});
             return true;
           }},

          // 4. The model laid out by typed positions and quarter turns.
          {"Project", click("Project"), shows(collaboration::kShowPreviewCaption)},
          {"3D view", click(collaboration::kShowPreviewCaption),
           shows(std::string(collaboration::kEditLayoutText))},
          {"Edit Layout\u2026", click(std::string(collaboration::kEditLayoutText)),
           [](const WorkbenchApp& app) {
             // The editor's state and its first field are both required, because the measurement
             // below needs a frame in which the row was drawn.
             if (!app.project_screen.layout_editor.has_value() ||
                 !app.registry().find("pin in hinge X").has_value()) {
               return false;
             }
             // The last typed field of the row is whole inside the smallest window.
             const auto z = app.registry().find("pin in hinge about Z");
             // An EXPECT inside a condition records its failure without holding the step, which
             // returns true either way and so measures once. A right edge at 1000 with a width of
             // 72 passes; an edge at 1030 fails. The message prints 0 when the field was not
             // drawn.
             EXPECT_TRUE(z && z->rect.x1 <= 1024 && z->rect.width() >= 60)
                 << (z ? z->rect.width() : 0.0f);
             return true;
           }},
      };
      // Appends two steps, one that opens the field and one that types into it. The capture by
      // reference is only used while the list is built; the steps themselves copy the name and
      // text. The order of the calls below is the order in which the fields are filled.
      const auto layout_field = [&](std::string name, std::string text) {
        // `editing` holds a row index and a column. Turning them back into the field's name and
        // comparing it with the clicked label proves that this very field was opened and not a
        // neighbour.
        steps.push_back({name, click(name), [name](const WorkbenchApp& app) {
                           const auto& editor = app.project_screen.layout_editor;
                           return editor && editor->editing &&
                                  collaboration::layout_field_name(
                                      editor->rows[editor->editing->first],
                                      editor->editing->second) == name;
                         }});
        steps.push_back({name + " typed", type(text), [name, text](const WorkbenchApp& app) {
                           const auto& editor = app.project_screen.layout_editor;
                           if (!editor) return false;
                           for (const auto& row : editor->rows) {
                             // Columns 0 to 2 are positions and 3 to 5 are turns, so column 4
                             // reads turn_deg[1]. The value is compared as text, exactly as it was
                             // typed, and not as a number.
                             for (std::size_t column = 0; column < 6; ++column) {
                               if (collaboration::layout_field_name(row, column) != name) continue;
                               return (column < 3 ? row.position_mm[column]
                                                  : row.turn_deg[column - 3]) == text;
                             }
                           }
                           return false;
                         }});
      };
      layout_field("pin in hinge X", "20");
      // The negative value goes through the separate minus key in `type`.
      layout_field("pin in hinge Z", "-15");
      layout_field("pin in hinge about X", "90");
      layout_field("leaf-moving in leaves about Z", "180");
      steps.push_back({"Save layout", click(std::string(collaboration::kSaveLayoutText)),
                       [&](const WorkbenchApp& app) {
                         const auto& view = app.project_screen.preview.view;
                         const auto area = app.registry().find(viewport::kAssemblyControlName);
                         // The editor being closed is not enough for the picture. The displayed
                         // key must equal the wanted one with nothing in flight, or the captured
                         // frame could still show the layout from before the save.
                         if (app.project_screen.layout_editor || !view || !view->summary ||
                             !view->displayed || view->in_flight ||
                             view->displayed->key != view->key || !area) {
                           return false;
                         }
                         keep("journey_layout", "Save layout", area->rect);
                         return true;
                       }});

      // 5. The pin assigned to a contributor, who returns it changed; the owner reviews it.
      const std::vector<Step> review{
          {"Back to tree", click(collaboration::kShowTreeCaption),
           [](const WorkbenchApp& app) { return !app.project_screen.preview.three_d; }},
          {"the pin's row", click_row("pin"),
           [](const WorkbenchApp& app) { return app.registry().find("Assignee").has_value(); }},
          {"the assignee's field", field("Assignee"), typing},
          {"the assignee typed", type("agent-1"),
           [](const WorkbenchApp& app) { return app.project_screen.assignee == "agent-1"; }},
          {"the work file's field", field("New work file path"), typing},
          {"the work file typed", type(work_file),
           [&](const WorkbenchApp& app) { return app.project_screen.new_work_file_path == work_file; }},
          {"Assign and export", click("Assign and export"),
           [&](const WorkbenchApp& app) {
             // Both the task in the project and the file on disk are needed: the contributor's
             // steps open that file, and the owner later selects that task.
             return !app.collab_const().busy() && app.collab_const().view &&
                    app.collab_const().view->tasks.size() == 1 && fs::exists(work_file);
           }},
          {"the Work file role", click_kind("Work file", ui::ControlKind::tab),
           shows(std::string(collaboration::kWorkFilePathName))},
          {"the work file path's field", field(std::string(collaboration::kWorkFilePathName)),
           typing},
          {"the work file opened",
           [input, work_file](WorkbenchApp&, desktop::WindowPass&) {
             // Types the path itself instead of using `type`, because Return has to follow within
             // the same step to open the file.
             input.keys({"ctrl+a", "BackSpace"});
             input.type(work_file);
             input.keys({"Return"});
           },
           [](const WorkbenchApp& app) {
             return app.collab_const().work_file.has_value() &&
                    app.registry().find("pin diameter (mm)").has_value();
           }},
          {"the pin's diameter", field("pin diameter (mm)"), typing},
          {"7.8 mm typed", type("7.8"),
           [](const WorkbenchApp& app) {
             const auto& file = app.collab_const().work_file;
             if (!file) return false;
             // Searches the edits by part and text, so the test does not depend on the position of
             // the pin's diameter in the list.
             for (const auto& edit : file->edits) {
               if (edit.part == "pin" && edit.text == "7.8") return true;
             }
             return false;
           }},
          {"the proposal's field", field(std::string(collaboration::kProposalPathName)), typing},
          {"the proposal typed", type(returned),
           [&](const WorkbenchApp& app) { return app.project_screen.proposal_path == returned; }},
          {"Save proposal", click("Save proposal"),
           [&](const WorkbenchApp& app) {
             return !app.collab_const().busy() && fs::exists(returned);
           }},
          {"the Owner role", click_kind("Owner", ui::ControlKind::tab), shows("Tasks")},
          {"Tasks", click_kind("Tasks", ui::ControlKind::tab),
           [](const WorkbenchApp& app) {
             // The tab's state can change before its rows are drawn. The empty prefix asks for any
             // selectable row, since the next step has to click one.
             return control_starting(app, "", ui::ControlKind::selectable).has_value() &&
                    app.project_screen.tab == collaboration::ProjectTab::tasks;
           }},
          {"the pin's task", click_row("Assignment"),
           [](const WorkbenchApp& app) { return app.registry().find("Returned file path").has_value(); }},
          {"the returned file's field", field("Returned file path"), typing},
          {"the returned file typed", type(returned),
           [&](const WorkbenchApp& app) { return app.project_screen.returned_file_path == returned; }},
          {"Review return", click("Review return"),
           [&](const WorkbenchApp& app) {
             return !app.collab_const().busy() && app.collab_const().review.has_value();
           }},
          // Its tables take a few frames to size their columns.
          {"the review's tables settled", {},
           [&, frames = 0](const WorkbenchApp& app) mutable {
             // From the changed dimensions down: the lines above name the new IDs of the run.
             const auto area = app.registry().find("Project review area");
             const auto changed = control_starting(app, "Changed dimensions", ui::ControlKind::label);
             // The counter lives in this lambda, hence `mutable`, and it is raised before the
             // other tests so that each call counts. Calls 1 to 7 return false, and the eighth is
             // the first that can pass.
             if (++frames < 8 || !area || !changed) return false;
             // Begins 8 points above the changed dimensions, so the text with this run's IDs stays
             // out of the picture.
             keep("journey_review", "the review's tables settled",
                  {area->rect.x0, changed->rect.y0 - 8, area->rect.x1, area->rect.y1});
             return true;
           }},
          {"Approve this review", click("Approve this review"),
           [&](const WorkbenchApp& app) { return loaded_with_revisions(app, project, 2); }},
      };
      // Added last on purpose: the layout steps were appended to `steps` after its first part was
      // built, and the review must come after them.
      steps.insert(steps.end(), review.begin(), review.end());
      return steps;
    }, [&](const WorkbenchApp& app) {
      // The approved revision holds the contributor's pin; the pulled part stays pinned.
      const auto& view = app.collab_const().view;
      // ASSERT, because the lines below read through the view and would fail badly without one.
      ASSERT_TRUE(view.has_value());
      // One revision from creating the project and one from the approval. The exact count also
      // shows that pulling the bracket and saving the layout made none.
      ASSERT_EQ(view->revisions.size(), 2u);
      // The typed 7.8 mm is expected as 7800, in thousandths of a millimetre. back() is the newest
      // revision, and the count above makes sure there is one.
      EXPECT_EQ(smoke::component_dimension(view->revisions.back().record.model.components, "pin"),
                (smoke::ComponentDimension{"diameter", 7800}));
      // The path is built from the part's ID and its revision, so "bracket-12" at "r3" lies under
      // part-bracket-12/rev-r3.
      EXPECT_TRUE(fs::exists(project + "/parts/part-bracket-12/rev-r3/model.step"));
    }, smallest_window());
    // Guards the back() calls in the next check, which would have no element to read after a run
    // that finished no step.
    ASSERT_FALSE(out.steps_done.empty());
    // Checks the last step's name instead of a count, so steps can be added before it without
    // touching this line.
    ASSERT_EQ(out.steps_done.back(), "Approve this review")
        << "stopped after: " << out.steps_done.back();
    // Each picture is the frame captured after the step that kept its region.
    for (const auto& [scene, region] : regions) {
      SCOPED_TRACE(scene);
      // Takes the first capture with that name, so the steps that keep a region need names of
      // their own. A step renamed without its `keep` call ends in the ASSERT below.
      const auto capture = std::find_if(out.captures.begin(), out.captures.end(),
                                        [&](const Outcome::Capture& c) { return c.after == region.after; });
      ASSERT_NE(capture, out.captures.end());
      const std::string golden = ui::testing::themed_golden(scene, dark);
      EXPECT_TRUE(viewport::golden::matches_golden_image(
          golden, fs::path(HV_TEST_DATA) / (golden + ".pam"), crop(capture->frame, region.rect)));
    }
    // Every step's texts can be read on what is behind them and show whole; behind the file
    // browser and the settings window the workbench is dimmed on purpose.
    for (const Outcome::Capture& capture : out.captures) {
      SCOPED_TRACE(capture.after);
      // Names of the steps after which the path window or the settings window is still open. They
      // must match the step list exactly; a step added while one of these windows is open belongs
      // here too. "Save" is missing because its step ends with the window closed.
      static const std::set<std::string, std::less<>> kBehindAWindow = {
          "New Project\u2026", "Settings\u2026",   "the site typed",    "the client's field",
          "the client typed",   "the Python's field", "the Python typed"};
      if (!kBehindAWindow.contains(capture.after)) {
        EXPECT_EQ(ui::testing::low_contrast_texts(pam_of(capture.frame), capture.texts),
                  std::vector<std::string>{});
      }
      EXPECT_EQ(ui::testing::clipped_texts(capture.texts), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace hv::shell
