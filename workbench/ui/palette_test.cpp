/*
 * Checks that palette entries resolve to the right colour in each theme, and that scaling and
 * conversion to straight colours round as expected.
 */
#include "workbench/ui/palette.hpp"

#include <gtest/gtest.h>

namespace hv::ui {
namespace {

TEST(Palette, RolesInBothThemes) {
  const auto light = make_palette(false);
  const auto dark = make_palette(true);
  EXPECT_FALSE(light.dark);
  EXPECT_TRUE(dark.dark);
  EXPECT_EQ(light[PaletteEntry::panel], rgba_from_hex(0xf7f8faff));
  EXPECT_EQ(light[PaletteEntry::bar], rgba_from_hex(0xe7eaefff));
  EXPECT_EQ(light[PaletteEntry::separator], rgba_from_hex(0xcdd3dbff));
  EXPECT_EQ(dark[PaletteEntry::text], rgba_from_hex(0xe6e8ebff));
  EXPECT_EQ(dark[PaletteEntry::accent], rgba_from_hex(0x4d9fffff));
  // Entry 25 is read by its number and is the only entry with an alpha below 255.
  EXPECT_EQ(light[25], rgba_from_hex(0xe1e1e1e1));
  EXPECT_EQ(dark[25], rgba_from_hex(0x111316d7));
}

TEST(Palette, ToImguiUndoesThePremultiplication) {
  struct Case {
    const char* name;
    Rgba in;
    ImU32 out;
  };
  // In the "view tools fill" case red goes from 247 to 227 and alpha from 255 to 235 at 92 %; then
  // 227 * 255 / 235 rounds to 246. Dividing after rounding is why it is not 247 again.
  const Case cases[] = {
      {"opaque stays", rgba_from_hex(0xf7f8faff), IM_COL32(0xf7, 0xf8, 0xfa, 0xff)},
      {"light entry 25", rgba_from_hex(0xe1e1e1e1), IM_COL32(255, 255, 255, 225)},
      {"dark entry 25", rgba_from_hex(0x111316d7), IM_COL32(20, 23, 26, 215)},
      {"view tools fill", scaled(rgba_from_hex(0xf7f8faff), 0.92), IM_COL32(246, 247, 250, 235)},
      {"transparent", Rgba{0, 0, 0, 0}, 0},
      {"channel above alpha clamps", Rgba{200, 0, 0, 100}, IM_COL32(255, 0, 0, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_imgui(c.in), c.out);
  }
  EXPECT_EQ(scaled(rgba_from_hex(0xf7f8faff), 0.92), (Rgba{227, 228, 230, 235}));
}

}  // namespace
}  // namespace hv::ui
