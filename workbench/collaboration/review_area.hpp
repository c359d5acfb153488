// The Project review area, the central region of the Project screen: the title, the status
// line, the working line while a request runs, and one body chosen from the collaboration state
// and the Project panel's selection (a refusal, the recovery of an assignment whose work file
// was not written, the review on screen with its sections, the start view, or the body of the
// selected item). The area reads the collaboration state and changes it only through its
// operations; it touches no file and shows no geometry.
//
// What each view says is built by the pure functions below; `project_review_screen` draws it
// into the current ImGui window and records every line, table row and button in the
// accessibility registry under its text. Nothing here fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/collaboration/service_types.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/list_widgets.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kReviewAreaTitle =
    "Project \u00b7 dimensional review: no geometry is shown here.";

// The one body the area shows, by the first rule that applies: a refusal on screen; for the
// owner an unwritten assignment, then a review on screen; the contributor's work file editor;
// then the owner's body for the selected item.
enum class ReviewBody : std::uint8_t {
  refusal,
  recovery,
  review,
  work_file_editor,
  start,          // nothing selected
  assign_form,    // a definition
  task_details,   // a task
  restore_view,   // a revision
  combined_form,  // the combined list
};

[[nodiscard]] ReviewBody review_area_body(const CollabUi& collab, const ProjectScreenState& screen);

// The colour roles of the area's texts.
enum class LineColour : std::uint8_t { text, muted, success, warning, error };

[[nodiscard]] ui::Rgba line_colour(LineColour colour, const ui::Palette& palette);

struct AreaLine {
  std::string text;
  LineColour colour = LineColour::text;
  friend bool operator==(const AreaLine&, const AreaLine&) = default;
};

// What a button of the area does (apply_area_action).
enum class AreaAction : std::uint8_t {
  dismiss,                // removes the refusal on screen
  assign_in_parallel,     // sets the parallel confirmation
  confirm_parallel,       // sends the pending assignment again, in parallel
  cancel_parallel,        // removes the pending assignment and the refusal
  review_again,           // the last started review again
  open_task,              // the unwritten assignment's task, on the Tasks tab
  dismiss_recovery,       // removes the unwritten-assignment record
  approve,                // sends the review on screen as the approval
  discard_review,         // removes the review on screen
  change_returned_files,  // removes the review and selects the combined list again
};

struct AreaButton {
  AreaAction action = AreaAction::dismiss;
  std::string caption;  // also its label in the registry
  bool enabled = true;
  std::string hover;  // why it is disabled; empty when it is not, or when nothing says why
  friend bool operator==(const AreaButton&, const AreaButton&) = default;
};

// The scroll area a refusal view ends with.
enum class RefusalSections : std::uint8_t { none, conflict, blocked };

// A heading, lines, one row of buttons and the lines below the row.
struct AreaView {
  std::string heading;
  std::vector<AreaLine> lines;
  std::vector<AreaButton> buttons;
  std::vector<AreaLine> after;
  RefusalSections sections = RefusalSections::none;
  friend bool operator==(const AreaView&, const AreaView&) = default;
};

// "pin is held by agent-1; plate is held by agent-2".
[[nodiscard]] std::string overlaps_text(
    const std::vector<std::pair<std::string, std::string>>& overlaps);

// "Declared clearance failed: pin {} ({} mm) in plate {} ({} mm bore) needs at least {} mm
// diametral clearance; the result would have {} mm."
[[nodiscard]] std::string clearance_failure_text(const ClearanceError& failure);

// What moved since the review: the head (shortened, "unknown" when it could not be read), then
// each changed file; or the one line saying that the review no longer matches.
[[nodiscard]] std::vector<std::string> stale_lines(const StaleView& stale);

// The refusal on screen as the area shows it; `prompt` is the pending assignment and its
// confirmation, `busy` whether a request runs (every button is disabled then).
[[nodiscard]] AreaView refusal_view(const CollabError& error,
                                    const std::optional<ParallelPrompt>& prompt, bool busy);

// The assignment recorded without its work file, with "Open the task" and "Dismiss".
[[nodiscard]] AreaView recovery_view(const UnwrittenWorkFile& unwritten, bool busy);

// The head of the review view: heading, the head, reviewer and approval line, the action row and
// the already-current note; Approve follows the collaboration state's approval check.
[[nodiscard]] AreaView review_view(const ReviewView& review, const CollabUi& collab);

// "Affected assemblies: {}." with the ids joined with ", ", or "none" without any.
[[nodiscard]] std::string affected_assemblies_text(const std::vector<std::string>& assemblies);

// The body of the "Unchecked dimensions" section: the heading and the entries joined with ", " in
// the warning colour, or the line saying every changed dimension is checked.
[[nodiscard]] std::vector<AreaLine> unchecked_dimensions_lines(const ReviewView& review);

// The start view's sentence.
[[nodiscard]] std::string start_view_text();

// "Working: {request} · {seconds with one decimal} s" while a request runs; none otherwise.
// `now` is the area's clock.
[[nodiscard]] std::optional<std::string> working_line_text(
    const CollabUi& collab, std::chrono::steady_clock::time_point now);

// The status text laid out `width` wide, at most two rows, in the success colour after a
// success and the error colour otherwise; none without a status.
[[nodiscard]] std::optional<ui::TextLayout> status_line_layout(const CollabUi& collab,
                                                               const ui::Palette& palette,
                                                               float width);

// Does what the button does. Approve and the sending actions go through the collaboration
// state's own checks.
void apply_area_action(AreaAction action, CollabUi& collab, ProjectScreenState& screen);

struct ReviewAreaContext {
  CollabUi& collab;
  ProjectScreenState& screen;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& palette;
  std::chrono::steady_clock::time_point now;  // the working line's clock
};

// Draws one frame of the area inside its region (already open as the current window); the
// shell has handed the panel's selection to the collaboration state before.
void project_review_screen(const ReviewAreaContext& ctx, const ui::Rect& region);

}  // namespace hv::collaboration
