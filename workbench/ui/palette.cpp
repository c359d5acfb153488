/*
 * Keeps the colours of both themes in one table and converts them for drawing. make_palette copies
 * one column into a Palette; the entries stay premultiplied, also through scaled, until to_imgui
 * makes them straight, so scaling has to come first.
 */
#include "workbench/ui/palette.hpp"

#include <algorithm>
#include <cmath>

namespace hv::ui {
namespace {

struct Pair {
  std::uint32_t light;
  std::uint32_t dark;
};

// The position in this table is the number PaletteEntry refers to, so moving a row recolours every
// role with that number.
constexpr Pair kEntries[kPaletteSize] = {
    {0xf7f8faff, 0x22252aff}, {0xe7eaefff, 0x191b1fff}, {0xcdd3dbff, 0x363b42ff},
    {0xf8f9fbff, 0x30353dff}, {0xe2e7edff, 0x1f2227ff}, {0xd5dbe3ff, 0x3a4049ff},
    {0x3f78b5ff, 0x7aa7d6ff}, {0x2b3440ff, 0xd7dde5ff}, {0xc8413aff, 0xe0605aff},
    {0x2f8a3cff, 0x6cc070ff}, {0x2f74c4ff, 0x5a9de0ff}, {0x1f6fd1ff, 0x6fb3ffff},
    {0xc77c00ff, 0xffcc4dff}, {0x8ea5c1ff, 0x7f9ab8ff}, {0x26354aff, 0xdbe4efff},
    {0xb85f00ff, 0xffb347ff}, {0x1d2127ff, 0xe6e8ebff}, {0x56606bff, 0xa3a9b1ff},
    {0x1f6fd1ff, 0x4d9fffff}, {0x23783eff, 0x63c780ff}, {0x985a00ff, 0xf0ad4eff},
    {0xb3302aff, 0xff7a70ff}, {0xece4fbff, 0x3a2f4fff}, {0x52328cff, 0xdccbffff},
    {0xfcefd5ff, 0x3d3220ff}, {0xe1e1e1e1, 0x111316d7},
};

// Clamps while still a double, because casting an out-of-range double to an 8-bit integer is
// undefined.
std::uint8_t clamp_round(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

}  // namespace

Palette make_palette(bool dark) {
  Palette p;
  p.dark = dark;
  for (int i = 0; i < kPaletteSize; ++i) {
    p.colours[static_cast<std::size_t>(i)] = rgba_from_hex(dark ? kEntries[i].dark : kEntries[i].light);
  }
  return p;
}

Rgba scaled(Rgba colour, double factor) {
  return {clamp_round(colour.r * factor), clamp_round(colour.g * factor),
          clamp_round(colour.b * factor), clamp_round(colour.a * factor)};
}

ImU32 to_imgui(Rgba colour) {
  // Avoids dividing by a zero alpha.
  if (colour.a == 0) return 0;
  const double a = colour.a;
  return IM_COL32(clamp_round(colour.r * 255.0 / a), clamp_round(colour.g * 255.0 / a),
                  clamp_round(colour.b * 255.0 / a), colour.a);
}

}  // namespace hv::ui
