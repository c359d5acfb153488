// Checks of section caps, the classification of an extrusion's triangles, and the output checks
// of profile jobs.
//
// A cap is a list of triangles over a section's own vertices. A valid cap of a section of V
// vertices and H holes has exactly T = V + 2H − 2 triangles, each turning strictly
// counter-clockwise; every section edge occurs as a triangle edge in its own direction, every
// other triangle edge twice in opposite directions, and no directed edge twice; and the triangles'
// doubled areas add up to the section's. The order of the triangles and of their corners is free.
//
// The checks are total: any malformed input gives the failure kind `invalid_output`, never a
// crash. The output checks give `bounds` when the job's own profile fails its bounds check.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"

namespace hv::profiles {

// The limits of a cappable section: 3 ≤ V ≤ 32767, H ≤ 512, V ≥ 3H + 3 and one edge per vertex;
// then every coordinate within ±10^12; then every edge index below V.
inline constexpr std::size_t kCapMaxVertices = 32767;
inline constexpr std::size_t kCapMaxHoles = 512;

// T for a section within the limits above, else `invalid_output`.
[[nodiscard]] std::expected<std::size_t, JobError> check_cap_input(const CapInput& input);

// None when `cap` is a valid cap of the section, else `invalid_output`. Triangle indices are
// checked before any vertex is read.
[[nodiscard]] std::optional<JobError> check_cap_triangles(const CapInput& input,
                                                          std::span<const Triangle> cap);
[[nodiscard]] std::optional<JobError> check_cap_triangles(const ProfileSection& section,
                                                          std::span<const Triangle> cap);

// Which face of an extruded profile a triangle belongs to.
enum class FaceKind : std::uint8_t {
  top_cap = 0,     // on z = depth
  bottom_cap = 1,  // on z = 0
  wall = 2,        // the wall of one section edge
};

struct TriangleFace {
  FaceKind kind = FaceKind::top_cap;
  std::string_view wall_id;  // a Wall's id, borrowed from the extrusion; empty otherwise
  friend bool operator==(const TriangleFace&, const TriangleFace&) = default;
};

// The face of triangle `index`, in the triangle order of extrude_section_mesh; none for an index
// past the end or a triangle list shorter than two per wall id.
[[nodiscard]] std::optional<TriangleFace> face_of_triangle(const Extrusion& extrusion,
                                                           std::size_t index);

// Rebuilds the extrusion of a version 1 profile job from the profile and the first T triangles
// of the reply, and compares every field with the reply. None when they are equal; `bounds` when
// the profile fails its bounds check; else `invalid_output`.
[[nodiscard]] std::optional<JobError> check_profile_output(const Profile& profile,
                                                           const Extrusion& reply);

// The same for a version 2 profile, rebuilt with at most 32 holes and the budget 4096.
[[nodiscard]] std::optional<JobError> check_profile_v2_output_core(const ProfileView& view,
                                                                   const Extrusion& reply);

}  // namespace hv::profiles
