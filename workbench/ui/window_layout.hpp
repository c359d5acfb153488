// The window's region geometry: the rectangles of the layout, computed from the content
// rectangle with fixed sizes. A pure function: the frame pass calls it every frame, so a
// resize takes effect in the next frame.
#pragma once

#include <optional>

#include "workbench/ui/rect.hpp"

namespace hv::ui {

inline constexpr float kTitleBarHeight = 34;
inline constexpr float kCommandTabsHeight = 26;
inline constexpr float kCommandBarHeight = 40;
inline constexpr float kStatusBandHeight = 28;
inline constexpr float kLeftColumnWidth = 232;
inline constexpr float kUnitsWidth = 214;

struct LayoutFlags {
  bool drawer_open = false;   // the Diagnostics drawer
  bool library_open = false;  // the Parts Library
  bool editor_open = false;   // a command editor (sketch or depth entry)
};

struct WindowLayout {
  Rect title_bar;
  Rect command_tabs;
  Rect command_bar;
  Rect left_column;
  Rect upper_panel;        // the left column above the selection details
  Rect selection_details;  // the foot of the left column
  Rect centre;
  std::optional<Rect> bottom_area;  // with the drawer or the Parts Library open
  std::optional<Rect> event_log;        // the left part of the bottom area, with the drawer open
  std::optional<Rect> drawer_controls;  // its right part, with the drawer open
  Rect view_tools_strip;
  Rect view_tools_content;
  Rect status_bar;
  Rect units;  // units and diagnostics, the right end of the status band
};

// The regions of the content rectangle `content` (x0, y0)–(x1, y1).
[[nodiscard]] WindowLayout window_layout(Rect content, LayoutFlags flags);

}  // namespace hv::ui
