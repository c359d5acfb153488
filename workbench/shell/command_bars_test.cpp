/*
 * Drives the whole workbench in a headless window and checks the bars through the registry of
 * drawn controls: their labels, rectangles, hover texts and chosen or disabled state. A fixture
 * runs the first passes. A test then writes session state directly or clicks a control's
 * rectangle, runs another pass and looks the control up again. Texts and geometry that are plain
 * functions are called directly, without a new pass. File replies are given by hand, so a save is
 * complete only after the test has answered it.
 */
#include "workbench/shell/command_bars.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fmt/format.h>

#include <cfloat>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/desktop/window.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/status_bar.hpp"
#include "workbench/shell/testing/file_thread.hpp"
#include "workbench/ui/testing/window_input.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/window_layout.hpp"

namespace hv::shell {
namespace {

constexpr std::uint64_t kMm = 1'000'000;

StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

// The workbench's frame, then the status band drawn over its two regions (the frame pass does
// not draw the band yet).
class WithStatusBand final : public desktop::WindowApp {
 public:
  // Keeps a reference to the app, so the app must outlive this wrapper; the fixture ensures it by
  // declaring the app first.
  explicit WithStatusBand(WorkbenchApp& app) : app_(app) {}
  void logic_pass(desktop::WindowPass& pass) override { app_.logic_pass(pass); }
  void frame_pass(desktop::WindowPass& pass) override {
    // The app draws first, so the content rectangle read next belongs to this pass and the band
    // follows a resized window at once.
    app_.frame_pass(pass);
    const ui::Rect c = app_.last_content_rect();
    // The band takes the bottom 28 points, of which the right 214 are for the units. A content
    // rectangle of {0, 0, 1280, 720} gives a bar of {0, 692, 1066, 720} and a units area of {1066,
    // 692, 1280, 720}.
    const ui::Rect bar{c.x0, c.y1 - 28, c.x1 - 214, c.y1};
    const ui::Rect units{c.x1 - 214, c.y1 - 28, c.x1, c.y1};
    // ImGui tells windows apart by name, so the two regions need different IDs; with one ID both
    // would be drawn into the same window.
    region("##status-band", bar, [&] { status_bar(app_, pass, bar); });
    region("##units-band", units, [&] { units_and_diagnostics(app_, pass); });
  }

 private:
  template <typename Content>
  static void region(const char* id, const ui::Rect& r, Content content) {
    // Position and size apply to the next Begin, so they have to be set before it.
    ImGui::SetNextWindowPos(ImVec2(r.x0, r.y0));
    ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()));
    // Begin reads the padding, so the push comes before it. The pop comes straight after, which
    // gives the content the normal style for any window of its own.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin(id, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                  ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    content();
    // ImGui needs an End for each Begin, whatever Begin returned.
    ImGui::End();
  }
  WorkbenchApp& app_;
};

// The member order matters: `shown`, `files` and `s` refer to `app`, so `app` has to be built
// before them and destroyed after them. The window is built first and outlives them all.
struct Fixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app{plain_start()};
  WithStatusBand shown{app};
  testing::ScriptedFileThread files{app.file_ui};
  session::Session& s = app.session();

  explicit Fixture(int width = 1280, int height = 720) {
    window.set_size(width, height);
    // Set before the first pass, so each test starts from the same worker state: without a job or
    // notice the status reads "Local worker unavailable". The two passes after it fill the
    // registry, so a test can look controls up straight away.
    session::testing::writable(s).probe_state = session::ProbeNotProbed{};
    frames(2);
  }
  void frames(int n) {
    // Time moves on 16 ms before each pass, so three frames advance the window's clock by 48 ms.
    for (int i = 0; i < n; ++i) {
      window.advance_time(0.016);
      (void)window.run_pass(shown);
    }
  }
  void click(const ui::Rect& r) {
    // The helper is handed a way to run one frame, so the click passes through the same wrapped
    // app as any other frame. App state can be read right after it; the tests run one more frame
    // before they read a control's new look.
    ui::testing::click_at(window, r, [this] { frames(1); });
  }
  [[nodiscard]] std::optional<ui::ControlRecord> find(std::string_view label) const {
    // The result is a record of the last pass. After a further frame, look the control up again
    // for its current rectangle, text or chosen state.
    return app.registry().find(label);
  }
  // The control of that name in the status band.
  [[nodiscard]] std::optional<ui::ControlRecord> in_status_band(std::string_view label) const {
    // A label can also stand elsewhere in the window, as the command bar has a rebuild command
    // too. Only the top edge is compared: with the content's bottom at 720, a control counts from
    // y 692 down. The first match in registry order is returned.
    for (const auto& c : app.registry().controls()) {
      if (c.label == label && c.rect.y0 >= app.last_content_rect().y1 - 28) return c;
    }
    return std::nullopt;
  }
  void box() {
    // The two edits take a new part from revision 0 to revision 2, which the save tests rely on,
    // and leave steps to undo. A failed ASSERT here leaves this function but does not stop the
    // calling test.
    ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
    ASSERT_TRUE(
        s.edit(session::edits::TypedDimension{sketch::PartDimension::depth, "10"}).has_value());
  }
};

