/*
 * Checks the workbench's layout, selection and paint counts by running whole passes of the
 * application and reading back the regions it registers for accessibility. Most tests use a
 * headless window: they set public state, run a pass and compare rectangles or counters. The last
 * one runs the same application in a real window and expects the same first frame as the headless
 * test.
 */
#include "workbench/shell/workbench_app.hpp"

#include "workbench/collaboration/review_area.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <imgui.h>
#include <map>
#include <string>

#include "platform/desktop/window.hpp"

namespace hv::shell {
namespace {

// The smallest start record the tests need. The worker program does not have to exist on the test
// machine, since the application puts an unavailable worker in its place when the start fails.
StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

// Collects the frame's regions by label. A label registered twice fails the test and keeps its
// first rectangle, so a duplicate cannot hide behind the map.
std::map<std::string, ui::Rect> regions(const ui::AccessibilityRegistry& registry) {
  std::map<std::string, ui::Rect> out;
  for (const auto& c : registry.controls()) {
    if (c.kind != ui::ControlKind::region) continue;  // controls, and the pop-ups' titles
    EXPECT_TRUE(out.emplace(c.label, c.rect).second) << "twice: " << c.label;
  }
  return out;
}

// Rectangles are left, top, right and bottom edges, not sizes: the viewport {232, 100, 1280, 692}
// is 1048 wide and 592 high. The table is compared as a whole, so a new or renamed region in the
// plain first frame has to be added here.
const std::map<std::string, ui::Rect> kFirstFrame = {
    {"Title bar", {0, 0, 1280, 34}},
    {"Document", {420, 0, 860, 34}},
    {"Search and help", {950, 0, 1280, 34}},
    {"Command tabs", {0, 34, 1280, 60}},
    {"Command bar", {0, 60, 1280, 100}},
    {"Feature tree panel", {0, 100, 232, 424}},
    {"Selection details", {0, 424, 232, 692}},
    {"Viewport", {232, 100, 1280, 692}},
    {"3D viewport", {232, 100, 1280, 692}},
    {"View tools", {898, 110, 1268, 136}},
    {"Status bar", {0, 692, 1066, 720}},
    {"Units and diagnostics", {1066, 692, 1280, 720}},
};

TEST(WorkbenchApp, FirstFrameRegionsHeadless) {
  desktop::HeadlessWindow window;
  WorkbenchApp app(plain_start());
  window.run_pass(app);
  EXPECT_EQ(regions(app.registry()), kFirstFrame);
  EXPECT_EQ(app.painted_frames(), 1u);
  EXPECT_EQ(app.logic_passes(), 1u);
  EXPECT_EQ(app.last_content_rect(), (ui::Rect{0, 0, 1280, 720}));
}

// Each case gets a fresh window and application, so no state carries over. The toggles are listed
// as project panel, parts library, diagnostics drawer and keyboard help. The status band is 28
// high in both sizes: panels end at 692 in a window 720 high and at 612 in one 640 high.
TEST(WorkbenchApp, PanelStatesTable) {
  struct Case {
    const char* name;
    int width;
    int height;
    PanelToggles panels;
    OpenCommand command;
    std::map<std::string, ui::Rect> expected;  // a subset of the frame's regions
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"drawer open", 1280, 720, {false, false, true, false}, OpenCommand::none,
       {{"Event log", {232, 460, 860, 692}},
        {"Workers and demo", {860, 460, 1280, 692}},
        {"Viewport", {232, 100, 1280, 460}}},
       {"Part details"}},
      {"drawer at the minimum size", 1024, 640, {false, false, true, false}, OpenCommand::none,
       {{"Event log", {232, 408, 648, 612}}, {"Workers and demo", {648, 408, 1024, 612}}}, {}},
      {"library without the drawer", 1280, 720, {false, true, false, false}, OpenCommand::none,
       {{"Parts Library panel", {0, 100, 232, 692}}, {"Part details", {232, 460, 1280, 692}}},
       {"Feature tree panel", "Selection details", "Event log"}},
      {"library with the drawer", 1280, 720, {false, true, true, false}, OpenCommand::none,
       {{"Parts Library panel", {0, 100, 232, 692}}, {"Event log", {232, 460, 860, 692}}},
       {"Part details"}},
      {"project panel", 1280, 720, {true, false, false, false}, OpenCommand::none,
       {{"Project panel", {0, 100, 232, 692}}, {"Project review area", {232, 100, 1280, 692}}},
       {"Viewport", "View tools", "Feature tree panel"}},
      {"an editor hides the project panel", 1280, 720, {true, false, false, false},
       OpenCommand::sketch_editor,
       {{"Sketch properties panel", {0, 100, 232, 600}},
        {"Selection details", {0, 600, 232, 692}},
        {"Viewport", {232, 100, 1280, 692}}},
       {"Project panel", "Project review area"}},
      {"depth entry", 1280, 720, {}, OpenCommand::depth_entry,
       {{"Boss-Extrude1 properties panel", {0, 100, 232, 600}}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::HeadlessWindow window(c.width, c.height);
    WorkbenchApp app(plain_start());
    app.panels = c.panels;
    // The editor is placed straight into the state, without running the command that opens it,
    // because only the layout for an open editor is under test.
    if (c.command == OpenCommand::sketch_editor) app.open_command = sketch::SketchEditor{};
    if (c.command == OpenCommand::depth_entry) app.open_command = FeatureEditor{};
    window.run_pass(app);
    const auto got = regions(app.registry());
    for (const auto& [label, rect] : c.expected) {
      SCOPED_TRACE(label);
      // Guards the at() below, which throws for a missing label. A failure here ends the whole
      // test, so the cases after it do not run.
      ASSERT_TRUE(got.contains(label));
      EXPECT_EQ(got.at(label), rect);
    }
    for (const auto& label : c.absent) EXPECT_FALSE(got.contains(label)) << label;
  }
}

TEST(WorkbenchApp, ProjectPanelSelectionBecomesTheReviewSelection) {
  desktop::HeadlessWindow window;
  WorkbenchApp app(plain_start());
  app.project_screen.selected = collaboration::row_keys::Revision{"r1"};
  window.run_pass(app);  // the panel is closed: its selection is not the review's
  EXPECT_EQ(app.collab().selection,
            collaboration::ReviewSelection(collaboration::selections::Nothing{}));
  // Only the toggle changes between the two passes, so the new review selection can come from
  // nothing else.
  app.panels.project_panel = true;
  window.run_pass(app);
  EXPECT_EQ(app.collab().selection,
            collaboration::ReviewSelection(collaboration::selections::Restore{"r1"}));
}

TEST(WorkbenchApp, ReviewAreaFillsItsRegion) {
  desktop::HeadlessWindow window;
  WorkbenchApp app(plain_start());
  app.panels.project_panel = true;
  // Set by hand, so the refusal is on screen without a project or a request that fails.
  app.collab().last_error = collaboration::errors::Ticket{};
  window.run_pass(app);
  const auto region = app.registry().find("Project review area");
  const auto heading = app.registry().find("Refused");
  ASSERT_TRUE(region.has_value());
  ASSERT_TRUE(heading.has_value());
  EXPECT_GE(heading->rect.x0, region->rect.x0);
  EXPECT_GE(heading->rect.y0, region->rect.y0);
  EXPECT_LE(heading->rect.y1, region->rect.y1);
  // Its Dismiss removes the refusal.
  const auto dismiss = app.registry().find("Dismiss");
  ASSERT_TRUE(dismiss.has_value());
  // Plays one click over four passes: the pointer arrives with the button up, the button goes down
  // on pass 1, comes up on pass 2, and the last pass shows the result. ImGui needs press and
  // release in separate frames to see a click.
  for (int i = 0; i < 4; ++i) {
    window.set_pointer((dismiss->rect.x0 + dismiss->rect.x1) / 2,
                       (dismiss->rect.y0 + dismiss->rect.y1) / 2);
    window.set_mouse_button(0, i == 1);
    window.advance_time(1.0 / 60);
    window.run_pass(app);
  }
  EXPECT_FALSE(app.collab().last_error.has_value());
  // Dismissing takes away the refusal, not the review area around it.
  EXPECT_TRUE(app.registry().find(std::string(collaboration::kReviewAreaTitle)).has_value());
}

// Passes 1 and 4 are visible and 2 and 3 hidden, so four logic passes give two painted frames. The
// handle is copied into the start record, yet the test's own copy reads 2 as well, which shows
// that the copies share one count.
TEST(WorkbenchApp, HiddenPassesPaintNothing) {
  desktop::HeadlessWindow window;
  SmokeHandle handle(std::chrono::seconds(30));
  auto start = plain_start();
  start.smoke = handle;
  WorkbenchApp app(std::move(start));
  window.run_pass(app);
  window.run_pass(app, /*hidden=*/true);
  window.run_pass(app, /*hidden=*/true);
  window.run_pass(app);
  EXPECT_EQ(app.logic_passes(), 4u);
  EXPECT_EQ(app.painted_frames(), 2u);
  EXPECT_EQ(handle.painted_frames(), 2u);
}

TEST(WorkbenchApp, ViewportFocusRingStaysInsideTheViewport) {
  desktop::HeadlessWindow window;
  WorkbenchApp app(plain_start());
  app.viewport_focused = true;
  window.run_pass(app);  // the first frame records the viewport's rectangle
  window.run_pass(app);
  const ImDrawList* foreground = ImGui::GetForegroundDrawList();
  // Without this check an empty draw list would pass: min_x would stay at 1e9 and max_y at -1e9,
  // and both comparisons below would hold with no ring drawn.
  ASSERT_GT(foreground->VtxBuffer.Size, 0);
  float min_x = 1e9f;
  float max_y = -1e9f;
  for (const auto& v : foreground->VtxBuffer) {
    min_x = std::min(min_x, v.pos.x);
    max_y = std::max(max_y, v.pos.y);
  }
  // The limits leave 0.6 of a pixel beyond the viewport's left and bottom edges, so a vertex at
  // 231.5 passes and one at 231 fails.
  EXPECT_GT(min_x, 231.4f);  // the left column ends at 232
  EXPECT_LT(max_y, 692.6f);  // the status band starts at 692
}

// Spells the values out instead of using the constants, so a change to a title, class name or size
// has to be made here too.
TEST(WorkbenchApp, WindowSettings) {
  const auto s = workbench_window_settings();
  EXPECT_EQ(s.title, "Halvermoss workbench");
  EXPECT_EQ(s.class_name, "halvermoss-workbench");
  EXPECT_EQ(s.app_name, "Halvermoss");
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  EXPECT_EQ(s.min_width, 1024);
  EXPECT_EQ(s.min_height, 640);
  EXPECT_EQ(s.clear_colour, (std::array<std::uint8_t, 4>{8, 8, 8, 180}));
}

// The same application in the real window: it closes itself after its first frame.
class FirstFrameProbe : public desktop::WindowApp {
 public:
  // Keeps a reference to the caller's registry, which must therefore outlive the window.
  explicit FirstFrameProbe(ui::AccessibilityRegistry& out) : out_(out), app_(plain_start()) {}
  void logic_pass(desktop::WindowPass& pass) override { app_.logic_pass(pass); }
  void frame_pass(desktop::WindowPass& pass) override {
    app_.frame_pass(pass);
    // Copied out during the frame, because the application and its registry belong to this probe
    // and go away with it.
    out_ = app_.registry();
    pass.close = true;
  }

 private:
  ui::AccessibilityRegistry& out_;
  WorkbenchApp app_;
};

TEST(WorkbenchWindow, FirstFrameRegionsUnderX) {
  // A missing display fails the test instead of skipping it, and the message says how to run it.
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests through scripts/xvfb";
  ui::AccessibilityRegistry got;
  const auto ran = desktop::run_window(workbench_window_settings(), [&got] {
    return std::make_unique<FirstFrameProbe>(got);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_EQ(regions(got), kFirstFrame);
}

}  // namespace
}  // namespace hv::shell
