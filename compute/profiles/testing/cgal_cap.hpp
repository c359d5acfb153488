// An independent capper for tests and benchmarks: the constrained Delaunay triangulation of a
// section's vertices with every ring edge as a constraint, keeping the faces inside the outer
// ring and outside the holes. Links CGAL, which only tests and benchmarks do.
#pragma once

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cstdint>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "compute/profiles/profile_section.hpp"

namespace hv::profiles::internal {

namespace cgal_cap {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::uint16_t, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<int, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

// Every coordinate of a section is within ±10^12 < 2^53, so the kernel's doubles hold the points
// exactly and its predicates decide exactly.
inline Cdt triangulate(const CapInput& input) {
  Cdt cdt;
  std::vector<Cdt::Vertex_handle> handles;
  handles.reserve(input.vertices.size());
  for (std::size_t i = 0; i < input.vertices.size(); ++i) {
    const Point2 p = input.vertices[i];
    auto h = cdt.insert(Kernel::Point_2(static_cast<double>(p.x), static_cast<double>(p.y)));
    h->info() = static_cast<std::uint16_t>(i);
    handles.push_back(h);
  }
  for (const RingEdge& e : input.edges) cdt.insert_constraint(handles[e.from], handles[e.to]);
  // Nesting depth by flood fill from the infinite face; crossing a constraint adds one.
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info() = -1;
  std::list<std::pair<Cdt::Face_handle, int>> seeds{{cdt.infinite_face(), 0}};
  while (!seeds.empty()) {
    const auto [seed, level] = seeds.front();
    seeds.pop_front();
    if (seed->info() != -1) continue;
    std::list<Cdt::Face_handle> queue{seed};
    seed->info() = level;
    while (!queue.empty()) {
      const Cdt::Face_handle f = queue.front();
      queue.pop_front();
      for (int i = 0; i < 3; ++i) {
        const Cdt::Face_handle n = f->neighbor(i);
        if (n->info() != -1) continue;
        if (cdt.is_constrained({f, i})) {
          seeds.emplace_back(n, level + 1);
        } else {
          n->info() = level;
          queue.push_back(n);
        }
      }
    }
  }
  return cdt;
}

}  // namespace cgal_cap

// The faces at odd depth, each counter-clockwise, in the triangulation's face order. None when
// the triangulation had to add a vertex (a section whose rings meet).
inline std::optional<std::vector<Triangle>> cgal_cap_section(const CapInput& input) {
  const cgal_cap::Cdt cdt = cgal_cap::triangulate(input);
  if (cdt.number_of_vertices() != input.vertices.size()) return std::nullopt;
  std::vector<Triangle> cap;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (f->info() % 2 != 1) continue;
    cap.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
  }
  return cap;
}

}  // namespace hv::profiles::internal
