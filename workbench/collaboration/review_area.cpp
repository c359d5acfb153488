/*
 * Builds the texts of the review area and draws them anew each frame. One body is picked from the
 * collaboration state and the selection. The refusal, recovery and review bodies first build a
 * plain view of heading, lines and buttons, then draw it and get back the action of a clicked
 * button. That action is applied after all drawing of the body, because it may remove the very
 * refusal, record or review being drawn. What a view says is decided without ImGui calls, so it
 * can be checked without a window.
 */
#include "workbench/collaboration/review_area.hpp"

#include <imgui.h>

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "platform/overloaded.hpp"
#include "platform/unicode.hpp"
#include "project/workflow/review.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/collaboration/internal/joined.hpp"
#include "workbench/collaboration/owner_bodies.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/review_sections.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/collaboration/work_file_editor.hpp"
#include "workbench/ui/micrometre_text.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/short_id.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::collaboration {
namespace {

using internal::joined;
using platform::Overloaded;

constexpr float kMinSectionsHeight = 60;
constexpr float kMinStartTreeHeight = 40;

// For display only: once characters are replaced, the text may no longer name the file.
std::string shown_path(std::string_view path) {
  return platform::with_replacement_characters(path);
}

// Passed to joined for lists whose entries are already the text to show.
std::string same(const std::string& s) { return s; }

AreaLine error_line(std::string text) { return {std::move(text), LineColour::error}; }
AreaLine text_line(std::string text) { return {std::move(text), LineColour::text}; }

// A button that needs only that no request runs.
AreaButton request_button(AreaAction action, std::string caption, bool busy) {
  // The hover text is filled exactly when the button is disabled here, so it gives the reason.
  return {action, std::move(caption), !busy, busy ? std::string(kRequestRunning) : std::string()};
}

// An overlap is shown in two stages, told apart by the prompt's confirmed flag. The refusal comes
// first and offers a parallel assignment; that button only sets the flag. The next view built is
// then the confirmation, whose own button sends the assignment. The refusal lists the overlaps of
// the error, the confirmation those of the prompt.
AreaView overlap_view(const errors::Overlap& overlap, const std::optional<ParallelPrompt>& prompt,
                      bool busy) {
  AreaView view;
  if (prompt && prompt->confirmed) {
    view.heading = "Confirm parallel editing";
    view.lines.push_back(
        {fmt::format("{}. Assigning {} to {} in parallel lets both submit competing edits. A "
                     "different second edit to the same part stops as a conflict; an identical "
                     "one closes with a receipt. The overlap is recorded on both assignments and "
                     "grants no extra edit rights.",
                     overlaps_text(prompt->overlaps), joined(prompt->parts, same),
                     prompt->assignee),
         LineColour::warning});
    view.buttons = {request_button(AreaAction::confirm_parallel, "Confirm parallel assignment", busy),
                    request_button(AreaAction::cancel_parallel, "Cancel parallel assignment", busy)};
    return view;
  }
  view.heading = "Refused: already assigned";
  view.lines.push_back(error_line(
      fmt::format("{}. Nothing was recorded or written.", overlaps_text(overlap.parts))));
  AreaButton parallel = request_button(AreaAction::assign_in_parallel, "Assign in parallel\u2026", busy);
  // Without a pending prompt there is no assignment to send again, so the button stays disabled
  // even when no request runs. Its hover text is empty in that case.
  parallel.enabled = parallel.enabled && prompt.has_value();
  view.buttons = {std::move(parallel), request_button(AreaAction::dismiss, "Dismiss", busy)};
  return view;
}

using internal::record_item;

void draw_line(const ReviewAreaContext& ctx, const AreaLine& line) {
  internal::area_text(line.text, line_colour(line.colour, ctx.palette), ctx.registry);
}

void draw_heading(const ReviewAreaContext& ctx, std::string_view heading) {
  internal::area_heading(heading, ctx.palette, ctx.registry);
}

// A framed section recorded under its title.
void section(const ReviewAreaContext& ctx, std::optional<std::string_view> shown_title,
             std::string_view label, const std::function<void()>& body) {
  ui::framed_section(shown_title, body);
  // The label is recorded even when no title is drawn, as for the recovery steps, so the section
  // can still be found in the registry.
  record_item(ctx.registry, std::string(label), ui::ControlKind::label);
}

void scroll_area(const char* id, const ui::Rect& region, float minimum,
                 const std::function<void()>& body) {
  internal::bottom_scroll_area(id, region, minimum, body);
}

// Draws the view's heading, lines, button row and the lines after it; the action of the button
// clicked, if any.
std::optional<AreaAction> draw_view(const ReviewAreaContext& ctx, const AreaView& view) {
  draw_heading(ctx, view.heading);
  for (const AreaLine& line : view.lines) draw_line(ctx, line);
  std::optional<AreaAction> clicked;
  bool first = true;
  for (const AreaButton& b : view.buttons) {
    // Called before each button except the first, not after each one: a SameLine after the last
    // button would pull the following line up into the row.
    if (!first) ImGui::SameLine();
    first = false;
    if (ui::labelled_button(b.caption, b.caption, b.caption, b.enabled, b.hover, ctx.registry)) {
      // Only remembered here. The callers apply it once they have drawn everything that reads the
      // state.
      clicked = b.action;
    }
  }
  for (const AreaLine& line : view.after) draw_line(ctx, line);
  return clicked;
}

void conflict_sections(const ReviewAreaContext& ctx, const errors::Conflict& conflict) {
  section(ctx, "Conflicting definitions", "Conflicting definitions",
          [&] { conflict_rows(conflict.conflicts); });
  section(ctx, std::nullopt, kRecoveryHeading, [] { recovery_steps(); });
}

void blocked_sections(const ReviewAreaContext& ctx, const BlockedView& blocked) {
  // The rows of all changes are gathered into one table, so a blocked result with several changed
  // parts still shows a single header.
  std::vector<TableRow> rows;
  for (const ChangeView& change : blocked.changes) {
    for (TableRow& row : changed_dimension_rows(change)) rows.push_back(std::move(row));
  }
  ui::review_table("Proposed dimensions (blocked)", kChangedDimensionsColumns, rows, &ctx.registry);
  draw_line(ctx, text_line(fmt::format("Affected assemblies: {}.", joined(blocked.parents, same))));
  // With no contributors the second table is left out instead of being shown empty.
  if (blocked.contributors.empty()) return;
  std::vector<TableRow> contributors;
  for (const auto& c : blocked.contributors) contributors.push_back(contributor_row(c));
  ui::review_table("Contributors by part", kContributorColumns, contributors, &ctx.registry);
}

// The error is a reference into the collaboration state, so it must not be read after the action
// at the end has run: dismissing clears the state's last error.
void refusal_body(const ReviewAreaContext& ctx, const ui::Rect& region, const CollabError& error) {
  const AreaView view = refusal_view(error, ctx.collab.parallel_prompt, ctx.collab.busy());
  const std::optional<AreaAction> clicked = draw_view(ctx, view);
  // Two things decide what follows: the view says whether there is a scroll area, and the error's
  // type says what goes into it. They have to agree. A further error kind with sections needs a
  // value in its view and a branch here, or the area opens empty.
  if (view.sections != RefusalSections::none) {
    scroll_area("refusal sections", region, kMinSectionsHeight, [&] {
      if (const auto* conflict = std::get_if<errors::Conflict>(&error)) {
        conflict_sections(ctx, *conflict);
      } else if (const auto* blocked = std::get_if<errors::Blocked>(&error)) {
        blocked_sections(ctx, blocked->view);
      }
    });
  }
  // Acted on last: the action may remove what was drawn above.
  if (clicked) apply_area_action(*clicked, ctx.collab, ctx.screen);
}

// Draws the sections in a fixed order. The returns and the candidate's definitions are left out
// when there are none, and the members table appears for a combined review only. The affected
// assemblies and the unchecked dimensions are drawn in each case, with a sentence of their own
// when the list is empty, so that "none" is stated and not merely missing.
void review_sections(const ReviewAreaContext& ctx, const ReviewView& review) {
  if (!review.returns.empty()) {
    section(ctx, "Assignments under review", "Assignments under review",
            [&] { return_headings(review); });
  }
  if (std::holds_alternative<review_kinds::Combined>(review.kind)) {
    ui::review_table("Members and what each contributed", kMemberColumns,
                     member_rows(review.action), &ctx.registry);
  }
  changed_dimensions_table(review, &ctx.registry);
  draw_line(ctx, text_line(affected_assemblies_text(review.affected_assemblies)));
  interfaces_table(kResultInterfacesTitle, review.result_interfaces, &ctx.registry);
  section(ctx, "Unchecked dimensions", "Unchecked dimensions", [&] {
    for (const AreaLine& line : unchecked_dimensions_lines(review)) draw_line(ctx, line);
  });
  if (review.candidate) definitions_table(kCandidateTableTitle, *review.candidate, &ctx.registry);
  review_limits_section();
  draw_line(ctx, {fmt::format("Library: {}", review.library), LineColour::muted});
}

void review_body(const ReviewAreaContext& ctx, const ui::Rect& region, const ReviewView& review) {
  // The heading and buttons are drawn outside the scroll area, so they do not scroll away with
  // long sections.
  const std::optional<AreaAction> clicked = draw_view(ctx, review_view(review, ctx.collab));
  scroll_area("review sections", region, kMinSectionsHeight,
              [&] { review_sections(ctx, review); });
  // Comes after the last use of review, which refers into the collaboration state: discarding
  // removes it, and so does going back to the returned files.
  if (clicked) apply_area_action(*clicked, ctx.collab, ctx.screen);
}

void recovery_body(const ReviewAreaContext& ctx, const UnwrittenWorkFile& unwritten) {
  const std::optional<AreaAction> clicked =
      draw_view(ctx, recovery_view(unwritten, ctx.collab.busy()));
  // Both buttons of this view end in dismiss_unwritten, which drops the record that unwritten
  // refers to, so nothing may read it after this call.
  if (clicked) apply_area_action(*clicked, ctx.collab, ctx.screen);
}

void start_body(const ReviewAreaContext& ctx, const ui::Rect& region) {
  draw_line(ctx, {start_view_text(), LineColour::muted});
  // Until a view is there and has a revision, the sentence above is the whole body. The check also
  // guards back(), which needs a list that is not empty.
  if (!ctx.collab.view || ctx.collab.view->revisions.empty()) return;
  // The list's last entry is taken as the head.
  const records::Revision& head = ctx.collab.view->revisions.back();
  scroll_area("start tree", region, kMinStartTreeHeight, [&] {
    definitions_table(head_tree_title(head.id), head.record.model, &ctx.registry);
    review_limits_section();
  });
}

}  // namespace

