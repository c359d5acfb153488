// The part file flow's state: the client of the "part-files" thread with the context of its one
// request in flight, the part generation, the file the open part came from or was last saved to
// (its path and exact bytes), the action waiting for the user's Save changes? answer or for a
// save to finish, the file notice, the quit confirmation, and what the file windows showed last.
// The flow's operations are in file_flow.hpp; the windows in file_windows.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "workbench/collaboration/project_screen.hpp"
#include "workbench/session/exports/export_thread.hpp"
#include "workbench/session/exports/part_export.hpp"
#include "workbench/session/part_files/part_files.hpp"
#include "workbench/shell/file_notice.hpp"
#include "workbench/ui/file_browser.hpp"

namespace hv::shell {

enum class PathWindowMode : std::uint8_t {
  open,
  save_as,
  save_as_then_continue,
  open_project,  // an existing project folder
  new_project,   // a folder for a new project, which nothing has yet
  export_file,   // where to write an export of the part (PathWindow::export_format)
  layout_file,   // the assembly view's layout file, into the preview's path field
  exchange_path  // a field of the Project panel's exchange page (PathWindow::exchange_field)
};

// The file browser window (the typed-path window with the browser): `text` is its name box.
struct PathWindow {
  std::string text;
  PathWindowMode mode = PathWindowMode::open;
  std::optional<std::string> error;
  bool focus_request = true;  // the text field takes the keyboard focus on the next frame
  bool asked = false;         // an Open whose Save changes? question was answered first
  ui::FileBrowser browser{};
  exports::ExportFormat export_format = exports::ExportFormat::step;  // in mode export_file
  collaboration::ExchangeField exchange_field = collaboration::ExchangeField::location;
};

// The alert window of the file flow's failures.
struct AlertWindow {
  std::string message;
  bool offer_save_as = false;
};

enum class FileActionKind : std::uint8_t { new_part, close, open, quit };

// The input of the file flow: New, Close, Open(path) and Quit.
struct FileAction {
  FileActionKind kind = FileActionKind::new_part;
  std::string path;    // for Open
  bool asked = false;  // for Open: the Save changes? question was answered before

  [[nodiscard]] static FileAction open(std::string path, bool asked = false) {
    return FileAction{FileActionKind::open, std::move(path), asked};
  }
  static const FileAction new_part;
  static const FileAction close;
  static const FileAction quit;
};
inline const FileAction FileAction::new_part{FileActionKind::new_part, {}, false};
inline const FileAction FileAction::close{FileActionKind::close, {}, false};
inline const FileAction FileAction::quit{FileActionKind::quit, {}, false};

// "New", "Close", "Open(\"/t/a.hvpart\")" (the path quoted), "Quit".
[[nodiscard]] std::string file_action_text(const FileAction& action);

// open_chosen: Open Part… or a recent file, asked about before the file is chosen or read.
enum class PendingKind : std::uint8_t {
  new_part = 0,
  close = 1,
  quit = 2,
  open_other = 3,
  open_chosen = 4
};

// An action that waits for the user's answer or for a save; opening another part owns the file
// it read.
struct PendingAction {
  PendingKind kind = PendingKind::new_part;
  std::optional<part_files::OpenedReply> file;  // for open_other
  std::string path;  // for open_chosen: the recent file, or empty for the file browser
};

// "starting a new part", "closing", "quitting", "opening another part" (both opens).
[[nodiscard]] std::string_view pending_phrase(PendingKind kind);

enum class PromptAnswer : std::uint8_t { save, discard, cancel };

// "Save", "Discard", "Cancel".
[[nodiscard]] std::string_view prompt_answer_text(PromptAnswer answer);

// What the request in flight was sent for.
struct OpenContext {
  bool asked = false;  // the Save changes? question was answered before the file was read
};
struct SaveContext {
  std::string path;                   // the target
  std::optional<std::string> new_id;  // the copy's part ID when the save makes a copy
  std::uint64_t revision = 0;         // the part revision the bytes hold
};
using RequestContext = std::variant<OpenContext, SaveContext>;

// The file the open part was opened from or last saved to, with its exact bytes.
struct PartFileOnDisk {
  std::string path;
  std::string bytes;
};

// The file window shown in the last frame.
enum class ModalKind : std::uint8_t { none, prompt, path, alert, discard_sketch, replace_export };

// File notice kinds; the notice's flag is 1 when the message offers Save As.
inline constexpr std::uint8_t kFileNoticeError = 0;
inline constexpr std::uint8_t kFileNoticeInformation = 1;

struct FileUi {
  part_files::PartFileThread
      client;  // its pending request carries the part generation it was sent in
  std::optional<RequestContext> context;  // of the request in flight
  std::uint64_t generation = 0;  // raised when the part is replaced or gets a new ID by Save As
  std::uint64_t part_replacements = 0;  // New, Close and installed Opens
  std::optional<PartFileOnDisk> file;
  std::optional<PendingAction> pending_prompt;  // the Save changes? question shows while set
  std::optional<PendingAction> waiting;         // waits for a save to finish
  FileNoticeState notices;                      // set with set_file_notice
  bool quit_confirmed = false;  // the Quit file action went through; the window closes
  std::uint64_t late_results = 0;
  std::uint64_t saves_completed = 0;
  std::uint64_t notice_taken = 0;  // the notice number the logic pass took over last
  ModalKind shown = ModalKind::none;
  bool just_appeared = false;  // the shown window gives the focus to its default control
  int focus_tries_left = 0;    // frames left for that, or for the path field to take the focus

  [[nodiscard]] bool in_flight() const { return client.in_flight(); }
  [[nodiscard]] bool prompt_pending() const { return pending_prompt.has_value(); }
  [[nodiscard]] std::optional<std::string> current_path() const {
    if (!file) return std::nullopt;
    return file->path;
  }
};

}  // namespace hv::shell

namespace hv::shell {

// An export whose target exists: the "Replace the file?" question shows while it is set.
struct ReplaceQuestion {
  exports::ExportFormat format = exports::ExportFormat::step;
  exports::ChosenTarget target;  // with the digest of the file as it was chosen
};

// What the last STL export said of its mesh, for the properties panel while the part is still
// at the revision it was made of.
struct MeshNote {
  std::string part_id;
  std::uint64_t revision = 0;
  std::string text;  // "STL mesh: the mesh lies within N nm of the exact solid."
};

// The export flow's state (export_flow.hpp): the "exports" thread's handle, the question and
// the part revision the request in flight was taken from.
struct ExportUi {
  exports::ExportThread thread;
  std::optional<ReplaceQuestion> replace_question;
  std::uint64_t sequence = 0;  // the number of the last request sent
  std::optional<MeshNote> in_flight_part;  // the part and revision of the request in flight
  std::optional<MeshNote> mesh_note;
  std::uint64_t exports_completed = 0;  // results taken, written or refused

  [[nodiscard]] bool in_flight() const { return thread.in_flight(); }
};

}  // namespace hv::shell
