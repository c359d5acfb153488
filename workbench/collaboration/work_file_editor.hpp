// The contributor's work file editor, the review area's body in the Work file role: the open
// work file's assignment and read-only interfaces, its parts a page at a time with one
// millimetre field per dimension and a live status under each, and the row that saves the
// changed values as a new proposal file. The editor changes only the field texts; the work file
// itself is never written, and the proposal is built and sent by the collaboration state.
//
// The paging and the status texts are pure functions. Nothing here fails: a proposal that cannot
// be built is refused on the status line, one the service cannot write comes back as a refusal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "project/records/model.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/collaboration/proposal.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kNoWorkFileText =
    "Open a work file in the left panel. You can change only dimension values, in millimetres; "
    "everything else in the file stays as it is.";
inline constexpr std::string_view kWorkFileKeptText =
    "Only dimension values change. IDs, kinds, relationships, the assignment and the read-only "
    "interfaces are kept exactly.";
inline constexpr std::string_view kProposalRowLabel =
    "New proposal file: an absolute path that does not exist yet";
inline constexpr std::string_view kProposalHint = "New proposal path";
inline constexpr std::string_view kProposalPathName = "New proposal file path";
inline constexpr std::string_view kWaitingForFileService = "Waiting for the file service.";
inline constexpr std::string_view kProposalNeverOverwrites =
    "Saving writes a new file and never overwrites one. Return it to the owner yourself: the app "
    "sends nothing.";
inline constexpr float kDimensionLabelWidth = 96;
inline constexpr float kDimensionLabelHeight = 20;
inline constexpr float kDimensionFieldWidth = 110;

// The points a part takes on the page: 22, and 26 for each editable dimension.
[[nodiscard]] float work_file_part_cost(const records::Shape& shape);

// The parts on screen: `count` parts from `start`.
struct PartPage {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  friend bool operator==(const PartPage&, const PartPage&) = default;
};

// The page of parts with these costs from the stored offset, in `space` points from the parts'
// top to the area's bottom: the part at the offset (the last part when the offset lies beyond
// it), then each next part while its cost fits in what is left of space − 70 − the first
// part's cost. No parts: an empty page.
[[nodiscard]] PartPage work_file_part_page(std::span<const float> costs, float space,
                                           std::uint64_t offset);

// The page buttons show while the page does not hold every part. "Previous parts" goes back by
// the parts on screen (not below 0); "Next parts" to the part after the page.
[[nodiscard]] bool part_page_buttons_shown(const PartPage& page, std::uint64_t parts);
[[nodiscard]] std::uint64_t previous_parts_offset(const PartPage& page);
[[nodiscard]] std::uint64_t next_parts_offset(const PartPage& page);

// "{} (mm)" with the dimension's name less a trailing "_um".
[[nodiscard]] std::string dimension_field_label(std::string_view dimension);

// The status under a dimension field: the parse refusal (error colour), "unchanged" (muted) when
// the text is the value as read, else "was {} mm" (warning) with the value as read.
struct DimensionStatus {
  std::string text;
  ui::PaletteEntry colour = ui::PaletteEntry::muted_text;
  friend bool operator==(const DimensionStatus&, const DimensionStatus&) = default;
};
[[nodiscard]] DimensionStatus dimension_status(const DimensionEdit& edit);

struct WorkFileEditorContext {
  CollabUi& collab;
  ProjectScreenState& screen;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& palette;
};

// Draws the editor into the current window at the cursor; `bottom` is the area's bottom edge on
// the screen, which bounds the page of parts.
void work_file_editor(WorkFileEditorContext& ctx, float bottom);

}  // namespace hv::collaboration
