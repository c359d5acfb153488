// Built sections of extruded profiles and their extrusion.
//
// A validated profile becomes a ProfileSection: every ring in one vertex list (outer first, then
// the holes in profile order), one directed edge and one wall id per vertex, the exact measure
// terms and the chord error of the sampled curves. The outer ring runs counter-clockwise and
// every hole clockwise; each ring starts at its smallest vertex (least x, then least y), and wall
// ids stay with their edges through every reordering. The same profile gives the same section
// byte for byte.
//
// Building fails with a ProfileError: the bounds checks of profile_validation.hpp, or Clearance
// when an outer slot's sampled outline is not strictly convex or a hole leaves it. Extruding
// fails with the failure kind `bounds` (a depth outside 1 to 10^12) or `invalid_output` (a cap
// that fails check_cap_triangles, cap_check.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/measure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/profile_validation.hpp"

namespace hv::profiles {

// A directed edge between two section vertices.
struct RingEdge {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  friend bool operator==(const RingEdge&, const RingEdge&) = default;
};

// What capping needs of a section, borrowed from it.
struct CapInput {
  std::span<const Point2> vertices;
  std::span<const RingEdge> edges;
  std::size_t holes = 0;
};

struct ProfileSection {
  Measure measure;
  std::size_t holes = 0;
  std::vector<Point2> vertices;
  std::vector<RingEdge> edges;        // vertex i to the next vertex of its ring, in vertex order
  std::vector<std::string> wall_ids;  // one per edge
  std::uint32_t chord_error_nm = 0;   // the largest of the circles and slots, else 0

  [[nodiscard]] CapInput cap_input() const noexcept { return {vertices, edges, holes}; }
  friend bool operator==(const ProfileSection&, const ProfileSection&) = default;
};

// An extruded mesh: the section at z = depth, then at z = 0; the cap, the mirrored cap, then two
// triangles per edge.
struct ExtrudedMesh {
  std::vector<Point3> vertices;
  std::vector<Triangle> triangles;
};

// check_profile_bounds, then the section (hole limit 32, budget 4096).
[[nodiscard]] std::expected<ProfileSection, ProfileError> build_profile(const Profile& profile);
[[nodiscard]] std::expected<ProfileSection, ProfileError> build_profile(const ProfileView& view);

// check_profile_v2_budget with the caller's limits (32 and 4096, or 512 and 32767), then the
// section. A budget above 32767 ends the program: the indices of an extrusion must fit 16 bits.
[[nodiscard]] std::expected<ProfileSection, ProfileError> build_profile_v2_extrusion(
    const ProfileView& view, std::size_t hole_limit, std::uint64_t sample_budget);

// The unsigned terms of one boundary: twice its straight-edged area, its squared diameters.
struct BoundaryTerms {
  UInt128 polygon_twice_nm2 = 0;
  UInt128 diameter_squared_nm2 = 0;
  std::uint64_t depth_nm = 0;
  friend bool operator==(const BoundaryTerms&, const BoundaryTerms&) = default;
};

// The terms of a validated boundary; only a slot checks the depth (Depth outside 1 to 10^12).
[[nodiscard]] std::expected<BoundaryTerms, ProfileError> boundary_measure_terms(
    BoundaryRef boundary, std::uint64_t depth_nm);

// Checks the cap against the section and extrudes it to `depth_nm`; the cap becomes the first
// part of the triangle list.
[[nodiscard]] std::expected<ExtrudedMesh, JobError> extrude_section_mesh(const CapInput& input,
                                                                         std::int64_t depth_nm,
                                                                         std::vector<Triangle> cap);

// True when both contours are polygons whose shoelace sums have different signs.
[[nodiscard]] bool polygons_orientation_differs(const Contour& a, const Contour& b) noexcept;

// Appends each point moved by `center` to `out`, in order; the caller reserved the room.
void append_offset_points(std::vector<Point2>&& points, Point2 center, std::vector<Point2>& out);

}  // namespace hv::profiles
