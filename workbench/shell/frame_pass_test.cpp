/*
 * Drives the application's frames in a headless window and checks what the keys, the Escape chain,
 * pop-ups, viewport and focus requests leave behind. Most tests put the application straight into
 * a state, run one or more passes, then read its fields or the accessibility registry that the
 * drawing filled. Where a whole pass would blur the result, small probe applications run just a
 * part of it, or a test calls the function under test directly. Table-driven tests mostly build a
 * fresh Fixture per row, so no row inherits another's state; a pass must come between a state
 * change and a look at the registry.
 */
#include "workbench/shell/frame_pass.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/session/testing/remote_request.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/testing/sketches.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/testing/window_input.hpp"
#include "workbench/ui/units.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/picking.hpp"

namespace hv::shell {
namespace {

// One millimetre in the integer lengths of the sketch and the part, so 40 * kMm is 40 mm. It is
// unsigned; signed distances and positions such as the 30 mm relation cast it before multiplying.
constexpr std::uint64_t kMm = 1'000'000;
// The request that Escape leaves behind: the viewport's widget with all five tries still to spend.
const FocusRequest kViewportFocus{ui::kViewportWidgetId, 5, std::nullopt};

// The options for tests that don't depend on a worker's reply; the test about local jobs builds
// its own with a worker path per row.
StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

// Keeps the order of the registry's records, which lets a test compare the drawing order of the
// regions and not just their presence.
std::vector<std::string> region_labels(const ui::AccessibilityRegistry& registry) {
  std::vector<std::string> out;
  for (const auto& c : registry.controls()) {
    if (c.kind == ui::ControlKind::region) out.push_back(c.label);
  }
  return out;
}

// The record of a pop-up's title: a label (the title bar's File button has the same name).
std::optional<ui::ControlRecord> title_label(const ui::AccessibilityRegistry& registry,
                                             std::string_view label) {
  for (const auto& c : registry.controls()) {
    if (c.kind == ui::ControlKind::label && c.label == label) return c;
  }
  return std::nullopt;
}

// Looks through controls of whatever kind, so an absence check also fails when a button or a label
// bears the text.
bool has_label(const ui::AccessibilityRegistry& registry, std::string_view label) {
  return registry.find(label).has_value();
}

// The window and the application, with keys pressed for one frame.
struct Fixture {
  // Members are built in this order and destroyed in reverse: the window exists before the
  // application is made and outlives it.
  desktop::HeadlessWindow window;
  WorkbenchApp app{plain_start()};
  desktop::WindowPass last;

  Fixture() { pass(); }  // the first frame lays the regions out

  // Moves the clock on by 16 ms, about one frame at 60 Hz, before the pass. The result is kept in
  // last as well, for tests that later call a function needing a WindowPass outside a frame.
  desktop::WindowPass pass() {
    window.advance_time(0.016);
    last = window.run_pass(app);
    return last;
  }

  // Presses the keys (key indices) with the modifiers for one frame, then lets them go.
  void press(std::vector<int> keys, bool ctrl = false, bool shift = false) {
    // Runs two passes: one with the keys down and one after their release. The second lets the
    // same key count as a new press next time, and it means that checks after a press see the
    // state one frame later than the key's own. The modifiers are written straight into ImGui's
    // input state and cleared again, so they don't leak into the next press.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    for (const int k : keys) window.set_key_index(k, true);
    pass();
    for (const int k : keys) window.set_key_index(k, false);
    io.KeyCtrl = false;
    io.KeyShift = false;
    pass();
  }
  void press_char(char c, bool ctrl = false, bool shift = false) {
    press({desktop::char_key_index(c)}, ctrl, shift);
  }
  void press_key(ImGuiKey key) { press({ImGui::GetKeyIndex(key)}); }

