/*
 * Exercises the list widgets as plain text functions and inside ImGui passes. Tests that need
 * fonts or layout place their widget calls in a draw callback, run it with a headless window's
 * run_pass, and examine the values it stored by reference once the pass is over. The last test
 * draws the rows in both themes and compares each picture with a stored image.
 */
#include "workbench/ui/list_widgets.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::ui {
namespace {

using Host = testing::HostApp;

// Alternates the one-byte "a" with the two-byte "é", so 150 characters take 225 bytes. A limit
// counted in bytes would cut the 150-character text that the notice test expects back whole.
std::string characters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += (i % 2 == 0) ? "a" : "\xc3\xa9";
  return s;
}

TEST(LibraryWidgets, LongTextNotice) {
  EXPECT_EQ(long_text_notice_text(characters(150)), characters(150));
  // One character over the limit: the 151st is dropped and the suffix follows exactly 150.
  EXPECT_EQ(long_text_notice_text(characters(151)),
            characters(150) + "\xe2\x80\xa6 (more in the hover text)");
  EXPECT_EQ(long_text_notice_text(""), "");
}

TEST(LibraryWidgets, RowsRecordThemselvesAndAnswerClicks) {
  desktop::HeadlessWindow window(600, 200);
  apply_style();
  const Palette palette = make_palette(false);
  AccessibilityRegistry registry;
  std::vector<RowInteraction> got;
  Host app;
  app.draw = [&] {
    // The callback runs again on every pass, so both containers start empty; otherwise got[1]
    // would stay the result of the first pass for good.
    registry.clear();
    got.clear();
    got.push_back(library_row("Bracket", "bracket-12 revision r3", "Bracket row", true, palette,
                              registry));
    got.push_back(library_row("Washer", "washer-m8 revision 1", "Washer row", false, palette,
                              registry));
  };
  // The first pass only lays the rows out, since the click below needs the second row's recorded
  // rectangle.
  window.run_pass(app);
  const auto first = registry.find("Bracket row");
  const auto second = registry.find("Washer row");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->kind, ControlKind::selectable);
  EXPECT_TRUE(first->selected);
  EXPECT_FALSE(second->selected);
  EXPECT_EQ(first->rect.height(), kListRowHeight);
  // 40 points of row and 4 of space put consecutive rows 44 points apart, a step the pointer
  // position in RowsUnderX also relies on.
  EXPECT_EQ(second->rect.y0 - first->rect.y1, 4);  // the space below a row
  // A click on the second row.
  const float x = second->rect.x0 + 20;
  const float y = second->rect.y0 + 10;
  bool clicked = false;
  // The pointer rests on the row with the button up in pass 0, the button goes down in pass 1 and
  // is up again from pass 2. The result is accumulated because the callback clears `got` each
  // pass, and the test does not fix which pass reports the click.
  for (int i = 0; i < 4; ++i) {
    window.set_pointer(x, y);
    window.set_mouse_button(0, i == 1);
    window.advance_time(1.0 / 60);
    window.run_pass(app);
    clicked = clicked || got[1].clicked;
    EXPECT_FALSE(got[0].clicked);
  }
  EXPECT_TRUE(clicked);
}

TEST(LibraryWidgets, ElidedTextJob) {
  desktop::HeadlessWindow window(600, 200);
  apply_style();
  Host app;
  TextLayout one, wrapped, cut, breaks;
  float width_of_cut_row = 0;
  app.draw = [&] {
    const Rgba grey = rgba_from_hex(0x808080ff);
    one = elided_text_job("short text", grey, 300);
    wrapped = elided_text_job("alpha beta gamma delta", grey, 90);
    cut = elided_text_job("alpha beta gamma delta epsilon zeta eta theta iota kappa", grey, 90);
    breaks = elided_text_job("one\ntwo\nthree", grey, 300);
    ImFont* font = sans_font(12);
    // Measured with the same font and size as the layout, so the 90-point limit can be checked
    // after the pass.
    width_of_cut_row = font->CalcTextSizeA(12, FLT_MAX, 0, cut.rows.back().c_str()).x;
  };
  window.run_pass(app);
  EXPECT_EQ(one.rows, std::vector<std::string>{"short text"});
  EXPECT_EQ(one.font_size, 12);
  ASSERT_EQ(wrapped.rows.size(), 2u);
  // Joining the rows with one space restores the input, so wrapping drops only the space at the
  // break and no word.
  EXPECT_EQ(wrapped.rows[0] + " " + wrapped.rows[1], "alpha beta gamma delta");
  ASSERT_EQ(cut.rows.size(), 2u);
  EXPECT_TRUE(cut.rows[1].ends_with("\xe2\x80\xa6")) << cut.rows[1];
  EXPECT_LE(width_of_cut_row, 90);
  EXPECT_EQ(breaks.rows.size(), 2u);
  EXPECT_EQ(breaks.rows[0], "one");
  // "two" has plenty of width left; the "…" is there because a third line was dropped.
  EXPECT_EQ(breaks.rows[1], "two\xe2\x80\xa6");
}

TEST(LibraryWidgets, RowsUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const Palette palette = make_palette(dark);
    AccessibilityRegistry registry;
    // One picture shows three states: selected, hovered and plain with a title too long for its
    // row. The pointer's y of 72 is 8 of padding, 44 for the first row and its space, and 20 to
    // reach the middle of the second.
    const auto image = testing::shoot_window(
        "library rows", 360, 150,
        [&] {
          registry.clear();
          library_row("Angle bracket 40 \xc3\x97 40", "bracket-12 revision r3 \xc2\xb7 verified",
                      "selected row", true, palette, registry);
          library_row("Washer M8", "washer-m8 revision 1 \xc2\xb7 not downloaded", "hovered row",
                      false, palette, registry);
          library_row("A part whose name is far too long to fit in one row of this narrow list",
                      "plain-part revision 7", "plain row", false, palette, registry);
        },
        // Over the second row (the host window's padding is 8 points).
        ImVec2{200, 8 + 44 + 20}, false, dark);
    ASSERT_TRUE(image.has_value()) << image.error();
    const std::string name = testing::themed_golden("library_rows", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

}  // namespace
}  // namespace hv::ui
