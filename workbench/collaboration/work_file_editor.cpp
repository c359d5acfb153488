/*
 * Draws the editor for an open work file in immediate mode, from the collaboration state, anew on
 * each call. The part costs, the paging arithmetic and the status texts are pure functions of
 * their arguments; the drawing code feeds them the current cursor position and the offset kept in
 * the screen state. Typing goes straight into the edits held by the collaboration state, so saving
 * hands over nothing but a path. A page button changes the stored offset after the parts are
 * drawn, so the new page appears on the next call.
 */
#include "workbench/collaboration/work_file_editor.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <vector>

#include "project/records/queries.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/review_sections.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/micrometre_text.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/short_id.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::collaboration {
namespace {

using ui::PaletteEntry;

// Estimates in points, since the page is chosen before its rows are drawn. If the layout of a
// heading or dimension row changes, these must follow, or a page overfills or wastes its space.
constexpr float kPartBase = 22;
constexpr float kPerDimension = 26;
constexpr float kPageReserve = 70;

// No rectangle is passed, so each call follows directly the item it names.
void record(ui::AccessibilityRegistry& registry, std::string_view label, ui::ControlKind kind) {
  internal::record_item(registry, std::string(label), kind);
}

void wrapped(ui::AccessibilityRegistry& registry, std::string_view text, ui::Rgba colour) {
  internal::colour_label(registry, text, colour, true);
}

// One dimension: its label in a fixed box, the millimetre field and the status after it.
void dimension_row(WorkFileEditorContext& ctx, std::size_t index, DimensionEdit& edit) {
  const std::string label = dimension_field_label(edit.dimension);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float text_top = std::max(0.0f, (kDimensionLabelHeight - ImGui::GetFontSize()) / 2);
  ImGui::GetWindowDrawList()->AddText({at.x, at.y + text_top},
                                      ui::to_imgui(ctx.palette[PaletteEntry::text]),
                                      label.c_str());
  // Text added to the draw list takes up no layout space; this item reserves the box, so the
  // fields line up whatever the label's length.
  ImGui::Dummy({kDimensionLabelWidth, kDimensionLabelHeight});
  record(ctx.registry, label, ui::ControlKind::label);

  ImGui::SameLine();
  // Every field has the same "##mm" label, so the edit's index in the whole file keeps the ImGui
  // IDs apart.
  ImGui::PushID("collab-field");
  ImGui::PushID(static_cast<int>(index));
  ImGui::SetNextItemWidth(kDimensionFieldWidth);
  (void)ImGui::InputText("##mm", &edit.text);
  ImGui::PopID();
  ImGui::PopID();
  record(ctx.registry, fmt::format("{} {}", edit.part, label), ui::ControlKind::text_field);

  // Computed after the input field, so it judges the text as typed in this very frame.
  const DimensionStatus status = dimension_status(edit);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(ctx.palette[status.colour]));
  ImGui::TextUnformatted(status.text.data(), status.text.data() + status.text.size());
  ImGui::PopStyleColor();
  record(ctx.registry, status.text, ui::ControlKind::label);
}

}  // namespace

// A shape with two dimensions costs 22 + 2 × 26 = 74.
float work_file_part_cost(const records::Shape& shape) {
  return kPartBase + kPerDimension * static_cast<float>(records::shape_dimensions(shape).size());
}

PartPage work_file_part_page(std::span<const float> costs, float space, std::uint64_t offset) {
  const std::uint64_t n = costs.size();
  if (n == 0) return {};
  // The stored offset can outlive the file it was set for, so one past the end falls back to the
  // last part alone.
  if (offset >= n) return {n - 1, 1};
  // This may go negative: the first part is taken even when it does not fit, so a page of a
  // non-empty list holds at least one part and "Next parts" always advances. With space 300 and
  // four parts of cost 74, the budget starts at 156, two more parts leave 8, and the page holds
  // three.
  float budget = space - kPageReserve - costs[offset];
  PartPage page{offset, 1};
  while (page.start + page.count < n && costs[page.start + page.count] <= budget) {
    budget -= costs[page.start + page.count];
    ++page.count;
  }
  return page;
}

bool part_page_buttons_shown(const PartPage& page, std::uint64_t parts) {
  // Compares with all parts, not those remaining, so the buttons stay on the last page and the way
  // back is kept.
  return page.count < parts;
}

std::uint64_t previous_parts_offset(const PartPage& page) {
  // The comparison guards the unsigned subtraction from wrapping: start 5 with 3 shown gives 2,
  // start 2 with 3 shown gives 0.
  return page.start > page.count ? page.start - page.count : 0;
}

