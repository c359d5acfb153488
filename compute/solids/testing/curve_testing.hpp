// Resolved boundaries for the tests and benchmarks of curve prisms: span builders, two small
// admitted boundaries, and boundaries at the sampling limit.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "curves/resolved_format.hpp"

namespace hv::solids::internal {

inline curves::ResolvedSpan line_span(std::string wall, std::int64_t x, std::int64_t y) {
  return {std::move(wall), {x, y}, curves::Support{curves::Support::Line{}}};
}

inline curves::ResolvedSpan arc_span(std::string wall, std::int64_t x, std::int64_t y,
                                     std::string nx, std::string ny, std::string den,
                                     bool clockwise) {
  return {std::move(wall),
          {x, y},
          curves::Support{
              curves::Support::Arc{{std::move(nx), std::move(ny)}, std::move(den), clockwise}}};
}

inline curves::Boundary make_boundary(std::vector<curves::ResolvedSpan> outline,
                                      std::vector<std::vector<curves::ResolvedSpan>> openings,
                                      std::int64_t depth_nm = 1000000) {
  return {std::string(curves::kBoundarySchema), depth_nm, std::move(outline), std::move(openings)};
}

// A whole-nanometre square of 1 mm with a circular opening about (250000.5, 250000) nm: an arc
// centre of denominator 2.
inline curves::Boundary half_centre_fixture() {
  return make_boundary({line_span("a", 0, 0), line_span("b", 2000000, 0),
                        line_span("c", 2000000, 2000000), line_span("d", 0, 2000000)},
                       {{arc_span("h1", 400001, 500000, "500001", "500000", "2", true),
                         arc_span("h2", 600001, 500000, "500001", "500000", "2", true)}});
}

// A half disc with a half-nanometre triangular opening.
inline curves::Boundary dome_fixture() {
  return make_boundary(
      {line_span("base", 0, 0), arc_span("dome", 2000000, 0, "500000", "0", "1", false)},
      {{line_span("t1", 800001, 200001), line_span("t2", 1000001, 600001),
        line_span("t3", 1200001, 200001)}},
      123456);
}

// A circle about (twice_cx / 2, twice_cy / 2) nm of radius radius_twice_nm / 2 nm as two arcs
// from its leftmost and rightmost points; the centre's denominator is 2 when a twice coordinate
// is odd, so the ring is no profile circle.
inline std::vector<curves::ResolvedSpan> half_centre_circle(std::string_view id,
                                                            std::int64_t twice_cx,
                                                            std::int64_t twice_cy,
                                                            std::int64_t radius_twice_nm,
                                                            bool clockwise) {
  const bool odd = twice_cx % 2 != 0 || twice_cy % 2 != 0;
  const std::string nx = fmt::format("{}", odd ? twice_cx : twice_cx / 2);
  const std::string ny = fmt::format("{}", odd ? twice_cy : twice_cy / 2);
  const std::string den = odd ? "2" : "1";
  return {arc_span(std::string(id), twice_cx - radius_twice_nm, twice_cy, nx, ny, den, clockwise),
          arc_span(fmt::format("{}_2", id), twice_cx + radius_twice_nm, twice_cy, nx, ny, den,
                   clockwise)};
}

// One square ring of 4·per_side arc spans, each bulging outward by about a nanometre (one chord
// each): corner (x0, y0) nm, side per_side·step nm, counter-clockwise for the outline and
// clockwise for an opening, starting at its lower left corner.
inline std::vector<curves::ResolvedSpan> arc_square(std::string_view prefix, std::int64_t x0,
                                                    std::int64_t y0, std::int64_t step,
                                                    int per_side, bool opening) {
  constexpr std::int64_t kCentreOffset = 1000000000;  // nm from each chord to its centre
  const std::int64_t side = step * per_side;
  // Corners in traversal order and the inward normal of each side.
  std::array<std::array<std::int64_t, 2>, 4> corners{};
  if (!opening) {
    corners = {{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}}};
  } else {
    corners = {{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}}};
  }
  std::vector<curves::ResolvedSpan> ring;
  int n = 0;
  for (int s = 0; s < 4; ++s) {
    const auto from = corners[static_cast<std::size_t>(s)];
    const auto to = corners[static_cast<std::size_t>((s + 1) % 4)];
    const std::int64_t dx = (to[0] - from[0]) / per_side;
    const std::int64_t dy = (to[1] - from[1]) / per_side;
    // The centre lies toward the ring's inside: left of the direction for the outline, right
    // of it for an opening; the arc then turns the way the ring does.
    const std::int64_t ux = dx == 0 ? 0 : (dx > 0 ? 1 : -1);
    const std::int64_t uy = dy == 0 ? 0 : (dy > 0 ? 1 : -1);
    const std::int64_t nx = opening ? uy : -uy;
    const std::int64_t ny = opening ? -ux : ux;
    for (int k = 0; k < per_side; ++k) {
      const std::int64_t px = from[0] + k * dx;
      const std::int64_t py = from[1] + k * dy;
      const std::int64_t cx = px + dx / 2 + nx * kCentreOffset;
      const std::int64_t cy = py + dy / 2 + ny * kCentreOffset;
      ring.push_back(arc_span(fmt::format("{}{}", prefix, n++), 2 * px, 2 * py,
                              fmt::format("{}", cx), fmt::format("{}", cy), "1", opening));
    }
  }
  return ring;
}

// Eight rings of 512 one-chord arcs: 4096 samples, the sampling limit.
inline curves::Boundary arc_grid_fixture() {
  curves::Boundary b = make_boundary(arc_square("o", 0, 0, 100000, 128, false), {});
  for (int i = 0; i < 7; ++i) {
    b.openings.push_back(
        arc_square(fmt::format("h{}_", i), 1000000 + i * 1700000, 1000000, 10000, 128, true));
  }
  return b;
}

// A rim of 3.2 m about (0.5 nm, 0) with 32 holes of 5 mm on a grid: 33 rings of two large arcs
// each, 2048 chords on the rim and 64 on each hole, 4096 samples in all.
inline curves::Boundary large_arc_fixture() {
  constexpr std::int64_t kMm = 1000000;
  curves::Boundary b =
      make_boundary(half_centre_circle("rim", 1, 0, 3200 * kMm, false), {}, 10 * kMm);
  for (int i = 0; i < 32; ++i) {
    const std::int64_t x = (i % 6 - 3) * 266 * kMm;
    const std::int64_t y = (i / 6 - 3) * 266 * kMm;
    b.openings.push_back(
        half_centre_circle(fmt::format("hole{:02}", i), 2 * x, 2 * y, 5 * kMm, true));
  }
  // Openings in the order of their first starts, x then y.
  std::stable_sort(b.openings.begin(), b.openings.end(), [](const auto& p, const auto& q) {
    return p.front().start_twice_nm < q.front().start_twice_nm;
  });
  return b;
}

}  // namespace hv::solids::internal
