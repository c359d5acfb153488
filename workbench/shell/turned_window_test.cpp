// The stepped shaft made in the real window on a private Xvfb display, only through its controls:
// the Centerline and Line tools clicked on the Front Plane and the groove's points typed, a
// dimension from the centerline typed as a diameter, Revolved Boss/Base with its axis and full
// turn, rebuilt on the built worker and its turned solid in the viewport compared with a golden
// in both themes; a section line across the axis refused with its sentence; and the centerline
// clicked, deleted and brought back by Undo, but not deleted while Revolve1 turns about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/testing/run_harness.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
#include "workbench/shell/testing/window_pictures.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/picking.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::shell {
namespace {

using namespace testing;  // the window script and its pictures

// `HV_SHELL_TESTDATA` has to be a string literal defined by the build, since it is joined to
// "/turned" at compile time. The tests add the theme to each file name, as in shaft_dark.pam and
// centerline_selected_light.pam.
const std::filesystem::path kGoldens = HV_SHELL_TESTDATA "/turned";

// The Front view at 5 points per mm about the shaft's middle: 2 mm is 10 points, beyond the
// 8-point reach of the snapping, so every clicked point lands where it was aimed.
const viewport::Camera kFront{0, 0, viewport::Vec3{10, 55, 0}, 5};

// The typed point, as Enter in the Y field takes it.
void type_point(WorkbenchApp& app, std::string x, std::string y) {
  // With no sketch open this does nothing, and the result of the commit is dropped as well. A
  // point that was not taken therefore shows up in the step's own condition, the line count, which
  // stays short until the step runs out of passes. The texts go straight into the editor's fields,
  // not through the X server, and both are in place before the commit.
  sketch::SketchEditor* e = editor_of(app);
  if (e == nullptr) return;
  e->fields[sketch::kFieldX].text = std::move(x);
  e->fields[sketch::kFieldY].text = std::move(y);
  (void)sketch::commit_typed_entry(*e, sketch::kFieldY);
}

// A click on the Front Plane at (x, y) mm.
std::function<void(WorkbenchApp&, desktop::WindowPass&)> click_at(const Input& input, double x,
                                                                  double y) {
  // `input` is captured by value because the returned step outlives this call. The point is
  // projected when the step acts, not when the script is built, so it goes through the camera and
  // viewport rectangle of that moment. Under `kFront`, (10, 10) mm lies 45 mm below the camera's
  // centre (10, 55), which is 225 points on the screen.
  return [input, x, y](WorkbenchApp& app, desktop::WindowPass&) {
    const viewport::ScreenPoint p = viewport::project_front_plane_point(
        app.view.camera, viewport::area_origin(app.view.rect), {x, y});
    input.click(p.x, p.y);
  };
}

// The steps shared by both tests: the worker ready, Sketch1 open in the Front view, the
// centerline clicked from (0, 0) to (0, top) mm and the Line tool chosen.
std::vector<Step> sketch_with_centerline(const Input& input, double top) {
  // A missing editor counts as "not yet" here, so the condition can be polled on any pass,
  // including before the sketch has opened.
  const auto tool_is = [](sketch::SketchTool tool) {
    return [tool](WorkbenchApp& app) {
      const auto* e = editor_of(app);
      return e != nullptr && e->tool == tool;
    };
  };
  // These six steps are part of the step count each test asserts at its end; adding or removing
  // one here changes all of those numbers. Order matters: each step relies on the state the one
  // before it waited for.
  return {
      {"the local worker is ready", {},
       [](WorkbenchApp& app) {
         return std::holds_alternative<session::ProbeReady>(app.session().probe_state());
       }},
      {"Sketch on the Front Plane",
       [](WorkbenchApp& app, desktop::WindowPass& pass) { (void)run_command(app, pass, cmd::sketch); },
       [](WorkbenchApp& app) { return editor_of(app) != nullptr && !app.view.fit_pending; }},
      {"the Front view, then Centerline",
       [input](WorkbenchApp& app, desktop::WindowPass& pass) {
         // The step before waited for `fit_pending` to be false, and it is cleared again here, so
         // that no fit is due when the clicks begin. Later clicks are aimed through this camera.
         app.view.camera = kFront;
         app.view.orientation = viewport::ViewOrientation::front;
         app.view.fit_pending = false;
         // The click needs the button's rectangle from the registry. A step acts once, so if the
         // label is not found nothing is clicked and the tool condition runs out of passes.
         testing::click_on(input, "Centerline")(app, pass);
       },
       tool_is(sketch::SketchTool::centerline)},
      {"centerline: first click", click_at(input, 0, 0), [](WorkbenchApp& app) { return !idle(app); }},
      {"centerline: second click", click_at(input, 0, top),
       [](WorkbenchApp& app) {
         // Waiting for the idle state as well as the stored centerline makes sure the second click
         // has ended the centerline, so that the next click on the plane starts something new.
         const auto* e = editor_of(app);
         return e != nullptr && e->sketch.centerline.has_value() && idle(app);
       }},
      {"Line", testing::click_on(input, "Line"), tool_is(sketch::SketchTool::line)},
  };
}

// The count must match exactly, so a click that draws one line too many holds the script up just
// as a missing line does. The centerline is not counted: `lines` takes entities of kind line. The
// first click of a chain adds no line, which is why those steps wait for the tool to leave its
// idle state instead.
std::function<bool(WorkbenchApp&)> lines_are(std::size_t n) {
  return [n](WorkbenchApp& app) { return lines(app) == n; };
}

TEST(TurnedUnderX, TheSteppedShaftByClicksAndTypedValuesRevolvedInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // These outlive the window. The application is gone once `run_script` returns, so the step
    // conditions copy what they see into these variables by reference, and the expectations after
    // the run read them.
    std::string exact_volume;
    std::string volume;
    bool details_show_volume = false;
    const Outcome out = run_script(testing::run_start(), dark, [&](const Input& input) {
      // The centerline runs to 110 mm, 10 mm beyond the shaft's end face at 100 mm.
      std::vector<Step> steps = sketch_with_centerline(input, 110);
      const auto typed = [](std::string x, std::string y) {
        return [x, y](WorkbenchApp& app, desktop::WindowPass&) { type_point(app, x, y); };
      };
      // The half-section from (0, 10) mm: Ø20 × 30, Ø16 × 40 with the groove to Ø14 from 59 to
      // 61 mm, Ø12 × 20, and back along the axis to the first point.
      const std::vector<Step> section{
          {"line: first point", click_at(input, 0, 10), [](WorkbenchApp& app) { return !idle(app); }},
          {"line: Ø20 shoulder", click_at(input, 10, 10), lines_are(1)},
          {"line: Ø20 for 30 mm", click_at(input, 10, 40), lines_are(2)},
          {"line: the step to Ø16", click_at(input, 8, 40), lines_are(3)},
          {"line: typed to the groove", typed("8", "59"), lines_are(4)},
          {"line: typed into the groove", typed("7", "59"), lines_are(5)},
          {"line: typed along the groove", typed("7", "61"), lines_are(6)},
          {"line: typed out of the groove", typed("8", "61"), lines_are(7)},
          {"line: Ø16 to 80 mm", click_at(input, 8, 80), lines_are(8)},
          {"line: the step to Ø12", click_at(input, 6, 80), lines_are(9)},
          {"line: Ø12 for 20 mm", click_at(input, 6, 100), lines_are(10)},
          {"line: the end face", click_at(input, 0, 100), lines_are(11)},
          {"line: closed along the axis", click_at(input, 0, 10),
           [](WorkbenchApp& app) {
             // Eleven lines lead to (0, 100), and the twelfth returns to the first point (0, 10).
             // Besides the count, the tool must be idle again and the profile free of problems,
             // which shows that the loop was taken as closed.
             const auto* e = editor_of(app);
             return lines(app) == 12 && idle(app) && e->profile.problems.empty();
           }},
          // The shoulder's diameter from the centerline: the box opens with 20 and takes the
          // typed diameter, so the point stays where it is.
          {"Smart Dimension", testing::click_on(input, "Smart Dimension"),
           [](WorkbenchApp& app) {
             return editor_of(app)->tool == sketch::SketchTool::smart_dimension;
           }},
          {"dimension: the origin", click_at(input, 0, 0),
           [](WorkbenchApp& app) { return !editor_of(app)->picked_points.empty(); }},
          {"dimension: the shoulder's corner", click_at(input, 10, 10),
           [](WorkbenchApp& app) { return editor_of(app)->pending_dimension.has_value(); }},
          {"dimension: placed below", click_at(input, 5, 4),
           [](WorkbenchApp& app) {
             // The picked corner is at x = 10 mm and the origin lies on the centerline, so the box
             // offers 2 × 10 = 20, the diameter, and not the measured 10.
             const auto& box = editor_of(app)->dimension_box;
             return box && box->field.text == "20";
           }},
          {"dimension: Ø20 typed",
           [input](WorkbenchApp&, desktop::WindowPass&) {
             // Ctrl+A comes first so that the typed text replaces the 20 already in the box;
             // without it the new digits would be added to the old ones.
             input.keys({"ctrl+a"});
             input.type("20");
             input.keys({"Return"});
           },
           [](WorkbenchApp& app) {
             const auto* e = editor_of(app);
             // The box must have closed and exactly one relation must exist before `front()` is
             // read; until then the step keeps polling.
             if (e == nullptr || e->dimension_box || e->sketch.relations.size() != 1) return false;
             const auto* d = std::get_if<sketch::Distance>(&e->sketch.relations.front().kind);
             // The relation stores the distance from the axis, not the diameter: Ø20 is kept as 10
             // mm, or 10,000,000 nm. That it is shown as a diameter is a separate property, so it
             // is checked separately.
             return d != nullptr && d->offset_nm == 10 * kMm &&
                    sketch::is_diameter_dimension(e->sketch, e->sketch.relations.front());
           }},
          {"Exit Sketch", testing::click_on(input, "Exit Sketch"),
           [](WorkbenchApp& app) { return editor_of(app) == nullptr; }},
          {"Revolved Boss/Base opens its panel", testing::click_on(input, "Revolved Boss/Base"),
           [](WorkbenchApp& app) {
             return has_control(app, "Revolve1 (new)") &&
                    has_control(app, "Angle: 360\u00b0 (full turns only)");
           }},
          {"its axis is the centerline", {},
           [](WorkbenchApp& app) {
             // The sketch is closed by now, so the centerline is read from the session's part and
             // not from an editor. Its name is built from the stored id, which keeps the test free
             // of a fixed number. The step has no action and waits for the panel to draw the
             // sentence.
             const auto& axis = app.session().part().content.sketch.centerline;
             return axis && has_control(app, "Axis: " + sketch::centerline_name(axis->id) +
                                                 ", the vertical axis through the origin.");
           }},
          {"Revolve1 made", testing::click_on(input, "OK"),
           [](WorkbenchApp& app) {
             // `std::monostate` means that no command is open. Together with the stored revolve it
             // tells an accepted OK from a panel that merely closed.
             return std::holds_alternative<std::monostate>(app.open_command) &&
                    app.session().part().content.revolve.has_value();
           }},
          {"Revolve1 rebuilt", {},
           [&](WorkbenchApp& app) {
             // The displayed result can belong to an earlier revision while the worker computes.
             // Its revision has to equal the part's before the volumes are copied, or the test
             // could read those of an older state.
             const auto& shown = app.session().displayed();
             if (!shown || !shown->turned || shown->part_revision != app.session().part().revision) {
               return false;
             }
             exact_volume = shown->turned->volume_pi;
             volume = shown->turned->volume;
             return true;
           }},
          {"Isometric",
           [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"ctrl+7"}); },
           [](WorkbenchApp& app) {
             return app.view.orientation == viewport::ViewOrientation::isometric;
           }},
          {"Zoom to Fit", [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"f"}); },
           [](WorkbenchApp& app) { return !app.view.fit_pending; }},
          {"the solid on the screen", {},
           [](WorkbenchApp& app) {
             // The picture has to be a solid image, be marked current and have its raster cached
             // before the script moves on to the frame that is compared with the golden.
             const viewport::Shown& shown = app.view.shown;
             return shown.kind == viewport::ShownKind::solid_image && shown.current &&
                    app.view.raster_cache.has_value();
           }},
          {"a frame later", {}, [](WorkbenchApp&) { return true; }},
          {"the turned solid settled", {},
           [&](WorkbenchApp& app) {
             // This condition holds whatever it finds, so a missing volume text fails the
             // expectation after the run instead of using up the step's passes. It is evaluated
             // once, after the step "a frame later" has let another frame be drawn.
             details_show_volume = has_control(app, "6250\u03c0 mm\u00b3") &&
                                   has_control(app, "19,634.954085 mm\u00b3");
             return true;
           }},
      };
      // The steps run in the order of the vector, so the section has to follow the shared ones,
      // which choose the Line tool.
      steps.insert(steps.end(), section.begin(), section.end());
      return steps;
    });
    // Six shared steps and 28 from the section make 34. A step that runs out of passes closes the
    // window and ends the script, so the count is short and the message names the last step that
    // was done.
    ASSERT_EQ(out.steps_done.size(), 34u) << (out.steps_done.empty() ? "" : out.steps_done.back());
    // The volume is π times the sum of radius² × length: 100 × 30 = 3000 for Ø20, 64 × 40 = 2560
    // for Ø16, less (64 − 49) × 2 = 30 for the groove, and 36 × 20 = 720 for Ø12. That gives
    // 6250π, or about 19,634.954085 mm³.
    EXPECT_EQ(exact_volume, "6250\u03c0 mm\u00b3");
    EXPECT_EQ(volume, "19,634.954085 mm\u00b3");
    EXPECT_TRUE(details_show_volume);
    const std::string theme = dark ? "dark" : "light";
    int compared = 0;
    for (const auto& capture : out.captures) {
      if (capture.after != "the turned solid settled") continue;
      EXPECT_TRUE(viewport::golden::matches_golden_image(
          "turned_shaft_" + theme, kGoldens / ("shaft_" + theme + ".pam"),
          testing::half_viewport_of(capture.frame, capture.viewport)));
      ++compared;
    }
    // Without this count the test would pass with no picture compared at all, for instance if the
    // step were renamed but the filter in the loop were not.
    EXPECT_EQ(compared, 1);
  }
}

