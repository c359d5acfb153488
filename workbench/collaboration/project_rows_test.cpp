/*
 * Checks the texts that a project model, its revisions and its tasks are turned into for the
 * Project panel: tree rows, table rows, history rows and task rows. A small hinge model feeds
 * several tests, and tree_rows chains the records helpers whose results the tree builder takes as
 * input. The last test draws the definitions table in headless ImGui frames and reads its column
 * count back. The tests share no state, since hinge() builds a new model on every call.
 */
#include "workbench/collaboration/project_rows.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"

namespace hv::collaboration {
namespace {

using records::Shape;

// The root "hinge" lists two plates and the pin p twice.
records::Model hinge() {
  // Lengths are in thousandths of a millimetre: 40000 appears as 40 mm in the expected texts. A
  // plate's numbers are width, height, depth and bore; a pin's are diameter and length.
  return {"hinge",
          {{"hinge", Shape::Assembly{{"leaf-a", "leaf-b", "p", "p"}}},
           {"leaf-a", Shape::Plate{40000, 20000, 5000, 8000}},
           {"leaf-b", Shape::Block{40000, 20000, 5000}},
           {"p", Shape::Pin{8000, 20000}}},
          {}};
}

std::vector<ProjectListRow> tree_rows(const records::Model& model) {
  // All three arguments are derived from the same model, because the ids in the tree rows are
  // looked up among its components.
  return definition_tree_rows(records::component_tree_rows(model), model.components,
                              records::collect_child_ids(model));
}

TEST(ProjectRows, DefinitionTree) {
  // Four definitions give five rows, since p is listed twice under the root. Both p rows carry the
  // same key, so a key does not identify a single row; the second one differs by its repeated-use
  // mark.
  const std::vector<ProjectListRow> expected = {
      {row_keys::Definition{"hinge"}, "hinge", "4 children \u00b7 root", "hinge, assembly, root"},
      {row_keys::Definition{"leaf-a"}, "  leaf-a", "40 \u00d7 20 \u00d7 5 mm, bore 8 \u00b7 used once",
       "leaf-a, drilled plate, used once, width 40 mm, height 20 mm, depth 5 mm, bore 8 mm"},
      {row_keys::Definition{"leaf-b"}, "  leaf-b", "40 \u00d7 20 \u00d7 5 mm \u00b7 used once",
       "leaf-b, block, used once, width 40 mm, height 20 mm, depth 5 mm"},
      {row_keys::Definition{"p"}, "  p", "\u00d8 8 \u00d7 20 mm \u00b7 used 2\u00d7 (shared)",
       "p, pin, used 2\u00d7 (shared), diameter 8 mm, length 20 mm"},
      {row_keys::Definition{"p"}, "  p",
       "\u00d8 8 \u00d7 20 mm \u00b7 used 2\u00d7 (shared) \u00b7 repeated use",
       "p, pin, used 2\u00d7 (shared) \u00b7 repeated use, diameter 8 mm, length 20 mm"},
  };
  const auto rows = tree_rows(hinge());
  // Ends the test on a size mismatch, so that the loop cannot index past the end of expected.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i], expected[i]);
  }
}

// A shared sub-assembly: its children are listed under its first row only, two levels deep.
TEST(ProjectRows, RepeatedAssemblyAndDepth) {
  const records::Model model{"top",
                             {{"top", Shape::Assembly{{"knuckle", "knuckle"}}},
                              {"knuckle", Shape::Assembly{{"pin"}}},
                              {"pin", Shape::Pin{5000, 10000}}},
                             {}};
  const auto rows = tree_rows(model);
  // The rows are top, knuckle, pin and the second knuckle. Listing pin again under the repeat
  // would make five.
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[1].detail, "1 children \u00b7 used 2\u00d7 (shared)");
  EXPECT_EQ(rows[1].accessible_text, "knuckle, assembly, used 2\u00d7 (shared)");
  // The indent is two spaces per level: pin at depth 2 gets four, knuckle at depth 1 gets two.
  EXPECT_EQ(rows[2].label, "    pin");
  EXPECT_EQ(rows[3].label, "  knuckle");
  EXPECT_EQ(rows[3].accessible_text, "knuckle, assembly, used 2\u00d7 (shared) \u00b7 repeated use");
}

TEST(ProjectRows, DefinitionTable) {
  const records::Model model = hinge();
  const auto rows = definition_table_rows(records::component_tree_rows(model), model.components);
  ASSERT_EQ(rows.size(), 5U);
  // The count is of references, not of distinct children: p counts twice, so three definitions
  // give 4.
  EXPECT_EQ(rows[0], (TableRow{"hinge", "assembly", "4 child references"}));
  EXPECT_EQ(rows[1], (TableRow{"  leaf-a", "drilled plate",
                               "width 40 mm, height 20 mm, depth 5 mm, bore 8 mm"}));
  // This is the second p row. Unlike the tree, the table puts no repeated-use mark on it.
  EXPECT_EQ(rows[4], (TableRow{"  p", "pin", "diameter 8 mm, length 20 mm"}));
}

