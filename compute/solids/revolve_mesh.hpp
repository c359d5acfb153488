// The "revolve" job: a closed polygon in the half-plane of diameter and height (the dz plane)
// turned a full turn about the z axis. The section is checked, its exact volume coefficient
// summed, the ring directions formed from the quarter-circle directions, and the triangles and
// one patch per edge generated; a receiver derives every point exactly from the section and the
// directions.
//
// check_dz_section fails with a SectionError, the first in its order; prepare_revolve turns every
// refusal into `bounds`; revolve_mesh fails with `compute` (a ring too fine to index, or a
// direction list that fails its checks); check_revolve_output gives `invalid_output` at the first
// difference, every count compared before a list is read. revolve_positions needs a mesh with at
// least M directions and ends the program otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/solids/result_mesh.hpp"
#include "compute/solids/revolve.hpp"
#include "curves/exact.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

inline constexpr std::string_view kRevolveSchema = "dz-revolve-nm-v1";
// The largest ring point count M × e whose points a 16-bit index reaches.
inline constexpr std::uint64_t kRevolveMaxRingPoints = 65535;

enum class SectionErrorKind : std::uint8_t {
  too_few_vertices = 0,   // fewer than 3
  too_many_vertices = 1,  // more than 512
  length_mismatch = 2,    // as many edge ids as pairs, when built from radii
  invalid_edge_id = 3,    // longer than 32 bytes, not an identifier, or repeated (vertex)
  negative_diameter = 4,  // (vertex)
  coordinate_range = 5,   // a diameter above 2·10^12 or a z beyond ±10^12 (vertex)
  ring = 6,               // the ring check's error, in `ring`
  lone_axis_vertex = 7,   // an on-axis vertex whose neighbours are off the axis (vertex)
  second_axis_run = 8,    // a second run of on-axis vertices (its first vertex)
  volume_sum = 9,         // the volume sum overflows, or is 0 or −2^127
};

struct SectionError {
  SectionErrorKind kind = SectionErrorKind::too_few_vertices;
  std::size_t vertex = 0;
  profiles::ProfileError ring;  // for Ring only
  friend bool operator==(const SectionError&, const SectionError&) = default;
};

struct PreparedRevolve {
  profiles::UInt128 coefficient = 0;  // the volume is π / 12 times it, nm³
  std::vector<Vertex> vertices;
  friend bool operator==(const PreparedRevolve&, const PreparedRevolve&) = default;
};

// "hv1/revolve/", the schema, the chord tolerance 5000, the vertex count, then per vertex its
// diameter, z and edge id.
void hash_revolve_input(const Section& section, platform::Sha256& hasher);

// 3 to 512 vertices, edge ids of at most 32 bytes, check_dz_section, and at most 65535 ring
// points; every refusal is `bounds`.
[[nodiscard]] std::expected<PreparedRevolve, profiles::JobError> prepare_revolve(
    const Section& section);

// The counts, the limits of each vertex, the ring, the axis runs, then the volume sum.
[[nodiscard]] std::expected<PreparedRevolve, SectionError> check_dz_section(Section section);

// A section of the given (radius, z) pairs (diameters twice the radii) and edge ids, checked.
[[nodiscard]] std::expected<PreparedRevolve, SectionError> dz_section_from_radii(
    std::span<const std::pair<std::int64_t, std::int64_t>> radii,
    std::span<const std::string> edge_ids);

// M: the smallest power of two n ≥ 32 with n² · 9998 ≥ 5 · the largest diameter.
[[nodiscard]] std::uint32_t revolve_segment_count(std::int64_t max_diameter_nm) noexcept;

// The M directions scaled by 2^41, counter-clockwise from (1, 0): the first quadrant floored
// from the quarter-circle directions, the others its exact quarter turns. None when a pair of
// neighbours fails the length, turn or chord check for the largest diameter.
[[nodiscard]] std::optional<std::vector<profiles::Point2>> revolve_directions(
    std::uint32_t segments, std::int64_t max_diameter_nm);

[[nodiscard]] std::expected<RevolveMesh, profiles::JobError> revolve_mesh(
    const PreparedRevolve& prepared);

[[nodiscard]] std::optional<profiles::JobError> check_revolve_output(
    const PreparedRevolve& prepared, const RevolveMesh& reply);

// The triangles and patches revolve_mesh generates, compared with the reply's triangles at the
// same positions (a reply list of another length never matches).
struct TriangleVerdict {
  bool matched = false;
  std::vector<Patch> patches;
};
[[nodiscard]] TriangleVerdict verify_revolve_triangles(const PreparedRevolve& prepared,
                                                       std::span<const profiles::Triangle> reply);

struct RevolveCounts {
  std::uint32_t segments = 0;  // M
  std::size_t points = 0;      // M × e, plus 2 when the section touches the axis
  std::size_t triangles = 0;   // 2 × M × e
  friend bool operator==(const RevolveCounts&, const RevolveCounts&) = default;
};
[[nodiscard]] RevolveCounts revolve_counts(const PreparedRevolve& prepared);

// Exact points in units of 2^-42 nm: (d · dx_k, d · dy_k, z · 2^42); a pole at (0, 0, z · 2^42).
using RevolvePoint = std::array<profiles::Int128, 3>;
struct RevolvePositions {
  std::vector<RevolvePoint> points;
  std::vector<profiles::Triangle> triangles;
  std::vector<Patch> patches;
  std::uint32_t segments = 0;
};
[[nodiscard]] RevolvePositions revolve_positions(std::span<const Vertex> vertices,
                                                 RevolveMesh mesh);

// revolve_mesh, then revolve_positions.
[[nodiscard]] std::expected<RevolvePositions, profiles::JobError> revolve_solid(
    const PreparedRevolve& prepared);
// check_revolve_output of the reply, then revolve_positions of it.
[[nodiscard]] std::expected<RevolvePositions, profiles::JobError> checked_revolve_positions(
    const PreparedRevolve& prepared, RevolveMesh reply);

// The exact box of the segment a–b grown by `margin` half nanometres: corners 2·min − m and
// 2·max + m on each axis, refused as exact_box refuses them (OutOfRange also for a corner beyond
// 64 bits).
[[nodiscard]] std::expected<curves::ExactBox, curves::BoxError> segment_box_with_margin(
    profiles::Point2 a, profiles::Point2 b, std::int64_t margin);

}  // namespace hv::solids