TEST(TurnedUnderX, ALineAcrossTheAxisIsRefusedWithItsSentence) {
  std::string notice;
  std::string problem;
  const Outcome out = run_script(testing::run_start(), false, [&](const Input& input) {
    std::vector<Step> steps = sketch_with_centerline(input, 60);
    const std::vector<Step> crossing{
        {"line: from (10, 10)", click_at(input, 10, 10), [](WorkbenchApp& app) { return !idle(app); }},
        {"line: to (10, 40)", click_at(input, 10, 40), lines_are(1)},
        {"line: across the axis to (-6, 40)", click_at(input, -6, 40),
         [&](WorkbenchApp& app) {
           // A refused click leaves the count at one line, the same as before the click, so the
           // count alone cannot show that the click was handled. The notice has to be there too.
           const auto* e = editor_of(app);
           if (e == nullptr || !e->notice || lines(app) != 1) return false;
           notice = *e->notice;
           // The registry holds what was drawn, which can trail the editor's state by a frame. The
           // step goes on polling until the drawn message carries this very notice as its hover
           // text.
           const auto shown = app.registry().find("Sketch message");
           return shown && shown->hover_text == notice;
         }},
        {"the open section is the sketch's problem", {},
         [&](WorkbenchApp& app) {
           const auto* e = editor_of(app);
           if (e == nullptr || e->profile.problems.empty()) return false;
           problem = "Not closed yet: " + e->profile.problems.front().message;
           return true;
         }},
        {"Revolved Boss/Base refuses the open section", testing::click_on(input, "Exit Sketch"),
         [](WorkbenchApp& app) { return editor_of(app) == nullptr; }},
        {"OK is refused with the section's sentence",
         [](WorkbenchApp& app, desktop::WindowPass& pass) {
           (void)run_command(app, pass, cmd::revolved_boss);
           (void)run_command(app, pass, cmd::ok);
         },
         [](WorkbenchApp& app) {
           // The panel must stay open in its revolve form with a refusal, and the part must have
           // gained no revolve. Both commands ran in one pass, so a refusal shows that OK reached
           // the opened panel.
           const auto* base = std::get_if<FeatureEditor>(&app.open_command);
           return base != nullptr && base->revolve && base->refusal.has_value() &&
                  !app.session().part().content.revolve;
         }},
    };
    steps.insert(steps.end(), crossing.begin(), crossing.end());
    return steps;
  });
  ASSERT_EQ(out.steps_done.size(), 12u) << (out.steps_done.empty() ? "" : out.steps_done.back());
  // The line the click would have drawn crosses the axis: refused with the section's sentence,
  // and the sketch keeps its one line.
  EXPECT_TRUE(notice.starts_with("Refused, nothing changed: L")) << notice;
  // The start and the end are checked apart because the line's number stands between them. The x
  // values come from the clicks: the line would run from (10, 40) to (-6, 40), through the axis at
  // x = 0.
  EXPECT_TRUE(notice.ends_with(" crosses the axis: it runs from x = 10 mm to x = -6 mm. Keep the "
                               "whole section on one side of the centerline."))
      << notice;
  EXPECT_TRUE(problem.starts_with("Not closed yet: The section is not one closed loop of lines."))
      << problem;
  // The Sketch panel lists it as it lists every sketch problem.
  bool listed = false;
  for (const auto& capture : out.captures) {
    if (capture.after != "the open section is the sketch's problem") continue;
    listed = std::ranges::any_of(capture.texts, [&](const ui::DrawnText& t) {
      // A drawn text may hold just the beginning of the sentence, so it is tested as a prefix of
      // the problem and not for equality. The empty text is a prefix of everything, and "Not
      // closed yet: " alone has 16 characters; asking for more than 20 makes sure that part of the
      // section's own message was drawn.
      return problem.starts_with(t.text) && !t.text.empty() && t.text.size() > 20;
    });
  }
  EXPECT_TRUE(listed) << problem;
}