TEST(StatusBar, StateTexts) {
  struct Row {
    const char* name;
    std::function<void(session::Session&)> setup;
    StatusState expected;
  };
  const Row rows[] = {
      {"a notice",
       [](session::Session& s) {
         // A notice and a pending job are set together to show the precedence: the notice's title
         // is the state text and its actions replace the job's cancel button.
         session::testing::writable(s).notice = session::Attention{
             s.part().id,
             "Revision 2 was refused",
             "Why it was refused",
             {session::AttentionAction::rebuild, session::AttentionAction::dismiss},
             2};
         session::testing::writable(s).pending_job =
             session::PendingJob{{}, {}, 3, 0, session::JobRoute::local, std::nullopt};
       },
       {"Revision 2 was refused", ui::PaletteEntry::attention, "Why it was refused",
        StateFollow::notice_actions}},
      {"a local job",
       [](session::Session& s) {
         session::testing::writable(s).pending_job =
             session::PendingJob{{}, {}, 3, 0, session::JobRoute::local, std::nullopt};
       },
       {"Computing revision 3 on Local · 0.0 s", ui::PaletteEntry::busy, std::nullopt,
        StateFollow::cancel_job}},
      {"a remote job without a remote",
       [](session::Session& s) {
         // The job's route is remote but no remote is set up, so the text falls back to "the
         // remote worker" instead of a name.
         session::testing::writable(s).pending_job =
             session::PendingJob{{}, {}, 3, 0, session::JobRoute::remote, std::nullopt};
       },
       {"Revision 3 queued for the remote worker · 0.0 s", ui::PaletteEntry::busy, std::nullopt,
        StateFollow::cancel_job}},
      {"ready",
       [](session::Session& s) {
         // "Ready" comes with `cancel_job` although no job is pending, so that value alone does
         // not tell that a job is running.
         session::testing::writable(s).probe_state =
             session::ProbeReady{jobs::Target{"local", "hv-test", jobs::Backend::cpu}};
       },
       {"Ready", ui::PaletteEntry::ready, std::nullopt, StateFollow::cancel_job}},
      {"probing",
       [](session::Session& s) {
         session::testing::writable(s).probe_state = session::ProbeProbing{};
       },
       {"Probing local worker · 0.0 s", ui::PaletteEntry::busy, std::nullopt,
        StateFollow::cancel_job}},
      {"never probed",
       [](session::Session&) {},
       {"Local worker unavailable", ui::PaletteEntry::attention, "Local worker: not probed",
        StateFollow::reprobe}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new fixture for each row keeps a notice or job of one row from deciding the text of the
    // next.
    Fixture f;
    row.setup(f.s);
    // The state is computed directly after the setup, with no pass between. The comparison covers
    // the text, the colour, the optional detail and what follows.
    EXPECT_EQ(status_state(f.app), row.expected);
  }
}

TEST(StatusBar, WhatFollowsTheStateText) {
  Fixture f;
  session::testing::writable(f.s).notice =
      session::Attention{f.s.part().id,
                         "Revision 2 was refused",
                         "Why",
                         {session::AttentionAction::rebuild, session::AttentionAction::dismiss},
                         2};
  f.frames(1);
  const auto rebuild = f.in_status_band("Rebuild");
  // The dismiss action carries the label "Cancel", which is why the job's button is looked up by
  // its full label, "Cancel job".
  const auto dismiss = f.in_status_band("Cancel");
  ASSERT_TRUE(rebuild && dismiss);
  EXPECT_LT(rebuild->rect.x1, dismiss->rect.x0);
  EXPECT_EQ(dismiss->hover_text, "Close this message. Nothing is sent and nothing runs.");
  EXPECT_FALSE(f.find("Cancel job").has_value());
  // With the notice gone the probe state shows through again, and its Re-probe button takes the
  // place of the notice's actions.
  session::testing::writable(f.s).notice.reset();
  f.frames(1);
  EXPECT_TRUE(f.in_status_band("Re-probe").has_value());
  EXPECT_EQ(f.find("Local worker unavailable")->hover_text,
            "Local worker: " + session::probe_state_text(f.s.probe_state()));
}

// Widths are those of the bar without the 214 points of the units area: 1066 is a window of 1280
// and 810 one of 1024. A remote narrows both boxes at 1066; at 810 it removes the details box,
// written as an empty second width.
TEST(StatusBar, Widths) {
  const struct {
    float width;
    bool remote;
    StatusWidths expected;
  } rows[] = {
      {1066, false, {236, 250}},
      {1066, true, {180, 190}},
      {900, true, {180, 190}},
      {810, false, {160, 178}},
      {810, true, {160, std::nullopt}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.width << (row.remote ? " remote" : ""));
    EXPECT_EQ(status_widths(row.width, row.remote), row.expected);
  }
}

TEST(StatusBar, ANarrowBarWithTheSimulatedRemote) {
  // A window of 1024 leaves the bar 810 points, the narrowest row of the widths table. With a
  // remote the state text is then 160 wide and the details box is dropped.
  Fixture f(1024, 640);
  session::testing::writable(f.s).remote.endpoint = remote::Simulated{};
  session::testing::writable(f.s).remote.connection =
      remote::Connected{jobs::Target{"sim", "hv-sim", jobs::Backend::cpu}};
  f.frames(1);
  EXPECT_EQ(f.find("Local worker unavailable")->rect.x1 - f.find("Local worker unavailable")->rect.x0, 160);
  EXPECT_FALSE(f.find("Local worker: not probed").has_value());  // no details box
  EXPECT_FALSE(f.find("Details\u2026").has_value());
  const std::string setting = session::remote_compute_setting_text(f.s.remote_setting());
  // The prefix is 16 characters long, so this check must come before the `substr(16)` below:
  // "Remote compute: X" is expected on the narrow bar as "Remote: X".
  ASSERT_TRUE(setting.starts_with("Remote compute: "));
  EXPECT_TRUE(f.find("Remote: " + setting.substr(16)).has_value());
}

TEST(StatusBar, RemoteButtonsOfTheSimulatedRemote) {
  Fixture f;
  // The endpoint alone gives the remote its name and the connect button. The connection is then
  // moved by hand through connecting and connected, with a frame after each step because the
  // labels are read from the drawn controls.
  session::testing::writable(f.s).remote.endpoint = remote::Simulated{};
  f.frames(1);
  const auto connect = f.find("Simulated: Connect remote\u2026");
  ASSERT_TRUE(connect.has_value());
  EXPECT_EQ(connect->hover_text, "Simulated remote (demo option, no network) · not connected");
  const auto setting = f.find(session::remote_compute_setting_text(f.s.remote_setting()));
  ASSERT_TRUE(setting.has_value());
  EXPECT_EQ(setting->hover_text, "This account's remote compute setting; click to change it");
  session::testing::writable(f.s).remote.connection = remote::Connecting{};
  f.frames(1);
  EXPECT_TRUE(f.find("Simulated: Connecting\u2026").has_value());
  session::testing::writable(f.s).remote.connection =
      remote::Connected{jobs::Target{"sim", "hv-sim", jobs::Backend::cpu}};
  f.frames(1);
  EXPECT_TRUE(f.find("Rebuild on Simulated remote").has_value());
  // At this width the Details button has room; the 1024 window above has the same connection and
  // does not show it.
  EXPECT_TRUE(f.find("Details\u2026").has_value());
}

TEST(StatusBar, TheChangeSettingActionOpensTheSettingWindow) {
  Fixture f;
  session::testing::writable(f.s).notice = session::Attention{
      f.s.part().id, "Remote compute is off", "", {session::AttentionAction::change_setting}, 0};
  f.frames(1);
  const auto button = f.find("Remote compute setting\u2026");
  ASSERT_TRUE(button.has_value());
  // The action opens a window instead of running a command, so the test looks at the app's
  // `remote_window` and its kind.
  f.click(button->rect);
  ASSERT_TRUE(f.app.remote_window.has_value());
  EXPECT_EQ(f.app.remote_window->kind, RemoteWindowKind::remote_compute_setting);
}

TEST(StatusBar, UnitsAndDiagnostics) {
  Fixture f;
  f.app.status_line.show("Saved revision 2 to /t/a.hvpart.");
  f.frames(1);
  EXPECT_TRUE(f.find("Units · mm").has_value());
  EXPECT_TRUE(f.find("Saved revision 2 to /t/a.hvpart.").has_value());
  const auto toggle = f.find("Diagnostics");
  ASSERT_TRUE(toggle.has_value());
  EXPECT_EQ(toggle->hover_text,
            "Show or hide the event log, the local and remote workers and the reference demo "
            "(Ctrl+Shift+D)");
  EXPECT_FALSE(toggle->selected);
  // The click flips the panel flag at once. The chosen look and the drawer's content are checked
  // after another frame, on a fresh lookup, since `toggle` still holds the old record.
  f.click(toggle->rect);
  EXPECT_TRUE(f.app.panels.diagnostics_drawer);
  f.frames(1);
  EXPECT_TRUE(f.find("Diagnostics")->selected);
  EXPECT_TRUE(f.find("Event log").has_value());
}

TEST(TitleBar, DocumentTexts) {
  Fixture f;
  EXPECT_EQ(document_texts(f.app),
            (DocumentTexts{"Part D-1-1-001 · Revision 0", "not saved",
                           "This part has no file yet: Save asks for a path.", false}));
  f.box();
  // `sent` means no more than that the request was handed over. Nothing is saved until the test
  // takes the request and answers it.
  ASSERT_EQ(save_part_as(f.app, "/t/a.hvpart"), FileOutcome::sent);
  const auto request = f.files.take();
  ASSERT_TRUE(request.has_value());
  const auto& create = std::get<part_files::CreateNewRequest>(*request);
  // The reply repeats the path and bytes of the request, as a write that succeeded in full. The
  // frame after it comes before the title is checked for the saved revision.
  f.files.answer(part_files::WrittenReply{create.path, create.bytes});
  f.frames(1);
  EXPECT_EQ(document_texts(f.app),
            (DocumentTexts{"Part D-1-1-001 · Revision 2", "a.hvpart · saved revision 2",
                           "/t/a.hvpart", false}));
  EXPECT_TRUE(f.find("a.hvpart · saved revision 2").has_value());
  EXPECT_FALSE(f.find(ui::kUnsavedChangesName).has_value());
  // Taken while there is no unsaved mark, as the mark's position is checked against it below.
  const float saved_x = f.find("Part D-1-1-001 · Revision 2")->rect.x0;
  // The same texts with unsaved changes: the file holds another ID at the same revision.
  auto other = part_file_bytes(f.s.part(), "D-1-1-009");
  ASSERT_TRUE(other.has_value());
  // Replaces the bytes held for the file and leaves the part alone. The revision is 2 on both
  // sides, so the mark has to come from a difference in content, not in revision number.
  f.app.file_ui.file->bytes = *other;
  f.frames(1);
  const auto star = f.find(ui::kUnsavedChangesName);
  ASSERT_TRUE(star.has_value());
  EXPECT_EQ(star->rect.x1 - star->rect.x0, 10);
  EXPECT_EQ(star->rect.y1 - star->rect.y0, 16);
  // Measured from where the name stood without the mark. Had the name begun at 500, the mark would
  // span 493 to 503, so the name has to move right to make room for it.
  EXPECT_FLOAT_EQ(star->rect.x0, saved_x - 7);
}

// A file line longer than the document area ends in an ellipsis inside it; the name keeps its
// whole width.
TEST(TitleBar, ALongFileLineStaysInsideTheDocumentArea) {
  Fixture f;
  f.box();
  const std::string path =
      "/t/a-file-name-far-too-long-for-the-title-bar-of-any-window-at-all.hvpart";
  ASSERT_EQ(save_part_as(f.app, path), FileOutcome::sent);
  const auto request = f.files.take();
  ASSERT_TRUE(request.has_value());
  const auto& create = std::get<part_files::CreateNewRequest>(*request);
  f.files.answer(part_files::WrittenReply{create.path, create.bytes});
  f.frames(1);
  const auto area = f.find("Document");
  const auto name = f.find("Part D-1-1-001 · Revision 2");
  // The control is registered under its whole text even when the drawn line is shortened, so the
  // full file line still finds it.
  const auto file =
      f.find("a-file-name-far-too-long-for-the-title-bar-of-any-window-at-all.hvpart · saved "
             "revision 2");
  ASSERT_TRUE(area.has_value());
  ASSERT_TRUE(name.has_value());
  ASSERT_TRUE(file.has_value());
  EXPECT_GE(name->rect.x0, area->rect.x0);
  EXPECT_LE(file->rect.x1, area->rect.x1);
  // The line must keep some width: an empty rectangle would also pass the check that it stays
  // inside the area.
  EXPECT_GT(file->rect.x1, file->rect.x0);
  ImFont* font = ui::sans_font(13);
  // The expected width is the name measured in one unwrapped line at the font's own size, so a
  // shortened name would fail here.
  EXPECT_FLOAT_EQ(name->rect.x1 - name->rect.x0,
                  font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, "Part D-1-1-001 · Revision 2").x);
}

