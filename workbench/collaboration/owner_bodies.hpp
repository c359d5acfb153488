// The owner's bodies of the Project review area for the item selected in the Project panel: the
// details of a task with its actions, the assignment form of a definition, the combined review
// form and the restore view of a History revision. They send their requests through the
// collaboration state, whose request check (`action_refusal`) disables every sending button and
// is shown on its hover; they touch no file. Each draws nothing when the project is not loaded
// or the item is not in it.
//
// The texts are built by the pure functions below; the drawing functions record every line,
// field and button in the accessibility registry. Nothing here fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/queries.hpp"
#include "project/records/task.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::collaboration {

// What the bodies draw with; the region's bottom ends their scroll areas.
struct OwnerBodyContext {
  CollabUi& collab;
  ProjectScreenState& screen;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& palette;
  ui::Rect region;
};

// "none", or each peer as "{assignee} ({short id})" joined with ", ".
[[nodiscard]] std::string overlap_list_text(const std::vector<records::Peer>& peers);

// The seven "{label}: {value}" lines of a task's details, from "Assignment ID" to
// "Outcome (from the store)".
[[nodiscard]] std::vector<std::string> assignment_detail_lines(const records::Task& task);

inline constexpr std::string_view kRevokeNote =
    "Revoking closes the assignment; its work file can no longer be merged.";

// The heading "Assignment {short id} · {assignee}", the detail lines and, while the task is
// open, the returned-file row ("Review return"), the re-issue row ("Re-issue work file"),
// "Revoke assignment" and its note.
void assignment_details(const OwnerBodyContext& ctx, std::string_view assignment);

// The assignment form's sentences for the definition: the heading, the dimensions line, what the
// selection covers, its shared parts and its affected assemblies; none when the head model has
// no such component or the selection covers nothing.
struct AssignFormTexts {
  std::string heading;
  std::string dimensions;
  std::string covers;
  std::string shared;
  std::string affected;
  friend bool operator==(const AssignFormTexts&, const AssignFormTexts&) = default;
};
[[nodiscard]] std::optional<AssignFormTexts> assign_form_texts(const records::Model& head,
                                                               std::string_view definition);

inline constexpr std::string_view kDisclosure =
    "The work file contains the base revision, the assignment and the selected part definitions, "
    "plus the read-only pin and bore interfaces that touch them. It can disclose neighbour part "
    "IDs and dimensions, overlapping assignment IDs and assignee labels. No other history travels "
    "with it. The app never sends it: sharing it is your own step.";
inline constexpr std::string_view kAssigneeHint = "label, e.g. agent-1";
inline constexpr float kAssigneeFieldWidth = 180;

// The texts above, the disclosure in the warning colour, the assignee field and the new work
// file row with "Assign and export", which assigns the one definition, not in parallel.
void assign_form(const OwnerBodyContext& ctx, std::string_view definition);

// Why "Review combined" is disabled for the typed list: the request check's reason first, then
// "List 2 to 32 returned files." unless the list has 2 to 32 paths.
[[nodiscard]] std::optional<std::string> combined_review_refusal(const CollabUi& collab,
                                                                 std::string_view list);

inline constexpr float kMaxListWidth = 640;
inline constexpr float kMaxListHeight = 160;

// "Combined review", its sentence, the "Returned files" field and "Review combined", which
// reviews the typed paths in path order.
void combined_review_form(const OwnerBodyContext& ctx);

// "{action} by {author}, parent {short parent}", or "parent none" for the first revision.
[[nodiscard]] std::string revision_line(const records::Revision& revision);

// Why "Review restore of this revision" is disabled: the head cannot be restored, then the
// request check's reason.
[[nodiscard]] std::optional<std::string> restore_refusal(const CollabUi& collab,
                                                         std::string_view revision);

inline constexpr std::string_view kRevisionDefinitionsTitle = "Definitions at this revision";

// "Revision {short id}", its line, "Review restore of this revision", the note and the
// revision's definitions.
void revision_restore_view(const OwnerBodyContext& ctx, std::string_view revision);

}  // namespace hv::collaboration