// The selected centerline, if any.
std::optional<sketch::EntityId> selected_centerline(const WorkbenchApp& app) {
  // A selected line or point gives none, just as an empty selection does, so callers can compare
  // the result directly with a centerline's id.
  const auto* e = editor_of(app);
  if (e == nullptr || !e->selection || e->selection->kind != sketch::EntityKind::centerline) {
    return std::nullopt;
  }
  return e->selection->id;
}

// The sketch's centerline is tested before its id is read. With nothing selected the left side is
// an empty optional, which equals no id, so the condition stays false.
std::function<bool(WorkbenchApp&)> centerline_selected() {
  return [](WorkbenchApp& app) {
    const auto* e = editor_of(app);
    return e != nullptr && e->sketch.centerline &&
           selected_centerline(app) == e->sketch.centerline->id;
  };
}

TEST(TurnedUnderX, TheCenterlineIsClickedDeletedAndBroughtBackByUndo) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::string listed_row;
    std::string deleted_status;
    const Outcome out = run_script(testing::run_start(), dark, [&](const Input& input) {
      std::vector<Step> steps = sketch_with_centerline(input, 60);
      // The second selecting click is aimed at x = 1.2 mm, which at 5 points per mm is 6 points
      // beside the centerline. A change to the scale of `kFront` changes that distance and can
      // make the click miss.
      const std::vector<Step> deleting{
          {"Select", testing::click_on(input, "Select"),
           [](WorkbenchApp& app) { return editor_of(app)->tool == sketch::SketchTool::select; }},
          {"a click on the centerline selects it", click_at(input, 0, 30), centerline_selected()},
          {"the entity list shows it selected", {},
           [&](WorkbenchApp& app) {
             const std::string row =
                 sketch::centerline_name(editor_of(app)->sketch.centerline->id) + " · centerline";
             const auto control = app.registry().find(row);
             // The row may be listed before it is drawn as selected, so the step waits for the
             // flag. The hover text is copied here because the registry goes away with the
             // application.
             if (!control || !control->selected) return false;
             listed_row = control->hover_text;
             return true;
           }},
          {"Escape clears the selection",
           [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"Escape"}); },
           [](WorkbenchApp& app) {
             // The sketch must still be open: an Escape that left the sketch as well would also
             // leave no selection, but the steps that follow need the editor.
             return editor_of(app) != nullptr && !editor_of(app)->selection;
           }},
          {"a click beside it, within reach, selects it again", click_at(input, 1.2, 45),
           centerline_selected()},
          {"Delete takes it away",
           [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"Delete"}); },
           [&](WorkbenchApp& app) {
             // The selection has to go together with the centerline, since it would otherwise hold
             // the id of an entity no longer in the sketch. The status sentence is copied in the
             // same pass, before Undo can replace it.
             const auto* e = editor_of(app);
             if (e == nullptr || e->sketch.centerline || e->selection) return false;
             deleted_status = app.status_line.text().value_or("");
             return true;
           }},
          {"Undo brings it back",
           [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"ctrl+z"}); },
           [](WorkbenchApp& app) {
             // Checking the upper end, 60 mm or 60,000,000 nm, shows that Undo restored the
             // centerline as it was drawn and not just some centerline.
             const auto* e = editor_of(app);
             return e != nullptr && e->sketch.centerline &&
                    e->sketch.centerline->y1_nm == 60 * kMm;
           }},
      };
      steps.insert(steps.end(), deleting.begin(), deleting.end());
      return steps;
    });
    ASSERT_EQ(out.steps_done.size(), 13u) << (out.steps_done.empty() ? "" : out.steps_done.back());
    EXPECT_TRUE(listed_row.ends_with(" · centerline from (0, 0) mm to (0, 60) mm")) << listed_row;
    EXPECT_TRUE(deleted_status.starts_with("Delete CL")) << deleted_status;
    // The selected centerline in the selection colour, in the window's own theme.
    const std::string theme = dark ? "dark" : "light";
    int compared = 0;
    for (const auto& capture : out.captures) {
      if (capture.after != "the entity list shows it selected") continue;
      EXPECT_TRUE(viewport::golden::matches_golden_image(
          "turned_centerline_selected_" + theme,
          kGoldens / ("centerline_selected_" + theme + ".pam"),
          testing::half_viewport_of(capture.frame, capture.viewport)));
      ++compared;
    }
    EXPECT_EQ(compared, 1);
  }
}