// Worked rows: at 1280 the centre is 640, the left side allows 452 and the right 302, and the cap
// of 220 gives 420 to 860. At 1100 the right side allows 762 − 550 = 212. At 1024 with left items
// to 500, the left allows 4, raised to 80, which gives 432 to 592: the minimum width wins over the
// distance to the left items.
TEST(TitleBar, DocumentArea) {
  const struct {
    const char* name;
    ui::Rect title;
    float left;
    ui::Rect expected;
  } rows[] = {
      {"wide: at most 440", {0, 0, 1280, 34}, 180, {420, 0, 860, 34}},
      {"the right items bound it", {0, 0, 1100, 34}, 180, {550 - 212, 0, 550 + 212, 34}},
      {"narrow: at least 160", {0, 0, 1024, 34}, 500, {432, 0, 592, 34}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(document_area(row.title, row.left), row.expected);
  }
}

TEST(TitleBar, FileOpensAndClosesTheMenu) {
  Fixture f;
  const auto file = f.find("File");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->hover_text, "New, Open, Save, Save As, Close, projects, recent files and Quit");
  f.click(file->rect);
  ASSERT_TRUE(f.app.pop_up.has_value());
  // Points into the app's pop-up, so it is usable only until the pop-up is closed or replaced; it
  // is read before the next frame.
  const auto* menu = std::get_if<FileMenuPopUp>(&*f.app.pop_up);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->anchor.x, file->rect.x0);
  EXPECT_EQ(menu->anchor.y, file->rect.y1 + 2);
  f.frames(1);
  EXPECT_TRUE(f.find("File")->selected);
  // The second click on the button has to leave the menu closed, not close it and open it again.
  f.click(file->rect);
  EXPECT_FALSE(f.app.pop_up.has_value());
}

