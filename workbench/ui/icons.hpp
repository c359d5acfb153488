// The 33 line icons and the two primitives they are drawn with.
//
// An icon is a constant list of shapes in unit-square coordinates (x right, y down, (0, 0) the
// top-left corner); a point (u, v) lands at rect.min + (u·width, v·height). Outline shapes take
// the outline colour, accent shapes the accent colour; a stroke whose width is not positive or
// whose colour is fully transparent black draws nothing. Colours are premultiplied palette
// colours. Nothing here can fail.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <imgui.h>

#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::ui {

enum class IconKind : std::uint8_t {
  sketch = 0,
  exit_sketch,
  rectangle,
  smart_dimension,
  extrude,
  plane,
  origin,
  sketch_profile,
  feature,
  ok,
  cancel,
  zoom_to_fit,
  zoom_in,
  zoom_out,
  front,
  top,
  right,
  isometric,
  normal_to,
  search,
  undo,
  redo,
  rebuild,
  parts_library,
  project,
  file,
  line,
  circle,
  select,
  delete_,
  horizontal,
  vertical,
  fix,
};
inline constexpr int kIconCount = 33;
inline constexpr std::uint8_t kNoIcon = 255;  // a command without an icon

struct Stroke {
  float width = 0;
  Rgba colour;
};

// Draws the open polyline through 2 to 8 unit-square points mapped into `rect`.
void scale_icon_points(ImDrawList* list, Rect rect, std::span<const ImVec2> points, Stroke stroke);

// The box of icons 4, 8 and 14 to 17: three closed faces with a 1.2 px outline stroke; with
// `fill`, the face `face` (0 front, 1 top, 2 right) is filled with the accent whose four
// channels are each multiplied by 0.7.
void paint_icon_shapes(ImDrawList* list, Rect rect, bool fill, int face, Rgba outline, Rgba accent);

// The accent of a filled box face: each channel × 0.7, rounded half away from zero, clamped.
[[nodiscard]] Rgba box_face_fill(Rgba accent);

// One shape of an icon, as data, so that tests can check the geometry.
struct IconShape {
  enum class Type : std::uint8_t { polyline, circle, dot, triangle, box };
  enum class Ink : std::uint8_t { outline, accent };
  Type type = Type::polyline;
  Ink ink = Ink::outline;
  float width = 0;               // stroke width in pixels (polylines, circles)
  std::vector<ImVec2> points;    // polyline points; the centre of a circle, dot or triangle
  bool closed = false;           // the polyline repeats its first point
  float radius_px = 0;           // circle and dot radius: pixels ...
  float radius_of_width = 0;     // ... plus this fraction of the rectangle's width
  bool radius_of_min_side = false;  // the fraction is of min(width, height)
  std::array<ImVec2, 3> corners_px{};  // triangle corners, pixel offsets from the point
  int box_face = -1;             // the filled face of a box, or -1
};

// The shapes of one icon, in drawing order.
[[nodiscard]] const std::vector<IconShape>& icon_shapes(IconKind icon);

// Draws one icon into the rectangle (icon buttons pass an 18 × 18 square).
void paint_icon(ImDrawList* list, Rect rect, IconKind icon, Rgba outline, Rgba accent);

}  // namespace hv::ui
