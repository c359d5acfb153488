/*
 * Drives the workbench app pass by pass in a headless window and checks what its command pop-ups
 * record. A test usually sets app.pop_up or app.open_command directly, calls settle, and reads
 * labels, rectangles, enabled flags and hover texts from the control registry. Clicks and key
 * presses go through the testing helpers, which receive the fixture's pass as a callback. Expected
 * labels and refusals are mostly computed by the shell's own functions, so the tests compare the
 * drawn rows with the logic behind them.
 */
#include "workbench/shell/command_menus.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "workbench/shell/command_search.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/frame_pass.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/testing/remote_starts.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/ui/testing/window_input.hpp"
#include "workbench/ui/text_field.hpp"
#include "workbench/ui/text_styles.hpp"
#include <imgui_internal.h>

namespace hv::shell {
namespace {

using testing::start_with;

struct Fixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app;
  desktop::WindowPass last;

  explicit Fixture(RemoteChoice remote = RemoteNone{}) : app(start_with(std::move(remote))) {
    pass();
  }
  // Moves the window's clock forward before running the app, so time never stands still between
  // two passes, and keeps the newest result in last.
  void pass() {
    window.advance_time(0.016);
    last = window.run_pass(app);
  }
  // Runs three passes because a change made during one pass may only show in the controls recorded
  // by a later one. Call it after writing to app and before reading the registry.
  void settle() {
    for (int i = 0; i < 3; ++i) pass();
  }
  // The controls recorded after the pop-up's own area (the last control of that label: the
  // pop-up is drawn over the bars, which may hold a button of the same name), up to the end of
  // the frame.
  [[nodiscard]] std::vector<ui::ControlRecord> after(std::string_view area) const {
    const auto& controls = app.registry().controls();
    // Searches backwards for the last control with the area's label. With the records Save, Menu,
    // Cut, Menu, OK, Cancel and the area Menu, the result is OK and Cancel.
    auto it = std::find_if(controls.rbegin(), controls.rend(),
                           [&](const ui::ControlRecord& c) { return c.label == area; });
    // An area that was not recorded gives an empty list, so a pop-up that failed to open shows up
    // as missing rows in the caller's checks.
    if (it == controls.rend()) return {};
    // The base of a reverse iterator points one past the element found, so the area's own record
    // is left out.
    return {it.base(), controls.end()};
  }
  // Returns a copy of the first match after the area, so the record stays usable when later passes
  // refill the registry.
  [[nodiscard]] std::optional<ui::ControlRecord> in_pop_up(std::string_view area,
                                                           std::string_view label) const {
    for (const auto& c : after(area)) {
      if (c.label == label) return c;
    }
    return std::nullopt;
  }
  // Keeps the recorded order and duplicates, which lets tests compare a whole menu with one
  // expected list. Controls of other kinds, such as text fields, are dropped.
  [[nodiscard]] std::vector<std::string> buttons_after(std::string_view area) const {
    std::vector<std::string> out;
    for (const auto& c : after(area)) {
      if (c.kind == ui::ControlKind::button) out.push_back(c.label);
    }
    return out;
  }
  // Puts the query straight into the pop-up state without any typing, replacing whatever pop-up
  // was there.
  void search(std::string query) {
    app.pop_up = CommandSearchPopUp{std::move(query)};
    settle();
  }
  void click(const ui::Rect& r) {
    ui::testing::click_at(window, r, [this] { pass(); });
  }
  void press(ImGuiKey key) {
    ui::testing::press_key(window, key, [this] { pass(); });
  }
  [[nodiscard]] bool shows(std::string_view label) const {
    return app.registry().find(label).has_value();
  }
};

TEST(CommandSearchPanel, HintsForAnEmptyAndAnUnknownQuery) {
  struct Row {
    const char* query;
    bool familiar;
    bool unknown;
  };
  // Three spaces count as empty because the search trims the query. The word fit matches Zoom to
  // Fit, so neither hint may appear.
  const Row rows[] = {{"", true, false}, {"   ", true, false}, {"zzz", false, true},
                      {"fit", false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    // A fresh app for each row keeps one query's pop-up from affecting the next.
    Fixture f;
    f.search(row.query);
    EXPECT_EQ(f.shows(kFamiliarNames), row.familiar);
    EXPECT_EQ(f.shows(kNoSuchCommand), row.unknown);
  }
}

TEST(CommandSearchPanel, ShowsAtMostEightRowsWithPlaceOrRefusal) {
  Fixture f;
  // The query must match more commands than fit, or the limit on the rows would not be exercised.
  ASSERT_GT(search_commands("e").size(), kSearchRowsShown);
  f.search("e");
  const auto shown = f.buttons_after("Search commands");
  ASSERT_EQ(shown.size(), kSearchRowsShown);
  const auto ids = search_commands("e");
  for (std::size_t i = 0; i < kSearchRowsShown; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i], offered_command_label(f.app, ids[i]));
    const auto button = f.in_pop_up("Search commands", shown[i]);
    ASSERT_TRUE(button);
    // An available command shows its place from the command table; a refused one shows the reason
    // instead and its button is disabled.
    const auto refusal = command_unavailable_reason(f.app, ids[i]);
    EXPECT_EQ(button->enabled, !refusal.has_value());
    const std::string note = refusal ? *refusal : std::string(command_entry(ids[i]).place);
    EXPECT_TRUE(f.shows(note)) << note;
  }
}