TEST(CommandBars, TabsSelectWithoutRunningACommand) {
  Fixture f;
  const auto features = f.find("Features tab");
  const auto sketch = f.find("Sketch tab");
  ASSERT_TRUE(features && sketch);
  EXPECT_EQ(features->kind, ui::ControlKind::selectable);
  EXPECT_TRUE(features->selected);
  EXPECT_FALSE(sketch->selected);
  // Kept to show that switching tabs writes nothing to the status line, as a run or refused
  // command might.
  const auto notice = f.app.status_line.text();
  f.click(sketch->rect);
  EXPECT_EQ(f.app.active_tab, CommandTab::sketch);
  EXPECT_EQ(f.app.open_command_kind(), OpenCommand::none);
  EXPECT_EQ(f.app.status_line.text(), notice);
  f.frames(1);
  EXPECT_TRUE(f.find("Sketch tab")->selected);
}

TEST(CommandBars, CompactButtonsOnTheSketchTab) {
  Fixture f;
  f.app.active_tab = CommandTab::sketch;
  f.frames(1);
  const auto rectangle = f.find("Rectangle");
  ASSERT_TRUE(rectangle.has_value());
  // An icon-only button does not show its name, so the hover text starts with it and the place
  // follows on its own line.
  EXPECT_EQ(rectangle->hover_text, "Rectangle\nSketch tab");
  const auto exit = f.find("Exit Sketch");
  ASSERT_TRUE(exit.has_value());
  // Exit Sketch keeps its label on a compact bar, so it must be clearly wider than the icon-only
  // Rectangle.
  EXPECT_GT(exit->rect.x1 - exit->rect.x0, rectangle->rect.x1 - rectangle->rect.x0 + 20);
  EXPECT_FALSE(exit->enabled);
  EXPECT_EQ(exit->hover_text, "No sketch is open.");  // a disabled button tells why
  const auto note = f.find(
      "Lines, rectangles and circles on the Front Plane, with horizontal, vertical, fixed and "
      "driving X and Y distances.");
  ASSERT_TRUE(note.has_value());
  const auto more = f.find("More");
  ASSERT_TRUE(more.has_value());
  EXPECT_GT(note->rect.x0, more->rect.x1);
  for (const CommandId id : {cmd::extruded_boss, cmd::rectangle, cmd::fix, cmd::rebuild}) {
    EXPECT_FALSE(compact_command(CommandTab::features, 1280, id)) << int(id);
  }
  // The limits are exclusive: 1439 is compact on the Sketch tab and 1440 is not, and 1179 is
  // compact on Features. Exit Sketch keeps its label even at 1000.
  EXPECT_TRUE(compact_command(CommandTab::sketch, 1439, cmd::sketch));
  EXPECT_FALSE(compact_command(CommandTab::sketch, 1440, cmd::rectangle));
  EXPECT_TRUE(compact_command(CommandTab::features, 1179, cmd::rectangle));
  EXPECT_FALSE(compact_command(CommandTab::sketch, 1000, cmd::exit_sketch));
}