std::uint64_t next_parts_offset(const PartPage& page) { return page.start + page.count; }

std::string dimension_field_label(std::string_view dimension) {
  // "bore_um" becomes "bore (mm)"; a name without the suffix is kept whole.
  if (dimension.ends_with("_um")) dimension.remove_suffix(3);
  return fmt::format("{} (mm)", dimension);
}

DimensionStatus dimension_status(const DimensionEdit& edit) {
  const auto parsed = ui::parse_mm_to_um(edit.text);
  if (!parsed) {
    return {std::string(ui::micrometre_text_error_text(parsed.error())), PaletteEntry::attention};
  }
  // Compares micrometres, not spelling: any text that parses to the file's value counts as
  // unchanged.
  if (*parsed == edit.file_um) return {"unchanged", PaletteEntry::muted_text};
  return {fmt::format("was {} mm", ui::format_um_as_mm(edit.file_um)), PaletteEntry::busy};
}

void work_file_editor(WorkFileEditorContext& ctx, float bottom) {
  CollabUi& collab = ctx.collab;
  const ui::Palette& p = ctx.palette;
  if (!collab.work_file) {
    wrapped(ctx.registry, kNoWorkFileText, p[PaletteEntry::muted_text]);
    return;
  }
  EditedWorkFile& file = *collab.work_file;
  const records::Assignment& a = file.packet.assignment;

  // 1. to 4. What the file is for, and what stays.
  ui::section_heading(fmt::format("Work file for {}", a.assignee), p);
  record(ctx.registry, fmt::format("Work file for {}", a.assignee), ui::ControlKind::label);
  wrapped(ctx.registry,
          fmt::format("{} \u00b7 assignment {} \u00b7 base revision {}", file.path,
                      ui::short_id(a.id), ui::short_id(a.base)),
          p[PaletteEntry::muted_text]);
  wrapped(ctx.registry, kWorkFileKeptText, p[PaletteEntry::text]);
  interfaces_table(kBaseInterfacesTitle, file.packet.interfaces);

  // 5. The parts of the page, each with its dimension rows.
  const std::vector<records::Component>& parts = file.packet.parts;
  std::vector<float> costs;
  costs.reserve(parts.size());
  for (const records::Component& part : parts) costs.push_back(work_file_part_cost(part.shape));
  // Measured only now, because the heading, texts and interface table above have already moved the
  // cursor down.
  const PartPage page = work_file_part_page(costs, bottom - ImGui::GetCursorScreenPos().y,
                                            ctx.screen.work_file_parts_offset);
  // The edits follow the parts in order: skip those of the parts before the page.
  std::size_t edit = 0;
  // Relies on the edits being grouped by part in the parts' order; otherwise rows would be missing
  // from the page. A part without edits skips nothing.
  for (std::uint64_t i = 0; i < page.start; ++i) {
    while (edit < file.edits.size() && file.edits[edit].part == parts[i].id) ++edit;
  }
  for (std::uint64_t i = page.start; i < page.start + page.count; ++i) {
    const records::Component& part = parts[i];
    const std::string heading =
        fmt::format("{} \u00b7 {}", part.id, definition_kind_name(part.shape));
    ui::bold_label(heading);
    record(ctx.registry, heading, ui::ControlKind::label);
    // Carries on from where the previous part stopped, so `edit` stays an index into the whole
    // file.
    for (; edit < file.edits.size() && file.edits[edit].part == part.id; ++edit) {
      dimension_row(ctx, edit, file.edits[edit]);
    }
  }

  // 6. The page buttons.
  if (part_page_buttons_shown(page, parts.size())) {
    if (ui::labelled_button("Previous parts", "previous parts", "Previous parts", page.start > 0,
                            "", ctx.registry)) {
      ctx.screen.work_file_parts_offset = previous_parts_offset(page);
    }
    ImGui::SameLine();
    if (ui::labelled_button("Next parts", "next parts", "Next parts",
                            next_parts_offset(page) < parts.size(), "", ctx.registry)) {
      ctx.screen.work_file_parts_offset = next_parts_offset(page);
    }
  }

  // 7. and 8. Saving.
  std::optional<std::string> waiting;
  if (collab.busy()) waiting = std::string(kWaitingForFileService);
  if (ui::path_action_row(kProposalRowLabel, kProposalPathName, ctx.screen.proposal_path,
                          "Save proposal", waiting, ctx.registry, kProposalHint)) {
    (void)collab.save_proposal(ui::trimmed_path(ctx.screen.proposal_path));
  }
  wrapped(ctx.registry, kProposalNeverOverwrites, p[PaletteEntry::muted_text]);
}

}  // namespace hv::collaboration
