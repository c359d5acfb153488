/*
 * Holds the angles of the standard views and sets them on the camera, leaving a fit pending each
 * time.
 */
#include "workbench/viewport/view_state.hpp"

namespace hv::viewport {

ViewAngles standard_view_angles(StandardView view) {
  switch (view) {
    case StandardView::front: return {0, 0};
    case StandardView::top: return {0, 90};
    case StandardView::right: return {90, 0};
    case StandardView::isometric: break;
  }
  // Also reached by a value outside the enum, so the function returns on every path.
  return {45, kIsometricPitchDeg};
}

ViewState initial_view_state() {
  ViewState s;
  // Repeats the isometric angles, so a change to them belongs in both places.
  s.camera = Camera{45, kIsometricPitchDeg, Vec3{20, 10, 5}, 5};
  s.fit_pending = true;
  s.standard_view = StandardView::isometric;
  return s;
}

void set_standard_view(ViewState& state, StandardView view) {
  const auto a = standard_view_angles(view);
  state.camera.yaw_deg = a.yaw_deg;
  state.camera.pitch_deg = a.pitch_deg;
  state.fit_pending = true;
  state.standard_view = view;
}

}  // namespace hv::viewport