// The commands of each tab's bar, in bar order.
std::vector<CommandId> bar_commands(CommandTab tab) {
  // This repeats the bar's order by hand, so a command added to or moved on a bar has to be
  // changed here too. The five commands inserted last close both bars, which makes 15 commands on
  // Features and 23 on Sketch.
  std::vector<CommandId> ids;
  if (tab == CommandTab::features) {
    ids = {cmd::extruded_boss, cmd::revolved_boss, cmd::edit_feature, cmd::edit_sketch, cmd::hole,
           cmd::cut_extrude, cmd::fillet, cmd::linear_pattern, cmd::circular_pattern, cmd::mirror};
  } else {
    ids = {cmd::sketch, cmd::exit_sketch, cmd::select, cmd::line, cmd::rectangle, cmd::circle,
           cmd::centerpoint_arc, cmd::three_point_arc, cmd::tangent_arc, cmd::sketch_fillet,
           cmd::straight_slot, cmd::smart_dimension, cmd::horizontal, cmd::vertical, cmd::fix,
           cmd::delete_, cmd::centerline, cmd::chamfer};
  }
  ids.insert(ids.end(), {cmd::rebuild, cmd::undo, cmd::redo, cmd::parts_library, cmd::project});
  return ids;
}

// The button of that label lying inside `area`.
std::optional<ui::ControlRecord> button_in(const Fixture& f, std::string_view label,
                                           const ui::Rect& area) {
  for (const auto& c : f.app.registry().controls()) {
    // The kind check passes over other controls of the same name, and all four edges must lie
    // inside. A button cut off at the edge of the area therefore counts as absent.
    if (c.label == label && c.kind == ui::ControlKind::button && c.rect.x0 >= area.x0 &&
        c.rect.x1 <= area.x1 && c.rect.y0 >= area.y0 && c.rect.y1 <= area.y1) {
      return c;
    }
  }
  return std::nullopt;
}

