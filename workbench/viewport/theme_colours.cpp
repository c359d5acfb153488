/*
 * Fills the viewport's role colours from the shell's palette: each palette entry is packed by
 * ui::to_imgui and split back into bytes, while the grid's tone is chosen here by the palette's
 * dark flag.
 */
#include "workbench/viewport/theme_colours.hpp"

namespace hv::viewport {
namespace {

// Shifts by ImGui's own IM_COL32 constants, so the channels stay right if ImGui is built with
// another byte order; the cast drops the bits above the wanted channel.
Colour straight(const ui::Palette& palette, ui::PaletteEntry entry) {
  const ImU32 c = ui::to_imgui(palette[entry]);
  return {static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT),
          static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT),
          static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT),
          static_cast<std::uint8_t>(c >> IM_COL32_A_SHIFT)};
}

}  // namespace

// A role added to ThemeColours needs a line here too: without one it keeps Colour's default of
// four zeros, which is fully transparent.
ThemeColours make_theme_colours(const ui::Palette& palette) {
  using E = ui::PaletteEntry;
  const auto c = [&](E entry) { return straight(palette, entry); };
  ThemeColours t;
  t.viewport_top = c(E::viewport_top);
  t.viewport_bottom = c(E::viewport_bottom);
  // The grid's own tone, a step darker (lighter in the dark theme) than the panel fills: it has
  // to read over the whole background gradient.
  t.grid = palette.dark ? Colour{0x4b, 0x53, 0x5e, 0xff} : Colour{0xbf, 0xc7, 0xd2, 0xff};
  t.front_plane = c(E::front_plane);
  t.dimension = c(E::dimension);
  t.axis_x = c(E::axis_x);
  t.axis_y = c(E::axis_y);
  t.axis_z = c(E::axis_z);
  t.sketch = c(E::sketch);
  t.selection = c(E::selection);
  t.solid_face = c(E::solid_face);
  t.solid_edge = c(E::solid_edge);
  t.preview = c(E::preview);
  t.body_text = c(E::body_text);
  t.info_text = c(E::info_text);
  t.loop = c(E::loop);
  t.close_ring = c(E::close_ring);
  t.attention = c(E::attention);
  t.error_text = c(E::error_text);
  t.simulated_badge_fill = c(E::simulated_badge_fill);
  t.remote_badge_text = c(E::remote_badge_text);
  t.simulated_badge_text = c(E::simulated_badge_text);
  t.draft_fill = c(E::draft_fill);
  t.label_fill = c(E::label_fill);
  t.dark = palette.dark;
  return t;
}

}  // namespace hv::viewport
