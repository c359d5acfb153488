// The exact STEP text of a turned solid: the closed profile polygon of a revolve section turned
// a full turn about the z axis (or, in the frame z_along_y, about the y axis). Every vertex off the axis becomes a circle of two half-circle
// edges; every profile edge a planar annulus or disc, or a cylinder or cone in two halves; an
// edge on the axis writes nothing. Units are half nanometres: a diameter in nm is the radius.
// The edges of a cylinder or cone carry their parameter lines on each half they bound. A cone
// that ends at the axis still needs a reader that adds the degenerated edge of its apex, which
// a STEP file cannot carry.
//
// Errors: write_turned_step fails with StepError 15 (the section check, carried in `detail`:
// more than 512 vertices and an edge id over 32 bytes before the rest of check_dz_section), 16
// (a radius between 0 and 20 half-nm, with the vertex's edge id), 22 (a slanted edge steeper
// than 10^6 : 1 either way, with its first vertex's edge id) or 31 (an edge shorter than 10 nm,
// with its wall). The other functions do not fail.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/step/step_rings.hpp"
#include "compute/step/step_writer.hpp"

namespace hv::step {

// The circle of one profile vertex; the entity numbers are 0 when the vertex is on the axis.
struct VertexCircle {
  std::int64_t r = 0;        // half-nm
  std::int64_t z = 0;        // half-nm
  std::uint64_t plus = 0;    // VERTEX_POINT at (r, 0, z)
  std::uint64_t minus = 0;   // VERTEX_POINT at (-r, 0, z)
  std::uint64_t first = 0;   // EDGE_CURVE from plus to minus through +y
  std::uint64_t second = 0;  // EDGE_CURVE from minus to plus through -y
};

// The two half surfaces (cylinder or cone) of a profile edge that is not planar: the first
// through +y, the second through -y. Each half has its own surface entity, its axis along
// `sigma` (+1 up, -1 down) from height z0, its reference direction at the half's start as seen
// about that axis, so the half spans the parameters u from 0 to pi; v is the height along the
// axis from z0. Surfaces 0: the edge is planar or on the axis.
struct TurnedWall {
  std::array<std::uint64_t, 2> half{0, 0};
  std::int64_t sigma = 1;
  std::int64_t z0 = 0;  // half-nm
};

// The half-angle atan(|dr| / |dz|) in radians with 18 decimals, computed in 62-bit fixed
// point; dr and dz are non-zero.
[[nodiscard]] std::string cone_semi_angle_text(std::int64_t dr, std::int64_t dz);

// The VERTEX_POINT (returned) over a new point at (x, 0, z).
std::uint64_t write_vertex_point(StepWriter& w, std::int64_t x, std::int64_t z);

// The two half surfaces of the profile edge from a to b; none when a.z == b.z or both are on
// the axis.
TurnedWall write_turned_wall(StepWriter& w, const VertexCircle& a, const VertexCircle& b);

// The two vertices, the two half circles (each its own CIRCLE, from its start) and their
// parameter curves on the walls that meet there; nothing for r = 0.
VertexCircle write_circle_edges(StepWriter& w, std::int64_t r, std::int64_t z,
                                std::span<const TurnedWall> walls = {});

// The faces of the profile edge from a to b (the profile seen counter-clockwise) on its wall,
// named `name`, appended to `faces`.
void write_profile_edge_faces(StepWriter& w, const VertexCircle& a, const VertexCircle& b,
                              const TurnedWall& wall, std::string_view name,
                              std::vector<std::uint64_t>& faces);

// The solid about the z axis, or with `frame` z_along_y about the file's y axis (the section in
// the file's xy plane, its radius along x).
[[nodiscard]] std::expected<StepExport, StepError> write_turned_step(
    const jobs::Operation& operation, const solids::Section& section,
    StepFrame frame = StepFrame::as_is);

}  // namespace hv::step