// From the smallest window up, around the widths where the bars show more labels: every command
// of the tab is either a button on the bar inside the window or, past the bar's last one, a row of
// the More menu, whose button is inside the window too. The order is the bar's throughout, so
// the turned part's sketch tools follow every other sketch tool and push none of them out. A bar
// that fits has no More button.
TEST(CommandBars, TheTabsCommandsStayInsideTheWindow) {
  const struct {
    int width;
    CommandTab tab;
    bool more;
  } cases[] = {
      {1024, CommandTab::features, false}, {1179, CommandTab::features, false},
      {1180, CommandTab::features, false}, {1599, CommandTab::features, false},
      {1600, CommandTab::features, false}, {2400, CommandTab::features, false},
      {1024, CommandTab::sketch, true},    {1280, CommandTab::sketch, true},
      {1439, CommandTab::sketch, true},    {1440, CommandTab::sketch, true},
      {1600, CommandTab::sketch, true},    {1920, CommandTab::sketch, true},
      {2203, CommandTab::sketch, true},    {2204, CommandTab::sketch, false},
      {2400, CommandTab::sketch, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} px, {} tab", c.width,
                             c.tab == CommandTab::sketch ? "Sketch" : "Features"));
    Fixture f(c.width, 720);
    f.app.active_tab = c.tab;
    f.frames(1);
    ui::Rect bar = ui::window_layout(f.app.last_content_rect(), {}).command_bar;
    // Clipped to the window, so that a button drawn past its right edge is not taken for one on
    // the bar.
    bar.x1 = std::min(bar.x1, static_cast<float>(c.width));
    const auto more = button_in(f, "More", bar);
    ASSERT_EQ(more.has_value(), c.more);
    const std::vector<CommandId> ids = bar_commands(c.tab);
    std::size_t on_bar = 0;
    float x = 0;
    // Walks the expected order until the first command without a button. `x` is the right edge of
    // the previous button, so each one must start to the right of it without overlap.
    for (; on_bar < ids.size(); ++on_bar) {
      const auto button = button_in(f, command_label(ids[on_bar], false), bar);
      if (!button) break;
      EXPECT_GT(button->rect.x0, x) << command_label(ids[on_bar], false);
      x = button->rect.x1;
    }
    if (!c.more) {
      // Without a More button nothing may be left over, so the walk must have reached the end of
      // the list.
      EXPECT_EQ(on_bar, ids.size());
      continue;
    }
    ASSERT_LT(on_bar, ids.size());
    EXPECT_EQ(more->hover_text, "Commands that do not fit in the bar");
    EXPECT_GT(more->rect.x0, x);
    f.click(more->rect);
    f.frames(1);
    ASSERT_TRUE(f.find("More")->selected);
    const auto menu = f.find("More commands");
    ASSERT_TRUE(menu.has_value());
    EXPECT_LE(menu->rect.x1, static_cast<float>(c.width));
    float y = menu->rect.y0;
    // Every command from the first missing one on must be absent from the bar and present in the
    // menu, each row below the one before. This also catches a later, narrower command drawn on
    // the bar after an earlier one was left out.
    for (std::size_t i = on_bar; i < ids.size(); ++i) {
      const std::string label = command_label(ids[i], false);
      EXPECT_FALSE(button_in(f, label, bar).has_value()) << label;
      const auto row = button_in(f, label, menu->rect);
      ASSERT_TRUE(row.has_value()) << label;
      EXPECT_GT(row->rect.y0, y) << label;
      y = row->rect.y1;
    }
  }
}

