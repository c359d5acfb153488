/*
 * Revolves a stepped pin into a mesh and checks the viewport's face lookup, highlight flags and
 * box against it. The section is swept by the solids code, its points are moved into the part's
 * frame, and the same section is recast as the vertices the lookup takes. The patches that come
 * with the solid, each a triangle range with its edge id, serve as the expected answer.
 */
#include "workbench/viewport/turned_faces.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/solids/revolve_mesh.hpp"
#include "workbench/viewport/raster_cache.hpp"

namespace hv::viewport {
namespace {

constexpr std::int64_t kMm = 1'000'000;

// A stepped pin: Ø20 × 30 then Ø16 × 20 mm, closed along the axis (L6 sweeps nothing).
solids::Section pin_section() {
  // Each vertex gives diameter, height and the edge leaving it: L1 is the bottom face, L2 the Ø20
  // wall, L3 the step at 30 mm, L4 the Ø16 wall, L5 the top face and L6 the way back down the
  // axis.
  return {{{0, 0, "L1"},
           {20 * kMm, 0, "L2"},
           {20 * kMm, 30 * kMm, "L3"},
           {16 * kMm, 30 * kMm, "L4"},
           {16 * kMm, 50 * kMm, "L5"},
           {0, 50 * kMm, "L6"}}};
}

// The revolve operation's solid of the section, in the part's frame with the axis along y: the
// section's z is y, a ring point's (x, y) of the operation are x and −z, rounded to the nanometre.
struct TurnedMesh {
  profiles::Extrusion mesh;
  std::vector<solids::Patch> patches;
};
TurnedMesh turned_mesh(const solids::Section& section) {
  const auto prepared = solids::check_dz_section(section);
  EXPECT_TRUE(prepared.has_value());
  const auto solid = solids::revolve_solid(*prepared);
  EXPECT_TRUE(solid.has_value());
  TurnedMesh out;
  // Coordinates come with 42 fraction bits below the nanometre. The division truncates, so half a
  // unit is added away from zero first: 2.5 nm gives 3 and −2.5 nm gives −3.
  const auto nm = [](profiles::Int128 v) {
    const profiles::Int128 unit = profiles::Int128{1} << 42;
    const profiles::Int128 q = (v >= 0 ? v + unit / 2 : v - unit / 2) / unit;
    return static_cast<std::int64_t>(q);
  };
  for (const solids::RevolvePoint& p : solid->points) {
    // Taking (x, y, z) to (x, z, −y) is a quarter turn about x, not a mirror, so the triangles
    // keep their winding.
    out.mesh.vertices_nm.push_back({nm(p[0]), nm(p[2]), -nm(p[1])});
  }
  out.mesh.triangles = solid->triangles;
  for (const solids::Vertex& v : section.vertices) out.mesh.wall_ids.push_back(v.edge_id);
  out.patches = solid->patches;
  return out;
}

// The order must stay as it is, since an edge runs from its vertex to the next one in the list.
std::vector<TurnedVertex> vertices_of(const solids::Section& section) {
  std::vector<TurnedVertex> out;
  for (const solids::Vertex& v : section.vertices) out.push_back({v.diameter_nm, v.z_nm, v.edge_id});
  return out;
}

TEST(TurnedFaces, EveryTriangleLiesOnTheEdgeItsPatchWasTurnedFrom) {
  const solids::Section section = pin_section();
  const TurnedMesh turned = turned_mesh(section);
  const std::vector<TurnedVertex> vertices = vertices_of(section);
  ASSERT_FALSE(turned.mesh.triangles.empty());
  // Shows that the patches cover the mesh: a triangle in no patch would leave the count short of
  // the total.
  std::size_t checked = 0;
  for (const solids::Patch& patch : turned.patches) {
    SCOPED_TRACE(patch.edge_id);
    for (std::uint64_t t = patch.triangles.start; t < patch.triangles.end; ++t) {
      const auto wall = turned_wall_of_triangle(turned.mesh, vertices, t);
      ASSERT_TRUE(wall.has_value()) << t;
      EXPECT_EQ(*wall, patch.edge_id) << t;
      ++checked;
    }
  }
  EXPECT_EQ(checked, turned.mesh.triangles.size());
  // Past the end, or without a section, there is no face.
  EXPECT_FALSE(turned_wall_of_triangle(turned.mesh, vertices, turned.mesh.triangles.size()));
  EXPECT_FALSE(turned_wall_of_triangle(turned.mesh, {}, 0));
}

// L3 shares the Ø20 ring with L2 and the Ø16 ring with L4, so marking by a single corner would
// spill onto both walls.
TEST(TurnedFaces, TheHighlightMarksTheSelectedLinesSurfaceOnly) {
  const solids::Section section = pin_section();
  const TurnedMesh turned = turned_mesh(section);
  const std::vector<TurnedVertex> vertices = vertices_of(section);
  const std::vector<std::uint8_t> flags = highlight_flags(turned.mesh, "L3", vertices);
  ASSERT_EQ(flags.size(), turned.mesh.triangles.size());
  for (const solids::Patch& patch : turned.patches) {
    for (std::uint64_t t = patch.triangles.start; t < patch.triangles.end; ++t) {
      EXPECT_EQ(flags[t], patch.edge_id == "L3" ? 1 : 0) << patch.edge_id << " " << t;
    }
  }
}

TEST(TurnedFaces, TheBoxStandsAboutTheAxis) {
  const TurnedMesh turned = turned_mesh(pin_section());
  const auto box = mesh_box_mm(turned.mesh);
  ASSERT_TRUE(box.has_value());
  // The tolerance of 1e-6 mm is one nanometre, for the rounded ring points; the heights convert
  // exactly and are compared as such.
  EXPECT_NEAR(box->min.x, -10, 1e-6);
  EXPECT_NEAR(box->max.x, 10, 1e-6);
  EXPECT_NEAR(box->min.z, -10, 1e-6);
  EXPECT_NEAR(box->max.z, 10, 1e-6);
  EXPECT_EQ(box->min.y, 0);
  EXPECT_EQ(box->max.y, 50);
  EXPECT_FALSE(mesh_box_mm(profiles::Extrusion{}).has_value());
}

}  // namespace
}  // namespace hv::viewport
