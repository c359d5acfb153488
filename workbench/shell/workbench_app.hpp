// The application object of the workbench window and the window it runs in.
//
// WorkbenchApp is created once per window from the start record, in a fixed order of steps
// (style, account store, ID source, local worker, remote target, session, parts library,
// collaboration, quit-probe log, view, part-file and export threads, the scripted smoke run). A local worker client that cannot
// start is replaced by the unavailable route holding its error; a quit-probe log that cannot
// start is dropped; the session's account thread, the collaboration service thread and the
// part-file and export threads failing end the program with "the account thread starts", "a
// service thread" and "a file thread". It runs the same on the real window and on the headless twin:
// the logic pass on every pass of the loop, the frame pass when the window is visible.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/desktop/repaint_notifier.hpp"
#include "platform/desktop/window.hpp"
#include "platform/texture_sink.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/library/library_panels.hpp"
#include "workbench/library/parts_library.hpp"
#include "workbench/session/quit_probe_log.hpp"
#include "workbench/session/session.hpp"
#include "workbench/shell/app_clock.hpp"
#include "workbench/shell/app_services.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/file_choices.hpp"
#include "workbench/shell/file_ui.hpp"
#include "workbench/shell/library_settings.hpp"
#include "workbench/shell/library_settings_window.hpp"
#include "workbench/shell/start_options.hpp"
#include "workbench/shell/status_line.hpp"
#include "workbench/sketch/panels/feature_panels.hpp"
#include "workbench/sketch/panels/panel_workbench.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/smoke/smoke_driver.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/assembly_loader.hpp"
#include "workbench/viewport/records.hpp"

namespace hv::shell {

// The window's fixed settings.
inline constexpr const char* kWindowTitle = "Halvermoss workbench";
inline constexpr const char* kWindowClass = "halvermoss-workbench";
inline constexpr const char* kAppName = "Halvermoss";
inline constexpr const char* kFileThreadFailure = "a file thread";

[[nodiscard]] desktop::WindowSettings workbench_window_settings();

// Which command editor is open.
enum class OpenCommand : std::uint8_t { none, sketch_editor, depth_entry, feature_entry };

// The Boss-Extrude1 editor: the depth being typed, its refusal, the preview depth and whether
// Boss-Extrude1 existed when it opened (its panel reads and writes it).
using FeatureEditor = panels::ExtrudeCommandState;

// A hole, pocket, fillet, pattern or mirror being created or edited in its properties panel.
using PlateFeatureEditor = panels::FeatureCommandState;

using OpenCommandState =
    std::variant<std::monostate, sketch::SketchEditor, FeatureEditor, PlateFeatureEditor>;

// A sketch editing session discarded with its edits, and the part it was opened on: its ID and
// revision (every part edit, undo and redo changes the revision).
struct DiscardedSketch {
  sketch::SketchEditor editor;
  std::string part_id;
  std::uint64_t part_revision = 0;
};

enum class Selection : std::uint8_t {
  none,
  front_plane,
  top_plane,
  right_plane,
  sketch1,
  boss_extrude1,
  other,
  feature,  // a feature after Boss-Extrude1, named by selected_feature
};

enum class CommandTab : std::uint8_t { features, sketch };

using viewport::ScreenPoint;

struct ShortcutBarPopUp {
  ScreenPoint anchor;
};
struct ViewOrientationPopUp {
  ScreenPoint anchor;
};
struct CommandSearchPopUp {
  std::string query;
};
struct FileMenuPopUp {
  ScreenPoint anchor;
};
// The command bar's More menu: the commands that do not fit in the bar, in bar order. The bar
// keeps them and the anchor current every frame.
struct MoreCommandsPopUp {
  ScreenPoint anchor;
  std::vector<CommandId> ids;
};
using PopUp = std::variant<ShortcutBarPopUp, ViewOrientationPopUp, CommandSearchPopUp,
                           FileMenuPopUp, MoreCommandsPopUp>;

// A keyboard focus move that the frame pass keeps asking for until the widget exists.
struct FocusRequest {
  std::uint32_t widget = 0;
  int tries_left = 0;
  std::optional<std::string> text;  // select the field's whole text when it equals this
  friend bool operator==(const FocusRequest&, const FocusRequest&) = default;
};

enum class JobDetails : std::uint8_t { preview, last_remote_job, shown_result };
// The remote window a command opened. The account's first-use question is never stored: it
// shows while the session asks.
enum class RemoteWindowKind : std::uint8_t {
  connect,
  remote_compute_setting,
  remote_job_details,
};
struct RemoteWindow {
  RemoteWindowKind kind = RemoteWindowKind::connect;
  JobDetails details = JobDetails::preview;  // for the job details window
};

// The remote window shown in a frame.
enum class RemoteWindowShown : std::uint8_t { connect, compute_question, compute_setting, job_details };

struct PanelToggles {
  bool project_panel = false;
  bool parts_library = false;
  bool diagnostics_drawer = false;
  bool keyboard_help = false;
};

class WorkbenchApp : public desktop::WindowApp {
 public:
  // Creation with the program's services.
  explicit WorkbenchApp(StartOptions start);
  WorkbenchApp(StartOptions start, AppServices& services);

