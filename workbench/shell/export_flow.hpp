// The window's export of the part: Export STEP…, Export STL… and Export DXF… open the file
// browser on the exports' last folder with the part's name and the format's extension; a chosen
// path that names no file is written at once, one that names a file asks "Replace the file?"
// first and is replaced only while it still holds what it held when it was chosen. The bytes
// are made and written on the "exports" thread; its result becomes the status line's sentence
// ("Exported … (N KB) in T ms", or the refusal), and an STL's mesh deviation also shows in the
// properties panel.
//
// Nothing here fails with an error value: every refusal is a sentence, in the browser window
// while it is open and in the status line after, and nothing on disk changes with one.
#pragma once

#include <optional>
#include <string>

#include "workbench/session/exports/part_export.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {

inline constexpr const char* kReplaceQuestion = "Replace the file?";

// The part's name as an export proposes it: the part file's name without its extension, or the
// part's ID for a part never saved.
[[nodiscard]] std::string export_part_name(const WorkbenchApp& app);

// The folder the export browser starts in: the exports' last folder while it is a folder, else
// the part file's folder, else the home folder.
[[nodiscard]] std::string export_start_folder(const WorkbenchApp& app);

// The command's handler: the browser in mode export_file with "{name}{extension}".
void open_export_window(WorkbenchApp& app, exports::ExportFormat format);

// A path chosen in the export browser (the extension already added): a refusal is shown in the
// window, which stays open; an existing file closes the window and asks; a new name closes it
// and starts the export.
void choose_export_path(WorkbenchApp& app, const std::string& path);

// The Replace the file? answer: Replace starts the export with the digest read at the choice;
// Cancel drops it with "Cancelled: … was not replaced." in the status line.
void answer_replace_question(WorkbenchApp& app, bool replace);

// Takes the part's present result and hands the export to the thread (or shows the refusal).
void start_export(WorkbenchApp& app, exports::ExportFormat format, exports::ChosenTarget target,
                  bool replace_confirmed);

// Once per logic pass: the thread's result, if one is there, becomes the status line's sentence
// and, for an STL, the mesh note.
void poll_export_results(WorkbenchApp& app);

// The properties panel's line of the last STL export while the part is at its revision.
[[nodiscard]] std::optional<std::string> mesh_note_text(const WorkbenchApp& app);

}  // namespace hv::shell
