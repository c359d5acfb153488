// A 2D view that pans and zooms about an anchor, the zoom kept within its range. Nothing here
// fails: a factor that gives no number changes nothing.
#pragma once

namespace hv::viewport {

// A 2D view that pans and zooms: the assembly preview's.
struct PanZoomView {
  double pan_x = 0;
  double pan_y = 0;
  double zoom = 1;  // kept within kMinViewZoom … kMaxViewZoom
};

inline constexpr double kMinViewZoom = 0.05;
inline constexpr double kMaxViewZoom = 200;

// Multiplies the zoom by `factor` (clamped to the zoom range) and moves the pan so the anchor
// keeps its place on screen: p becomes ratio · (p + a) − a with the ratio of the zooms. A factor
// that gives no number changes nothing.
void zoom_about(PanZoomView& view, double factor, double anchor_x, double anchor_y);

}  // namespace hv::viewport