  void logic_pass(desktop::WindowPass& pass) override;
  void frame_pass(desktop::WindowPass& pass) override;
  void exit_hook() override;

  [[nodiscard]] const StartOptions& start_options() const { return start_; }
  [[nodiscard]] const ui::AccessibilityRegistry& registry() const { return registry_; }
  [[nodiscard]] ui::AccessibilityRegistry& registry() { return registry_; }
  [[nodiscard]] std::uint64_t painted_frames() const { return painted_frames_; }
  // The wake-up the background threads request after each result they post.
  [[nodiscard]] desktop::RepaintNotifier& repaint_notifier() { return *repaint_; }
  [[nodiscard]] std::uint64_t logic_passes() const { return logic_passes_; }
  [[nodiscard]] ui::Rect last_content_rect() const { return content_rect_; }
  [[nodiscard]] const ui::Palette& palette() const { return palette_; }
  [[nodiscard]] OpenCommand open_command_kind() const;
  [[nodiscard]] const AppClock& app_clock() const { return clock_; }
  // The close requests of the window that the logic pass held back or turned into a quit.
  [[nodiscard]] std::uint32_t close_requests() const { return close_requests_; }
  // Set once the quit is confirmed; later close requests go straight to the toolkit.
  [[nodiscard]] bool closing() const { return closing_; }
  // Marks the window as closing and asks the toolkit to close it: after a confirmed quit or a
  // published smoke report.
  void close_window(desktop::WindowPass& pass) {
    closing_ = true;
    pass.close = true;
  }

  [[nodiscard]] session::Session& session() { return *session_; }
  [[nodiscard]] const session::Session& session() const { return *session_; }
  [[nodiscard]] collaboration::CollabUi& collab() { return *collab_; }
  [[nodiscard]] const collaboration::CollabUi& collab_const() const { return *collab_; }
  // Makes `folder` the project of the window: a new collaboration service on it, loaded, and the
  // Project panel's input cleared. Refused while a project request runs, or when the service
  // thread does not start.
  [[nodiscard]] std::optional<std::string> open_project(const std::string& folder);
  [[nodiscard]] library::PartsLibrary& parts_library() { return *library_; }
  [[nodiscard]] const library::PartsLibrary& parts_library() const { return *library_; }
  // What the library runs with: the options' site and client where given, else the account's
  // saved ones, and the project folder: the one opened in the window, else --project, else
  // --collab-project.
  [[nodiscard]] PartsClientSettings library_settings_in_use() const;
  // Makes the library anew with library_settings_in_use() when `library_rebuild_due` is set and
  // no request of it runs or stops; the search text stays. True when it was made anew.
  bool rebuild_parts_library_when_idle();
  // The smoke runs asked for at start and the reference demo, stepped on every logic pass.
  [[nodiscard]] smoke::Driver& smoke_driver() { return smoke_; }
  [[nodiscard]] const smoke::Driver& smoke_driver() const { return smoke_; }
  [[nodiscard]] const std::optional<session::QuitProbeLog>& quit_log() const { return quit_log_; }
  [[nodiscard]] std::optional<session::QuitProbeLog>& quit_log() { return quit_log_; }
  [[nodiscard]] const client::AccountStore& account_store() const { return account_; }
  // Where the viewport's solid images go: the window's GL textures, by default nowhere.
  void set_texture_sink(std::unique_ptr<platform::TextureSink> sink) { textures_ = std::move(sink); }
  // Background work that needs the loop to come round again soon.
  [[nodiscard]] bool work_under_way() const;

