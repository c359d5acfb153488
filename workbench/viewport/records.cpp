/*
 * Turns the viewport's enums into display text, moves the camera to fixed views and measures a
 * sketch. The lookups are plain switches, while the two view functions write camera angles,
 * orientation and the pending-fit flag together so that they agree. One leaves the fit to a later
 * frame; the other runs it at once with the area held in the state. Sketch bounds are converted
 * from nanometres to millimetres and stay absent until a point counts.
 */
#include "workbench/viewport/records.hpp"

#include <algorithm>
#include <cmath>

namespace hv::viewport {

std::string_view view_name(ViewOrientation orientation) {
  switch (orientation) {
    case ViewOrientation::front: return "Front";
    case ViewOrientation::top: return "Top";
    case ViewOrientation::right: return "Right";
    case ViewOrientation::isometric: return "Isometric";
    case ViewOrientation::custom: break;
  }
  // Reached by custom and by a value outside the enum, so both get a printable name.
  return "Custom view";
}

std::optional<ViewAngles> standard_view_angles(ViewOrientation view) {
  switch (view) {
    case ViewOrientation::front: return ViewAngles{0, 0};
    case ViewOrientation::top: return ViewAngles{0, 90};
    case ViewOrientation::right: return ViewAngles{90, 0};
    case ViewOrientation::isometric: return ViewAngles{45, kIsometricPitchDeg};
    case ViewOrientation::custom: break;
  }
  return std::nullopt;
}

std::string_view tool_name(sketch::SketchTool tool) {
  using T = sketch::SketchTool;
  switch (tool) {
    case T::select: return "Select";
    case T::line: return "Line";
    case T::rectangle: return "Rectangle";
    case T::circle: return "Circle";
    case T::smart_dimension: return "Smart Dimension";
    case T::horizontal: return "Horizontal";
    case T::vertical: return "Vertical";
    case T::fix: return "Fix";
    case T::centerpoint_arc: return "Centerpoint Arc";
    case T::three_point_arc: return "3-Point Arc";
    case T::tangent_arc: return "Tangent Arc";
    case T::sketch_fillet: return "Sketch Fillet";
    case T::straight_slot: return "Straight Slot";
    case T::centerline: return "Centerline";
    case T::chamfer: return "Chamfer";
  }
  return "Select";
}

std::string_view result_state_name(ResultState state) {
  switch (state) {
    case ResultState::none: return "none";
    case ResultState::current: return "current";
    case ResultState::pending: return "pending";
    case ResultState::stale: return "stale";
  }
  return "none";
}

void set_standard_view(ViewportState& state, ViewOrientation view) {
  const auto angles = standard_view_angles(view);
  // Leaving before the first write keeps the recorded orientation and any earlier pending fit
  // intact for custom.
  if (!angles) return;
  state.camera.yaw_deg = angles->yaw_deg;
  state.camera.pitch_deg = angles->pitch_deg;
  state.fit_pending = true;
  state.orientation = view;
}

std::optional<SketchBounds> sketch_bounds_mm(const std::vector<sketch::Entity>& entities) {
  std::optional<SketchBounds> bounds;
  const auto add = [&](double x, double y) {
    // A NaN stored as the first corner would stay for good, since comparisons with it in std::min
    // and std::max are false.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!bounds) {
      bounds = SketchBounds{x, y, x, y};
      return;
    }
    bounds->min_x = std::min(bounds->min_x, x);
    bounds->min_y = std::min(bounds->min_y, y);
    bounds->max_x = std::max(bounds->max_x, x);
    bounds->max_y = std::max(bounds->max_y, y);
  };
  const auto mm = [](std::int64_t nm) { return static_cast<double>(nm) / 1e6; };
  for (const sketch::Entity& e : entities) {
    if (const auto* p = std::get_if<sketch::Point>(&e.shape)) {
      add(mm(p->at.x), mm(p->at.y));
    } else if (const auto* c = std::get_if<sketch::Circle>(&e.shape)) {
      // Two opposite corners are enough, because add widens each axis on its own: a diameter of
      // 10,000,000 nm at the origin gives r = 5 and the box (-5, -5) to (5, 5).
      const double r = static_cast<double>(c->diameter) / 1e6 / 2;
      add(mm(c->center.x) - r, mm(c->center.y) - r);
      add(mm(c->center.x) + r, mm(c->center.y) + r);
    } else if (const auto* r = std::get_if<sketch::Rectangle>(&e.shape)) {
      const sketch::Position far = sketch::rectangle_corner(*r, sketch::WhichCorner::ne);
      add(mm(r->corner.x), mm(r->corner.y));
      add(mm(far.x), mm(far.y));
    }
  }
  return bounds;
}

void fit_view_to_viewport(ViewportState& state, Vec2 min_mm, Vec2 max_mm) {
  state.camera.yaw_deg = 0;
  state.camera.pitch_deg = 0;
  // Left true, the flag would have a later frame fit the camera again and replace this view.
  state.fit_pending = false;
  state.orientation = ViewOrientation::front;
  // Uses rect as it stands, so a frame's area must be there first; a new state holds infinities.
  fit_camera_to_box(state.camera, Vec3{min_mm.x, min_mm.y, 0}, Vec3{max_mm.x, max_mm.y, 0},
                    Vec2{state.rect.width(), state.rect.height()});
}

}  // namespace hv::viewport
