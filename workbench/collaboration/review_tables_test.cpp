/*
 * Tests the table and input helpers by running real ImGui frames in a headless window with
 * simulated pointer, key and text input. Each draw callback records what it sees in captured
 * variables, and the assertions read them after run_frames returns. Most input is set per frame
 * index, because a press, a move and a release must fall in separate frames to be seen as such.
 * The last test compares the drawn sections with a stored image.
 */
#include "workbench/collaboration/review_tables.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/collaboration/internal/headless_host.hpp"
#include "workbench/collaboration/internal/window_shot.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/testdata/golden.hpp"

namespace hv::collaboration {
namespace {

using internal::HostApp;
using internal::run_frames;

const TableRow kRow = {"pin", "diameter", "8 mm", "8 mm", "8.2 mm"};

// Carries measurements out of the draw callback; each frame replaces those of the frame before.
struct ColumnWidths {
  float a = 0;
  float b = 0;
  ImVec2 border;  // the right border of table A's first column, inside its body
};

// Checks that a column width set by dragging stays with the table whose title was dragged. Both
// tables have equal content, so any difference afterwards comes from the drag.
TEST(ReviewTextsTables, TablesWithOtherTitlesKeepTheirOwnWidths) {
  desktop::HeadlessWindow window(900, 600);
  ui::apply_style();
  HostApp app;
  ColumnWidths widths;
  const std::vector<TableRow> rows = {kRow, kRow};
  app.draw = [&] {
    review_table("Table A", kChangedDimensionsColumns, rows);
    review_table("Table B", kChangedDimensionsColumns, rows);
    // GetID hashes the title with the current ID stack, so this must run in the same window and
    // scope as the review_table calls.
    ImGuiTable* a = ImGui::TableFindByID(ImGui::GetID("Table A"));
    ImGuiTable* b = ImGui::TableFindByID(ImGui::GetID("Table B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    widths.a = a->Columns[0].WidthGiven;
    widths.b = b->Columns[0].WidthGiven;
    // MaxX is the column's right edge. The height is taken just above the table's bottom, clear of
    // the header row.
    widths.border = {a->Columns[0].MaxX, a->OuterRect.Max.y - 4};
  };
  run_frames(window, app, 3);
  // Keeps the start values, since the frames of the drag write to widths again.
  const ColumnWidths before = widths;
  EXPECT_FLOAT_EQ(before.a, before.b);

  // Drag the border 60 points to the right.
  run_frames(window, app, 8, [&](int i) {
    // The pointer rests on the border in frames 0 to 2, with the button down from frame 1, and is
    // 60 points further right from frame 3 until after the release in frame 6.
    const float x = before.border.x + (i >= 3 ? 60.0f : 0.0f);
    window.set_pointer(x, before.border.y);
    window.set_mouse_button(0, i >= 1 && i < 6);
  });
  EXPECT_NEAR(widths.a, before.a + 60, 1.0f);
  EXPECT_FLOAT_EQ(widths.b, before.b);
}

TEST(ReviewTextsTables, SubmittedWithEnter) {
  desktop::HeadlessWindow window(600, 200);
  ui::apply_style();
  HostApp app;
  std::string buffer;
  // One entry per frame, so a test can tell in which frame the submission was reported.
  std::vector<bool> submitted;
  ImVec2 field;
  app.draw = [&] {
    path_field(buffer, "/path/model.json", 300);
    field = ImGui::GetItemRectMin();
    // Must follow path_field with no item between them, because it looks at the last item; reading
    // the item rectangle adds none.
    submitted.push_back(submitted_with_enter());
    ImGui::Button("elsewhere");
  };
  // One frame is needed before the field's position is known and can be clicked.
  run_frames(window, app, 1);
  const ImVec2 at{field.x + 10, field.y + 5};

  const auto press = [&](int frames, const std::function<void(int)>& step) {
    // Drops the results of earlier frames, so the returned list has exactly one entry for each
    // frame of this call.
    submitted.clear();
    run_frames(window, app, frames, step);
    return submitted;
  };
  // Enter while the field is not active submits nothing.
  EXPECT_EQ(press(3, [&](int i) { window.set_key(ImGuiKey_Enter, i == 1); }),
            (std::vector<bool>{false, false, false}));
  // Click into the field, type, then Enter: true in the frame of the press only.
  press(3, [&](int i) {
    window.set_pointer(at.x, at.y);
    window.set_mouse_button(0, i == 1);
  });
  // The click above has made the field active, so the text lands in it; without that click the
  // buffer would stay empty.
  window.add_text(" /tmp/a.json ");
  EXPECT_EQ(press(4, [&](int i) { window.set_key(ImGuiKey_Enter, i == 2); }),
            (std::vector<bool>{false, false, true, false}));
  // The field keeps the blanks as typed; removing them is left to trimmed_path.
  EXPECT_EQ(buffer, " /tmp/a.json ");
  EXPECT_EQ(trimmed_path(buffer), "/tmp/a.json");
  // Leaving the field by a click elsewhere is no submission.
  press(3, [&](int i) {
    window.set_pointer(at.x, at.y);
    window.set_mouse_button(0, i == 1);
  });
  EXPECT_EQ(press(4,
                  [&](int i) {
                    // The offset of 200 puts the click below the 200 point high window, away from
                    // both the field and the button. The field loses its focus with no Enter
                    // pressed, so each frame must report false.
                    window.set_pointer(at.x, at.y + 200);
                    window.set_mouse_button(0, i == 1);
                  }),
            (std::vector<bool>{false, false, false, false}));
}

TEST(ReviewTextsTables, LabelWidthAndTrimmedPath) {
  desktop::HeadlessWindow window(600, 200);
  ui::apply_style();
  HostApp app;
  float got = 0;
  float text = 0;
  app.draw = [&] {
    got = label_width("Review");
    ImFont* font = ui::text_style_font(ui::TextStyle::body);
    text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, "Review").x;
  };
  run_frames(window, app, 1);
  EXPECT_GT(text, 0);
  EXPECT_FLOAT_EQ(got, text + 2 * 6);  // the item spacing is 6 points
  // The bytes c2 a0 are a no-break space, so trimming has to know Unicode white space and not just
  // ASCII. The blank inside "a b" stays.
  EXPECT_EQ(trimmed_path("\t\xc2\xa0/a b/c.json \n"), "/a b/c.json");
  EXPECT_EQ(trimmed_path("   "), "");
}

// A review of the hinge: the pin grows from 7.8 to 8.2 mm against a head that kept the base, and
// its declared fit in the 8 mm bore then fails.
ReviewView fixture_review() {
  using project::Shape;
  ReviewView view;
  view.changes = {
      {"b", Shape::Block{10000, 10000, 5000}, Shape::Block{10000, 10000, 5000},
       Shape::Block{10000, 10000, 5000}},
      {"p", Shape::Pin{7800, 20000}, Shape::Pin{7800, 20000}, Shape::Pin{8200, 20500}},
      {"a", Shape::Plate{40000, 30000, 8000, 8000}, Shape::Plate{40000, 30000, 8000, 8100},
       Shape::Plate{40000, 30000, 8000, 8100}},
  };
  // The gaps are 8100 - 8200 = -100 against a minimum of 100, and 8100 - 7990 = 110 against 50, so
  // the table shows one "fail" and one "pass".
  view.result_interfaces = {{{"p", "a", 100}, 8200, 8100}, {{"q", "a", 50}, 7990, 8100}};
  return view;
}

TEST(ReviewTextsWindow, ReviewSectionsUnderX) {
  const ReviewView view = fixture_review();
  const auto image = internal::shoot_window("review sections", 720, 256, [&] {
    changed_dimensions_table(view);
    interfaces_table(kResultInterfacesTitle, view.result_interfaces);
    review_limits_section();
  });
  // Stops here when no image was made, because the comparison below dereferences it.
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_TRUE(viewport::golden::matches_golden_image(
      "review_sections", std::filesystem::path(HV_TEST_DATA) / "review_sections.pam", *image));
}

}  // namespace
}  // namespace hv::collaboration
