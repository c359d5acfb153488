/*
 * Checks the creation of the application object through a service object that notes each step, can
 * refuse some on request and otherwise hands the call to the program's real services. The notes
 * show the order of the steps, their arguments and the expected thread names. The refusals show
 * which failures creation survives: a refused local worker is replaced and a refused log is
 * dropped, but a failed account, collaboration or file thread ends the program. Because the real
 * services run behind the notes, the tests can also read the resulting session, view and log.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/unavailable_route.hpp"
#include "client/worker_route.hpp"
#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/remote/account_thread.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {
namespace {

// Records each creation step with what it was given, and the threads the real services will
// start in each step; any step can be made to fail.
class RecordingServices final : public AppServices {
 public:
  // A step is noted here before its failure flag is looked at, so a refused step still appears;
  // its thread name goes into the other list only past that test.
  std::vector<std::string> calls;
  std::vector<std::string> threads;
  // With this variable set the account store is labelled "this computer's account"; the test that
  // clears the map gets "custom" instead.
  std::map<std::string, std::string> env{{"LOCALAPPDATA", "/la"}};
  std::string local_program;
  std::string local_id;
  std::chrono::nanoseconds local_limit{};
  // Each flag makes its step return an error without calling the real service, so nothing is
  // started in that step.
  bool fail_local = false;
  bool fail_session = false;
  bool fail_collab = false;
  bool fail_log = false;
  bool fail_files = false;

  void apply_style() override {
    calls.push_back("style");
    // Tests without a HeadlessWindow have no ImGui context; the real style needs one and is left
    // out for them.
    if (ImGui::GetCurrentContext() != nullptr) real().apply_style();
  }
  std::optional<std::string> environment(std::string_view name) override {
    const auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  }
  std::expected<std::unique_ptr<client::ComputeWorker>, client::WorkerError> start_local_worker(
      const std::string& program, std::string_view id, std::chrono::nanoseconds limit) override {
    calls.push_back("local worker");
    local_program = program;
    local_id = id;
    local_limit = limit;
    if (fail_local) return std::unexpected(client::WorkerError{client::WorkerErrorKind::supervisor_gone});
    threads.emplace_back(client::kLocalJobThreadName);
    return real().start_local_worker(program, id, limit);
  }
  remote::RemoteTarget build_remote_target(remote::RemoteEndpoint endpoint,
                                           client::AccountStore account,
                                           std::chrono::nanoseconds limit) override {
    calls.push_back("remote target with " + account.label);
    return real().build_remote_target(std::move(endpoint), std::move(account), limit);
  }
  std::expected<session::Session, std::string> start_session(
      session::IdSource ids, std::unique_ptr<client::ComputeWorker> local,
      remote::RemoteTarget remote, client::AccountStore account) override {
    calls.push_back("session with " + account.label);
    if (fail_session) return std::unexpected(std::string("the account thread starts"));
    threads.emplace_back(remote::kAccountThreadName);
    return real().start_session(std::move(ids), std::move(local), std::move(remote), std::move(account));
  }
  library::PartsLibrary build_parts_library(const PartsClientSettings& settings) override {
    calls.push_back("parts library");
    return real().build_parts_library(settings);
  }
  std::expected<collaboration::CollabUi, std::string> start_collab(
      std::string actor, std::optional<std::string> project) override {
    calls.push_back("collaboration as " + actor);
    if (fail_collab) return std::unexpected(std::string("a service thread"));
    threads.emplace_back(collaboration::kCollabServiceThread);
    return real().start_collab(std::move(actor), std::move(project));
  }
  std::expected<session::QuitProbeLog, std::string> start_quit_probe_log(std::string path) override {
    calls.push_back("quit-probe log");
    if (fail_log) return std::unexpected(std::string("entity not found"));
    threads.emplace_back(session::kQuitProbeThreadName);
    return real().start_quit_probe_log(std::move(path));
  }
  std::expected<part_files::PartFileThread, std::string> start_part_file_thread() override {
    calls.push_back("part files");
    if (fail_files) return std::unexpected(std::string("would block"));
    threads.emplace_back(part_files::kPartFilesThreadName);
    return real().start_part_file_thread();
  }

 private:
  static AppServices& real() { return program_services(); }
};

StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", std::chrono::seconds(10)});
}

// The remote target must come before the session, which takes it over, and the part-file thread
// comes last. The whole list is compared, so an added or moved step fails here.
TEST(AppCreation, StepsInOrder) {
  desktop::HeadlessWindow window;
  RecordingServices services;
  auto start = plain_start();
  const platform::testing::ScratchFolder folder("hv-app-");
  const std::string log_path = folder.at("q.log");
  start.quit_log_path = log_path;
  std::optional<WorkbenchApp> app(std::in_place, std::move(start), services);
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"style", "local worker",
                                      "remote target with this computer's account",
                                      "session with this computer's account", "parts library",
                                      "collaboration as owner", "quit-probe log", "part files"}));
  // Five threads for eight steps: for the style, the remote target and the parts library no thread
  // is noted.
  EXPECT_EQ(services.threads, (std::vector<std::string>{"halvermoss-local", "halvermoss-account",
                                                        "collab-service", "quit-probe-log",
                                                        "part-files"}));
  EXPECT_EQ(services.local_program, "/opt/hv/bin/halvermoss-worker");
  EXPECT_EQ(services.local_id, "local");
  EXPECT_EQ(services.local_limit, std::chrono::seconds(10));
  ASSERT_TRUE(app->quit_log().has_value());
  EXPECT_EQ(app->quit_log()->path(), log_path);
  app.reset();
}

TEST(AppCreation, NoQuitProbeLogWithoutItsOption) {
  RecordingServices services;
  WorkbenchApp app(plain_start(), services);
  EXPECT_EQ(services.threads, (std::vector<std::string>{"halvermoss-local", "halvermoss-account",
                                                        "collab-service", "part-files"}));
  EXPECT_FALSE(app.quit_log().has_value());
}

TEST(AppCreation, NewPartViewAndCollaboration) {
  struct Case {
    const char* name;
    std::optional<std::string> project;
  };
  for (const auto& c : {Case{"with a project", "/p"}, Case{"without", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    RecordingServices services;
    auto start = plain_start();
    start.collab_project = c.project;
    WorkbenchApp app(std::move(start), services);
    // Before the first pass.
    if (c.project) {
      // A project given at the start already has its Load request waiting; without one nothing is
      // under way.
      ASSERT_TRUE(app.collab().pending().has_value());
      EXPECT_EQ(app.collab().pending()->request, collaboration::CollabRequest{collaboration::requests::Load{}});
    } else {
      EXPECT_FALSE(app.collab().busy());
    }
    const auto& s = app.session();
    // The "1-1" given to StartOptions in plain_start() reappears inside the part's id.
    EXPECT_EQ(s.part().id, "D-1-1-001");
    EXPECT_EQ(s.part().revision, 0u);
    ASSERT_EQ(s.event_log().entries().size(), 1u);
    EXPECT_EQ(s.event_log().entries().front().message, "New part D-1-1-001 at revision 0.");
    const auto& v = app.view;
    // The isometric direction: a turn of 45 degrees and an elevation whose sine is 1/√3, about
    // 35.26 degrees, written out in full because the comparison is for equality.
    EXPECT_EQ(v.camera, (viewport::Camera{45, 35.264389682754654, {20, 10, 5}, 5}));
    EXPECT_TRUE(v.fit_pending);
    EXPECT_EQ(v.orientation, viewport::ViewOrientation::isometric);
    EXPECT_EQ(app.open_command_kind(), OpenCommand::none);
    EXPECT_FALSE(app.status_line.text().has_value());
  }
}

TEST(AppCreation, RefusedLocalClientBecomesTheUnavailableWorker) {
  RecordingServices services;
  services.fail_local = true;
  WorkbenchApp app(plain_start(), services);
  auto* route = dynamic_cast<client::UnavailableLocalWorker*>(&app.session().local_route());
  ASSERT_NE(route, nullptr);
  const client::WorkerError gone{client::WorkerErrorKind::supervisor_gone};
  EXPECT_EQ(route->error(), gone);
  // The first probe reports the local worker unavailable with that error.
  const auto* unavailable = std::get_if<session::ProbeUnavailable>(&app.session().probe_state());
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(unavailable->error, gone);
}

// Nothing is injected here: the real client itself turns the program path down, and creation
// treats that error like the one a flag produces.
TEST(AppCreation, RefusedWorkerPathFromTheRealClient) {
  desktop::HeadlessWindow window;  // the real style needs a context
  auto start = plain_start();
  start.local_worker.program = "/etc/passwd";
  WorkbenchApp app(std::move(start), program_services());
  auto* route = dynamic_cast<client::UnavailableLocalWorker*>(&app.session().local_route());
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->error(), client::WorkerError{client::WorkerErrorKind::invalid_settings});
}

// The flag refuses the step before the real service sees the path. "part files" as the last call
// shows that creation carried on past the refusal.
TEST(AppCreation, QuitProbeLogThatCannotStartIsDropped) {
  RecordingServices services;
  services.fail_log = true;
  auto start = plain_start();
  start.quit_log_path = "/nonexistent/dir/q.log";
  WorkbenchApp app(std::move(start), services);
  EXPECT_FALSE(app.quit_log().has_value());
  EXPECT_EQ(services.calls.back(), "part files");
}

TEST(AppCreation, AccountStoreOfTheStartRecordReachesTheSession) {
  RecordingServices services;
  services.env.clear();
  WorkbenchApp app(plain_start(), services);
  EXPECT_EQ(app.account_store().label, "custom");
  // Without a log option the calls run style, local worker, remote target, session, so the session
  // is at index 3.
  EXPECT_EQ(services.calls[3], "session with custom");
  EXPECT_EQ(app.session().account_thread().store().label, "custom");
}

TEST(AppCreationDeathTest, ThreadFailuresEndTheProgram) {
  struct Case {
    const char* message;
    // A pointer to member lets the table name which flag to raise; services.*c.fail applies it to
    // the object made inside the death statement.
    bool RecordingServices::*fail;
  };
  const Case cases[] = {
      {"internal error: the account thread starts", &RecordingServices::fail_session},
      {"internal error: a service thread", &RecordingServices::fail_collab},
      {"internal error: a file thread", &RecordingServices::fail_files},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The statement runs in a child process, so the application and its threads are made inside it
    // and leave the other cases alone. The message is matched as a regular expression against what
    // the child writes to standard error. For the file thread the service's own text is "would
    // block", yet the expected words are "a file thread", so that message is worded by the
    // application.
    EXPECT_DEATH(
        {
          RecordingServices services;
          services.*c.fail = true;
          WorkbenchApp app(plain_start(), services);
        },
        c.message);
  }
}

}  // namespace
}  // namespace hv::shell
