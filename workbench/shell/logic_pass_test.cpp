/*
 * Runs WorkbenchApp's logic pass directly, with no frame drawn, and checks the clock, the status
 * line, close requests, the quit probe's log, the reset after a part is replaced, and the
 * wake-ups. A Fixture builds the application on ScriptedServices, which put a scripted local route
 * and an unanswered collaboration channel in place of the program's own and forward most other
 * calls to them. Time moves only when a test changes the input time or the wall value. Each pass
 * fills a WindowPass, hands it to logic_pass and returns it, so the tests read there what was
 * asked of the toolkit. Tests that look at close requests or wake-ups settle the session first,
 * because start-up work also shows in them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/app_clock.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/testing/file_thread.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {
namespace {

using std::chrono::steady_clock;

// The local route as the tests script it: the probe is answered at the first poll unless held,
// and a request counts as running while `busy` is set.
struct RouteScript {
  // While set, poll returns nothing but keeps the probe pending, so the answer comes at the first
  // poll after it is cleared.
  bool hold_probe = false;
  bool busy = false;
};

// The test and the route share one RouteScript, so a test can still change the behaviour after the
// route itself has been moved into the session.
class ScriptedRoute final : public client::ComputeWorker {
 public:
  explicit ScriptedRoute(std::shared_ptr<RouteScript> script) : script_(std::move(script)) {}

  std::expected<jobs::Operation, jobs::PlanError> plan_operation(
      const jobs::StockDesign& design) override {
    return client::plan_if_served(design, [](jobs::PlanKind) { return true; });
  }
  std::uint8_t curve_prism_status() const override { return 255; }
  bool serves_revolve() const override { return true; }
  bool serves_profile_v2() const override { return true; }
  bool serves_profile_many() const override { return true; }
  bool serves_profile_round() const override { return true; }
  bool serves_profile() const override { return true; }
  bool serves_pocket() const override { return true; }
  bool serves_stock() const override { return true; }
  bool serves_sketch() const override { return true; }
  bool serves_plate_mesh() const override { return true; }
  std::optional<std::string> fillet_schema() const override { return std::nullopt; }
  std::optional<std::string> plate_schema() const override { return std::nullopt; }
  // Only notes that an answer is due; the answer itself is given by poll, as a worker's event
  // would be.
  std::expected<void, client::WorkerError> start_probe() override {
    probing_ = true;
    return {};
  }
  // The job is accepted and dropped: poll never gives an event for it, so a test must not wait for
  // a result.
  std::expected<void, client::WorkerError> submit(jobs::Job) override { return {}; }
  std::optional<client::WorkerEvent> poll() override {
    if (!probing_ || script_->hold_probe) return std::nullopt;
    // Cleared before the answer is returned, so one start_probe gives exactly one ProbeAnswer and
    // later polls are empty.
    probing_ = false;
    return client::ProbeAnswer{jobs::Target{"local", "hv-test", jobs::Backend::cpu}};
  }
  bool retire(const jobs::Stamp&) override { return false; }
  std::optional<std::chrono::nanoseconds> running_for() const override {
    // The length is a fixed 1 ms; what the tests use is that a value is present, which stands for
    // a running request.
    if (script_->busy) return std::chrono::milliseconds(1);
    return std::nullopt;
  }

 private:
  std::shared_ptr<RouteScript> script_;
  bool probing_ = false;
};

// The program's services with the scripted local route.
class ScriptedServices final : public AppServices {
 public:
  // Made together with the services, so it exists before the application asks for its worker and
  // the tests can reach it at any time.
  std::shared_ptr<RouteScript> script = std::make_shared<RouteScript>();

  void apply_style() override { real().apply_style(); }
  // Answers that no variable is set, so the settings of the machine running the tests do not reach
  // the application by this way.
  std::optional<std::string> environment(std::string_view) override { return std::nullopt; }
  // The program path and the time limit are ignored and no process is started, so the worker path
  // in plain_start need not exist.
  std::expected<std::unique_ptr<client::ComputeWorker>, client::WorkerError> start_local_worker(
      const std::string&, std::string_view, std::chrono::nanoseconds) override {
    return std::make_unique<ScriptedRoute>(script);
  }
  remote::RemoteTarget build_remote_target(remote::RemoteEndpoint endpoint,
                                           client::AccountStore account,
                                           std::chrono::nanoseconds limit) override {
    return real().build_remote_target(std::move(endpoint), std::move(account), limit);
  }
  std::expected<session::Session, std::string> start_session(
      session::IdSource ids, std::unique_ptr<client::ComputeWorker> local,
      remote::RemoteTarget remote, client::AccountStore account) override {
    return real().start_session(std::move(ids), std::move(local), std::move(remote),
                                std::move(account));
  }
  // This is the program's own library, which is why a row below can have a pin scan run with a
  // real client script.
  library::PartsLibrary build_parts_library(const PartsClientSettings& settings) override {
    return real().build_parts_library(settings);
  }
  // The collaboration service's end stays here, unanswered: a request stays pending.
  platform::Channel<collaboration::CollabRequest> collab_requests =
      platform::make_channel<collaboration::CollabRequest>();
  platform::Channel<collaboration::CollabResult> collab_replies =
      platform::make_channel<collaboration::CollabResult>();
  // Moves one end out of each channel and keeps the other ends as members. A second call would
  // hand over ends already moved from, so each ScriptedServices serves one application.
  std::expected<collaboration::CollabUi, std::string> start_collab(
      std::string actor, std::optional<std::string> project) override {
    return collaboration::CollabUi(std::move(actor), std::move(project),
                                   collaboration::CollabServiceHandle(
                                       std::move(collab_requests.sender),
                                       std::move(collab_replies.receiver)));
  }
  std::expected<session::QuitProbeLog, std::string> start_quit_probe_log(std::string path) override {
    return real().start_quit_probe_log(std::move(path));
  }
  std::expected<part_files::PartFileThread, std::string> start_part_file_thread() override {
    return real().start_part_file_thread();
  }

 private:
  static AppServices& real() { return program_services(); }
};

// A file request that stays in flight: the scripted thread never answers it.
void hold_file_request(WorkbenchApp& app) {
  // ASSERT_TRUE returns from this helper only; the calling test goes on after a failure. The path
  // is never opened, because the Fixture has put a scripted file thread behind file_ui.
  ASSERT_TRUE(part_files::send_file_request(
      app.file_ui.client, part_files::OpenRequest{"/t/a.hvpart"}, app.file_ui.generation));
}

// The start record the tests share; a test that needs a log path, a time factor or a smoke run
// changes its own copy before building the Fixture.
StartOptions plain_start() {
  StartOptions start("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", std::chrono::seconds(10)});
  start.account = AccountSessionOnly{};
  return start;
}

// One pass as the window shell hands it over.
struct PassInput {
  double input_time = 0;
  bool hidden = false;
  bool close_requested = false;
};

// An application on the scripted route with a scripted wall clock; passes are run directly, the
// WindowPass recording what the application asks of the toolkit.
struct Fixture {
  // Members are destroyed in reverse order, so the scripted file thread goes first, then the
  // application, and only then the services and the window it was built with. Keep this order when
  // adding members.
  desktop::HeadlessWindow window;  // the ImGui context the style needs
  ScriptedServices services;
  std::optional<WorkbenchApp> app;
  // Taken once, so that wall is an offset from a fixed point and real time passing during a test
  // does not show in the application's clock.
  steady_clock::time_point epoch = steady_clock::now();
  double wall = 0;  // seconds after epoch
  double input_time = 0;

  std::optional<testing::ScriptedFileThread> files;  // answers nothing

  // The application must exist before the file thread can be put behind its file_ui. The wall
  // clock's lambda captures this, so a Fixture must stay where it was built and must not be copied
  // or moved.
  explicit Fixture(StartOptions start = plain_start()) {
    app.emplace(std::move(start), services);
    files.emplace(app->file_ui);
    // Reads wall anew at each call, so a test moves the time by assigning it: with wall at 1.25
    // the clock gives epoch plus 1.25 s.
    app->wall_clock = [this] {
      return epoch + std::chrono::duration_cast<steady_clock::duration>(
                         std::chrono::duration<double>(wall));
    };
  }

  // The returned record holds what was put in and what the pass asked for: cancel_close, close and
  // repaint_after.
  desktop::WindowPass pass(PassInput in) {
    desktop::WindowPass p;
    p.input_time = in.input_time;
    p.hidden = in.hidden;
    p.close_requested = in.close_requested;
    app->logic_pass(p);
    return p;
  }
  // The arguments stand in the other order than in PassInput: the close request first, then
  // hidden. The input time is the member's, so repeated calls leave the application's clock
  // standing.
  desktop::WindowPass pass(bool close_requested = false, bool hidden = false) {
    return pass({input_time, hidden, close_requested});
  }

  // Passes until the start-up probe and the account read are done.
  void settle() {
    // At most 10,000 passes with a sleep of 1 ms after each, so a session that hangs fails after
    // ten seconds or more instead of blocking the run. At least one pass is made even when nothing
    // is in flight.
    for (int i = 0; i < 10'000; ++i) {
      pass();
      if (!app->session().has_work_in_flight()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Records the failure and returns, so the test's own checks still run and may fail as well.
    ADD_FAILURE() << "the session did not settle";
  }
};

TEST(LogicPass, ClockFollowsInputTimeAndHiddenWallTime) {
  struct Row {
    double input_time;
    bool hidden;
    double wall;
    double clock;
    double credit;
  };
  // The rows build on each other. The hidden row moves the wall from 1 to 3, which adds 2 s to the
  // clock and to the credit. In the next row the input time jumps from 1 to 3.5; of those 2.5 s
  // the credit of 2 is already counted, so only 0.5 is added and the clock reads 3.5, not 5.5.
  const Row rows[] = {
      {0, false, 0, 0, 0},      // the first pass only records
      {1, false, 1, 1, 0},      //
      {1, true, 3, 3, 2},       // hidden: the wall clock runs on, kept as credit
      {3.5, false, 3.5, 3.5, 0},  // the input time of the hidden stretch is absorbed
      {4, false, 4, 4, 0},
  };
  Fixture f;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "input " << row.input_time << " hidden " << row.hidden
                                    << " wall " << row.wall);
    // Must be set before the pass, since logic_pass reads the wall clock while it runs.
    f.wall = row.wall;
    f.pass({row.input_time, row.hidden, false});
    EXPECT_DOUBLE_EQ(f.app->app_clock().seconds, row.clock);
    EXPECT_DOUBLE_EQ(f.app->app_clock().credit, row.credit);
    // The session is ticked with the clock in milliseconds.
    EXPECT_EQ(f.app->session().now_ms(), static_cast<std::uint64_t>(row.clock * 1000));
  }
  // One pass for each row: building the Fixture runs none.
  EXPECT_EQ(f.app->logic_passes(), 5u);
}

TEST(LogicPass, ClockRunsBackwardsNever) {
  // The first call only records input 5, and the second adds 1 s. The third goes back from 6 to 2,
  // and the hidden fourth has a wall time 2 s before the third's, so neither adds anything and the
  // clock stays at 1 with no credit.
  AppClock clock;
  const auto t0 = steady_clock::now();
  advance_app_clock(clock, 5, false, t0);
  advance_app_clock(clock, 6, false, t0 + std::chrono::seconds(1));
  // An input time that goes back adds nothing; a wall clock that goes back neither.
  advance_app_clock(clock, 2, false, t0 + std::chrono::seconds(2));
  advance_app_clock(clock, 2, true, t0);
  EXPECT_DOUBLE_EQ(clock.seconds, 1);
  EXPECT_DOUBLE_EQ(clock.credit, 0);
}

TEST(LogicPass, ClockMilliseconds) {
  struct Row {
    double seconds;
    double factor;
    std::uint64_t ms;
  };
  // Seconds times factor times 1000, rounded to the nearest millisecond: 0.0005 s gives 1 and
  // 0.0004 s gives 0. Negative values and NaN give 0, and values too large for 64 bits give the
  // maximum, because converting such a double to an integer is undefined in C++.
  const Row rows[] = {
      {0.0005, 1, 1},
      {0.0004, 1, 0},
      {-1, 1, 0},
      {1e300, 1, std::numeric_limits<std::uint64_t>::max()},
      {9007199254740992.0, 1, 9007199254740992000u},  // 2^53 s: exact, below the limit
      {std::numeric_limits<double>::quiet_NaN(), 1, 0},
      {std::numeric_limits<double>::infinity(), 1, std::numeric_limits<std::uint64_t>::max()},
      {1.25, 4, 5000},
      {2.5, 1, 2500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.seconds << " s × " << row.factor);
    EXPECT_EQ(app_clock_ms(row.seconds, row.factor), row.ms);
  }
}

TEST(LogicPass, SmokeTimeFactorReachesTheSession) {
  auto start = plain_start();
  // The factor applies only where the session is ticked: 1.25 s on the application's clock times 4
  // reaches the session as 5000 ms.
  start.time_factor = 4;
  Fixture f(std::move(start));
  f.pass({0, false, false});
  f.wall = 1.25;
  f.pass({1.25, false, false});
  EXPECT_EQ(f.app->session().now_ms(), 5000u);
}

TEST(LogicPass, SessionNoticeIsTakenOverOnce) {
  Fixture f;
  f.settle();
  auto& s = f.app->session();
  // Set directly in the session, so the test needs no real connection to bring the notice about.
  session::testing::writable(s).status_notice = "Connected to the remote worker.";
  f.pass();
  EXPECT_EQ(f.app->status_line.text(), "Connected to the remote worker.");
  // A command's notice after it stays while the session gives no new one.
  f.app->status_line.show("Sketch1 applied as revision 1.");
  // The status line is offered the session's notice in every pass, so a notice that was not used
  // up by the first one would overwrite the command's text here.
  f.pass();
  EXPECT_EQ(f.app->status_line.text(), "Sketch1 applied as revision 1.");
  session::testing::writable(s).status_notice = "Remote compute set to local only";
  f.pass();
  EXPECT_EQ(f.app->status_line.text(), "Remote compute set to local only");
}

// The messages of the quit-probe log at `path` (the time stamps cut off), once it holds at
// least `count` lines; its writer thread writes them a moment after they are logged.
std::vector<std::string> log_messages(const std::string& path, std::size_t count) {
  std::vector<std::string> messages;
  for (int i = 0; i < 5'000; ++i) {
    // The whole file is read again at each try, so the lines of the try before must go or they
    // would be counted twice.
    messages.clear();
    const std::string text = platform::testing::read_file(path);
    std::size_t start = 0;
    // Only lines ended by a newline are taken, so a last line that the writer has not finished is
    // left for the next try.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      const auto at = line.find(" s  ");
      // Skips the four characters of the mark that ends the time stamp, so "0.012 s  started"
      // becomes "started"; a line without the mark is kept whole.
      messages.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    if (messages.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // When the lines do not come in time, what was read is returned, and the caller's comparison
  // then shows which are absent.
  return messages;
}

TEST(LogicPass, CloseRequestTable) {
  struct Row {
    const char* name;
    void (*setup)(WorkbenchApp&);
    std::optional<std::string> notice;
    bool closes;
  };
  const Row rows[] = {
      {"nothing open", [](WorkbenchApp&) {}, std::nullopt, true},
      {"sketch editor", [](WorkbenchApp& a) { a.open_command = sketch::SketchEditor{}; },
       "Finish or cancel the open command first, then quit.", false},
      {"depth editor", [](WorkbenchApp& a) { a.open_command = FeatureEditor{}; },
       "Finish or cancel the open command first, then quit.", false},
      {"file request in flight", [](WorkbenchApp& a) { hold_file_request(a); },
       "A file operation is in progress; quit again when it finishes.", false},
      {"both: the command first",
       [](WorkbenchApp& a) {
         // With both conditions set, the notice tells which one the pass checks first: the open
         // command comes before the file request.
         a.open_command = FeatureEditor{};
         hold_file_request(a);
       },
       "Finish or cancel the open command first, then quit.", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    f.settle();
    row.setup(*f.app);
    // With nothing open, the Quit action confirms at once because the part has no edits, and the
    // later step of the same pass asks for the close. So one pass has both cancel_close and close
    // set.
    const auto p = f.pass(true);
    EXPECT_TRUE(p.cancel_close);  // the toolkit never closes on its own
    EXPECT_EQ(p.close, row.closes);
    EXPECT_EQ(f.app->closing(), row.closes);
    // Compared as an optional, so a row without a notice also requires that the status line is
    // still empty.
    EXPECT_EQ(f.app->status_line.text(), row.notice);
    EXPECT_EQ(f.app->close_requests(), 1u);
    // A pass without a request changes nothing.
    EXPECT_FALSE(f.pass().close);
    EXPECT_EQ(f.app->close_requests(), 1u);
  }
}

TEST(LogicPass, CloseAgainAfterTheCommandClosed) {
  Fixture f;
  f.settle();
  f.app->open_command = sketch::SketchEditor{};
  EXPECT_FALSE(f.pass(true).close);
  EXPECT_FALSE(f.pass(true).close);
  // Refused requests count too; the quit probe's log relies on this number to tell a new request
  // from one it has already logged.
  EXPECT_EQ(f.app->close_requests(), 2u);
  f.app->open_command = std::monostate{};  // OK or Cancel
  const auto p = f.pass(true);
  EXPECT_TRUE(p.close);
  EXPECT_EQ(f.app->close_requests(), 3u);
  // Once closing, a request goes straight to the toolkit and is not counted.
  const auto after = f.pass(true);
  // Once closing is set, the pass skips its close-request step, so cancel_close keeps its default
  // and the toolkit may close the window.
  EXPECT_FALSE(after.cancel_close);
  EXPECT_FALSE(after.close);  // asked once already
  EXPECT_EQ(f.app->close_requests(), 3u);
}

TEST(LogicPass, QuitProbeLog) {
  const platform::testing::ScratchFolder folder("hv-logic-");
  auto start = plain_start();
  start.quit_log_path = folder.at("q.log");
  // The record is copied, not moved, because its log path is needed again at the end of the test.
  Fixture f(start);
  // Set before the first pass, so that the probe cannot be answered until the test releases it.
  f.services.script->hold_probe = true;
  f.pass();
  f.pass();
  EXPECT_EQ(f.app->session().part().revision, 0u);  // nothing before the probe is ready
  f.services.script->hold_probe = false;
  f.pass();
  // Two edits, the rectangle and then the typed depth, make revisions 1 and 2 and an undo entry
  // for each.
  EXPECT_EQ(f.app->session().part().revision, 2u);
  EXPECT_EQ(f.app->session().part().undo.size(), 2u);
  f.pass();
  f.pass();
  EXPECT_EQ(f.app->session().part().revision, 2u);  // once per window
  f.app->open_command = sketch::SketchEditor{};
  f.pass(true);
  f.pass();
  // The prompt is set by hand while the sketch editor is still open. The request is then refused
  // for the command and starts no file action, so this part of the test covers only the log line's
  // "prompt shown: true".
  f.app->file_ui.pending_prompt = PendingAction{PendingKind::close, {}, {}};
  f.pass(true);
  // Both obstacles are taken away so that the third request reaches the Quit action.
  f.app->open_command = std::monostate{};
  f.app->file_ui.pending_prompt.reset();
  // The dirty part asks before quitting; Discard confirms the quit.
  EXPECT_FALSE(f.pass(true).close);
  EXPECT_EQ(answer_unsaved_prompt(*f.app, PromptAnswer::discard), FileOutcome::sent);
  EXPECT_TRUE(f.pass().close);
  // The lines follow the steps of a pass. The third request runs the Quit action and shows the
  // prompt before the probe's step logs the request as held, and the confirmation is logged only
  // in the pass after Discard.
  EXPECT_EQ(log_messages(*start.quit_log_path, 8),
            (std::vector<std::string>{
                "started",
                "dirty part ready: fixture A at revision 2, unsaved (ok)",
                "close request held (#1) with CancelClose; prompt shown: false",
                "close request held (#2) with CancelClose; prompt shown: true",
                "file action: Quit",
                "prompt shown: Save, Discard or Cancel",
                "close request held (#3) with CancelClose; prompt shown: true",
                "quit confirmed: closing the window",
            }));
}

TEST(LogicPass, QuitProbeEditRefused) {
  const platform::testing::ScratchFolder folder("hv-logic-");
  auto start = plain_start();
  start.quit_log_path = folder.at("q.log");
  Fixture f(start);
  // Two points: the part's sketch is no place for the fixture's one rectangle.
  auto& sketch = session::testing::writable(f.app->session()).part.content.sketch;
  // Changed before the first pass, because the probe makes its edits in the pass where it becomes
  // ready. The rectangle is refused, so the depth is not tried and the part stays at revision 0.
  sketch.entities = {sketch::Entity{1, sketch::Point{}}, sketch::Entity{2, sketch::Point{{5, 5}}}};
  // Kept equal to the highest id given by hand above, so that the sketch's own count agrees with
  // its entities.
  sketch.last_id = 2;
  f.pass();
  f.pass(true);
  // The part has no edits, so Quit needs no prompt and the window closes in the same pass. That is
  // why "quit confirmed" stands before "close request held" here: the confirming step runs before
  // the probe's.
  EXPECT_EQ(log_messages(*start.quit_log_path, 5),
            (std::vector<std::string>{
                "started",
                "dirty part ready: fixture A at revision 0, unsaved (edit refused)",
                "file action: Quit",
                "quit confirmed: closing the window",
                "close request held (#1) with CancelClose; prompt shown: false",
            }));
  EXPECT_EQ(f.app->session().part().revision, 0u);
}

TEST(LogicPass, QuitProbeWithoutItsLog) {
  const platform::testing::ScratchFolder folder("hv-logic-");
  auto start = plain_start();
  // The folder "missing" does not exist, so the log cannot be opened. The application still
  // starts, only without a quit log.
  start.quit_log_path = folder.at("missing/q.log");
  Fixture f(start);
  EXPECT_FALSE(f.app->quit_log().has_value());
  f.pass();
  f.pass();
  EXPECT_EQ(f.app->session().part().revision, 0u);  // no log, no probe edit
  EXPECT_TRUE(f.pass(true).close);
  // The failed start creates neither the folder nor the file.
  EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

TEST(LogicPass, PartReplacedClosesTheOpenCommand) {
  struct Row {
    const char* name;
    OpenCommandState command;
  };
  const Row rows[] = {
      {"sketch editor", sketch::SketchEditor{}},
      {"depth editor", FeatureEditor{"25", std::nullopt, 10, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    f.settle();
    WorkbenchApp& a = *f.app;
    const auto revision = a.session().part().revision;
    // Puts the command, the selection and the view into a state that differs from what a replaced
    // part leaves behind, so that each reset below can be seen. It is used again after the reset.
    const auto front = [&a, &row] {
      a.open_command = row.command;
      a.selection = Selection::sketch1;
      viewport::set_standard_view(a.view, viewport::ViewOrientation::front);
      // Cleared by hand, so that a true value later can only come from the pass.
      a.view.fit_pending = false;
    };
    front();
    f.pass();  // an unchanged count changes nothing
    // Index 1 is the sketch editor's place in OpenCommandState; reordering that variant's
    // alternatives would break this choice.
    EXPECT_EQ(a.open_command_kind(), row.command.index() == 1 ? OpenCommand::sketch_editor
                                                              : OpenCommand::depth_entry);
    EXPECT_EQ(a.selection, Selection::sketch1);
    EXPECT_EQ(a.view.camera.yaw_deg, 0);
    EXPECT_FALSE(a.view.fit_pending);

    // The pass notices a new part by this count, so raising it is enough to stand for a replaced
    // part without opening a file.
    ++a.file_ui.part_replacements;
    f.pass();
    EXPECT_EQ(a.open_command_kind(), OpenCommand::none);
    EXPECT_EQ(a.selection, Selection::none);
    EXPECT_EQ(a.view.camera.yaw_deg, 45);
    // The isometric elevation, the arctangent of 1/√2 in degrees. It is compared exactly, so the
    // view must give the same double.
    EXPECT_EQ(a.view.camera.pitch_deg, 35.264389682754654);
    EXPECT_TRUE(a.view.fit_pending);
    EXPECT_EQ(a.view.orientation, viewport::ViewOrientation::isometric);
    EXPECT_EQ(a.session().part().revision, revision);  // nothing was applied

    front();
    f.pass();
    // The new count was remembered in the pass before, so a command opened afterwards stays open.
    EXPECT_NE(a.open_command_kind(), OpenCommand::none);  // seen once
  }
}

TEST(LogicPass, WakeUps) {
  struct Row {
    const char* name;
    void (*setup)(Fixture&);
    // Empty means that no repaint was asked for, which lets an idle window sleep.
    std::optional<double> repaint_after;
  };
  const Row rows[] = {
      {"idle", [](Fixture&) {}, std::nullopt},
      {"session work", [](Fixture& f) { f.services.script->busy = true; }, 0.030},
      {"collaboration request",
       [](Fixture& f) { f.app->collab().send(collaboration::requests::Load{}); }, 0.030},
      {"file operation", [](Fixture& f) { hold_file_request(*f.app); }, 0.015},
      // A demo waiting for its next step (a step that runs a command asks for a repaint at once).
      {"demo running",
       [](Fixture& f) {
         f.app->smoke_driver().start_demo(0);
         // No session time reaches this value, so the demo stays under way without running a step.
         f.app->smoke_driver().demo()->not_before_ms = std::numeric_limits<std::uint64_t>::max();
       },
       0.030},
      {"demo over",
       [](Fixture& f) {
         f.app->smoke_driver().start_demo(0);
         // With an outcome set the demo counts as over, although the driver still holds it, and
         // must no longer keep the loop awake.
         f.app->smoke_driver().demo()->outcome = smoke::DemoOutcome::passed;
       },
       std::nullopt},
  };
  // The logic pass also runs while the window is hidden, so the same waits must be asked for then.
  for (const bool hidden : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.name << (hidden ? ", hidden" : ""));
      Fixture f;
      // Settling comes before the setup: start-up work still in flight would itself ask for a
      // wake-up and the idle row would fail.
      f.settle();
      row.setup(f);
      EXPECT_EQ(f.pass(false, hidden).repaint_after, row.repaint_after);
    }
  }
}

TEST(LogicPass, WakeUpsOfTheStartRecord) {
  const platform::testing::ScratchFolder folder("hv-logic-");
  struct Row {
    const char* name;
    void (*setup)(StartOptions&, const std::string&);
  };
  const Row rows[] = {
      // One pin folder whose open the parts client keeps waiting on, so the scan stays in
      // flight for the whole row.
      {"a parts project's pin scan",
       [](StartOptions& s, const std::string& dir) {
         const std::string project = dir + "/p";
         // Existing folders are no error here, which matters because the second round, with the
         // window hidden, uses the same scratch folder again.
         std::filesystem::create_directories(project + "/parts/part-bracket-12/rev-r3");
         s.parts.project = project;
         s.parts.client = PartsClientProcess{
             "/usr/bin/python3", HV_SOURCE_DIR "/workbench/library/testdata/clients/slow.py"};
       }},
      // A scripted run, so that no reference demo starts and runs its commands.
      {"a smoke run",
       [](StartOptions& s, const std::string& dir) {
         s.smoke = SmokeHandle(std::chrono::seconds(30));
         s.part_smoke = SmokeFolderGroup{dir};
       }},
  };
  for (const bool hidden : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.name << (hidden ? ", hidden" : ""));
      auto start = plain_start();
      // These conditions come from the start record, so they must be in place before the Fixture
      // builds the application from it.
      row.setup(start, folder.path);
      Fixture f(std::move(start));
      // Waits only for the session's work, so the pin scan or the smoke run is still under way in
      // the pass that is checked.
      f.settle();
      EXPECT_EQ(f.pass(false, hidden).repaint_after, 0.030);
    }
  }
}

}  // namespace
}  // namespace hv::shell