TEST(CommandSearchPanel, RebuildOnTheSimulatedRemote) {
  Fixture f(RemoteSimulated{});
  // Five commands match this word, so the row limit cannot hide either of the two looked for
  // below.
  f.search("remote");
  const auto shown = f.buttons_after("Search commands");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Rebuild on Simulated remote"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Connect to remote worker… (Simulated)"),
            shown.end());
}

TEST(CommandSearchPanel, ChoosingARowClosesThePopUpAndRunsIt) {
  Fixture f;
  f.search("project");
  // Looked up inside the pop-up because the bars behind it may hold a button with the same label.
  const auto row = f.in_pop_up("Search commands", "Project");
  ASSERT_TRUE(row);
  ASSERT_TRUE(row->enabled);
  f.click(row->rect);
  EXPECT_FALSE(f.app.pop_up);
  EXPECT_TRUE(f.app.panels.project_panel);
}

TEST(CommandSearchPanel, EnterRunsTheFirstAvailableResult) {
  Fixture f;
  f.search("");
  const auto field = f.app.registry().find(kSearchHint);
  ASSERT_TRUE(field);
  f.click(field->rect);
  // Typed text goes to the active widget, so the click must have activated the search field before
  // any text is added.
  ASSERT_EQ(ImGui::GetActiveID(), ui::text_field_id(static_cast<int>(TextField::command_search)));
  // For proj, the Project command scores 1 as a name prefix, while New Project and Open Project
  // score 2, so Enter reaches Project first.
  f.window.add_text("proj");
  f.settle();
  ASSERT_TRUE(f.app.pop_up);
  EXPECT_EQ(std::get<CommandSearchPopUp>(*f.app.pop_up).query, "proj");
  f.press(ImGuiKey_Enter);
  EXPECT_FALSE(f.app.pop_up);
  EXPECT_TRUE(f.app.panels.project_panel);
}

TEST(CommandSearchPanel, FirstAvailableLooksPastRefusedCommands) {
  Fixture f;
  // Without a sketch editor, Exit Sketch and OK are refused; Zoom to Fit is not.
  ASSERT_TRUE(command_unavailable_reason(f.app, cmd::exit_sketch));
  ASSERT_TRUE(command_unavailable_reason(f.app, cmd::ok));
  ASSERT_FALSE(command_unavailable_reason(f.app, cmd::zoom_to_fit));
  EXPECT_EQ(first_available(f.app, {cmd::exit_sketch, cmd::ok, cmd::zoom_to_fit}), cmd::zoom_to_fit);
  EXPECT_EQ(first_available(f.app, {cmd::exit_sketch, cmd::ok}), std::nullopt);
}

TEST(CommandMenus, RowsFollowThePopUpAndTheOpenCommand) {
  Fixture f;
  f.app.pop_up = ShortcutBarPopUp{{400, 200}};
  f.settle();
  EXPECT_EQ(f.buttons_after("Shortcut bar (S)"),
            (std::vector<std::string>{"Sketch", "Extruded Boss/Base", "Revolved Boss/Base",
                                      "Edit Feature", "Zoom to Fit", "Search commands"}));
  // An open command changes the bar's rows: OK and Cancel replace the sketch and feature commands,
  // while the last two rows stay.
  f.app.open_command = FeatureEditor{};
  f.app.pop_up = ShortcutBarPopUp{{400, 200}};
  f.settle();
  EXPECT_EQ(f.buttons_after("Shortcut bar (S)"),
            (std::vector<std::string>{"OK", "Cancel", "Zoom to Fit", "Search commands"}));
}

