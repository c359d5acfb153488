// A new user's first part, done only through the real window's controls: clicks at the places the
// accessibility registry gives and keys the X server delivers, on the built worker. Each step's
// viewport is compared with its golden picture, in the light and the dark theme.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "workbench/shell/file_choices.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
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

constexpr std::uint64_t kMm = 1'000'000;
constexpr std::string_view kBrowserStep = "Ctrl+S opens the file browser";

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
  if (!c || !c->enabled) {
    ADD_FAILURE() << "no enabled control \"" << label << "\" to click";
    return false;
  }
  input.click((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
  return true;
}

// A click on the Front Plane at (x, y) mm.
void click_sketch_point(const WorkbenchApp& app, const Input& input, double x_mm, double y_mm) {
  const viewport::ScreenPoint at = viewport::project_front_plane_point(
      app.view.camera, viewport::area_origin(app.view.rect), {x_mm, y_mm});
  input.click(at.x, at.y);
}

const sketch::Entity* rectangle_of(const WorkbenchApp& app) {
  const auto* editor = editor_of(app);
  if (editor == nullptr) return nullptr;
  for (const sketch::Entity& e : editor->sketch.entities) {
    if (std::holds_alternative<sketch::Rectangle>(e.shape)) return &e;
  }
  return nullptr;
}

bool rebuilt_at(const WorkbenchApp& app, std::uint64_t depth_nm) {
  const session::Session& s = app.session();
  const auto& extrusion = s.part().content.extrusion;
  return extrusion && extrusion->depth_nm == depth_nm && !s.pending_job() &&
         s.result_status() == 1 && !std::holds_alternative<sketch::SketchEditor>(app.open_command);
}

// The smallest window the workbench allows: its layout is the tightest, and its pictures the
// smallest to keep.
desktop::WindowSettings smallest_window() {
  desktop::WindowSettings settings = workbench_window_settings();
  settings.width = settings.min_width;
  settings.height = settings.min_height;
  return settings;
}

StartOptions worker_start() {
  return StartOptions("1-1", LocalWorkerSettings{HV_WORKER, std::chrono::seconds(30)});
}

// The viewport's pixels of a captured frame.
viewport::golden::PamImage viewport_of(const desktop::FrameImage& frame, const ui::Rect& r) {
  viewport::golden::PamImage out;
  const auto x0 = static_cast<std::size_t>(r.x0);
  const auto y0 = static_cast<std::size_t>(r.y0);
  out.width = static_cast<std::uint64_t>(r.x1 - r.x0);
  out.height = static_cast<std::uint64_t>(r.y1 - r.y0);
  out.rgba.reserve(out.width * out.height * 4);
  for (std::size_t y = y0; y < y0 + out.height; ++y) {
    const std::size_t from = (y * static_cast<std::size_t>(frame.width) + x0) * 4;
    out.rgba.insert(out.rgba.end(), frame.rgba.begin() + static_cast<std::ptrdiff_t>(from),
                    frame.rgba.begin() + static_cast<std::ptrdiff_t>(from + out.width * 4));
  }
  return out;
}

TEST(NewUserJourney, APartFromTheFirstClickToItsReopeningFromRecent) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::testing::ScratchFolder scratch{"hv-journey-"};
    const std::string saved = (fs::path(scratch.path) / "block.hvpart").string();
    const Outcome out = run_script(worker_start(), dark, [&](const Input& input) {
      const auto press = [input](std::vector<std::string> names) {
        return [input, names](WorkbenchApp&, desktop::WindowPass&) { input.keys(names); };
      };
      return std::vector<Step>{
          {"the empty part", {},
           [](WorkbenchApp& app) {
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
             const auto* editor = editor_of(app);
             return editor != nullptr && editor->tool == sketch::SketchTool::rectangle &&
                    !app.view.fit_pending;
           }},
          {"the first corner clicked at the origin",
           [input](WorkbenchApp& app, desktop::WindowPass&) { click_sketch_point(app, input, 0, 0); },
           [](WorkbenchApp& app) {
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
             input.keys({"ctrl+a"});
             input.type("15");
             input.keys({"Return"});
           },
           [](WorkbenchApp& app) { return rebuilt_at(app, 15 * kMm) && !app.view.fit_pending; }},
          {std::string(kBrowserStep), press({"ctrl+s"}),
           [](WorkbenchApp& app) {
             return app.path_window.has_value() && !app.path_window->focus_request;
           }},
          {"a typed name without its extension is saved as a part file",
           [input, &saved](WorkbenchApp&, desktop::WindowPass&) {
             input.keys({"ctrl+a"});
             input.type(saved.substr(0, saved.size() - std::string_view(".hvpart").size()));
             input.keys({"Return"});
           },
           [&](WorkbenchApp& app) {
             return !app.path_window && app.file_ui.file && app.file_ui.file->path == saved &&
                    !app.file_ui.in_flight();
           }},
          {"Ctrl+W closes it", press({"ctrl+w"}),
           [](WorkbenchApp& app) {
             return !app.file_ui.file && app.session().part().content.sketch.entities.empty();
           }},
          {"File opens the menu",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "File");
           },
           [](WorkbenchApp& app) {
             return app.pop_up.has_value() && control(app, "block.hvpart", ui::ControlKind::button);
           }},
          {"its Recent entry reopens the part, rebuilt",
           [input](WorkbenchApp& app, desktop::WindowPass&) {
             (void)click_control(app, input, "block.hvpart");
           },
           [&](WorkbenchApp& app) {
             return app.file_ui.file && app.file_ui.file->path == saved &&
                    rebuilt_at(app, 15 * kMm) && !app.view.fit_pending;
           }},
      };
    }, {}, smallest_window());
    ASSERT_EQ(out.steps_done.size(), 16u) << "stopped after: "
                                          << (out.steps_done.empty() ? "" : out.steps_done.back());
    EXPECT_TRUE(fs::exists(saved));
    ASSERT_EQ(out.captures.size(), out.steps_done.size());
    // The viewport after each step that changes what it shows.
    const struct {
      std::size_t step;
      const char* scene;
    } shots[] = {{4, "journey_rectangle"}, {10, "journey_edited"}, {15, "journey_reopened"}};
    for (const auto& shot : shots) {
      const Outcome::Capture& capture = out.captures[shot.step];
      SCOPED_TRACE(capture.after);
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
        EXPECT_EQ(ui::testing::low_contrast_texts(pam_of(capture.frame), capture.texts),
                  std::vector<std::string>{});
      }
      EXPECT_EQ(ui::testing::clipped_texts(capture.texts), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace hv::shell
