// The viewport panel's input steps: the hover point, drag start, drag, drag end and clicks, then
// the frame's scrolls and pinches while the pointer is over the area, then the arrow keys while
// the area has the keyboard focus. They read the toolkit's facts of one frame (gathered by the
// panel, or written by tests) and change the viewport state and the outcome only.
// Nothing here fails.
#pragma once

#include <optional>
#include <span>

#include "platform/pointer_input.hpp"
#include "workbench/viewport/navigation.hpp"
#include "workbench/viewport/records.hpp"

namespace hv::viewport {

// The toolkit's input of one frame as the viewport sees it.
struct InputFacts {
  std::optional<ScreenPoint> pointer;  // none when the pointer is outside the window
  std::optional<ScreenPoint> press;    // where the button of the current press went down
  ScreenPoint delta;                   // the pointer's movement since the last frame, points
  bool hovered = false;                // the pointer is over the area
  bool focused = false;                // the area has the keyboard focus
  bool drag_started = false;           // a drag on the area passed its threshold in this frame
  bool dragging = false;               // a drag on the area runs in this frame (with the first)
  bool drag_stopped = false;           // the drag's button was released in this frame
  bool primary_down = false;
  bool middle_down = false;
  bool click = false;         // a primary click (released without a drag) or a keyboard activation
  bool double_click = false;  // the second press of a primary double click
  KeyModifiers modifiers;
  std::span<const platform::PointerEvent> events;  // the frame's scrolls and pinches
  ArrowKeys arrows;                                 // pressed in this frame
};

// Steps 5 to 7 of the panel, in that order.
void handle_viewport_input(ViewportState& state, const ViewportInput& input,
                           const InputFacts& facts, ViewportOutcome& outcome);

}  // namespace hv::viewport
