/*
 * Runs the whole app in a headless window and checks the drawer through the controls it records,
 * found by region and label. `Fixture` opens the drawer and runs a few passes, so a test can look
 * controls up at once, click a recorded rectangle, settle and look again. Lookups return copies,
 * so a control has to be fetched anew after a change. Tests that act on the simulated remote check
 * both the session's state and the event log, while the text functions are also tested without a
 * window.
 */
#include "workbench/shell/workers_drawer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "workbench/session/remote/remote_target.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/shell_texts.hpp"
#include "workbench/shell/testing/remote_starts.hpp"
#include "workbench/ui/testing/window_input.hpp"

namespace hv::shell {
namespace {

using testing::ssh_endpoint;
using testing::start_with;

// A window with the drawer open.
struct Fixture {
  // Declared before `app`, so it is built first and destroyed last.
  desktop::HeadlessWindow window;
  WorkbenchApp app;

  // Settles before returning, since the registry holds the drawer's controls only after passes
  // have been run with the drawer open.
  explicit Fixture(RemoteChoice remote = RemoteNone{}) : app(start_with(std::move(remote))) {
    app.panels.diagnostics_drawer = true;
    settle();
  }
  // Time moves only here, by 16 ms a pass, so a test does not depend on the real clock.
  void pass() {
    window.advance_time(0.016);
    (void)window.run_pass(app);
  }
  // Three passes, 48 ms in all, give a change time to reach the session and then the recorded
  // controls.
  void settle() {
    for (int i = 0; i < 3; ++i) pass();
  }
  // The helper gets the pass as a callback, so it can run passes itself while it feeds in the
  // click.
  void click(const ui::Rect& r) {
    ui::testing::click_at(window, r, [this] { pass(); });
  }
  // The controls recorded inside one region: from its record to the next region's.
  [[nodiscard]] std::vector<ui::ControlRecord> in_region(std::string_view name) const {
    const auto& controls = app.registry().controls();
    auto it = std::find_if(controls.begin(), controls.end(), [&](const ui::ControlRecord& c) {
      return c.kind == ui::ControlKind::region && c.label == name;
    });
    // A region that was not drawn gives an empty list, so a lookup in it finds nothing instead of
    // failing.
    if (it == controls.end()) return {};
    // The search starts one past the region's own record; from `it` itself it would stop at once
    // and the list would always be empty. The last region runs to the end of the records.
    auto end = std::find_if(it + 1, controls.end(), [](const ui::ControlRecord& c) {
      return c.kind == ui::ControlKind::region;
    });
    // Copies the records, so the result stays valid when a later pass records the controls again.
    return {it + 1, end};
  }
  // Gives the first control with exactly this label. Labels are recorded uncut, so a match does
  // not depend on the window's width.
  [[nodiscard]] std::optional<ui::ControlRecord> drawer(std::string_view label) const {
    for (const auto& c : in_region("Workers and demo")) {
      if (c.label == label) return c;
    }
    return std::nullopt;
  }
  [[nodiscard]] session::Session& session() { return app.session(); }
};

TEST(WorkersDrawer, Texts) {
  smoke::ReferenceDemo running = smoke::start_reference_demo(0);
  running.step = 2;
  // The other two demos are copies that keep step 2, which shows that the passed text takes its
  // count from the constant and not from the step.
  smoke::ReferenceDemo passed = running;
  passed.outcome = smoke::DemoOutcome::passed;
  smoke::ReferenceDemo failed = running;
  failed.outcome = smoke::DemoOutcome::failed;
  failed.failure = "step 3 did not finish in time";
  EXPECT_EQ(demo_progress(running), (DemoProgress{"Step 2 of 5", ui::PaletteEntry::accent}));
  // Pins the entry's number as well as its name: adding or moving a palette entry ahead of it
  // fails here.
  EXPECT_EQ(static_cast<int>(ui::PaletteEntry::accent), 18);
  EXPECT_EQ(demo_progress(passed), (DemoProgress{"Passed (5 of 5)", ui::PaletteEntry::ready}));
  EXPECT_EQ(static_cast<int>(ui::PaletteEntry::ready), 19);
  EXPECT_EQ(demo_progress(failed),
            (DemoProgress{"Failed: step 3 did not finish in time", ui::PaletteEntry::attention}));
  EXPECT_EQ(static_cast<int>(ui::PaletteEntry::attention), 21);

  EXPECT_EQ(event_log_header_text(3), "3 entries, newest last, with request identity");

  struct Width {
    float available;
    float box;
  };
  // 221 - 180 = 41 lies just above the minimum and 220 - 180 = 40 just on it; 100, 0 and -30 fall
  // below and are raised to 40. These small whole numbers are exact as floats, so `EXPECT_EQ` can
  // compare them.
  for (const Width w : {Width{400, 220}, Width{221, 41}, Width{220, 40}, Width{100, 40},
                        Width{0, 40}, Width{-30, 40}}) {
    SCOPED_TRACE(w.available);
    EXPECT_EQ(connection_label_width(w.available), w.box);
  }
}

TEST(WorkersDrawer, WithoutARemote) {
  Fixture f;
  const auto& s = f.session();
  // Written out instead of using `kNoRemoteWorker`, so a change to the constant's wording fails
  // the test.
  const std::string line = fmt::format(
      "Remote worker: none configured (start with the --remote-\u2026 options) \u00b7 {}",
      session::remote_compute_setting_text(s.remote_setting()));
  EXPECT_TRUE(f.drawer(line)) << line;
  // Labels from the remote row and the simulation controls, which the drawer leaves out when no
  // remote is configured.
  for (const char* absent : {"Connect\u2026", "Disconnect", "Simulated remote", "Remote worker",
                             "Simulation", "Normal speed", "Slow remote", "Retired jobs reply late",
                             "Duplicate every reply", "Drop worker connection", "Restore worker"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(f.drawer(absent));
  }
  // The demo and local worker rows.
  ASSERT_TRUE(f.drawer("Run reference demo"));
  ASSERT_TRUE(f.drawer("Re-probe"));
  const std::string local =
      fmt::format("Local worker: {}", session::probe_state_text(s.probe_state()));
  const auto local_label = f.drawer(local);
  // Stops the test here when the label is missing, before the optional is dereferenced below.
  ASSERT_TRUE(local_label) << local;
  EXPECT_EQ(local_label->hover_text,
            fmt::format("{}. Configured: {}", local,
                        local_worker_label(f.app.start_options().local_worker)));
}

TEST(WorkersDrawer, SshRemoteShowsItsShortLabelAndNoSimulationControls) {
  // At 38 characters the host is well over the limit of 20, so the label has to cut it.
  const std::string host = "build-machine-number-seven.example.org";
  Fixture f(ssh_endpoint(host));
  const auto& remote = f.session().remote();
  ASSERT_TRUE(f.drawer("Remote worker"));
  const std::string label =
      fmt::format("{} \u00b7 not connected", remote::remote_target_label(remote.endpoint, 20));
  EXPECT_EQ(remote_connection_label_text(remote), label);
  // The whole host must not appear in the label; the hover text checked below carries it instead.
  EXPECT_EQ(label.find(host), std::string::npos);
  const auto shown = f.drawer(label);
  ASSERT_TRUE(shown) << label;
  // The label is drawn as a box, so its recorded width is at least the minimum even in a narrow
  // row.
  EXPECT_GE(shown->rect.width(), kConnectionLabelMinWidth);
  EXPECT_EQ(shown->hover_text,
            fmt::format("Remote worker: me@{}:22 \u00b7 /opt/hv/halvermoss-worker \u00b7 not "
                        "connected \u00b7 {}",
                        host, session::remote_compute_setting_text(f.session().remote_setting())));
  const auto connect = f.drawer("Connect\u2026");
  const auto disconnect = f.drawer("Disconnect");
  ASSERT_TRUE(connect);
  ASSERT_TRUE(disconnect);
  // Only the start is compared, which leaves open what the command button puts after it.
  EXPECT_TRUE(connect->hover_text.starts_with("Connect to remote worker\u2026"));
  EXPECT_EQ(connect->hover_text.find("(Simulated)"), std::string::npos);
  EXPECT_TRUE(disconnect->hover_text.starts_with("Disconnect remote worker"));
  // An SSH remote is configured but not simulated, so the title is the plain one and the
  // simulation rows are skipped.
  for (const char* absent : {"Simulated remote", "Simulation", "Normal speed", "Slow remote",
                             "Retired jobs reply late", "Duplicate every reply",
                             "Drop worker connection", "Restore worker"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(f.drawer(absent));
  }
}

TEST(WorkersDrawer, SimulatedRemoteRow) {
  Fixture f(RemoteSimulated{});
  ASSERT_TRUE(f.drawer("Simulated remote"));
  EXPECT_FALSE(f.drawer("Remote worker"));
  // For the simulated remote the label is the connection alone, with no target in front.
  const auto label = f.drawer("not connected");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->hover_text,
            fmt::format("Simulated remote (demo option, no network): not connected \u00b7 {}",
                        session::remote_compute_setting_text(f.session().remote_setting())));
  const auto connect = f.drawer("Connect\u2026");
  ASSERT_TRUE(connect);
  EXPECT_TRUE(connect->hover_text.starts_with("Connect to remote worker\u2026 (Simulated)"))
      << connect->hover_text;
  const auto disconnect = f.drawer("Disconnect");
  ASSERT_TRUE(disconnect);
  EXPECT_TRUE(disconnect->hover_text.starts_with("Disconnect remote worker (Simulated)"))
      << disconnect->hover_text;
  const auto simulation = f.drawer("Simulation");
  ASSERT_TRUE(simulation);
  EXPECT_EQ(simulation->hover_text,
            "These controls apply to the simulated remote (demo option) only. No network.");
  const auto normal = f.drawer("Normal speed");
  const auto slow = f.drawer("Slow remote");
  ASSERT_TRUE(normal);
  ASSERT_TRUE(slow);
  // The switches start out false, and false is the value that "Normal speed" stands for.
  EXPECT_TRUE(normal->selected);
  EXPECT_FALSE(slow->selected);
  EXPECT_EQ(slow->hover_text, "Simulated remote jobs take 8 s instead of 1.5 s");
  EXPECT_EQ(f.drawer("Retired jobs reply late")->hover_text,
            "The simulated remote ignores cancels; replies for retired jobs arrive 2.5 s late, "
            "after newer results");
  EXPECT_EQ(f.drawer("Duplicate every reply")->hover_text,
            "The simulated remote delivers every reply twice, 0.4 s apart");
}

// Clicks one switch at a time and checks all three values, so a switch wired to the wrong field
// shows up as well as one that does nothing.
TEST(WorkersDrawer, EachSwitchHandsAllThreeOverOnce) {
  struct Row {
    const char* control;
    session::SimulatedSwitches after;
    const char* event;
  };
  // The three flags are slow, late and duplicate, in that order, so {false, true, false} is late
  // replies alone.
  const Row rows[] = {
      {"Duplicate every reply", {false, false, true}, "Simulated remote: duplicate replies on."},
      {"Retired jobs reply late", {false, true, false},
       "Simulated remote: retired jobs reply late on."},
      {"Slow remote", {true, false, false}, "Simulated remote: speed slow."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    // A new app for each row, so the switches start all off and no row sees the change made by
    // another.
    Fixture f(RemoteSimulated{});
    const auto control = f.drawer(row.control);
    ASSERT_TRUE(control);
    // Counted after the fixture has settled, so entries from the start are not taken for the
    // click's.
    const std::size_t before = f.session().event_log().entries().size();
    f.click(control->rect);
    f.settle();
    EXPECT_EQ(f.session().simulated_remote_options(), row.after);
    const auto& entries = f.session().event_log().entries();
    // Exactly one more, although several passes ran after the click: the drawer calls the session
    // only in the frame where the switches differ.
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries.back().message, row.event);
    EXPECT_TRUE(f.drawer(row.control)->selected);
  }
  // Back to normal speed from slow: one more event.
  Fixture f(RemoteSimulated{});
  // Set through the session and not by a click, and before the count is taken, so the entry
  // counted below belongs to the click alone.
  f.session().set_simulated_remote_options({true, false, false});
  f.settle();
  const std::size_t before = f.session().event_log().entries().size();
  f.click(f.drawer("Normal speed")->rect);
  f.settle();
  EXPECT_EQ(f.session().simulated_remote_options(), (session::SimulatedSwitches{}));
  EXPECT_EQ(f.session().event_log().entries().size(), before + 1);
}

TEST(WorkersDrawer, DropAndRestoreTheSimulatedLink) {
  Fixture f(RemoteSimulated{});
  auto drop = f.drawer("Drop worker connection");
  auto restore = f.drawer("Restore worker");
  ASSERT_TRUE(drop);
  ASSERT_TRUE(restore);
  EXPECT_TRUE(drop->enabled);
  EXPECT_EQ(drop->hover_text, "Disconnect the simulated remote, for example in the middle of a job");
  EXPECT_FALSE(restore->enabled);
  EXPECT_EQ(restore->hover_text, "The simulated remote is connected");

  // A click on the disabled button does nothing.
  std::size_t before = f.session().event_log().entries().size();
  // The count is compared without settling, as the click helper is given the pass to run.
  f.click(restore->rect);
  EXPECT_EQ(f.session().event_log().entries().size(), before);

  f.click(drop->rect);
  f.settle();
  // Has to hold before going on, because the checks that follow expect the buttons of a link that
  // is down.
  ASSERT_FALSE(f.session().remote().simulated_remote()->link_up());
  EXPECT_EQ(f.session().event_log().entries().back().message,
            "Simulated remote worker disconnected.");
  // Fetched again, because the earlier records are copies from before the drop and still show the
  // old states.
  drop = f.drawer("Drop worker connection");
  restore = f.drawer("Restore worker");
  EXPECT_FALSE(drop->enabled);
  EXPECT_EQ(drop->hover_text, "The simulated remote is already disconnected");
  EXPECT_TRUE(restore->enabled);
  EXPECT_EQ(restore->hover_text, "Make the simulated remote available again without sending anything");

  // The index tells which connection state is held. With the contact count, it is kept to show
  // that restoring neither connects nor contacts the remote.
  const std::size_t connection = f.session().remote().connection.index();
  const std::uint64_t contacts = f.session().remote_contact_count();
  before = f.session().event_log().entries().size();
  f.click(restore->rect);
  f.settle();
  const auto& entries = f.session().event_log().entries();
  ASSERT_EQ(entries.size(), before + 1);
  const ui::EventLogEntry& restored = entries.back();
  EXPECT_EQ(restored.kind, ui::EventKind::reconnected);
  EXPECT_EQ(restored.message,
            "Simulated remote worker reachable again. Nothing was resent or connected; use Connect.");
  EXPECT_FALSE(restored.detail);
  // The clock has moved on while settling, so the entry may be older than now but not later.
  EXPECT_LE(restored.at_ms, f.session().now_ms());
  EXPECT_TRUE(f.session().remote().simulated_remote()->link_up());
  // The link is up again, yet the connection state is the one from before the click, so connecting
  // is still a separate step.
  EXPECT_EQ(f.session().remote().connection.index(), connection);
  EXPECT_EQ(f.session().remote_contact_count(), contacts);
  EXPECT_FALSE(f.drawer("Restore worker")->enabled);
}

TEST(WorkersDrawer, DemoRowShowsTheDemoState) {
  Fixture f;
  // With no demo started, the row has its button and no progress label.
  EXPECT_FALSE(f.drawer("Step 1 of 5"));
  struct Row {
    smoke::DemoOutcome outcome;
    const char* failure;
    const char* shown;
  };
  // The demos below are all put at step 2, but only the running row shows it; the failed row shows
  // its message.
  const Row rows[] = {{smoke::DemoOutcome::running, "", "Step 2 of 5"},
                      {smoke::DemoOutcome::passed, "", "Passed (5 of 5)"},
                      {smoke::DemoOutcome::failed, "a command was open", "Failed: a command was open"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    smoke::ReferenceDemo demo = smoke::start_reference_demo(f.session().now_ms());
    demo.step = 2;
    demo.outcome = row.outcome;
    demo.failure = row.failure;
    // Held at its step: the logic pass leaves a demo alone until its pause is over.
    demo.not_before_ms = std::numeric_limits<std::uint64_t>::max();
    // Writes the demo straight into the app's driver, replacing the previous row's, so each
    // outcome can be shown without running a demo to it.
    f.app.smoke_driver().demo() = demo;
    f.settle();
    EXPECT_TRUE(f.drawer(row.shown));
    // The button is drawn before the demo is looked at, so it is there for each outcome.
    EXPECT_TRUE(f.drawer("Run reference demo"));
  }
}

TEST(WorkersDrawer, EventLogHeaderCountsTheEntries) {
  Fixture f;
  // Built anew at each call, because the expected text changes with the number of entries.
  const auto header = [&] {
    return event_log_header_text(f.session().event_log().entries().size());
  };
  const auto in_log = [&](const std::string& label) {
    const auto controls = f.in_region("Event log");
    return std::any_of(controls.begin(), controls.end(),
                       [&](const ui::ControlRecord& c) { return c.label == label; });
  };
  // The list leaves out the region's own record, so this match is the heading drawn inside it and
  // not the region of the same name.
  EXPECT_TRUE(in_log("Event log"));
  EXPECT_TRUE(in_log(header())) << header();
  const std::size_t before = f.session().event_log().entries().size();
  // Adds entries directly to the log, so the count grows without any control or session operation
  // being used.
  session::testing::writable(f.session())
      .event_log.push_activity(0, ui::EventKind::info, std::nullopt, "one");
  session::testing::writable(f.session())
      .event_log.push_activity(0, ui::EventKind::info, std::nullopt, "two");
  f.settle();
  // At least two more, since the passes may log entries of their own; the header is then compared
  // with the real count.
  ASSERT_GE(f.session().event_log().entries().size(), before + 2);
  EXPECT_TRUE(in_log(header())) << header();
}

}  // namespace
}  // namespace hv::shell
