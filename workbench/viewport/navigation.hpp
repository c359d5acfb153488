// Navigating the part viewport: orbit, pan and zoom drags, scrolls and pinches, the arrow keys,
// and the view events of the shell's commands (standard views, Normal To, the zooms, a sketch
// session opening, the extrusion dialog, a new part). Each reads and updates the viewport's
// state only; the shell applies what the view event result asks of the part selection and the
// keyboard focus. Nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/pointer_input.hpp"
#include "workbench/viewport/records.hpp"

namespace hv::viewport {

using platform::KeyModifiers;

// The gesture a drag starts with, for the navigation rules: a middle drag pans with Ctrl (or the
// command modifier), zooms with Shift and orbits otherwise; a primary drag with Alt pans with
// Shift and orbits otherwise. None for every other drag (the sketch's drags are picking's).
[[nodiscard]] std::optional<GestureKind> navigation_gesture(bool middle_down, bool primary_down,
                                                            KeyModifiers modifiers);

// One frame of a running orbit, pan or zoom drag, (dx, dy) being the pointer's movement in points
// since the last frame. Other gestures change nothing.
void apply_drag_motion(ViewportState& state, float dx, float dy);

// The frame's scrolls and pinches, in order, while the pointer is over the area; zooms are
// anchored at the pointer when it is known.
void apply_pointer_events(ViewportState& state, std::span<const platform::PointerEvent> events,
                          std::optional<ScreenPoint> pointer);

// The arrow keys pressed in this frame.
struct ArrowKeys {
  bool right = false;
  bool left = false;
  bool up = false;
  bool down = false;
};

// The arrow keys while the area has the keyboard focus: Ctrl (or the command modifier) pans by
// 40 points a key, else they turn by 15 degrees (90 with Shift).
void apply_arrow_keys(ViewportState& state, ArrowKeys keys, KeyModifiers modifiers);

// The events of the shell that change the view.
enum class ViewEvent : std::uint8_t {
  front,
  top,
  right,
  isometric,
  normal_to,
  zoom_to_fit,
  zoom_in,
  zoom_out,
  sketch_opened,          // a sketch editing session opens
  extrude_dialog_opened,  // the Extruded Boss/Base dialog opens
  depth_applied,          // the dialog's OK applies a changed depth
  document_replaced,      // a new or opened part
};

// What the shell does beside the view change.
struct ViewEventEffect {
  bool clear_selection = false;  // the part selection is cleared
  bool focus_viewport = false;   // the viewport takes the keyboard focus
  friend bool operator==(const ViewEventEffect&, const ViewEventEffect&) = default;
};

// Applies one view event. Normal To reads `selection`: a reference plane gives its standard view
// (Front, Top or Right), anything else Front.
ViewEventEffect apply_view_event(ViewportState& state, ViewEvent event, ViewportPick selection);

}  // namespace hv::viewport
