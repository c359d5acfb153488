// The part viewport's orthographic camera: its record, the view basis derived from it, projection
// to the screen and back onto the Front Plane, orbiting, panning, zooming and fitting a box.
//
// Model coordinates are millimetres as f64 (callers divide nanometres by 1e6); screen positions
// are points with y growing downward. No operation keeps state: each reads or updates the Camera
// it is given. Nothing here fails; unproject_to_front_plane returns nothing when the Front Plane
// is seen almost edge-on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "curves/bigint.hpp"

namespace hv::viewport {

struct Vec2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A position on the screen in points, y down.
struct ScreenPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The pitch of the isometric view: atan(1 / sqrt(2)) in degrees.
inline constexpr double kIsometricPitchDeg = 35.264389682754654;

struct Camera {
  double yaw_deg = 45;  // about the model y axis; orbiting keeps it in [-180, 180)
  double pitch_deg = kIsometricPitchDeg;  // elevation; orbiting keeps it in [-90, 90]
  Vec3 centre_mm{20, 10, 5};              // the model point shown at the projection's origin
  double scale = 5;                       // screen points per mm; zoom and fit keep [0.05, 200]
  friend bool operator==(const Camera&, const Camera&) = default;
};

// The orthonormal view basis: right, up and toward the viewer. In the Front view (yaw 0,
// pitch 0) they are +x, +y and +z.
struct ViewBasis {
  Vec3 right;
  Vec3 up;
  Vec3 forward;
};

[[nodiscard]] ViewBasis view_basis(const Camera& camera);

[[nodiscard]] inline double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A rectangle of the sketch in nanometres: corner (x, y) and its size.
struct NmRectangle {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// One side of a projected rectangle; dimension 0 is the width (sides 0 and 2), 1 the height.
struct ScreenSegment {
  ScreenPoint start;
  ScreenPoint end;
  std::uint8_t dimension = 0;
};

// The screen point of a model point: origin + scale · (R · d, −U · d) with d = point − centre,
// computed in f64 and rounded to f32 at the end.
[[nodiscard]] ScreenPoint project_to_screen(const Camera& camera, const Vec3& point_mm,
                                            ScreenPoint origin);

// The same for a point (x, y) of the Front Plane (z = 0).
[[nodiscard]] ScreenPoint project_front_plane_point(const Camera& camera, ScreenPoint origin,
                                                    Vec2 point_mm);

// Appends the projections of Front Plane points lifted to the height z_mm, in input order. The
// integer forms take nanometres and divide them by 1e6 first.
void project_points(const Camera& camera, std::span<const Vec2> points_mm, double z_mm,
                    ScreenPoint origin, std::vector<ScreenPoint>& out);
void project_points(const Camera& camera, std::span<const std::array<std::int64_t, 2>> points_nm,
                    double z_mm, ScreenPoint origin, std::vector<ScreenPoint>& out);
void project_points(const Camera& camera, std::span<const std::array<curves::i128, 2>> points_nm,
                    double z_mm, ScreenPoint origin, std::vector<ScreenPoint>& out);

// The four corners (x, y), (x + w, y), (x + w, y + h), (x, y + h) at z = 0; the corner sums are
// formed in 128-bit integers before the division by 1e6.
[[nodiscard]] std::array<ScreenPoint, 4> project_rectangle(const Camera& camera,
                                                           const NmRectangle& rectangle,
                                                           ScreenPoint origin);

// The rectangle's four sides, side k from corner k to corner k + 1, tagged with the dimension
// each measures.
[[nodiscard]] std::array<ScreenSegment, 4> rectangle_side_segments(const Camera& camera,
                                                                   ScreenPoint origin,
                                                                   const NmRectangle& rectangle);

// The Front Plane point (z = 0) under a screen point, or nothing when |cos yaw · cos pitch| is
// below 0.08 (the plane seen within about 4.6° of edge-on).
[[nodiscard]] std::optional<Vec2> unproject_to_front_plane(const Camera& camera, ScreenPoint screen,
                                                           ScreenPoint origin);

// Turns the camera: yaw wraps into [-180, 180), pitch clamps to [-90, 90].
void orbit_camera(Camera& camera, double yaw_step_deg, double pitch_step_deg);

// Moves the scene with the pointer by a screen displacement in points (y down).
void pan_camera(Camera& camera, double dx, double dy);

// Multiplies the scale by factor, clamped to [0.05, 200]. With an anchor the model point under it
// stays under it. A factor that makes the scale NaN changes nothing.
void zoom_camera(Camera& camera, double factor, std::optional<ScreenPoint> anchor,
                 ScreenPoint origin);

// Centres the box and picks the scale at which it fills at most 60 % of the viewport along each
// screen axis (clamped to [0.05, 200]); yaw and pitch stay. Returns the new scale.
double fit_camera_to_box(Camera& camera, const Vec3& min_mm, const Vec3& max_mm, Vec2 size_pt);

}  // namespace hv::viewport
