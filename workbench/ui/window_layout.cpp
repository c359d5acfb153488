/*
 * Cuts fixed bands off the top, foot and left of the content rectangle and gives the centre the
 * rest, less a bottom area when the drawer or library is open. Neighbours share the same edge
 * value, so no gap opens between them.
 */
#include "workbench/ui/window_layout.hpp"

namespace hv::ui {

WindowLayout window_layout(Rect r, LayoutFlags flags) {
  WindowLayout out;
  const float t1 = r.y0 + kTitleBarHeight;
  const float t2 = t1 + kCommandTabsHeight;
  const float t3 = t2 + kCommandBarHeight;
  const float s = r.y1 - kStatusBandHeight;
  const float l = r.x0 + kLeftColumnWidth;
  const float u = r.x1 - kUnitsWidth;
  const bool bottom = flags.drawer_open || flags.library_open;
  // At 720 high from y 0, s is 692 and the bottom area starts at 692 - 232 = 460.
  const float bottom_height = r.height() >= 700 ? 232.0f : 204.0f;
  const float b = bottom ? s - bottom_height : s;

  out.title_bar = {r.x0, r.y0, r.x1, t1};
  out.command_tabs = {r.x0, t1, r.x1, t2};
  out.command_bar = {r.x0, t2, r.x1, t3};
  out.left_column = {r.x0, t3, l, s};
  const float details = flags.editor_open ? 92.0f : 268.0f;
  out.upper_panel = {r.x0, t3, l, s - details};
  out.selection_details = {r.x0, s - details, l, s};
  out.centre = {l, t3, r.x1, b};
  if (bottom) {
    out.bottom_area = Rect{l, b, r.x1, s};
    if (flags.drawer_open) {
      // The limit applies to the bottom area, not the window: a 1132 wide window leaves 900.
      const float w = out.bottom_area->width() >= 900 ? 420.0f : 376.0f;
      out.event_log = Rect{l, b, r.x1 - w, s};
      out.drawer_controls = Rect{r.x1 - w, b, r.x1, s};
    }
  }
  const Rect& c = out.centre;
  out.view_tools_strip = {c.x1 - 386, c.y0 + 8, c.x1 - 8, c.y0 + 38};
  const Rect& v = out.view_tools_strip;
  out.view_tools_content = {v.x0 + 4, v.y0 + 2, v.x1 - 4, v.y1 - 2};
  out.status_bar = {r.x0, s, u, r.y1};
  out.units = {u, s, r.x1, r.y1};
  return out;
}

}  // namespace hv::ui
