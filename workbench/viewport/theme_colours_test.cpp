/*
 * Checks make_theme_colours against the light and dark palettes from ui::make_palette. One test
 * compares the roles with a table of hex values, one repeats three of them as decimal numbers, and
 * one measures the grid's contrast with the background. Each test builds its own colours, so the
 * tests share no state and can run in any order.
 */
#include "workbench/viewport/theme_colours.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "workbench/ui/testing/screen_contrast.hpp"

namespace hv::viewport {
namespace {

// Reads the number as red, green, blue, alpha from the top byte down; each cast keeps the low
// eight bits. 0xffffffe1 gives 255, 255, 255 at alpha 225.
Colour hex(std::uint32_t rrggbbaa) {
  return {static_cast<std::uint8_t>(rrggbbaa >> 24), static_cast<std::uint8_t>(rrggbbaa >> 16),
          static_cast<std::uint8_t>(rrggbbaa >> 8), static_cast<std::uint8_t>(rrggbbaa)};
}

// The straight colours of every role in both themes. All palette entries behind them are opaque
// except label_fill's (e1e1e1e1 and 111316d7), which become 255/255/255 at 225 and, from
// 17, 19, 22 × 255 / 215, 20/23/26 at 215.
TEST(ThemeColours, EveryRoleInBothThemes) {
  // The pointer to member lets one loop read the same role from both results, and the name is
  // there for the failure message.
  struct Row {
    const char* role;
    Colour ThemeColours::*member;
    std::uint32_t light;
    std::uint32_t dark;
  };
  // Nothing ties this table to the struct: a role added to ThemeColours goes unchecked until it
  // has a row here.
  const Row rows[] = {
      {"viewport_top", &ThemeColours::viewport_top, 0xf8f9fbff, 0x30353dff},
      {"viewport_bottom", &ThemeColours::viewport_bottom, 0xe2e7edff, 0x1f2227ff},
      {"grid", &ThemeColours::grid, 0xbfc7d2ff, 0x4b535eff},
      {"front_plane", &ThemeColours::front_plane, 0x3f78b5ff, 0x7aa7d6ff},
      {"dimension", &ThemeColours::dimension, 0x2b3440ff, 0xd7dde5ff},
      {"axis_x", &ThemeColours::axis_x, 0xc8413aff, 0xe0605aff},
      {"axis_y", &ThemeColours::axis_y, 0x2f8a3cff, 0x6cc070ff},
      {"axis_z", &ThemeColours::axis_z, 0x2f74c4ff, 0x5a9de0ff},
      {"sketch", &ThemeColours::sketch, 0x1f6fd1ff, 0x6fb3ffff},
      {"selection", &ThemeColours::selection, 0xc77c00ff, 0xffcc4dff},
      {"solid_face", &ThemeColours::solid_face, 0x8ea5c1ff, 0x7f9ab8ff},
      {"solid_edge", &ThemeColours::solid_edge, 0x26354aff, 0xdbe4efff},
      {"preview", &ThemeColours::preview, 0xb85f00ff, 0xffb347ff},
      {"body_text", &ThemeColours::body_text, 0x1d2127ff, 0xe6e8ebff},
      {"info_text", &ThemeColours::info_text, 0x56606bff, 0xa3a9b1ff},
      {"loop", &ThemeColours::loop, 0x1f6fd1ff, 0x4d9fffff},
      {"close_ring", &ThemeColours::close_ring, 0x23783eff, 0x63c780ff},
      {"attention", &ThemeColours::attention, 0xb3302aff, 0xff7a70ff},
      {"error_text", &ThemeColours::error_text, 0xb3302aff, 0xff7a70ff},
      {"simulated_badge_fill", &ThemeColours::simulated_badge_fill, 0xece4fbff, 0x3a2f4fff},
      {"remote_badge_text", &ThemeColours::remote_badge_text, 0x52328cff, 0xdccbffff},
      {"simulated_badge_text", &ThemeColours::simulated_badge_text, 0x52328cff, 0xdccbffff},
      {"draft_fill", &ThemeColours::draft_fill, 0xfcefd5ff, 0x3d3220ff},
      {"label_fill", &ThemeColours::label_fill, 0xffffffe1, 0x14171ad7},
  };
  const ThemeColours light = make_theme_colours(ui::make_palette(false));
  const ThemeColours dark = make_theme_colours(ui::make_palette(true));
  EXPECT_FALSE(light.dark);
  EXPECT_TRUE(dark.dark);
  for (const Row& row : rows) {
    // The expectations below are the same two lines for each row, so without the trace a failure
    // would not say which role broke.
    SCOPED_TRACE(row.role);
    EXPECT_EQ(light.*row.member, hex(row.light));
    EXPECT_EQ(dark.*row.member, hex(row.dark));
  }
}

// The three colours the assembly preview pins.
TEST(ThemeColours, PinnedValues) {
  const ThemeColours light = make_theme_colours(ui::make_palette(false));
  const ThemeColours dark = make_theme_colours(ui::make_palette(true));
  EXPECT_EQ(light.viewport_top, (Colour{248, 249, 251, 255}));
  EXPECT_EQ(dark.viewport_top, (Colour{48, 53, 61, 255}));
  EXPECT_EQ(light.body_text, (Colour{29, 33, 39, 255}));
  EXPECT_EQ(dark.body_text, (Colour{230, 232, 235, 255}));
  EXPECT_EQ(light.error_text, (Colour{179, 48, 42, 255}));
  EXPECT_EQ(dark.error_text, (Colour{255, 122, 112, 255}));
}

// The grid stands out from both ends of the background gradient in both themes.
TEST(ThemeColours, TheGridReadsOverTheWholeBackground) {
  const auto rgba = [](Colour c) { return ui::Rgba{c.r, c.g, c.b, c.a}; };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const ThemeColours t = make_theme_colours(ui::make_palette(dark));
    // The tight case is the end nearer the grid in tone: the bottom in the light theme (e2e7ed
    // against bfc7d2), the top in the dark one (30353d against 4b535e). A change to the grid or to
    // either end has to keep the ratio there.
    for (const Colour background : {t.viewport_top, t.viewport_bottom}) {
      EXPECT_GE(ui::testing::contrast_ratio(rgba(t.grid), rgba(background)), 1.35);
    }
  }
}

}  // namespace
}  // namespace hv::viewport
