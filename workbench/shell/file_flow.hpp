// The part file flow: New Part, Open Part…, Save, Save As…, Close Part and Quit as the commands,
// the file windows and the logic pass drive them. It decides whether to act at once, to ask
// Save changes? first, to ask for a typed path or to refuse; it sends one request at a time to
// the "part-files" thread and turns each result into one file notice (and, where it matters,
// one event-log entry); and it replaces the open part when a New, Close or Open goes through.
//
// Nothing here fails with an error value: every refusal and failure is the file notice (kind
// error), which the logic pass also shows in the alert window. A result that comes back after
// the part was replaced is dropped with an IGNORED event-log entry.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/session/part_files/part_file_save.hpp"
#include "workbench/session/session.hpp"
#include "workbench/shell/file_choices.hpp"
#include "workbench/shell/file_ui.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {

inline constexpr std::string_view kWaitForFileOperation =
    "Wait for the current file operation to finish.";
inline constexpr std::string_view kPromptCancelled =
    "Cancelled: nothing was saved, closed or discarded.";
inline constexpr std::string_view kTypeAbsolutePath = ui::kTypeAbsolutePath;
inline constexpr std::string_view kReasonSaveFailed = "the save failed";
inline constexpr std::string_view kReasonSaveRefused = "the save was refused";
inline constexpr std::string_view kReasonNoPath = "no path was given for the save";

// The outcomes of save_part, save_part_as and answer_unsaved_prompt.
enum class FileOutcome : std::uint8_t {
  sent = 0,             // a request was sent, or the action was carried out (Discard)
  nothing_to_save = 1,  // and a waiting action was carried out at once
  needs_path = 2,
  dropped = 3,  // nothing was pending, the answer was Cancel, or the save was refused
};

// The exact bytes of the open part's file with the part ID `id`: version 1, 2 or 3, whichever
// is the lowest that holds it. Error: the refusal of the record.
[[nodiscard]] std::expected<std::string, part_files::SaveError> part_file_bytes(
    const sketch::PartDocument& part, std::string_view id);
[[nodiscard]] std::expected<std::string, part_files::SaveError> part_file_bytes(
    const session::Session& session, std::string_view id);

// True when saving would change the file: without a file, when the part was ever edited; with
// one, when the bytes differ from the file's (a refused record counts as a change).
[[nodiscard]] bool part_has_unsaved_changes(const FileUi& files, const sketch::PartDocument& part);
[[nodiscard]] bool part_has_unsaved_changes(const WorkbenchApp& app);

// The note appended to a save's message: empty for version 1 or unreadable bytes, else the
// note about version 2 (with the version 1 → 2 wording when the previous bytes were version 1)
// or version 3.
[[nodiscard]] std::string save_version_note(const std::optional<std::string>& previous,
                                            std::string_view bytes);

// What follows "Not saved: {error}" for each kind of failure, and whether Save As is offered.
struct SaveFailureAdvice {
  std::string advice;
  bool offer_save_as = false;
};
[[nodiscard]] SaveFailureAdvice save_failure_advice(const part_files::FileOpError& error);

// The entry of New Part, Close Part, Quit, the path window's Open and the window's close
// request. With the quit-probe log it logs "file action: …" and, when the question is shown
// afterwards, "prompt shown: Save, Discard or Cancel".
void run_file_action(WorkbenchApp& app, const FileAction& action);

// Save: writes over the current file when there is something to save.
[[nodiscard]] FileOutcome save_part(WorkbenchApp& app);
// Save As with a typed absolute path: a new file; a part that has a file gets a new part ID.
[[nodiscard]] FileOutcome save_part_as(WorkbenchApp& app, const std::string& path);
// The Save command: save_part, and the path window in mode SaveAs when it needs a path.
void save_command(WorkbenchApp& app);

// Opens the path window (closing the command search): empty, or in the save modes the current
// file's folder and "/". Its browser shows the current file's folder (the current project's
// parent for the project modes), else the kind's last folder, else the home folder.
void open_path_window(WorkbenchApp& app, PathWindowMode mode);
// The browser for a field of the Project panel's exchange page: a folder for the location and
// the new project folder, a file for the identity and known-hosts files; it starts in the folder
// of what the field holds. Nothing without an open page.
void open_exchange_browser(WorkbenchApp& app, collaboration::ExchangeField field);
// The path window's OK: the name box through the browser's rules (ui::submit_name); a refusal
// keeps it open with its text.
void submit_path_prompt(WorkbenchApp& app);
// A browser step's outcome in the path window: a refusal shown, a chosen path acted on (the
// window closes), browsing on.
void take_browser_outcome(WorkbenchApp& app, ui::BrowserOutcome outcome);
// Open Part…: the Save changes? question first when the part has unsaved changes, then the
// browser; the file chosen is installed without asking again.
void open_part_command(WorkbenchApp& app);
// A recent entry chosen: a part file as Open Part… with the file known, a project folder opened.
void open_recent(WorkbenchApp& app, const RecentEntry& entry);
// Makes `folder` the window's project (loaded; the Project panel shown) and remembers it. A
// refusal is the file notice.
void open_project_folder(WorkbenchApp& app, std::string folder);
// The project folder opened last goes into the recent files once it holds a project (at once,
// or when the Project panel has created it); once per logic pass.
void remember_created_project(WorkbenchApp& app);
// The recent entries that are gone dropped, each with an event-log note.
void refresh_recent_files(WorkbenchApp& app);
// The account's file choices read at the start; what could not be read is noted in the log.
void load_file_choices(WorkbenchApp& app);
// The path window's Cancel or closing; in mode SaveAsThenContinue the waiting action ends.
void cancel_path_window(WorkbenchApp& app);

// The Save changes? question's answer.
FileOutcome answer_unsaved_prompt(WorkbenchApp& app, PromptAnswer answer);
// Abandons the waiting action, if any, with "Did not go on with {phrase}: {reason}. …".
void did_not_go_on(WorkbenchApp& app, std::string_view reason);
// Carries the action out: a new empty part, the quit confirmed, or the opened file installed.
// `after_save`: the part was saved for the action just now, and the save's notice is kept with
// what the action did added.
void replace_open_part(WorkbenchApp& app, PendingAction action, bool after_save = false);

// Once per logic pass: takes the file thread's result, if one is there, without waiting.
void poll_file_results(WorkbenchApp& app);

// The logic pass's steps 7 and 8: a new file notice becomes the status notice (and the alert,
// for an error that is no "Cancelled" text); a waiting action of a part without a file opens
// the path window in mode SaveAsThenContinue.
void take_file_notice(WorkbenchApp& app);
void ask_path_for_waiting_save(WorkbenchApp& app);

}  // namespace hv::shell
