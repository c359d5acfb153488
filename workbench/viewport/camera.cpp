/*
 * Maps model points to the screen and back for an orthographic view, and moves that view.
 * Directions come from view_basis, which is recomputed from yaw and pitch on each call, so changed
 * angles leave nothing stale. The projections end in project_offset; unprojecting, panning and
 * zooming run the same right and up axes backwards, dividing by the scale, which therefore must
 * not be zero.
 */
#include "workbench/viewport/camera.hpp"

#include <algorithm>
#include <cmath>

namespace hv::viewport {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Takes the basis ready-made so that a batch computes it once. In the Front view at scale 5 with
// origin (100, 100), an offset of (2, 1, 0) mm lands on (110, 95).
ScreenPoint project_offset(const Camera& camera, const ViewBasis& basis, const Vec3& d,
                           ScreenPoint origin) {
  const double x = static_cast<double>(origin.x) + camera.scale * dot(basis.right, d);
  const double y = static_cast<double>(origin.y) - camera.scale * dot(basis.up, d);
  return {static_cast<float>(x), static_cast<float>(y)};
}

template <typename Int>
void project_nm_points(const Camera& camera, std::span<const std::array<Int, 2>> points_nm,
                       double z_mm, ScreenPoint origin, std::vector<ScreenPoint>& out) {
  const ViewBasis basis = view_basis(camera);
  out.reserve(out.size() + points_nm.size());
  for (const auto& p : points_nm) {
    const Vec3 point{static_cast<double>(p[0]) / 1e6, static_cast<double>(p[1]) / 1e6, z_mm};
    out.push_back(project_offset(camera, basis, sub(point, camera.centre_mm), origin));
  }
}

}  // namespace


// right depends on yaw alone, so the basis stays defined when looking straight down: yaw 0 and
// pitch 90 give right (1, 0, 0), up (0, 0, -1) and forward (0, 1, 0).
ViewBasis view_basis(const Camera& camera) {
  double sy = 0;
  double cy = 0;
  double sp = 0;
  double cp = 0;
  ::sincos(camera.yaw_deg * kRadiansPerDegree, &sy, &cy);
  ::sincos(camera.pitch_deg * kRadiansPerDegree, &sp, &cp);
  return ViewBasis{
      .right = {cy, 0, -sy},
      .up = {-sy * sp, cp, -cy * sp},
      .forward = {sy * cp, sp, cy * cp},
  };
}

ScreenPoint project_to_screen(const Camera& camera, const Vec3& point_mm, ScreenPoint origin) {
  return project_offset(camera, view_basis(camera), sub(point_mm, camera.centre_mm), origin);
}

ScreenPoint project_front_plane_point(const Camera& camera, ScreenPoint origin, Vec2 point_mm) {
  return project_to_screen(camera, {point_mm.x, point_mm.y, 0}, origin);
}

void project_points(const Camera& camera, std::span<const Vec2> points_mm, double z_mm,
                    ScreenPoint origin, std::vector<ScreenPoint>& out) {
  const ViewBasis basis = view_basis(camera);
  out.reserve(out.size() + points_mm.size());
  for (const Vec2& p : points_mm) {
    out.push_back(project_offset(camera, basis, sub({p.x, p.y, z_mm}, camera.centre_mm), origin));
  }
}

void project_points(const Camera& camera, std::span<const std::array<std::int64_t, 2>> points_nm,
                    double z_mm, ScreenPoint origin, std::vector<ScreenPoint>& out) {
  project_nm_points(camera, points_nm, z_mm, origin, out);
}

void project_points(const Camera& camera, std::span<const std::array<curves::i128, 2>> points_nm,
                    double z_mm, ScreenPoint origin, std::vector<ScreenPoint>& out) {
  project_nm_points(camera, points_nm, z_mm, origin, out);
}

