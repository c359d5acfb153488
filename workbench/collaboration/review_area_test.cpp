/*
 * Checks which body the review area shows, the exact wording of each refusal and review, and what
 * its buttons do to the collaboration state. Some tests call the functions that pick a body or
 * build its text directly. Others put state into a CollabUi over a scripted service, draw frames
 * through Area, and read back labels, controls and the request that was sent. Drawing is not
 * passive: a frame carries the panel's selection into the UI state and can drop a refusal that
 * belongs to an earlier selection, so tests set state, draw, and only then assert. One test runs a
 * real project in a scratch folder, and the last two check the drawn result in both themes.
 */
#include "workbench/collaboration/review_area.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/channel.hpp"
#include "platform/check.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/testing/area_testing.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::collaboration {
namespace {

using namespace std::chrono_literals;
using records::Shape;

// Views shorten long ids to twelve characters, so this head appears as 0123456789ab in the
// expected texts and kOther as fedcba987654. The two prefixes differ, which lets a label show
// which id it was built from.
const std::string kHead = internal::kTestHead;
const std::string kOther = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
// The recovery message prints this id whole, while the table of combined members cuts it to
// 4f1c2a9b0d3e.
const std::string kAssignment = "4f1c2a9b0d3e4f5a6b7c8d9e0f1a2b3c";

using internal::Area;
using internal::Scripted;
using internal::settle;

ReviewView single_review() {
  ReviewView view;
  // The assignment id and path here recur in view.files and in the selection below. Keep them in
  // step: approval depends on the UI's selection matching the review's.
  view.returns = {{kAssignment, "agent-1", {"pin"}, {"pin"}, "/w/ret.json"}};
  view.files = {"/w/ret.json"};
  view.head = kHead;
  view.reviewer = "owner";
  // The ticket is what the review's head line prints as "approval fedcba987654".
  view.ticket = kOther;
  // Lengths are whole micrometres and are shown in millimetres. The three shapes give the three
  // value columns of the changes table, so 8000, 8000 and 8200 read "8 mm | 8 mm | 8.2 mm"; the
  // equal length of 20000 gives no row in the texts expected here.
  view.changes = {{"pin", Shape::Pin{8000, 20000}, Shape::Pin{8000, 20000}, Shape::Pin{8200, 20000}}};
  // A pin of 8200 in a bore of 8400 leaves 200, shown as 0.2 mm, against a declared minimum of
  // 100, shown as 0.1 mm. The row therefore reads "pass".
  view.result_interfaces = {{{"pin", "plate", 100}, 8200, 8400}};
  view.library = "no library parts are used";
  view.kind = review_kinds::Single{};
  view.selection = selections::Return{kAssignment, "/w/ret.json"};
  return view;
}

ReviewView combined_review() {
  // Starts from the single review, so the head, ticket, change and interface rows stay the same
  // and only the parts that make it combined are replaced.
  ReviewView view = single_review();
  view.returns.push_back({"a-2", "agent-2", {"plate"}, {"plate"}, "/w/ret2.json"});
  view.files = {"/w/ret.json", "/w/ret2.json"};
  view.kind = review_kinds::Combined{};
  // Copies view.files, so the files have to be assigned first; otherwise the selection would name
  // only the single return.
  view.selection = selections::Combined{view.files};
  records::Contribution c;
  c.assignment.id = kAssignment;
  c.assignment.assignee = "agent-1";
  c.proposal = kOther;
  c.changed_parts = {"pin"};
  // One contribution is enough for the member table to show one row, though the heading counts
  // two, because the heading goes by the returns.
  view.action = records::Action::MergeSet{{c}};
  return view;
}

TEST(ReviewArea, BodyTable) {
  struct Row {
    const char* name;
    std::function<void(CollabUi&, ProjectScreenState&)> set;
    ReviewBody want;
  };
  // Fills all four sources of a body at once: refusal, unwritten work file, review and selection.
  // A row that then removes the top one shows which comes next, so the rows together fix the order
  // of precedence.
  const auto everything = [](CollabUi& c, ProjectScreenState& s) {
    c.last_error = errors::Ticket{};
    c.unwritten = UnwrittenWorkFile{kAssignment, "agent-1", "/w/a.json", "would block"};
    c.review = single_review();
    s.selected = row_keys::Task{kAssignment};
  };
  const Row rows[] = {
      {"a refusal wins over everything", everything, ReviewBody::refusal},
      {"a refusal for the contributor",
       [&](CollabUi& c, ProjectScreenState& s) {
         everything(c, s);
         s.role = ProjectRole::work_file;
       },
       ReviewBody::refusal},
      {"recovery before the review",
       [&](CollabUi& c, ProjectScreenState& s) {
         everything(c, s);
         c.last_error.reset();
       },
       ReviewBody::recovery},
      {"the review before the selection",
       [](CollabUi& c, ProjectScreenState& s) {
         // The review is for a returned file while the selection is a definition. The choice of
         // body does not compare them; a present review simply comes before the selection.
         c.review = single_review();
         s.selected = row_keys::Definition{"pin"};
       },
       ReviewBody::review},
      {"a contributor with a review and a record sees the editor",
       [&](CollabUi& c, ProjectScreenState& s) {
         everything(c, s);
         // With the refusal gone, the work_file role leads straight to the editor, although an
         // unwritten file, a review and a selected task are all still set. Only a refusal outranks
         // the role.
         c.last_error.reset();
         s.role = ProjectRole::work_file;
       },
       ReviewBody::work_file_editor},
      {"nothing selected", [](CollabUi&, ProjectScreenState&) {}, ReviewBody::start},
      {"a definition",
       [](CollabUi&, ProjectScreenState& s) { s.selected = row_keys::Definition{"pin"}; },
       ReviewBody::assign_form},
      {"a task",
       [](CollabUi&, ProjectScreenState& s) { s.selected = row_keys::Task{kAssignment}; },
       ReviewBody::task_details},
      {"a revision",
       [](CollabUi&, ProjectScreenState& s) { s.selected = row_keys::Revision{kHead}; },
       ReviewBody::restore_view},
      {"the combined list",
       [](CollabUi&, ProjectScreenState& s) { s.selected = row_keys::Combined{}; },
       ReviewBody::combined_form},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets fresh state, so the row with an empty setter really tests the defaults.
    Scripted s;
    ProjectScreenState screen;
    row.set(s.ui, screen);
    EXPECT_EQ(review_area_body(s.ui, screen), row.want);
  }
}

TEST(ReviewArea, StartViewShowsTheHeadTree) {
  Scripted s;
  Area a(s.ui);
  a.frames(2);
  const std::vector<std::string> want = {
      std::string(kReviewAreaTitle),
      "Select a definition to explain and assign it, a task to inspect or review a return, or a "
      "revision in History. Combined review takes 2 to 32 returned files.",
      "Project tree at head 0123456789ab",
      "hinge | assembly | 2 child references",
      "  plate | drilled plate | width 40 mm, height 20 mm, depth 5 mm, bore 8.4 mm",
      "  pin | pin | diameter 8 mm, length 20 mm"};
  // Compares the whole list, so an extra label or a changed order fails too. The two leading
  // spaces mark plate and pin as children of hinge.
  EXPECT_EQ(a.labels(), want);

  // Without a loaded project only the sentence.
  s.ui.view.reset();
  a.frames(1);
  EXPECT_EQ(a.labels(), std::vector<std::string>(want.begin(), want.begin() + 2));
}

TEST(ReviewArea, RefusalViews) {
  // Differs from the confirmed prompt below only in its flag. That flag alone turns the refusal
  // into the confirmation step, with another heading, a warning colour and other buttons.
  const ParallelPrompt waiting{"agent-3", {"pin", "plate"}, "/w/p.json",
                               {{"pin", "agent-1"}, {"plate", "agent-2"}}, false};
  ParallelPrompt confirmed = waiting;
  confirmed.confirmed = true;
  const errors::Overlap overlap{{{"pin", "agent-1"}, {"plate", "agent-2"}}};
  const errors::WrongAssignment wrong{kAssignment, "agent-1", "b-2", "agent-2"};
  // The reason is set in both cases, but it is shown only when there is no clearance failure. With
  // one, the sentence is built from the failure's numbers instead.
  const auto blocked = [](std::optional<ClearanceError> failure) {
    BlockedView b;
    b.reason = "the plate is too thin";
    b.clearance = std::move(failure);
    return errors::Blocked{b};
  };
  const auto E = LineColour::error;
  const auto T = LineColour::text;
  struct Row {
    const char* name;
    CollabError error;
    std::optional<ParallelPrompt> prompt;
    std::string heading;
    std::vector<AreaLine> lines;
    std::vector<std::pair<std::string, bool>> buttons;  // caption, enabled
    // Rows that leave this out still assert that no extra sections are drawn.
    RefusalSections sections = RefusalSections::none;
  };
  // In the clearance row, a bore of 8000 less a pin of 8200 gives -200, printed as -0.2 mm against
  // the needed 0.1 mm. In the stale rows, two equal heads and no files fall back to a general
  // sentence, a head that is not known prints "unknown", an id shorter than twelve characters
  // prints whole, and changed files keep the order given, b before a.
  const Row rows[] = {
      {"wrong assignment", wrong, std::nullopt, "Refused: not the selected assignment's return",
       {{collab_error_text(wrong), E}, {"Nothing was reviewed and nothing changed.", T}},
       {{"Dismiss", true}}},
      {"overlap without a pending assignment", overlap, std::nullopt, "Refused: already assigned",
       {{"pin is held by agent-1; plate is held by agent-2. Nothing was recorded or written.", E}},
       {{"Assign in parallel\u2026", false}, {"Dismiss", true}}},
      {"overlap with one", overlap, waiting, "Refused: already assigned",
       {{"pin is held by agent-1; plate is held by agent-2. Nothing was recorded or written.", E}},
       {{"Assign in parallel\u2026", true}, {"Dismiss", true}}},
      {"overlap confirmed", overlap, confirmed, "Confirm parallel editing",
       {{"pin is held by agent-1; plate is held by agent-2. Assigning pin, plate to agent-3 in "
         "parallel lets both submit competing edits. A different second edit to the same part "
         "stops as a conflict; an identical one closes with a receipt. The overlap is recorded "
         "on both assignments and grants no extra edit rights.",
         LineColour::warning}},
       {{"Confirm parallel assignment", true}, {"Cancel parallel assignment", true}}},
      {"conflict", errors::Conflict{{{"pin", "b", "h", "p"}}}, std::nullopt,
       "Stopped: divergent edits",
       {{"Nothing changed. The store is unchanged and the returned file is untouched, so both "
         "versions are kept.",
         E}},
       {{"Dismiss", true}},
       RefusalSections::conflict},
      {"blocked by a clearance", blocked(ClearanceError{"pin", "plate", 8200, 8000, 100}),
       std::nullopt, "Blocked: the result fails validation",
       {{"Declared clearance failed: pin pin (8.2 mm) in plate plate (8 mm bore) needs at least "
         "0.1 mm diametral clearance; the result would have -0.2 mm.",
         E},
        {"Nothing changed. Return a revised file, or review the pin and the bores together in a "
         "combined review.",
         T}},
       {{"Dismiss", true}},
       RefusalSections::blocked},
      {"blocked otherwise", blocked(std::nullopt), std::nullopt,
       "Blocked: the result fails validation",
       {{"the plate is too thin", E},
        {"Nothing changed. Return a revised file, or review the pin and the bores together in a "
         "combined review.",
         T}},
       {{"Dismiss", true}},
       RefusalSections::blocked},
      {"stale, nothing moved", errors::StaleTicket{{kHead, kHead, {}}}, std::nullopt,
       "Not approved: the review is out of date",
       {{"The reviewer, the files or their membership no longer match the review.", E},
        {"Nothing changed. Review again, then approve the new review.", T}},
       {{"Review again", true}}},
      {"stale, head unknown, two files", errors::StaleTicket{{kHead, std::nullopt, {"/w/b.json", "/w/a.json"}}},
       std::nullopt, "Not approved: the review is out of date",
       {{"The head moved from 0123456789ab to unknown.", E},
        {"/w/b.json changed after review.", E},
        {"/w/a.json changed after review.", E},
        {"Nothing changed. Review again, then approve the new review.", T}},
       {{"Review again", true}}},
      {"stale, head moved", errors::StaleTicket{{kHead, "short", {}}}, std::nullopt,
       "Not approved: the review is out of date",
       {{"The head moved from 0123456789ab to short.", E},
        {"Nothing changed. Review again, then approve the new review.", T}},
       {{"Review again", true}}},
      {"ticket", errors::Ticket{}, std::nullopt, "Refused",
       {{"Unknown, revoked, modified or already merged assignment.", E}, {"Nothing changed.", T}},
       {{"Dismiss", true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A running request must leave heading, lines and sections untouched and affect only the
    // buttons, so each row is checked in both states against the same texts.
    for (const bool busy : {false, true}) {
      SCOPED_TRACE(busy ? "busy" : "idle");
      const AreaView view = refusal_view(row.error, row.prompt, busy);
      EXPECT_EQ(view.heading, row.heading);
      EXPECT_EQ(view.lines, row.lines);
      EXPECT_EQ(view.sections, row.sections);
      // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
      // position.
      ASSERT_EQ(view.buttons.size(), row.buttons.size());
      for (std::size_t i = 0; i < row.buttons.size(); ++i) {
        EXPECT_EQ(view.buttons[i].caption, row.buttons[i].first);
        // Being busy can only take a button away. Parallel assignment without a pending prompt is
        // disabled even when idle, and then its hover text is empty: the hover explains the
        // running request and nothing else.
        EXPECT_EQ(view.buttons[i].enabled, row.buttons[i].second && !busy);
        EXPECT_EQ(view.buttons[i].hover, busy ? std::string(kRequestRunning) : "");
      }
    }
  }
}

TEST(ReviewArea, BlockedSections) {
  Scripted s;
  BlockedView b;
  b.clearance = ClearanceError{"pin", "plate", 8200, 8000, 100};
  b.changes = {{"pin", Shape::Pin{8000, 20000}, Shape::Pin{8000, 20000}, Shape::Pin{8200, 20000}}};
  s.ui.last_error = errors::Blocked{b};
  Area a(s.ui);
  a.frames(2);
  EXPECT_TRUE(a.shows("Proposed dimensions (blocked)"));
  EXPECT_TRUE(a.shows("pin | diameter | 8 mm | 8 mm | 8.2 mm"));
  EXPECT_TRUE(a.shows("Affected assemblies: ."));
  // With no contributors the table's heading is left out altogether, instead of standing above an
  // empty table.
  EXPECT_FALSE(a.shows("Contributors by part"));

  // Edits the stored refusal in place. std::get throws if the error is of another kind, so this
  // has to come before the conflict replaces it below.
  std::get<errors::Blocked>(*s.ui.last_error).view.parents = {"hinge", "root"};
  std::get<errors::Blocked>(*s.ui.last_error).view.contributors = {{"pin", "agent-1"}};
  a.frames(1);
  EXPECT_TRUE(a.shows("Affected assemblies: hinge, root."));
  EXPECT_TRUE(a.shows("Contributors by part"));
  EXPECT_TRUE(a.shows("pin | agent-1"));

  // The conflict's sections.
  s.ui.last_error = errors::Conflict{{{"pin", "b", "h", "p"}}};
  a.frames(1);
  EXPECT_TRUE(a.shows("Conflicting definitions"));
  EXPECT_TRUE(a.shows("Recovery"));
  const auto sections = a.control("Conflicting definitions");
  const auto dismiss = a.control("Dismiss");
  // Both lookups are optional and are dereferenced next, so a missing control must end the test
  // here.
  ASSERT_TRUE(sections && dismiss);
  // The y axis grows downwards, so this says that the sections start below the bottom edge of the
  // button row: the answer to a refusal stays above its details.
  EXPECT_GT(sections->rect.y0, dismiss->rect.y1);
}

TEST(ReviewArea, RefusalButtons) {
  Scripted s;
  Area a(s.ui);
  const errors::Overlap overlap{{{"pin", "agent-1"}}};
  s.ui.last_error = overlap;
  // Reuses the refusal's own parts, so prompt and refusal describe the same overlap, as the view
  // expects when it offers a parallel assignment.
  s.ui.parallel_prompt = ParallelPrompt{"agent-2", {"pin"}, "/w/p.json", overlap.parts, false};
  a.frames(2);
  // The first click sends nothing to the service. It sets the prompt's flag, and the same refusal
  // is then drawn as a confirmation.
  a.click("Assign in parallel\u2026");
  ASSERT_TRUE(s.ui.parallel_prompt.has_value());
  EXPECT_TRUE(s.ui.parallel_prompt->confirmed);
  EXPECT_TRUE(a.shows("Confirm parallel editing"));

  // Confirming sends the assignment again, in parallel; its working line names it.
  a.click("Confirm parallel assignment");
  const auto sent = s.sent();
  ASSERT_TRUE(sent.has_value());
  // The last field marks the assignment as parallel; the other fields come unchanged from the
  // prompt.
  EXPECT_EQ(*sent, CollabRequest(requests::Assign{"agent-2", {"pin"}, "/w/p.json", true}));
  // The area takes its time from this clock, so fixing it relative to the moment of sending makes
  // the elapsed time exact and independent of the machine's speed.
  a.clock = s.ui.pending()->sent + 300ms;
  a.frames(1);
  EXPECT_TRUE(a.shows("Working: assign in parallel \u00b7 0.3 s"));
  // 1250 ms gives 1.2 s, not 1.3 s.
  EXPECT_EQ(working_line_text(s.ui, s.ui.pending()->sent + 1250ms),
            "Working: assign in parallel \u00b7 1.2 s");
  // Sending clears neither the refusal nor the prompt, so the confirmation is still drawn while
  // the request runs, with its buttons disabled.
  EXPECT_FALSE(a.control("Cancel parallel assignment")->enabled);
  EXPECT_EQ(a.control("Cancel parallel assignment")->hover_text, kRequestRunning);
}

TEST(ReviewArea, CancelAndDismiss) {
  Scripted s;
  Area a(s.ui);
  // With no request pending there is no working line at all, whatever the time passed in.
  EXPECT_EQ(working_line_text(s.ui, std::chrono::steady_clock::now()), std::nullopt);
  const errors::Overlap overlap{{{"pin", "agent-1"}}};
  s.ui.last_error = overlap;
  s.ui.parallel_prompt = ParallelPrompt{"agent-2", {"pin"}, "/w/p.json", overlap.parts, true};
  a.frames(2);
  // Cancelling removes the pending assignment and the refusal; Dismiss only the refusal.
  a.click("Cancel parallel assignment");
  EXPECT_FALSE(s.ui.parallel_prompt.has_value());
  EXPECT_FALSE(s.ui.last_error.has_value());
  EXPECT_TRUE(a.shows(start_view_text()));

  s.ui.last_error = errors::Ticket{};
  // An empty prompt is enough, since only its presence is checked after Dismiss.
  s.ui.parallel_prompt = ParallelPrompt{};
  a.frames(1);
  a.click("Dismiss");
  EXPECT_FALSE(s.ui.last_error.has_value());
  EXPECT_TRUE(s.ui.parallel_prompt.has_value());

  // Another selection removes the refusal and shows the body of what is selected.
  s.ui.last_error = errors::Ticket{};
  // The refusal has to be drawn once under the old selection. The next frame can then see that the
  // selection changed and remove it.
  a.frames(1);
  EXPECT_TRUE(a.shows("Refused"));
  a.screen.selected = row_keys::Revision{kHead};
  a.frames(1);
  EXPECT_FALSE(s.ui.last_error.has_value());
  EXPECT_FALSE(a.shows("Refused"));
  EXPECT_EQ(review_area_body(s.ui, a.screen), ReviewBody::restore_view);
}

TEST(ReviewArea, ReviewAgainAfterAStaleApproval) {
  Scripted s;
  Area a(s.ui);
  a.screen.selected = row_keys::Task{kAssignment};
  // The surrounding blanks are deliberate: the request expected at the end carries the bare path,
  // so the panel's text must be trimmed on the way to the selection.
  a.screen.returned_file_path = " /w/ret.json ";
  // This frame turns the panel's fields into s.ui.selection, which start_review is given on the
  // next line.
  a.frames(1);
  ASSERT_TRUE(s.ui.start_review(s.ui.selection));
  // Reading the sent request also takes it out, so the one compared at the end can only come from
  // the "Review again" button.
  ASSERT_TRUE(s.sent().has_value());
  // The reply has to be in the channel before the polling loop below, which runs until the UI is
  // no longer busy and would otherwise never end.
  ASSERT_TRUE(s.replies.sender.send(
      std::unexpected(CollabError(errors::StaleTicket{{kHead, kHead, {"/w/ret.json"}}}))));
  while (s.ui.busy()) s.ui.poll();
  a.frames(2);
  EXPECT_TRUE(a.shows("/w/ret.json changed after review."));
  a.click("Review again");
  EXPECT_EQ(s.sent(), CollabRequest(requests::Review{kAssignment, "/w/ret.json"}));
}

TEST(ReviewArea, Recovery) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "Open the task" : "Dismiss");
    Scripted s;
    Area a(s.ui);
    // Begins on a definition, so opening the task must move the selection, while Dismiss must
    // leave it and the tab as they were.
    a.screen.selected = row_keys::Definition{"pin"};
    s.ui.unwritten = UnwrittenWorkFile{kAssignment, "agent-1", "/w/a.json", "would block"};
    a.frames(2);
    EXPECT_TRUE(a.shows("Recorded, but the work file was not written"));
    EXPECT_TRUE(a.shows("Assignment 4f1c2a9b0d3e4f5a6b7c8d9e0f1a2b3c for agent-1 is recorded in "
                        "the project. Its work file was not written to /w/a.json: would block"));
    a.click(open ? "Open the task" : "Dismiss");
    EXPECT_FALSE(s.ui.unwritten.has_value());
    EXPECT_EQ(a.screen.tab, open ? ProjectTab::tasks : ProjectTab::tree);
    EXPECT_EQ(a.screen.selected, open ? ProjectListKey(row_keys::Task{kAssignment})
                                      : ProjectListKey(row_keys::Definition{"pin"}));
    if (open) {
      // The path is empty because no returned file has been named for this task yet; only the
      // assignment id is known from the record.
      EXPECT_EQ(s.ui.selection, ReviewSelection(selections::Return{kAssignment, ""}));
    }
  }
  // While a request runs neither button works.
  Scripted s;
  Area a(s.ui);
  s.ui.unwritten = UnwrittenWorkFile{kAssignment, "agent-1", "/w/a.json", "would block"};
  s.make_busy();
  a.frames(2);
  // A click on a disabled button must do nothing, so the record that this button would clear has
  // to be still there.
  a.click("Open the task");
  EXPECT_TRUE(s.ui.unwritten.has_value());
  EXPECT_FALSE(a.control("Dismiss")->enabled);
}

TEST(ReviewArea, ReviewViewHeads) {
  ReviewView restore = single_review();
  // A restore names a revision instead of returned files, so it has no returns to count in its
  // heading.
  restore.returns.clear();
  restore.kind = review_kinds::Restore{kOther};
  restore.selection = selections::Restore{kOther};
  ReviewView short_restore = restore;
  short_restore.kind = review_kinds::Restore{"r-12"};
  struct Row {
    const char* name;
    ReviewView review;
    std::string heading;
    bool change_files;
  };
  const Row rows[] = {
      {"single", single_review(), "Review of one return", false},
      {"combined", combined_review(), "Combined review of 2 returns", true},
      {"restore", restore, "Restore review of revision fedcba987654", false},
      {"restore of a short id", short_restore, "Restore review of revision r-12", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scripted s;
    // Approval is enabled only while the UI's selection equals the review's. Without this line the
    // check that all buttons are enabled would fail.
    s.ui.selection = row.review.selection;
    s.ui.review = row.review;
    const AreaView view = review_view(row.review, s.ui);
    EXPECT_EQ(view.heading, row.heading);
    EXPECT_EQ(view.lines, (std::vector<AreaLine>{
                              {"Against head 0123456789ab \u00b7 reviewer owner \u00b7 approval "
                               "fedcba987654",
                               LineColour::muted}}));
    std::vector<std::string> captions;
    for (const AreaButton& b : view.buttons) {
      captions.push_back(b.caption);
      EXPECT_TRUE(b.enabled) << b.caption;
    }
    std::vector<std::string> want = {"Approve this review", "Discard review"};
    if (row.change_files) want.emplace_back("Change the returned files");
    // Compares the order as well as the captions. Only the combined review adds a third button,
    // because it alone has a list of files to go back to.
    EXPECT_EQ(captions, want);
    EXPECT_TRUE(view.after.empty());
  }

  // Approval is gated by the collaboration state; the other buttons by the running request.
  Scripted s;
  ReviewView current = single_review();
  current.already_current = true;
  s.ui.review = current;
  // Keeps the selection matching, so the running request is the only reason for which approval is
  // refused here. The case with the changed selection follows separately, without a request.
  s.ui.selection = current.selection;
  s.make_busy();
  const AreaView busy = review_view(current, s.ui);
  // Compares the whole button, so action, caption, enabled state and hover text are all fixed at
  // once.
  EXPECT_EQ(busy.buttons[0],
            (AreaButton{AreaAction::approve, "Approve this review", false, std::string(kRequestRunning)}));
  EXPECT_FALSE(busy.buttons[1].enabled);
  EXPECT_EQ(busy.after, (std::vector<AreaLine>{{"This result is already current. Approving "
                                                "closes the task with a receipt and records no "
                                                "new revision.",
                                                LineColour::warning}}));
  Scripted moved;
  moved.ui.review = current;
  moved.ui.selection = selections::Nothing{};
  EXPECT_EQ(review_view(current, moved.ui).buttons[0].hover, kSelectionChanged);
}

TEST(ReviewArea, ReviewSections) {
  ReviewView review = single_review();
  EXPECT_EQ(affected_assemblies_text({}), "Affected assemblies: none.");
  EXPECT_EQ(affected_assemblies_text({"hinge", "root"}), "Affected assemblies: hinge, root.");
  EXPECT_EQ(unchecked_dimensions_lines(review),
            (std::vector<AreaLine>{
                {"None: every changed dimension has a declared clearance check.", LineColour::text}}));
  // The names are joined in the order given, without sorting: plate stays before pin.
  review.unchecked = {"plate.width_um", "pin.length_um"};
  EXPECT_EQ(unchecked_dimensions_lines(review),
            (std::vector<AreaLine>{{"Changed dimensions with no declared check (unchecked)",
                                    LineColour::text},
                                   {"plate.width_um, pin.length_um", LineColour::warning}}));

  Scripted s;
  Area a(s.ui);
  s.ui.review = combined_review();
  s.ui.review->unchecked = {"plate.width_um"};
  // The candidate's pin is still 8 mm although the change list says 8.2 mm. The two tables are
  // filled from separate fields, which is why the expected labels below hold both values.
  s.ui.review->candidate = internal::pin_and_plate();
  s.ui.selection = s.ui.review->selection;
  a.screen.selected = row_keys::Combined{};
  // Lists the files in the reverse of the selection's order. The review still has to survive the
  // next frame, so the order of the typed lines must not count as a change.
  a.screen.combined_list = "/w/ret2.json\n/w/ret.json";
  a.frames(1);
  // The panel's list equals the review's selection, so the review stays.
  ASSERT_TRUE(s.ui.review.has_value());
  a.frames(1);
  // These labels must appear in this order, but others may stand between them, so the list names
  // one telling label for each section.
  const std::vector<std::string> order = {
      "Combined review of 2 returns",
      "Assignments under review",
      "Members and what each contributed",
      "agent-1 | 4f1c2a9b0d3e | pin | fedcba987654 | changes",
      std::string(kChangedDimensionsTitle),
      "pin | diameter | 8 mm | 8 mm | 8.2 mm",
      "Affected assemblies: none.",
      std::string(kResultInterfacesTitle),
      "pin | plate | 8.2 mm | 8.4 mm | 0.2 mm | min 0.1 mm | pass",
      "plate.width_um",
      "Unchecked dimensions",
      std::string(kCandidateTableTitle),
      "  pin | pin | diameter 8 mm, length 20 mm",
      "Library: no library parts are used",
  };
  const auto labels = a.labels();
  auto at = labels.begin();
  for (const std::string& want : order) {
    SCOPED_TRACE(want);
    // Searching from the last hit, not from the top, is what checks the order: a label that stands
    // too early is not found.
    at = std::find(at, labels.end(), want);
    EXPECT_NE(at, labels.end());
    // After a miss the search starts again from the top, so one missing label does not make all
    // the later ones fail as well.
    if (at == labels.end()) at = labels.begin();
  }

  // "Change the returned files" brings the combined form back with the list as typed.
  a.click("Change the returned files");
  EXPECT_FALSE(s.ui.review.has_value());
  EXPECT_EQ(a.screen.selected, ProjectListKey(row_keys::Combined{}));
  EXPECT_EQ(a.screen.combined_list, "/w/ret2.json\n/w/ret.json");
  EXPECT_EQ(review_area_body(s.ui, a.screen), ReviewBody::combined_form);

  // Discard keeps the selection.
  s.ui.review = single_review();
  a.screen.selected = row_keys::Task{kAssignment};
  a.screen.returned_file_path = "/w/ret.json";
  a.frames(1);
  // The frame above has taken over the new selection. Setting the review again afterwards makes
  // sure there is one to discard, whatever that frame did with the first.
  s.ui.review = single_review();
  a.frames(1);
  // Taken just before the click, so that the earlier change of selection cannot account for the
  // rise.
  const std::uint64_t generation = s.ui.generation;
  a.click("Discard review");
  EXPECT_FALSE(s.ui.review.has_value());
  EXPECT_GT(s.ui.generation, generation);
  EXPECT_EQ(a.screen.selected, ProjectListKey(row_keys::Task{kAssignment}));
}

TEST(ReviewArea, ApproveWhileARequestRuns) {
  Scripted s;
  Area a(s.ui);
  a.screen.selected = row_keys::Task{kAssignment};
  a.screen.returned_file_path = "/w/ret.json";
  // Draws once before the review is set, so that the selection already matches it and only the
  // running request can disable approval.
  a.frames(1);
  s.ui.review = single_review();
  s.make_busy();
  // Takes out the request that made the UI busy. The empty result at the end then proves that the
  // click on the disabled button sent nothing.
  ASSERT_TRUE(s.sent().has_value());
  a.frames(2);
  const auto approve = a.control("Approve this review");
  ASSERT_TRUE(approve.has_value());
  EXPECT_FALSE(approve->enabled);
  // Spelled out instead of using kRequestRunning, so a change to the shared wording is noticed
  // here.
  EXPECT_EQ(approve->hover_text, "Another project request is running.");
  a.click("Approve this review");
  EXPECT_EQ(s.sent(), std::nullopt);
}

TEST(ReviewArea, StatusLine) {
  Scripted s;
  const ui::Palette palette = ui::make_palette(false);
  Area a(s.ui);
  EXPECT_EQ(status_line_layout(s.ui, palette, 400), std::nullopt);
  // Three lines are one more than the layout keeps, so the second row has to end in an ellipsis.
  s.ui.status = "Load refused: first row of the reason\nsecond row\nthird row";
  s.ui.status_ok = false;
  {
    a.frames(2);
    const auto layout = status_line_layout(s.ui, palette, 400);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->rows.size(), 2u);
    EXPECT_EQ(layout->rows[0], "Load refused: first row of the reason");
    EXPECT_TRUE(layout->rows[1].ends_with("\u2026")) << layout->rows[1];
    EXPECT_EQ(layout->colour, palette[ui::PaletteEntry::library_error]);
    EXPECT_EQ(layout->font_size, 12);
    // Both rows are registered as one label joined by a line break, not as two.
    EXPECT_TRUE(a.shows(layout->rows[0] + "\n" + layout->rows[1]));
  }
  s.ui.status_ok = true;
  EXPECT_EQ(status_line_layout(s.ui, palette, 400)->colour,
            palette[ui::PaletteEntry::library_success]);
}

TEST(ReviewArea, EndToEnd) {
  internal::ScratchFolder t;
  auto started = CollabUi::start("owner", t.at("project"));
  ASSERT_TRUE(started.has_value()) << started.error();
  // Refers into the result above, which has to live as long as ui and the area built on it.
  CollabUi& ui = *started;
  internal::write_file(t.at("model.json"), internal::model_file_text(internal::pin_and_plate()));
  ASSERT_TRUE(ui.create_project(t.at("model.json")));
  settle(ui);
  ASSERT_TRUE(ui.view.has_value()) << ui.status.value_or("");
  Area a(ui);
  // Each frame follows a logic pass that takes the service's replies.
  a.before_frame = [&] { ui.poll(); };

  // The pin assigned to agent-1, its return edited, reviewed from the task.
  const auto assign = [&](std::string_view name) {
    EXPECT_TRUE(ui.assign_and_export("agent-1", {"pin"}, t.at(name)));
    // The export is answered by the service, so the reply has to be taken in before ui.written can
    // be read.
    settle(ui);
    EXPECT_TRUE(ui.written.has_value()) << ui.status.value_or("");
    // Falls back to an empty id. A fatal assertion is not possible in a lambda that returns a
    // value, so the failure is recorded above and the test goes on.
    return ui.written ? ui.written->packet.assignment.id : std::string();
  };
  const auto review = [&](const std::string& id, const std::string& path) {
    a.screen.selected = row_keys::Task{id};
    a.screen.returned_file_path = path;
    // The frame has to come between filling in the panel and starting the review, because it puts
    // the panel's fields into ui.selection.
    a.frames(1);
    EXPECT_TRUE(ui.start_review(ui.selection));
    settle(ui);
    a.frames(2);
  };
  const std::string first = assign("pin.json");
  // Plays the contributor's part: the exported work file is copied with one value changed, and the
  // copy serves as the return.
  internal::write_edited_copy(t.at("pin.json"), "\"diameter_um\": 8000", "\"diameter_um\": 8200",
                              t.at("ret.json"));
  review(first, t.at("ret.json"));
  ASSERT_TRUE(ui.review.has_value()) << ui.status.value_or("");
  EXPECT_TRUE(a.shows("Review of one return"));
  EXPECT_TRUE(a.shows("pin | diameter | 8 mm | 8 mm | 8.2 mm"));

  a.click("Approve this review");
  settle(ui);
  a.frames(1);
  ASSERT_TRUE(ui.view.has_value());
  // Creating the project made the first revision and the approved return the second.
  ASSERT_EQ(ui.view->revisions.size(), 2u) << ui.status.value_or("");
  const std::string head = ui.view->revisions.back().id;
  EXPECT_EQ(ui.status, fmt::format("Recorded: new revision {}.", head.substr(0, 12)));
  EXPECT_TRUE(ui.status_ok);
  EXPECT_EQ(project_history_rows(ui.view->revisions).size(), 2u);
  EXPECT_TRUE(a.shows(*ui.status));

  // A returned file changed after its review: the approval is refused as out of date.
  const std::string second = assign("pin2.json");
  // The search text is now 8200, not 8000, because this work file was exported after the first
  // return was merged.
  internal::write_edited_copy(t.at("pin2.json"), "\"diameter_um\": 8200", "\"diameter_um\": 8300",
                              t.at("ret2.json"));
  review(second, t.at("ret2.json"));
  ASSERT_TRUE(ui.review.has_value()) << ui.status.value_or("");
  // Builds a different return from the same export, 8250 in place of the 8300 that was reviewed.
  // It is written under another name and then renamed over the reviewed file, so the path never
  // holds a half-written file.
  internal::write_edited_copy(t.at("pin2.json"), "\"diameter_um\": 8200", "\"diameter_um\": 8250",
                              t.at("ret2.json.new"));
  std::filesystem::rename(t.at("ret2.json.new"), t.at("ret2.json"));
  a.click("Approve this review");
  settle(ui);
  a.frames(2);
  EXPECT_TRUE(a.shows("Not approved: the review is out of date"));
  EXPECT_TRUE(a.shows(fmt::format("{} changed after review.", t.at("ret2.json"))));
  // The refused approval must leave the history as it was, with no third revision.
  EXPECT_EQ(ui.view->revisions.size(), 2u);
}

TEST(ReviewArea, BlockedViewUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Scripted s;
    BlockedView b;
    b.clearance = ClearanceError{"pin", "plate", 8200, 8000, 100};
    b.changes = {
        {"pin", Shape::Pin{8000, 20000}, Shape::Pin{8000, 20000}, Shape::Pin{8200, 20000}}};
    b.reason = "the declared clearance of pin in plate is not met";
    b.parents = {"hinge"};
    s.ui.last_error = errors::Blocked{b};
    s.ui.status = "Review refused: " + collab_error_text(*s.ui.last_error);
    s.ui.status_ok = false;
    ProjectScreenState screen;
    // Filled while the window is drawn, so the labels can be looked up afterwards by their text to
    // find where they are in the image.
    ui::AccessibilityRegistry registry;
    const ui::Palette palette = ui::make_palette(dark);
    const auto image =
        internal::shoot_area("blocked review", 800, 420, s.ui, screen, registry, palette);
    ASSERT_TRUE(image.has_value()) << image.error();
    // Looks for the sentence made from the clearance numbers. The reason set above is not the text
    // shown when a clearance failure is present.
    const auto reason = registry.find(clearance_failure_text(*b.clearance));
    ASSERT_TRUE(reason.has_value());
    // Asks for at least one pixel of this theme's error colour within the sentence's rectangle. It
    // names the cause directly if the colour is lost, where the image comparison below would only
    // report a difference.
    EXPECT_GT(
        internal::pixels_of_colour(*image, reason->rect, palette[ui::PaletteEntry::library_error]),
        0);
    // Each theme has its own stored image, since the palette changes the whole picture.
    const std::string name = ui::testing::themed_golden("review_area_blocked", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

TEST(ScreenContrast, BlockedReviewInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Scripted s;
    BlockedView b;
    b.clearance = ClearanceError{"pin", "plate", 8200, 8000, 100};
    b.changes = {{"pin", Shape::Pin{8000, 20000}, Shape::Pin{8000, 20000}, Shape::Pin{8200, 20000}}};
    b.reason = "the declared clearance of pin in plate is not met";
    b.parents = {"hinge"};
    s.ui.last_error = errors::Blocked{b};
    s.ui.status = "Review refused: " + collab_error_text(*s.ui.last_error);
    s.ui.status_ok = false;
    ProjectScreenState screen;
    const auto low = internal::low_contrast_area_texts("blocked review", 800, 420, s.ui, screen,
                                                       ui::make_palette(dark));
    // Separates a window that could not be drawn from one that was drawn and had nothing to
    // report.
    ASSERT_TRUE(low.has_value()) << low.error();
    // Compares with an empty list instead of testing for emptiness, so a failure prints the texts
    // that are hard to read.
    EXPECT_EQ(*low, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace hv::collaboration
