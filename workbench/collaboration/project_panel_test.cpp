/*
 * Drives the Project panel frame by frame in a headless window and checks it through the
 * accessibility registry, the screen state and the requests it sends. PanelFrames rebuilds the
 * panel's context on each pass; a test sets the state, runs passes or scripted clicks, then looks
 * controls up by label as the last pass recorded them. With the Real tag a service works on a
 * scratch folder, so project files are truly created and read; without it, requests stay in a
 * channel for the test to take out. The last test renders an image instead and compares pixels and
 * a golden picture.
 */
#include "workbench/collaboration/project_panel.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/collaboration/project_view_switch.hpp"
#include "workbench/collaboration/testing/frame_script.hpp"
#include "workbench/collaboration/testing/panel_shot.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::collaboration {
namespace {

using namespace std::chrono_literals;
using internal::hinge_model;
using internal::model_file_text;
using internal::ScratchFolder;
using internal::write_file;

// The ids are long because the panel shortens them to their first 12 characters: this one shows as
// 0123456789ab. The task ids below change letter right after the twelfth character, so a longer
// cut would show up in the expected labels.
const std::string kHead = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kTask1 = "aaaaaaaaaaaabbbbbbbbbbbbcccccccc";
const std::string kTask2 = "ddddddddddddeeeeeeeeeeeeffffffff";

// Accepts exactly twelve lowercase hex digits, the form of a shortened id. It serves where the
// service makes the revision id, so that a test can check its form but not its value.
bool is_hex12(std::string_view text) {
  return text.size() == 12 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The Create action and the author are what the history card prints: id "r9" gives "Revision r9,
// created, by owner".
records::Revision revision(std::string id, records::Model model = hinge_model()) {
  return {std::move(id),
          {std::nullopt, "owner", records::Action::Create{"hinge"}, std::move(model)}};
}

// Each task is based on kHead, which the work file page shows as "Base revision 0123456789ab". The
// braces fill the records by position, so a change in the order of their fields has to be followed
// here.
records::Task task(std::string id, std::string assignee, std::vector<std::string> parts,
                   records::Status status) {
  return {{std::move(id), kHead, std::move(assignee), std::move(parts), {}, {}}, {},
          std::move(status)};
}

// A loaded project: the hinge at one revision, with two tasks (one open).
ProjectView hinge_view() {
  // The order matters: the tests take tasks[0] as the open task of agent-1, and the Tasks tab is
  // expected to list the two in this order under "2 assignment(s), 1 open".
  return {{revision(kHead)},
          {task(kTask1, "agent-1", {"pin", "plate"}, records::Status::Open{}),
           task(kTask2, "agent-2", {"leaf"}, records::Status::Revoked{})}};
}

// The panel in a headless window, in a padded child area at its rectangle as the window's
// layout opens the "project" region, over a collaboration state that answers in the logic pass.
// The selection becomes the review selection before and after the panel, as the frame pass does.
// A real state runs the service thread on a folder.
struct PanelFrames : internal::CollabFrames {
  ui::Rect panel{0, 100, 232, 692};
  bool open = true;
  std::vector<std::uint8_t> commands;
  int repaints = 0;
  std::function<void()> preview_controls;

  // Scripted state: no service answers, so a request stays running and sent() can take it out of
  // the channel.
  explicit PanelFrames(std::optional<std::string> project)
      : CollabFrames("owner", std::move(project)) {}
  PanelFrames(Real, std::optional<std::string> project)
      : CollabFrames(Real{}, "owner", std::move(project)) {}

  void frame_pass(desktop::WindowPass& pass) override {
    // Cleared on each pass, so that find(), cards() and labels_after() see the controls of the
    // latest frame and none left from an earlier one.
    registry.clear();
    update_review_selection(screen, *collab);
    // The context holds references and a callback that captures `pass`, so it must not outlive
    // this call. The empty last member leaves out the exchange page's Browse buttons.
    ProjectPanelContext ctx{screen,
                            *collab,
                            registry,
                            palette,
                            open,
                            [this](std::uint8_t id) {
                              commands.push_back(id);
                              return true;
                            },
                            [this, &pass] {
                              ++repaints;
                              pass.request_repaint();
                            },
                            preview_controls,
                            {}};
    internal::in_host_window(
        [&] { internal::project_region(panel, [&] { project_panel(ctx, panel); }); });
    // The second call lets a card clicked in this very pass show in collab->selection by the time
    // the pass ends; the tests read it right after a click.
    update_review_selection(screen, *collab);
  }

  // Gives an empty optional for a label the last pass did not record. Tests that use -> on the
  // result depend on the control being on screen.
  [[nodiscard]] std::optional<ui::ControlRecord> find(std::string_view label) const {
    return registry.find(label);
  }
  void type_and_enter(std::string_view field, const std::string& text) {
    script.type_and_enter(field, text);
  }
  // The labels recorded after the one given (its first entry).
  [[nodiscard]] std::vector<std::string> labels_after(std::string_view label) const {
    // `after` is set only once the entry has been tested, so the given label itself is left out:
    // for A, B, C and the label A the result is B, C. A label that is absent gives an empty list,
    // just as the last one does.
    std::vector<std::string> out;
    bool after = false;
    for (const auto& c : registry.controls()) {
      if (after) out.push_back(c.label);
      after = after || c.label == label;
    }
    return out;
  }
  [[nodiscard]] std::vector<ui::ControlRecord> cards() const {
    std::vector<ui::ControlRecord> out;
    for (const auto& c : registry.controls()) {
      if (c.kind == ui::ControlKind::selectable) out.push_back(c);
    }
    return out;
  }
  // The request the panel sent to the scripted service, if any.
  [[nodiscard]] std::optional<CollabRequest> sent() {
    // Takes the request out of the channel without answering it. A second call therefore tells
    // whether a second request was sent, while the collaboration state still counts the first as
    // running.
    auto polled = requests.receiver.try_receive();
    return polled.value;
  }
};

// Must match the panel's own wording, separator included; "owner" is the name PanelFrames passes
// to its base.
std::string folder_line(std::string_view folder) {
  return fmt::format("Folder {} \u00b7 acting as owner", folder);
}

TEST(ProjectPanel, FolderStates) {
  ScratchFolder t;
  const std::string missing = (std::filesystem::path(t.path) / "new-project").string();
  const std::string empty = (std::filesystem::path(t.path) / "empty").string();
  std::filesystem::create_directory(empty);
  {
    SCOPED_TRACE("no folder configured");
    // No Load is requested, since there is no folder to load. The expected list is complete, so an
    // extra control after "Work file" would fail it too.
    PanelFrames f(PanelFrames::Real{}, std::nullopt);
    f.settle();
    EXPECT_EQ(f.labels_after("Work file"),
              (std::vector<std::string>{std::string(kNoFolderText), "Open from exchange\u2026"}));
  }
  {
    SCOPED_TRACE("a folder that does not exist");
    PanelFrames f(PanelFrames::Real{}, missing);
    // The panel does not load by itself here, so the test asks. load_project reports whether the
    // folder exists: a missing one leads to the creation form, the existing empty one in the next
    // block to the text that asks for a new name.
    ASSERT_TRUE(f.collab->request_load());
    f.settle();
    EXPECT_EQ(f.labels_after("Work file"),
              (std::vector<std::string>{folder_line(missing), std::string(kNoProjectYetText),
                                        "Model file path", "Create project",
                                        "Open from exchange\u2026"}));
    EXPECT_EQ(f.find(folder_line(missing))->hover_text, missing);
  }
  {
    SCOPED_TRACE("an empty folder");
    PanelFrames f(PanelFrames::Real{}, empty);
    ASSERT_TRUE(f.collab->request_load());
    f.settle();
    EXPECT_EQ(f.labels_after("Work file"),
              (std::vector<std::string>{folder_line(empty), std::string(kFolderWithoutProjectText),
                                        "Open from exchange\u2026"}));
  }
  {
    SCOPED_TRACE("before the first answer");
    PanelFrames f("/w/project");
    // Nothing answers this Load, so one pass is enough to catch the panel between request and
    // reply. The tabs are already there, but no creation form is, as it is not yet known whether a
    // project exists.
    ASSERT_TRUE(f.collab->request_load());
    f.pass();
    EXPECT_EQ(f.labels_after("Work file"),
              (std::vector<std::string>{folder_line("/w/project"), "Tree", "Tasks", "History",
                                        std::string(kLoadingText)}));
  }
  {
    SCOPED_TRACE("the Work file role");
    PanelFrames f(PanelFrames::Real{}, missing);
    f.screen.role = ProjectRole::work_file;
    f.settle();
    EXPECT_EQ(f.labels_after("Work file"),
              (std::vector<std::string>{std::string(kWorkFileCaption), "Work file path",
                                        "Open work file"}));
    EXPECT_EQ(f.find("Work file path")->kind, ui::ControlKind::text_field);
    EXPECT_TRUE(f.find("Work file")->selected);
    EXPECT_FALSE(f.find("Owner")->selected);
  }
  {
    SCOPED_TRACE("a work file open");
    PanelFrames f(std::nullopt);
    f.screen.role = ProjectRole::work_file;
    // The packet lists plate before pin, while its assignment names pin before plate. The expected
    // "Parts: plate, pin" thus shows that the line follows the packet's own parts and does not
    // sort them.
    records::Packet packet{1, hinge_view().tasks[0].assignment, {}, {}};
    packet.parts = {{"plate", records::Shape::Plate{40000, 30000, 8000, 8400}},
                    {"pin", records::Shape::Pin{8000, 20000}}};
    f.collab->work_file = EditedWorkFile{"/w/work.json", packet, {}};
    f.pass();
    EXPECT_EQ(f.labels_after("Open work file"),
              (std::vector<std::string>{"Assignment aaaaaaaaaaaa for agent-1",
                                        "Base revision 0123456789ab", "Parts: plate, pin"}));
  }
}

TEST(ProjectPanel, CreatesTheProjectAndOpensAWorkFileThroughTheService) {
  ScratchFolder t;
  const std::string folder = (std::filesystem::path(t.path) / "project").string();
  const std::string model = (std::filesystem::path(t.path) / "model.json").string();
  write_file(model, model_file_text(hinge_model()));
  PanelFrames f(PanelFrames::Real{}, folder);
  ASSERT_TRUE(f.collab->request_load());
  f.settle();
  // The spaces around the path must be trimmed, or the service would refuse it as not absolute.
  f.type_and_enter("Model file path", " " + model + " ");
  f.settle();  // Create, then the Load it asks for
  f.settle();
  ASSERT_TRUE(f.collab->view.has_value()) << f.collab->status.value_or("");
  EXPECT_TRUE(f.collab->status_ok);
  const auto heading = f.labels_after("History");
  ASSERT_FALSE(heading.empty());
  // The hinge has three definitions (hinge, leaf and pin), hence the count here and the three
  // cards below. The head id comes from the store, so only its form is checked.
  const std::string prefix = "3 definitions at head ";
  ASSERT_TRUE(heading.front().starts_with(prefix)) << heading.front();
  EXPECT_TRUE(is_hex12(heading.front().substr(prefix.size()))) << heading.front();
  EXPECT_EQ(f.cards().size(), 3u);

  // The contributor's "Open work file" with nothing typed: the service refuses the empty path.
  f.click("Work file");
  f.click("Open work file");
  f.settle();
  // The two spaces after the colon are intended: the refused path is printed between them, and it
  // is empty.
  EXPECT_EQ(f.collab->status, "Open work file refused:  is not an absolute path.");
  EXPECT_FALSE(f.collab->status_ok);
}

TEST(ProjectPanel, SendsTrimmedPathsAndNothingWhileARequestRuns) {
  struct Row {
    const char* name;
    ProjectRole role;
    // False is the reply for a folder that does not exist, which brings up the creation form. An
    // empty value means no such reply, as the work file rows do not need one.
    std::optional<bool> no_project;
    const char* field;
    // Null means that Enter in the field submits it; otherwise the text is typed and this button
    // clicked.
    const char* button;
    std::string typed;
    CollabRequest expected;
  };
  const Row rows[] = {
      {"create by Enter", ProjectRole::owner, false, "Model file path", nullptr,
       "  /m/model.json \t", requests::Create{"/m/model.json"}},
      {"create by button", ProjectRole::owner, false, "Model file path", "Create project",
       " /m/model.json", requests::Create{"/m/model.json"}},
      {"open by Enter", ProjectRole::work_file, std::nullopt, "Work file path", nullptr,
       " /w/work.json ", requests::OpenWorkFile{"/w/work.json"}},
      {"open empty", ProjectRole::work_file, std::nullopt, "Work file path", "Open work file", "",
       requests::OpenWorkFile{""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PanelFrames f("/w/project");
    f.collab->no_project = row.no_project;
    f.screen.role = row.role;
    // A marker value: opening a work file has to return the list of its parts to the start (0),
    // while creating a project has to leave the 5 alone.
    f.screen.work_file_parts_offset = 5;
    f.pass();
    if (row.button == nullptr) {
      f.type_and_enter(row.field, row.typed);
    } else {
      f.click(row.field);
      f.window.add_text(row.typed.c_str());
      // A pass of its own lets the field take in the text before the click moves the focus to the
      // button.
      f.pass();
      f.click(row.button);
    }
    EXPECT_EQ(f.sent(), row.expected);
    // The channel is empty after one request, so neither Enter nor the button sent it twice.
    EXPECT_EQ(f.sent(), std::nullopt);
    const bool create = std::holds_alternative<requests::Create>(row.expected);
    // A Create has to be followed by a Load, since the creation reply alone does not fill the
    // view; opening a work file needs none.
    EXPECT_EQ(f.collab->reload_after_reply, create);
    EXPECT_EQ(f.screen.work_file_parts_offset, create ? 5u : 0u);

    // The request runs: the button is disabled and Enter in the field sends nothing.
    f.pass();
    EXPECT_FALSE(f.find(row.button != nullptr ? row.button
                        : create              ? "Create project"
                                              : "Open work file")
                     ->enabled);
    // A request refused at sending time would change the status line. An unchanged status shows
    // that Enter did not even try to send.
    const auto status = f.collab->status;
    f.type_and_enter(row.field, "x");
    EXPECT_EQ(f.sent(), std::nullopt);
    EXPECT_EQ(f.collab->status, status);
  }
}

TEST(ProjectPanel, PagesOfCardsFitThePanel) {
  ProjectView view{{}, {}};
  // Stored oldest first, r0 to r9, so the expected order from r9 down to r0 proves that the panel
  // reverses the list.
  for (int i = 0; i < 10; ++i) view.revisions.push_back(revision(fmt::format("r{}", i)));
  PanelFrames f("/w/project");
  f.collab->view = view;
  f.screen.tab = ProjectTab::history;
  f.panel = {0, 100, 232, 560};
  f.pass();
  // Every page's cards and the buttons below them lie inside the panel; the pages show the
  // revisions newest first, each once.
  std::vector<std::string> shown;
  int pages = 0;
  while (true) {
    ++pages;
    // Ends the loop if "Next page" never becomes disabled. Ten rows need at most ten pages as long
    // as a page holds at least one card.
    ASSERT_LE(pages, 10);
    for (const auto& c : f.cards()) {
      shown.push_back(c.label);
      EXPECT_EQ(c.rect.height(), 40);
    }
    const auto next = f.find("Next page");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(f.find("Previous page")->enabled, pages > 1);
    // "Reload project" stands below the list, so its bottom edge shows whether the page left
    // enough room for the buttons.
    EXPECT_LE(f.find("Reload project")->rect.y1, f.panel.y1);
    if (!next->enabled) break;
    f.click("Next page");
  }
  // Guards the test itself: if everything fitted on one page, the checks on paging would prove
  // nothing.
  EXPECT_GT(pages, 1);
  std::vector<std::string> expected;
  for (int i = 9; i >= 0; --i) expected.push_back(fmt::format("Revision r{}, created, by owner", i));
  EXPECT_EQ(shown, expected);

  // A taller panel holds every row: one page, no buttons, the stored page back to 0.
  f.panel = {0, 100, 232, 1000};
  // The window has to grow as well, since the panel now ends at 1000. The stored page still points
  // at the last page of the shorter panel and must be brought back into range.
  f.window.set_size(1280, 1100);
  f.pass();
  EXPECT_EQ(f.screen.page, 0u);
  EXPECT_EQ(f.cards().size(), 10u);
  EXPECT_FALSE(f.find("Next page").has_value());

  // A tab without rows: its heading counts none, and there are no cards and no buttons.
  f.collab->view->tasks.clear();
  f.click("Tasks");
  EXPECT_EQ(f.screen.tab, ProjectTab::tasks);
  EXPECT_TRUE(f.find("0 assignment(s), 0 open").has_value());
  EXPECT_TRUE(f.cards().empty());
  EXPECT_FALSE(f.find("Previous page").has_value());
  EXPECT_EQ(f.screen.page, 0u);
}

TEST(ProjectPanel, CardsAndTheSelection) {
  PanelFrames f("/w/project");
  f.collab->view = hinge_view();
  // A path of nothing but spaces has to count as none: the Return selections below carry an empty
  // path.
  f.screen.returned_file_path = "  ";
  f.click("Tasks");
  EXPECT_TRUE(f.find("2 assignment(s), 1 open").has_value());
  const std::string first = "Assignment aaaaaaaaaaaa for agent-1, parts pin, plate, open";
  const std::string second = "Assignment dddddddddddd for agent-2, parts leaf, revoked";
  ASSERT_EQ(f.cards().size(), 2u);
  EXPECT_EQ(f.cards()[0].label, first);
  EXPECT_EQ(f.cards()[1].label, second);
  EXPECT_FALSE(f.cards()[0].selected);

  f.click(first);
  EXPECT_EQ(f.screen.selected, ProjectListKey(row_keys::Task{kTask1}));
  EXPECT_TRUE(f.find(first)->selected);
  EXPECT_FALSE(f.find(second)->selected);
  EXPECT_EQ(f.collab->selection, ReviewSelection(selections::Return{kTask1, ""}));
  EXPECT_GE(f.repaints, 1);

  // The selected card again: the review on screen stays. Another card: the review and the
  // refusal go.
  f.collab->review = ReviewView{};
  // The review is marked as belonging to the current selection; without that it could be dropped
  // as outdated, and the click on the same card would not be what is tested.
  f.collab->review->selection = f.collab->selection;
  f.click(first);
  EXPECT_TRUE(f.collab->review.has_value());
  f.collab->last_error = errors::Ticket{};
  f.click(second);
  EXPECT_FALSE(f.collab->review.has_value());
  EXPECT_FALSE(f.collab->last_error.has_value());
  EXPECT_EQ(f.collab->selection, ReviewSelection(selections::Return{kTask2, ""}));

  // History: the revision's card; a tab change keeps the selected key.
  f.click("History");
  // The selected key outlives the tab change although no card of the History tab matches it, so
  // the revision's card below is drawn unselected.
  EXPECT_EQ(f.screen.selected, ProjectListKey(row_keys::Task{kTask2}));
  ASSERT_EQ(f.cards().size(), 1u);
  EXPECT_EQ(f.cards()[0].label, "Revision 0123456789ab, created, by owner");
  EXPECT_FALSE(f.cards()[0].selected);

  // "Combined review" selects the combined key and removes the refusal; the typed list sorts.
  f.screen.combined_list = " /b\n\r\n /a \n";
  f.collab->last_error = errors::Ticket{};
  f.click("Combined review");
  EXPECT_EQ(f.screen.selected, ProjectListKey(row_keys::Combined{}));
  EXPECT_FALSE(f.collab->last_error.has_value());
  EXPECT_EQ(f.collab->selection, ReviewSelection(selections::Combined{{"/a", "/b"}}));

  // "Reload project" sends Load.
  f.click("Reload project");
  EXPECT_EQ(f.sent(), CollabRequest(requests::Load{}));
  f.pass();
  // Taking the request out with sent() did not answer it, so the Load still runs and both buttons
  // stay disabled. Tabs and cards go on working meanwhile, as the steps below show.
  EXPECT_FALSE(f.find("Reload project")->enabled);
  EXPECT_FALSE(f.find("Combined review")->enabled);

  // The Tree tab: one card per tree row, the definition's key selected by a click.
  f.click("Tree");
  ASSERT_EQ(f.cards().size(), 3u);
  EXPECT_TRUE(f.cards()[2].label.starts_with("pin, pin, used once, ")) << f.cards()[2].label;
  f.click(f.cards()[2].label);
  EXPECT_EQ(f.screen.selected, ProjectListKey(row_keys::Definition{"pin"}));
  // A definition is a valid choice in the list but has nothing to review, so the review selection
  // becomes empty instead of keeping the combined one.
  EXPECT_EQ(f.collab->selection, ReviewSelection(selections::Nothing{}));
}

TEST(ProjectPanel, PreviewGate) {
  struct Row {
    const char* name;
    std::function<void(PanelFrames&)> change;
    // Whether the 3D view may stay on after the change. Each row changes one thing from a state in
    // which it is allowed, so a failing row names its own condition.
    bool offered;
  };
  const Row rows[] = {
      {"owner on the Tree tab", [](PanelFrames&) {}, true},
      {"a definition selected",
       [](PanelFrames& f) { f.screen.selected = row_keys::Definition{"pin"}; }, true},
      {"a task selected", [](PanelFrames& f) { f.screen.selected = row_keys::Task{kTask1}; },
       false},
      {"the combined review", [](PanelFrames& f) { f.screen.selected = row_keys::Combined{}; },
       false},
      {"the Tasks tab", [](PanelFrames& f) { f.screen.tab = ProjectTab::tasks; }, false},
      {"the Work file role", [](PanelFrames& f) { f.screen.role = ProjectRole::work_file; }, false},
      {"a review on screen", [](PanelFrames& f) { f.collab->review = ReviewView{}; }, false},
      {"a refusal on screen", [](PanelFrames& f) { f.collab->last_error = errors::Ticket{}; },
       false},
      {"a refused Load", [](PanelFrames& f) { f.collab->load_error = "invalid JSON"; }, false},
      {"a request running", [](PanelFrames& f) { ASSERT_TRUE(f.collab->request_load()); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PanelFrames f("/w/project");
    f.collab->view = hinge_view();
    int controls = 0;
    f.preview_controls = [&controls] { ++controls; };
    f.pass();
    // Every row begins with the preview switched on through its button, so the rows that follow
    // test leaving it, not merely failing to enter it.
    f.click(kShowPreviewCaption);
    ASSERT_TRUE(f.screen.preview.three_d);
    // The preview's controls take the panel's place: no cards.
    EXPECT_GT(controls, 0);
    EXPECT_TRUE(f.cards().empty());
    EXPECT_TRUE(f.find(kShowTreeCaption).has_value());

    row.change(f);
    f.pass();
    // The stored flag itself has to be cleared, not just the drawing suppressed; otherwise the 3D
    // view would come back by itself once the condition passed.
    EXPECT_EQ(f.screen.preview.three_d, row.offered);
    EXPECT_EQ(f.find(kShowTreeCaption).has_value(), row.offered);
    if (!row.offered) {
      // Neither caption may remain, so the preview cannot be switched on again from here, while
      // "Close project" shows that the ordinary panel is back.
      EXPECT_FALSE(f.find(kShowPreviewCaption).has_value());
      EXPECT_TRUE(f.find("Close project").has_value());
    }
  }
}

TEST(ProjectPanel, CloseRunsTheProjectCommand) {
  PanelFrames f(std::nullopt);
  f.pass();
  f.click("Close project");
  EXPECT_EQ(f.commands, std::vector<std::uint8_t>{ui::kProjectCommand});
  // The buttons end at the panel's right edge, inside its margin.
  EXPECT_NEAR(f.find("Close project")->rect.x1, f.panel.x1 - 10, 1);
}

// The real window with the hinge on the Tree tab after a click on the second card.
TEST(ProjectPanel, SelectedCardUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    internal::PanelShot shot(dark);
    shot.collab.view = ProjectView{{revision(kHead)}, {}};
    // The pointer over the second card: the padding, the three lines above the list, the heading
    // and one card of 44 points.
    const ImVec2 second_card{130, 8 + 4 * 24 + 44 + 20};
    // The pointer's y is 8 + 96 + 44 + 20 = 168, which is 20 points into the second card, half of
    // its height of 40. A change in the lines above the list moves the cards and needs a new sum.
    const auto image = shot.shoot("project panel", {0, 0, 260, 420}, {}, second_card, /*click=*/true);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(shot.screen.selected, ProjectListKey(row_keys::Definition{"leaf"}));
    std::vector<ui::ControlRecord> cards;
    for (const auto& c : shot.registry.controls()) {
      if (c.kind == ui::ControlKind::selectable) cards.push_back(c);
    }
    ASSERT_EQ(cards.size(), 3u);
    const auto first = cards[0];
    const auto second = cards[1];
    EXPECT_EQ(first.label, "hinge, assembly, root");
    EXPECT_FALSE(first.selected);
    EXPECT_TRUE(second.selected);
    // Reads the pixel at the centre of a rectangle, four bytes per pixel, row by row: in an image
    // 260 wide, x 130 and y 168 give the offset (168 * 260 + 130) * 4 = 175240. Alpha is set to
    // 0xff so that only the colour is compared.
    const auto pixel = [&](const ui::Rect& r) {
      const auto x = static_cast<std::size_t>((r.x0 + r.x1) / 2);
      const auto y = static_cast<std::size_t>((r.y0 + r.y1) / 2);
      const std::size_t at = (y * image->width + x) * 4;
      return ui::Rgba{image->rgba[at], image->rgba[at + 1], image->rgba[at + 2], 0xff};
    };
    const ui::Rgba fill = shot.palette[ui::PaletteEntry::panel];
    const ui::Rgba accent = shot.palette[ui::PaletteEntry::library_accent];
    // The selected card is the accent colour at 16 percent over the panel's fill: an accent
    // channel of 200 over 100 gives 32 + 84 = 116. The checks allow a difference of 2 for rounding
    // in the renderer.
    const auto tint = [&](std::uint8_t a, std::uint8_t p) {
      return static_cast<int>(std::lround(0.16 * a + 0.84 * p));
    };
    const ui::Rgba at_second = pixel(second.rect);
    EXPECT_NEAR(at_second.r, tint(accent.r, fill.r), 2);
    EXPECT_NEAR(at_second.g, tint(accent.g, fill.g), 2);
    EXPECT_NEAR(at_second.b, tint(accent.b, fill.b), 2);
    // An exact match is possible here because an unselected card away from the pointer adds no
    // tint to the panel's fill.
    EXPECT_EQ(pixel(first.rect), (ui::Rgba{fill.r, fill.g, fill.b, 0xff}));
    EXPECT_TRUE(shot.matches_golden("project_panel", *image));
  }
}

}  // namespace
}  // namespace hv::collaboration
