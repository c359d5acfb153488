/*
 * Builds the workbench application from a start record, through service calls that a caller can
 * replace, and runs it in a window. The constructor fills the session, parts library,
 * collaboration and file threads, then gives them one wake-up function tied to repaint_, which
 * exit_hook switches off at the end. While the window runs, open_project swaps in a new
 * collaboration service at once but only flags the library, and rebuild_parts_library_when_idle
 * replaces that later. Both hand the wake-up to the new object, because a replacement does not
 * take it over from the old one.
 */
#include "workbench/shell/workbench_app.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <cstdlib>

#include "client/worker_route.hpp"
#include "platform/desktop/gl_texture_sink.hpp"
#include "client/unavailable_route.hpp"
#include "platform/check.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/layout.hpp"
#include "workbench/shell/shell_texts.hpp"
#include "workbench/smoke/collab_smoke.hpp"
#include "workbench/smoke/arcs_smoke.hpp"
#include "workbench/smoke/features_smoke.hpp"
#include "workbench/smoke/turned_smoke.hpp"
#include "workbench/smoke/dimensions_smoke.hpp"
#include "workbench/smoke/part_smoke.hpp"
#include "workbench/smoke/parts_smoke.hpp"
#include "workbench/smoke/profile_smoke.hpp"
#include "workbench/smoke/remote_smoke.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/window_layout.hpp"

namespace hv::shell {
namespace {

constexpr std::string_view kLocalWorkerId = "local";

// Forwards each service call to the free function or static start function that does the work. It
// holds no state, so one instance can serve the whole program.
class ProgramServices final : public AppServices {
 public:
  void apply_style() override { ui::apply_style(); }
  std::optional<std::string> environment(std::string_view name) override {
    // The view need not end in a null character, which getenv requires, so the name is copied into
    // a string first. A variable that is set but empty gives an empty string; only an unset one
    // gives nullopt.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }
  std::expected<std::unique_ptr<client::ComputeWorker>, client::WorkerError> start_local_worker(
      const std::string& program, std::string_view worker_id,
      std::chrono::nanoseconds time_limit) override {
    return client::start_local_worker_route(program, worker_id, time_limit);
  }
  remote::RemoteTarget build_remote_target(remote::RemoteEndpoint endpoint,
                                           client::AccountStore account,
                                           std::chrono::nanoseconds time_limit) override {
    return remote::build_remote_target(std::move(endpoint), std::move(account), time_limit);
  }
  std::expected<session::Session, std::string> start_session(
      session::IdSource ids, std::unique_ptr<client::ComputeWorker> local,
      remote::RemoteTarget remote, client::AccountStore account) override {
    return session::Session::start(std::move(ids), std::move(local), std::move(remote),
                                   std::move(account));
  }
  library::PartsLibrary build_parts_library(const PartsClientSettings& settings) override {
    // The shell:: qualifier is needed: inside the class the plain name finds this member function
    // first, and the call would repeat itself without end.
    return shell::build_parts_library(settings);
  }
  std::expected<collaboration::CollabUi, std::string> start_collab(
      std::string actor, std::optional<std::string> project) override {
    return collaboration::CollabUi::start(std::move(actor), std::move(project));
  }
  std::expected<session::QuitProbeLog, std::string> start_quit_probe_log(std::string path) override {
    return session::start_quit_probe_log(std::move(path));
  }
  std::expected<part_files::PartFileThread, std::string> start_part_file_thread() override {
    return part_files::start_part_file_thread();
  }
};

// Turns the start record's choice into the endpoint the remote target is built from. SSH settings
// are copied out of the choice, and whatever is neither SSH nor simulated becomes NoRemote.
remote::RemoteEndpoint remote_endpoint(const RemoteChoice& choice) {
  if (const auto* ssh = std::get_if<remote::SshSettings>(&choice)) return *ssh;
  if (std::holds_alternative<RemoteSimulated>(choice)) return remote::Simulated{};
  return remote::NoRemote{};
}

// Without a window there is nothing to upload the viewport's images to.
class DiscardingTextureSink final : public platform::TextureSink {
 public:
  platform::TextureId create_texture(std::string_view, const platform::TextureImage&,
                                     const platform::TextureSampling&) override {
    // The counter goes up before it is used, so the first texture gets 1, the second 2, and no two
    // textures of this sink share an ID even though no image is kept.
    return platform::TextureId{++handed_out_};
  }
  void replace_texture_image(platform::TextureId, const platform::TextureImage&,
                             const platform::TextureSampling&) override {}

