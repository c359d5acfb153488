/*
 * Checks the camera's operations against values worked out by hand and against each other. A table
 * applies orbit, zoom, pan and fit steps to copies of a start camera and compares the resulting
 * fields; the other tests cover the view basis, the projection of points and rectangles, and the
 * cast back onto the front plane. The arithmetic rests on scale being points per millimetre and on
 * screen y growing downward while the view's up axis points the other way.
 */
#include "workbench/viewport/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace hv::viewport {
namespace {

// With the default arguments a point (x, y) lands at the origin plus (10·(x − 3), −10·(y + 2)),
// whatever its z.
Camera front(double scale = 10, Vec3 centre = {3, -2, 7}) { return {0, 0, centre, scale}; }

TEST(Camera, OperationsTable) {
  struct Row {
    std::string name;
    Camera start;
    std::function<void(Camera&)> apply;
    Camera expected;
  };
  const Vec3 c{1, 2, 3};
  // Panning by (8, 4) at scale 4 moves the centre by (−2, +1) mm, so the model follows the drag.
  // In the fit rows a box without extent asks for an unbounded scale and a viewport without extent
  // for a zero one, so they end at the limits 200 and 0.05.
  const std::vector<Row> rows = {
      {"orbit wraps past +180", {179, 10, c, 5}, [](Camera& k) { orbit_camera(k, 2, 0); },
       {-179, 10, c, 5}},
      {"orbit wraps past -180", {-180, 10, c, 5}, [](Camera& k) { orbit_camera(k, -1, 0); },
       {179, 10, c, 5}},
      {"pitch clamps at 90", {0, 89, c, 5}, [](Camera& k) { orbit_camera(k, 0, 5); },
       {0, 90, c, 5}},
      {"pitch stays at 90", {0, 90, c, 5}, [](Camera& k) { orbit_camera(k, 0, 5); },
       {0, 90, c, 5}},
      {"pitch clamps at -90", {0, -85, c, 5}, [](Camera& k) { orbit_camera(k, 0, -7); },
       {0, -90, c, 5}},
      {"zoom clamps to 200", {0, 0, c, 10}, [](Camera& k) { zoom_camera(k, 30, {}, {}); },
       {0, 0, c, 200}},
      {"zoom clamps to 0.05", {0, 0, c, 1}, [](Camera& k) { zoom_camera(k, 0.001, {}, {}); },
       {0, 0, c, 0.05}},
      {"zoom by NaN changes nothing", {0, 0, c, 10},
       [](Camera& k) { zoom_camera(k, std::nan(""), ScreenPoint{5, 5}, {}); }, {0, 0, c, 10}},
      // The anchor 40 points right and 20 below the origin: (1/10 − 1/200) · (40, 20).
      {"zoom anchor uses the clamped scale", {0, 0, c, 10},
       [](Camera& k) { zoom_camera(k, 30, ScreenPoint{140, 120}, ScreenPoint{100, 100}); },
       {0, 0, {1 + 40 * (0.1 - 0.005), 2 - 20 * (0.1 - 0.005), 3}, 200}},
      {"pan in the front view", {0, 0, c, 4}, [](Camera& k) { pan_camera(k, 8, 4); },
       {0, 0, {1 - 2, 2 + 1, 3}, 4}},
      {"fit coincident corners", {0, 0, c, 5},
       [](Camera& k) { fit_camera_to_box(k, {4, 4, 4}, {4, 4, 4}, {800, 600}); },
       {0, 0, {4, 4, 4}, 200}},
      {"fit into a 0 x 0 viewport", {30, 20, c, 5},
       [](Camera& k) { fit_camera_to_box(k, {0, 0, 0}, {40, 20, 10}, {0, 0}); },
       {30, 20, {20, 10, 5}, 0.05}},
      // 40 × 20 mm seen from the front in 800 × 600: min(0.3·800/20, 0.3·600/10) = 12.
      {"fit the tighter axis", {0, 0, c, 5},
       [](Camera& k) { fit_camera_to_box(k, {0, 0, 0}, {40, 20, 10}, {800, 600}); },
       {0, 0, {20, 10, 5}, 12}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Camera camera = row.start;
    row.apply(camera);
    // These comparisons allow four units in the last place, as the expected centres come from a
    // different order of operations. A NaN in a field fails them.
    EXPECT_DOUBLE_EQ(camera.yaw_deg, row.expected.yaw_deg);
    EXPECT_DOUBLE_EQ(camera.pitch_deg, row.expected.pitch_deg);
    EXPECT_DOUBLE_EQ(camera.centre_mm.x, row.expected.centre_mm.x);
    EXPECT_DOUBLE_EQ(camera.centre_mm.y, row.expected.centre_mm.y);
    EXPECT_DOUBLE_EQ(camera.centre_mm.z, row.expected.centre_mm.z);
    EXPECT_DOUBLE_EQ(camera.scale, row.expected.scale);
  }
}

TEST(Camera, ZoomKeepsTheAnchoredPointInIsometric) {
  Camera camera;  // isometric
  const ScreenPoint origin{400, 300};
  const ScreenPoint anchor{520, 210};
  // The model point under the anchor lies at centre + a·R + b·U.
  const ViewBasis before = view_basis(camera);
  // The anchor is 120 points right of the origin and 90 above it, so b needs the minus sign to
  // come out as +90 / scale.
  const double a = (520.0 - 400) / camera.scale;
  const double b = -(210.0 - 300) / camera.scale;
  const Vec3 point{camera.centre_mm.x + a * before.right.x + b * before.up.x,
                   camera.centre_mm.y + a * before.right.y + b * before.up.y,
                   camera.centre_mm.z + a * before.right.z + b * before.up.z};
  // The point must be worked out before this call, since an anchored zoom changes both the scale
  // and the centre it is derived from.
  zoom_camera(camera, 3, anchor, origin);
  const ScreenPoint moved = project_to_screen(camera, point, origin);
  EXPECT_NEAR(moved.x, anchor.x, 1e-3);
  EXPECT_NEAR(moved.y, anchor.y, 1e-3);
}

TEST(Camera, StandardViewBasis) {
  const ViewBasis f = view_basis(front());
  // Exact equality can be asked for because sine and cosine of 0 are exact. The signs of the zeros
  // do not matter, as −0.0 == 0.0.
  EXPECT_EQ(f.right, (Vec3{1, 0, -0.0}));
  EXPECT_EQ(f.up, (Vec3{-0.0, 1, -0.0}));
  EXPECT_EQ(f.forward, (Vec3{0, 0, 1}));
  const ViewBasis iso = view_basis(Camera{});
  // Orthonormal, and up = forward × right.
  EXPECT_NEAR(dot(iso.right, iso.up), 0, 1e-15);
  EXPECT_NEAR(dot(iso.right, iso.forward), 0, 1e-15);
  EXPECT_NEAR(dot(iso.up, iso.forward), 0, 1e-15);
  EXPECT_NEAR(dot(iso.forward, iso.forward), 1, 1e-15);
  const Vec3& F = iso.forward;
  const Vec3& R = iso.right;
  // The dot products would also vanish with up reversed; the cross product settles its direction.
  EXPECT_NEAR(iso.up.x, F.y * R.z - F.z * R.y, 1e-15);
  EXPECT_NEAR(iso.up.y, F.z * R.x - F.x * R.z, 1e-15);
  EXPECT_NEAR(iso.up.z, F.x * R.y - F.y * R.x, 1e-15);
  // The isometric view looks along (1, 1, 1).
  EXPECT_NEAR(F.x, F.y, 1e-15);
  // Three equal components and unit length leave a size of 1/√3, about 0.577, for each.
  EXPECT_NEAR(F.y, F.z, 1e-15);
}

TEST(Camera, Projection) {
  // The centre must land exactly on the origin at any angle and scale, without a rounding residue
  // even from coordinates as large as 1e3.
  for (const Camera& camera : {front(), Camera{}, Camera{-170, -40, {1e3, -5e2, 3}, 0.3}}) {
    SCOPED_TRACE(camera.yaw_deg);
    const ScreenPoint origin{321.5f, 87.25f};
    EXPECT_EQ(project_to_screen(camera, camera.centre_mm, origin), origin);
  }
  const Camera camera = front(10);
  const ScreenPoint origin{100, 50};
  // One millimetre right of the centre is 10 points right; on the next line, one millimetre up
  // takes 10 from y.
  EXPECT_EQ(project_to_screen(camera, {4, -2, 7}, origin), (ScreenPoint{110, 50}));
  EXPECT_EQ(project_to_screen(camera, {3, -1, 7}, origin), (ScreenPoint{100, 40}));
  // (5 − 3)·10 = 20 points right and (0 + 2)·10 = 20 points up.
  EXPECT_EQ(project_front_plane_point(camera, origin, {5, 0}), (ScreenPoint{120, 30}));

  // The element already in the vector shows that project_points appends and leaves earlier points
  // alone.
  std::vector<ScreenPoint> out{{-1, -1}};
  const std::vector<Vec2> mm{{3, -2}, {4, -3}};
  project_points(camera, mm, 0, origin, out);
  // The same two points in whole nanometres, which must give the same screen points as the
  // millimetres did.
  const std::vector<std::array<std::int64_t, 2>> nm{{3000000, -2000000}, {4000000, -3000000}};
  project_points(camera, nm, 0, origin, out);
  const std::vector<std::array<curves::i128, 2>> wide{{3000000, -2000000}};
  project_points(camera, wide, 0, origin, out);
  EXPECT_EQ(out, (std::vector<ScreenPoint>{
                     {-1, -1}, {100, 50}, {110, 60}, {100, 50}, {110, 60}, {100, 50}}));
}

TEST(Camera, RectangleCornersAndSides) {
  const Camera camera = front(1, {0, 0, 0});
  // Corner sums beyond the i64 range are formed exactly.
  const NmRectangle big{INT64_MAX - 1000000, 0, 2000000, 3000000};
  const std::array<ScreenPoint, 4> c = project_rectangle(camera, big, {0, 0});
  // Floats of this size, about 9.2e12, lie 2^20 apart, so the corners 1 mm below and 1 mm above
  // INT64_MAX nanometres both round to this value. A sum that wrapped would come out near −9.2e12
  // instead.
  const auto far = static_cast<float>(static_cast<double>(INT64_MAX) / 1e6);
  EXPECT_EQ(c[0], (ScreenPoint{far, 0}));
  EXPECT_EQ(c[2], (ScreenPoint{far, -3}));

  const NmRectangle r{1000000, 2000000, 4000000, 3000000};
  const std::array<ScreenSegment, 4> sides = rectangle_side_segments(camera, {10, 10}, r);
  // The rectangle spans x from 1 to 5 mm and y from 2 to 5 mm; its first corner lands at (10 + 1,
  // 10 − 2).
  const std::array<ScreenPoint, 4> corners{{{11, 8}, {15, 8}, {15, 5}, {11, 5}}};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sides[k].start, corners[k]);
    // The modulo closes the outline: side 3 ends at corner 0.
    EXPECT_EQ(sides[k].end, corners[(k + 1) % 4]);
    // Even sides run along the width and carry dimension 0, odd ones along the height and carry 1.
    EXPECT_EQ(sides[k].dimension, k % 2);
  }
}

