/*
 * Checks the remote windows at three levels: the pure text and rule functions against literal
 * results, whole frames of the workbench in a headless window, and one run in a real window whose
 * pixels are read. In the headless tests a test puts state straight into the application or the
 * session, runs passes, and then reads the accessibility registry that the last frame filled,
 * which also supplies the rectangles for clicks. Layout takes a few frames to settle, so tests
 * settle before they click or measure. Answers from the account store arrive from another thread,
 * so tests that depend on them poll with real sleeps and a bounded number of passes.
 */
#include "workbench/shell/remote_windows.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "platform/check.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/session/testing/remote_request.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/testing/remote_starts.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/window_input.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

using testing::ssh_endpoint;
using testing::start_with;

// A control as the registry lists it: kind and label.
struct Seen {
  ui::ControlKind kind;
  std::string label;
  // Stays true for labels and regions, so an expected list spells this out for buttons only.
  bool enabled = true;
  friend bool operator==(const Seen&, const Seen&) = default;
};
// GoogleTest prints a mismatching list through this operator, which it finds because it stands in
// the namespace of Seen. The kind appears as its number.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << static_cast<int>(s.kind) << " " << s.label << (s.enabled ? "" : " (disabled)");
}

// The enabled flag is left out of the braces and so takes its default, true.
Seen text(std::string label) { return {ui::ControlKind::label, std::move(label)}; }
Seen button(std::string label, bool enabled = true) {
  return {ui::ControlKind::button, std::move(label), enabled};
}

