/*
 * Scales a view about an anchor, taking the pan ratio from the clamped zoom, so a view already at
 * a limit gets ratio 1.
 */
#include "workbench/viewport/pan_zoom.hpp"

#include <algorithm>
#include <cmath>

namespace hv::viewport {

void zoom_about(PanZoomView& view, double factor, double anchor_x, double anchor_y) {
  const double wanted = view.zoom * factor;
  // std::clamp would hand a NaN on, because comparisons with it are false.
  if (std::isnan(wanted)) return;
  const double next = std::clamp(wanted, kMinViewZoom, kMaxViewZoom);
  const double ratio = next / view.zoom;
  view.pan_x = ratio * (view.pan_x + anchor_x) - anchor_x;
  view.pan_y = ratio * (view.pan_y + anchor_y) - anchor_y;
  view.zoom = next;
}

}  // namespace hv::viewport
