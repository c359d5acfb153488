/*
 * Carries an export from the browser window to a written file and back to the status line.
 * open_export_window fills app.path_window, choose_export_path turns the typed path into a checked
 * target, and start_export hands a request to the export thread, directly or after
 * answer_replace_question when the target already exists. poll_export_results has to be called
 * repeatedly, since it alone takes results from the thread. The steps share app.export_ui, which
 * holds the pending question, the part being exported, the request sequence and the last mesh
 * note.
 */
#include "workbench/shell/export_flow.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>
#include <variant>

#include "platform/paths.hpp"
#include "workbench/session/exports/export_write.hpp"

namespace hv::shell {
namespace {

void log_event(WorkbenchApp& app, ui::EventKind kind, std::string text) {
  app.session().log_event(kind, std::move(text));
}

// The extensions an export browser lists, the one added to a bare name first.
std::vector<std::string> extensions_of(exports::ExportFormat format) {
  std::vector<std::string> out{std::string(exports::format_extension(format))};
  // STEP files also go by .stp, so the browser lists both; it comes second because the first entry
  // is the one added to a bare name.
  if (format == exports::ExportFormat::step) out.emplace_back(".stp");
  return out;
}

void refuse_in_window(WorkbenchApp& app, std::string text) {
  if (app.path_window) {
    app.path_window->error = std::move(text);
  } else {
    app.status_line.show(std::move(text));
  }
}

}  // namespace

std::string export_part_name(const WorkbenchApp& app) {
  if (const auto path = app.file_ui.current_path()) {
    std::string name = platform::file_name_of(*path).value_or(*path);
    // Only the last dot counts, and not a leading one: "a.b.hvpart" gives "a.b", while ".hvpart"
    // stays whole instead of becoming empty.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
      name.resize(dot);
    }
    if (!name.empty()) return name;
  }
  return app.session().part().id;
}

std::string export_start_folder(const WorkbenchApp& app) {
  // The remembered folder may have been deleted since, so it is checked on disk before use.
  if (auto last = app.file_choices.last_folder(ui::FolderKind::exports);
      last && platform::is_existing_folder(*last)) {
    return *last;
  }
  if (const auto path = app.file_ui.current_path()) {
    if (auto folder = platform::parent_folder_of(*path)) return *folder;
  }
  const char* home = std::getenv("HOME");
  // An unset or relative HOME is passed over, which leaves the root folder as the last resort.
  if (home != nullptr && platform::is_absolute_path(home)) return home;
  return "/";
}

void open_export_window(WorkbenchApp& app, exports::ExportFormat format) {
  // Only the command search gives way to the browser; another kind of pop-up is left as it is.
  if (app.pop_up && std::holds_alternative<CommandSearchPopUp>(*app.pop_up)) app.pop_up.reset();
  PathWindow window;
  window.mode = PathWindowMode::export_file;
  window.export_format = format;
  window.browser = ui::make_export_browser(extensions_of(format), export_start_folder(app));
  window.text = export_part_name(app) + std::string(exports::format_extension(format));
  app.path_window = std::move(window);
}

void choose_export_path(WorkbenchApp& app, const std::string& path) {
  if (!app.path_window || app.path_window->mode != PathWindowMode::export_file) return;
  // Copied out now because the window that holds it is reset before the format is last used.
  const exports::ExportFormat format = app.path_window->export_format;
  // A path that ends with "/" names no file; it gets no extension, so that it is refused.
  const std::string full =
      path.ends_with('/') ? path : exports::with_format_extension(path, format);
  auto target = exports::choose_export_target(full);
  if (!target) {
    refuse_in_window(app, std::move(target.error()));
    return;
  }
  // The folder is remembered as soon as the target is accepted, even if the replacement is then
  // cancelled. Failing to remember it is only logged and does not stop the export.
  if (auto folder = platform::parent_folder_of(target->path)) {
    if (auto failed = app.file_choices.remember_folder(ui::FolderKind::exports, *folder)) {
      log_event(app, ui::EventKind::rejected, std::move(*failed));
    }
  }
  app.path_window.reset();
  // A digest is present when the target names an existing file. It travels inside the question, so
  // the later write can be held to the content seen at the choice.
  if (target->existing_sha256) {
    app.export_ui.replace_question = ReplaceQuestion{format, std::move(*target)};
    return;
  }
  start_export(app, format, std::move(*target), false);
}

void answer_replace_question(WorkbenchApp& app, bool replace) {
  if (!app.export_ui.replace_question) return;
  ReplaceQuestion question = std::move(*app.export_ui.replace_question);
  // Moving from an optional leaves it engaged, so without this reset the question would still
  // count as open.
  app.export_ui.replace_question.reset();
  if (!replace) {
    app.status_line.show(fmt::format("Cancelled: {} was not replaced.", question.target.path));
    return;
  }
  start_export(app, question.format, std::move(question.target), true);
}

void start_export(WorkbenchApp& app, exports::ExportFormat format, exports::ChosenTarget target,
                  bool replace_confirmed) {
  ExportUi& ui = app.export_ui;
  if (ui.in_flight()) {
    app.status_line.show(std::string(exports::kExportInProgress));
    return;
  }
  auto source = exports::export_source(app.session(), export_part_name(app));
  if (!source) {
    app.status_line.show(std::move(source.error()));
    return;
  }
  // Copied before target is moved into the request, because the status text below still needs it.
  const std::string path = target.path;
  exports::ExportRequest request{format, std::move(*source), std::move(target), replace_confirmed,
                                 ui.sequence + 1};
  // The request carries sequence + 1, but the counter advances only once the send succeeds: at 4 a
  // request is numbered 5, and after a failed send the next one is 5 again.
  if (auto sent = ui.thread.send(std::move(request)); !sent) {
    app.status_line.show(std::move(sent.error()));
    return;
  }
  ++ui.sequence;
  const auto& part = app.session().part();
  // Records the revision being exported, so that an edit made while the thread works cannot tie
  // the result to a newer part.
  ui.in_flight_part = MeshNote{part.id, part.revision, {}};
  app.status_line.show(fmt::format("Exporting {} as {}\u2026", path, exports::format_name(format)));
}

void poll_export_results(WorkbenchApp& app) {
  ExportUi& ui = app.export_ui;
  auto done = ui.thread.poll();
  if (!done) return;
  // Counts failed exports as well as successful ones.
  ++ui.exports_completed;
  const std::optional<MeshNote> of_part = std::move(ui.in_flight_part);
  ui.in_flight_part.reset();
  const std::string text = exports::export_done_text(*done);
  app.status_line.show(text);
  if (done->result) {
    for (const std::string& line : done->result->cleanup) log_event(app, ui::EventKind::info, line);
    log_event(app, ui::EventKind::info, text);
    if (done->format == exports::ExportFormat::stl && done->deviation_nm && of_part) {
      // Built from the part noted at the start, not from the session's present one.
      ui.mesh_note = MeshNote{of_part->part_id, of_part->revision,
                              fmt::format("STL mesh: {}.", exports::mesh_deviation_text(
                                                               *done->deviation_nm))};
    }
  } else {
    log_event(app, ui::EventKind::rejected, text);
  }
}

std::optional<std::string> mesh_note_text(const WorkbenchApp& app) {
  const auto& note = app.export_ui.mesh_note;
  const auto& part = app.session().part();
  // The note is hidden, not erased, once the part or its revision differs.
  if (!note || note->part_id != part.id || note->revision != part.revision) return std::nullopt;
  return note->text;
}

}  // namespace hv::shell