// The headless window and the application with a remote choice.
struct Fixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app;
  desktop::WindowPass last;

  // Runs one frame at once, so a test begins with an application that has already drawn and a
  // registry that is filled. The window is declared before the application and is therefore built
  // first and destroyed last.
  explicit Fixture(RemoteChoice remote = RemoteSimulated{}, int width = 1280, int height = 720)
      : window(width, height), app(start_with(std::move(remote))) {
    pass();
  }
  session::Session& s() { return app.session(); }

  void pass() {
    // Moves the scripted clock by about one frame at 60 Hz. Time in the toolkit thus depends on
    // the number of passes and not on how fast the test machine is.
    window.advance_time(0.016);
    last = window.run_pass(app);
  }
  // Passes until the session's start-up read of the account's setting has answered, so that a
  // setting a test puts in is not overwritten.
  void wait_for_setting() {
    // Up to 2000 tries of at least 1 ms each, so a missing answer fails after some seconds and
    // does not hang. The sleep is real because the scripted clock does not move the thread that
    // answers, and the pass lets the application take the answer over.
    for (int i = 0;
         i < 2000 && std::holds_alternative<session::SettingReading>(s().remote_setting()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pass();
    }
    // Tells the two ways out of the loop apart: an answer, or no tries left. A fatal assertion
    // leaves only this helper, and the calling test goes on after it.
    ASSERT_FALSE(std::holds_alternative<session::SettingReading>(s().remote_setting()));
  }
  // A few frames: a new auto-sized window settles its size in its second frame.
  void settle() {
    for (int i = 0; i < 3; ++i) pass();
  }
  [[nodiscard]] std::optional<ui::ControlRecord> find(std::string_view label) const {
    return app.registry().find(label);
  }
  // Everything recorded after the window's own area, in drawing order; none when it is not
  // shown.
  [[nodiscard]] std::optional<std::vector<Seen>> contents(std::string_view window_name) const {
    // Works by position: the window's area is recorded before its contents, and everything after
    // it up to the end of the list counts as contents. A control recorded after the remote window
    // in the same frame would therefore show up here and break the exact comparisons.
    const auto& controls = app.registry().controls();
    auto it = std::find_if(controls.begin(), controls.end(),
                           [&](const ui::ControlRecord& c) { return c.label == window_name; });
    if (it == controls.end()) return std::nullopt;
    std::vector<Seen> out;
    // The loop steps on before its first read, so the area's own record is left out.
    for (++it; it != controls.end(); ++it) out.push_back({it->kind, it->label, it->enabled});
    return out;
  }
  // A rectangle without extent has the point itself as its centre, so the shared click helper can
  // serve for a bare position.
  void click_at(float x, float y) { ui::testing::click_at(window, {x, y, x, y}, [&] { pass(); }); }
  // Aims at the rectangle recorded in the last frame. If the window is still changing its size,
  // the click can land beside the button, so call settle() first.
  void click(std::string_view label) {
    const auto c = find(label);
    ASSERT_TRUE(c.has_value()) << label;
    click_at((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
  }
  // Key down and key up each get their own pass. The toolkit sees one press, and the key is not
  // still held in the frames that follow.
  void press(ImGuiKey key) {
    window.set_key(key, true);
    pass();
    window.set_key(key, false);
    pass();
  }
};

// An application that draws something of its own after the workbench's frame.
class DrawApp : public desktop::WindowApp {
 public:
  // Only the frame pass does anything. A workbench wrapped in the draw function gets no logic pass
  // unless that function calls it.
  explicit DrawApp(std::function<void(desktop::WindowPass&)> draw) : draw_(std::move(draw)) {}
  void logic_pass(desktop::WindowPass&) override {}
  void frame_pass(desktop::WindowPass& pass) override { draw_(pass); }

 private:
  std::function<void(desktop::WindowPass&)> draw_;
};

// One pass of a window with the scripted clock moved on.
void step(desktop::HeadlessWindow& window, desktop::WindowApp& app) {
  window.advance_time(0.016);
  window.run_pass(app);
}

// A click at the centre of a rectangle: pointer there, button down, button up.
void click_centre(desktop::HeadlessWindow& window, desktop::WindowApp& app, const ui::Rect& r) {
  ui::testing::click_at(window, r, [&] { step(window, app); });
}

// Written out here and not taken from the shell, so a changed wording fails. The test under X also
// finds the line in the registry by this whole text.
constexpr std::string_view kSimulatedConnectText =
    "Simulated: connects the in-app simulation (demo option). No network is used. No part data "
    "is sent.";

TEST(RemoteWindowsConnect, TextsByEndpoint) {
  struct Case {
    const char* name;
    remote::RemoteEndpoint endpoint;
    std::vector<WindowText> texts;
  };
  // An endpoint without a remote yields an empty list, without even a heading. The frame code can
  // take that as the sign that there is nothing to show.
  const Case cases[] = {
      {"simulated remote",
       remote::Simulated{},
       {{"Connect to simulated remote", TextLook::heading},
        {std::string(kSimulatedConnectText), TextLook::remote}}},
      {"ssh endpoint",
       ssh_endpoint(),
       {{"Connect to remote worker", TextLook::heading},
        {"Contacts me@h.example:22. No part data is sent.", TextLook::body},
        {"It runs the worker at /opt/hv/halvermoss-worker on that host with its capabilities "
         "check, and pins the worker ID, backend and evaluator it reports.",
         TextLook::small}}},
      {"no remote", remote::NoRemote{}, {}},
  };
  for (const auto& c : cases) {
    // Adds the case's name to each failure message inside the loop, since the line number is the
    // same for all cases.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(connect_window_texts(c.endpoint), c.texts);
  }
}

TEST(RemoteWindowsConnect, SimulatedWindowShowsOnlyItsTextAndButtons) {
  Fixture f;
  f.app.remote_window = RemoteWindow{RemoteWindowKind::connect};
  f.settle();
  // The whole list is compared, so an extra control fails as well as a missing one. Cancel stands
  // before Connect, which matters because the first button of the row gets the keyboard focus.
  const std::vector<Seen> want{text("Connect to simulated remote"),
                               text(std::string(kSimulatedConnectText)), button("Cancel"),
                               button("Connect")};
  EXPECT_EQ(f.contents(kConnectWindowName), want);
  // Opening and drawing the window must not contact the remote; only pressing Connect does.
  EXPECT_EQ(f.s().remote_contact_count(), 0u);
}

TEST(RemoteWindowsConnect, CancelEscapeAndAClickOutsideContactNothing) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> close;
  };
  // All three ways out must end in the same state and notice. In the 1280 × 720 window the 480
  // wide pop-up covers x from 400 to 880, so the point (20, 710) lies well outside it.
  const Case cases[] = {
      {"Cancel", [](Fixture& f) { f.click("Cancel"); }},
      {"Escape", [](Fixture& f) { f.press(ImGuiKey_Escape); }},
      {"a click outside", [](Fixture& f) { f.click_at(20, 710); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application for each case, because closing uses up the stored window and leaves a
    // notice that would hide a missing one in the next case.
    Fixture f;
    f.app.remote_window = RemoteWindow{RemoteWindowKind::connect};
    f.settle();
    ASSERT_TRUE(f.contents(kConnectWindowName).has_value());
    c.close(f);
    EXPECT_FALSE(f.app.remote_window.has_value());
    EXPECT_EQ(f.app.status_line.text(), "Connect cancelled; nothing was contacted.");
    EXPECT_EQ(f.s().remote_contact_count(), 0u);
    EXPECT_TRUE(std::holds_alternative<remote::NotConnected>(f.s().remote().connection));
    // The registry still describes the frame in which the answer was given. One more pass shows
    // that the window is no longer drawn.
    f.pass();
    EXPECT_FALSE(f.contents(kConnectWindowName).has_value());
  }
}

TEST(RemoteWindowsConnect, ConnectClosesTheWindowAndStartsOneProbe) {
  Fixture f;
  f.app.remote_window = RemoteWindow{RemoteWindowKind::connect};
  f.settle();
  f.click("Connect");
  EXPECT_FALSE(f.app.remote_window.has_value());
  EXPECT_EQ(f.s().remote_contact_count(), 1u);
  // Asks only that the connection has left NotConnected, not which later state it is in, so the
  // test does not depend on how far the probe has come.
  EXPECT_FALSE(std::holds_alternative<remote::NotConnected>(f.s().remote().connection));
  f.pass();
  EXPECT_FALSE(f.contents(kConnectWindowName).has_value());
}

TEST(RemoteWindowsConnect, WithoutARemoteTheWindowIsDroppedUnseen) {
  Fixture f(RemoteNone{});
  f.app.remote_window = RemoteWindow{RemoteWindowKind::connect};
  f.pass();
  EXPECT_FALSE(f.app.remote_window.has_value());
  EXPECT_FALSE(f.contents(kConnectWindowName).has_value());
  // Dropping the window is not a cancel: no notice appears, and the window does not count as
  // having been shown, so remote_window_last stays empty too.
  EXPECT_FALSE(f.app.status_line.text().has_value());
  EXPECT_FALSE(f.app.remote_window_last.has_value());
}

TEST(RemoteWindowsConnect, FirstButtonTakesTheKeyboardFocusOnce) {
  Fixture f;
  f.app.remote_window = RemoteWindow{RemoteWindowKind::connect};
  f.pass();
  EXPECT_EQ(f.app.remote_window_last, RemoteWindowShown::connect);
  // The flag is used up in the first frame that draws the window. If it stayed set, later frames
  // would pull the focus back to the first button while the user moves through the others.
  EXPECT_FALSE(f.app.remote_window_just_opened);
  f.settle();
  // The toolkit knows the focused widget by id and the registry knows controls by label, so the
  // two are matched through the rectangle of the last frame.
  const auto focused = ui::focused_widget(f.app.viewport_focused);
  ASSERT_TRUE(focused.has_value());
  const auto cancel = f.find("Cancel");
  ASSERT_TRUE(cancel.has_value());
  EXPECT_EQ(f.app.registry().last_frame_rect(*focused), cancel->rect);
}

TEST(RemoteWindowsConnect, WidthAndCentre) {
  struct Case {
    int width;
    float window_width;
  };
  // Available − 80, at most 480, at least 280.
  const Case cases[] = {{1280, 480}, {500, 420}, {300, 280}};
  // 1280 − 80 = 1200 is cut to 480, 500 − 80 = 420 stays as it is, and 300 − 80 = 220 is raised to
  // 280. In the last case the left edge is then expected at (300 − 280) / 2 = 10.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Fixture f(RemoteSimulated{}, c.width, 720);
    f.app.remote_window = RemoteWindow{RemoteWindowKind::connect};
    f.settle();
    const auto area = f.find(kConnectWindowName);
    ASSERT_TRUE(area.has_value());
    // The width has to match the rule, while the position may be off by one pixel, which leaves
    // room for rounding when the window is centred.
    EXPECT_FLOAT_EQ(area->rect.x1 - area->rect.x0, c.window_width);
    EXPECT_NEAR(area->rect.x0, (static_cast<float>(c.width) - c.window_width) / 2, 1.0f);
    EXPECT_NEAR((area->rect.y0 + area->rect.y1) / 2, 360, 1.0f);
  }
}

TEST(RemoteWindowsQuestion, ShowsExactlyWhileTheSessionAsks) {
  Fixture f;
  f.wait_for_setting();
  // While the setting is read the request asks nothing.
  session::testing::place_remote_request(f.s(), session::RemoteRequestPhase::reading_setting);
  f.settle();
  EXPECT_FALSE(f.contents(kQuestionWindowName).has_value());
  session::testing::writable(f.s()).remote_request->phase =
      session::RemoteRequestPhase::asking_user;
  f.settle();
  const auto seen = f.contents(kQuestionWindowName);
  ASSERT_TRUE(seen.has_value());
  // Six texts and then three buttons, so the buttons stand at 6, 7 and 8. The fatal check also
  // guards the indexing below.
  ASSERT_EQ(seen->size(), 9u);
  EXPECT_EQ((*seen)[0], text("Remote compute for this account"));
  EXPECT_EQ((*seen)[1], text("Rebuild on Simulated remote (demo option, no network) needs this "
                             "account's choice. It is asked once and remembered."));
  EXPECT_EQ((*seen)[6], button("Cancel"));
  EXPECT_EQ((*seen)[7], button("Keep compute local"));
  EXPECT_EQ((*seen)[8], button("Allow remote compute"));
  // A stored window waits behind the question and shows once the session stops asking: an edit
  // of the part makes the request no longer hold.
  f.app.remote_window = RemoteWindow{RemoteWindowKind::remote_compute_setting};
  f.pass();
  EXPECT_TRUE(f.contents(kQuestionWindowName).has_value());
  EXPECT_FALSE(f.contents(kSettingWindowName).has_value());
  session::testing::writable(f.s()).part.revision += 1;
  f.pass();
  EXPECT_FALSE(f.contents(kQuestionWindowName).has_value());
  EXPECT_TRUE(f.contents(kSettingWindowName).has_value());
}

TEST(RemoteWindowsQuestion, ButtonsAndEscapeAnswerTheSession) {
  using client::ComputeAccess;
  struct Case {
    const char* name;
    std::function<void(Fixture&)> answer;
    ComputeAccess stored;
    std::optional<std::string> notice;
  };
  const std::string still_not_chosen =
      "Remote compute is still not chosen for this account; nothing was sent.";
  // Cancel and Escape must give the same answer: the choice stays undecided and a notice says that
  // nothing was sent. The two real choices are stored; for them the table holds no notice, and the
  // status line is then not checked.
  const Case cases[] = {
      {"Cancel answers 2", [](Fixture& f) { f.click("Cancel"); }, ComputeAccess::undecided,
       still_not_chosen},
      {"Escape answers 2", [](Fixture& f) { f.press(ImGuiKey_Escape); }, ComputeAccess::undecided,
       still_not_chosen},
      {"Keep compute local answers 1", [](Fixture& f) { f.click("Keep compute local"); },
       ComputeAccess::local_only, std::nullopt},
      {"Allow remote compute answers 0", [](Fixture& f) { f.click("Allow remote compute"); },
       ComputeAccess::allow_remote, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.wait_for_setting();
    session::testing::place_remote_request(f.s(), session::RemoteRequestPhase::asking_user);
    f.settle();
    ASSERT_TRUE(f.contents(kQuestionWindowName).has_value());
    c.answer(f);
    // The question closes in the session as soon as the answer is handed over, without waiting for
    // the store to reply.
    EXPECT_FALSE(f.s().remote_question_open());
    f.pass();  // the logic pass takes the session's notice over
    if (c.notice) {
      EXPECT_EQ(f.app.status_line.text(), c.notice);
    }
    // The store's reply, when one was asked for, comes back through the account thread.
    for (int i = 0; i < 2000 && f.s().remote_setting() !=
                                    session::RemoteComputeSetting{session::SettingKnown{c.stored}};
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      f.pass();
    }
    // The loop above also ends when its tries run out, so the value is checked once more here.
    EXPECT_EQ(f.s().remote_setting(),
              session::RemoteComputeSetting{session::SettingKnown{c.stored}});
    // Asks the store itself and not the session's copy, so a choice that the session shows but did
    // not keep is caught.
    const auto kept = f.app.account_store().backend->load();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, c.stored);
    f.pass();
    EXPECT_FALSE(f.contents(kQuestionWindowName).has_value());
  }
}

TEST(RemoteWindowsQuestion, Texts) {
  const auto texts = question_window_texts(ssh_endpoint());
  // Guards the fixed positions below. The first body text and the last line are compared whole,
  // while the two long explanations are compared by their beginning only, so the rest of their
  // wording is not covered here.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[1], (WindowText{"Rebuild on me@h.example:22 needs this account's choice. It is "
                                  "asked once and remembered.",
                                  TextLook::body}));
  EXPECT_EQ(texts[2].look, TextLook::body);
  EXPECT_TRUE(texts[2].text.starts_with("Allow remote compute: from now on, Rebuild on a paired"));
  EXPECT_TRUE(
      texts[3].text.starts_with("Keep compute local: nothing is sent to any paired worker"));
  EXPECT_EQ(texts[4].look, TextLook::small);
  EXPECT_EQ(texts[5],
            (WindowText{"Cancel leaves it not chosen and sends nothing.", TextLook::small}));
}

