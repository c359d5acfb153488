#include "worker/cap.hpp"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "compute/profiles/cap_check.hpp"
#include "worker/in_circle.hpp"

namespace hv::worker::internal {

using Epick = CGAL::Exact_predicates_inexact_constructions_kernel;

// The kernel with its in-circle test answered in integers where the points lie close together:
// a cap of circle samples asks it of four points on one circle again and again, and the general
// predicate then falls through its floating-point filters to multi-precision numbers. Both are
// exact, so every answer, and with them the triangulation, is the same. The triangulation holds
// only the section's vertices (it constructs no point), integers within ±10^12 that the doubles
// hold exactly, so they convert back without loss.
struct CapKernel : Epick {
  struct Side_of_oriented_circle_2 {
    using result_type = CGAL::Oriented_side;
    CGAL::Oriented_side operator()(const Point_2& p, const Point_2& q, const Point_2& r,
                                   const Point_2& t) const {
      const auto grid = [](const Point_2& a) {
        return profiles::Point2{static_cast<std::int64_t>(a.x()), static_cast<std::int64_t>(a.y())};
      };
      if (const auto sign = grid_in_circle_sign(grid(p), grid(q), grid(r), grid(t))) {
        return static_cast<CGAL::Oriented_side>(*sign);
      }
      return Epick().side_of_oriented_circle_2_object()(p, q, r, t);
    }
  };
  [[nodiscard]] Side_of_oriented_circle_2 side_of_oriented_circle_2_object() const { return {}; }
};

}  // namespace hv::worker::internal

// The point walk of the triangulation filters as it does for the kernel it extends.
template <>
struct CGAL::Triangulation_structural_filtering_traits<hv::worker::internal::CapKernel> {
  using Use_structural_filtering_tag = CGAL::Tag_true;
};

namespace hv::worker {

namespace {

using profiles::JobError;
using profiles::Triangle;

// Every coordinate is within ±10^12 < 2^53, so the kernel's doubles hold the points exactly and
// its predicates decide exactly. Two crossing constraints would need a constructed point: the
// tag makes the triangulation throw instead. A constraint through a vertex needs none and is
// split there, which the constraint count below shows.
using Kernel = internal::CapKernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::size_t, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<bool, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<
    Kernel, Tds, CGAL::No_constraint_intersection_requiring_constructions_tag>;
using Vertex = Cdt::Vertex_handle;
using Face = Cdt::Face_handle;

enum class Built : std::uint8_t { ok, refused_constraint, merged_vertex, flat };

// Inserts the points (spatially sorted, each vertex keeping its input index), then every ring
// edge as a constraint. Stops at the first constraint that crosses an earlier one.
Built build(const profiles::CapInput& section, Cdt& cdt, std::vector<Vertex>& handles) {
  const std::size_t count = section.vertices.size();
  std::vector<std::pair<Kernel::Point_2, std::size_t>> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const profiles::Point2 p = section.vertices[i];
    points.emplace_back(Kernel::Point_2(static_cast<double>(p.x), static_cast<double>(p.y)), i);
  }
  cdt.insert(points.begin(), points.end());
  // Points at one position became one vertex: the constraints could not name both.
  if (cdt.number_of_vertices() != count) return Built::merged_vertex;
  if (cdt.dimension() < 2) return Built::flat;
  handles.resize(count);
  for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
    handles[v->info()] = v;
  }
  try {
    for (const profiles::RingEdge& e : section.edges) {
      // A loop from a vertex to itself adds no constraint edge; the count catches it.
      if (e.from != e.to) cdt.insert_constraint(handles[e.from], handles[e.to]);
    }
  } catch (const Cdt::Intersection_of_constraints_exception&) {
    return Built::refused_constraint;
  }
  return Built::ok;
}

std::size_t constraint_edges(const Cdt& cdt) {
  std::size_t n = 0;
  for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e) {
    if (cdt.is_constrained(*e)) ++n;
  }
  return n;
}

// The face to the left of the directed edge from vertex 0 to vertex 1, or null when there is no
// such edge.
Face start_face(const Cdt& cdt, Vertex from, Vertex to) {
  Face face;
  int opposite = 0;
  if (!cdt.is_edge(from, to, face, opposite)) return {};
  // Edge `opposite` of a face runs counter-clockwise from vertex ccw(opposite) to cw(opposite);
  // the face lies to its left.
  if (face->vertex(Cdt::ccw(opposite)) == from) return face;
  return face->neighbor(opposite);
}

Triangle canonical(std::size_t a, std::size_t b, std::size_t c) {
  const Triangle t{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                   static_cast<std::uint16_t>(c)};
  if (t[1] < t[0] && t[1] < t[2]) return {t[1], t[2], t[0]};
  if (t[2] < t[0]) return {t[2], t[0], t[1]};
  return t;
}

// Fills the region that holds the start face without crossing a constraint; `invalid_solid`
// when the fill reaches the outside.
std::expected<std::vector<Triangle>, JobError> fill(Cdt& cdt, Face start, std::size_t expected) {
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info() = false;
  std::vector<Triangle> cap;
  cap.reserve(expected);
  std::vector<Face> stack{start};
  while (!stack.empty()) {
    const Face face = stack.back();
    stack.pop_back();
    if (face->info()) continue;
    face->info() = true;
    for (int i = 0; i < 3; ++i) {
      if (face->is_constrained(i)) continue;
      const Face next = face->neighbor(i);
      if (cdt.is_infinite(next)) return std::unexpected(JobError::invalid_solid);
      stack.push_back(next);
    }
    cap.push_back(canonical(face->vertex(0)->info(), face->vertex(1)->info(),
                            face->vertex(2)->info()));
  }
  std::sort(cap.begin(), cap.end());
  return cap;
}

}  // namespace

std::expected<std::vector<Triangle>, JobError> cap_section(const profiles::CapInput& section) {
  const auto expected = profiles::check_cap_input(section);
  if (!expected) return std::unexpected(JobError::invalid_output);
  try {
    Cdt cdt;
    std::vector<Vertex> handles;
    switch (build(section, cdt, handles)) {
      case Built::ok:
        break;
      case Built::refused_constraint:
      case Built::merged_vertex:
      case Built::flat:
        return std::unexpected(JobError::invalid_solid);
    }
    // A repeated edge is one constraint edge, an edge through a vertex two or more.
    if (constraint_edges(cdt) != section.edges.size()) {
      return std::unexpected(JobError::invalid_solid);
    }
    const Face start = start_face(cdt, handles[0], handles[1]);
    if (start == Face() || cdt.is_infinite(start)) return std::unexpected(JobError::invalid_solid);
    return fill(cdt, start, *expected);
  } catch (const std::exception&) {
    // Anything else the triangulation throws (a failed precondition, memory) ends the job.
    return std::unexpected(JobError::compute);
  }
}

}  // namespace hv::worker