// The order of the checks is the order of precedence. A refusal comes first for each role and
// hides even a review on screen until it is gone. A role other than owner then gets the work file
// editor, whatever unwritten record, review or selection is still held. For the owner, the
// selection counts only when neither a record nor a review is there. The drawing code relies on
// these checks when it reads the matching optional without testing it again.
ReviewBody review_area_body(const CollabUi& collab, const ProjectScreenState& screen) {
  const bool owner = screen.role == ProjectRole::owner;
  if (collab.last_error) return ReviewBody::refusal;
  if (owner && collab.unwritten) return ReviewBody::recovery;
  if (owner && collab.review) return ReviewBody::review;
  if (!owner) return ReviewBody::work_file_editor;
  if (!screen.selected) return ReviewBody::start;
  // One case per key kind and no catch-all: a new kind does not compile until it is given a body
  // here.
  return std::visit(Overloaded{
                        [](const row_keys::Definition&) { return ReviewBody::assign_form; },
                        [](const row_keys::Task&) { return ReviewBody::task_details; },
                        [](const row_keys::Revision&) { return ReviewBody::restore_view; },
                        [](const row_keys::Combined&) { return ReviewBody::combined_form; },
                    },
                    *screen.selected);
}

ui::Rgba line_colour(LineColour colour, const ui::Palette& palette) {
  switch (colour) {
    case LineColour::text: return palette[ui::PaletteEntry::library_text];
    case LineColour::muted: return palette[ui::PaletteEntry::library_secondary_text];
    case LineColour::success: return palette[ui::PaletteEntry::library_success];
    case LineColour::warning: return palette[ui::PaletteEntry::library_attention];
    // Leaves the switch for the final return, so there is a colour on every path. With no default,
    // a compiler can warn when a new role has no case.
    case LineColour::error: break;
  }
  return palette[ui::PaletteEntry::library_error];
}