TEST(ProjectRowsDeathTest, ATreeRowThatIsNoDefinition) {
  const records::Model model = hinge();
  // No component of the hinge is called ghost, so both builders must end the process instead of
  // returning a row. EXPECT_DEATH runs the call in a child process and matches the message against
  // its error output.
  const std::vector<records::ComponentRow> tree = {{"ghost", 0, 0, false}};
  EXPECT_DEATH((void)definition_tree_rows(tree, model.components, {}),
               "internal error: tree rows are definitions");
  EXPECT_DEATH((void)definition_table_rows(tree, model.components), "internal error: a definition");
}

TEST(ProjectRows, HistoryNewestFirst) {
  const std::string r0 = "00000000000000000000000000000000aaaa";
  const std::string r1 = "11111111111111111111111111111111bbbb";
  const std::string r2 = "22222222222222222222222222222222cccc";
  records::Assignment a;
  a.id = "a1";
  a.assignee = "agent-1";
  // The input runs from oldest to newest, r0 to r2, and the expected rows run the other way. Row
  // texts cut ids to 12 characters, while the keys keep the whole id.
  const std::vector<records::Revision> revisions = {
      {r0, {std::nullopt, "owner", records::Action::Create{"hinge"}, hinge()}},
      {r1, {r0, "owner", records::Action::Merge{a, {}, "d"}, hinge()}},
      {r2, {r1, "lead", records::Action::Restore{r0}, hinge()}},
  };
  const std::vector<ProjectListRow> expected = {
      {row_keys::Revision{r2}, "222222222222 \u00b7 restore of 000000000000", "by lead",
       "Revision 222222222222, restore of 000000000000, by lead"},
      {row_keys::Revision{r1}, "111111111111 \u00b7 merge from agent-1", "by owner",
       "Revision 111111111111, merge from agent-1, by owner"},
      {row_keys::Revision{r0}, "000000000000 \u00b7 created", "by owner",
       "Revision 000000000000, created, by owner"},
  };
  EXPECT_EQ(project_history_rows(revisions), expected);
  EXPECT_EQ(project_history_rows({}), std::vector<ProjectListRow>{});
}

TEST(ProjectPanel, TaskRows) {
  const std::string long_id = "0123456789abcdef0123456789abcdef";
  // The status is left at its default, which the expected row shows as open.
  records::Task open;
  open.assignment.id = long_id;
  open.assignment.assignee = "agent-1";
  open.assignment.parts = {"pin", "plate"};
  records::Task merged;
  merged.assignment.id = "short-id";  // 12 bytes or fewer: shown whole
  merged.assignment.assignee = "agent-2";
  merged.assignment.parts = {"block"};
  merged.status = records::Status{records::statuses::Merged{"fedcba9876543210fedcba98"}};
  const std::vector<ProjectListRow> expected = {
      {row_keys::Task{long_id}, "agent-1 \u00b7 pin, plate", "0123456789ab \u00b7 open",
       "Assignment 0123456789ab for agent-1, parts pin, plate, open"},
      {row_keys::Task{"short-id"}, "agent-2 \u00b7 block", "short-id \u00b7 merged in fedcba987654",
       "Assignment short-id for agent-2, parts block, merged in fedcba987654"},
  };
  EXPECT_EQ(task_rows(std::vector{open, merged}), expected);
  EXPECT_EQ(task_rows({}), std::vector<ProjectListRow>{});
}

TEST(ProjectRows, DefinitionsTableIsAReviewTable) {
  desktop::HeadlessWindow window(900, 400);
  ui::apply_style();
  ui::testing::HostApp app;
  const std::string title = head_tree_title("0123456789abcdef");
  EXPECT_EQ(title, "Project tree at head 0123456789ab");
  int columns = 0;
  app.draw = [&] {
    definitions_table(title, hinge());
    // ImGui hashes the title with the current ID stack, so the lookup has to run inside the draw
    // callback, after the table was drawn there. If no table is found, columns stays 0 and the
    // last check fails.
    if (ImGuiTable* table = ImGui::TableFindByID(ImGui::GetID(title.c_str()))) {
      columns = table->ColumnsCount;
    }
  };
  ui::testing::run_frames(window, app, 2);
  EXPECT_EQ(columns, 3);
}

}  // namespace
}  // namespace hv::collaboration