TEST(RemoteWindowsSetting, ChoiceGivesButtonsAndText) {
  using client::ComputeAccess;
  struct Case {
    const char* name;
    session::RemoteComputeSetting setting;
    bool keep_local;
    bool allow;
    std::string line;
  };
  // The button for the choice already in force is disabled: "allowed" leaves only Keep compute
  // local, "local only" leaves only Allow remote compute, and "not chosen" leaves both. While the
  // setting is being read or could not be read, neither may be pressed, because there is no known
  // choice to change.
  const Case cases[] = {
      {"allowed", session::SettingKnown{ComputeAccess::allow_remote}, true, false,
       "Remote compute for this account: allowed."},
      {"local only", session::SettingKnown{ComputeAccess::local_only}, false, true,
       "Remote compute for this account: local only."},
      {"not chosen", session::SettingKnown{ComputeAccess::undecided}, true, true,
       "Remote compute for this account: not chosen."},
      {"being read", session::SettingReading{}, false, false,
       "Remote compute for this account: being read\u2026."},
      {"unreadable", session::SettingUnreadable{"permission denied"}, false, false,
       "Remote compute for this account: could not be read (permission denied); remote compute "
       "is not allowed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.wait_for_setting();
    // Has to come after the wait, since the start-up read would otherwise replace the planted
    // setting when it answers.
    session::testing::writable(f.s()).remote_setting = c.setting;
    f.app.remote_window = RemoteWindow{RemoteWindowKind::remote_compute_setting};
    f.settle();
    const auto seen = f.contents(kSettingWindowName);
    ASSERT_TRUE(seen.has_value());
    // Six texts, then Close and the two choices. Close has no enabled flag of its own and can be
    // pressed in all five cases.
    ASSERT_EQ(seen->size(), 9u);
    EXPECT_EQ((*seen)[0], text("Remote compute setting"));
    EXPECT_EQ((*seen)[1], text(c.line));
    EXPECT_EQ((*seen)[5], text("Kept: session only. Setting it to local only stops a remote "
                               "rebuild that is running."));
    EXPECT_EQ((*seen)[6], button("Close"));
    EXPECT_EQ((*seen)[7], button("Keep compute local", c.keep_local));
    EXPECT_EQ((*seen)[8], button("Allow remote compute", c.allow));
    // Compares the pure rule with the same expectation as the drawn buttons, so the window cannot
    // drift away from the function.
    EXPECT_EQ(setting_window_buttons(c.setting), (SettingButtons{c.keep_local, c.allow}));
  }
}

TEST(RemoteWindowsSetting, CloseAndClosingDropTheWindow) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> close;
  };
  const Case cases[] = {
      {"Close", [](Fixture& f) { f.click("Close"); }},
      {"Escape", [](Fixture& f) { f.press(ImGuiKey_Escape); }},
      {"a click outside", [](Fixture& f) { f.click_at(1270, 20); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.app.remote_window = RemoteWindow{RemoteWindowKind::remote_compute_setting};
    f.settle();
    c.close(f);
    EXPECT_FALSE(f.app.remote_window.has_value());
    // Unlike the Connect window, closing this one gives no notice.
    EXPECT_FALSE(f.app.status_line.text().has_value());
  }
}

TEST(RemoteWindowsSetting, AChoiceClosesTheWindowAndARefusalBecomesTheNotice) {
  using client::ComputeAccess;
  struct Case {
    const char* name;
    bool read_first;  // the session knows the choice (not chosen) when the button is pressed
    std::optional<std::string> notice;
    ComputeAccess kept;
  };
  const Case cases[] = {
      {"stored", true, std::nullopt, ComputeAccess::allow_remote},
      {"not known yet", false,
       "The current setting is not known yet; it is being read again. Try once it shows.",
       ComputeAccess::undecided},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.wait_for_setting();
    // Takes the known setting away again after the wait, which puts the session back into the
    // state in which it must refuse a choice.
    if (!c.read_first) session::testing::writable(f.s()).remote_setting = session::SettingReading{};
    f.app.remote_window = RemoteWindow{RemoteWindowKind::remote_compute_setting};
    f.settle();
    // Calls the handler directly. While the setting is being read the window's button is disabled,
    // so a click could not reach the refusal.
    choose_remote_compute(f.app, ComputeAccess::allow_remote);
    // The window closes whether the session accepts or refuses, and a refusal is then visible only
    // in the status line.
    EXPECT_FALSE(f.app.remote_window.has_value());
    EXPECT_EQ(f.app.status_line.text(), c.notice);
    // Waits until the session has no account request outstanding, so that the store is read after
    // a write has been carried out and not before.
    for (int i = 0; i < 2000 && !f.s().account_requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      f.pass();
    }
    const auto kept = f.app.account_store().backend->load();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, c.kept);
  }
}

