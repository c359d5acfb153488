// The remote windows and the remote commands' texts: Connect, the account's first-use question
// "Remote compute for this account", "Remote compute setting" and "Remote job details", the
// grids of the job details (destination and job rows), the labelled command button, the button
// row of the windows, the "Rebuild on …" label and the handlers of the remote commands.
//
// Each window's texts come from a pure function of what the session shows, so the window only
// lays them out. The windows are centred modal pop-ups without a title bar; Escape or a click
// outside is "closing". Nothing here fails: refusals of the session's operations become the
// status notice unchanged, and a Connect window without a configured remote is dropped unseen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/account_store.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/session/job_details.hpp"
#include "workbench/session/session.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::shell {

// The widest each window gets; the modal width rule gives the rest.
inline constexpr float kConnectWindowWidth = 480;
inline constexpr float kQuestionWindowWidth = 560;
inline constexpr float kSettingWindowWidth = 560;
inline constexpr float kJobDetailsWindowWidth = 600;

// The accessibility names of the windows' areas.
inline constexpr std::string_view kConnectWindowName = "Connect window";
inline constexpr std::string_view kQuestionWindowName = "Remote compute for this account window";
inline constexpr std::string_view kSettingWindowName = "Remote compute setting window";
inline constexpr std::string_view kJobDetailsWindowName = "Remote job details window";
inline constexpr std::string_view kJobRowsName = "Remote job rows";

inline constexpr std::string_view kConnectCancelled = "Connect cancelled; nothing was contacted.";

// How one text of a window looks: the heading and the strong line in bold, body text in the
// text colour, small secondary text in the muted colour, and the simulated remote's text in
// the remote colour.
enum class TextLook : std::uint8_t { heading, strong, body, small, remote };

struct WindowText {
  std::string text;
  TextLook look = TextLook::body;
  friend bool operator==(const WindowText&, const WindowText&) = default;
};

// The remote window shown this frame: the question while the session asks, else the stored one;
// none when nothing is to be shown.
[[nodiscard]] std::optional<RemoteWindowShown> remote_window_to_show(const WorkbenchApp& app);

// Connect: the heading and the texts for the configured endpoint (nothing without one).
[[nodiscard]] std::vector<WindowText> connect_window_texts(const remote::RemoteEndpoint& endpoint);

// The first-use question for the endpoint of the waiting request.
[[nodiscard]] std::vector<WindowText> question_window_texts(const remote::RemoteEndpoint& endpoint);

// The setting window's texts, with the label of the store that keeps the choice, and which of
// "Keep compute local" and "Allow remote compute" may be pressed.
[[nodiscard]] std::vector<WindowText> setting_window_texts(
    const session::RemoteComputeSetting& setting, std::string_view store_label);
struct SettingButtons {
  bool keep_local = false;
  bool allow = false;
  friend bool operator==(const SettingButtons&, const SettingButtons&) = default;
};
[[nodiscard]] SettingButtons setting_window_buttons(const session::RemoteComputeSetting& setting);

// The job details window's texts around its two grids: the heading, the simulated remote's
// line (none for an SSH endpoint, whose destination grid stands there), the strong line, and
// the notes after the job rows. Without a view only the heading and one body text.
struct JobDetailsTexts {
  WindowText heading;
  std::optional<WindowText> simulated;
  std::optional<WindowText> strong;
  std::vector<WindowText> notes;  // without a view: the one text that says why
};
[[nodiscard]] JobDetailsTexts job_details_texts(
    const std::optional<session::RemoteJobDetails>& view);

// The view of the window's row set, read from the session.
[[nodiscard]] std::optional<session::RemoteJobDetails> job_details_view(const WorkbenchApp& app,
                                                                        JobDetails details);

// The height of the job rows' scroll area on a screen of that height: screen − 330, held
// between 120 and 340.
[[nodiscard]] float job_rows_height(float screen_height);

// Where a job row's value goes: beside the label, or in a collapsible section under it (a value
// over 96 bytes, or a list of more than 4 items), with the text shown there: the whole value for
// a key of the caller's set, else its first 96 bytes (cut at a character boundary) and "…".
inline constexpr std::size_t kJobValueInline = 96;
inline constexpr std::size_t kJobListInline = 4;
struct JobRowPlacement {
  bool in_section = false;
  std::string shown;
  friend bool operator==(const JobRowPlacement&, const JobRowPlacement&) = default;
};
[[nodiscard]] JobRowPlacement job_row_placement(const session::StampRow& row, bool full_value);

// The destination grid of an SSH endpoint: Account, Host, Port and Worker path, labels muted,
// values in the text colour. Draws in the current window and records the values as labels.
void destination_rows(const remote::SshSettings& ssh, const ui::Palette& palette,
                      ui::AccessibilityRegistry& registry);

// The job rows, label then value; sections are tree nodes with ids from `region` and the row's
// label (recorded as buttons), open state kept by the toolkit. `full_keys` holds the keys whose
// long values are shown whole.
void job_field_rows(std::span<const session::StampRow> rows, std::span<const std::string> full_keys,
                    std::string_view region, const ui::Palette& palette,
                    ui::AccessibilityRegistry& registry);

// "Rebuild on Simulated remote", "Rebuild on {account}@{host shortened to 20}:{port}", or none
// without a remote target.
[[nodiscard]] std::optional<std::string> rebuild_on_label(const WorkbenchApp& app);

// Connect in the Connect window: closes it, then asks the session to connect; a refusal becomes
// the status notice.
void confirm_connect_remote(WorkbenchApp& app);
// Cancel or closing of the Connect window.
void cancel_connect_window(WorkbenchApp& app);
// An answer of the first-use question (closing it is Cancel), handed to the session.
void answer_compute_question(WorkbenchApp& app, session::RemoteComputeAnswer answer);
// Keep compute local or Allow remote compute in the setting window: closes it, then stores the
// choice through the session; a refusal becomes the status notice.
void choose_remote_compute(WorkbenchApp& app, client::ComputeAccess choice);

// A button for a command with its own label, in `colour` when given; enabled only when the
// dispatcher gives no refusal, whose sentence then follows the hover text ("{}. {}"). Records its
// label, rectangle, enabled state and hover text; pressing it runs the command. True when it ran.
bool labelled_command_button(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id,
                             std::string_view label, std::string_view hover,
                             std::optional<ui::Rgba> colour = std::nullopt);

// One row of buttons in order; a button without a flag is enabled. With `focus_first` the first
// button takes the keyboard focus. The index of the button pressed this frame, or none.
struct RowButton {
  std::string_view label;
  std::optional<bool> enabled;
};
[[nodiscard]] std::optional<std::size_t> remote_button_row(std::span<const RowButton> buttons,
                                                           bool focus_first,
                                                           ui::AccessibilityRegistry& registry);

// Step 8 of the frame pass: the remote window of this frame and what its answer does.
void remote_windows_frame(WorkbenchApp& app, desktop::WindowPass& pass);

}  // namespace hv::shell