std::string overlaps_text(const std::vector<std::pair<std::string, std::string>>& overlaps) {
  std::string out;
  for (const auto& [component, assignee] : overlaps) {
    if (!out.empty()) out += "; ";
    out += fmt::format("{} is held by {}", component, assignee);
  }
  return out;
}

// The values are held in micrometres and shown in millimetres: a pin of 8000 reads "8" and a bore
// of 8500 reads "8.5". The last number is the gap that gap_text makes from the pin and the bore,
// in that order.
std::string clearance_failure_text(const ClearanceError& f) {
  return fmt::format(
      "Declared clearance failed: pin {} ({} mm) in plate {} ({} mm bore) needs at least {} mm "
      "diametral clearance; the result would have {} mm.",
      f.pin, ui::format_um_as_mm(f.pin_um), f.plate, ui::format_um_as_mm(f.bore_um),
      ui::format_um_as_mm(f.min_um), gap_text(f.pin_um, f.bore_um));
}

std::vector<std::string> stale_lines(const StaleView& stale) {
  std::vector<std::string> lines;
  // A head that could not be read counts as moved: the line is added and ends in "unknown".
  if (!stale.current_head || *stale.current_head != stale.reviewed_head) {
    lines.push_back(
        fmt::format("The head moved from {} to {}.", ui::short_id(stale.reviewed_head),
                    stale.current_head ? ui::short_id(*stale.current_head) : "unknown"));
  }
  for (const std::string& file : stale.changed_files) {
    lines.push_back(fmt::format("{} changed after review.", shown_path(file)));
  }
  // Reached when the head is the same and no file is listed. The refusal still needs a reason, so
  // the result is never empty.
  if (lines.empty()) {
    lines.emplace_back("The reviewer, the files or their membership no longer match the review.");
  }
  return lines;
}

