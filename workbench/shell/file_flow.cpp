/*
 * Drives opening, saving, closing and quitting for the open part as a small state machine kept in
 * FileUi. An action that would replace a part with unsaved changes is parked in pending_prompt;
 * the answer Save moves it to waiting while the part is written. Requests go out one at a time,
 * stamped with the current generation, and poll_file_results hands each reply to save_result or
 * open_result, or ignores it when the generation has moved on. Both lead to replace_open_part,
 * which swaps the part. Notices set on the way reach the status line and the alert through
 * take_file_notice.
 */
#include "workbench/shell/file_flow.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <variant>

#include "platform/check.hpp"
#include "platform/paths.hpp"
#include "platform/sha256.hpp"
#include "platform/unicode.hpp"
#include "workbench/collaboration/project_requests.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/shell/export_flow.hpp"
#include "workbench/ui/review_tables.hpp"

namespace hv::shell {
namespace {

constexpr std::string_view kPromptShownLine = "prompt shown: Save, Discard or Cancel";
// Begins with a space because advice is appended directly to the error text, as in "Not saved:
// <error><advice>".
constexpr std::string_view kEditsAndSaveAs =
    " Nothing was written and your edits are kept. Use Save As to save them to a new file.";

// The flag says whether the notice offers Save As; take_file_notice passes it to the alert. It is
// written on every call, so an offer made by an earlier notice cannot carry over to this one.
void set_notice(FileUi& files, std::uint8_t kind, std::string text, bool offer_save_as = false) {
  set_file_notice(files.notices, kind, std::move(text));
  files.notices.notice.flag = offer_save_as ? 1 : 0;
}
void error_notice(FileUi& files, std::string text, bool offer_save_as = false) {
  set_notice(files, kFileNoticeError, std::move(text), offer_save_as);
}
void info_notice(FileUi& files, std::string text) {
  set_notice(files, kFileNoticeInformation, std::move(text));
}

void log_event(WorkbenchApp& app, ui::EventKind kind, std::string text) {
  app.session().log_event(kind, std::move(text));
}

// Sends the request in the current part generation; a refusal is the notice and drops the
// waiting action.
FileOutcome send_file_op(WorkbenchApp& app, part_files::FileRequest request,
                         RequestContext context) {
  FileUi& files = app.file_ui;
  // The generation travels with the request and comes back as the reply's sequence, which is how
  // poll_file_results recognises a reply meant for an earlier part.
  auto sent = part_files::send_file_request(files.client, std::move(request), files.generation);
  if (!sent) {
    error_notice(files, part_files::file_op_error_text(sent.error()));
    files.waiting.reset();
    return FileOutcome::dropped;
  }
  // Stored only once the request was accepted. The reply does not carry the revision, the new ID
  // or the asked mark, so poll_file_results takes them from here.
  files.context = std::move(context);
  return FileOutcome::sent;
}

// A refused record: its text is the notice and the waiting action is dropped.
FileOutcome refuse_save(FileUi& files, const part_files::SaveError& refusal) {
  error_notice(files, part_files::save_refusal_text(refusal));
  files.waiting.reset();
  return FileOutcome::dropped;
}

void log_notes(WorkbenchApp& app, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) log_event(app, ui::EventKind::info, note);
}
// No note means the choice was kept. A note is only logged, so it does not stop the open or save
// that led here.
void log_note(WorkbenchApp& app, const std::optional<std::string>& note) {
  if (note) log_event(app, ui::EventKind::rejected, *note);
}

// A part file opened or saved goes first in the recent files, its folder is the parts' last.
void remember_part_file(WorkbenchApp& app, const std::string& path) {
  log_note(app, app.file_choices.remember({RecentKind::part_file, path}));
  if (auto folder = platform::parent_folder_of(path)) {
    log_note(app, app.file_choices.remember_folder(ui::FolderKind::parts, std::move(*folder)));
  }
}

// Open and both save modes fall through to parts, and a layout file shares the last folder of the
// projects.
ui::FolderKind folder_kind_of(PathWindowMode mode) {
  if (mode == PathWindowMode::export_file) return ui::FolderKind::exports;
  return mode == PathWindowMode::open_project || mode == PathWindowMode::new_project ||
                 mode == PathWindowMode::layout_file
             ? ui::FolderKind::projects
             : ui::FolderKind::parts;
}

ui::BrowserPurpose purpose_of(PathWindowMode mode) {
  switch (mode) {
    case PathWindowMode::export_file: return ui::BrowserPurpose::export_file;
    case PathWindowMode::open:
    case PathWindowMode::layout_file: return ui::BrowserPurpose::open_file;
    case PathWindowMode::save_as:
    case PathWindowMode::save_as_then_continue: return ui::BrowserPurpose::save_file;
    case PathWindowMode::open_project:
    case PathWindowMode::new_project: return ui::BrowserPurpose::choose_folder;
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler that
  // warns about unhandled enumerators will point here when a mode is added.
  return ui::BrowserPurpose::open_file;
}

// The folder a layout file is chosen in: the typed layout file's, else the project's.
std::optional<std::string> layout_folder(const WorkbenchApp& app) {
  const std::string typed = ui::trimmed_path(app.project_screen.layout_path);
  // A half-typed or relative path is passed over, and so is one whose folder does not exist. With
  // "/w/layouts/a" typed, the result is "/w/layouts" if that folder is there.
  if (platform::is_absolute_path(typed)) {
    if (auto folder = platform::parent_folder_of(typed); folder && platform::path_exists(*folder)) {
      return folder;
    }
  }
  // Empty when no project is open; start_folder then goes on to its other choices.
  return app.collab_const().project;
}

// The folder a browser starts in: the open file's, else the kind's last, else the home folder;
// a layout file's own folder first.
std::string start_folder(const WorkbenchApp& app, PathWindowMode mode) {
  if (mode == PathWindowMode::layout_file) {
    if (auto folder = layout_folder(app)) return *folder;
  }
  const ui::FolderKind kind = folder_kind_of(mode);
  if (kind == ui::FolderKind::parts && app.file_ui.file) {
    if (auto folder = platform::parent_folder_of(app.file_ui.file->path)) return *folder;
  }
  if (kind == ui::FolderKind::projects && app.collab_const().project) {
    // The project is itself a folder, so the browser starts one level up, where it can be picked:
    // "/w/bracket" gives "/w".
    if (auto folder = platform::parent_folder_of(*app.collab_const().project)) return *folder;
  }
  // Exports have no open file to follow, so for them this is the first choice that can apply.
  if (auto last = app.file_choices.last_folder(kind)) return *last;
  const char* home = std::getenv("HOME");
  // HOME may be unset or relative; the root is the last resort, so the result is never empty for
  // want of a home folder.
  if (home != nullptr && platform::is_absolute_path(home)) return home;
  return "/";
}

// Performs the action at once when nothing would be lost, else parks it for answer_unsaved_prompt.
// The assignment overwrites an action already parked, so the commands that lead here first return
// while a prompt is pending.
void ask_or_perform(WorkbenchApp& app, PendingAction action) {
  if (!part_has_unsaved_changes(app)) {
    replace_open_part(app, std::move(action));
    return;
  }
  app.file_ui.pending_prompt = std::move(action);
}

void handle_file_action(WorkbenchApp& app, const FileAction& action) {
  FileUi& files = app.file_ui;
  // files.context has room for one request, so a second action is refused until poll_file_results
  // has taken the reply.
  if (files.in_flight()) {
    error_notice(files, std::string(kWaitForFileOperation));
    return;
  }
  // The prompt is still waiting for its answer, and going on could overwrite the action parked
  // behind it.
  if (files.prompt_pending()) return;
  switch (action.kind) {
    // An open is sent before any question is asked. open_result raises the prompt only after the
    // file was read, so a file that cannot be read never costs the user a decision about unsaved
    // edits.
    case FileActionKind::open:
      (void)send_file_op(app, part_files::OpenRequest{action.path}, OpenContext{action.asked});
      return;
    case FileActionKind::new_part: ask_or_perform(app, PendingAction{PendingKind::new_part, {}, {}}); return;
    case FileActionKind::close: ask_or_perform(app, PendingAction{PendingKind::close, {}, {}}); return;
    case FileActionKind::quit: ask_or_perform(app, PendingAction{PendingKind::quit, {}, {}}); return;
  }
}

// " (revision N)" as the file's bytes say, or nothing when they cannot be read.
std::string revision_of_bytes(std::string_view bytes) {
  const auto parsed = part_files::parse_part_file(bytes);
  if (!parsed) return {};
  return fmt::format(" (revision {})", part_files::part_file_revision(*parsed));
}

void open_result(WorkbenchApp& app, bool asked, part_files::FileResult result) {
  FileUi& files = app.file_ui;
  if (!result) {
    const part_files::FileOpError& error = result.error();
    const std::string text = part_files::file_op_error_text(error);
    error_notice(files, error.kind == part_files::FileOpErrorKind::not_opened
                            ? fmt::format("{} The open part is unchanged.", text)
                            : fmt::format("Not opened: {} The open part is unchanged.", text));
    return;
  }
  auto* opened = std::get_if<part_files::OpenedReply>(&*result);
  // The reply's alternative has to match the request; anything else is a programming error, not a
  // file error.
  HV_CHECK(opened != nullptr, "an open request is answered with the file it read");
  // The file's content travels inside the action, so after Discard these very bytes are opened
  // without a second read.
  PendingAction action{PendingKind::open_other, std::move(*opened), {}};
  // The question was answered before the file was chosen: it is not asked again.
  if (asked) {
    replace_open_part(app, std::move(action));
  } else {
    ask_or_perform(app, std::move(action));
  }
}

// Finishes a save in a fixed order: record what the file now holds, give a copy its new ID, set
// the notice, remember the path, and only then go on with the waiting action. The later steps rely
// on the state set by the earlier ones.
void save_result(WorkbenchApp& app, SaveContext context, part_files::FileResult result) {
  FileUi& files = app.file_ui;
  if (!result) {
    const part_files::FileOpError& error = result.error();
    const SaveFailureAdvice advice = save_failure_advice(error);
    std::string text =
        fmt::format("Not saved: {}{}", part_files::file_op_error_text(error), advice.advice);
    error_notice(files, text, advice.offer_save_as);
    log_event(app, ui::EventKind::rejected, std::move(text));
    // Comes after the failure was logged, because did_not_go_on sets a notice of its own when an
    // action was waiting.
    did_not_go_on(app, kReasonSaveFailed);
    return;
  }
  auto* written = std::get_if<part_files::WrittenReply>(&*result);
  HV_CHECK(written != nullptr, "a save request is answered with the bytes it wrote");
  ++files.saves_completed;
  // Taken out before files.file is replaced: the version note and the "is unchanged" sentence both
  // need the old file.
  const std::optional<PartFileOnDisk> previous = std::move(files.file);
  // Worked out while written->bytes is still whole; the assignment after it moves the bytes away.
  const std::string note =
      save_version_note(previous ? std::optional<std::string>(previous->bytes) : std::nullopt,
                        written->bytes);
  files.file = PartFileOnDisk{written->path, std::move(written->bytes)};
  // The revision that was written, not the current one: a part saved at revision 7 and edited to 8
  // during the write is reported as "Saved revision 7".
  const std::uint64_t r = context.revision;
  // The file holds the new bytes even when its folder could not be flushed, so they are what was
  // last written (the next Save compares against them); the notice says what the failure risks.
  const std::string warning = written->warning.empty() ? std::string() : " " + written->warning;
  // A warning does not undo the save. It only raises the notice to an error, which makes
  // take_file_notice open an alert for it.
  const auto notice = [&](std::string text) {
    if (warning.empty()) {
      info_notice(files, std::move(text));
    } else {
      error_notice(files, std::move(text) + warning);
    }
  };
  // The session takes the new ID only now, so a Save As that fails leaves the part with its old
  // one. It must also happen before the check for unsaved changes further down: that check writes
  // the part under its current ID, and with the old ID the copy would differ from its own file.
  if (context.new_id) {
    session::Session& s = app.session();
    const std::string old_id = s.part().id;
    s.part_saved_as_copy(*context.new_id);
    // A copy counts as another part, so a reply stamped with the earlier generation no longer
    // applies to it.
    ++files.generation;
    const std::string unchanged =
        previous ? fmt::format(" {} is unchanged.", previous->path) : std::string();
    notice(fmt::format("Saved a copy of revision {} as {} with a new part ID, {} (was "
                       "{}). You are now editing the copy.{}{}",
                       r, written->path, *context.new_id, old_id, unchanged, note));
  } else {
    notice(fmt::format("Saved revision {} to {}.{}", r, written->path, note));
  }
  log_event(app, ui::EventKind::info,
            fmt::format("Saved revision {} to {}.{}", r, written->path, warning));
  remember_part_file(app, files.file->path);

  if (!files.waiting) return;
  // Moved out and cleared first, so that each way on from here starts with no action waiting.
  PendingAction action = std::move(*files.waiting);
  files.waiting.reset();
  // The part can be edited while the write runs. Going on would lose those edits, so the action
  // returns to the prompt and the user is asked again.
  if (part_has_unsaved_changes(app)) {
    error_notice(files, fmt::format("Saved revision {}, but edits made while it was written are "
                                    "not saved yet. Save, Discard or Cancel before {}.",
                                    r, pending_phrase(action.kind)));
    files.pending_prompt = std::move(action);
    return;
  }
  // The content read before the save is dropped. The new request goes out without the asked mark,
  // so edits made while the file is read raise the prompt once more.
  if (action.kind == PendingKind::open_other) {
    // The file is read again: it may have changed while the part was saved.
    std::string path = action.file ? action.file->path : std::string();
    (void)send_file_op(app, part_files::OpenRequest{std::move(path)}, OpenContext{});
    return;
  }
  // Passing true keeps the save's own notice and adds to it, instead of saying that nothing was
  // written.
  replace_open_part(app, std::move(action), true);
}

}  // namespace

std::string file_action_text(const FileAction& action) {
  switch (action.kind) {
    case FileActionKind::new_part: return "New";
    case FileActionKind::close: return "Close";
    case FileActionKind::open: return fmt::format("Open(\"{}\")", action.path);
    case FileActionKind::quit: return "Quit";
  }
  return "Quit";
}

// Each phrase has to fit after both "Cancel before" and "Did not go on with", hence the -ing form.
std::string_view pending_phrase(PendingKind kind) {
  switch (kind) {
    case PendingKind::new_part: return "starting a new part";
    case PendingKind::close: return "closing";
    case PendingKind::quit: return "quitting";
    case PendingKind::open_other:
    case PendingKind::open_chosen: return "opening another part";
  }
  return "quitting";
}

std::string_view prompt_answer_text(PromptAnswer answer) {
  switch (answer) {
    case PromptAnswer::save: return "Save";
    case PromptAnswer::discard: return "Discard";
    case PromptAnswer::cancel: return "Cancel";
  }
  return "Cancel";
}

// The ID is given separately from the part, so save_part_as can produce the bytes of a copy under
// a new ID while the session still holds the old one. A part that cannot be written as a record
// gives the refusal instead.
std::expected<std::string, part_files::SaveError> part_file_bytes(
    const sketch::PartDocument& part, std::string_view id) {
  auto record = part_files::part_file_for_save(id, part.revision, part.content);
  if (!record) return std::unexpected(std::move(record.error()));
  return part_files::write_part_file(*record);
}

std::expected<std::string, part_files::SaveError> part_file_bytes(const session::Session& session,
                                                                  std::string_view id) {
  return part_file_bytes(session.part(), id);
}

// Without a file the revision decides: 0 is untouched, 3 has unsaved changes. With a file the part
// is written to memory and compared with the bytes last read or written, so the disk is not
// consulted and an edit made there by another program does not show here.
bool part_has_unsaved_changes(const FileUi& files, const sketch::PartDocument& part) {
  if (!files.file) return part.revision != 0;
  const auto bytes = part_file_bytes(part, part.id);
  // A part that cannot be turned into a record cannot be shown to equal its file, so it counts as
  // unsaved.
  if (!bytes) return true;
  return *bytes != files.file->bytes;
}

bool part_has_unsaved_changes(const WorkbenchApp& app) {
  return part_has_unsaved_changes(app.file_ui, app.session().part());
}

std::string save_version_note(const std::optional<std::string>& previous, std::string_view bytes) {
  const auto now = part_files::parse_part_file(bytes);
  // Version 1 needs no warning, and neither do bytes that cannot be parsed. The checks that follow
  // go from version 6 down to 3, so whatever is left at the end is version 2.
  if (!now || std::holds_alternative<part_files::PartFile>(*now)) return {};
  if (std::holds_alternative<part_files::PartFileV6>(*now)) {
    return " Saved as version 6 with its centerline: builds that read only versions 1 to 5 "
           "cannot open it.";
  }
  if (std::holds_alternative<part_files::PartFileV5>(*now)) {
    return " Saved as version 5 with its features: builds that read only versions 1 to 4 cannot "
           "open it.";
  }
  if (std::holds_alternative<part_files::PartFileV4>(*now)) {
    return " Saved as version 4 with its arcs and slots: builds that read only versions 1 to 3 "
           "cannot open it.";
  }
  if (std::holds_alternative<part_files::PartFileV3>(*now)) {
    return " Saved as version 3 with its relations: builds that read only versions 1 and 2 cannot "
           "open it.";
  }
  // The previous file matters only for version 2. Going from version 1 to 2 explains what no
  // longer fits; a first save, or one over a file that was not version 1, gets the shorter
  // sentence.
  if (previous) {
    const auto before = part_files::parse_part_file(*previous);
    if (before && std::holds_alternative<part_files::PartFile>(*before)) {
      return " The part no longer fits version 1 (one rectangle at the origin and its extrusion), "
             "so the file is now version 2: builds before OW-041 cannot open it.";
    }
  }
  return " Saved as version 2: builds before OW-041 cannot open it.";
}

// Chooses the sentence that follows the error text and whether the notice offers Save As. Kinds
// with a known way out return from the switch; the others go by the cause, if there is one.
SaveFailureAdvice save_failure_advice(const part_files::FileOpError& error) {
  using K = part_files::FileOpErrorKind;
  switch (error.kind) {
    case K::missing:
    case K::not_regular:
    case K::replaced_while_saving:
    case K::changed_on_disk: return {std::string(kEditsAndSaveAs), true};
    case K::being_saved: return {" Nothing was written and your edits are kept. Try again.", true};
    // Unlike the cases above, this text and the next do not say that nothing was written.
    case K::lock_file:
      return {" Your edits are kept. Use Save As to save them to a new file.", true};
    case K::replace_failed:
      return {" Your edits are kept. Try again when no other program has it open, or use Save As "
              "to save them to a new file.",
              true};
    case K::not_absolute:
    case K::already_exists:
    case K::not_opened:
    case K::other: break;
  }
  if (error.cause) {
    const platform::FileError& cause = *error.cause;
    // These three errors concern the place: missing permission or a read-only file system. Another
    // folder may work, so Save As is offered. For any other cause, such as a full disk (ENOSPC),
    // it is not.
    const bool elsewhere = cause.fault == platform::FileErrorKind::system &&
                           (cause.error == EACCES || cause.error == EPERM || cause.error == EROFS);
    return {" Nothing was written and your edits are kept. " +
                platform::file_error_advice(cause, "Save again"),
            elsewhere};
  }
  return {" Nothing was written and your edits are kept.", false};
}

void run_file_action(WorkbenchApp& app, const FileAction& action) {
  // Logged before the action is handled, so the quit log also shows actions that are then refused.
  if (auto& log = app.quit_log()) log->log("file action: " + file_action_text(action));
  handle_file_action(app, action);
  if (auto& log = app.quit_log(); log && app.file_ui.prompt_pending()) log->log(kPromptShownLine);
}

// Writes the part back to its own file. needs_path means that nothing was sent and no notice was
// set: the caller has to see that a path is asked for.
FileOutcome save_part(WorkbenchApp& app) {
  FileUi& files = app.file_ui;
  if (files.in_flight()) {
    error_notice(files, std::string(kWaitForFileOperation));
    return FileOutcome::dropped;
  }
  if (!files.file) return FileOutcome::needs_path;
  const session::Session& s = app.session();
  if (!part_has_unsaved_changes(app)) {
    // Only what the flow knows: the file itself may have changed since.
    info_notice(files, fmt::format("No changes to save: nothing was edited since {} was opened or "
                                   "last saved{}.",
                                   files.file->path, revision_of_bytes(files.file->bytes)));
    return FileOutcome::nothing_to_save;
  }
  auto bytes = part_file_bytes(s, s.part().id);
  if (!bytes) return refuse_save(files, bytes.error());
  // The hash of the bytes last read or written tells the writer what the file should still hold,
  // so that a change on disk is noticed instead of overwritten.
  std::string expected = platform::sha256_hex(files.file->bytes);
  std::string path = files.file->path;
  // The context copies the path before the call after it moves the path away. It also fixes the
  // revision of the bytes just made, since the part may be edited before the reply comes.
  SaveContext context{path, std::nullopt, s.part().revision};
  return send_file_op(
      app, part_files::SaveRequest{std::move(path), std::move(*bytes), std::move(expected)},
      std::move(context));
}

FileOutcome save_part_as(WorkbenchApp& app, const std::string& path) {
  FileUi& files = app.file_ui;
  if (files.in_flight()) {
    error_notice(files, std::string(kWaitForFileOperation));
    return FileOutcome::dropped;
  }
  session::Session& s = app.session();
  // Tried with the current ID first, so a part that is refused does not use up a new document ID.
  if (auto checked = part_file_bytes(s, s.part().id); !checked)
    return refuse_save(files, checked.error());
  // A part that has a file is saved as a copy with an ID of its own; a first save keeps its ID.
  std::optional<std::string> new_id;
  if (files.file) new_id = s.ids().next_document_id();
  auto bytes = part_file_bytes(s, new_id.value_or(s.part().id));
  if (!bytes) return refuse_save(files, bytes.error());
  // A new file has no earlier bytes to compare with, so this request carries no hash. The new ID
  // waits in the context until save_result applies it.
  return send_file_op(app, part_files::CreateNewRequest{path, std::move(*bytes)},
                      SaveContext{path, std::move(new_id), s.part().revision});
}

void save_command(WorkbenchApp& app) {
  // The other outcomes need nothing more here: the request is on its way or a notice has been set.
  if (save_part(app) == FileOutcome::needs_path) open_path_window(app, PathWindowMode::save_as);
}

void open_path_window(WorkbenchApp& app, PathWindowMode mode) {
  // Closes the command search only; a pop-up of another type stays.
  if (app.pop_up && std::holds_alternative<CommandSearchPopUp>(*app.pop_up)) app.pop_up.reset();
  PathWindow window;
  window.mode = mode;
  window.browser = ui::make_file_browser(folder_kind_of(mode), purpose_of(mode), start_folder(app, mode));
  const bool saving = mode == PathWindowMode::save_as || mode == PathWindowMode::save_as_then_continue;
  if (saving && app.file_ui.file) {
    const std::string& path = app.file_ui.file->path;
    if (const auto slash = path.rfind('/'); slash != std::string::npos) {
      // Keeps the folder with its slash, so only a name has to be typed: "/w/a.hvpart" gives
      // "/w/".
      window.text = path.substr(0, slash + 1);
    }
  }
  app.path_window = std::move(window);
}

void submit_path_prompt(WorkbenchApp& app) {
  if (!app.path_window) return;
  // A typed name ends in the same place as a choice made in the browser, so both meet the same
  // checks.
  take_browser_outcome(app, ui::submit_name(app.path_window->browser, app.path_window->text));
}

void take_browser_outcome(WorkbenchApp& app, ui::BrowserOutcome outcome) {
  if (!app.path_window) return;
  // Refers into app.path_window and is dead once that is reset, so whatever is needed later has to
  // be copied out first.
  PathWindow& window = *app.path_window;
  if (const auto* refused = std::get_if<ui::BrowserRefused>(&outcome)) {
    window.error = refused->text;
    return;
  }
  const auto* chosen = std::get_if<ui::BrowserChosen>(&outcome);
  // Neither refused nor chosen: the window stays open, and an error from an earlier try is
  // cleared.
  if (chosen == nullptr) {
    window.error.reset();
    return;
  }
  std::string path = chosen->path;
  const PathWindowMode mode = window.mode;
  if (mode == PathWindowMode::export_file) {
    // The export keeps the window open on a refusal and remembers the folder of what it wrote.
    choose_export_path(app, path);
    return;
  }
  if (mode == PathWindowMode::layout_file) {
    // Only the field takes it: the preview loads it with Load layout, the editor with Edit
    // Layout….
    app.path_window.reset();
    app.project_screen.layout_path = std::move(path);
    app.project_screen.preview.notice.reset();
    return;
  }
  // Checked while the window is still open, so the message appears in it and another name can be
  // typed.
  if (mode == PathWindowMode::new_project && platform::path_exists(path)) {
    window.error = fmt::format(
        "{} already exists. A new project needs a new folder: type a name for it.", path);
    return;
  }
  // Copied out before the reset below destroys the window.
  const bool asked = window.asked;
  const ui::FolderKind kind = window.browser.kind;
  // The folder is remembered as soon as a path is chosen, even if the open or save that follows
  // fails.
  log_note(app, app.file_choices.remember_folder(kind, window.browser.folder));
  app.path_window.reset();
  switch (mode) {
    case PathWindowMode::open_project:
    case PathWindowMode::new_project: open_project_folder(app, std::move(path)); return;
    case PathWindowMode::open:
      // The asked mark goes along, so a question answered before the browser opened is not put
      // again when the file has been read.
      run_file_action(app, FileAction::open(std::move(path), asked));
      return;
    case PathWindowMode::save_as: (void)save_part_as(app, path); return;
    case PathWindowMode::save_as_then_continue:
      // A refused record or request has already dropped the waiting action, and then this call
      // does nothing. It matters when save_part_as turned back because another request was in
      // flight, which leaves the action waiting.
      if (save_part_as(app, path) == FileOutcome::dropped) did_not_go_on(app, kReasonSaveRefused);
      return;
    // Both modes have returned above; they are listed so that the switch names every mode.
    case PathWindowMode::export_file:
    case PathWindowMode::layout_file: return;
  }
}

void cancel_path_window(WorkbenchApp& app) {
  if (!app.path_window) return;
  const PathWindowMode mode = app.path_window->mode;
  app.path_window.reset();
  // Dropping the waiting action is what keeps the window closed: while one waits for a path,
  // ask_path_for_waiting_save opens the window again.
  if (mode == PathWindowMode::save_as_then_continue) did_not_go_on(app, kReasonNoPath);
}

void open_part_command(WorkbenchApp& app) {
  FileUi& files = app.file_ui;
  if (files.in_flight()) {
    error_notice(files, std::string(kWaitForFileOperation));
    return;
  }
  if (files.prompt_pending()) return;
  // The question comes before the browser here. With no path in the action, replace_open_part
  // opens the window and marks it as asked.
  ask_or_perform(app, PendingAction{PendingKind::open_chosen, {}, {}});
  if (auto& log = app.quit_log(); log && files.prompt_pending()) log->log(kPromptShownLine);
}

void open_recent(WorkbenchApp& app, const RecentEntry& entry) {
  // A project takes neither the in-flight check nor the unsaved prompt, because opening its folder
  // does not go through replace_open_part.
  if (entry.kind == RecentKind::project) {
    open_project_folder(app, entry.path);
    return;
  }
  FileUi& files = app.file_ui;
  if (files.in_flight()) {
    error_notice(files, std::string(kWaitForFileOperation));
    return;
  }
  if (files.prompt_pending()) return;
  // The path is already known, so once the prompt is settled the file is requested without a path
  // window.
  ask_or_perform(app, PendingAction{PendingKind::open_chosen, {}, entry.path});
}

void open_project_folder(WorkbenchApp& app, std::string folder) {
  // A refusal ends here, before anything is remembered or any panel changes.
  if (auto refused = app.open_project(folder)) {
    error_notice(app.file_ui, std::move(*refused));
    return;
  }
  // A folder that holds no project yet is remembered once its project is created.
  app.project_to_remember = folder;
  // A folder that already holds a project is remembered at once; otherwise project_to_remember
  // keeps it for a later call.
  remember_created_project(app);
  // The parent becomes the projects' last folder: opening "/w/bracket" stores "/w", where its
  // neighbours can be found.
  if (auto parent = platform::parent_folder_of(folder)) {
    log_note(app, app.file_choices.remember_folder(ui::FolderKind::projects, std::move(*parent)));
  }
  app.panels.project_panel = true;
  app.panels.parts_library = false;
  info_notice(app.file_ui, fmt::format("Project folder {}.", folder));
}

void remember_created_project(WorkbenchApp& app) {
  // Can be called at any time: it does nothing until the folder holds a project, and the reset at
  // the end makes it add the entry once.
  if (!app.project_to_remember || !collaboration::holds_project(*app.project_to_remember)) return;
  log_note(app, app.file_choices.remember({RecentKind::project, *app.project_to_remember}));
  app.project_to_remember.reset();
}

void refresh_recent_files(WorkbenchApp& app) { log_notes(app, app.file_choices.drop_missing()); }

void load_file_choices(WorkbenchApp& app) { log_notes(app, app.file_choices.load()); }

FileOutcome answer_unsaved_prompt(WorkbenchApp& app, PromptAnswer answer) {
  FileUi& files = app.file_ui;
  if (!files.pending_prompt) return FileOutcome::dropped;
  PendingAction action = std::move(*files.pending_prompt);
  // Cleared before the action runs, because the action may need the prompt or a window again.
  files.pending_prompt.reset();
  switch (answer) {
    // Here sent means that the action went ahead; a new part, a close or a quit sends no request.
    case PromptAnswer::discard: replace_open_part(app, std::move(action)); return FileOutcome::sent;
    case PromptAnswer::cancel:
      info_notice(files, std::string(kPromptCancelled));
      return FileOutcome::dropped;
    case PromptAnswer::save: break;
  }
  // Set before save_part, whose reply can only resume an action it finds in waiting and whose
  // refusals clear it. On needs_path it stays set, and ask_path_for_waiting_save then asks for the
  // file.
  files.waiting = std::move(action);
  const FileOutcome saved = save_part(app);
  // Nothing was sent, so no reply will come to resume the action; it is carried out here instead.
  if (saved == FileOutcome::nothing_to_save && files.waiting) {
    PendingAction now = std::move(*files.waiting);
    files.waiting.reset();
    replace_open_part(app, std::move(now));
  } else if (saved == FileOutcome::dropped) {
    files.waiting.reset();
  }
  return saved;
}

void did_not_go_on(WorkbenchApp& app, std::string_view reason) {
  FileUi& files = app.file_ui;
  if (!files.waiting) return;
  // Read before the reset destroys the action. The view stays valid because it points at a string
  // literal.
  const std::string_view phrase = pending_phrase(files.waiting->kind);
  files.waiting.reset();
  error_notice(files, fmt::format("Did not go on with {}: {}. Your part is kept as it is.", phrase,
                                  reason));
}

// Carries out an action once unsaved changes are settled: saved, discarded or absent. It does not
// check for them itself, so a caller must have done so.
void replace_open_part(WorkbenchApp& app, PendingAction action, bool after_save) {
  FileUi& files = app.file_ui;
  session::Session& s = app.session();
  switch (action.kind) {
    case PendingKind::new_part:
    case PendingKind::close:
      s.new_part();
      // Without a file the next Save needs a path, and unsaved changes are judged by the revision
      // alone.
      files.file.reset();
      // From here on, a reply to a request sent for the former part carries an old number and is
      // ignored.
      ++files.generation;
      ++files.part_replacements;
      if (after_save) {
        // The save's notice stays, with its kind (a flush warning stays a warning): the part was
        // written just now, so "nothing was written" would be wrong.
        const FileNotice saved = files.notices.notice;
        set_notice(files, saved.kind,
                   fmt::format("{} {}", saved.text,
                               action.kind == PendingKind::new_part
                                   ? "New empty part."
                                   : "Closed the part; a new empty part is open."));
        return;
      }
      info_notice(files, action.kind == PendingKind::new_part
                             ? "New empty part."
                             : "Closed the part. A new empty part is open; nothing was written.");
      return;
    // Only the flag is set; the part and its file stay as they are.
    case PendingKind::quit: files.quit_confirmed = true; return;
    case PendingKind::open_chosen:
      if (action.path.empty()) {
        open_path_window(app, PathWindowMode::open);
        // Has to follow open_path_window, which puts a fresh window in place and would lose the
        // mark.
        app.path_window->asked = true;
      } else {
        (void)send_file_op(app, part_files::OpenRequest{action.path}, OpenContext{true});
      }
      return;
    case PendingKind::open_other: break;
  }
  HV_CHECK(action.file.has_value(), "opening another part carries the file it read");
  part_files::OpenedReply& opened = *action.file;
  sketch::Content content = part_files::part_from_file(opened.file);
  // An extrusion over an empty sketch gives nothing to rebuild, so the message mentions the worker
  // only when both are there.
  const bool rebuilds = content.extrusion.has_value() && !content.sketch.entities.empty();
  const std::uint64_t revision = part_files::part_file_revision(opened.file);
  const std::string summary = part_files::part_file_summary(opened.file);
  s.open_part(part_files::part_file_id(opened.file), revision, std::move(content));
  // Put together before the path is moved into files.file on the next step.
  std::string message = fmt::format("Opened {} at revision {} ({}).{}", opened.path, revision,
                                    summary, rebuilds ? " Rebuilding on the local worker." : "");
  // These bytes are the base for part_has_unsaved_changes and for the hash that the next Save
  // sends.
  files.file = PartFileOnDisk{std::move(opened.path), std::move(opened.bytes)};
  ++files.generation;
  ++files.part_replacements;
  info_notice(files, std::move(message));
  remember_part_file(app, files.file->path);
}

void poll_file_results(WorkbenchApp& app) {
  FileUi& files = app.file_ui;
  if (!files.in_flight()) return;
  auto finished = part_files::poll_file_reply(files.client);
  // Still running; the context stays where it is for a later poll.
  if (!finished) return;
  // The stale staged files a write removed are logged whatever came of the write.
  if (!finished->result) {
    for (const std::string& line : finished->result.error().cleanup) {
      log_event(app, ui::EventKind::info, line);
    }
  } else if (const auto* written = std::get_if<part_files::WrittenReply>(&*finished->result)) {
    for (const std::string& line : written->cleanup) log_event(app, ui::EventKind::info, line);
  }
  // Taken out and cleared before the result is handled: save_result may send another request, and
  // clearing afterwards would wipe the context of that one.
  std::optional<RequestContext> context = std::move(files.context);
  files.context.reset();
  const bool open = std::holds_alternative<part_files::OpenRequest>(finished->request);
  // A request sent in generation 4 whose reply arrives in generation 5 belongs to a part no longer
  // open. The reply is counted and logged, and the waiting action goes with it.
  if (finished->sequence != files.generation) {
    ++files.late_results;
    files.waiting.reset();
    log_event(app, ui::EventKind::ignored,
              fmt::format("{} for an earlier part finished late and was ignored.",
                          open ? "An open" : "A save"));
    return;
  }
  if (auto* save = context ? std::get_if<SaveContext>(&*context) : nullptr) {
    save_result(app, std::move(*save), std::move(finished->result));
  } else {
    // Whatever is not a save is treated as an open, and without an open context the question
    // counts as not yet asked.
    const auto* open_context = context ? std::get_if<OpenContext>(&*context) : nullptr;
    open_result(app, open_context != nullptr && open_context->asked, std::move(finished->result));
  }
}

void take_file_notice(WorkbenchApp& app) {
  FileUi& files = app.file_ui;
  const FileNotice& notice = files.notices.notice;
  // The notice's number tells whether it was shown before, so repeated calls show each notice
  // once. A counter of 0 means that none has been set yet.
  if (files.notices.counter == 0 || notice.number == files.notice_taken) return;
  files.notice_taken = notice.number;
  app.status_line.show(notice.text);
  // Errors also open an alert, with Save As offered when the flag is 1. A text beginning with
  // "Cancelled" stays in the status line.
  if (notice.kind == kFileNoticeError && !notice.text.starts_with("Cancelled")) {
    app.alert = AlertWindow{notice.text, notice.flag == 1};
  }
}

void ask_path_for_waiting_save(WorkbenchApp& app) {
  const FileUi& files = app.file_ui;
  // A path is needed only when an action waits for a save, the part has no file and no write is
  // running. With a file, save_part sends the request without asking.
  if (!files.waiting || files.file || files.in_flight()) return;
  // The window is already up; opening it again would replace it and lose the text typed so far.
  if (app.path_window && app.path_window->mode == PathWindowMode::save_as_then_continue) return;
  open_path_window(app, PathWindowMode::save_as_then_continue);
}

}  // namespace hv::shell
