/*
 * Picks limits from the hole count, validates a version 2 profile under them and counts the
 * samples of its boundaries. Validation runs before counting, so a refused profile gets no plan,
 * while a total over the budget still does. The two contour functions append to or continue the
 * caller's state, so several lists can be gathered in turn.
 */
#include "compute/profiles/vertex_plan.hpp"

#include <variant>

namespace hv::profiles {
namespace {

// A slot counts two more than the circle of its diameter: 130 where a 10 mm circle takes 128.
// Diameters must not be negative, as the cast would make them huge.
std::uint64_t sample_count(BoundaryRef boundary) noexcept {
  if (const Polygon* polygon = boundary.polygon()) return polygon->vertices_nm.size();
  if (const Circle* circle = boundary.circle()) {
    return circle_sample_count(static_cast<std::uint64_t>(circle->diameter_nm));
  }
  return circle_sample_count(static_cast<std::uint64_t>(boundary.slot()->diameter_nm)) + 2;
}

}  // namespace

ProfileLimits profile_v2_limits(std::size_t holes) noexcept {
  if (holes <= kHoleLimit) return {kHoleLimit, kSampleBudget};
  return {kManyHoleLimit, kManySampleBudget};
}

std::expected<VertexPlan, ProfileError> validate_profile_v2_auto(const ProfileV2& profile) {
  const ProfileLimits limits = profile_v2_limits(profile.holes.size());
  if (auto valid = validate_profile_v2_geometry(ProfileView::of(profile), limits.hole_limit);
      !valid) {
    return std::unexpected(valid.error());
  }
  return VertexPlan{boundary_sample_counts(profile.outer, profile.holes, limits.sample_budget),
                    limits.sample_budget};
}

void collect_contour_bounds(std::optional<BoundaryRef> outer, const HoleList& boundaries,
                            std::vector<BoxTwice>& boxes) {
  if (outer) boxes.push_back(contour_box_twice(*outer));
  for (std::size_t i = 0; i < boundaries.size(); ++i) {
    boxes.push_back(contour_box_twice(boundaries[i]));
  }
}

void contour_sample_counts(std::optional<BoundaryRef> outer, const HoleList& boundaries,
                           std::uint64_t budget, SampleCounts& counts) {
  if (outer) add_sample_count(counts, sample_count(*outer), budget);
  for (std::size_t i = 0; i < boundaries.size(); ++i) {
    add_sample_count(counts, sample_count(boundaries[i]), budget);
  }
}

}  // namespace hv::profiles