// Picks the view by the error's kind. The kinds with advice, buttons or sections of their own have
// a case each, and the generic case at the end takes the rest. The texts are copied into the view,
// so it stays valid after the error is cleared. The busy flag reaches each button through
// request_button.
AreaView refusal_view(const CollabError& error, const std::optional<ParallelPrompt>& prompt,
                      bool busy) {
  const auto dismiss = [busy] { return request_button(AreaAction::dismiss, "Dismiss", busy); };
  return std::visit(
      Overloaded{
          [&](const errors::WrongAssignment&) {
            return AreaView{"Refused: not the selected assignment's return",
                            {error_line(collab_error_text(error)),
                             text_line("Nothing was reviewed and nothing changed.")},
                            {dismiss()},
                            {},
                            RefusalSections::none};
          },
          [&](const errors::Overlap& overlap) { return overlap_view(overlap, prompt, busy); },
          [&](const errors::Conflict&) {
            return AreaView{"Stopped: divergent edits",
                            {error_line("Nothing changed. The store is unchanged and the returned "
                                        "file is untouched, so both versions are kept.")},
                            {dismiss()},
                            {},
                            RefusalSections::conflict};
          },
          [&](const errors::Blocked& blocked) {
            const BlockedView& b = blocked.view;
            // A failed clearance is spelled out with both parts and their sizes; another failed
            // check shows the reason it came with.
            return AreaView{
                "Blocked: the result fails validation",
                {error_line(b.clearance ? clearance_failure_text(*b.clearance) : b.reason),
                 text_line("Nothing changed. Return a revised file, or review the pin and the "
                           "bores together in a combined review.")},
                {dismiss()},
                {},
                RefusalSections::blocked};
          },
          [&](const errors::StaleTicket& stale) {
            // Offers "Review again" in place of "Dismiss". The lines start with what moved, one
            // line for each cause, and end with what to do next.
            AreaView view{"Not approved: the review is out of date", {}, {}, {}, RefusalSections::none};
            for (std::string& line : stale_lines(stale.view)) view.lines.push_back(error_line(std::move(line)));
            view.lines.push_back(text_line("Nothing changed. Review again, then approve the new review."));
            view.buttons = {request_button(AreaAction::review_again, "Review again", busy)};
            return view;
          },
          [&](const auto&) {
            // Chosen for a kind without a case above, since an exact match wins over the generic
            // one. A new error kind therefore compiles without a change here and shows this plain
            // refusal with no sections.
            return AreaView{"Refused",
                            {error_line(collab_error_text(error)), text_line("Nothing changed.")},
                            {dismiss()},
                            {},
                            RefusalSections::none};
          },
      },
      error);
}

