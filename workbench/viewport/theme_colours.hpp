// The viewport's colours of one frame, by role, for the light or the dark theme: built from the
// shell's palette every frame and passed to the painter and the solid image untouched. Nothing
// here fails.
#pragma once

#include <array>
#include <cstdint>

#include "workbench/ui/palette.hpp"

namespace hv::viewport {

// A straight (not premultiplied) colour: red, green, blue, alpha.
struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  [[nodiscard]] std::array<std::uint8_t, 3> rgb() const { return {r, g, b}; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct ThemeColours {
  Colour viewport_top;
  Colour viewport_bottom;
  Colour grid;
  Colour front_plane;
  Colour dimension;
  Colour axis_x;
  Colour axis_y;
  Colour axis_z;
  Colour sketch;
  Colour selection;
  Colour solid_face;
  Colour solid_edge;
  Colour preview;
  Colour body_text;
  Colour info_text;
  Colour loop;
  Colour close_ring;
  Colour attention;
  Colour error_text;
  Colour simulated_badge_fill;
  Colour remote_badge_text;
  Colour simulated_badge_text;
  Colour draft_fill;
  Colour label_fill;
  bool dark = false;
  friend bool operator==(const ThemeColours&, const ThemeColours&) = default;
};

// The roles from their palette entries, each turned into the straight colour the window toolkit
// blends (ui::to_imgui: channel × 255 / alpha), and the palette's dark flag.
[[nodiscard]] ThemeColours make_theme_colours(const ui::Palette& palette);

}  // namespace hv::viewport
