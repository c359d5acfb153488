#include "compute/solids/corner_rounding.hpp"

#include <utility>

#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/internal/corner_geometry.hpp"
#include "platform/check.hpp"

namespace hv::solids {
namespace {

using internal::CornerSquare;

CornerSquare square_of(const FilletArc& arc) noexcept {
  return {arc.corner, arc.start, arc.centre, arc.end, arc.radius};
}

// The exact terms of the unrounded profile: the outer boundary's, less each hole's.
std::expected<profiles::Measure, CornerError> unrounded_measure(
    const profiles::ProfileV2& profile) {
  const profiles::ProfileView view = profiles::ProfileView::of(profile);
  const auto depth = static_cast<std::uint64_t>(profile.depth_nm);
  auto outer = profiles::boundary_measure_terms(view.outer, depth);
  if (!outer) return std::unexpected(corner_error::Profile{outer.error()});
  profiles::Int128 polygon = static_cast<profiles::Int128>(outer->polygon_twice_nm2);
  profiles::Int128 diameters = static_cast<profiles::Int128>(outer->diameter_squared_nm2);
  for (std::size_t i = 0; i < view.holes.size(); ++i) {
    auto hole = profiles::boundary_measure_terms(view.holes[i], depth);
    if (!hole) return std::unexpected(corner_error::Profile{hole.error()});
    polygon -= static_cast<profiles::Int128>(hole->polygon_twice_nm2);
    diameters -= static_cast<profiles::Int128>(hole->diameter_squared_nm2);
  }
  return profiles::Measure{profiles::WideInt{polygon}, profiles::WideInt{diameters},
                           profile.depth_nm};
}

// The first wall of the profile that the rounding's square meets, or a circular opening it
// conflicts with.
std::expected<void, CornerError> check_walls(const profiles::ProfileV2& profile,
                                             const FilletArc& arc) {
  const CornerSquare square = square_of(arc);
  const std::size_t boundaries = profile.holes.size() + 1;
  for (std::size_t k = 0; k < boundaries; ++k) {
    const profiles::ProfileBoundary& boundary = internal::boundary_at(profile, k);
    const bool outer = k == 0;
    if (const profiles::WireSlot* slot = boundary.as_slot()) {
      const bool clear = outer ? internal::square_strictly_inside_slot(square, *slot)
                               : !internal::slot_box_meets_square(*slot, square);
      if (!clear)
        return std::unexpected(corner_error::Conflict{arc.wall_id, slot->ends[0].wall_id});
      continue;
    }
    const profiles::Contour& contour = std::get<profiles::Contour>(boundary);
    if (const profiles::Circle* circle = std::get_if<profiles::Circle>(&contour)) {
      if (outer) {
        if (!internal::square_strictly_inside_circle(square, circle->center_nm,
                                                     circle->diameter_nm)) {
          return std::unexpected(corner_error::Conflict{arc.wall_id, circle->id});
        }
      } else if (arc.sense == Sense::convex) {
        const internal::HoleCircle relation =
            internal::hole_circle_relation(square, circle->center_nm, circle->diameter_nm);
        if (relation != internal::HoleCircle::clear) {
          return std::unexpected(corner_error::CircleConflict{
              arc.wall_id, circle->id, relation == internal::HoleCircle::beyond});
        }
      }
      continue;
    }
    const profiles::Polygon& polygon = std::get<profiles::Polygon>(contour);
    const std::size_t m = polygon.vertices_nm.size();
    const bool own = k == arc.ring;
    for (std::size_t e = 0; e < m; ++e) {
      if (own && (e == arc.vertex || (e + 1) % m == arc.vertex)) continue;
      if (internal::segment_meets_square(square, polygon.vertices_nm[e],
                                         polygon.vertices_nm[(e + 1) % m])) {
        return std::unexpected(corner_error::Conflict{arc.wall_id, polygon.edge_ids[e]});
      }
    }
  }
  return {};
}

}  // namespace

std::expected<RoundedProfile, CornerError> round_profile_corners(
    const profiles::ProfileV2& profile, std::span<const CornerFillet> fillets) {
  if (fillets.size() > kMaxFillets) return std::unexpected(corner_error::TooMany{});
  auto checked = copy_fillets_checked(fillets);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto binding = bind_fillets(profile, *checked);
  if (!binding) return std::unexpected(std::move(binding.error()));
  auto measure = unrounded_measure(profile);
  if (!measure) return std::unexpected(std::move(measure.error()));

  RoundedProfile rounded{.measure = *measure, .profile = &profile, .arcs = {}};
  rounded.arcs.reserve(binding->size());
  profiles::Int128 polygon_terms = measure->polygon_twice_nm2.value;
  profiles::Int128 diameter_terms = measure->diameter_squared_nm2.value;
  for (const auto& [key, fillet] : *binding) {
    HV_CHECK(key.ring <= profile.holes.size(), "binding checked on this profile");
    const profiles::Polygon* polygon =
        internal::polygon_of(internal::boundary_at(profile, key.ring));
    HV_CHECK(polygon != nullptr && key.vertex < polygon->vertices_nm.size(),
             "binding checked on this profile");

    const CornerSquare square = internal::corner_square(
        internal::corner_at(polygon->vertices_nm, key.vertex), fillet->radius_nm);
    FilletArc arc{
        .wall_id = fillet->wall_id,
        .ring = key.ring,
        .vertex = key.vertex,
        .corner = square.corner,
        .start = square.start,
        .centre = square.centre,
        .end = square.end,
        .radius = fillet->radius_nm,
        .sense = fillet->corner.sense,
    };
    for (const FilletArc& placed : rounded.arcs) {
      if (internal::squares_meet(square, square_of(placed))) {
        return std::unexpected(corner_error::Conflict{arc.wall_id, placed.wall_id});
      }
    }
    if (auto clear = check_walls(profile, arc); !clear) {
      return std::unexpected(std::move(clear.error()));
    }
    // The area between the corner and the quarter circle is r²·(1 − π/4).
    const profiles::Int128 s = profiles::Int128{arc.radius} * arc.radius;
    const profiles::Int128 sign = arc.sense == Sense::convex ? -1 : 1;
    polygon_terms += sign * 2 * s;
    diameter_terms -= sign * s;
    rounded.arcs.push_back(std::move(arc));
  }
  rounded.measure.polygon_twice_nm2 = profiles::WideInt{polygon_terms};
  rounded.measure.diameter_squared_nm2 = profiles::WideInt{diameter_terms};
  return rounded;
}

profiles::Point2 signed_corner_offsets(std::array<std::size_t, 2> axes, profiles::Point2 p,
                                       const FilletArc& arc) {
  HV_CHECK(axes[0] <= 1 && axes[1] <= 1, "corner offsets along x or y");
  const auto along = [](profiles::Point2 q, std::size_t axis) { return axis == 0 ? q.x : q.y; };
  const auto turned = [&](std::size_t axis) {
    const std::int64_t towards = along(arc.corner, axis) - along(arc.centre, axis);
    return (along(p, axis) - along(arc.centre, axis)) * ((towards > 0) - (towards < 0));
  };
  return {turned(axes[0]), turned(axes[1])};
}

}  // namespace hv::solids
