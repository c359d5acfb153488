/*
 * Checks window_layout against rectangles worked out by hand, for the plain window, the open
 * drawer or library, and the open command editor. The cases sit on both sides of each size
 * threshold, so a moved limit or a changed comparison shows up. Whole numbers of this size are
 * exact in float, which lets the rectangles be compared for equality.
 */
#include "workbench/ui/window_layout.hpp"

#include <gtest/gtest.h>

namespace hv::ui {
namespace {

TEST(WindowLayout, RegionsOfTheDefaultWindow) {
  // With no flag set, the foot of the centre is the top of the status band, 720 - 28 = 692. The
  // selection details start at 692 - 268 = 424 and the units at 1280 - 214 = 1066.
  const auto l = window_layout({0, 0, 1280, 720}, {});
  EXPECT_EQ(l.title_bar, (Rect{0, 0, 1280, 34}));
  EXPECT_EQ(l.command_tabs, (Rect{0, 34, 1280, 60}));
  EXPECT_EQ(l.command_bar, (Rect{0, 60, 1280, 100}));
  EXPECT_EQ(l.left_column, (Rect{0, 100, 232, 692}));
  EXPECT_EQ(l.upper_panel, (Rect{0, 100, 232, 424}));
  EXPECT_EQ(l.selection_details, (Rect{0, 424, 232, 692}));
  EXPECT_EQ(l.centre, (Rect{232, 100, 1280, 692}));
  EXPECT_FALSE(l.bottom_area.has_value());
  EXPECT_FALSE(l.event_log.has_value());
  EXPECT_EQ(l.view_tools_strip, (Rect{894, 108, 1272, 138}));
  EXPECT_EQ(l.view_tools_content, (Rect{898, 110, 1268, 136}));
  EXPECT_EQ(l.status_bar, (Rect{0, 692, 1066, 720}));
  EXPECT_EQ(l.units, (Rect{1066, 692, 1280, 720}));
}

TEST(WindowLayout, BottomAreaTable) {
  struct Case {
    const char* name;
    Rect content;
    LayoutFlags flags;
    Rect bottom;
    bool drawer;
    Rect event_log;
    Rect controls;
  };
  // The flags are positional: drawer, library, editor. Reordering the fields of LayoutFlags would
  // silently change what these cases test. Widths 1131 and 1132 leave 899 and 900 for the bottom
  // area, either side of the step from 376 to 420.
  const Case cases[] = {
      {"drawer at 1280 x 720", {0, 0, 1280, 720}, {true, false, false}, {232, 460, 1280, 692},
       true, {232, 460, 860, 692}, {860, 460, 1280, 692}},
      {"drawer at the minimum size", {0, 0, 1024, 640}, {true, false, false},
       {232, 408, 1024, 612}, true, {232, 408, 648, 612}, {648, 408, 1024, 612}},
      {"699 high gets 204", {0, 0, 1280, 699}, {true, false, false}, {232, 467, 1280, 671},
       true, {232, 467, 860, 671}, {860, 467, 1280, 671}},
      {"bottom 899 wide gets 376", {0, 0, 1131, 720}, {true, false, false},
       {232, 460, 1131, 692}, true, {232, 460, 755, 692}, {755, 460, 1131, 692}},
      {"bottom 900 wide gets 420", {0, 0, 1132, 720}, {true, false, false},
       {232, 460, 1132, 692}, true, {232, 460, 712, 692}, {712, 460, 1132, 692}},
      {"library alone has no drawer", {0, 0, 1280, 720}, {false, true, false},
       {232, 460, 1280, 692}, false, {}, {}},
      {"content offset", {10, 20, 1290, 740}, {true, false, false}, {242, 480, 1290, 712},
       true, {242, 480, 870, 712}, {870, 480, 1290, 712}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto l = window_layout(c.content, c.flags);
    ASSERT_TRUE(l.bottom_area.has_value());
    EXPECT_EQ(*l.bottom_area, c.bottom);
    // The centre must end where the bottom area begins, while the left column runs on down to the
    // status band.
    EXPECT_EQ(l.centre.y1, c.bottom.y0);
    EXPECT_EQ(l.left_column.y1, c.bottom.y1);
    // The event log and the drawer controls are set together, so this one check also covers
    // reading the controls below. The library case leaves its two rectangles empty and never
    // compares them.
    ASSERT_EQ(l.event_log.has_value(), c.drawer);
    if (c.drawer) {
      EXPECT_EQ(*l.event_log, c.event_log);
      EXPECT_EQ(*l.drawer_controls, c.controls);
    }
  }
}

TEST(WindowLayout, EditorShrinksTheSelectionDetails) {
  // The details shrink from 268 to 92, so the split moves down to 692 - 92 = 600.
  const auto l = window_layout({0, 0, 1280, 720}, {false, false, true});
  EXPECT_EQ(l.upper_panel, (Rect{0, 100, 232, 600}));
  EXPECT_EQ(l.selection_details, (Rect{0, 600, 232, 692}));
}

}  // namespace
}  // namespace hv::ui

namespace hv::ui {
namespace {

// The numbers the frame pass lays the window out with, at the drawer's two heights.
TEST(PanelHelpers, WindowLayoutNumbers) {
  struct Row {
    const char* name;
    Rect window;
    Rect drawer;
    Rect viewport;
    Rect left_panel;
    Rect status_bar;
    Rect status_right;
  };
  // One pixel of window height switches the drawer from 204 to 232. The centre's foot therefore
  // jumps up, from 671 - 204 = 467 to 672 - 232 = 440, although the window grew.
  const Row rows[] = {
      {"699 high: the drawer is 204 high", {0, 0, 1280, 699}, {232, 467, 1280, 671},
       {232, 100, 1280, 467}, {0, 100, 232, 671}, {0, 671, 1066, 699}, {1066, 671, 1280, 699}},
      {"700 high: the drawer is 232 high", {0, 0, 1280, 700}, {232, 440, 1280, 672},
       {232, 100, 1280, 440}, {0, 100, 232, 672}, {0, 672, 1066, 700}, {1066, 672, 1280, 700}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto l = window_layout(row.window, {true, false, false});
    ASSERT_TRUE(l.bottom_area.has_value());
    EXPECT_EQ(*l.bottom_area, row.drawer);
    EXPECT_EQ(l.centre, row.viewport);
    EXPECT_EQ(l.left_column, row.left_panel);
    EXPECT_EQ(l.status_bar, row.status_bar);
    EXPECT_EQ(l.units, row.status_right);
    EXPECT_EQ(l.title_bar, (Rect{0, 0, 1280, 34}));
    EXPECT_EQ(l.command_tabs, (Rect{0, 34, 1280, 60}));
    EXPECT_EQ(l.command_bar, (Rect{0, 60, 1280, 100}));
  }
}

}  // namespace
}  // namespace hv::ui
