// The part viewport's painter: one frame of the scene, back to front (the background gradient,
// the reference planes, the Front Plane grid, the origin arrows, the solid image or the analytic
// box with their stale and preview texts, then the provenance badge, the view triad with the
// view name and the draft status box), and the drawing helpers the sketch overlay shares.
//
// The painter changes nothing of the part, the sketch or the camera; it writes into the viewport
// state only what it showed, the solid image cache and the rectangles the panel picks with on
// the next frame. All sizes are screen points, model coordinates millimetres. Nothing here fails.
#pragma once

#include <span>
#include <string_view>

#include "platform/pointer_input.hpp"
#include "platform/texture_sink.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/painter.hpp"
#include "workbench/viewport/records.hpp"
#include "workbench/viewport/theme_colours.hpp"

namespace hv::viewport {

// What the viewport draws with in one frame, beside its records.
struct ViewportContext {
  Painter& painter;
  platform::TextureSink& textures;  // receives the solid image
  ui::AccessibilityRegistry& registry;
  // The shell's viewport-focus flag: the keyboard focus is on the viewport while it is set.
  bool& viewport_focused;
  float pixels_per_point = 1;  // the display's
  // The frame's scrolls and pinches (the window pass's pointer events).
  std::span<const platform::PointerEvent> pointer_events = {};
};

// Paints one frame into ctx.painter, clipped to `rect`.
void paint_viewport(ViewportContext& ctx, ui::Rect rect, ViewportState& state,
                    const ViewportInput& input, const ThemeColours& colours);

// One line of text in the proportional font at 11.5 points on a box of the text size + (8, 4)
// centred on `centre`, moved to stay at least 4 points inside the clip rectangle; filled with
// corner radius 3, the text at its top-left + (4, 2). Returns the box.
ui::Rect draw_label_box(Painter& painter, ScreenPoint centre, std::string_view text,
                        Colour text_colour, Colour fill);

// The 12 edges of the axis-aligned box between two opposite corners (mm), dashed: 1.5 points
// wide, dashes of 6 and gaps of 4 points.
void dashed_box_edges(Painter& painter, const Camera& camera, ScreenPoint origin, const Vec3& min,
                      const Vec3& max, Colour colour);

// The faces of the box that face the viewer, each shaded by its light factor, with `alpha`; the
// outline of each face only when its width is above 0 and its colour is not zero.
void shaded_box(Painter& painter, const Camera& camera, ScreenPoint origin, const Vec3& min,
                const Vec3& max, Colour fill, std::uint8_t alpha, float outline_width,
                Colour outline_colour);

}  // namespace hv::viewport
