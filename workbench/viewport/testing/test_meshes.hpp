// Meshes for the rasteriser's tests, golden scenes, fuzz seeds and benchmarks: extruded outlines
// in the worker's triangle order (bottom cap, top cap, then two triangles per wall), a box and a
// gear. Nothing here fails.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "compute/profiles/point.hpp"

namespace hv::viewport::internal {

struct TestMesh {
  std::vector<profiles::Point3> vertices_nm;
  std::vector<profiles::Triangle> triangles;
};

// Extrudes a counter-clockwise outline (nanometres, z = 0) to the height, outward wound. The caps
// are fans from an added centre vertex, or from the outline's first vertex (convex outlines).
inline TestMesh extrude_outline(const std::vector<profiles::Point2>& outline,
                                std::int64_t height_nm, bool centre_fan) {
  TestMesh m;
  const auto n = static_cast<std::uint16_t>(outline.size());
  for (const profiles::Point2& p : outline) m.vertices_nm.push_back({p.x, p.y, 0});
  for (const profiles::Point2& p : outline) m.vertices_nm.push_back({p.x, p.y, height_nm});
  const auto bottom = [](std::uint16_t i) { return i; };
  const auto top = [n](std::uint16_t i) { return static_cast<std::uint16_t>(n + i); };
  const auto next = [n](std::uint16_t i) { return static_cast<std::uint16_t>((i + 1) % n); };
  std::uint16_t hub_bottom = 0;
  std::uint16_t hub_top = n;
  if (centre_fan) {
    std::int64_t sx = 0;
    std::int64_t sy = 0;
    for (const profiles::Point2& p : outline) {
      sx += p.x;
      sy += p.y;
    }
    hub_bottom = static_cast<std::uint16_t>(2 * n);
    hub_top = static_cast<std::uint16_t>(2 * n + 1);
    m.vertices_nm.push_back({sx / n, sy / n, 0});
    m.vertices_nm.push_back({sx / n, sy / n, height_nm});
  }
  const std::uint16_t first = centre_fan ? 0 : 1;
  const std::uint16_t last = centre_fan ? n : static_cast<std::uint16_t>(n - 1);
  for (std::uint16_t i = first; i < last; ++i) {
    m.triangles.push_back({hub_bottom, bottom(next(i)), bottom(i)});
  }
  for (std::uint16_t i = first; i < last; ++i)
    m.triangles.push_back({hub_top, top(i), top(next(i))});
  for (std::uint16_t i = 0; i < n; ++i) {
    m.triangles.push_back({bottom(i), bottom(next(i)), top(next(i))});
    m.triangles.push_back({bottom(i), top(next(i)), top(i)});
  }
  return m;
}

// An axis-aligned box from the origin, 12 triangles on 8 vertices.
inline TestMesh box_mesh(std::int64_t x_nm, std::int64_t y_nm, std::int64_t z_nm) {
  return extrude_outline({{0, 0}, {x_nm, 0}, {x_nm, y_nm}, {0, y_nm}}, z_nm, false);
}

// A gear of `teeth` teeth of 15 outline vertices each between the root and tip radii, centred on
// the origin, with fan caps: 60·teeth triangles on 30·teeth + 2 vertices.
inline TestMesh gear_mesh(int teeth, double root_mm, double tip_mm, double height_mm) {
  // Radius of each of a tooth's 15 vertices, as a fraction from root to tip.
  constexpr double kProfile[15] = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1, 1, 0.75, 0.5, 0.25};
  std::vector<profiles::Point2> outline;
  const int count = 15 * teeth;
  for (int k = 0; k < count; ++k) {
    const double angle = 2 * std::numbers::pi * k / count;
    const double r = root_mm + (tip_mm - root_mm) * kProfile[k % 15];
    outline.push_back(
        {std::llround(r * std::cos(angle) * 1e6), std::llround(r * std::sin(angle) * 1e6)});
  }
  return extrude_outline(outline, std::llround(height_mm * 1e6), true);
}

}  // namespace hv::viewport::internal