TEST(TurnedUnderX, Revolve1sCenterlineIsNotDeleted) {
  std::string refusal;
  std::optional<ui::ControlRecord> delete_button;
  sketch::PartSketch before;
  bool unchanged = false;
  const Outcome out = run_script(testing::run_start(), false, [&](const Input& input) {
    std::vector<Step> steps = sketch_with_centerline(input, 60);
    // The pin is a rectangle from y = 10 to 40 mm whose closing line lies on the axis, over the
    // centerline. The selecting click therefore goes to y = 52, between the pin's end at 40 and
    // the centerline's end at 60, where no line of the section competes for it.
    const std::vector<Step> revolved{
        {"line: first point", click_at(input, 0, 10), [](WorkbenchApp& app) { return !idle(app); }},
        {"line: the end face", click_at(input, 10, 10), lines_are(1)},
        {"line: the pin", click_at(input, 10, 40), lines_are(2)},
        {"line: the other end face", click_at(input, 0, 40), lines_are(3)},
        {"line: closed along the axis", click_at(input, 0, 10),
         [](WorkbenchApp& app) { return lines(app) == 4 && idle(app); }},
        {"Exit Sketch", testing::click_on(input, "Exit Sketch"),
         [](WorkbenchApp& app) { return editor_of(app) == nullptr; }},
        {"Revolved Boss/Base", testing::click_on(input, "Revolved Boss/Base"),
         [](WorkbenchApp& app) { return has_control(app, "Revolve1 (new)"); }},
        {"Revolve1 made", testing::click_on(input, "OK"),
         [](WorkbenchApp& app) {
           return std::holds_alternative<std::monostate>(app.open_command) &&
                  app.session().part().content.revolve.has_value();
         }},
        {"Edit Sketch", testing::click_on(input, "Edit Sketch"),
         [](WorkbenchApp& app) { return editor_of(app) != nullptr && !app.view.fit_pending; }},
        {"the Front view again",
         [](WorkbenchApp& app, desktop::WindowPass&) {
           // The view has been fitted anew since the first clicks, so the known camera is set
           // again once that fit is over. The condition then confirms that nothing has moved it.
           app.view.camera = kFront;
           app.view.fit_pending = false;
         },
         [](WorkbenchApp& app) { return app.view.camera == kFront; }},
        {"a click on the centerline past the pin selects it", click_at(input, 0, 52),
         centerline_selected()},
        {"Delete is disabled with the refusal as its hover text", {},
         [&](WorkbenchApp& app) {
           // The record is copied because the checks on it come after the window has closed. The
           // step waits for the button to be drawn, whatever its state, so a button that is
           // wrongly enabled is reported by the expectation below and not as a step that never
           // ended.
           delete_button = app.registry().find("Delete");
           refusal = sketch::centerline_name(app.session().part().content.revolve->axis) +
                     " cannot be deleted: Revolve1 turns about it. Make the part an extrusion "
                     "first.";
           // This snapshot has to be taken before the next step presses Delete, as it is what the
           // sketch is compared with afterwards.
           before = editor_of(app)->sketch;
           return delete_button.has_value();
         }},
        {"the Delete key changes nothing",
         [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"Delete"}); },
         [](WorkbenchApp&) { return true; }},
        {"a frame later", {},
         [&](WorkbenchApp& app) {
           const auto* e = editor_of(app);
           // An equal sketch alone would not rule out a deletion that was made and reverted, so
           // the undo list must be empty too: the refused key leaves no entry behind. The step
           // ends either way, and the expectation after the run gives the verdict.
           unchanged = e != nullptr && e->sketch == before && e->undo.empty() &&
                       app.session().part().content.revolve.has_value();
           return true;
         }},
    };
    steps.insert(steps.end(), revolved.begin(), revolved.end());
    return steps;
  });
  // Six shared steps and 14 of this test's own make 20.
  ASSERT_EQ(out.steps_done.size(), 20u) << (out.steps_done.empty() ? "" : out.steps_done.back());
  ASSERT_TRUE(delete_button.has_value());
  EXPECT_FALSE(delete_button->enabled);
  // A compact bar puts the button's name above the sentence.
  EXPECT_TRUE(delete_button->hover_text.ends_with(refusal)) << delete_button->hover_text;
  EXPECT_TRUE(unchanged);
}

}  // namespace
}  // namespace hv::shell
