/*
 * Meshes a profile whose corners are rounded: it counts the vertices the arcs will add, stops if
 * they break the budget, builds the unrounded section, then copies it vertex by vertex, replacing
 * each rounded corner with sampled arc points. Arcs are found by ring index and exact corner
 * point, so the order of rings in the built section must match the ring numbers the arcs carry.
 * Each arc is tested for conflicts as it is placed, and one left over at the end is an error.
 */
#include "compute/solids/round_mesh.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/internal/corner_geometry.hpp"
#include "platform/check.hpp"

namespace hv::solids {
namespace {

using internal::CornerSquare;

// The vertices an arc adds to its ring: n/4 for the circle of diameter 2r.
std::uint64_t arc_gain(const FilletArc& arc) noexcept {
  // A quarter arc has n/4 + 1 points, ends included, and replaces one corner: with n = 32, 9
  // points take the place of 1, a gain of 8.
  return profiles::circle_sample_count(static_cast<std::uint64_t>(arc.radius) * 2) / 4;
}

// The wall that names a curved outline: the circle's id, or the wall of the slot's first end.
const std::string& outline_wall(const profiles::ProfileBoundary& outer) {
  if (const profiles::WireSlot* slot = outer.as_slot()) return slot->ends[0].wall_id;
  return std::get<profiles::Circle>(std::get<profiles::Contour>(outer)).id;
}

struct ArcKey {
  std::size_t ring = 0;
  profiles::Point2 corner;
  friend auto operator<=>(const ArcKey&, const ArcKey&) = default;
};

// The checks of one sampled arc against the curved outline's rim and the circular openings.
std::expected<void, RoundMeshError> check_sampled_arc(
    const RoundedProfile& rounded, const FilletArc& arc, std::span<const profiles::Point2> points,
    std::optional<std::span<const profiles::Point2>> rim) {
  const profiles::ProfileV2& profile = *rounded.profile;
  if (rim) {
    HV_CHECK(internal::polygon_of(profile.outer) == nullptr,
             "entered unreachable code: only curved stock has a sampled rim");
    for (const profiles::Point2 p : points) {
      // The test is strict: a point on the rim itself is already a conflict.
      if (!profiles::point_strictly_inside_convex(*rim, p)) {
        return std::unexpected(
            round_mesh_error::ArcConflict{arc.wall_id, outline_wall(profile.outer)});
      }
    }
  }
  // A convex fillet cuts its corner away and so moves the wall towards the openings; other arcs
  // skip this test.
  if (arc.sense != Sense::convex) return {};
  const CornerSquare square{arc.corner, arc.start, arc.centre, arc.end, arc.radius};
  for (const profiles::ProfileBoundary& hole : profile.holes) {
    const auto* contour = std::get_if<profiles::Contour>(&hole);
    const profiles::Circle* circle =
        contour == nullptr ? nullptr : std::get_if<profiles::Circle>(contour);
    // The box test is the cheap first step: the arc lies in its corner square, so a circle whose
    // box misses the square cannot touch it.
    if (circle == nullptr ||
        !internal::circle_box_meets_square(square, circle->center_nm, circle->diameter_nm)) {
      continue;
    }
    if (!internal::arc_clear_of_circle(square, points, circle->center_nm, circle->diameter_nm)) {
      return std::unexpected(round_mesh_error::ArcConflict{arc.wall_id, circle->id});
    }
  }
  return {};
}

}  // namespace

// d_s and d_e are the axes onto which a sample's x and y are turned. With centre (10, 10), d_s (0,
// −1) and d_e (1, 0), the sample (3, 4) lands at (10 + 4, 10 − 3) = (14, 7). If there are fewer
// than k samples the result is false, and the points already appended stay in out.
bool map_quarter_arc(std::span<const profiles::Point2> samples, std::size_t k,
                     profiles::Point2 centre, profiles::Point2 d_s, profiles::Point2 d_e,
                     std::vector<profiles::Point2>& out) {
  std::size_t appended = 0;
  for (const profiles::Point2 s : samples) {
    if (appended == k) break;
    out.push_back({centre.x + s.x * d_s.x + s.y * d_e.x, centre.y + s.x * d_s.y + s.y * d_e.y});
    ++appended;
  }
  return appended == k;
}

std::expected<profiles::VertexPlan, profiles::ProfileError> count_round_mesh_vertices(
    const RoundedProfile& rounded) {
  auto plan = profiles::validate_profile_v2_auto(*rounded.profile);
  if (!plan) return std::unexpected(plan.error());
  std::vector<std::uint64_t> counts = std::move(plan->samples.counts);
  for (const FilletArc& arc : rounded.arcs) {
    HV_CHECK(arc.ring < counts.size(), "an arc on a boundary of its profile");
    counts[arc.ring] += arc_gain(arc);
  }
  // The gains change the running total, so the counts are summed afresh. Going over the budget is
  // not an error here: it is recorded in the result for the caller to act on.
  profiles::VertexPlan result{.samples = {}, .budget = plan->budget};
  result.samples.counts.reserve(counts.size());
  for (const std::uint64_t count : counts)
    profiles::add_sample_count(result.samples, count, result.budget);
  return result;
}

std::expected<profiles::ProfileSection, RoundMeshError> mesh_rounded_profile(
    const RoundedProfile& rounded) {
  const profiles::ProfileV2& profile = *rounded.profile;
  auto plan = count_round_mesh_vertices(rounded);
  if (!plan) return std::unexpected(round_mesh_error::Profile{plan.error()});
  if (plan->samples.over_budget_at) {
    return std::unexpected(
        round_mesh_error::Budget{plan->samples.total, plan->budget, *plan->samples.over_budget_at});
  }
  const profiles::ProfileLimits limits = profiles::profile_v2_limits(profile.holes.size());
  auto built = profiles::build_profile_v2_extrusion(profiles::ProfileView::of(profile),
                                                    limits.hole_limit, limits.sample_budget);
  if (!built) return std::unexpected(round_mesh_error::Profile{built.error()});
  if (rounded.arcs.empty()) return std::move(*built);

  std::map<ArcKey, const FilletArc*> arcs;
  for (const FilletArc& arc : rounded.arcs) arcs.emplace(ArcKey{arc.ring, arc.corner}, &arc);

  const std::vector<profiles::Point2>& vertices = built->vertices;
  std::optional<std::span<const profiles::Point2>> rim;
  if (internal::polygon_of(profile.outer) == nullptr) {
    const std::size_t rim_size =
        static_cast<std::size_t>(profiles::boundary_sample_count(profile.outer));
    HV_CHECK(rim_size <= vertices.size(), "the outer ring leads the section");
    rim = std::span<const profiles::Point2>(vertices).first(rim_size);
    // The inside test on arc points needs a convex rim, so this must hold before an arc is
    // checked.
    if (!profiles::is_strictly_convex(*rim))
      return std::unexpected(round_mesh_error::Arc{"outline"});
  }

  profiles::ProfileSection section;
  // The measure is that of the rounded profile; the one in built still has the sharp corners.
  section.measure = rounded.measure;
  section.holes = built->holes;
  section.chord_error_nm = built->chord_error_nm;
  const auto total = static_cast<std::size_t>(plan->samples.total);
  section.vertices.reserve(total);
  section.edges.reserve(total);
  section.wall_ids.reserve(total);

  std::size_t ring = 0;
  std::size_t ring_begin = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const auto found = arcs.find({ring, vertices[i]});
    if (found == arcs.end()) {
      section.vertices.push_back(vertices[i]);
      section.wall_ids.push_back(built->wall_ids[i]);
    } else {
      const FilletArc& arc = *found->second;
      arcs.erase(found);
      const std::size_t first = section.vertices.size();
      const CornerSquare square{arc.corner, arc.start, arc.centre, arc.end, arc.radius};
      if (!internal::append_corner_arc(square, arc.sense == Sense::convex, section.vertices)) {
        return std::unexpected(round_mesh_error::Arc{arc.wall_id});
      }
      // A view into section.vertices, good only until that vector grows again.
      const std::span<const profiles::Point2> points =
          std::span<const profiles::Point2>(section.vertices).subspan(first);
      if (auto clear = check_sampled_arc(rounded, arc, points, rim); !clear) {
        return std::unexpected(std::move(clear.error()));
      }
      const std::uint32_t bound =
          profiles::chord_error_bound(static_cast<std::uint64_t>(arc.radius) * 2);
      section.chord_error_nm = std::max(section.chord_error_nm, bound);
      // A wall id names the edge that leaves its vertex. Of 9 arc points the first 8 start arc
      // edges and take the fillet's id, and the last starts the wall that followed the corner.
      section.wall_ids.insert(section.wall_ids.end(), points.size() - 1, arc.wall_id);
      section.wall_ids.push_back(built->wall_ids[i]);
    }
    // The last vertex of a ring is the one whose edge closes it.
    if (built->edges[i].to == i + 1) continue;
    // An arc may have replaced the vertex the ring began with, so its start is chosen again. Edges
    // are written only afterwards, since rotation changes the vertex numbers.
    internal::rotate_to_least(section.vertices, section.wall_ids, ring_begin);
    const std::size_t end = section.vertices.size();
    for (std::size_t v = ring_begin; v < end; ++v) {
      const std::size_t next = v + 1 == end ? ring_begin : v + 1;
      section.edges.push_back({static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(next)});
    }
    ring_begin = end;
    ++ring;
  }
  // A leftover arc names a corner that matched no vertex of its ring.
  if (!arcs.empty()) return std::unexpected(round_mesh_error::Arc{arcs.begin()->second->wall_id});
  return section;
}

}  // namespace hv::solids
