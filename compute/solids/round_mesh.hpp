// The planar section of a rounded profile: the section of the unrounded profile with every
// rounded corner replaced by its sampled quarter circle.
//
// An arc of radius r takes the first n/4 points of the circle of diameter 2r (n its sample
// count), mapped into the corner, and then its far tangent point, so its ring gains n/4
// vertices. The section keeps the ring conventions of every built section (outer ring
// counter-clockwise, holes clockwise, each ring starting at its least vertex) and carries the
// rounded profile's exact measure. Refusals are RoundMeshErrors: profile, budget, arc and
// arc_conflict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/vertex_plan.hpp"
#include "compute/solids/corner_rounding.hpp"

namespace hv::solids {

namespace round_mesh_error {
struct Profile {  // the profile fails validation or building
  profiles::ProfileError error;
  friend bool operator==(const Profile&, const Profile&) = default;
};
struct Budget {  // the rounded section has too many vertices
  std::uint64_t total = 0;
  std::uint64_t budget = 0;
  std::size_t boundary = 0;  // where the running total first exceeds the budget
  friend bool operator==(const Budget&, const Budget&) = default;
};
struct Arc {  // a sampled arc that does not turn its way, or the literal "outline"
  std::string wall_id;
  friend bool operator==(const Arc&, const Arc&) = default;
};
struct ArcConflict {  // a sampled arc that meets the curved outline or a circular opening
  std::string wall_id;
  std::string other_id;
  friend bool operator==(const ArcConflict&, const ArcConflict&) = default;
};
}  // namespace round_mesh_error

struct RoundMeshError : std::variant<round_mesh_error::Profile, round_mesh_error::Budget,
                                     round_mesh_error::Arc, round_mesh_error::ArcConflict> {
  using variant::variant;
};

// Validates the profile with the limits of its hole count and adds n/4 to the count of each
// arc's boundary; the plan records where the running total first exceeds the budget.
[[nodiscard]] std::expected<profiles::VertexPlan, profiles::ProfileError> count_round_mesh_vertices(
    const RoundedProfile& rounded);

// The rounded section, or the first refusal: the vertex count, the unrounded build, a curved
// outline whose sampled rim is not strictly convex, then arc by arc in section order a sampled
// arc that fails to turn its way, leaves the rim or meets a circular opening.
[[nodiscard]] std::expected<profiles::ProfileSection, RoundMeshError> mesh_rounded_profile(
    const RoundedProfile& rounded);

// Appends centre + a·d_s + b·d_e for each of the first k points (a, b) of `samples`; true when
// it stopped because k points were appended.
[[nodiscard]] bool map_quarter_arc(std::span<const profiles::Point2> samples, std::size_t k,
                                   profiles::Point2 centre, profiles::Point2 d_s,
                                   profiles::Point2 d_e, std::vector<profiles::Point2>& out);

}  // namespace hv::solids
