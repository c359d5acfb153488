/*
 * Finds the polygon corner where two named walls meet, binds fillets to such corners and cuts the
 * bound corners off along chords. chord_profile starts with bind_fillets, which calls find_corner
 * for each fillet; the binding, keyed by ring and vertex, passes the result on. Ring 0 is the
 * outer boundary and ring k is hole k - 1. The binding stores the addresses of the caller's
 * fillets, so these must outlive it.
 */
#include "compute/solids/corner_binding.hpp"

#include <set>
#include <utility>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/internal/corner_geometry.hpp"
#include "curves/identifier.hpp"
#include "platform/check.hpp"

namespace hv::solids {
namespace {

constexpr std::size_t kMaxWallIdBytes = 32;
constexpr std::int64_t kMinRoundingRadius = 10000;

using internal::boundary_at;
using internal::polygon_of;
using internal::polygon_rings;

std::expected<void, profiles::ProfileError> validate_for_corners(
    const profiles::ProfileV2& profile) {
  return profiles::validate_profile_v2_geometry(profiles::ProfileView::of(profile),
                                                profiles::kManyHoleLimit);
}

std::int64_t sign(profiles::Int128 v) noexcept { return (v > 0) - (v < 0); }

}  // namespace

WallPair ordered_walls(std::string_view a, std::string_view b) {
  if (b < a) std::swap(a, b);
  return {std::string(a), std::string(b)};
}

std::expected<BoundCorner, CornerError> find_corner(const profiles::ProfileV2& profile,
                                                    std::string_view wall_a,
                                                    std::string_view wall_b) {
  const std::string_view lower = std::min(wall_a, wall_b);
  const std::string_view upper = std::max(wall_a, wall_b);
  for (const auto [k, polygon] : polygon_rings(profile)) {
    const std::vector<profiles::Point2>& points = polygon->vertices_nm;
    const std::size_t m = points.size();
    HV_CHECK(polygon->edge_ids.size() >= m, "one edge id per polygon vertex");
    for (std::size_t u = 0; u < m; ++u) {
      // Edge u runs from vertex u to the next, so edges u - 1 and u meet at vertex u. Adding m
      // before the modulo keeps the unsigned index from wrapping: with m = 4, vertex 0 is reached
      // by edge 3.
      const std::string_view arriving = polygon->edge_ids[(u + m - 1) % m];
      const std::string_view leaving = polygon->edge_ids[u];
      // Both pairs are sorted, so the walls may be given in either order. Walls that share no
      // vertex end in CornerNotFound.
      if (std::min(arriving, leaving) != lower || std::max(arriving, leaving) != upper) continue;
      if (!internal::joins_axis_edges(internal::corner_at(points, u))) {
        return std::unexpected(corner_error::NotRightAngle{ordered_walls(lower, upper)});
      }
      const bool outline = k == 0;
      return BoundCorner{
          .ring = k,
          .vertex = static_cast<std::uint32_t>(u),
          .walls = ordered_walls(lower, upper),
          .role = outline ? profiles::Role::outline : profiles::Role::opening,
          .sense =
              internal::convex_from_material(points, u, outline) ? Sense::convex : Sense::concave,
      };
    }
  }
  return std::unexpected(corner_error::CornerNotFound{ordered_walls(lower, upper)});
}

std::expected<FilletBinding, CornerError> bind_fillets(const profiles::ProfileV2& profile,
                                                       std::span<const CornerFillet> fillets) {
  if (auto valid = validate_for_corners(profile); !valid) {
    return std::unexpected(corner_error::Profile{valid.error()});
  }

  // Collects the ids of all boundaries, so that a new wall id can clash neither with them nor with
  // an earlier fillet's. The views point into the profile and the fillets, which stay unchanged
  // during the call.
  std::set<std::string_view> ids;
  std::size_t polygon_edges = 0;
  for (std::size_t k = 0; k <= profile.holes.size(); ++k) {
    const profiles::ProfileBoundary& boundary = boundary_at(profile, k);
    if (const profiles::WireSlot* slot = boundary.as_slot()) {
      for (const profiles::End& end : slot->ends) {
        ids.insert(end.center_id);
        ids.insert(end.wall_id);
      }
      for (const std::string& side : slot->sides) ids.insert(side);
    } else if (const profiles::Polygon* polygon = polygon_of(boundary)) {
      for (const std::string& id : polygon->edge_ids) ids.insert(id);
      polygon_edges += polygon->edge_ids.size();
    } else {
      ids.insert(std::get<profiles::Circle>(std::get<profiles::Contour>(boundary)).id);
    }
  }
  // Each fillet adds one edge: 4 edges with 2 fillets count as 6. Circles and slots do not count,
  // and a sum equal to the limit passes.
  if (polygon_edges + fillets.size() > kCornerEdgeLimit) {
    return std::unexpected(corner_error::TooMany{});
  }

  FilletBinding binding;
  for (const CornerFillet& fillet : fillets) {
    const std::string_view wall_id = fillet.wall_id;
    if (wall_id.size() > kMaxWallIdBytes || !curves::is_valid_id(wall_id) ||
        !ids.insert(wall_id).second) {
      return std::unexpected(corner_error::WallId{fillet.wall_id});
    }
    if (fillet.radius_nm < 1) return std::unexpected(corner_error::Radius{fillet.wall_id});
    auto found = find_corner(profile, fillet.corner.walls[0], fillet.corner.walls[1]);
    if (!found) return std::unexpected(std::move(found.error()));
    if (fillet.corner.role != found->role || fillet.corner.sense != found->sense) {
      return std::unexpected(corner_error::Mismatch{fillet.corner, std::move(*found)});
    }
    // try_emplace keeps the first entry, so on a repeated corner `at` leads to the earlier fillet
    // and the error names both.
    const auto [at, inserted] = binding.try_emplace(CornerKey{found->ring, found->vertex}, &fillet);
    if (!inserted) {
      return std::unexpected(corner_error::SameCorner{at->second->wall_id, fillet.wall_id});
    }
  }

  // Every edge next to a bound corner is axis-parallel, so |Δx| + |Δy| is its length.
  for (const auto [k, polygon] : polygon_rings(profile)) {
    const std::size_t m = polygon->vertices_nm.size();
    for (std::size_t i = 0; i < m; ++i) {
      const auto start = binding.find({k, static_cast<std::uint32_t>(i)});
      const auto end = binding.find({k, static_cast<std::uint32_t>((i + 1) % m)});
      // Edge i loses the radius bound at its start vertex and the one at its end vertex; Int128
      // keeps their sum from overflowing.
      profiles::Int128 radii = 0;
      std::vector<std::string> at_ends;
      if (start != binding.end()) {
        radii += start->second->radius_nm;
        at_ends.push_back(start->second->wall_id);
      }
      if (end != binding.end()) {
        radii += end->second->radius_nm;
        at_ends.push_back(end->second->wall_id);
      }
      if (at_ends.empty()) continue;
      const profiles::Point2 p = polygon->vertices_nm[i];
      const profiles::Point2 q = polygon->vertices_nm[(i + 1) % m];
      const profiles::Int128 dx = profiles::Int128{q.x} - p.x;
      const profiles::Int128 dy = profiles::Int128{q.y} - p.y;
      const profiles::Int128 length = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
      // Equality is refused too, as no straight piece would remain: radii of 10 mm at both ends
      // need an edge longer than 20 mm.
      if (radii >= length) {
        return std::unexpected(
            corner_error::EdgeTooShort{polygon->edge_ids[i], std::move(at_ends)});
      }
    }
  }
  return binding;
}

std::expected<profiles::ProfileV2, CornerError> chord_profile(
    const profiles::ProfileV2& profile, std::span<const CornerFillet> fillets) {
  auto binding = bind_fillets(profile, fillets);
  if (!binding) return std::unexpected(std::move(binding.error()));

  // Starts as a copy so that circles and slots carry over. The loop reads from `profile`, so
  // replacing a boundary in the copy leaves the polygons being read untouched.
  profiles::ProfileV2 chorded = profile;
  for (const auto [k, polygon] : polygon_rings(profile)) {
    const std::vector<profiles::Point2>& points = polygon->vertices_nm;
    const std::size_t m = points.size();
    profiles::Polygon cut;
    cut.vertices_nm.reserve(m * 2);
    cut.edge_ids.reserve(m * 2);
    for (std::size_t u = 0; u < m; ++u) {
      const auto bound = binding->find({k, static_cast<std::uint32_t>(u)});
      if (bound == binding->end()) {
        cut.vertices_nm.push_back(points[u]);
        cut.edge_ids.push_back(polygon->edge_ids[u]);
        continue;
      }
      const internal::CornerSquare square =
          internal::corner_square(internal::corner_at(points, u), bound->second->radius_nm);
      // The chord gets the fillet's wall id and the leaving edge keeps its own, now starting at
      // the chord's end: edges a, b, c, d with fillet r at vertex 1 become a, r, b, c, d.
      cut.vertices_nm.push_back(square.start);
      cut.edge_ids.push_back(bound->second->wall_id);
      cut.vertices_nm.push_back(square.end);
      cut.edge_ids.push_back(polygon->edge_ids[u]);
    }
    // A zero area has sign 0, so a collapsed ring is refused as well as a reversed one.
    if (sign(profiles::ring_twice_area(cut.vertices_nm)) !=
        sign(profiles::ring_twice_area(points))) {
      return std::unexpected(corner_error::Orientation{k});
    }
    profiles::ProfileBoundary& target = k == 0 ? chorded.outer : chorded.holes[k - 1];
    target = profiles::ProfileBoundary{profiles::Contour{std::move(cut)}};
  }
  // Cutting can make a valid profile invalid, for instance when a chord runs through a hole near
  // the corner, so the result is validated again and fails with an error kind of its own.
  if (auto valid = validate_for_corners(chorded); !valid) {
    return std::unexpected(corner_error::ChordProfile{valid.error()});
  }
  return chorded;
}

// Checks the radius alone, without binding: 9999 nm is refused and 10000 passes, while
// bind_fillets accepts from 1 nm. No fillets give an empty list.
std::expected<std::vector<CornerFillet>, CornerError> copy_fillets_checked(
    std::span<const CornerFillet> fillets) {
  for (const CornerFillet& fillet : fillets) {
    if (fillet.radius_nm < kMinRoundingRadius) {
      return std::unexpected(corner_error::RadiusTooSmall{fillet.wall_id});
    }
  }
  return std::vector<CornerFillet>(fillets.begin(), fillets.end());
}

}  // namespace hv::solids