TEST(CommandMenus, FileMenuShowsShortcutsRightAligned) {
  Fixture f;
  f.app.pop_up = FileMenuPopUp{{300, 100}};
  f.settle();
  const auto save_as = f.app.registry().find("Save As…");
  const auto shortcut = f.app.registry().find("Ctrl+Shift+S");
  ASSERT_TRUE(save_as);
  ASSERT_TRUE(shortcut);
  // The shortcut must start in the right half of the row and end inside it. For a row from 100 to
  // 300 it starts beyond 200 and ends at 300 or before.
  EXPECT_GT(shortcut->rect.x0, (save_as->rect.x0 + save_as->rect.x1) / 2);
  EXPECT_LE(shortcut->rect.x1, save_as->rect.x1);
  EXPECT_GE(shortcut->rect.y0, save_as->rect.y0);
  EXPECT_LE(shortcut->rect.y1, save_as->rect.y1);
}

TEST(CommandMenus, ARefusedRowIsDisabledWithItsRefusalAsHoverText) {
  Fixture f;
  f.app.pop_up = ShortcutBarPopUp{{400, 200}};
  f.settle();
  const auto refusal = command_unavailable_reason(f.app, cmd::edit_feature);
  ASSERT_TRUE(refusal);
  const auto row = f.app.registry().find("Edit Feature");
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->enabled);
  EXPECT_EQ(row->hover_text, *refusal);
}

TEST(CommandMenus, TheFirstAvailableRowTakesTheFocusOnceOpened) {
  Fixture f;
  f.app.pop_up = ViewOrientationPopUp{{400, 200}};
  // Set by hand because the test assigns the pop-up directly. The app must clear the flag once it
  // has been used, or the focus could be taken again on later passes.
  f.app.pop_up_just_opened = true;
  f.settle();
  EXPECT_FALSE(f.app.pop_up_just_opened);
  const auto focused = ui::focused_widget(f.app.viewport_focused);
  ASSERT_TRUE(focused.has_value());
  const auto front = f.app.registry().find("Front");
  ASSERT_TRUE(front);
  // The focus is known by widget id and the row by label, so the two are matched through their
  // rectangles.
  EXPECT_EQ(f.app.registry().last_frame_rect(*focused), front->rect);
}

// Adds an open sketch editor with a value entry whose text is not a number. The base constructor
// has already run one pass without the editor, hence the extra settle.
struct SketchFixture : Fixture {
  SketchFixture() {
    app.open_command = sketch::open_sketch_editor(app.session().part().content.sketch,
                                                  app.session().part().entity_number_floor,
                                                  sketch::SketchTool::select);
    editor().dimension_box = sketch::DimensionBox{
        {"abc", std::nullopt},
        sketch::dimension_target::RectangleSide{sketch::RectangleSide::width, 1}, 500, 300};
    settle();
  }
  // Valid only while the open command is a sketch editor; std::get throws for any other
  // alternative.
  sketch::SketchEditor& editor() { return std::get<sketch::SketchEditor>(app.open_command); }
};

TEST(ValuePopUp, ABadLengthKeepsItOpenWithTheRefusal) {
  SketchFixture f;
  // Copied before the click, so the final check looks for the help text as it was before the
  // refusal replaced it.
  const std::string help(value_entry_help(f.editor(), *f.editor().dimension_box));
  EXPECT_TRUE(f.shows(help));
  const auto apply = f.app.registry().find("Apply");
  ASSERT_TRUE(apply);
  f.click(apply->rect);
  f.pass();
  ASSERT_TRUE(f.editor().dimension_box);
  EXPECT_EQ(f.editor().dimension_box->field.error,
            "Not a number. Type a length such as 40 or 12.5.");
  EXPECT_TRUE(f.shows("Not a number. Type a length such as 40 or 12.5."));
  EXPECT_FALSE(f.shows(help));
}

TEST(ValuePopUp, DiscardClosesTheEntry) {
  SketchFixture f;
  const auto discard = f.app.registry().find("Discard");
  ASSERT_TRUE(discard);
  EXPECT_EQ(discard->hover_text, "Discard this value (Esc)");
  // The text abc that Apply refuses does not stop Discard, which closes the entry without needing
  // a valid value.
  f.click(discard->rect);
  EXPECT_FALSE(f.editor().dimension_box);
}

}  // namespace
}  // namespace hv::shell
