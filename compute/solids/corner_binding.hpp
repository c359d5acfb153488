// Corners of version 2 profiles: finding a corner by its two walls, binding fillet requests to
// their corners, and the chord profile in which every bound corner is cut off by a straight
// chord. CornerError is the one list of refusals that binding and rounding share.
//
// A corner is a vertex of a polygon ring, named by the ids of the two edges that meet there,
// listed in either order. Boundaries are numbered 0 (the outer) and k (hole k − 1); circles and
// wire slots have no corners but keep their numbers. The functions return the first refusal in
// their fixed order as a CornerError and keep nothing of a refused request; the profile and the
// fillets are only read.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/profiles/measure.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/solids/corner.hpp"

namespace hv::solids {

// Fillets and polygon edges of one profile together at most.
inline constexpr std::size_t kCornerEdgeLimit = 512;

// Two wall ids, the lower first (byte order, a proper prefix before the longer id).
struct WallPair {
  std::string lower;
  std::string upper;
  friend bool operator==(const WallPair&, const WallPair&) = default;
};

[[nodiscard]] WallPair ordered_walls(std::string_view a, std::string_view b);

// A corner found in a profile.
struct BoundCorner {
  std::uint32_t ring = 0;    // boundary number: 0 the outer, k hole k − 1
  std::uint32_t vertex = 0;  // index of the corner's point in that ring
  WallPair walls;            // the edges arriving at and leaving the vertex
  profiles::Role role = profiles::Role::outline;
  Sense sense = Sense::convex;  // as seen from the material
  friend bool operator==(const BoundCorner&, const BoundCorner&) = default;
};

// The refusals of corner binding and rounding; the index of each alternative is its number.
namespace corner_error {
struct Profile {  // the profile fails validation (or its measure terms)
  profiles::ProfileError error;
  friend bool operator==(const Profile&, const Profile&) = default;
};
struct CornerNotFound {  // no vertex joins the two walls
  WallPair walls;
  friend bool operator==(const CornerNotFound&, const CornerNotFound&) = default;
};
struct NotRightAngle {  // the vertex does not join a horizontal and a vertical edge
  WallPair walls;
  friend bool operator==(const NotRightAngle&, const NotRightAngle&) = default;
};
struct Mismatch {  // the fillet's role or sense differs from the corner found
  Corner given;
  BoundCorner found;
  friend bool operator==(const Mismatch&, const Mismatch&) = default;
};
struct WallId {  // a fillet wall id that is too long, invalid, or already used
  std::string wall_id;
  friend bool operator==(const WallId&, const WallId&) = default;
};
struct Radius {  // a radius below 1 nm
  std::string wall_id;
  friend bool operator==(const Radius&, const Radius&) = default;
};
struct SameCorner {  // a second fillet on one corner
  std::string earlier;
  std::string later;
  friend bool operator==(const SameCorner&, const SameCorner&) = default;
};
struct EdgeTooShort {  // the radii at an edge's two ends reach its length
  std::string edge_id;
  std::vector<std::string> fillets;  // the wall ids at its start and end, those present
  friend bool operator==(const EdgeTooShort&, const EdgeTooShort&) = default;
};
struct TooMany {  // more than 512 fillets, or fillets and polygon edges together
  friend bool operator==(const TooMany&, const TooMany&) = default;
};
struct Orientation {  // a chord turned a ring over (or flat)
  std::uint32_t boundary = 0;
  friend bool operator==(const Orientation&, const Orientation&) = default;
};
struct ChordProfile {  // the chord profile fails validation
  profiles::ProfileError error;
  friend bool operator==(const ChordProfile&, const ChordProfile&) = default;
};
struct RadiusTooSmall {  // a radius below 10000 nm
  std::string wall_id;
  friend bool operator==(const RadiusTooSmall&, const RadiusTooSmall&) = default;
};
struct CircleConflict {  // a circular opening meets a convex rounding
  std::string wall_id;
  std::string circle_id;
  bool beyond = false;  // the circle lies wholly between the arc and the corner
  friend bool operator==(const CircleConflict&, const CircleConflict&) = default;
};
struct Conflict {  // a rounding meets another wall or rounding
  std::string wall_id;
  std::string other_id;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};
}  // namespace corner_error

struct CornerError
    : std::variant<corner_error::Profile, corner_error::CornerNotFound, corner_error::NotRightAngle,
                   corner_error::Mismatch, corner_error::WallId, corner_error::Radius,
                   corner_error::SameCorner, corner_error::EdgeTooShort, corner_error::TooMany,
                   corner_error::Orientation, corner_error::ChordProfile,
                   corner_error::RadiusTooSmall, corner_error::CircleConflict,
                   corner_error::Conflict> {
  using variant::variant;
};

// Where a fillet is bound: boundary number, then vertex index.
struct CornerKey {
  std::uint32_t ring = 0;
  std::uint32_t vertex = 0;
  friend auto operator<=>(const CornerKey&, const CornerKey&) = default;
};

// Each bound corner with the caller's fillet, ordered by boundary and vertex. It refers to the
// fillets it was made from and lives no longer than them.
using FilletBinding = std::map<CornerKey, const CornerFillet*>;

// The first vertex, boundaries in number order, whose two edges are the two walls; it must join
// a horizontal and a vertical edge. CornerNotFound or NotRightAngle with the ordered pair.
[[nodiscard]] std::expected<BoundCorner, CornerError> find_corner(
    const profiles::ProfileV2& profile, std::string_view wall_a, std::string_view wall_b);

// Validates the profile (at most 512 holes), then binds every fillet to its corner: TooMany for
// more than 512 fillets and polygon edges together; per fillet in order WallId, Radius, the
// refusal of find_corner, Mismatch and SameCorner; then EdgeTooShort for the first edge whose
// two radii do not stay below its length.
[[nodiscard]] std::expected<FilletBinding, CornerError> bind_fillets(
    const profiles::ProfileV2& profile, std::span<const CornerFillet> fillets);

// A copy of the profile in which each bound corner is replaced by its two tangent points joined
// by a chord that carries the fillet's wall id. Orientation when a ring's area changes sign,
// ChordProfile when the new profile fails validation.
[[nodiscard]] std::expected<profiles::ProfileV2, CornerError> chord_profile(
    const profiles::ProfileV2& profile, std::span<const CornerFillet> fillets);

// A copy of the fillets in order, or RadiusTooSmall for the first radius below 10000 nm.
[[nodiscard]] std::expected<std::vector<CornerFillet>, CornerError> copy_fillets_checked(
    std::span<const CornerFillet> fillets);

}  // namespace hv::solids
