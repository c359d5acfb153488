// Builders of profiles with named walls and of fillets, shared by the corner tests and
// benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compute/corner.hpp"
#include "compute/internal/profile_testing.hpp"
#include "compute/profile.hpp"

namespace hv::compute::internal {

inline constexpr std::int64_t kMm = 1000000;

// The counter-clockwise rectangle lo–hi; its edges are prefix + "b", "r", "t", "l" (bottom,
// right, top, left), so the corners are l–b at lo, b–r, r–t at hi and t–l.
inline Polygon rectangle(Point2 lo, Point2 hi, const std::string& prefix) {
  return {{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}},
          {prefix + "b", prefix + "r", prefix + "t", prefix + "l"}};
}

// The same ring run the other way, every id staying with its edge.
inline Polygon reversed(Polygon polygon) {
  const std::size_t m = polygon.vertices_nm.size();
  std::reverse(polygon.vertices_nm.begin(), polygon.vertices_nm.end());
  std::vector<std::string> ids(m);
  for (std::size_t i = 0; i < m; ++i) ids[i] = polygon.edge_ids[(2 * m - 2 - i) % m];
  polygon.edge_ids = std::move(ids);
  return polygon;
}

inline ProfileV2 profile(ProfileBoundary outer, std::vector<ProfileBoundary> holes = {}) {
  return {std::move(outer), std::move(holes), 5 * kMm};
}

// The 10 mm square with the walls b, r, t and l, and the given holes.
inline ProfileV2 square_profile(std::vector<ProfileBoundary> holes = {}) {
  return profile(boundary(rectangle({0, 0}, {10 * kMm, 10 * kMm}, "")), std::move(holes));
}

// An L: the 10 mm square without its upper right 6 mm square; its one concave corner, (4, 4) mm,
// joins the walls "in" (arriving) and "up".
inline ProfileV2 l_profile() {
  return profile(boundary(Polygon{{{0, 0},
                                   {10 * kMm, 0},
                                   {10 * kMm, 4 * kMm},
                                   {4 * kMm, 4 * kMm},
                                   {4 * kMm, 10 * kMm},
                                   {0, 10 * kMm}},
                                  {"b", "r", "in", "up", "t", "l"}}));
}

inline CornerFillet fillet(std::string a, std::string b, std::string wall_id, std::int64_t radius,
                           Role role = Role::Outline, Sense sense = Sense::Convex) {
  return {Corner{{std::move(a), std::move(b)}, role, sense}, std::move(wall_id), radius};
}

}  // namespace hv::compute::internal
