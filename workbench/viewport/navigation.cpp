/*
 * Turns drags, scrolls, pinches, arrow keys and shell commands into changes of a ViewportState's
 * camera. Turning goes through orbit, which also marks the orientation custom, while pans and
 * zooms leave it alone, so a named view survives them. Drags take two calls: navigation_gesture
 * chooses the kind, and apply_drag_motion acts on the kind held in the state. A fit is not worked
 * out here but requested through fit_pending.
 */
#include "workbench/viewport/navigation.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace hv::viewport {
namespace {

ScreenPoint area_centre(const ViewportState& state) {
  return {(state.rect.x0 + state.rect.x1) / 2, (state.rect.y0 + state.rect.y1) / 2};
}

void orbit(ViewportState& state, double yaw_step, double pitch_step) {
  orbit_camera(state.camera, yaw_step, pitch_step);
  state.orientation = ViewOrientation::custom;
}

void zoom(ViewportState& state, double factor, std::optional<ScreenPoint> pointer) {
  zoom_camera(state.camera, factor, pointer, area_centre(state));
}

}  // namespace

std::optional<GestureKind> navigation_gesture(bool middle_down, bool primary_down,
                                              KeyModifiers modifiers) {
  // The middle button is tested before the primary one and Ctrl before Shift, so Ctrl+Shift with a
  // middle drag pans.
  if (middle_down) {
    if (modifiers.ctrl || modifiers.command) return GestureKind::pan;
    if (modifiers.shift) return GestureKind::zoom;
    return GestureKind::orbit;
  }
  if (primary_down && modifiers.alt) {
    return modifiers.shift ? GestureKind::pan : GestureKind::orbit;
  }
  return std::nullopt;
}

void apply_drag_motion(ViewportState& state, float dx, float dy) {
  switch (state.gesture.kind) {
    // A turn of 0.4 degrees a point: 10 points right take the yaw from 45 to 41.
    case GestureKind::orbit: orbit(state, -0.4 * dx, 0.4 * dy); break;
    case GestureKind::pan: pan_camera(state.camera, dx, dy); break;
    // The exponential makes steps multiply, so the result does not depend on how frames split a
    // drag: two of -50 give e, as one of -100 does.
    case GestureKind::zoom: zoom(state, std::exp(-0.01 * dy), std::nullopt); break;
    default: break;
  }
}

void apply_pointer_events(ViewportState& state, std::span<const platform::PointerEvent> events,
                          std::optional<ScreenPoint> pointer) {
  using platform::ScrollSource;
  using platform::ScrollUnit;
  for (const platform::PointerEvent& event : events) {
    if (const auto* pinch = std::get_if<platform::PinchEvent>(&event)) {
      zoom(state, pinch->factor, pointer);
      continue;
    }
    const auto& s = std::get<platform::ScrollEvent>(event);
    // Tested before the unit, so momentum in lines or pages is dropped too.
    if (s.source == ScrollSource::momentum) continue;
    double lines = 0;
    if (s.unit == ScrollUnit::line) {
      lines = s.dy;
    } else if (s.unit == ScrollUnit::page) {
      lines = 10.0 * s.dy;
    } else if (s.source == ScrollSource::mouse) {
      // A mouse wheel reporting points counts 40 of them as one line.
      lines = s.dy / 40.0;
    } else if (s.modifiers.shift) {
      pan_camera(state.camera, s.dx, s.dy);
      continue;
    } else {
      orbit(state, -0.4 * s.dx, -0.4 * s.dy);
      continue;
    }
    // One line up scales by about 1.16; zero lines give exactly 1.
    zoom(state, std::exp(0.15 * lines), pointer);
  }
}

void apply_arrow_keys(ViewportState& state, ArrowKeys keys, KeyModifiers modifiers) {
  const int h = static_cast<int>(keys.right) - static_cast<int>(keys.left);
  const int v = static_cast<int>(keys.down) - static_cast<int>(keys.up);
  // Opposite keys cancel to zero; returning here keeps orbit from marking an unturned view custom.
  if (h == 0 && v == 0) return;
  if (modifiers.ctrl || modifiers.command) {
    pan_camera(state.camera, 40.0 * h, 40.0 * v);
    return;
  }
  const double step = modifiers.shift ? 90 : 15;
  orbit(state, -step * h, -step * v);
}

ViewEventEffect apply_view_event(ViewportState& state, ViewEvent event, ViewportPick selection) {
  ViewEventEffect effect;
  switch (event) {
    case ViewEvent::front: set_standard_view(state, ViewOrientation::front); break;
    case ViewEvent::top: set_standard_view(state, ViewOrientation::top); break;
    case ViewEvent::right: set_standard_view(state, ViewOrientation::right); break;
    case ViewEvent::isometric: set_standard_view(state, ViewOrientation::isometric); break;
    case ViewEvent::normal_to: {
      ViewOrientation view = ViewOrientation::front;
      if (selection.kind == PickKind::plane && selection.plane <= 2) {
        // The cast relies on planes 0, 1 and 2 having the values of front, top and right.
        view = static_cast<ViewOrientation>(selection.plane);
      }
      set_standard_view(state, view);
      break;
    }
    case ViewEvent::zoom_to_fit: state.fit_pending = true; break;
    case ViewEvent::zoom_in: zoom_camera(state.camera, 1.25, std::nullopt, {}); break;
    case ViewEvent::zoom_out: zoom_camera(state.camera, 0.8, std::nullopt, {}); break;
    case ViewEvent::sketch_opened:
      set_standard_view(state, ViewOrientation::front);
      effect.clear_selection = true;
      break;
    case ViewEvent::extrude_dialog_opened:
      // The depth runs along the line of sight in the Front view, so that view alone is left.
      if (state.orientation == ViewOrientation::front) {
        set_standard_view(state, ViewOrientation::isometric);
      }
      break;
    case ViewEvent::depth_applied:
      state.fit_pending = true;
      effect.focus_viewport = true;
      break;
    case ViewEvent::document_replaced:
      set_standard_view(state, ViewOrientation::isometric);
      effect.clear_selection = true;
      break;
  }
  return effect;
}

}  // namespace hv::viewport