  session::Session& s() { return app.session(); }
  // Throws std::bad_variant_access when the open command is not the sketch editor, which is why
  // checks that could meet a closed editor assert the open command first.
  sketch::SketchEditor& editor() { return std::get<sketch::SketchEditor>(app.open_command); }
  // Puts the editor in place directly, without running a command, on the part's sketch as it is at
  // this moment. A test that needs content in the sketch therefore edits the part first and opens
  // the editor afterwards.
  void open_sketch() {
    app.open_command = sketch::open_sketch_editor(
        s().part().content.sketch, s().part().entity_number_floor, sketch::SketchTool::select);
  }
  // The 40 × 20 mm rectangle extruded 10 mm.
  void make_box() {
    // An ASSERT in a helper returns from the helper alone; the calling test goes on after a
    // failure here.
    ASSERT_TRUE(s().edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
    ASSERT_TRUE(
        s().edit(session::edits::TypedDimension{sketch::PartDimension::depth, "10"}).has_value());
  }
};

using testing::two_points_and_a_line;

// Sets the panels and the open command by hand, draws one frame and compares the regions. The
// Selection details rectangle at the end is checked for its place as well.
TEST(FramePass, RegionsInOrderForEachState) {
  struct Case {
    const char* name;
    // The first three flags are the project panel, the parts library and the diagnostics drawer,
    // in that order.
    PanelToggles panels;
    OpenCommand command;
    std::vector<std::string> expected;  // in drawing order, among the frame's regions
    std::vector<std::string> absent;
    bool revolve = false;  // the feature entry is Revolve1's
  };
  // The rows show which state wins. The project panel takes the viewport's place while no command
  // is open, but gives way to an open sketch editor although its flag stays on; the drawer takes
  // the place of Part details in the library.
  const Case cases[] = {
      {"project panel", {true, false, false, false}, OpenCommand::none,
       {"Project panel", "Project review area"}, {"Viewport", "3D viewport", "View tools"}},
      {"project panel under the sketch editor", {true, false, false, false},
       OpenCommand::sketch_editor,
       {"Sketch properties panel", "Selection details", "Viewport", "View tools"},
       {"Project panel", "Project review area"}},
      {"library with the drawer", {false, true, true, false}, OpenCommand::none,
       {"Parts Library panel", "Workers and demo", "Event log"}, {"Part details"}},
      {"library without the drawer", {false, true, false, false}, OpenCommand::none,
       {"Parts Library panel", "Part details"}, {"Event log", "Workers and demo"}},
      {"depth entry", {}, OpenCommand::depth_entry, {"Boss-Extrude1 properties panel"}, {}},
      {"revolve entry", {}, OpenCommand::depth_entry, {"Revolve1 properties panel"},
       {"Boss-Extrude1 properties panel"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.app.panels = c.panels;
    if (c.command == OpenCommand::sketch_editor) f.open_sketch();
    if (c.command == OpenCommand::depth_entry) {
      // One type serves both feature entries: left as built it gives the Boss-Extrude1 panel, and
      // the revolve flag turns it into Revolve1's.
      FeatureEditor entry{};
      entry.revolve = c.revolve;
      f.app.open_command = entry;
    }
    f.pass();
    const auto labels = region_labels(f.app.registry());
    std::vector<std::string> seen;
    for (const auto& label : labels) {
      // Regions the row doesn't name are skipped, so an extra one doesn't upset the comparison;
      // one that must not be there has to be listed in absent. A named region drawn twice appears
      // twice in seen and fails the row.
      if (std::find(c.expected.begin(), c.expected.end(), label) != c.expected.end()) {
        seen.push_back(label);
      }
    }
    EXPECT_EQ(seen, c.expected);
    for (const auto& label : c.absent) EXPECT_FALSE(has_label(f.app.registry(), label)) << label;
  }
  // The selection details under an editor.
  Fixture f;
  f.open_sketch();
  f.pass();
  // 232 wide and 92 high at the lower left: its right edge, 232, is where the centre area of the
  // value-entry test begins, and both end at 692.
  EXPECT_EQ(f.app.registry().find("Selection details")->rect, (ui::Rect{0, 600, 232, 692}));
}

// Each row presses real keys through whole passes, so the shortcut table, the focus rules and the
// actions are tested together. A row's setup runs after the common edits and undos, and its keys
// come before its check, although a check may press more keys.
TEST(FramePass, ShortcutKeys) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> setup;
    std::function<void(Fixture&)> keys;
    std::function<void(Fixture&)> check;
  };
  // Sets the flag directly instead of clicking. S, Space, Enter and the tool letters are tested
  // with it on; the Ctrl combinations and F1 must work without it.
  const auto viewport = [](Fixture& f) { f.app.viewport_focused = true; };
  const auto nothing = [](Fixture&) {};
  const Case cases[] = {
      {"Ctrl+K opens the command search", nothing, [](Fixture& f) { f.press_char('k', true); },
       [](Fixture& f) {
         ASSERT_TRUE(f.app.pop_up.has_value());
         ASSERT_TRUE(std::holds_alternative<CommandSearchPopUp>(*f.app.pop_up));
         EXPECT_EQ(std::get<CommandSearchPopUp>(*f.app.pop_up).query, "");
         // The search field has the keyboard by the key's second frame.
         EXPECT_FALSE(f.app.focus_request.has_value());
         // ActiveId is the widget that has the keyboard inside ImGui. It is not part of the public
         // interface, hence the include of imgui_internal.h.
         EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId,
                   text_field_widget_id(TextField::command_search));
       }},
      {"S at the pointer in the viewport", viewport,
       [](Fixture& f) {
         f.window.set_pointer(600, 400);
         f.press_char('s');
       },
       [](Fixture& f) {
         ASSERT_TRUE(f.app.pop_up.has_value());
         const auto& bar = std::get<ShortcutBarPopUp>(*f.app.pop_up);
         // The anchor stays the raw pointer position; keeping the pop-up inside the window is a
         // separate step done by pop_up_corner.
         EXPECT_EQ(bar.anchor.x, 600);
         EXPECT_EQ(bar.anchor.y, 400);
         EXPECT_TRUE(has_label(f.app.registry(), "Shortcut bar (S)"));
       }},
      {"S with the pointer outside: the viewport's centre", viewport,
       [](Fixture& f) {
         f.window.set_pointer(100, 400);
         f.press_char('s');
       },
       [](Fixture& f) {
         ASSERT_TRUE(f.app.pop_up.has_value());
         const auto& bar = std::get<ShortcutBarPopUp>(*f.app.pop_up);
         // The viewport spans 232 to 1280 across and 100 to 692 down, so its centre is ((232 +
         // 1280) / 2, (100 + 692) / 2) = (756, 396). The pointer at x = 100 lies left of 232 and
         // is not used.
         EXPECT_EQ(bar.anchor.x, 756);
         EXPECT_EQ(bar.anchor.y, 396);
       }},
      {"Space: the View Orientation menu at the pointer", viewport,
       [](Fixture& f) {
         f.window.set_pointer(700, 300);
         f.press_key(ImGuiKey_Space);
       },
       [](Fixture& f) {
         ASSERT_TRUE(f.app.pop_up.has_value());
         const auto& menu = std::get<ViewOrientationPopUp>(*f.app.pop_up);
         EXPECT_EQ(menu.anchor.x, 700);
         EXPECT_EQ(menu.anchor.y, 300);
         EXPECT_TRUE(has_label(f.app.registry(), "View Orientation (Space)"));
       }},
      {"S without the viewport's focus does nothing", nothing,
       [](Fixture& f) { f.press_char('s'); }, [](Fixture& f) { EXPECT_FALSE(f.app.pop_up); }},
      {"Ctrl+Shift+Z redoes once", nothing, [](Fixture& f) { f.press_char('z', true, true); },
       [](Fixture& f) { EXPECT_EQ(f.s().part().redo.size(), 1u); }},
      {"Ctrl+Y redoes once", nothing, [](Fixture& f) { f.press_char('y', true); },
       [](Fixture& f) { EXPECT_EQ(f.s().part().redo.size(), 1u); }},
      {"Ctrl+Z undoes", nothing, [](Fixture& f) { f.press_char('z', true); },
       [](Fixture& f) { EXPECT_EQ(f.s().part().redo.size(), 3u); }},
      {"Ctrl+Shift+D toggles the drawer", nothing,
       [](Fixture& f) { f.press_char('d', true, true); },
       [](Fixture& f) {
         // The row's own key press has opened the drawer; the second press here must close it,
         // which shows that a key held for one frame toggles once.
         EXPECT_TRUE(f.app.panels.diagnostics_drawer);
         f.press_char('d', true, true);
         EXPECT_FALSE(f.app.panels.diagnostics_drawer);
       }},
      {"F1 opens the help", nothing, [](Fixture& f) { f.press({desktop::f1_key_index()}); },
       [](Fixture& f) { EXPECT_TRUE(f.app.panels.keyboard_help); }},
      {"L without the sketch editor", viewport, [](Fixture& f) { f.press_char('l'); },
       [](Fixture& f) { EXPECT_EQ(f.app.open_command_kind(), OpenCommand::none); }},
      {"L, R, C in the sketch editor",
       [](Fixture& f) {
         f.app.viewport_focused = true;
         f.open_sketch();
       },
       [](Fixture& f) {
         f.press_char('l');
         EXPECT_EQ(f.editor().tool, sketch::SketchTool::line);
         f.press_char('r');
         EXPECT_EQ(f.editor().tool, sketch::SketchTool::rectangle);
         f.press_char('c');
       },
       [](Fixture& f) { EXPECT_EQ(f.editor().tool, sketch::SketchTool::circle); }},
      {"Enter drops a pending start point",
       [](Fixture& f) {
         f.app.viewport_focused = true;
         f.open_sketch();
         f.editor().tool = sketch::SketchTool::rectangle;
         f.editor().pending = sketch::pending::RectangleCorner{{0, 0}};
       },
       [](Fixture& f) { f.press_key(ImGuiKey_Enter); },
       [](Fixture& f) {
         // Enter takes one step at a time: with a start point pending it drops the point and
         // leaves the sketch open. OK runs when nothing is pending, as in the next row.
         ASSERT_EQ(f.app.open_command_kind(), OpenCommand::sketch_editor);
         EXPECT_TRUE(std::holds_alternative<sketch::pending::Idle>(f.editor().pending));
       }},
      {"Enter without a pending point runs OK",
       [](Fixture& f) {
         f.app.viewport_focused = true;
         f.open_sketch();
       },
       [](Fixture& f) { f.press_key(ImGuiKey_Enter); },
       [](Fixture& f) { EXPECT_EQ(f.app.open_command_kind(), OpenCommand::none); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Three edits, two of them undone: redo has two steps to give.
    ASSERT_TRUE(f.s().edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
    ASSERT_TRUE(f.s().edit(sketch::part_edit::SetWidth{{50 * kMm}}));
    ASSERT_TRUE(f.s().edit(sketch::part_edit::SetWidth{{60 * kMm}}));
    // Called directly and not through Ctrl+Z, so that the redo rows don't depend on the undo key.
    undo_command(f.app);
    undo_command(f.app);
    // The starting count for the undo and redo rows: one redo leaves 1 and one undo makes 3.
    // Ctrl+Shift+Z must not also match Ctrl+Z, since a redo followed by an undo would come back to
    // 2, and a double redo would leave 0.
    ASSERT_EQ(f.s().part().redo.size(), 2u);
    c.setup(f);
    c.keys(f);
    c.check(f);
  }
}

// A probe that runs only the frame's keyboard steps, with the focus it is given.
class KeysProbe : public desktop::WindowApp {
 public:
  KeysProbe(WorkbenchApp& app, FrameFocus focus) : app_(app), focus_(focus) {}
  void logic_pass(desktop::WindowPass&) override {}
  // Keeps the actions in a public member before running them, so a test can tell a key that gave
  // no action from one whose action had no visible effect. The pointer is passed as being nowhere.
  void frame_pass(desktop::WindowPass& pass) override {
    actions = shortcut_actions(app_, focus_);
    run_key_actions(app_, pass, actions, std::nullopt);
  }
  std::vector<std::uint8_t> actions;

 private:
  // Held by reference: the application must outlive the probe.
  WorkbenchApp& app_;
  FrameFocus focus_;
};

// The focus given to the probe says that a text field has the keyboard, while the application's
// own viewport flag is on; the keys must follow the given focus.
TEST(FramePass, TextFieldKeepsItsKeys) {
  desktop::HeadlessWindow window;
  WorkbenchApp app(plain_start());
  app.viewport_focused = true;
  // Gives the undo something to take back. On an untouched part a Ctrl+Z that slipped through
  // would leave the revision as it was, and the check at the end would prove nothing.
  ASSERT_TRUE(app.session().edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
  const auto revision = app.session().part().revision;
  KeysProbe probe(app, FrameFocus{false, true});
  struct Case {
    const char* name;
    char key;
    bool ctrl;
    bool shift;
  };
  for (const Case& c : {Case{"S", 's', false, false}, Case{"Ctrl+Z", 'z', true, false},
                        Case{"Ctrl+Y", 'y', true, false}, Case{"Ctrl+Shift+Z", 'z', true, true}}) {
    SCOPED_TRACE(c.name);
    ImGui::GetIO().KeyCtrl = c.ctrl;
    ImGui::GetIO().KeyShift = c.shift;
    window.set_key_index(desktop::char_key_index(c.key), true);
    window.advance_time(0.016);
    window.run_pass(probe);
    EXPECT_TRUE(probe.actions.empty());
    // The release needs a pass of its own, because Z comes up twice in the table and would
    // otherwise look like one long press.
    window.set_key_index(desktop::char_key_index(c.key), false);
    window.advance_time(0.016);
    window.run_pass(probe);
  }
  EXPECT_EQ(app.session().part().revision, revision);
  EXPECT_FALSE(app.pop_up);
}

// The sketch keys pick their tools: a key bound to a command never runs a keyboard action that
// shares its number (A once ran Esc's action).
TEST(FramePass, SketchToolKeysPickTheirTools) {
  struct Case {
    char key;
    sketch::SketchTool tool;
  };
  for (const Case c : {Case{'l', sketch::SketchTool::line}, Case{'r', sketch::SketchTool::rectangle},
                       Case{'c', sketch::SketchTool::circle},
                       Case{'a', sketch::SketchTool::centerpoint_arc},
                       Case{'t', sketch::SketchTool::tangent_arc}}) {
    SCOPED_TRACE(c.key);
    Fixture f;
    f.open_sketch();
    f.app.viewport_focused = true;
    f.pass();
    f.press_char(c.key);
    // Escape on an unedited sketch with nothing pending or selected closes the editor, so this
    // assertion catches a letter that runs it, and it keeps editor() from throwing below.
    ASSERT_TRUE(std::holds_alternative<sketch::SketchEditor>(f.app.open_command));
    EXPECT_EQ(f.editor().tool, c.tool);
    EXPECT_FALSE(f.app.discard_sketch_question);
  }
}

// The first entity of a sketch leaves the view where it was: the same rectangle and the same
// camera, so that a second click level with the first draws a level line.
TEST(FramePass, TheViewStaysWhenTheFirstEntityIsAdded) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Fixture f;
    f.window.set_size(1024, 640);
    f.window.set_dark_mode(dark);
    f.pass();
    ASSERT_TRUE(run_command(f.app, f.last, cmd::line));
    // Gives the first fit of the view a few frames to finish. The assertion after it matters: a
    // fit still pending would move the camera after it was copied and fail the test for the wrong
    // reason.
    for (int i = 0; i < 4; ++i) f.pass();
    ASSERT_FALSE(f.app.view.fit_pending);
    // The rectangle and the camera are copied, not referenced, so they still hold the values from
    // before the clicks when compared at the end.
    const ui::Rect rect = f.app.view.rect;
    const viewport::Camera camera = f.app.view.camera;
    // Clicks at the origin and at (30, 0) mm draw the first line.
    for (const double x : {0.0, 30.0}) {
      // Both click places are worked out with the camera from before the first click. The point is
      // in plain millimetres here, not in the integer units of kMm.
      const viewport::ScreenPoint at = viewport::project_front_plane_point(
          camera, viewport::area_origin(rect), {x, 0});
      // A rectangle of no size, so there is just one place for the click to fall.
      ui::testing::click_at(f.window, {at.x, at.y, at.x, at.y}, [&f] { (void)f.pass(); });
    }
    for (int i = 0; i < 4; ++i) f.pass();
    // Shows that the clicks really drew something; without this an unchanged view would prove
    // nothing.
    ASSERT_FALSE(f.editor().sketch.entities.empty());
    EXPECT_EQ(f.app.view.rect, rect);
    EXPECT_EQ(f.app.view.camera, camera);
  }
}

TEST(FramePass, RebuildOnAnEmptyPartChangesNothing) {
  Fixture f;
  // Taken after the Fixture's first pass, so whatever the start itself logged is not counted
  // against Ctrl+B.
  const auto revision = f.s().part().revision;
  const auto logged = f.s().event_log().count();
  f.press_char('b', true);
  EXPECT_EQ(f.s().part().revision, revision);
  EXPECT_EQ(f.s().event_log().count(), logged);
  EXPECT_FALSE(f.s().pending_job());
}

// One press of Escape undoes one layer. Several rows therefore set up a deeper layer too and check
// that it survives: the pending point outlives the value entry, the selection outlives the pending
// point, and the library outlives the project panel.
TEST(FramePass, EscapeChain) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> setup;
    std::function<void(Fixture&)> check;
    // Whether the press also hands the keyboard to the viewport. It does not when the chain is
    // blocked or when it ends in the discard question.
    bool refocuses = true;
  };
  // Gives the part a known sketch before opening the editor on it, so a row can later check that
  // the part still has exactly that sketch.
  const auto sketching = [](Fixture& f) {
    ASSERT_TRUE(f.s().edit(sketch::part_edit::ReplaceSketch{two_points_and_a_line()}).has_value());
    f.open_sketch();
  };
  const Case cases[] = {
      {"an open pop-up closes", [](Fixture& f) { f.app.pop_up = FileMenuPopUp{{10, 10}}; },
       [](Fixture& f) { EXPECT_FALSE(f.app.pop_up); }},
      {"the value entry closes",
       [&](Fixture& f) {
         sketching(f);
         f.editor().dimension_box = sketch::DimensionBox{
             {}, sketch::dimension_target::RectangleSide{sketch::RectangleSide::width, 1}, 0, 0};
         f.editor().pending = sketch::pending::RectangleCorner{{0, 0}};
       },
       [](Fixture& f) {
         EXPECT_FALSE(f.editor().dimension_box);
         EXPECT_FALSE(std::holds_alternative<sketch::pending::Idle>(f.editor().pending));
       }},
      {"a pending point is dropped",
       [&](Fixture& f) {
         sketching(f);
         f.editor().tool = sketch::SketchTool::rectangle;
         f.editor().pending = sketch::pending::RectangleCorner{{0, 0}};
         f.editor().selection = sketch::EntitySelection{sketch::EntityKind::point, 1};
       },
       [](Fixture& f) {
         EXPECT_TRUE(std::holds_alternative<sketch::pending::Idle>(f.editor().pending));
         EXPECT_TRUE(f.editor().selection.has_value());
       }},
      {"the selection is cleared and the sketch stays open",
       [&](Fixture& f) {
         sketching(f);
         f.editor().selection = sketch::EntitySelection{sketch::EntityKind::point, 1};
       },
       [](Fixture& f) {
         ASSERT_EQ(f.app.open_command_kind(), OpenCommand::sketch_editor);
         EXPECT_FALSE(f.editor().selection);
       }},
      {"an edited sketch asks before its edits go",
       [&](Fixture& f) {
         sketching(f);
         // This move makes the editor's sketch differ from the part's, which is what turns
         // cancelling into a question; the next row does the same without the move and closes at
         // once.
         ASSERT_TRUE(sketch::apply_sketch_command(
                         f.editor(), sketch::commands::Move{1, {kMm, kMm}})
                         .has_value());
       },
       [](Fixture& f) {
         EXPECT_EQ(f.app.open_command_kind(), OpenCommand::sketch_editor);
         EXPECT_TRUE(f.app.discard_sketch_question);
         EXPECT_TRUE(has_label(f.app.registry(), "Discard the sketch edits?"));
         // The move lives in the editor alone, so the part still has the sketch it was given.
         EXPECT_EQ(f.s().part().content.sketch, two_points_and_a_line());
       }, false},
      {"an unedited sketch is cancelled with the part unchanged",
       [&](Fixture& f) { sketching(f); },
       [](Fixture& f) {
         EXPECT_EQ(f.app.open_command_kind(), OpenCommand::none);
         EXPECT_FALSE(f.app.discard_sketch_question);
         EXPECT_EQ(f.s().part().content.sketch, two_points_and_a_line());
         EXPECT_EQ(f.app.status_line.text(), "Sketch changes discarded; the part is unchanged.");
       }},
      {"no command: the Project panel hides first",
       [](Fixture& f) { f.app.panels = {true, true, false, false}; },
       [](Fixture& f) {
         EXPECT_FALSE(f.app.panels.project_panel);
         EXPECT_TRUE(f.app.panels.parts_library);
       }},
      {"no command: then the library",
       [](Fixture& f) {
         f.app.panels.parts_library = true;
         f.app.selection = Selection::front_plane;
       },
       [](Fixture& f) {
         EXPECT_FALSE(f.app.panels.parts_library);
         // The selection comes after the library in the chain, so it takes another press to clear
         // it, as the next row shows.
         EXPECT_EQ(f.app.selection, Selection::front_plane);
       }},
      {"no command: then the selection",
       [](Fixture& f) { f.app.selection = Selection::front_plane; },
       [](Fixture& f) { EXPECT_EQ(f.app.selection, Selection::none); }},
      {"the depth editor is cancelled", [](Fixture& f) { f.app.open_command = FeatureEditor{}; },
       [](Fixture& f) {
         EXPECT_EQ(f.app.open_command_kind(), OpenCommand::none);
         EXPECT_EQ(f.app.status_line.text(), "Boss-Extrude1 cancelled; the part is unchanged.");
       }},
      {"nothing with the keyboard help open",
       [](Fixture& f) {
         // The open pop-up serves as a marker in the three blocked rows: it would be the first
         // thing the chain closes, so its survival shows that no step ran.
         f.app.panels.keyboard_help = true;
         f.app.pop_up = FileMenuPopUp{{10, 10}};
       },
       [](Fixture& f) { EXPECT_TRUE(f.app.pop_up); }, false},
      {"nothing with the first-use question open",
       [](Fixture& f) {
         // Puts the session straight into the phase that shows the first-use question; no real
         // request has to arrive.
         session::testing::place_remote_request(f.s(), session::RemoteRequestPhase::asking_user);
         f.app.pop_up = FileMenuPopUp{{10, 10}};
       },
       [](Fixture& f) { EXPECT_TRUE(f.app.pop_up); }, false},
      {"nothing with a remote window open",
       [](Fixture& f) {
         f.app.remote_window = RemoteWindow{};
         f.app.pop_up = FileMenuPopUp{{10, 10}};
       },
       [](Fixture& f) { EXPECT_TRUE(f.app.pop_up); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.setup(f);
    // Drops any request the setup left, so that a viewport with the keyboard afterwards got it
    // from Escape.
    f.app.focus_request.reset();
    ImGuiIO& io = ImGui::GetIO();
    // Runs a single pass, unlike press(), because the focus must arrive in the very frame of the
    // key; a second pass would hide a request that was one frame late.
    f.window.set_key(ImGuiKey_Escape, true);
    f.window.advance_time(0.016);
    f.last = f.window.run_pass(f.app);
    f.window.set_key(ImGuiKey_Escape, false);
    (void)io;
    c.check(f);
    if (c.refocuses) {
      // The request reached the viewport in the same frame.
      EXPECT_TRUE(f.app.viewport_focused);
      EXPECT_FALSE(f.app.focus_request);
    } else {
      EXPECT_FALSE(f.app.viewport_focused);
    }
  }
}

// Calls the function outside a frame, so nothing follows the request and all five tries are still
// there. The selection gives the chain a step to take, and the repaint after 0 s asks for the next
// frame at once.
TEST(FramePass, EscapeAsksForTheViewportWithFiveTries) {
  desktop::HeadlessWindow window;
  WorkbenchApp app(plain_start());
  desktop::WindowPass pass;
  app.selection = Selection::front_plane;
  escape_key(app, pass);
  EXPECT_EQ(app.focus_request, kViewportFocus);
  EXPECT_EQ(pass.repaint_after, 0.0);
}

TEST(FramePass, PopUpCorners) {
  const ui::Rect area{0, 0, 1280, 720};
  struct Case {
    const char* name;
    ScreenPoint anchor;
    float width;
    float height;
    ScreenPoint expected;
  };
  // In the first row the right edge is held 26 inside the area and the bottom 4 inside: 1280 - 26
  // - 300 = 954 and 720 - 4 - 220 = 496. Left and top keep a margin of 4, which is applied last
  // and so decides when the pop-up is larger than the area.
  const Case cases[] = {
      {"File menu in the corner", {1270, 700}, 300, 220, {954, 496}},
      {"shortcut bar at the origin", {0, 0}, 210, 190, {4, 4}},
      {"inside: unchanged", {500, 300}, 210, 190, {500, 300}},
      {"too small an area: the top-left rule wins", {50, 50}, 2000, 2000, {4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = pop_up_corner(c.anchor, c.width, c.height, area);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
  }
}

TEST(FramePass, PopUpsAreDrawnAndClosedByALaterClickOutside) {
  Fixture f;
  f.app.pop_up = FileMenuPopUp{{1270, 700}};
  // The button is down outside the pop-up in this first frame, as when the click that opened it is
  // still being handled. The flag keeps that click from closing it, and the frame then clears the
  // flag so that later clicks count.
  f.app.pop_up_opened_by_click = true;
  f.window.set_pointer(100, 300);
  f.window.set_mouse_button(0, true);
  f.pass();
  f.window.set_mouse_button(0, false);
  ASSERT_TRUE(f.app.pop_up);
  // Eleven commands and Recent with its one line.
  EXPECT_EQ(title_label(f.app.registry(), "File")->rect, (ui::Rect{954, 286, 1254, 716}));
  EXPECT_FALSE(f.app.pop_up_opened_by_click);
  f.pass();
  ASSERT_TRUE(f.app.pop_up);
  // A click inside (on the padding above the title, away from the rows) keeps it; one outside
  // closes it.
  f.window.set_pointer(1000, 289);
  f.window.set_mouse_button(0, true);
  f.pass();
  f.window.set_mouse_button(0, false);
  f.pass();
  ASSERT_TRUE(f.app.pop_up);
  f.window.set_pointer(100, 300);
  f.window.set_mouse_button(0, true);
  f.pass();
  f.window.set_mouse_button(0, false);
  // No pass has run since the release: the pop-up closed in the frame in which the button went
  // down.
  EXPECT_FALSE(f.app.pop_up);
}

TEST(FramePass, ShortcutBarHeightFollowsTheOpenCommand) {
  desktop::HeadlessWindow window;
  WorkbenchApp app(plain_start());
  // The look is worked out from the application's state at each call, so the height changes from
  // 190 to 160 as soon as an editor is open, with no frame in between.
  EXPECT_EQ(pop_up_look(app, ShortcutBarPopUp{}).height, 190);
  app.open_command = FeatureEditor{};
  EXPECT_EQ(pop_up_look(app, ShortcutBarPopUp{}).height, 160);
  EXPECT_EQ(pop_up_look(app, FileMenuPopUp{}).width, 300);
}

TEST(FramePass, ValueEntryPopUp) {
  const ui::Rect centre{232, 100, 1280, 692};
  // The offset gives (1282, 702), which is too far right and down, so the limits decide: 1280 -
  // 290 - 8 = 982 and 692 - 140 - 8 = 544.
  const auto corner = value_entry_corner({1270, 690}, centre);
  EXPECT_EQ(corner.x, 982);
  EXPECT_EQ(corner.y, 544);
  // This centre is 168 by 100, smaller than the pop-up. The right and bottom limits would give 400
  // - 298 = 102 and 200 - 148 = 52, so the left and top limits, 232 + 8 and 100 + 8, take over.
  const auto small = value_entry_corner({0, 0}, {232, 100, 400, 200});
  EXPECT_EQ(small.x, 240);  // the left and top rule wins
  EXPECT_EQ(small.y, 108);

  sketch::SketchEditor editor;
  editor.sketch = two_points_and_a_line();
  // Relation 3 is what the existing-distance row refers to: its title takes the axis and the two
  // points from here, while a new distance carries them in its target and has no D number yet.
  editor.sketch.relations = {{3, sketch::Distance{sketch::Axis::x, sketch::PointRef::point(1),
                                                  sketch::PointRef::point(2),
                                                  30 * static_cast<std::int64_t>(kMm)}}};
  struct Case {
    const char* name;
    sketch::DimensionTarget target;
    const char* title;
    const char* help;
  };
  const char* kSideHelp = "The rectangle's own width or height (it keeps its shape).";
  const char* kDistanceHelp = "A positive length; its direction is kept. Solved locally.";
  const Case cases[] = {
      {"rectangle side", sketch::dimension_target::RectangleSide{sketch::RectangleSide::width, 1},
       "Smart Dimension: Width", kSideHelp},
      {"rectangle height",
       sketch::dimension_target::RectangleSide{sketch::RectangleSide::height, 1},
       "Smart Dimension: Height", kSideHelp},
      {"existing distance", sketch::dimension_target::ExistingDistance{3},
       "D3 · X distance · P1 to P2", kDistanceHelp},
      {"new distance",
       sketch::dimension_target::NewDistance{sketch::Axis::x, sketch::PointRef::point(1),
                                             sketch::PointRef::point(2)},
       "New X distance · P1 to P2", kDistanceHelp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const sketch::DimensionBox box{{}, c.target, 0, 0};
    EXPECT_EQ(value_entry_title(editor, box), c.title);
    EXPECT_EQ(value_entry_help(editor, box), c.help);
  }
}

TEST(FramePass, ValueEntryIsDrawnOverTheViewport) {
  Fixture f;
  f.open_sketch();
  // The same anchor as in the corner test, this time through a real frame: the pop-up covers 982
  // to 982 + 290 = 1272 and 544 to 544 + 140 = 684.
  f.editor().dimension_box = sketch::DimensionBox{
      {}, sketch::dimension_target::RectangleSide{sketch::RectangleSide::height, 1}, 1270, 690};
  f.pass();
  const auto drawn = f.app.registry().find("Smart Dimension: Height");
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->rect, (ui::Rect{982, 544, 1272, 684}));
}

// Hands made-up outcomes to apply_viewport_outcome without moving a pointer. In the braces of an
// outcome the actions come second, the pick to edit fourth and the selection change last.
TEST(FramePass, ViewportTraffic) {
  using namespace viewport;
  struct Case {
    const char* name;
    bool sketching;
    ViewportOutcome outcome;
    std::function<void(Fixture&)> check;
  };
  // The first two values say whether the spot lies on an existing point and which one: here P2.
  // The free spot below names no point and stands at (7, 3) mm.
  const sketch::SnapTarget on_p2{true, 2, 30 * static_cast<std::int64_t>(kMm), 5'000'000, 0};
  const sketch::SnapTarget free_spot{false, 0, 7 * static_cast<std::int64_t>(kMm),
                                     3 * static_cast<std::int64_t>(kMm), 4};
  const Case cases[] = {
      {"no sketch editor: the actions change nothing", false,
       ViewportOutcome{
           {}, {action::DragEnd{free_spot, 1}, action::ToolPoint{free_spot}}, {}, {}, {}},
       [](Fixture& f) {
         EXPECT_EQ(f.s().part().content.sketch, two_points_and_a_line());
         EXPECT_EQ(f.app.open_command_kind(), OpenCommand::none);
       }},
      {"released on another point: Join", true,
       ViewportOutcome{{}, {action::DragEnd{on_p2, 1}}, {}, {}, {}},
       [](Fixture& f) {
         EXPECT_EQ(f.editor().notice, std::nullopt);
         // The same sketch as the Join command gives, which no Move gives.
         auto joined = sketch::open_sketch_editor(two_points_and_a_line(), 3,
                                                  sketch::SketchTool::select);
         ASSERT_TRUE(sketch::apply_sketch_command(joined, sketch::commands::Join{1, 2}));
         EXPECT_EQ(f.editor().sketch, joined.sketch);
         // P1, the dragged point, is merged into P2 and is gone from the sketch.
         EXPECT_EQ(sketch::find_entity(f.editor().sketch, 1), nullptr);
       }},
      {"released elsewhere: Move", true,
       ViewportOutcome{{}, {action::DragEnd{free_spot, 1}}, {}, {}, {}},
       [](Fixture& f) {
         const auto* point =
             std::get_if<sketch::Point>(&sketch::find_entity(f.editor().sketch, 1)->shape);
         ASSERT_NE(point, nullptr);
         // The point lands exactly on the released spot, not merely near it.
         EXPECT_EQ(point->at, (sketch::Position{7 * static_cast<std::int64_t>(kMm),
                                                3 * static_cast<std::int64_t>(kMm)}));
       }},
      {"a distance label click opens the value entry at the click", true,
       ViewportOutcome{{}, {action::OpenDimensionEntry{4, {500, 300}}}, {}, {}, {}},
       [](Fixture& f) {
         ASSERT_TRUE(f.editor().dimension_box);
         EXPECT_EQ(f.editor().dimension_box->at_x, 500);
         EXPECT_EQ(f.editor().dimension_box->at_y, 300);
       }},
      {"edit feature without Boss-Extrude1 is refused", false,
       ViewportOutcome{{}, {}, {}, ViewportPick::of_feature(), ViewportPick::unchanged()},
       [](Fixture& f) {
         EXPECT_EQ(f.app.open_command_kind(), OpenCommand::none);
         EXPECT_EQ(f.app.selection, Selection::none);
       }},
      {"a selection change replaces the selection", false,
       ViewportOutcome{{}, {}, {}, {}, ViewportPick::of_plane(1)},
       [](Fixture& f) { EXPECT_EQ(f.app.selection, Selection::top_plane); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    sketch::PartSketch sketch = two_points_and_a_line();
    sketch.relations = {{4, sketch::Distance{sketch::Axis::x, sketch::PointRef::point(1),
                                             sketch::PointRef::point(2),
                                             30 * static_cast<std::int64_t>(kMm)}}};
    // The relation is written into the sketch by hand and not by a command, so the highest number
    // in use has to be raised by hand too.
    sketch.last_id = 4;
    // The part gets the plain sketch without D4; the row with the label click swaps the other one
    // into the editor alone.
    ASSERT_TRUE(f.s().edit(sketch::part_edit::ReplaceSketch{two_points_and_a_line()}).has_value());
    if (c.sketching) {
      f.open_sketch();
      // The distance D4 for the label click; it would hold P1 against a drag.
      if (!c.outcome.actions.empty() &&
          std::holds_alternative<action::OpenDimensionEntry>(c.outcome.actions[0])) {
        f.editor().sketch = sketch;
      }
    }
    const auto revision = f.s().part().revision;
    apply_viewport_outcome(f.app, f.last, c.outcome);
    // Holds for every row: the viewport's outcome changes the open editor or the selection, and
    // the part itself keeps its revision.
    EXPECT_EQ(f.s().part().revision, revision);
    c.check(f);
  }
}

TEST(FramePass, AWheelStepOverTheViewportZoomsIt) {
  Fixture f;
  const ui::Rect area = f.app.view.rect;
  ASSERT_GT(area.x1 - area.x0, 0);
  f.window.set_pointer((area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2);
  // Lets a frame see the pointer over the viewport before the wheel turns.
  f.pass();
  const double scale = f.app.view.camera.scale;
  platform::ScrollEvent up;
  up.dy = 1;
  f.window.add_pointer_event(up);
  f.pass();
  // One step up multiplies the scale by exp(0.15), about 1.16; an event handled twice would give
  // exp(0.3), about 1.35. The tolerance is relative to the scale.
  EXPECT_NEAR(f.app.view.camera.scale, scale * std::exp(0.15), 1e-9 * scale);
  f.pass();  // the event belonged to one pass only
  EXPECT_NEAR(f.app.view.camera.scale, scale * std::exp(0.15), 1e-9 * scale);
}

TEST(FramePass, ResultStateHandedToTheViewport) {
  using viewport::ResultState;
  Fixture f;
  EXPECT_EQ(viewport_result_state(f.app), ResultState::none);  // no extrusion
  f.make_box();
  // Clears whatever job or result the edits brought about, so that the state depends only on what
  // is set below.
  session::testing::writable(f.s()).pending_job.reset();
  session::testing::writable(f.s()).displayed.reset();
  EXPECT_EQ(viewport_result_state(f.app), ResultState::stale);
  session::testing::writable(f.s()).pending_job = session::PendingJob{};
  EXPECT_EQ(viewport_result_state(f.app), ResultState::pending);
  session::DisplayedResult shown;
  shown.stamp.document = f.s().part().id;
  shown.part_revision = f.s().part().revision;
  session::testing::writable(f.s()).displayed = shown;
  // The job from above is still pending: a displayed result that matches both the document and the
  // revision counts as current all the same.
  EXPECT_EQ(viewport_result_state(f.app), ResultState::current);
  EXPECT_EQ(build_viewport_input(f.app).result_state, ResultState::current);
  // From here one of the two matches is broken at a time. The result then no longer counts, and
  // the job still under way makes the state pending again.
  session::testing::writable(f.s()).displayed->stamp.document = "another document";
  EXPECT_EQ(viewport_result_state(f.app), ResultState::pending);
  session::testing::writable(f.s()).displayed->stamp.document = f.s().part().id;
  session::testing::writable(f.s()).displayed->part_revision = f.s().part().revision - 1;
  EXPECT_EQ(viewport_result_state(f.app), ResultState::pending);
  // An extrusion over an empty sketch shows nothing.
  session::testing::writable(f.s()).part.content.sketch = {};
  // The extrusion is still in the part, but with no sketch under it the state is none, whatever
  // job or result is left.
  EXPECT_EQ(viewport_result_state(f.app), ResultState::none);
}

TEST(FramePass, FocusRequestForAWidgetNeverDrawn) {
  Fixture f;
  // An id that no widget is drawn with, so each frame uses up one try: 4, 3, 2 and 1 are left
  // after the first four, and the fifth drops the request.
  f.app.focus_request = FocusRequest{0x1234, 5, std::nullopt};
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    const auto pass = f.pass();
    ASSERT_TRUE(f.app.focus_request);
    EXPECT_EQ(f.app.focus_request->tries_left, 5 - frame);
    // Asking for a repaint at once makes the tries run in successive frames instead of waiting for
    // the next input.
    EXPECT_EQ(pass.repaint_after, 0.0);
  }
  f.pass();
  EXPECT_FALSE(f.app.focus_request);
}

// Runs only the frame pass, so that the repaint it asks for is its own.
class FrameOnly : public desktop::WindowApp {
 public:
  explicit FrameOnly(WorkbenchApp& app) : app_(app) {}
  void logic_pass(desktop::WindowPass&) override {}
  void frame_pass(desktop::WindowPass& pass) override { app_.frame_pass(pass); }

 private:
  WorkbenchApp& app_;
};

TEST(FramePass, RepaintsWhileWorkIsUnderWay) {
  desktop::HeadlessWindow window;
  {
    WorkbenchApp idle(plain_start());
    // Whole passes first, so that the work of starting up is done before the frame pass is looked
    // at alone.
    for (int i = 0; i < 3; ++i) window.run_pass(idle);
    FrameOnly probe(idle);
    EXPECT_FALSE(idle.work_under_way());
    // An idle application asks for no repaint at all, so nothing wakes the loop until something
    // happens.
    EXPECT_EQ(window.run_pass(probe).repaint_after, std::nullopt);
  }
  SmokeHandle handle(std::chrono::seconds(30));
  auto start = plain_start();
  // The application gets its own copy of the handle, yet the frames it paints are counted where
  // the test can read them through the original.
  start.smoke = handle;
  WorkbenchApp busy(std::move(start));
  FrameOnly probe(busy);
  window.run_pass(probe);
  // Work under way brings a repaint every 30 ms. This is the second pass, which is why the handle
  // has counted two frames.
  EXPECT_EQ(window.run_pass(probe).repaint_after, 0.030);
  EXPECT_EQ(handle.painted_frames(), 2u);
}

// Runs the application's passes, with `step` after its logic pass (as a click would act).
class StepAfterLogic : public desktop::WindowApp {
 public:
  StepAfterLogic(WorkbenchApp& app, std::function<void()> step)
      : app_(app), step_(std::move(step)) {}
  void logic_pass(desktop::WindowPass& pass) override {
    app_.logic_pass(pass);
    // The step runs after the logic pass, so that pass can't have seen what the step started; what
    // is reported about a new job comes from the frame pass of the same round. An empty step is
    // allowed and makes this a plain pass.
    if (step_) step_();
  }
  void frame_pass(desktop::WindowPass& pass) override { app_.frame_pass(pass); }

 private:
  WorkbenchApp& app_;
  std::function<void()> step_;
};

// A pass that hands the local worker a job asks the loop to wait a little for its reply, so that
// the rebuilt solid can be drawn in that frame's place; other passes draw at once.
TEST(FramePass, APassThatStartsALocalJobExpectsItsReply) {
  struct Row {
    const char* name;
    std::string worker;
    std::string depth;
    bool expects;
  };
  // The depth is 25 mm before the measured pass, so typing 25 changes nothing and starts no job,
  // while 15 does. In the last row the edit is the same, but there is no worker at that path to
  // reply.
  const Row rows[] = {
      {"a changed depth", HV_WORKER, "15", true},
      {"the same depth", HV_WORKER, "25", false},
      {"no local worker", "/nonexistent/halvermoss-worker", "15", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desktop::HeadlessWindow window;
    WorkbenchApp app(
        StartOptions("1-1", LocalWorkerSettings{row.worker, std::chrono::seconds(30)}));
    session::Session& s = app.session();
    // Runs at least two passes, then goes on until no work is in flight; the limit of 3000 keeps a
    // silent worker from hanging the test. The sleep gives the worker real time, since
    // advance_time moves only the window's clock. Along the way it checks that passes which start
    // no job in their step don't ask the loop to wait.
    const auto settle = [&] {
      for (int i = 0; i < 3000 && (i < 2 || s.has_work_in_flight()); ++i) {
        window.advance_time(0.016);
        StepAfterLogic idle(app, nullptr);
        EXPECT_EQ(window.run_pass(idle).result_due_within, std::nullopt);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    };
    settle();
    ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}).has_value());
    ASSERT_TRUE(s.edit(sketch::part_edit::SetDepth{{25 * kMm}}).has_value());
    // Finishes the 25 mm solid first, so that any reply expected in the measured pass belongs to
    // the depth typed there.
    settle();
    StepAfterLogic edit(app, [&] {
      (void)s.edit(session::edits::TypedDimension{sketch::PartDimension::depth, row.depth});
    });
    window.advance_time(0.016);
    const desktop::WindowPass pass = window.run_pass(edit);
    EXPECT_EQ(pass.result_due_within.has_value(), row.expects);
    if (row.expects) {
      EXPECT_TRUE(s.pending_job().has_value());
      // The wait is kept to one frame at 60 Hz, about 16.7 ms, so a slow worker doesn't hold the
      // window up for longer than that.
      EXPECT_LE(*pass.result_due_within, 1.0 / 60);
    }
    // Lets the job end before the application goes, and checks that the passes after the measured
    // one expect nothing more.
    settle();
  }
}

}  // namespace
}  // namespace hv::shell