// Reports an assignment that is half done: it is recorded, but its file is missing. The lines
// therefore say what stands before they say how to recover. Both buttons remove the notice;
// opening the task also selects it, which is where the file can be issued again.
AreaView recovery_view(const UnwrittenWorkFile& unwritten, bool busy) {
  return AreaView{
      "Recorded, but the work file was not written",
      {error_line(fmt::format("Assignment {} for {} is recorded in the project. Its work file was "
                              "not written to {}: {}",
                              unwritten.assignment, unwritten.assignee,
                              shown_path(unwritten.path), unwritten.error)),
       text_line("Recovery: open the task and re-issue its work file to a new path. Nothing else "
                 "is needed; no file was removed or replaced.")},
      {request_button(AreaAction::open_task, "Open the task", busy),
       request_button(AreaAction::dismiss_recovery, "Dismiss", busy)},
      {},
      RefusalSections::none};
}

AreaView review_view(const ReviewView& review, const CollabUi& collab) {
  AreaView view;
  view.heading = std::visit(
      Overloaded{
          [](const review_kinds::Single&) { return std::string("Review of one return"); },
          [&](const review_kinds::Combined&) {
            return fmt::format("Combined review of {} returns", review.files.size());
          },
          [](const review_kinds::Restore& r) {
            return fmt::format("Restore review of revision {}", ui::short_id(r.revision));
          },
      },
      review.kind);
  view.lines.push_back(
      {fmt::format("Against head {} \u00b7 reviewer {} \u00b7 approval {}",
                   ui::short_id(review.head), review.reviewer, ui::short_id(review.ticket)),
       LineColour::muted});
  // Asked once, so that the button's state and its hover text come from the same answer; no value
  // means approval may go ahead. Approve follows this answer alone, while the other buttons follow
  // busy.
  const std::optional<std::string> refusal = collab.approve_refusal();
  view.buttons.push_back(
      {AreaAction::approve, "Approve this review", !refusal.has_value(), refusal.value_or("")});
  const bool busy = collab.busy();
  view.buttons.push_back(request_button(AreaAction::discard_review, "Discard review", busy));
  // Limited to combined reviews because the action selects the combined list again, which the
  // other kinds do not come from.
  if (std::holds_alternative<review_kinds::Combined>(review.kind)) {
    view.buttons.push_back(
        request_button(AreaAction::change_returned_files, "Change the returned files", busy));
  }
  if (review.already_current) {
    view.after.push_back({"This result is already current. Approving closes the task with a "
                          "receipt and records no new revision.",
                          LineColour::warning});
  }
  return view;
}

std::string affected_assemblies_text(const std::vector<std::string>& assemblies) {
  if (assemblies.empty()) return "Affected assemblies: none.";
  return fmt::format("Affected assemblies: {}.", joined(assemblies, same));
}

std::vector<AreaLine> unchecked_dimensions_lines(const ReviewView& review) {
  // The section's frame is drawn in either case, so an empty list gets a sentence that says what
  // it means.
  if (review.unchecked.empty()) {
    return {text_line("None: every changed dimension has a declared clearance check.")};
  }
  return {text_line(std::string(kUncheckedChangesHeading)),
          {joined(review.unchecked, same), LineColour::warning}};
}

std::string start_view_text() {
  // The upper limit is read from the workflow's constant, so the sentence follows when the limit
  // changes.
  return fmt::format(
      "Select a definition to explain and assign it, a task to inspect or review a return, or a "
      "revision in History. Combined review takes 2 to {} returned files.",
      workflow::kMaxCombinedReturns);
}

std::optional<std::string> working_line_text(const CollabUi& collab,
                                             std::chrono::steady_clock::time_point now) {
  const auto& pending = collab.pending();
  if (!pending) return std::nullopt;
  // If the clock was read before the request was sent, the difference is negative; the clamp then
  // shows 0.0 s. A difference of 2.34 seconds reads "2.3 s".
  const double seconds =
      std::max(0.0, std::chrono::duration<double>(now - pending->sent).count());
  return fmt::format("Working: {} \u00b7 {:.1f} s", collab_request_name(pending->request), seconds);
}

std::optional<ui::TextLayout> status_line_layout(const CollabUi& collab, const ui::Palette& palette,
                                                 float width) {
  if (!collab.status) return std::nullopt;
  return ui::elided_text_job(
      *collab.status,
      line_colour(collab.status_ok ? LineColour::success : LineColour::error, palette), width);
}