std::array<ScreenPoint, 4> project_rectangle(const Camera& camera, const NmRectangle& rectangle,
                                             ScreenPoint origin) {
  using curves::i128;
  const i128 x0 = rectangle.x;
  const i128 y0 = rectangle.y;
  // x0 is already 128 bits wide, so the sum cannot overflow even with x and width near the int64
  // limit.
  const i128 x1 = x0 + rectangle.width;
  const i128 y1 = y0 + rectangle.height;
  const std::array<std::array<i128, 2>, 4> corners{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  std::vector<ScreenPoint> out;
  project_nm_points<i128>(camera, corners, 0, origin, out);
  return {out[0], out[1], out[2], out[3]};
}

std::array<ScreenSegment, 4> rectangle_side_segments(const Camera& camera, ScreenPoint origin,
                                                     const NmRectangle& rectangle) {
  const std::array<ScreenPoint, 4> c = project_rectangle(camera, rectangle, origin);
  std::array<ScreenSegment, 4> sides;
  for (std::size_t k = 0; k < 4; ++k) {
    // The modulo closes the outline: side 3 runs from corner 3 back to corner 0.
    sides[k] = {c[k], c[(k + 1) % 4], static_cast<std::uint8_t>(k % 2)};
  }
  return sides;
}

std::optional<Vec2> unproject_to_front_plane(const Camera& camera, ScreenPoint screen,
                                             ScreenPoint origin) {
  const ViewBasis basis = view_basis(camera);
  // forward.z is the divisor below. Taking its absolute value lets views from behind the plane
  // through.
  if (std::abs(basis.forward.z) < 0.08) return std::nullopt;
  const double a = (static_cast<double>(screen.x) - static_cast<double>(origin.x)) / camera.scale;
  const double b = -(static_cast<double>(screen.y) - static_cast<double>(origin.y)) / camera.scale;
  const Vec3& c = camera.centre_mm;
  const Vec3& r = basis.right;
  const Vec3& u = basis.up;
  // Distance along the view direction to z = 0. In the Front view with centre (20, 10, 5) and
  // scale 5, a screen offset of (10, -5) gives a = 2, b = 1 and t = -5, hence the point (22, 11).
  const double t = -(c.z + a * r.z + b * u.z) / basis.forward.z;
  return Vec2{c.x + a * r.x + b * u.x + t * basis.forward.x,
              c.y + a * r.y + b * u.y + t * basis.forward.y};
}

void orbit_camera(Camera& camera, double yaw_step_deg, double pitch_step_deg) {
  // fmod keeps the sign of its first argument, hence the correction that follows. 170 + 20 gives
  // 10 and ends at -170; -170 - 20 gives -10, then 350, and ends at 170.
  double turned = std::fmod(camera.yaw_deg + yaw_step_deg + 180, 360);
  if (turned < 0) turned += 360;
  // A tiny negative remainder plus 360 rounds to 360 itself, which belongs to 0.
  if (turned >= 360) turned -= 360;
  camera.yaw_deg = turned - 180;
  camera.pitch_deg = std::clamp(camera.pitch_deg + pitch_step_deg, -90.0, 90.0);
}

void pan_camera(Camera& camera, double dx, double dy) {
  const ViewBasis basis = view_basis(camera);
  const Vec3& r = basis.right;
  const Vec3& u = basis.up;
  // The centre moves against the pointer so that the scene follows it: at scale 5 in the Front
  // view, dx = 10 lowers centre x by 2 mm.
  camera.centre_mm.x += (-dx * r.x + dy * u.x) / camera.scale;
  camera.centre_mm.y += (-dx * r.y + dy * u.y) / camera.scale;
  camera.centre_mm.z += (-dx * r.z + dy * u.z) / camera.scale;
}

void zoom_camera(Camera& camera, double factor, std::optional<ScreenPoint> anchor,
                 ScreenPoint origin) {
  const double wanted = camera.scale * factor;
  // std::clamp would pass a NaN through, so it is caught first; an infinite product ends at 200.
  if (std::isnan(wanted)) return;
  const double next = std::clamp(wanted, 0.05, 200.0);
  if (anchor) {
    const ViewBasis basis = view_basis(camera);
    const double dx = static_cast<double>(anchor->x) - static_cast<double>(origin.x);
    const double dy = static_cast<double>(anchor->y) - static_cast<double>(origin.y);
    // Uses the clamped scale, so zooming on at a limit gives k = 0 and the centre does not drift.
    // From 5 to 10 with the anchor 50 points to the right, k = 0.1 moves the centre 5 mm.
    const double k = 1 / camera.scale - 1 / next;
    const Vec3& r = basis.right;
    const Vec3& u = basis.up;
    camera.centre_mm.x += (dx * r.x - dy * u.x) * k;
    camera.centre_mm.y += (dx * r.y - dy * u.y) * k;
    camera.centre_mm.z += (dx * r.z - dy * u.z) * k;
  }
  // Stored last, because k needs the old scale.
  camera.scale = next;
}

double fit_camera_to_box(Camera& camera, const Vec3& min_mm, const Vec3& max_mm, Vec2 size_pt) {
  const Vec3 centre{(min_mm.x + max_mm.x) / 2, (min_mm.y + max_mm.y) / 2,
                    (min_mm.z + max_mm.z) / 2};
  camera.centre_mm = centre;
  const ViewBasis basis = view_basis(camera);
  double ex = 0;
  double ey = 0;
  // The bits of k choose the corner: 5 takes the largest x and z and the smallest y. Measured from
  // the centre, ex and ey are half extents.
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner{(k & 1) ? max_mm.x : min_mm.x, (k & 2) ? max_mm.y : min_mm.y,
                      (k & 4) ? max_mm.z : min_mm.z};
    const Vec3 d = sub(corner, centre);
    ex = std::max(ex, std::abs(dot(basis.right, d)));
    ey = std::max(ey, std::abs(dot(basis.up, d)));
  }
  // 0.3 of the viewport per half extent makes 60 % for the whole. Half extents 20 and 10 in 800 ×
  // 600 give 12 and 18, and the smaller wins. The 1e-6 floor prevents a division by zero for a box
  // without extent on an axis.
  const double sx = 0.3 * size_pt.x / std::max(ex, 1e-6);
  const double sy = 0.3 * size_pt.y / std::max(ey, 1e-6);
  camera.scale = std::clamp(std::min(sx, sy), 0.05, 200.0);
  return camera.scale;
}

}  // namespace hv::viewport
