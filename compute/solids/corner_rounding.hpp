// Rounding of right-angled profile corners into exact quarter circles.
//
// round_profile_corners binds every fillet to its corner (corner_binding.hpp), places each
// rounding in integer nanometres, refuses a rounding that would touch another wall or rounding,
// and corrects the profile's exact measure for the material each rounding removes (a convex
// corner) or adds (a concave one). Nothing here samples a curve. Refusals are CornerErrors:
// TooMany, RadiusTooSmall, the refusals of bind_fillets, Conflict and CircleConflict.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "compute/profiles/measure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/corner_binding.hpp"

namespace hv::solids {

// At most this many fillets in one rounding.
inline constexpr std::size_t kMaxFillets = 512;

// One placed rounding. start, centre and end are three corners of the axis-parallel square of
// side `radius` whose fourth corner is `corner`; the arc runs about the centre from start to end.
struct FilletArc {
  std::string wall_id;       // the id of every section edge of this arc
  std::uint32_t ring = 0;    // boundary number of the corner
  std::uint32_t vertex = 0;  // vertex index of the corner in that boundary's polygon
  profiles::Point2 corner;
  profiles::Point2 start;   // the tangent point on the edge arriving at the corner
  profiles::Point2 centre;  // the arc's centre
  profiles::Point2 end;     // the tangent point on the edge leaving the corner
  std::int64_t radius = 0;
  Sense sense = Sense::convex;  // convex removes material, concave adds it
  friend bool operator==(const FilletArc&, const FilletArc&) = default;
};

// The exact description of a rounded profile. It borrows the profile it was made from (never
// null) and lives no longer than it.
struct RoundedProfile {
  profiles::Measure measure;  // of the rounded section, with the profile's depth
  const profiles::ProfileV2* profile = nullptr;
  std::vector<FilletArc> arcs;  // by boundary number, then vertex index
};

// TooMany for more than 512 fillets, RadiusTooSmall for the first radius below 10000 nm, the
// refusal of bind_fillets; then, corner by corner in binding order, Conflict with an earlier
// rounding or a wall (polygon edges, the outer circle or slot, slot openings) and CircleConflict
// with a circular opening (convex corners only).
[[nodiscard]] std::expected<RoundedProfile, CornerError> round_profile_corners(
    const profiles::ProfileV2& profile, std::span<const CornerFillet> fillets);

// The coordinates `axes` (each 0 for x or 1 for y) of p relative to the arc's centre, each turned
// so that the corner lies in the positive quadrant. An axis above 1 ends the program.
[[nodiscard]] profiles::Point2 signed_corner_offsets(std::array<std::size_t, 2> axes,
                                                     profiles::Point2 p, const FilletArc& arc);

}  // namespace hv::solids
