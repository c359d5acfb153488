// The file flow's modal windows (the Save changes? question, the typed-path window, the export's
// Replace the file? question and the file alert), the Discard the sketch edits? question and the
// keyboard help, as the frame pass draws them: centred over the workbench, without a title bar,
// closed by Escape or a click outside them. At most one file window is shown per frame (the
// question, then the path window, the Replace question, the alert, then the sketch question); the
// keyboard help waits while one is shown. Each window's default control takes the keyboard focus once per appearance.
//
// Nothing here fails; every answer goes to the file flow (file_flow.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {

inline constexpr float kPromptWidth = 460;
inline constexpr float kPathWindowWidth = 520;
inline constexpr float kAlertWidth = 480;
inline constexpr float kKeyboardHelpWidth = 560;
inline constexpr float kDiscardSketchWidth = 420;
inline constexpr float kReplaceWidth = 480;

inline constexpr const char* kDiscardSketchQuestion = "Discard the sketch edits?";

inline constexpr std::string_view kPromptAnsweredPrefix = "prompt answered: ";

// "Part D-…-001 (revision 2) has never been saved. Save the changes before quitting?" or
// "Part … (revision …) differs from /t/a.hvpart. Save the changes before …?"; empty without a
// pending question.
[[nodiscard]] std::string unsaved_question_text(const WorkbenchApp& app);

struct KeyboardHelpRow {
  std::string keys;
  std::string_view description;
};
// The rows, with "Cmd" as the command key on macOS and "Ctrl" elsewhere.
[[nodiscard]] std::vector<KeyboardHelpRow> keyboard_help_rows(bool macos);

// The frame pass's step 7: the file window of this frame, if any, and its answer.
void draw_file_windows(WorkbenchApp& app, desktop::WindowPass& pass);
// The frame pass's step 9: the keyboard help while its toggle is on.
void draw_keyboard_help(WorkbenchApp& app, desktop::WindowPass& pass);

}  // namespace hv::shell