// The one place where a click changes state. The results of the sending calls are dropped, because
// the area is redrawn from the collaboration state and shows there what came of them. There is no
// default, so a compiler can warn about an action without a case.
void apply_area_action(AreaAction action, CollabUi& collab, ProjectScreenState& screen) {
  switch (action) {
    case AreaAction::dismiss: collab.clear_last_error(); return;
    case AreaAction::assign_in_parallel:
      // Sends nothing: the flag only turns the next overlap view into the confirmation. The test
      // is needed because the flag lives in the prompt, which may be absent.
      if (collab.parallel_prompt) collab.parallel_prompt->confirmed = true;
      return;
    case AreaAction::confirm_parallel: (void)collab.confirm_parallel_assign(); return;
    case AreaAction::cancel_parallel: collab.cancel_parallel_prompt(); return;
    case AreaAction::review_again: (void)collab.review_again(); return;
    case AreaAction::open_task:
      if (collab.unwritten) {
        screen.set_tab(ProjectTab::tasks);
        screen.selected = row_keys::Task{collab.unwritten->assignment};
        // Last, because the selection above takes the assignment's id from the record that this
        // call removes.
        collab.dismiss_unwritten();
      }
      return;
    case AreaAction::dismiss_recovery: collab.dismiss_unwritten(); return;
    case AreaAction::approve: (void)collab.approve_review(); return;
    case AreaAction::discard_review: collab.discard_review(); return;
    case AreaAction::change_returned_files:
      // Needed before the selection can show: a review on screen takes precedence over a selected
      // item, so the combined form would stay hidden behind it.
      collab.discard_review();
      screen.selected = row_keys::Combined{};
      return;
  }
}

// Draws the area from top to bottom. The status and working lines take up room only when they
// exist, so the body moves up without them. Exactly one body is drawn: those that do not depend on
// the selected item return from the switch, and the others are reached after it.
void project_review_screen(const ReviewAreaContext& ctx, const ui::Rect& region) {
  // 1. Title, 2. status line, 3. working line, 4. the gap.
  draw_line(ctx, {std::string(kReviewAreaTitle), LineColour::muted});
  if (const auto status =
          status_line_layout(ctx.collab, ctx.palette, ImGui::GetContentRegionAvail().x)) {
    // ImGui treats a closed group as one item, so the single registry entry below stands for the
    // whole status and not for its last row.
    ImGui::BeginGroup();
    ui::draw_text_layout(*status);
    ImGui::EndGroup();
    std::string shown;
    // Built from the laid-out rows and not from the status itself, so the registry holds the text
    // as it is shown, with a line break between rows.
    for (const std::string& row : status->rows) shown += (shown.empty() ? "" : "\n") + row;
    record_item(ctx.registry, std::move(shown), ui::ControlKind::label);
  }
  if (const auto working = working_line_text(ctx.collab, ctx.now)) {
    draw_line(ctx, {*working, LineColour::warning});
  }
  ImGui::Dummy(ImVec2(0, 4));

  // 5. One body.
  switch (review_area_body(ctx.collab, ctx.screen)) {
    // The optionals in these cases are read without a test because review_area_body has just found
    // them set, and nothing in between changes the state.
    case ReviewBody::refusal: refusal_body(ctx, region, *ctx.collab.last_error); return;
    case ReviewBody::recovery: recovery_body(ctx, *ctx.collab.unwritten); return;
    case ReviewBody::review: review_body(ctx, region, *ctx.collab.review); return;
    case ReviewBody::start: start_body(ctx, region); return;
    case ReviewBody::work_file_editor: {
      WorkFileEditorContext editor{ctx.collab, ctx.screen, ctx.registry, ctx.palette};
      work_file_editor(editor, region.y1);
      return;
    }
    // The four bodies that belong to a selected item leave the switch here and are drawn by the
    // visit below.
    default: break;
  }
  const OwnerBodyContext owner{ctx.collab, ctx.screen, ctx.registry, ctx.palette, region};
  // The key is copied: a body's action may select another item.
  const ProjectListKey key = *ctx.screen.selected;
  // Repeats the choice made in review_area_body, this time with the id each body needs. The two
  // must stay in step, and a new key kind does not compile until both have a case for it.
  std::visit(Overloaded{
                 [&](const row_keys::Definition& d) { assign_form(owner, d.id); },
                 [&](const row_keys::Task& t) { assignment_details(owner, t.id); },
                 [&](const row_keys::Revision& r) { revision_restore_view(owner, r.id); },
                 [&](const row_keys::Combined&) { combined_review_form(owner); },
             },
             key);
}

}  // namespace hv::collaboration
