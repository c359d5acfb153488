// The palette: 26 colours, each with a light and a dark value, in premultiplied RGBA.
//
// Every panel draws with palette entries; the frame pass builds the palette of the current
// theme once per frame. ImGui blends straight (not premultiplied) colours, so an entry goes to
// ImGui through to_imgui, which divides the colour channels by alpha.
#pragma once

#include <array>
#include <cstdint>

#include <imgui.h>

namespace hv::ui {

// One premultiplied colour: red, green, blue, alpha.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Entries with a role, named as the panels use them. One entry may serve several roles.
enum class PaletteEntry : std::uint8_t {
  panel = 0,
  bar = 1,
  separator = 2,
  text = 16,
  muted_text = 17,
  accent = 18,
  ready = 19,
  busy = 20,
  attention = 21,
  remote = 23,

  // The part viewport's roles (its attention is the shell's).
  viewport_top = 3,
  viewport_bottom = 4,
  grid = 5,
  front_plane = 6,
  dimension = 7,
  axis_x = 8,
  axis_y = 9,
  axis_z = 10,
  sketch = 11,
  selection = 12,
  solid_face = 13,
  solid_edge = 14,
  preview = 15,
  body_text = 16,
  info_text = 17,
  loop = 18,
  close_ring = 19,
  error_text = 21,
  simulated_badge_fill = 22,
  remote_badge_text = 23,
  simulated_badge_text = 23,
  draft_fill = 24,
  label_fill = 25,

  // The parts library's roles (its attention is entry 20, its errors entry 21).
  library_text = 16,
  library_secondary_text = 17,
  library_heading = 16,
  library_accent = 18,
  library_success = 19,
  library_attention = 20,
  library_error = 21,
  library_hover_fill = 5,
  library_separator = 2,
};

inline constexpr int kPaletteSize = 26;

struct Palette {
  std::array<Rgba, kPaletteSize> colours{};
  bool dark = false;

  [[nodiscard]] Rgba operator[](int entry) const { return colours.at(static_cast<std::size_t>(entry)); }
  [[nodiscard]] Rgba operator[](PaletteEntry entry) const {
    return colours.at(static_cast<std::size_t>(entry));
  }
};

// The palette of the light (dark = false) or dark theme.
[[nodiscard]] Palette make_palette(bool dark);

// The colour from its eight hexadecimal digits, 0xRRGGBBAA.
[[nodiscard]] constexpr Rgba rgba_from_hex(std::uint32_t rrggbbaa) {
  return {static_cast<std::uint8_t>(rrggbbaa >> 24), static_cast<std::uint8_t>(rrggbbaa >> 16),
          static_cast<std::uint8_t>(rrggbbaa >> 8), static_cast<std::uint8_t>(rrggbbaa)};
}

// Each of the four channels multiplied by `factor`, rounded and clamped to 0..255 (the View
// tools strip is the panel colour at 92 %).
[[nodiscard]] Rgba scaled(Rgba colour, double factor);

// The straight colour ImGui blends: each colour channel × 255 / alpha, rounded and clamped;
// alpha 0 gives 0x00000000.
[[nodiscard]] ImU32 to_imgui(Rgba colour);

}  // namespace hv::ui