  // The interface state the commands read and change.
  PanelToggles panels;
  collaboration::ProjectScreenState project_screen;  // the Project panel's input
  OpenCommandState open_command;
  Selection selection = Selection::none;
  sketch::EntityId selected_entity = 0;  // the sketch entity selected while selection is `other`
  std::string selected_feature;          // the feature selected while selection is `feature`
  CommandTab active_tab = CommandTab::features;
  std::optional<PopUp> pop_up;
  bool pop_up_just_opened = false;     // its first entry takes the keyboard focus when drawn
  bool pop_up_opened_by_click = false;  // for this frame: the click that opened it keeps it
  // Frames asked in a row for the toolkit to settle a new tooltip, window or table; bounded, so
  // that something that never settles cannot keep an idle window drawing.
  int settling_repaints = 0;
  std::optional<FocusRequest> focus_request;
  std::optional<RemoteWindow> remote_window;
  std::optional<RemoteWindowShown> remote_window_last;  // the kind shown last frame
  bool remote_window_just_opened = false;  // its first button takes the keyboard focus once
  library::LibraryPanelState library_panels;  // the Parts Library's view, page and notice offset
  std::optional<PathWindow> path_window;
  std::optional<AlertWindow> alert;  // the last part-file failure notice shown
  bool discard_sketch_question = false;  // "Discard the sketch edits?" is open
  // The sketch session Esc discarded; Undo reopens it while the part is as it was then.
  std::optional<DiscardedSketch> discarded_sketch;
  // The status line: the commands' sentences and the session's, taken over on every logic pass.
  StatusLine status_line;
  viewport::ViewportState view;
  FileUi file_ui;  // the part file flow (file_flow.hpp) and what its windows showed
  ExportUi export_ui;  // the export flow (export_flow.hpp) and its thread
  FileChoices file_choices;  // the recent files and the browsers' last folders
  std::optional<std::string> project_to_remember;  // opened, but holding no project yet
  LibrarySettingsStore library_settings;  // the account's Parts Library settings
  std::optional<LibrarySettingsWindow> library_settings_window;
  // The library's settings or project changed: it is made anew once no request of it runs.
  bool library_rebuild_due = false;
  bool viewport_focused = false;  // the keyboard focus is on the 3D viewport
  // The file flow's part-replacement count as the commands last saw it.
  std::uint64_t part_replacements_seen = 0;
  // The logic pass's wall clock; tests script it.
  std::function<std::chrono::steady_clock::time_point()> wall_clock = [] {
    return std::chrono::steady_clock::now();
  };
  bool occluded = false;  // the window was hidden during some pass

 private:
  StartOptions start_;
  client::AccountStore account_;
  std::unique_ptr<session::Session> session_;
  std::unique_ptr<library::PartsLibrary> library_;
  std::optional<std::string> library_project_;
  std::unique_ptr<collaboration::CollabUi> collab_;
  std::optional<session::QuitProbeLog> quit_log_;
  smoke::Driver smoke_;
  ui::AccessibilityRegistry registry_;
  std::unique_ptr<platform::TextureSink> textures_;
  // The window's wake-up, which every thread that hands the window a result requests after
  // posting it (switched off at exit), and the assembly preview's loader count, which the exit
  // waits for.
  std::shared_ptr<desktop::RepaintNotifier> repaint_;
  std::shared_ptr<viewport::LiveLoaders> assembly_loaders_;
  ui::Palette palette_;
  bool theme_applied_ = false;
  ui::Rect content_rect_;
  std::uint64_t painted_frames_ = 0;
  std::uint64_t logic_passes_ = 0;
  // The session's job count when the pass began: a local job started within the pass is due
  // soon (frame pass, step 13).
  std::uint64_t jobs_before_pass_ = 0;
  AppClock clock_;
  std::uint32_t close_requests_ = 0;
  bool closing_ = false;
};

// Opens the workbench window with the start record and runs it until it closes. Error: the
// toolkit's text.
[[nodiscard]] std::expected<void, std::string> run_workbench_window(StartOptions start);

}  // namespace hv::shell