// A plain value: not a list, with an item count of 0. Rows for lists are written out in braces
// where they are needed, with true and their count.
session::StampRow row(std::string key, std::string label, std::string value) {
  return {false, 0, std::move(key), std::move(label), std::move(value)};
}

// Rows for a view whose grids are not drawn. The expected texts contain none of these values.
std::vector<session::StampRow> stamp_rows() {
  return {row("stamp.document", "Part ID (persistent)", "P-1"),
          row("stamp.request", "Request ID", "R-7"), row("operation.kind", "Operation", "extrude")};
}

// Without a delivery the view is a preview of what would be sent; with one it describes the last
// job. The delivery decides the heading, the strong line and which part ID note is used, and the
// account's access adds a note only when it is known.
TEST(RemoteWindowsJobDetails, TextsByDelivery) {
  using client::ComputeAccess;
  using session::RemoteDelivery;
  struct Case {
    const char* name;
    std::optional<RemoteDelivery> delivery;
    std::optional<ComputeAccess> access;
    std::string heading;
    std::string strong;
    std::string part_id_note;
    std::optional<std::string> access_note;
  };
  const std::string travels =
      "The part ID is persistent: it travels to the worker and identifies this part there.";
  // Used for the two deliveries in which the job did not leave this machine. When the delivery is
  // not known the other wording stays, because the job may have reached the worker.
  const std::string not_sent =
      "The part ID is persistent: it travels with every remote job and identifies this part "
      "there. This job was not sent.";
  const Case cases[] = {
      {"preview", std::nullopt, ComputeAccess::allow_remote,
       "Remote job details: what Rebuild would send", "The job, as it would be sent now", travels,
       "Remote compute for this account now: allowed."},
      {"queued", RemoteDelivery::not_answered, ComputeAccess::allow_remote,
       "Remote job details: queued", "The job, exactly as queued for the worker", travels,
       "Remote compute for this account when it was queued: allowed."},
      {"answered", RemoteDelivery::answered, std::nullopt, "Remote job details: answered",
       "The job, exactly as the worker received it", travels, std::nullopt},
      {"refused by the account check", RemoteDelivery::account_refused, ComputeAccess::local_only,
       "Remote job details: not sent",
       "The job that was prepared. It was not sent: the account check refused it before ssh "
       "started, and no host was contacted",
       not_sent, "Remote compute for this account when it was queued: local only."},
      {"ssh could not start", RemoteDelivery::ssh_not_started, std::nullopt,
       "Remote job details: not sent",
       "The job that was prepared. It was not sent: the local ssh program could not start",
       not_sent, std::nullopt},
      {"delivery not known", RemoteDelivery::effect_not_known, std::nullopt,
       "Remote job details: delivery not known",
       "The job, exactly as queued. It is not known whether it reached the worker", travels,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 3 is the part's content revision, which comes back in the second note.
    const session::RemoteJobDetails view{stamp_rows(), ssh_endpoint(), 3, c.access, c.delivery};
    const JobDetailsTexts t = job_details_texts(view);
    EXPECT_EQ(t.heading, (WindowText{c.heading, TextLook::heading}));
    // An SSH endpoint is described by the destination grid in this place, so the simulated
    // remote's line must be absent.
    EXPECT_FALSE(t.simulated.has_value());
    EXPECT_EQ(t.strong, (WindowText{c.strong, TextLook::strong}));
    std::vector<WindowText> notes{
        {c.part_id_note, TextLook::small},
        {"Part content revision (not sent): 3. The job revision above is a separate number for "
         "each request.",
         TextLook::body}};
    // The access note stands between the revision note and the closing "Not sent" note, so there
    // are three notes without a known access and four with one. The order is part of the
    // comparison.
    if (c.access_note) notes.push_back({*c.access_note, TextLook::small});
    notes.push_back(
        {"Not sent: the part file or its path, other features, project or application "
         "files, credentials, keys or any local path.",
         TextLook::small});
    EXPECT_EQ(t.notes, notes);
  }
  // The other side of the endpoint choice: the simulated remote has no host to list, so it gets a
  // line in the remote colour instead.
  const session::RemoteJobDetails simulated{stamp_rows(), remote::Simulated{}, 3, std::nullopt,
                                            std::nullopt};
  EXPECT_EQ(job_details_texts(simulated).simulated,
            (WindowText{"Simulated remote (demo option, no network): computed in this app and "
                        "labelled Simulated.",
                        TextLook::remote}));
}

// Without a job the window still opens and says why it is empty, where a Connect window without a
// remote is dropped. Close is the only button and must work here too.
TEST(RemoteWindowsJobDetails, NothingToShowHasOnlyClose) {
  Fixture f;
  f.app.remote_window =
      RemoteWindow{RemoteWindowKind::remote_job_details, JobDetails::last_remote_job};
  f.settle();
  const std::vector<Seen> want{
      text("Remote job details"),
      text("Nothing to show: connect to the remote worker and extrude the part first."),
      button("Close")};
  EXPECT_EQ(f.contents(kJobDetailsWindowName), want);
  f.click("Close");
  EXPECT_FALSE(f.app.remote_window.has_value());
}

// The 40 × 20 mm rectangle's job over the endpoint, refused by the account check before ssh.
session::RemoteJobRecord refused_record(remote::RemoteEndpoint endpoint) {
  // Lengths count millionths of a millimetre: 40'000'000 is 40 mm.
  const auto operation = session::checked_operation(
      sketch::simple_rectangle_content({40'000'000}, {20'000'000}, {10'000'000}));
  // Both results are checked before they are dereferenced. GoogleTest's fatal assertions need a
  // function that returns void, so a helper that returns a record uses HV_CHECK.
  HV_CHECK(operation.has_value(), "the rectangle yields an operation");
  // The 4 passed here differs from the content revision 3 stored in the record below, so a note
  // that took its number from the job would show 4 and fail.
  auto job = jobs::build_job("P-1", 4, "R-7", jobs::Target{"w1", "eval-1", jobs::Backend::cpu},
                             *operation);
  HV_CHECK(job.has_value(), "the rectangle's job builds");
  return {std::move(*job), std::move(endpoint), 3, client::ComputeAccess::local_only,
          session::RemoteDelivery::account_refused};
}

TEST(RemoteWindowsJobDetails, RefusedJobOverSsh) {
  Fixture f(ssh_endpoint());
  // Puts the finished record straight into the session, so the test needs neither a connection nor
  // an ssh program.
  session::testing::writable(f.s()).last_remote_job = refused_record(ssh_endpoint());
  f.app.remote_window =
      RemoteWindow{RemoteWindowKind::remote_job_details, JobDetails::last_remote_job};
  f.settle();
  const auto seen = f.contents(kJobDetailsWindowName);
  ASSERT_TRUE(seen.has_value());
  std::vector<Seen> want{
      text("Remote job details: not sent"),
      text("Account"),
      text("me"),
      text("Host"),
      text("h.example"),
      text("Port"),
      text("22"),
      text("Worker path"),
      text("/opt/hv/halvermoss-worker"),
      text("The job that was prepared. It was not sent: the account check refused it before ssh "
           "started, and no host was contacted"),
      {ui::ControlKind::region, std::string(kJobRowsName)}};
  // Every row of the job, label then value, in the session's order.
  const auto details = f.s().last_remote_job_rows();
  ASSERT_TRUE(details.has_value());
  // The loop below takes its expectations from the session itself and would accept an empty list.
  // This lower bound and the check of the first label keep it from passing with nothing shown.
  ASSERT_GE(details->rows.size(), 9u);
  EXPECT_EQ(details->rows.front().label, "Part ID (persistent)");
  // Each row is expected as two labels, which holds only while its value fits beside the label: at
  // most 96 bytes, and at most 4 items for a list. A row beyond that would be recorded as a button
  // for its section, with the value missing until it is opened, so a richer job needs other
  // expectations here.
  for (const auto& r : details->rows) {
    want.push_back(text(r.label));
    want.push_back(text(r.value));
  }
  for (const char* note :
       {"The part ID is persistent: it travels with every remote job and identifies this part "
        "there. This job was not sent.",
        "Part content revision (not sent): 3. The job revision above is a separate number for "
        "each request.",
        "Remote compute for this account when it was queued: local only.",
        "Not sent: the part file or its path, other features, project or application files, "
        "credentials, keys or any local path."}) {
    want.push_back(text(note));
  }
  want.push_back(button("Close"));
  // Compares the entire contents in drawing order: heading, destination grid, strong line, scroll
  // area with its rows, notes, and Close as the only button.
  EXPECT_EQ(*seen, want);
}

TEST(RemoteWindowsJobDetails, RowsScrollWithinTheScreenRule) {
  struct Case {
    int height;
    float rows;
  };
  // 900 − 330 = 570 is cut to 340, 400 − 330 = 70 is raised to 120, and 600 − 330 = 270 lies
  // between the limits and stays.
  const Case cases[] = {{900, 340}, {400, 120}, {600, 270}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_FLOAT_EQ(job_rows_height(static_cast<float>(c.height)), c.rows);
    Fixture f(RemoteSimulated{}, 1280, c.height);
    session::testing::writable(f.s()).last_remote_job = refused_record(remote::Simulated{});
    f.app.remote_window =
        RemoteWindow{RemoteWindowKind::remote_job_details, JobDetails::last_remote_job};
    f.settle();
    const auto area = f.find(kJobRowsName);
    ASSERT_TRUE(area.has_value());
    // The drawn area must have exactly the height of the rule.
    EXPECT_FLOAT_EQ(area->rect.y1 - area->rect.y0, c.rows);
  }
}

TEST(RemoteWindowsJobRows, Placement) {
  const std::string v96(96, 'a');
  const std::string v97(97, 'a');
  // 95 bytes, then a three-byte character across the 96-byte mark.
  const std::string split = std::string(95, 'b') + "\u2026" + "tail";
  struct Case {
    const char* name;
    session::StampRow row;
    bool full;
    JobRowPlacement placement;
  };
  // The limits are inclusive: 96 bytes and 4 items stay on the row, 97 bytes and 5 items move to a
  // section, and the item count decides for a list even when its text is short. In the last case
  // the value has 95 + 3 + 4 = 102 bytes. A cut at 96 would keep one byte of the three-byte
  // character, so it falls back to 95, and the ellipsis in the result is the added mark, not the
  // one from the value.
  const Case cases[] = {
      {"96 bytes stand on the row", row("k", "K", v96), true, {false, v96}},
      {"97 bytes go into a section, whole", row("k", "K", v97), true, {true, v97}},
      {"a list of 5 items",
       {true, 5, "operation.vertices", "Vertices", "[1,2,3,4,5]"},
       true,
       {true, "[1,2,3,4,5]"}},
      {"a list of 4 items",
       {true, 4, "operation.vertices", "Vertices", "[1,2,3,4]"},
       true,
       {false, "[1,2,3,4]"}},
      {"a key outside the set: 96 bytes and the ellipsis",
       row("k", "K", v97),
       false,
       {true, v96 + "\u2026"}},
      {"cut at a character boundary",
       row("k", "K", split),
       false,
       {true, std::string(95, 'b') + "\u2026"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(job_row_placement(c.row, c.full), c.placement);
  }
}

TEST(RemoteWindowsJobRows, SectionOpensToTheWholeValue) {
  desktop::HeadlessWindow window;
  // No WorkbenchApp is built in this test, so it sets the style itself.
  ui::apply_style();
  ui::AccessibilityRegistry registry;
  const std::string v96(96, 'a');
  const std::string v97(97, 'c');
  const std::vector<session::StampRow> rows{
      row("a", "Short", v96), row("b", "Long", v97), {true, 5, "c", "Vertices", "[1,2,3,4,5]"}};
  const std::vector<std::string> keys{"a", "b", "c"};
  DrawApp app([&](desktop::WindowPass&) {
    // The registry belongs to the test, so each frame has to empty it. Otherwise records of
    // earlier frames would remain, and the checks that a value is not shown would mean nothing.
    registry.clear();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1280, 720});
    ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration);
    job_field_rows(rows, keys, "job-rows", ui::make_palette(false), registry);
    ImGui::End();
  });
  window.run_pass(app);
  ASSERT_TRUE(registry.find(v96).has_value());
  const auto long_row = registry.find("Long");
  ASSERT_TRUE(long_row.has_value());
  EXPECT_EQ(long_row->kind, ui::ControlKind::button);
  // For a section's button, selected tells whether the section is open. It starts closed, and its
  // value is not recorded until it is opened.
  EXPECT_FALSE(long_row->selected);
  EXPECT_FALSE(registry.find(v97).has_value());
  EXPECT_EQ(registry.find("Vertices")->kind, ui::ControlKind::button);
  // Opening the section shows the value whole; it stays open in later frames.
  click_centre(window, app, long_row->rect);
  step(window, app);
  EXPECT_TRUE(registry.find("Long")->selected);
  EXPECT_TRUE(registry.find(v97).has_value());
  // Opening one section leaves the others closed, since each has its own id made from the region
  // and the row's label.
  EXPECT_FALSE(registry.find("[1,2,3,4,5]").has_value());
}

