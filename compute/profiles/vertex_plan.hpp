// The limits of version 2 profiles chosen by their hole count, the vertex plan of a profile
// under those limits, and two per-boundary queries of the pocket code.
//
// A profile of at most 32 holes is held to the hole limit 32 and the vertex budget 4096, one of
// more holes to 512 and 32767. validate_profile_v2_auto fails with the ProfileError of
// validation; exceeding the budget is only recorded in the plan. The queries do not fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/profile_validation.hpp"

namespace hv::profiles {

struct ProfileLimits {
  std::size_t hole_limit = kHoleLimit;
  std::uint64_t sample_budget = kSampleBudget;
  friend bool operator==(const ProfileLimits&, const ProfileLimits&) = default;
};

// 32 and 4096 for at most 32 holes, else 512 and 32767.
[[nodiscard]] ProfileLimits profile_v2_limits(std::size_t holes) noexcept;

// The sample count of every boundary, outer first, their total, where the total first exceeds
// the budget, and the budget that applied.
struct VertexPlan {
  SampleCounts samples;
  std::uint64_t budget = kSampleBudget;
  friend bool operator==(const VertexPlan&, const VertexPlan&) = default;
};

// Validates the profile (schema "xy-profile-nm-v2") with the limits of its hole count and plans
// its vertices under that budget.
[[nodiscard]] std::expected<VertexPlan, ProfileError> validate_profile_v2_auto(
    const ProfileV2& profile);

// Appends the doubled box of the outer boundary (when given) and then of each listed boundary.
void collect_contour_bounds(std::optional<BoundaryRef> outer, const HoleList& boundaries,
                            std::vector<BoxTwice>& boxes);

// Adds the sample count of the outer boundary (when given) and then of each listed boundary to
// `counts`, one step of boundary_sample_counts each.
void contour_sample_counts(std::optional<BoundaryRef> outer, const HoleList& boundaries,
                           std::uint64_t budget, SampleCounts& counts);

}  // namespace hv::profiles
