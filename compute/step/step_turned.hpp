// The exact STEP text of a turned solid: the closed profile polygon of a revolve section turned
// a full turn about the z axis. Every vertex off the axis becomes a circle of two half-circle
// edges; every profile edge a planar annulus or disc, or a cylinder or cone in two halves; an
// edge on the axis writes nothing. Units are half nanometres: a diameter in nm is the radius.
//
// Errors: write_turned_step fails with StepError 15 (the section check, carried in `detail`:
// more than 512 vertices and an edge id over 32 bytes before the rest of check_dz_section), 16
// (a radius between 0 and 20 half-nm, with the vertex's edge id), 22 (a slanted edge steeper
// than 10^6 : 1 either way, with its first vertex's edge id) or 31 (an edge shorter than 10 nm,
// with its wall). The other functions do not fail.
#pragma once

#include <cstdint>
#include <expected>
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

// The half-angle atan(|dr| / |dz|) in radians with 18 decimals, computed in 62-bit fixed
// point; dr and dz are non-zero.
[[nodiscard]] std::string cone_semi_angle_text(std::int64_t dr, std::int64_t dz);

// The VERTEX_POINT (returned) over a new point at (x, 0, z).
std::uint64_t write_vertex_point(StepWriter& w, std::int64_t x, std::int64_t z);

// The two vertices, the circle and its two halves; nothing for r = 0.
VertexCircle write_circle_edges(StepWriter& w, std::int64_t r, std::int64_t z);

// The faces of the profile edge from a to b (the profile seen counter-clockwise), named `name`,
// appended to `faces`.
void write_profile_edge_faces(StepWriter& w, const VertexCircle& a, const VertexCircle& b,
                              std::string_view name, std::vector<std::uint64_t>& faces);

[[nodiscard]] std::expected<StepExport, StepError> write_turned_step(
    const jobs::Operation& operation, const solids::Section& section);

}  // namespace hv::step
