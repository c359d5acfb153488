// The sketch drawn over the part viewport: its entities and points in their state colours, the
// driving dimensions of the plain rectangle part, the relation labels placed so that none covers
// another, the points a relation tool has picked and the drawing tools' rubber bands and markers
// at the hover point. It also lays out the tool hint and the notice (drawn later with the corner
// furniture) and fills the hit lists the panel reads on the next frame.
//
// All sizes are screen points, y downwards; sketch coordinates are nanometres, projected at z = 0.
// Nothing here fails: a point that cannot be resolved is left out of what needs it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/painter.hpp"
#include "workbench/viewport/records.hpp"
#include "workbench/viewport/theme_colours.hpp"

namespace hv::viewport {

// A wrapped text and the box it sits in (text at the box's top-left + (4, 2)).
struct OverlayText {
  std::string text;
  float wrap_width = 0;
  ui::Rect box;
};

// The hint and notice of one frame; also stored as rectangles in the state's painter boxes.
struct HintAndNotice {
  std::optional<OverlayText> hint;
  std::optional<OverlayText> notice;
};

// The hint of the editor's tool in its pending state, without the "Sketch on Front Plane · "
// in front.
[[nodiscard]] std::string_view tool_hint(const SketchEditorView& editor);

// Lays out the hint (only while a sketch is edited) and the state's notice in `rect` and stores
// both rectangles in state.painter_boxes (cleared when absent).
[[nodiscard]] HintAndNotice layout_hint_and_notice(ui::Rect rect, ViewportState& state,
                                                   const ViewportInput& input);

// A place for a relation's label: the label's centre and, for a distance, the dimension line's
// x (a distance along y) or y (along x).
struct LabelCandidate {
  ScreenPoint centre;
  float offset = 0;
};

// The places a label of w × h points tries, in order, for the relation's points on the screen:
// 80 for a distance with two points, 32 for one point, 56 for a horizontal or vertical relation
// with two points, none otherwise.
[[nodiscard]] std::vector<LabelCandidate> relation_label_candidates(
    const sketch::SketchRelation& relation, std::span<const ScreenPoint> points, float w, float h);

// What the overlay needs of its frame.
struct OverlayFrame {
  Painter& painter;
  ui::Rect rect;
  ViewportState& state;
  const ViewportInput& input;
  const ThemeColours& colours;
  ScreenPoint origin;  // the rectangle's centre, the camera's screen origin
  std::optional<ScreenPoint> pointer;  // the pointer's position from the window toolkit
  // The not-current sketch case of the painter: the sketch is shown in place of (or over) a
  // result that does not belong to it.
  bool sketch_for_missing_solid = false;
};

// Draws the overlay and fills state's box label boxes, relation label boxes and dimension line
// boxes (appended; the caller empties them first). Returns the hint and notice to draw with the
// corner furniture.
[[nodiscard]] HintAndNotice draw_sketch_overlay(const OverlayFrame& frame);

// The two sides of the width × height (nm) rectangle at the origin that `dimension` measures,
// 3 points wide: the bottom and the top for the width, the left and the right for the height.
void highlight_rectangle_edges(Painter& painter, const Camera& camera, ScreenPoint origin,
                               std::uint64_t width_nm, std::uint64_t height_nm,
                               BoxDimension dimension, Colour colour);

}  // namespace hv::viewport