TEST(Camera, UnprojectToFrontPlane) {
  struct Row {
    std::string name;
    Camera camera;
    std::optional<Vec2> expected;
  };
  const Vec3 c{3, -2, 7};
  // 30 points right and 20 below the origin at scale 10.
  const std::vector<Row> rows = {
      {"front", {0, 0, c, 10}, Vec2{3 + 3.0, -2 - 2.0}},
      {"top", {0, 90, c, 10}, std::nullopt},
      {"right", {90, 0, c, 10}, std::nullopt},
      {"near edge-on", {0, 85.5, c, 10}, std::nullopt},
  };
  // The top and right views see the front plane edge-on, where no single point answers. A pitch of
  // 85.5° is still 4.5° short of that and must already be refused.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<Vec2> p = unproject_to_front_plane(row.camera, {130, 70}, {100, 50});
    // A mismatch ends the whole test, so past this line a value in p means that the row has one
    // too.
    ASSERT_EQ(p.has_value(), row.expected.has_value());
    if (p) {
      EXPECT_DOUBLE_EQ(p->x, row.expected->x);
      EXPECT_DOUBLE_EQ(p->y, row.expected->y);
    }
  }
  // Off the axes the cast point projects back onto the screen point.
  const Camera camera{30, 20, {1, 2, 3}, 4};
  const std::optional<Vec2> p = unproject_to_front_plane(camera, {130, 70}, {100, 50});
  ASSERT_TRUE(p);
  const ScreenPoint back = project_front_plane_point(camera, {100, 50}, *p);
  // With yaw and pitch both set, the round trip goes through rounded sines and cosines, hence a
  // tolerance instead of equality.
  EXPECT_NEAR(back.x, 130, 1e-4);
  EXPECT_NEAR(back.y, 70, 1e-4);
}

}  // namespace
}  // namespace hv::viewport
