// The viewport's state that the shell sets besides the camera: the standard views, the pending fit
// and the last rectangle the viewport was drawn in.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"

namespace hv::viewport {

enum class StandardView : std::uint8_t { front, top, right, isometric };

// The yaw and pitch of a standard view: Front (0, 0), Top (0, 90), Right (90, 0), Isometric
// (45, kIsometricPitchDeg).
struct ViewAngles {
  double yaw_deg;
  double pitch_deg;
};
[[nodiscard]] ViewAngles standard_view_angles(StandardView view);

struct ViewState {
  Camera camera;
  // Empty until the viewport is drawn: minimum +infinity, maximum -infinity.
  ui::Rect last_rect{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  bool fit_pending = false;
  StandardView standard_view = StandardView::isometric;
};

// The start view: yaw 45, pitch kIsometricPitchDeg, centre (20, 10, 5) mm, scale 5, a fit
// pending and the standard view Isometric.
[[nodiscard]] ViewState initial_view_state();

// Turns the camera to the view, asks for a fit and records the view; centre and scale stay.
void set_standard_view(ViewState& state, StandardView view);

}  // namespace hv::viewport