// A command of the More menu runs as its bar button would, and a refused one is disabled with the
// refusal; a second click on More closes the menu.
TEST(CommandBars, TheMoreMenuRunsTheCommandsThatDoNotFit) {
  Fixture f(1280, 720);
  f.box();
  f.app.active_tab = CommandTab::sketch;
  f.frames(1);
  const ui::Rect bar = ui::window_layout(f.app.last_content_rect(), {}).command_bar;
  // The test needs a width at which Undo does not fit; if the bar ever has room for it here,
  // choose a narrower window.
  ASSERT_FALSE(button_in(f, "Undo", bar).has_value());
  const auto more = button_in(f, "More", bar);
  ASSERT_TRUE(more.has_value());
  const auto open_menu = [&f, &more] {
    f.click(more->rect);
    f.frames(1);
    const auto menu = f.find("More commands");
    // An empty rectangle stands for a menu that did not open; no button lies inside it, so the
    // lookups that follow fail the test.
    return menu ? menu->rect : ui::Rect{};
  };
  ui::Rect menu = open_menu();
  const auto redo = button_in(f, "Redo", menu);
  ASSERT_TRUE(redo.has_value());
  EXPECT_FALSE(redo->enabled);
  // If Redo were available there would be no reason, and the expected text becomes "runs", which
  // fails as a readable mismatch instead of reading an empty optional.
  EXPECT_EQ(redo->hover_text, command_unavailable_reason(f.app, cmd::redo).value_or("runs"));
  const auto undo = button_in(f, "Undo", menu);
  ASSERT_TRUE(undo.has_value());
  ASSERT_TRUE(undo->enabled);
  const std::size_t steps = f.s.part().undo.size();
  const auto revision = f.s.part().revision;
  f.click(undo->rect);
  f.frames(1);
  // One step moves from undo to redo. The revision must differ from the one before, but the test
  // does not fix its new value.
  EXPECT_EQ(f.s.part().undo.size(), steps - 1);
  EXPECT_EQ(f.s.part().redo.size(), 1U);
  EXPECT_NE(f.s.part().revision, revision);
  // Works whether or not running a row closes the menu. Clicking More while it is still open would
  // close it, so the click is made only when no pop-up is left.
  if (!f.app.pop_up) menu = open_menu();
  ASSERT_TRUE(f.app.pop_up.has_value());
  ASSERT_TRUE(std::holds_alternative<MoreCommandsPopUp>(*f.app.pop_up));
  const auto redo_now = button_in(f, "Redo", menu);
  ASSERT_TRUE(redo_now.has_value());
  EXPECT_TRUE(redo_now->enabled);
  f.click(more->rect);
  EXPECT_FALSE(f.app.pop_up.has_value());
}

