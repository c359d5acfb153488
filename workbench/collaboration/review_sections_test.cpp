/*
 * Tests the review sections in two ways: the text functions against exact strings, and the drawn
 * sections against stored images in the light and the dark style. A further test drives
 * ui::review_table with a simulated mouse drag. The drawing happens in callbacks that run once per
 * frame, so values measured inside them reach the assertions through variables captured by
 * reference.
 */
#include "workbench/collaboration/review_sections.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::collaboration {
namespace {

using ui::testing::HostApp;
using ui::testing::run_frames;

const TableRow kRow = {"pin", "diameter", "8 mm", "8 mm", "8.2 mm"};

// The draw callback overwrites these on every frame, so after run_frames they hold the values of
// the last frame drawn.
struct ColumnWidths {
  float a = 0;
  float b = 0;
  ImVec2 border;  // the right border of table A's first column, inside its body
};

// Two tables with the same columns and rows start with equal widths; resizing a column of one must
// leave the other as it was. Widths belong to the table's ID, which comes from its title.
TEST(ReviewTextsTables, TablesWithOtherTitlesKeepTheirOwnWidths) {
  desktop::HeadlessWindow window(900, 600);
  ui::apply_style();
  HostApp app;
  ColumnWidths widths;
  const std::vector<TableRow> rows = {kRow, kRow};
  app.draw = [&] {
    ui::review_table("Table A", kChangedDimensionsColumns, rows);
    ui::review_table("Table B", kChangedDimensionsColumns, rows);
    // The lookup finds a table only if review_table opened it under the same title at this same
    // level of the ID stack. It gives null for an unknown ID, hence the assertions before the
    // reads below.
    ImGuiTable* a = ImGui::TableFindByID(ImGui::GetID("Table A"));
    ImGuiTable* b = ImGui::TableFindByID(ImGui::GetID("Table B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    widths.a = a->Columns[0].WidthGiven;
    widths.b = b->Columns[0].WidthGiven;
    // Four points above the table's bottom edge is inside the last row, where the column border
    // can be grabbed.
    widths.border = {a->Columns[0].MaxX, a->OuterRect.Max.y - 4};
  };
  run_frames(window, app, 3);
  // A copy, because the draw callback goes on changing widths during the drag.
  const ColumnWidths before = widths;
  EXPECT_FLOAT_EQ(before.a, before.b);

  // Drag the border 60 points to the right.
  run_frames(window, app, 8, [&](int i) {
    // Frame 0 only places the pointer on the border, the button goes down in frame 1, the pointer
    // jumps 60 points in frame 3 and the button is released in frame 6. The press has to come
    // before the move, or no border would be held.
    const float x = before.border.x + (i >= 3 ? 60.0f : 0.0f);
    window.set_pointer(x, before.border.y);
    window.set_mouse_button(0, i >= 1 && i < 6);
  });
  // One point of tolerance leaves room for rounding of the dragged width; table B must not move at
  // all.
  EXPECT_NEAR(widths.a, before.a + 60, 1.0f);
  EXPECT_FLOAT_EQ(widths.b, before.b);
}

// A review of the hinge: the pin grows from 7.8 to 8.2 mm against a head that kept the base, and
// its declared fit in the 8 mm bore then fails.
ReviewView fixture_review() {
  using records::Shape;
  // The block is the same in all three shapes and so adds no changed row. The plate's head and
  // proposed shapes agree but differ from the base, 8100 against 8000, which still counts as a
  // change.
  ReviewView view;
  view.changes = {
      {"b", Shape::Block{10000, 10000, 5000}, Shape::Block{10000, 10000, 5000},
       Shape::Block{10000, 10000, 5000}},
      {"p", Shape::Pin{7800, 20000}, Shape::Pin{7800, 20000}, Shape::Pin{8200, 20500}},
      {"a", Shape::Plate{40000, 30000, 8000, 8000}, Shape::Plate{40000, 30000, 8000, 8100},
       Shape::Plate{40000, 30000, 8000, 8100}},
  };
  // One fit of each result: 8200 in 8100 leaves a gap of -100, under the minimum of 100, and
  // fails; 7990 in 8100 leaves 110, over the minimum of 50, and passes.
  view.result_interfaces = {{{"p", "a", 100}, 8200, 8100}, {{"q", "a", 50}, 7990, 8100}};
  return view;
}

TEST(ReviewTextsWindow, ReviewSectionsUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const ReviewView view = fixture_review();
    const auto image = ui::testing::shoot_window(
        "review sections", 720, 256,
        [&] {
          changed_dimensions_table(view);
          interfaces_table(kResultInterfacesTitle, view.result_interfaces);
          review_limits_section();
        },
        std::nullopt, false, dark);
    ASSERT_TRUE(image.has_value()) << image.error();
    // Each style has its own stored image, since the colours differ.
    const std::string name = ui::testing::themed_golden("review_sections", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

// The three returns cover a plain file name, a path with no last component and a name with a byte
// that is not UTF-8, which must come out as U+FFFD. The assignment id is expected at its full 32
// characters.
TEST(ReviewSections, ReviewSectionTexts) {
  const std::string id(32, 'a');
  ReviewView view;
  view.returns = {{id, "agent-1", {"p"}, {"p"}, "/w/ret.json"},
                  {id, "agent-2", {"q"}, {"q"}, "/w/ret/"},
                  {id, "agent-3", {"r"}, {"r"}, "/w/\xff.json"}};
  EXPECT_EQ(return_heading_texts(view),
            (std::vector<std::string>{
                "Return from agent-1 for assignment " + id + " (ret.json)",
                "Return from agent-2 for assignment " + id + " (/w/ret/)",
                "Return from agent-3 for assignment " + id + " (\uFFFD.json)",
            }));
  EXPECT_EQ(conflict_row_texts({{"p", "d0", "d1", "d2"}}),
            (std::vector<std::string>{"Conflict on p", "base shape d0", "current shape d1",
                                      "returned shape d2"}));
  EXPECT_EQ(recovery_step_texts(),
            (std::vector<std::string>{
                "1. Keep the returned file: it is untouched.",
                "2. Revoke the old assignment (Tasks).",
                "3. Issue a fresh assignment from the current head.",
                "4. Reapply the intended edits to the fresh work file and return it.",
            }));
}

TEST(ReviewSections, ReviewSectionsUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ReviewView view;
    view.returns = {
        {"4f1c2a9b0d3e4f5a6b7c8d9e0f1a2b3c", "agent-1", {"pin"}, {"pin"}, "/w/ret.json"}};
    const std::vector<ConflictView> conflicts = {{"pin", "3e9a4c1f", "7b20d6e4", "c5a18f02"}};
    // Only the key "open" is in the set, so the same value is drawn once as an expanded row and
    // once as a collapsed one.
    std::set<std::string> expanded = {"open"};
    const ui::LongValue parts = std::vector<std::string>{"leaf-a", "leaf-b", "pin", "bush", "cap"};
    ui::AccessibilityRegistry registry;
    const auto image = ui::testing::shoot_window(
        "review pieces", 600, 250,
        [&] {
          // Cleared at the start of each draw, so that entries of an earlier frame don't pile up
          // when the callback runs again.
          registry.clear();
          return_headings(view);
          conflict_rows(conflicts);
          recovery_steps();
          ui::long_value_row("open", "Parts", parts, expanded, registry);
          ui::long_value_row("closed", "Parts", parts, expanded, registry);
        },
        std::nullopt, false, dark);
    ASSERT_TRUE(image.has_value()) << image.error();
    const std::string name = ui::testing::themed_golden("review_pieces", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

}  // namespace
}  // namespace hv::collaboration
