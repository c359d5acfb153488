// The link drawn with the arc and slot tools in the real window on a private Xvfb display: the
// pointer's clicks delivered by the X server (xdotool) and typed values through the entry
// fields, its tangency shown, then exited and extruded 5 mm on the real local worker. Goldens of
// the viewport with the sketch and with the solid, in both themes; the details show the exact
// area 740 + 75π mm².
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/smoke_steps.hpp"
#include "workbench/shell/testing/run_harness.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
#include "workbench/shell/testing/window_pictures.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/picking.hpp"

namespace hv::shell {
namespace {

using namespace testing;  // the window script and its pictures

const std::filesystem::path kGoldens = HV_SHELL_TESTDATA "/arcs";

// Zero also when no sketch is open, so a step that waits for a count simply finds it unmet. The
// typed bore is not counted among the curves: two arcs and the slot make the 3 that the slot's
// last step waits for.
std::size_t curves(const WorkbenchApp& app) {
  const auto* e = editor_of(app);
  return e == nullptr ? 0 : e->sketch.curves.size();
}
template <typename Pending>
bool pending_is(const WorkbenchApp& app) {
  const auto* e = editor_of(app);
  return e != nullptr && std::holds_alternative<Pending>(e->pending);
}
// Counts the points picked so far by a tool that needs several; any other pending state, or no
// open sketch, counts as 0.
std::size_t pending_points(const WorkbenchApp& app) {
  const auto* e = editor_of(app);
  const auto* p = e != nullptr ? std::get_if<sketch::pending::CurvePoints>(&e->pending) : nullptr;
  return p == nullptr ? 0 : p->at.size();
}

// The typed values, as Enter in the last of the fields takes them.
void type_fields(WorkbenchApp& app, std::vector<std::pair<std::size_t, std::string>> fields) {
  // All the texts go in before the single commit, which names the last field, so the values are
  // taken together. At least one field must be given, because fields.back() on an empty list is
  // undefined.
  sketch::SketchEditor* e = editor_of(app);
  if (e == nullptr) return;
  for (auto& [field, text] : fields) e->fields[field].text = std::move(text);
  (void)sketch::commit_typed_entry(*e, fields.back().first);
}

// The result of run_command is dropped: whether the command worked is judged by the step's own
// condition.
std::function<void(WorkbenchApp&, desktop::WindowPass&)> command(CommandId id) {
  return [id](WorkbenchApp& app, desktop::WindowPass& pass) { (void)run_command(app, pass, id); };
}

// Looks straight at the Front Plane, centred on the middle of the link at x = 20. link_of()
// projects with this camera, so the view must be at exactly this setting when a compared frame is
// kept.
const viewport::Camera kFront{0, 0, viewport::Vec3{20, 0, 0}, 12};

// The link's part of the viewport, (−13, −13) to (53, 13) mm, every second pixel of every second
// row: the 2-point strokes and the solid's edges all show, at a quarter of the bytes.
viewport::golden::PamImage link_of(const desktop::FrameImage& frame, ui::Rect viewport) {
  // The outline spans x from −10 to 50 and y from −10 to 10, so the cut leaves 3 mm all round.
  // Screen y grows downwards, so the top left corner is the one with y = +13. At 12 points per mm
  // the cut covers 792 by 312 points.
  const viewport::ScreenPoint origin = viewport::area_origin(viewport);
  const viewport::ScreenPoint a = viewport::project_front_plane_point(kFront, origin, {-13, 13});
  const viewport::ScreenPoint b = viewport::project_front_plane_point(kFront, origin, {53, -13});
  return half_viewport_of(frame, {a.x, a.y, b.x, b.y});
}

// The outline is two 40 mm lines joined by half circles of radius 10: 40 × 20 + 100π. The 8 mm
// bore takes away 16π, and the slot, 10 mm between centres and 6 mm wide, takes away 60 + 9π,
// which leaves 740 + 75π.
TEST(ArcsUnderX, TheLinkByClicksAndTypedValuesExtrudedInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ui::Rect viewport_rect{};
    std::string area;
    bool details_show_area = false;
    const Outcome out = run_script(testing::run_start(), dark, [&](const Input& input) {
      // A click at the point (x, y) mm of the Front Plane.
      const auto at = [input](double x, double y) {
        // The point is worked out when the step runs, from the camera and viewport of that moment.
        // The captures are copies, because the steps are returned and run after this lambda's call
        // has ended.
        return [input, x, y](WorkbenchApp& app, desktop::WindowPass&) {
          const viewport::ScreenPoint p = viewport::project_front_plane_point(
              app.view.camera, viewport::area_origin(app.view.rect), {x, y});
          input.click(p.x, p.y);
        };
      };
      return std::vector<Step>{
          {"the local worker is ready", {},
           [](const WorkbenchApp& app) {
             return std::holds_alternative<session::ProbeReady>(app.session().probe_state());
           }},
          {"Sketch on the Front Plane", command(cmd::sketch),
           [](const WorkbenchApp& app) { return editor_of(app) != nullptr && !app.view.fit_pending; }},
          {"the Front view at 12 points per mm",
           [](WorkbenchApp& app, desktop::WindowPass& pass) {
             // Set by hand with the pending fit cancelled, since a fit would move the camera away
             // from the picture's setting.
             app.view.camera = kFront;
             app.view.orientation = viewport::ViewOrientation::front;
             app.view.fit_pending = false;
             (void)run_command(app, pass, cmd::line);
             focus_widget(app, pass, ui::kViewportWidgetId);
           },
           [](const WorkbenchApp& app) { return app.viewport_focused && idle(app); }},
          {"line: first click", at(0, 10), [](const WorkbenchApp& app) { return !idle(app); }},
          {"line: second click", at(40, 10), [](const WorkbenchApp& app) { return lines(app) == 1; }},
          {"Esc ends the chain", [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"Escape"}); },
           idle},
          {"Tangent Arc", command(cmd::tangent_arc),
           [](const WorkbenchApp& app) {
             return editor_of(app)->tool == sketch::SketchTool::tangent_arc;
           }},
          {"tangent arc: the line's free end", at(40, 10), pending_is<sketch::pending::TangentStart>},
          {"tangent arc: its end", at(40, -10), [](const WorkbenchApp& app) { return curves(app) == 1; }},
          {"Line", command(cmd::line),
           [](const WorkbenchApp& app) { return editor_of(app)->tool == sketch::SketchTool::line; }},
          {"line: from the arc's end", at(40, -10), [](const WorkbenchApp& app) { return !idle(app); }},
          {"line: typed to (0, -10)",
           [](WorkbenchApp& app, desktop::WindowPass&) {
             // The fields take positions on the plane and not offsets: from (40, −10) this draws
             // the 40 mm line back to x = 0.
             type_fields(app, {{sketch::kFieldX, "0"}, {sketch::kFieldY, "-10"}});
           },
           [](const WorkbenchApp& app) { return lines(app) == 2; }},
          {"Esc again", [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"Escape"}); }, idle},
          {"Tangent Arc again", command(cmd::tangent_arc),
           [](const WorkbenchApp& app) {
             return editor_of(app)->tool == sketch::SketchTool::tangent_arc;
           }},
          {"tangent arc: the second line's free end", at(0, -10),
           pending_is<sketch::pending::TangentStart>},
          {"tangent arc: closing on the first point", at(0, 10),
           [](const WorkbenchApp& app) { return curves(app) == 2; }},
          {"the bore typed",
           [](WorkbenchApp& app, desktop::WindowPass& pass) {
             (void)run_command(app, pass, cmd::circle);
             // The first two fields are the centre and the third the diameter, so the bore is
             // concentric with the left-hand arc.
             type_fields(app, {{sketch::kFieldX, "0"}, {sketch::kFieldY, "0"},
                               {sketch::kFieldDiameter, "8"}});
             (void)run_command(app, pass, cmd::straight_slot);
           },
           [](const WorkbenchApp& app) {
             return editor_of(app)->tool == sketch::SketchTool::straight_slot;
           }},
          {"slot: first centre", at(15, 0), [](const WorkbenchApp& app) { return pending_points(app) == 1; }},
          {"slot: second centre", at(25, 0), [](const WorkbenchApp& app) { return pending_points(app) == 2; }},
          {"slot: width typed",
           [](WorkbenchApp& app, desktop::WindowPass&) {
             type_fields(app, {{sketch::kFieldWidth, "6"}});
           },
           [](const WorkbenchApp& app) { return curves(app) == 3; }},
          {"the pointer rests beside the link", at(20, 16),
           [&](const WorkbenchApp& app) {
             // Kept for cutting the frames once the run is over. The pointer's place, y = 16 mm,
             // lies above the cut's edge at 13, so what is drawn right at the pointer falls
             // outside the picture.
             viewport_rect = app.view.rect;
             return app.view.hover.has_value();
           }},
          {"extruded 5 mm",
           [](WorkbenchApp& app, desktop::WindowPass& pass) {
             AppSmokeHost host(app, pass);
             host.run_command(cmd::exit_sketch);
             host.run_command(cmd::extruded_boss);
             if (std::string* depth = host.open_depth_text()) *depth = "5";
             host.run_command(cmd::ok);
             // Put back after the commands, because link_of() cuts with kFront whatever the view
             // shows.
             app.view.camera = kFront;
             app.view.orientation = viewport::ViewOrientation::front;
             app.view.fit_pending = false;
           },
           [&](const WorkbenchApp& app) {
             const auto& shown = app.session().displayed();
             // A result for an older revision is not enough: the step waits until the exact result
             // belongs to the part as it is now.
             if (!shown || !shown->exact || shown->part_revision != app.session().part().revision) {
               return false;
             }
             area = shown->exact->area;
             return true;
           }},
          {"the solid on the screen", {},
           [](const WorkbenchApp& app) {
             const viewport::Shown& shown = app.view.shown;
             return shown.kind == viewport::ShownKind::solid_image && shown.current &&
                    app.view.raster_cache.has_value();
           }},
          {"a frame later", {}, [](const WorkbenchApp&) { return true; }},
          {"another frame", {}, [](const WorkbenchApp&) { return true; }},
          {"the solid settled", {},
           [&](const WorkbenchApp& app) {
             // Records what was found and lets the step end either way, so a missing area shows up
             // as a failed expectation below and not as a script that stops here.
             details_show_area = app.registry().find("740 + 75π mm²").has_value();
             return true;
           }},
      };
    });
    // All 26 steps must have ended; with a shorter list the message names the last step that did
    // end.
    ASSERT_EQ(out.steps_done.size(), 26u) << (out.steps_done.empty() ? "" : out.steps_done.back());
    EXPECT_EQ(area, "740 + 75π mm²");
    EXPECT_TRUE(details_show_area);
    const std::string theme = dark ? "dark" : "light";
    // The step after which each golden's frame was kept, and the golden's name.
    const std::vector<std::pair<std::string, std::string>> goldens = {
        {"the pointer rests beside the link", "link_sketch_" + theme},
        {"the solid settled", "link_solid_" + theme},
    };
    for (const auto& capture : out.captures) {
      for (const auto& [after, name] : goldens) {
        // Frames kept after other steps have no golden and are passed over.
        if (capture.after != after) continue;
        EXPECT_TRUE(viewport::golden::matches_golden_image(
            "arcs_" + name, kGoldens / (name + ".pam"), link_of(capture.frame, viewport_rect)));
      }
    }
  }
}

}  // namespace
}  // namespace hv::shell