// The open sketch's tool is the one button shown chosen; none is without a sketch.
TEST(CommandBars, TheActiveSketchToolIsShownChosen) {
  Fixture f;
  f.app.active_tab = CommandTab::sketch;
  f.frames(1);
  const auto chosen = [&f] {
    // Collects every chosen button in the window. Comparing the whole list with one label shows
    // both that the tool is chosen and that the previous one no longer is.
    std::vector<std::string> labels;
    for (const auto& c : f.app.registry().controls()) {
      if (c.kind == ui::ControlKind::button && c.selected) labels.push_back(c.label);
    }
    return labels;
  };
  EXPECT_EQ(chosen(), std::vector<std::string>{});
  for (const char* tool : {"Rectangle", "Line", "Circle", "Select"}) {
    SCOPED_TRACE(tool);
    // Looked up anew in each round, because the click before it may have changed the layout.
    const auto button = f.find(tool);
    ASSERT_TRUE(button.has_value());
    f.click(button->rect);
    f.frames(1);
    EXPECT_EQ(chosen(), std::vector<std::string>{tool});
  }
}

TEST(CommandBars, ViewToolsAndSearch) {
  Fixture f(1024, 640);
  const auto fit = f.find("Zoom to Fit");
  const auto zoom_in = f.find("Zoom In");
  ASSERT_TRUE(fit && zoom_in);
  // Even with "View tools (Shift+Z)" as its place, the text keeps the "{name} ({place})" form,
  // hence the nested brackets.
  EXPECT_EQ(zoom_in->hover_text, "Zoom In (View tools (Shift+Z))");
  // In this narrow window Zoom to Fit still shows its name while Zoom In is icon-only, so the
  // first must be more than 20 points wider.
  EXPECT_GT(fit->rect.x1 - fit->rect.x0, zoom_in->rect.x1 - zoom_in->rect.x0 + 20);
  const auto search = f.find("Search commands");
  ASSERT_TRUE(search.has_value());
  EXPECT_GE(search->rect.x1 - search->rect.x0, 220);
  EXPECT_EQ(search->hover_text, "Find a command by name (Ctrl+K)");
  const auto orientation = f.find("View Orientation");
  ASSERT_TRUE(orientation.has_value());
  f.click(orientation->rect);
  ASSERT_TRUE(f.app.pop_up.has_value());
  const auto* menu = std::get_if<ViewOrientationPopUp>(&*f.app.pop_up);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->anchor.x, orientation->rect.x0);
  // This menu opens 4 points below its button, where the File menu opens 2 below.
  EXPECT_EQ(menu->anchor.y, orientation->rect.y1 + 4);
}

}  // namespace
}  // namespace hv::shell