TEST(RemoteWindowsLabels, RebuildOnLabel) {
  struct Case {
    const char* name;
    RemoteChoice remote;
    std::optional<std::string> label;
  };
  // The host has 30 characters and is shortened to 20: the first 10, the ellipsis, and the last 9.
  // The account and the port stay whole.
  const Case cases[] = {
      {"simulated", RemoteSimulated{}, "Rebuild on Simulated remote"},
      {"long host", ssh_endpoint("abcdefghijklmnopqrstuvwxyz1234"),
       "Rebuild on me@abcdefghij\u2026vwxyz1234:22"},
      {"no remote", RemoteNone{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.remote);
    EXPECT_EQ(rebuild_on_label(f.app), c.label);
  }
}

TEST(RemoteWindowsLabels, RebuildOnRemoteCommandNotice) {
  struct Case {
    const char* name;
    bool connected;
    std::string notice;
  };
  // The notice of a started rebuild uses the shortened label, while the session's refusal names
  // the host in full and is passed on unchanged.
  const Case cases[] = {
      {"goes ahead", true,
       "Rebuild on me@abcdefghij\u2026vwxyz1234:22: checking this account's remote compute "
       "setting."},
      {"refused", false,
       "Not connected to me@abcdefghijklmnopqrstuvwxyz1234:22. Connect first (a probe with no "
       "part data)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(ssh_endpoint("abcdefghijklmnopqrstuvwxyz1234"));
    // Gives the part a feature to rebuild, so that the connection is the only thing that differs
    // between the two cases.
    session::testing::writable(f.s()).part.content =
        sketch::simple_rectangle_content({40'000'000}, {20'000'000}, {10'000'000});
    if (c.connected) {
      // Plants the connected state directly; no probe runs.
      session::testing::writable(f.s()).remote.connection =
          remote::Connected{jobs::Target{"w1", "eval-1", jobs::Backend::cpu}};
    }
    request_remote_rebuild_command(f.app);
    EXPECT_EQ(f.app.status_line.text(), c.notice);
    // A refused command must leave no request behind, so a phase exists exactly in the connected
    // case.
    EXPECT_EQ(f.s().remote_request_phase().has_value(), c.connected);
  }
}

TEST(RemoteWindowsLabels, LabelledCommandButton) {
  struct Case {
    const char* name;
    RemoteChoice remote;
    bool enabled;
    std::string hover;
  };
  const Case cases[] = {
      {"no remote configured", RemoteNone{}, false,
       "Connect to remote worker\u2026. No remote worker is configured. Start the workbench with "
       "the --remote-\u2026 launch options."},
      {"simulated remote", RemoteSimulated{}, true, "Connect to remote worker\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::HeadlessWindow window;
    WorkbenchApp app(start_with(c.remote));
    bool ran = false;
    DrawApp probe([&](desktop::WindowPass& pass) {
      // The workbench draws its own frame first, and the button is then added in a small window of
      // its own and recorded in the same registry.
      app.frame_pass(pass);
      ImGui::SetNextWindowPos({20, 300});
      ImGui::Begin("probe", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
      // The button call stands before "|| ran" on purpose: the other way round, the button would
      // no longer be drawn once it had run. Keeping the old value matters because a click takes
      // several passes and the call is true only in the one that runs the command.
      ran = labelled_command_button(app, pass, cmd::connect_remote, "Connect\u2026",
                                    "Connect to remote worker\u2026",
                                    app.palette()[ui::PaletteEntry::remote]) ||
            ran;
      ImGui::End();
    });
    window.run_pass(probe);
    const auto b = app.registry().find("Connect\u2026");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->kind, ui::ControlKind::button);
    EXPECT_EQ(b->enabled, c.enabled);
    EXPECT_EQ(b->hover_text, c.hover);
    EXPECT_GT(b->rect.x1, b->rect.x0);
    // Pressing it runs the command only when it is enabled.
    click_centre(window, probe, b->rect);
    // The same click is made in both cases. On the disabled button it must have no effect, and on
    // the enabled one the command's effect is the stored Connect window.
    EXPECT_EQ(ran, c.enabled);
    EXPECT_EQ(app.remote_window.has_value(), c.enabled);
  }
}

// The workbench in a real window with the simulated remote and the Connect window open; reads
// the registry and the pixels of its fourth frame.
class ConnectWindowProbe : public desktop::WindowApp {
 public:
  // The results leave through references, because run_window gets the application from a factory
  // as a unique_ptr and the test has no object to ask afterwards. Both targets must outlive the
  // run.
  ConnectWindowProbe(ui::AccessibilityRegistry& registry, desktop::FrameImage& image)
      : registry_(registry), image_(image), app_(start_with(RemoteSimulated{})) {
    app_.remote_window = RemoteWindow{RemoteWindowKind::connect};
  }
  void logic_pass(desktop::WindowPass& pass) override {
    app_.logic_pass(pass);
    // The capture arrives after the frame that asked for it, so closing waits for the next logic
    // pass. The repaint request keeps frames coming although there is no input.
    if (done_) pass.close = true;
    pass.request_repaint();
  }
  void frame_pass(desktop::WindowPass& pass) override {
    app_.frame_pass(pass);
    // By the fourth frame the auto-sized window has settled. The registry is copied in the same
    // frame that is captured, so its rectangles fit the pixels, and the equality asks for the
    // capture only once.
    if (++frames_ == 4) {
      registry_ = app_.registry();
      pass.capture = true;
    }
  }
  void frame_captured(const desktop::FrameImage& image) override {
    image_ = image;
    done_ = true;
  }

 private:
  ui::AccessibilityRegistry& registry_;
  desktop::FrameImage& image_;
  WorkbenchApp app_;
  int frames_ = 0;
  bool done_ = false;
};

TEST(RemoteWindowsUnderX, ConnectWindowWidthPlaceAndRemoteColour) {
  // Without a display the test fails with a hint; it is not skipped.
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests through scripts/xvfb";
  ui::AccessibilityRegistry registry;
  desktop::FrameImage image;
  const auto ran = desktop::run_window(workbench_window_settings(), [&] {
    return std::make_unique<ConnectWindowProbe>(registry, image);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  // The pixel index below uses 1280 as the length of a row, so another image width has to stop the
  // test here.
  ASSERT_EQ(image.width, 1280);
  const auto area = registry.find(kConnectWindowName);
  ASSERT_TRUE(area.has_value());
  EXPECT_FLOAT_EQ(area->rect.x1 - area->rect.x0, 480);
  // (1280 − 480) / 2 = 400.
  EXPECT_NEAR(area->rect.x0, 400, 1);
  const auto line = registry.find(kSimulatedConnectText);
  ASSERT_TRUE(line.has_value());
  // Glyph pixels of the simulated text in the remote colour 52328c.
  int remote_pixels = 0;
  for (int y = static_cast<int>(line->rect.y0); y < static_cast<int>(line->rect.y1); ++y) {
    for (int x = static_cast<int>(line->rect.x0); x < static_cast<int>(line->rect.x1); ++x) {
      // Four bytes per pixel, row after row from the top. The checked access below throws if the
      // recorded rectangle reaches past the image.
      const std::size_t at = (static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)) * 4;
      const int r = image.rgba.at(at), g = image.rgba.at(at + 1), b = image.rgba.at(at + 2);
      // Smoothed glyph edges blend with the background, so each channel may differ by 40: red 42
      // to 122, green 10 to 90, blue 100 to 180. Black or white text fails this in at least one
      // channel.
      if (std::abs(r - 0x52) <= 40 && std::abs(g - 0x32) <= 40 && std::abs(b - 0x8c) <= 40) {
        ++remote_pixels;
      }
    }
  }
  // A low bound and not an exact count, because the number of matching pixels depends on how the
  // font is drawn.
  EXPECT_GT(remote_pixels, 20);
}

}  // namespace
}  // namespace hv::shell
