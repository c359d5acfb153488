#include "workbench/viewport/turned_faces.hpp"

#include <algorithm>
#include <cmath>

namespace hv::viewport {
namespace {

// A corner lies on a vertex's ring: the same height exactly (the mesh keeps the section's
// heights), and a distance from the axis within 1 µm and a millionth of the radius (the ring's
// directions are close to, not exactly, unit length).
bool on_ring(const profiles::Point3& corner, const TurnedVertex& vertex) {
  if (corner.y != vertex.y_nm) return false;
  const double r = std::hypot(static_cast<double>(corner.x), static_cast<double>(corner.z));
  const double ring = static_cast<double>(vertex.diameter_nm) / 2;
  return std::abs(r - ring) <= 1000.0 + ring * 1e-6;
}

}  // namespace

std::optional<std::string_view> turned_wall_of_triangle(const profiles::Extrusion& mesh,
                                                        std::span<const TurnedVertex> section,
                                                        std::size_t index) {
  if (index >= mesh.triangles.size() || section.size() < 2) return std::nullopt;
  const profiles::Triangle& t = mesh.triangles[index];
  for (const std::uint16_t k : t) {
    if (k >= mesh.vertices_nm.size()) return std::nullopt;
  }
  for (std::size_t e = 0; e < section.size(); ++e) {
    const TurnedVertex& a = section[e];
    const TurnedVertex& b = section[(e + 1) % section.size()];
    const bool holds = std::ranges::all_of(t, [&](std::uint16_t k) {
      const profiles::Point3& p = mesh.vertices_nm[k];
      return on_ring(p, a) || on_ring(p, b);
    });
    if (holds) return std::string_view(a.edge_id);
  }
  return std::nullopt;
}

std::optional<MeshBox> mesh_box_mm(const profiles::Extrusion& mesh) {
  if (mesh.vertices_nm.empty()) return std::nullopt;
  profiles::Point3 lo = mesh.vertices_nm.front();
  profiles::Point3 hi = lo;
  for (const profiles::Point3& p : mesh.vertices_nm) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const auto mm = [](std::int64_t nm) { return static_cast<double>(nm) / 1e6; };
  return MeshBox{{mm(lo.x), mm(lo.y), mm(lo.z)}, {mm(hi.x), mm(hi.y), mm(hi.z)}};
}

}  // namespace hv::viewport
