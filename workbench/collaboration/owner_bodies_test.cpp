/*
 * Draws the owner's bodies inside the review area and checks the texts, the controls and the
 * requests that clicks produce. Two set-ups are used: `Scripted` holds a collaboration state whose
 * requests are read back and answered by the test, while `Owner` runs the service on a scratch
 * project, so that replies, files and reloads take part. With both, an `Area` draws the frames: a
 * test sets `screen.selected`, draws, acts on a control by its recorded name, and draws again or
 * settles before it looks at the result. The image and contrast tests draw the assignment form
 * without an `Area`, in both themes.
 */
#include "workbench/collaboration/owner_bodies.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "workbench/collaboration/review_area.hpp"
#include "workbench/collaboration/testing/area_testing.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::collaboration {
namespace {

using internal::Area;
using internal::kTestHead;
using internal::Scripted;
using internal::settle;
using records::Shape;

// 32 characters, longer than the 12 of the short form, so the heading and the "Assignment ID" line
// show different texts.
const std::string kAssignment = "4f1c2a9b0d3e4f5a6b7c8d9e0f1a2b3c";
const std::string kBase = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

records::Task open_task() {
  records::Task task;
  // In order: id, base revision, assignee, parts, affected assemblies and parallel peers.
  task.assignment = {kAssignment, kBase, "agent-1", {"pin", "plate"}, {"root"}, {}};
  task.status = records::Status::Open{};
  return task;
}

// The typed text, then Enter, in the field recorded under `field`.
void type_and_enter(Area& a, std::string_view field, const char* text) {
  // The field must have been drawn already, since its rectangle comes from what earlier frames
  // recorded. A failed ASSERT leaves this helper and not the test that called it.
  const auto f = a.control(field);
  ASSERT_TRUE(f.has_value()) << field;
  // The click gives the field the focus; without it the added text would not reach the field.
  ui::testing::click_centre(a.window, a.app, f->rect);
  a.window.add_text(text);
  // Enter is down in the third of four frames and up in the others: the text arrives before it,
  // and the last frame sees the release.
  a.frames(4, [&](int i) { a.window.set_key(ImGuiKey_Enter, i == 2); });
}

// The whole list of labels is compared, so an extra, missing or moved line or control fails the
// test.
TEST(AssignmentDetails, OpenTask) {
  Scripted s;
  s.ui.view->tasks = {open_task()};
  Area a(s.ui);
  a.screen.selected = row_keys::Task{kAssignment};
  a.frames(2);
  const std::vector<std::string> lines = {"Assignment 4f1c2a9b0d3e \u00b7 agent-1",
                                          "Assignment ID: 4f1c2a9b0d3e4f5a6b7c8d9e0f1a2b3c",
                                          "Base revision: " + kBase,
                                          "Parts: pin, plate",
                                          "Affected assemblies: root",
                                          "In parallel with: none",
                                          "Later overlaps: none",
                                          "Outcome (from the store): open",
                                          "Returned file path",
                                          "Review return",
                                          "Re-issue path",
                                          "Re-issue work file",
                                          "Revoke assignment",
                                          std::string(kRevokeNote)};
  const auto labels = a.labels();
  // After the title.
  ASSERT_GE(labels.size(), lines.size() + 1);
  // The first label is the area's title. The length check above stops the test before `begin() +
  // 1` could pass the end.
  EXPECT_EQ(std::vector<std::string>(labels.begin() + 1, labels.end()), lines);
  EXPECT_EQ(a.control("Returned file path")->kind, ui::ControlKind::text_field);

  // Peers and later overlaps; a task that is not open keeps its lines and loses its actions.
  records::Task task = open_task();
  // One id longer than 12 characters and one shorter, to show both the cut and the whole form.
  task.assignment.parallel_with = {{"b1234567890123456789012345678901", "agent-2"},
                                   {"c12", "agent-3"}};
  task.later_overlaps = {{"d1234567890123456789012345678901", "agent-4"}};
  task.status = records::Status::Revoked{};
  EXPECT_EQ(assignment_detail_lines(task)[4],
            "In parallel with: agent-2 (b12345678901), agent-3 (c12)");
  EXPECT_EQ(assignment_detail_lines(task)[5], "Later overlaps: agent-4 (d12345678901)");
  // The view is changed directly, with no request or reply, so one frame is enough to show the new
  // status.
  s.ui.view->tasks = {task};
  a.frames(1);
  EXPECT_TRUE(a.shows("Outcome (from the store): revoked"));
  EXPECT_FALSE(a.shows("Review return"));
  EXPECT_FALSE(a.shows("Revoke assignment"));
  EXPECT_FALSE(a.shows(kRevokeNote));

  // An id of 12 bytes or fewer stays whole; an unknown task draws nothing.
  task.assignment.id = "a-12";
  s.ui.view->tasks = {task};
  a.screen.selected = row_keys::Task{"a-12"};
  a.frames(1);
  EXPECT_TRUE(a.shows("Assignment a-12 \u00b7 agent-1"));
  a.screen.selected = row_keys::Task{"a-13"};
  a.frames(1);
  EXPECT_EQ(a.labels(), std::vector<std::string>{std::string(kReviewAreaTitle)});
}

TEST(AssignmentDetails, PathRows) {
  {
    Scripted s;
    s.ui.view->tasks = {open_task()};
    Area a(s.ui);
    a.screen.selected = row_keys::Task{kAssignment};
    a.frames(2);
    // The field's width: the line less the button and twice the item spacing.
    const auto field = a.control("Returned file path");
    const auto review = a.control("Review return");
    ASSERT_TRUE(field && review);
    // The toolkit rounds an item's width down to whole points.
    EXPECT_NEAR(field->rect.x1 - field->rect.x0,
                ui::path_field_width(900 - 2 * ImGui::GetStyle().WindowPadding.x, "Review return"),
                1);

    // While a request runs: disabled, the reason on hover, Enter sends nothing.
    s.make_busy();
    // Takes out the request that made the state busy, so that the empty `sent()` further down can
    // only mean that Enter sent nothing.
    ASSERT_TRUE(s.sent().has_value());
    a.frames(1);
    EXPECT_FALSE(a.control("Review return")->enabled);
    EXPECT_EQ(a.control("Review return")->hover_text, kRequestRunning);
    EXPECT_FALSE(a.control("Revoke assignment")->enabled);
    type_and_enter(a, "Returned file path", " /w/ret.json ");
    EXPECT_EQ(s.sent(), std::nullopt);
    // The field still takes text while its button is disabled, and keeps the spaces as typed.
    EXPECT_EQ(a.screen.returned_file_path, " /w/ret.json ");
  }

  // Idle: Enter as the field loses the focus sends the trimmed path.
  Scripted idle;
  idle.ui.view->tasks = {open_task()};
  Area b(idle.ui);
  b.screen.selected = row_keys::Task{kAssignment};
  b.frames(2);
  type_and_enter(b, "Returned file path", " /w/ret.json ");
  EXPECT_EQ(idle.sent(), CollabRequest(requests::Review{kAssignment, "/w/ret.json"}));
}

TEST(AssignmentDetails, ReissueAndRevoke) {
  Scripted s;
  s.ui.view->tasks = {open_task()};
  Area a(s.ui);
  a.screen.selected = row_keys::Task{kAssignment};
  // Spaces in front and a tab behind: both are gone from the request below.
  a.screen.reissue_path = "  /w/again.json\t";
  a.frames(2);
  a.click("Re-issue work file");
  EXPECT_EQ(s.sent(), CollabRequest(requests::Reissue{kAssignment, "/w/again.json"}));
  // The test plays the service here: the refusal ends the running request, and its view has to be
  // dismissed before the task's next action is clicked.
  ASSERT_TRUE(s.replies.sender.send(std::unexpected(CollabError(errors::Exists{"/w/again.json"}))));
  settle(s.ui);
  a.frames(1);
  a.click("Dismiss");
  a.click("Revoke assignment");
  EXPECT_EQ(s.sent(), CollabRequest(requests::Revoke{kAssignment}));
}

// Assembly "leaf" of block "b1" three times and pin "p1" under "root".
records::Model leaf_model() {
  // `leaf` lies between the root and the parts, so selecting it covers two distinct parts and
  // still leaves one affected assembly outside.
  return {"root",
          {{"root", Shape::Assembly{{"leaf"}}},
           {"leaf", Shape::Assembly{{"b1", "b1", "b1", "p1"}}},
           {"b1", Shape::Block{10000, 20000, 5000}},
           {"p1", Shape::Pin{8000, 20000}}},
          {}};
}

TEST(AssignForm, Texts) {
  const records::Model model = leaf_model();
  const auto leaf = assign_form_texts(model, "leaf");
  ASSERT_TRUE(leaf.has_value());
  // The four child references count repeats, three b1 and one p1, while the covered parts are
  // listed once each. `root` is affected because it contains `leaf`, and lies outside because it
  // was not selected.
  EXPECT_EQ(*leaf, (AssignFormTexts{
                       "leaf \u00b7 assembly", "4 child references",
                       "Selecting leaf assigns every distinct part definition below it, once each: "
                       "b1, p1.",
                       "Shared parts: b1 (3 uses). Editing a shared part changes every use.",
                       "Affected assemblies: leaf, root. Outside the selection: root."}));
  // Selecting the root takes in both assemblies, so the sentence about the outside is missing.
  EXPECT_EQ(assign_form_texts(model, "root")->affected, "Affected assemblies: leaf, root.");
  const auto pin = assign_form_texts(model, "p1");
  ASSERT_TRUE(pin.has_value());
  EXPECT_EQ(pin->heading, "p1 \u00b7 pin");
  // The model holds micrometres: 8000 and 20000 read as 8 mm and 20 mm.
  EXPECT_EQ(pin->dimensions, "diameter 8 mm, length 20 mm");
  EXPECT_EQ(pin->shared,
            "None of these parts is used more than once. Editing a part still changes it wherever "
            "it is used.");
  EXPECT_EQ(assign_form_texts(model, "nothing"), std::nullopt);
}

TEST(AssignForm, AssignAndExport) {
  Scripted s;
  // The form reads the head, which is the last revision, so the model has to be put there.
  s.ui.view->revisions.back().record.model = leaf_model();
  Area a(s.ui);
  a.screen.selected = row_keys::Definition{"leaf"};
  a.screen.assignee = " agent-1 ";
  a.screen.new_work_file_path = " /w/leaf.json ";
  // A prompt left from before, to show that sending an assignment clears it.
  s.ui.parallel_prompt = ParallelPrompt{};
  a.frames(2);
  EXPECT_TRUE(a.shows(kDisclosure));
  EXPECT_EQ(a.control("Assignee")->kind, ui::ControlKind::text_field);
  EXPECT_FLOAT_EQ(a.control("Assignee")->rect.x1 - a.control("Assignee")->rect.x0,
                  kAssigneeFieldWidth);
  a.click("Assign and export");
  // The assignee and the path arrive trimmed, and the final false says that the assignment is not
  // a parallel one.
  EXPECT_EQ(s.sent(), CollabRequest(requests::Assign{"agent-1", {"leaf"}, "/w/leaf.json", false}));
  EXPECT_FALSE(s.ui.parallel_prompt.has_value());
}

// The owner's state on a scratch project of the pin and the plate.
struct Owner {
  // Must be declared before `ui`, whose start needs a path inside it. Members are destroyed in
  // reverse order, so the collaboration state goes before the folder.
  internal::ScratchFolder t;
  CollabUi ui;
  Owner() : ui(start(t.at("project"))) {
    internal::write_file(t.at("model.json"), internal::model_file_text(internal::pin_and_plate()));
    // A true result means that the request was sent; the project is loaded once `settle` has taken
    // in the reply.
    HV_CHECK(ui.create_project(t.at("model.json")), "the project is created");
    settle(ui);
    HV_CHECK(ui.view.has_value(), "the project is loaded");
  }
  // Static because it runs in the initializer list, before `ui` exists. The check must pass before
  // the expected value is dereferenced and moved out.
  static CollabUi start(std::string folder) {
    auto ui = CollabUi::start("owner", std::move(folder));
    HV_CHECK(ui.has_value(), "the collaboration service starts");
    return std::move(*ui);
  }
};

TEST(AssignForm, WithTheService) {
  Owner o;
  Area a(o.ui);
  // Polls before each frame, so that replies which have arrived are in the state being drawn.
  a.before_frame = [&] { o.ui.poll(); };
  a.screen.selected = row_keys::Definition{"pin"};
  a.screen.assignee = "agent-1";
  a.screen.new_work_file_path = o.t.at("pin.json");
  a.frames(2);
  a.click("Assign and export");
  settle(o.ui);
  a.frames(1);
  ASSERT_TRUE(o.ui.written.has_value()) << o.ui.status.value_or("");
  // Copied, because the requests that follow may change `written`, while the id is still needed to
  // select the task at the end.
  const std::string id = o.ui.written->packet.assignment.id;
  EXPECT_EQ(o.ui.status, fmt::format("Assigned pin to agent-1 as {}. Work file written to {}. "
                                     "Sharing it is your own step: the app sends nothing.",
                                     id.substr(0, 12), o.t.at("pin.json")));
  const std::string text = internal::read_file(o.t.at("pin.json"));
  EXPECT_TRUE(text.ends_with("}\n")) << text;
  // Python's parser is a second reader, independent of the code that wrote the file.
  EXPECT_EQ(
      internal::command_output(fmt::format(
          "python3 -c 'import json,sys; json.loads(open(sys.argv[1]).read()); print(\"ok\")' {}",
          internal::shell_quoted(o.t.at("pin.json")))),
      std::optional<std::string>("ok\n"));

  // Again to agent-2: the refusal view of the review area.
  a.screen.assignee = "agent-2";
  // A new path, so the refusal comes from the pin being assigned already and not from a file that
  // exists.
  a.screen.new_work_file_path = o.t.at("pin2.json");
  a.frames(1);
  a.click("Assign and export");
  settle(o.ui);
  a.frames(2);
  EXPECT_TRUE(a.shows("Refused: already assigned"));
  a.click("Dismiss");

  // Revoking reloads the project: the task is revoked and has no actions.
  a.screen.set_tab(ProjectTab::tasks);
  a.screen.selected = row_keys::Task{id};
  a.frames(2);
  a.click("Revoke assignment");
  settle(o.ui);
  a.frames(2);
  EXPECT_TRUE(a.shows("Outcome (from the store): revoked"));
  EXPECT_FALSE(a.shows("Revoke assignment"));
}

TEST(AssignForm, DisclosureUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Scripted s;
    s.ui.view->revisions.back().record.model = leaf_model();
    ProjectScreenState screen;
    screen.selected = row_keys::Definition{"leaf"};
    screen.assignee = "agent-1";
    update_review_selection(screen, s.ui);
    ui::AccessibilityRegistry registry;
    const ui::Palette palette = ui::make_palette(dark);
    const auto image =
        internal::shoot_area("assign form", 800, 420, s.ui, screen, registry, palette);
    ASSERT_TRUE(image.has_value()) << image.error();
    // The registry was filled while the image was drawn, so the rectangle fits this image.
    const auto disclosure = registry.find(kDisclosure);
    ASSERT_TRUE(disclosure.has_value());
    // Smoothed text edges blend into the background, so the test asks for some pixels of the exact
    // colour and not for a number of them.
    EXPECT_GT(internal::pixels_of_colour(*image, disclosure->rect,
                                         palette[ui::PaletteEntry::library_attention]),
              0);
    // Each theme is compared with a golden image of its own.
    const std::string name = ui::testing::themed_golden("assign_form", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

TEST(ScreenContrast, AssignFormInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Scripted s;
    s.ui.view->revisions.back().record.model = leaf_model();
    ProjectScreenState screen;
    screen.selected = row_keys::Definition{"leaf"};
    screen.assignee = "agent-1";
    update_review_selection(screen, s.ui);
    // The texts with too little contrast come back as a list, so a failure prints which ones they
    // are.
    const auto low = internal::low_contrast_area_texts("assign form", 800, 420, s.ui, screen,
                                                       ui::make_palette(dark));
    ASSERT_TRUE(low.has_value()) << low.error();
    EXPECT_EQ(*low, std::vector<std::string>{});
  }
}

std::string lines_of(int n) {
  std::string text;
  // `lines_of(2)` gives "/w/ret-00.json" and "/w/ret-01.json", each ended by a line break. The
  // break at the end must not count as one more path.
  for (int i = 0; i < n; ++i) text += fmt::format("/w/ret-{:02}.json\n", i);
  return text;
}

TEST(CombinedReviewForm, Reasons) {
  Scripted s;
  // The 32 is spelled out, so a change of workflow::kMaxCombinedReturns fails here.
  const std::string list_reason = "List 2 to 32 returned files.";
  struct Row {
    const char* name;
    std::string list;
    std::optional<std::string> want;
  };
  // Both sides of the upper limit, 32 and 33, and lists whose blank lines, spaces, tabs and
  // carriage returns must not change the count.
  const Row rows[] = {
      {"one path", "/w/a.json", list_reason},
      {"33 paths", lines_of(33), list_reason},
      {"32 paths", lines_of(32), std::nullopt},
      {"two paths among blank lines", "\n  \n /w/b.json \r\n\r\n/w/a.json\r\n \t\n", std::nullopt},
      {"one path among blank lines", "\n  \n /w/b.json \r\n\r\n", list_reason},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(combined_review_refusal(s.ui, row.list), row.want);
  }
  s.make_busy();
  // Two paths are a valid list, so this reason can come only from the request check.
  EXPECT_EQ(combined_review_refusal(s.ui, "/w/a\n/w/b"), kRequestRunning);
  Scripted no_folder;
  // Without a project the request check has a reason of its own, again given for a list that would
  // pass.
  no_folder.ui.project.reset();
  EXPECT_EQ(combined_review_refusal(no_folder.ui, "/w/a\n/w/b"), kNotConfigured);
}

TEST(CombinedReviewForm, SameFilesInAnyOrder) {
  std::vector<CollabRequest> sent;
  for (const char* list :
       {"/w/b.json\n /w/a-b.json\n/w/a/b.json", "/w/a/b.json\n/w/b.json\n/w/a-b.json "}) {
    SCOPED_TRACE(list);
    // A fresh state for each list, so the two requests could differ only through the order and the
    // spaces of the typed lines.
    Scripted s;
    Area a(s.ui);
    a.screen.selected = row_keys::Combined{};
    a.screen.combined_list = list;
    a.frames(2);
    EXPECT_TRUE(a.shows("Combined review"));
    EXPECT_EQ(a.control("Returned files")->kind, ui::ControlKind::text_field);
    EXPECT_TRUE(a.control("Review combined")->enabled);
    a.click("Review combined");
    const auto request = s.sent();
    ASSERT_TRUE(request.has_value());
    sent.push_back(*request);
    // The started review is the selection on screen.
    EXPECT_EQ(s.ui.under_review, s.ui.selection);
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], sent[1]);
  // The order goes by path components and not by bytes: "/w/a/b.json" precedes "/w/a-b.json"
  // because "a" is a prefix of "a-b.json", although "-" is a smaller byte than "/".
  EXPECT_EQ(sent[0],
            CollabRequest(requests::CombinedReview{{"/w/a/b.json", "/w/a-b.json", "/w/b.json"}}));
}

TEST(CombinedReviewForm, TwoReturnsWithTheService) {
  Owner o;
  Area a(o.ui);
  a.before_frame = [&] { o.ui.poll(); };
  for (const auto& [part, name] : {std::pair{"pin", "pin"}, std::pair{"plate", "plate"}}) {
    // A running request blocks the next one, so each assignment is settled before the other is
    // sent.
    ASSERT_TRUE(o.ui.assign_and_export(fmt::format("agent-{}", name), {part},
                                       o.t.at(fmt::format("{}.json", name))));
    settle(o.ui);
    ASSERT_TRUE(o.ui.status_ok) << o.ui.status.value_or("");
  }
  // A return is the work file with one value changed: the pin's diameter goes from 8 to 8.1 mm
  // here, and the plate's width from 40 to 41 mm below. The edits touch different parts, so both
  // can go into one revision.
  internal::write_edited_copy(o.t.at("pin.json"), "\"diameter_um\": 8000", "\"diameter_um\": 8100",
                              o.t.at("ret-pin.json"));
  internal::write_edited_copy(o.t.at("plate.json"), "\"width_um\": 40000", "\"width_um\": 41000",
                              o.t.at("ret-plate.json"));
  a.screen.selected = row_keys::Combined{};
  // Typed in the reverse of path order and ended by a line break, which adds no path.
  a.screen.combined_list = o.t.at("ret-plate.json") + "\n" + o.t.at("ret-pin.json") + "\n";
  a.frames(2);
  a.click("Review combined");
  settle(o.ui);
  a.frames(2);
  EXPECT_EQ(o.ui.status,
            "Combined review of 2 returns ready. Approve applies exactly this result; changing a "
            "file or the selection needs a new review.");
  EXPECT_TRUE(a.shows("Combined review of 2 returns"));
}

TEST(RestoreView, HeadAndFirstRevision) {
  Scripted s;
  const records::Revision first = s.ui.view->revisions.front();
  records::Action::Merge merge;
  // The line for a merge takes its "from" name out of the assignment, so the assignee is all that
  // has to be filled in.
  merge.assignment.assignee = "agent-1";
  const std::string second = "9999999999999999999999999999999999999999999999999999999999999999";
  // Its parent is the first revision's id, and being last makes it the head.
  s.ui.view->revisions.push_back({second, {kTestHead, "owner", merge, internal::pin_and_plate()}});
  EXPECT_EQ(revision_line(first), "created by owner, parent none");
  EXPECT_EQ(revision_line(s.ui.view->revisions.back()),
            "merge from agent-1 by owner, parent 0123456789ab");
  EXPECT_EQ(restore_refusal(s.ui, second),
            "This is the current head; there is nothing to restore.");
  // The older revision may be restored now that it is no longer the last one.
  EXPECT_EQ(restore_refusal(s.ui, kTestHead), std::nullopt);

  Area a(s.ui);
  a.screen.selected = row_keys::Revision{second};
  a.frames(2);
  EXPECT_TRUE(a.shows("Revision 999999999999"));
  const auto button = a.control("Review restore of this revision");
  ASSERT_TRUE(button.has_value());
  EXPECT_FALSE(button->enabled);
  EXPECT_EQ(button->hover_text, "This is the current head; there is nothing to restore.");
  EXPECT_TRUE(a.shows(std::string(kRevisionDefinitionsTitle)));
  EXPECT_TRUE(a.shows("  pin | pin | diameter 8 mm, length 20 mm"));

  a.screen.selected = row_keys::Revision{kTestHead};
  a.frames(1);
  EXPECT_TRUE(a.shows("created by owner, parent none"));
  a.click("Review restore of this revision");
  EXPECT_EQ(s.sent(), CollabRequest(requests::ReviewRestore{kTestHead}));
  // A revision that is not in the history draws nothing.
  a.screen.selected = row_keys::Revision{"unknown"};
  a.frames(1);
  EXPECT_FALSE(a.shows("Review restore of this revision"));
  EXPECT_FALSE(a.shows(std::string(kRevisionDefinitionsTitle)));
}

TEST(RestoreView, WithTheService) {
  Owner o;
  Area a(o.ui);
  a.before_frame = [&] { o.ui.poll(); };
  // A restore needs a revision other than the head, so a full round of assignment, return, review
  // and approval makes a second one first.
  ASSERT_TRUE(o.ui.assign_and_export("agent-1", {"pin"}, o.t.at("pin.json")));
  settle(o.ui);
  ASSERT_TRUE(o.ui.written.has_value()) << o.ui.status.value_or("");
  const std::string id = o.ui.written->packet.assignment.id;
  internal::write_edited_copy(o.t.at("pin.json"), "\"diameter_um\": 8000", "\"diameter_um\": 8100",
                              o.t.at("ret.json"));
  // Review and approval are separate requests. The review has to be settled before the approval,
  // which applies to its result.
  ASSERT_TRUE(o.ui.review_return(id, o.t.at("ret.json")));
  settle(o.ui);
  ASSERT_TRUE(o.ui.approve_review());
  settle(o.ui);
  // With a single revision `front()` would be the head, whose restore button is disabled, so the
  // test stops here if the merge did not happen.
  ASSERT_EQ(o.ui.view->revisions.size(), 2u) << o.ui.status.value_or("");
  const std::string first = o.ui.view->revisions.front().id;
  a.screen.selected = row_keys::Revision{first};
  a.frames(2);
  // This starts the review alone; the restore is not approved, and the test ends with the review
  // ready.
  a.click("Review restore of this revision");
  settle(o.ui);
  a.frames(1);
  EXPECT_EQ(o.ui.status, fmt::format("Restore review of revision {} ready. Approve applies exactly "
                                     "this result; changing a file or the selection needs a new "
                                     "review.",
                                     first.substr(0, 12)));
}

}  // namespace
}  // namespace hv::collaboration
