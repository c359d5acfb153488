/*
 * Checks the panel state's rules: paging, the page reset on role and tab changes, and the mapping
 * from the selected key and typed texts to a review selection. The paging and selection tests are
 * tables whose row names appear in a failure through SCOPED_TRACE. The last test passes selections
 * to a real CollabUi over channels that nobody answers, to see when a review on screen is kept and
 * when it is dropped.
 */
#include "workbench/collaboration/project_screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/channel.hpp"
#include "workbench/collaboration/collab_ui.hpp"

namespace hv::collaboration {
namespace {

TEST(ProjectPanel, PagingTable) {
  struct Row {
    const char* name;
    std::uint64_t rows;
    float height;
    std::uint64_t stored;
    ProjectPaging expected;
  };
  // Expected values are rows per page, pages and page. At height 600, 500 / 44 gives 11 rows, so
  // 10 fit on one page. At height 10 the space is negative and counts as one row, so 3 rows need 3
  // pages and a stored page 9 becomes 2.
  const Row table[] = {
      // 300 − 100 gives 4 rows, fewer than 10: 300 − 130 gives 3 rows and room for the buttons.
      {"10 rows at 300", 10, 300, 0, {3, 4, 0}},
      {"10 rows at 600", 10, 600, 0, {11, 1, 0}},
      {"no rows", 0, 300, 0, {4, 1, 0}},
      {"page 3 stored, then 600", 10, 600, 3, {11, 1, 0}},
      {"page 3 stored at 300 stays", 10, 300, 3, {3, 4, 3}},
      {"shrinking lowers the page to the last", 10, 400, 3, {6, 2, 1}},
      {"exactly the first rule's rows", 4, 300, 0, {4, 1, 0}},
      {"tiny panel still shows one row", 3, 10, 9, {1, 3, 2}},
      {"negative height counts as one row", 2, -50, 0, {1, 2, 0}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(project_paging(row.rows, row.height, row.stored), row.expected);
  }
}

TEST(ProjectPanel, RoleAndTabChangesReturnToTheFirstPage) {
  ProjectScreenState state;
  state.selected = row_keys::Task{"a1"};
  state.page = 3;
  state.set_tab(ProjectTab::tree);  // the tab it already has
  EXPECT_EQ(state.page, 3U);
  state.set_tab(ProjectTab::history);
  EXPECT_EQ(state.page, 0U);
  // Set away from 0 again, so that the reset by set_role can be seen.
  state.page = 2;
  state.set_role(ProjectRole::work_file);
  EXPECT_EQ(state.page, 0U);
  EXPECT_EQ(state.role, ProjectRole::work_file);
  // Neither change touches the selection.
  EXPECT_EQ(state.selected, std::optional<ProjectListKey>(row_keys::Task{"a1"}));
}

TEST(ProjectPanel, SelectionTable) {
  struct Row {
    const char* name;
    ProjectRole role;
    std::optional<ProjectListKey> key;
    std::string returned;
    std::string combined;
    ReviewSelection expected;
  };
  // A blank returned file still gives a Return, with an empty path, and a blank combined list
  // gives an empty Combined rather than Nothing. The definition and no-key rows carry typed texts
  // to show that text alone selects nothing. In the separator row, plain byte order would put /a-b
  // first, because '-' comes before '/'.
  const Row table[] = {
      {"task with a blank returned file", ProjectRole::owner, row_keys::Task{"t1"}, "  ", "",
       selections::Return{"t1", ""}},
      {"task with a padded returned file", ProjectRole::owner, row_keys::Task{"t1"},
       "\t/r/back.json \n", "", selections::Return{"t1", "/r/back.json"}},
      {"combined lines trimmed and sorted", ProjectRole::owner, row_keys::Combined{}, "",
       " /b\n\r\n /a \n", selections::Combined{{"/a", "/b"}}},
      {"a separator sorts before other characters", ProjectRole::owner, row_keys::Combined{},
       "", "/a-b\n/a/b", selections::Combined{{"/a/b", "/a-b"}}},
      {"a leading part sorts first", ProjectRole::owner, row_keys::Combined{}, "",
       "/a/b/c\n/a/b", selections::Combined{{"/a/b", "/a/b/c"}}},
      {"duplicates kept", ProjectRole::owner, row_keys::Combined{}, "", "/x\n/x\r\n",
       selections::Combined{{"/x", "/x"}}},
      {"empty combined list", ProjectRole::owner, row_keys::Combined{}, "", " \r\n\n",
       selections::Combined{}},
      {"revision", ProjectRole::owner, row_keys::Revision{"r9"}, "", "",
       selections::Restore{"r9"}},
      {"definition", ProjectRole::owner, row_keys::Definition{"pin"}, "/x", "/y",
       selections::Nothing{}},
      {"no key", ProjectRole::owner, std::nullopt, "/x", "/y", selections::Nothing{}},
      {"work file role", ProjectRole::work_file, row_keys::Task{"t1"}, "/x", "",
       selections::Nothing{}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    ProjectScreenState state;
    // Assigned directly instead of through set_role: the selection does not depend on the page.
    state.role = row.role;
    state.selected = row.key;
    state.returned_file_path = row.returned;
    state.combined_list = row.combined;
    EXPECT_EQ(project_review_selection(state), row.expected);
  }
}

// The state's service end is held here and never answers: only the selection is exercised.
struct Scripted {
  // Both channels are declared before ui, because its initializer moves one end out of each and
  // members are initialized in declaration order. The other two ends stay here.
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  CollabUi ui{"owner", "/w/project",
              CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver))};
};

TEST(ProjectPanel, SelectingTheSameCardKeepsTheReview) {
  Scripted s;
  ProjectScreenState state;
  state.selected = row_keys::Task{"t1"};
  // This first call has to come before the review and the error are planted, since a changed
  // selection clears both.
  update_review_selection(state, s.ui);
  s.ui.review = ReviewView{};
  s.ui.last_error = CollabError{errors::Refused{"no"}};
  const auto generation = s.ui.generation;

  // The card clicked again: the selection is unchanged, so the review stays on screen.
  update_review_selection(state, s.ui);
  EXPECT_TRUE(s.ui.review.has_value());
  // An equal generation shows that the repeated call did not count as a new selection.
  EXPECT_EQ(s.ui.generation, generation);

  // Another card: the review and the refusal on screen go.
  state.selected = row_keys::Task{"t2"};
  update_review_selection(state, s.ui);
  EXPECT_FALSE(s.ui.review.has_value());
  EXPECT_FALSE(s.ui.last_error.has_value());
  // The path is empty because no returned file was typed in this state.
  EXPECT_EQ(s.ui.selection, ReviewSelection(selections::Return{"t2", ""}));
}

}  // namespace
}  // namespace hv::collaboration