 private:
  std::uint64_t handed_out_ = 0;
};

}  // namespace

AppServices& program_services() {
  // Made on the first call and kept until the program ends, so the returned reference stays valid
  // for as long as an application may use it.
  static ProgramServices services;
  return services;
}

desktop::WindowSettings workbench_window_settings() {
  desktop::WindowSettings s;
  s.title = kWindowTitle;
  s.class_name = kWindowClass;
  s.app_name = kAppName;
  s.width = 1280;
  s.height = 720;
  s.min_width = 1024;
  s.min_height = 640;
  s.clear_colour = {8, 8, 8, 180};
  return s;
}

WorkbenchApp::WorkbenchApp(StartOptions start) : WorkbenchApp(std::move(start), program_services()) {}

// The first initialiser moves start into start_, so the steps below must read start_ and not the
// parameter. The services reference is not stored: it serves construction, while open_project and
// the library rebuild call program_services().
WorkbenchApp::WorkbenchApp(StartOptions start, AppServices& services)
    : start_(std::move(start)),
      textures_(std::make_unique<DiscardingTextureSink>()),
      repaint_(
          std::make_shared<desktop::RepaintNotifier>([] { desktop::push_repaint_event(); })),
      assembly_loaders_(std::make_shared<viewport::LiveLoaders>()),
      palette_(ui::make_palette(false)) {
  check_command_table(command_table());
  // 1. Style.
  services.apply_style();
  // 2. Account store.
  account_ = choose_account_store(
      start_, [&services](std::string_view name) { return services.environment(name); });
  // These two are built from account_, so step 2 has to come before them. Their load() calls wait
  // until session_ exists, because the notes they return go into its log.
  file_choices = FileChoices(account_);
  library_settings = LibrarySettingsStore(account_);
  // Must be set before step 7, where library_settings_in_use() reads it. With parts.project "a"
  // and collab_project "b" the library gets "a"; with only "b" given it gets "b".
  library_project_ = start_.parts.project ? start_.parts.project : start_.collab_project;
  // 3. ID source.
  session::IdSource ids(start_.run_identity);
  // 4. Local worker.
  auto started = services.start_local_worker(start_.local_worker.program, kLocalWorkerId,
                                             start_.local_worker.time_limit);
  std::unique_ptr<client::ComputeWorker> local;
  if (started) {
    local = std::move(*started);
  } else {
    // The session takes a worker in either case, so a failed start does not stop the construction;
    // the error travels on inside the replacement.
    local = std::make_unique<client::UnavailableLocalWorker>(started.error());
  }
  // 5. Remote target, with a copy of the account store.
  auto remote = services.build_remote_target(remote_endpoint(start_.remote), account_,
                                             start_.local_worker.time_limit);
  // 6. Session.
  auto session = services.start_session(std::move(ids), std::move(local), std::move(remote), account_);
  HV_CHECK(session.has_value(), "the account thread starts");
  session_ = std::make_unique<session::Session>(std::move(*session));
  // The account's recent files and last folders; what cannot be read is noted in the log.
  for (std::string& note : file_choices.load()) session_->log_event(ui::EventKind::info, std::move(note));
  // 7. Parts library, with the account's saved settings where the options give none.
  if (auto note = library_settings.load()) session_->log_event(ui::EventKind::info, std::move(*note));
  // Comes after library_settings.load(), since library_settings_in_use() merges the record loaded
  // there with the start options.
  library_ = std::make_unique<library::PartsLibrary>(
      services.build_parts_library(library_settings_in_use()));
  if (start_.parts_smoke) {
    smoke_.add_run(smoke::RunKind::parts,
                   std::make_unique<smoke::PartsSmoke>(smoke::PartsSmokeRun(
                       start_.parts_smoke->part_id, start_.parts_smoke->search_text)));
  }
  // 8. Collaboration: a configured project is loaded without a user action.
  auto collab = services.start_collab(start_.collab_actor, start_.collab_project);
  HV_CHECK(collab.has_value(), "a service thread");
  collab_ = std::make_unique<collaboration::CollabUi>(std::move(*collab));
  if (start_.collab_project) collab_->send(collaboration::requests::Load{});
  // 9. Quit-probe log; a log that cannot start is dropped.
  if (start_.quit_log_path) {
    // A failed start leaves quit_log_ empty, which is why exit_hook tests it before writing.
    if (auto log = services.start_quit_probe_log(*start_.quit_log_path); log) {
      quit_log_ = std::move(*log);
    }
  }
  // 10. View state.
  view = viewport::ViewportState{};
  // 11. Part file flow.
  auto files = services.start_part_file_thread();
  HV_CHECK(files.has_value(), kFileThreadFailure);
  file_ui.client = std::move(*files);
  auto export_thread = exports::start_export_thread();
  HV_CHECK(export_thread.has_value(), kFileThreadFailure);
  export_ui.thread = std::move(*export_thread);
  // Each background thread's result wakes the loop, so the next pass takes it at once; the busy
  // cadence stays only as the longest wait.
  const std::function<void()> wake = desktop::wake_function(repaint_);
  // Set only now, when every object has been moved to its final place. All five share the same
  // function, so switching repaint_ off silences them together.
  session_->set_wake(wake);
  library_->set_wake(wake);
  collab_->set_wake(wake);
  file_ui.client.set_wake(wake);
  export_ui.thread.set_wake(wake);
  // 12. The scripted smoke run asked for, if any.
  if (start_.dimensions_smoke) {
    // The smoke options are tested one by one and do not exclude each other, so a start record
    // that sets two of them adds two runs to the driver.
    smoke_.add_run(smoke::RunKind::dimensions,
                   std::make_unique<smoke::DimensionsSmokeRun>(start_.dimensions_smoke->folder));
  }
  if (start_.arcs_smoke) {
    smoke_.add_run(smoke::RunKind::arcs,
                   std::make_unique<smoke::ArcsSmokeRun>(start_.arcs_smoke->folder));
  }
  if (start_.features_smoke) {
    smoke_.add_run(smoke::RunKind::features,
                   std::make_unique<smoke::FeaturesSmokeRun>(start_.features_smoke->folder));
  }
  if (start_.turned_smoke) {
    smoke_.add_run(smoke::RunKind::turned,
                   std::make_unique<smoke::TurnedSmokeRun>(start_.turned_smoke->folder));
  }
  if (start_.profile_smoke) {
    smoke_.add_run(smoke::RunKind::profile,
                   std::make_unique<smoke::ProfileSmokeRun>(start_.profile_smoke->folder));
  }
  if (start_.remote_smoke) {
    smoke_.add_run(smoke::RunKind::remote, std::make_unique<smoke::RemoteSmokeRun>());
  }
  if (start_.part_smoke) {
    smoke_.add_run(smoke::RunKind::part,
                   std::make_unique<smoke::PartSmokeRun>(start_.part_smoke->folder));
  }
  if (start_.collab_smoke) {
    smoke_.add_run(smoke::RunKind::collaboration,
                   std::make_unique<smoke::CollabSmokeRun>(start_.collab_smoke->folder));
  }
}

// Returns nullopt on success and otherwise a sentence for the user. The new service is started
// before collab_ is touched, so a refusal or a failed start leaves the current project, its screen
// state and the library as they were.
std::optional<std::string> WorkbenchApp::open_project(const std::string& folder) {
  if (collab_->busy()) return std::string("Wait for the current project request to finish.");
  auto collab = program_services().start_collab(start_.collab_actor, folder);
  if (!collab) return fmt::format("The project could not be opened: {}.", collab.error());
  collab_ = std::make_unique<collaboration::CollabUi>(std::move(*collab));
  // The new service has no wake-up yet; without this line its results would wait for the next pass
  // that happens for another reason.
  collab_->set_wake(desktop::wake_function(repaint_));
  // The selection and typed input refer to rows of the previous project, so they are reset along
  // with the service.
  project_screen = collaboration::ProjectScreenState{};
  collab_->send(collaboration::requests::Load{});
  // The library's pins are the open project's.
  if (library_project_ != folder) {
    library_project_ = folder;
    // The library may be in the middle of a request, so it is only flagged here. The first opening
    // of "/p" sets the flag; opening "/p" again finds the same folder and leaves the library
    // alone.
    library_rebuild_due = true;
  }
  return std::nullopt;
}

PartsClientSettings WorkbenchApp::library_settings_in_use() const {
  PartsClientSettings settings = effective_library_settings(start_.parts, library_settings.record());
  // Replaces whatever project the merged settings carry, so a folder opened in the window wins
  // over the one in the start options.
  settings.project = library_project_;
  return settings;
}

// Meant to be called repeatedly: while a request runs or stops it returns false and keeps the
// flag, so a later call tries again.
bool WorkbenchApp::rebuild_parts_library_when_idle() {
  if (!library_rebuild_due || library_->in_flight || library_->stopping) return false;
  library_rebuild_due = false;
  // Taken out first, because the assignment below destroys the old library and its text with it.
  std::string search = std::move(library_->search_text);
  library_ = std::make_unique<library::PartsLibrary>(
      program_services().build_parts_library(library_settings_in_use()));
  library_->search_text = std::move(search);
  library_->set_wake(desktop::wake_function(repaint_));
  return true;
}

// Maps the variant's alternative to the enum. An alternative added to OpenCommandState reports
// none until it gets its own line here.
OpenCommand WorkbenchApp::open_command_kind() const {
  if (std::holds_alternative<sketch::SketchEditor>(open_command)) return OpenCommand::sketch_editor;
  if (std::holds_alternative<FeatureEditor>(open_command)) return OpenCommand::depth_entry;
  if (std::holds_alternative<PlateFeatureEditor>(open_command)) return OpenCommand::feature_entry;
  return OpenCommand::none;
}

bool WorkbenchApp::work_under_way() const {
  // Any one source is enough. The demo is tested for presence before its outcome is read, and a
  // start record with smoke set keeps the answer true for the whole run.
  return session_->has_work_in_flight() || library_->request_running() || collab_->busy() ||
         file_ui.in_flight() || export_ui.in_flight() ||
         (smoke_.demo() && smoke_.demo()->outcome == smoke::DemoOutcome::running) ||
         start_.smoke.has_value();
}

void WorkbenchApp::exit_hook() {
  // Written first, so the line is logged even if the wait below uses its full ten seconds.
  if (quit_log_) quit_log_->log_now(session::kWindowExitingLine);
  // The preview's loader stops once its view is dropped; it must not wake a closed window.
  project_screen.preview.drop_view();
  // Switched off before the wait, so that threads finishing meanwhile request no more repaints.
  // The wait is bounded and its result ignored: after ten seconds the exit goes on with or without
  // the loaders.
  repaint_->switch_off();
  (void)assembly_loaders_->wait_for_none(std::chrono::seconds(10));
}

std::expected<void, std::string> run_workbench_window(StartOptions start) {
  return desktop::run_window(workbench_window_settings(), [&start] {
    // The factory moves the start record out, so it can build only one application. Capturing by
    // reference works because start is this function's parameter and lives until run_window
    // returns.
    auto app = std::make_unique<WorkbenchApp>(std::move(start));
    // The window's GL context is current while the factory runs, and outlives the application.
    app->set_texture_sink(std::make_unique<desktop::GlTextureSink>());
    return app;
  });
}

}  // namespace hv::shell
