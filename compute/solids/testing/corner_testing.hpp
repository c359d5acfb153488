// Builders of profiles with named walls and of fillets, shared by the corner tests and
// benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compute/profiles/profile.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/corner.hpp"

namespace hv::solids::internal {

// The overloads of compute/profiles/testing/profile_testing.hpp too.
using profiles::internal::rectangle;

inline constexpr std::int64_t kMm = 1000000;

// The counter-clockwise rectangle lo–hi; its edges are prefix + "b", "r", "t", "l" (bottom,
// right, top, left), so the corners are l–b at lo, b–r, r–t at hi and t–l.
inline profiles::Polygon rectangle(profiles::Point2 lo, profiles::Point2 hi,
                                   const std::string& prefix) {
  return {{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}},
          {prefix + "b", prefix + "r", prefix + "t", prefix + "l"}};
}

// The same ring run the other way, every id staying with its edge.
inline profiles::Polygon reversed(profiles::Polygon polygon) {
  const std::size_t m = polygon.vertices_nm.size();
  std::reverse(polygon.vertices_nm.begin(), polygon.vertices_nm.end());
  std::vector<std::string> ids(m);
  for (std::size_t i = 0; i < m; ++i) ids[i] = polygon.edge_ids[(2 * m - 2 - i) % m];
  polygon.edge_ids = std::move(ids);
  return polygon;
}

inline profiles::ProfileV2 profile(profiles::ProfileBoundary outer,
                                   std::vector<profiles::ProfileBoundary> holes = {}) {
  return {std::move(outer), std::move(holes), 5 * kMm};
}

// The 10 mm square with the walls b, r, t and l, and the given holes.
inline profiles::ProfileV2 square_profile(std::vector<profiles::ProfileBoundary> holes = {}) {
  return profile(profiles::internal::boundary(rectangle({0, 0}, {10 * kMm, 10 * kMm}, "")),
                 std::move(holes));
}

// An L: the 10 mm square without its upper right 6 mm square; its one concave corner, (4, 4) mm,
// joins the walls "in" (arriving) and "up".
inline profiles::ProfileV2 l_profile() {
  return profile(profiles::internal::boundary(profiles::Polygon{{{0, 0},
                                                                 {10 * kMm, 0},
                                                                 {10 * kMm, 4 * kMm},
                                                                 {4 * kMm, 4 * kMm},
                                                                 {4 * kMm, 10 * kMm},
                                                                 {0, 10 * kMm}},
                                                                {"b", "r", "in", "up", "t", "l"}}));
}

inline CornerFillet fillet(std::string a, std::string b, std::string wall_id, std::int64_t radius,
                           profiles::Role role = profiles::Role::outline,
                           Sense sense = Sense::convex) {
  return {Corner{{std::move(a), std::move(b)}, role, sense}, std::move(wall_id), radius};
}

// The largest rounded profile a job may ask for: a 200 mm square outline with 63 square holes
// (256 polygon edges) and a fillet on every one of their 256 corners.
inline RoundPart largest_round_part() {
  RoundPart part;
  part.source =
      profile(profiles::internal::boundary(rectangle({0, 0}, {200 * kMm, 200 * kMm}, "o")));
  const auto add = [&part](const std::string& p, profiles::Role role, Sense sense) {
    const std::string walls[] = {p + "b", p + "r", p + "t", p + "l"};
    for (int k = 0; k < 4; ++k) {
      const std::string& a = walls[(k + 3) % 4];
      const std::string& b = walls[k];
      part.fillets.push_back(fillet(std::min(a, b), std::max(a, b), "", kMm, role, sense));
    }
  };
  add("o", profiles::Role::outline, Sense::convex);
  for (int i = 0; i < 63; ++i) {
    const profiles::Point2 lo{(i % 8) * 24 * kMm + 6 * kMm, (i / 8) * 24 * kMm + 6 * kMm};
    const std::string p = "h" + std::to_string(i);
    part.source.holes.push_back(
        profiles::internal::boundary(rectangle(lo, {lo.x + 12 * kMm, lo.y + 12 * kMm}, p)));
    add(p, profiles::Role::opening, Sense::concave);
  }
  // Wall ids strictly ascending in list order.
  for (std::size_t k = 0; k < part.fillets.size(); ++k) {
    const std::string n = std::to_string(k);
    part.fillets[k].wall_id = "f" + std::string(3 - n.size(), '0') + n;
  }
  return part;
}

}  // namespace hv::solids::internal
