/*
 * Draws the owner's forms for the selected item with ImGui and turns clicks into requests to the
 * collaboration state. The bodies for a task, a definition and a revision look their item up again
 * in every frame and return without drawing when it is missing; the sentences come from text
 * functions that need no window. Typed paths and the assignee live in the screen state, so they
 * outlast a frame, and they are trimmed only for the request. A refusal text decides both whether
 * a button is enabled and what reason it gives.
 */
#include "workbench/collaboration/owner_bodies.hpp"

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "project/workflow/review.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/collaboration/internal/joined.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/sketch/panels/shared_pieces.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/short_id.hpp"

namespace hv::collaboration {
namespace {

using internal::joined;

constexpr float kMinDefinitionsHeight = 40;

// The identity for `joined`, which takes a function from element to text even when the elements
// are strings already.
std::string same(const std::string& s) { return s; }

ui::Rgba text_colour(const OwnerBodyContext& ctx) {
  return ctx.palette[ui::PaletteEntry::library_text];
}
ui::Rgba muted_colour(const OwnerBodyContext& ctx) {
  return ctx.palette[ui::PaletteEntry::library_secondary_text];
}

// The pointer reaches into the loaded view and holds only while that view's revisions stay in
// place. Null means no project or no such id.
const records::Revision* find_revision(const CollabUi& collab, std::string_view id) {
  if (!collab.view) return nullptr;
  const auto& revisions = collab.view->revisions;
  const auto it = std::find_if(revisions.begin(), revisions.end(),
                               [&](const records::Revision& r) { return r.id == id; });
  return it == revisions.end() ? nullptr : &*it;
}

// Revisions run from oldest to newest, so the head is the last one. The empty check must come
// before `back()`, which is undefined on an empty vector.
const records::Model* head_model(const CollabUi& collab) {
  if (!collab.view || collab.view->revisions.empty()) return nullptr;
  return &collab.view->revisions.back().record.model;
}

// A labelled button under its caption; true when clicked while enabled.
bool button(const OwnerBodyContext& ctx, std::string_view caption,
            const std::optional<std::string>& refusal) {
  return ui::labelled_button(caption, caption, caption, !refusal.has_value(), refusal.value_or(""),
                             ctx.registry);
}

}  // namespace

std::string overlap_list_text(const std::vector<records::Peer>& peers) {
  if (peers.empty()) return "none";
  // For example, agent-2 with a 32-character id starting "b12345678901" becomes "agent-2
  // (b12345678901)", while an id as short as "c12" stays whole.
  return joined(peers, [](const records::Peer& p) {
    return fmt::format("{} ({})", p.assignee, ui::short_id(p.id));
  });
}

// The order matters, as the lines are drawn as they come. The parallel peers belong to the
// assignment itself, the later overlaps to the task around it.
std::vector<std::string> assignment_detail_lines(const records::Task& task) {
  const records::Assignment& a = task.assignment;
  return {fmt::format("Assignment ID: {}", a.id),
          fmt::format("Base revision: {}", a.base),
          fmt::format("Parts: {}", joined(a.parts, same)),
          fmt::format("Affected assemblies: {}", joined(a.affected_assemblies, same)),
          fmt::format("In parallel with: {}", overlap_list_text(a.parallel_with)),
          fmt::format("Later overlaps: {}", overlap_list_text(task.later_overlaps)),
          fmt::format("Outcome (from the store): {}", task_outcome_text(task.status))};
}

void assignment_details(const OwnerBodyContext& ctx, std::string_view assignment) {
  const records::Task* task = ctx.collab.find_task(assignment);
  if (task == nullptr) return;
  // Copies: a reply taken later in this frame cannot change what the row's actions send.
  const std::string id = task->assignment.id;
  const bool open = std::holds_alternative<records::Status::Open>(task->status);
  internal::area_heading(
      fmt::format("Assignment {} \u00b7 {}", ui::short_id(id), task->assignment.assignee),
      ctx.palette, ctx.registry);
  for (const std::string& line : assignment_detail_lines(*task)) {
    internal::area_text(line, text_colour(ctx), ctx.registry);
  }
  // A task that is no longer open keeps its details and loses its actions.
  if (!open) return;
  ImGui::Dummy(ImVec2(0, 6));
  // Asked once, so the three actions below share one answer within a frame.
  const std::optional<std::string> refusal = ctx.collab.action_refusal();
  // The row gives true for a click on its button or for Enter in its field. The typed text stays
  // in the field; just the request gets the trimmed path.
  if (ui::path_action_row("Returned file to review (absolute path)", "Returned file path",
                          ctx.screen.returned_file_path, "Review return", refusal, ctx.registry)) {
    (void)ctx.collab.start_review(
        selections::Return{id, ui::trimmed_path(ctx.screen.returned_file_path)});
  }
  if (ui::path_action_row(
          "Re-issue the same assignment as a new work file (absolute path that does not exist yet)",
          "Re-issue path", ctx.screen.reissue_path, "Re-issue work file", refusal, ctx.registry)) {
    (void)ctx.collab.reissue_work_file(id, ui::trimmed_path(ctx.screen.reissue_path));
  }
  if (button(ctx, "Revoke assignment", refusal)) (void)ctx.collab.revoke_assignment(id);
  internal::area_text(kRevokeNote, muted_colour(ctx), ctx.registry);
}

// Works from the model alone. An unknown definition and one that covers no parts both give none,
// and the form then draws nothing.
std::optional<AssignFormTexts> assign_form_texts(const records::Model& head,
                                                 std::string_view definition) {
  const auto it = std::find_if(head.components.begin(), head.components.end(),
                               [&](const records::Component& c) { return c.id == definition; });
  if (it == head.components.end()) return std::nullopt;
  const std::string selected[] = {std::string(definition)};
  const records::SelectionSummary summary = records::expand_selection(head, selected);
  if (summary.parts.empty()) return std::nullopt;
  AssignFormTexts texts;
  texts.heading = fmt::format("{} \u00b7 {}", definition, definition_kind_name(it->shape));
  texts.dimensions = shape_details_text(it->shape);
  // `parts` holds distinct ids: an assembly that uses b1 three times and p1 once reads "b1, p1".
  texts.covers =
      fmt::format("Selecting {} assigns every distinct part definition below it, once each: {}.",
                  definition, joined(summary.parts, same));
  // `shared` pairs a part with its number of uses, so b1 used three times reads "b1 (3 uses)".
  texts.shared = summary.shared.empty()
                     ? std::string(
                           "None of these parts is used more than once. Editing a part still "
                           "changes it wherever it is used.")
                     : fmt::format("Shared parts: {}. Editing a shared part changes every use.",
                                   joined(summary.shared, [](const auto& s) {
                                     return fmt::format("{} ({} uses)", s.first, s.second);
                                   }));
  // The second sentence brings its own leading space and is left out whole when nothing lies
  // outside. Selecting "leaf" under "root" gives "Affected assemblies: leaf, root. Outside the
  // selection: root."; selecting "root" ends after the first sentence.
  texts.affected =
      fmt::format("Affected assemblies: {}.{}",
                  summary.affected.empty() ? std::string("none") : joined(summary.affected, same),
                  summary.outside.empty()
                      ? std::string()
                      : fmt::format(" Outside the selection: {}.", joined(summary.outside, same)));
  return texts;
}

// The head is read anew in each frame, so a form left open follows a newly loaded head, and
// disappears when its definition is gone from it.
void assign_form(const OwnerBodyContext& ctx, std::string_view definition) {
  const records::Model* head = head_model(ctx.collab);
  if (head == nullptr) return;
  const std::optional<AssignFormTexts> texts = assign_form_texts(*head, definition);
  if (!texts) return;
  const std::string component(definition);
  internal::area_heading(texts->heading, ctx.palette, ctx.registry);
  for (const std::string* line :
       {&texts->dimensions, &texts->covers, &texts->shared, &texts->affected}) {
    internal::area_text(*line, text_colour(ctx), ctx.registry);
  }
  internal::area_text(kDisclosure, ctx.palette[ui::PaletteEntry::library_attention], ctx.registry);
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Assignee");
  ImGui::SameLine();
  // Gives the field an ImGui id scope of its own. The pop must match the push whatever the field
  // returns.
  ImGui::PushID("assignee");
  (void)ui::path_field(ctx.screen.assignee, kAssigneeHint, kAssigneeFieldWidth);
  ImGui::PopID();
  // Must come before another item is drawn: the call is given no rectangle, and PopID submits no
  // item, so the field is still ImGui's last one.
  internal::record_item(ctx.registry, "Assignee", ui::ControlKind::text_field);
  if (ui::path_action_row("New work file: an absolute path that does not exist yet",
                          "New work file path", ctx.screen.new_work_file_path, "Assign and export",
                          ctx.collab.action_refusal(), ctx.registry)) {
    (void)ctx.collab.assign_and_export(ui::trimmed_path(ctx.screen.assignee), {component},
                                       ui::trimmed_path(ctx.screen.new_work_file_path));
  }
}

// The request check comes first, so while a request runs its reason is given even for a list of
// the wrong length.
std::optional<std::string> combined_review_refusal(const CollabUi& collab, std::string_view list) {
  if (auto refusal = collab.action_refusal()) return refusal;
  // Counts parsed paths, not lines: two paths among blank lines make 2 and pass, while 33 paths
  // are refused.
  const std::size_t paths = combined_list_paths(list).size();
  if (paths >= 2 && paths <= workflow::kMaxCombinedReturns) return std::nullopt;
  return fmt::format("List 2 to {} returned files.", workflow::kMaxCombinedReturns);
}

void combined_review_form(const OwnerBodyContext& ctx) {
  internal::area_heading("Combined review", ctx.palette, ctx.registry);
  internal::area_text(
      fmt::format("List 2 to {} returned files, one absolute path per line. They are reviewed "
                  "together through one approval: one revision, every included task closed "
                  "together, or nothing changes. Changing the list needs a new review.",
                  workflow::kMaxCombinedReturns),
      text_colour(ctx), ctx.registry);
  const float width = std::min(ImGui::GetContentRegionAvail().x, kMaxListWidth);
  // Four lines of text plus the padding above and below: a line height of 16 and a padding of 4
  // give 72. With that padding the cap of 160 takes over once the line height passes 38.
  const float rows_height = 4 * ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().FramePadding.y;
  // ImGui requires the EndChild below whatever BeginChild returns, so the result is not tested.
  ImGui::BeginChild("returned files", ImVec2(width, std::min(kMaxListHeight, rows_height)), false);
  const ui::TextFieldResponse field =
      panels::returned_files_editor(ctx.screen.combined_list, width);
  ImGui::EndChild();
  // Recorded with the rectangle the editor returned, because after EndChild ImGui's last item is
  // the child window and not the field.
  ctx.registry.record_control(
      {"Returned files", ui::ControlKind::text_field, field.rect, true, false, {}});
  // Judged after the editor has been drawn, so text typed in this frame already counts for the
  // button.
  const std::optional<std::string> refusal =
      combined_review_refusal(ctx.collab, ctx.screen.combined_list);
  if (button(ctx, "Review combined", refusal)) {
    (void)ctx.collab.start_review(
        selections::Combined{combined_list_paths(ctx.screen.combined_list)});
  }
}

std::string revision_line(const records::Revision& revision) {
  const auto& parent = revision.record.parent;
  return fmt::format("{} by {}, parent {}", history_action_text(revision.record.action),
                     revision.record.by, parent ? ui::short_id(*parent) : std::string("none"));
}

// The head's own reason wins over the request check, so it reads the same while a request runs. An
// empty history skips the comparison and goes straight to the request check.
std::optional<std::string> restore_refusal(const CollabUi& collab, std::string_view revision) {
  if (collab.view && !collab.view->revisions.empty() &&
      collab.view->revisions.back().id == revision) {
    return std::string("This is the current head; there is nothing to restore.");
  }
  return collab.action_refusal();
}

void revision_restore_view(const OwnerBodyContext& ctx, std::string_view revision) {
  const records::Revision* found = find_revision(ctx.collab, revision);
  if (found == nullptr) return;
  const std::string id = found->id;
  internal::area_heading(fmt::format("Revision {}", ui::short_id(id)), ctx.palette, ctx.registry);
  internal::area_text(revision_line(*found), text_colour(ctx), ctx.registry);
  // The refusal is worked out in each frame, so a revision that was the head becomes restorable
  // once a newer one is loaded.
  if (button(ctx, "Review restore of this revision", restore_refusal(ctx.collab, id))) {
    (void)ctx.collab.start_review(selections::Restore{id});
  }
  internal::area_text(
      "Restore is a reviewed change: it creates a new child of the current head and keeps "
      "outstanding assignments, which may then conflict.",
      muted_colour(ctx), ctx.registry);
  // Comes last because the scroll area runs down to the region's bottom and leaves no room for
  // lines after it.
  internal::bottom_scroll_area("revision definitions", ctx.region, kMinDefinitionsHeight, [&] {
    definitions_table(kRevisionDefinitionsTitle, found->record.model, &ctx.registry);
  });
}

}  // namespace hv::collaboration
