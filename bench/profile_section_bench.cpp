// Profile sections at their limits, each timed beside a reference in the same iteration: the cap
// check beside an independent constrained triangulation of the same section, the box-filtered
// pair pass beside the full one, and a driven profile's distance edit beside solving its sketch.
// `ratio` is the subject's time over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/time_beside.hpp"
#include "compute/driving/driven_profile.hpp"
#include "compute/jobs/sketch_solve.hpp"
#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/internal/profile_pairs.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/profiles/testing/profile_testing.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::jobs;
using namespace hv::driving;
using hv::bench::time_beside;

// 512 circle holes of diameter `diameter` on a 23 × 23 grid of `cell` in a rectangle; with
// `triangle_last` the last hole is a small triangle instead.
ProfileV2 circle_grid(std::int64_t cell, std::int64_t diameter, bool triangle_last) {
  ProfileV2 p;
  p.depth_nm = 1000;
  p.outer = hv::profiles::internal::boundary(
      hv::profiles::internal::rectangle(0, 0, 23 * cell, 23 * cell, "o"));
  for (std::int64_t k = 0; k < 512; ++k) {
    const Point2 c{(k % 23) * cell + cell / 2, (k / 23) * cell + cell / 2};
    const std::string id = "h" + std::to_string(k);
    if (triangle_last && k == 511) {
      p.holes.push_back(hv::profiles::internal::boundary(hv::profiles::internal::polygon(
          {{c.x, c.y}, {c.x + 100000, c.y}, {c.x, c.y + 100000}}, id + "_")));
    } else {
      p.holes.push_back(
          hv::profiles::internal::boundary(hv::profiles::internal::circle(id, c, diameter)));
    }
  }
  return p;
}

// 511 circles of 64 samples and a triangle: 32711 vertices, 512 holes.
const ProfileV2& near_limit_profile() {
  static const ProfileV2 profile = circle_grid(4000000, 3000000, true);
  return profile;
}

void BM_CapCheck_NearLimits(benchmark::State& state) {
  const auto section =
      build_profile_v2_extrusion(ProfileView::of(near_limit_profile()), 512, 32767);
  if (!section) {
    state.SkipWithError("the near-limit profile does not build");
    return;
  }
  const CapInput input = section->cap_input();
  const auto cap = hv::profiles::internal::cgal_cap_section(input);
  if (!cap || check_cap_triangles(input, *cap)) {
    state.SkipWithError("the reference cap does not pass");
    return;
  }
  state.counters["vertices"] = static_cast<double>(input.vertices.size());
  time_beside(
      state, [&] { benchmark::DoNotOptimize(check_cap_triangles(input, *cap)); },
      [&] { benchmark::DoNotOptimize(hv::profiles::internal::cgal_cap_section(input)); });
}
BENCHMARK(BM_CapCheck_NearLimits)->UseManualTime()->Unit(benchmark::kMillisecond);

// 512 circle holes on a grid: the pass with boxes beside the pass over every pair.
void BM_PairPass_512Circles(benchmark::State& state) {
  static const ProfileV2 profile = circle_grid(400000, 200000, false);
  const ProfileView view = ProfileView::of(profile);
  if (!hv::profiles::internal::check_boundary_pairs(view,
                                                    hv::profiles::internal::PairFilter::boxes)) {
    state.SkipWithError("the circle grid does not validate");
    return;
  }
  time_beside(
      state,
      [&] {
        benchmark::DoNotOptimize(hv::profiles::internal::check_boundary_pairs(
            view, hv::profiles::internal::PairFilter::boxes));
      },
      [&] {
        benchmark::DoNotOptimize(hv::profiles::internal::check_boundary_pairs(
            view, hv::profiles::internal::PairFilter::full));
      });
}
BENCHMARK(BM_PairPass_512Circles)->UseManualTime()->Unit(benchmark::kMillisecond);

// A driven profile at the corner limit within the sketch's 128 points: a 32-corner outline and
// 32 holes of 15 corners each. The sketch has only points for six distinct hole rings, so the
// later holes repeat the earlier rings and the result carries a Touching problem after the pair
// pass has met them.
DrivenProfile corner_limit_profile() {
  DrivenProfile driven;
  driven.depth_nm = 1000;
  Sketch& s = driven.sketch;
  const auto add_point = [&](const std::string& id, Point2 p) {
    s.points.push_back({id, {p.x, p.y}});
    if (s.points.size() == 1) {
      s.constraints.push_back({"gx", {Relation::Fixed{Axis::x, id, p.x}}});
      s.constraints.push_back({"gy", {Relation::Fixed{Axis::y, id, p.y}}});
      return;
    }
    const Point& ground = s.points.front();
    s.constraints.push_back(
        {id + "x", {Relation::Offset{Axis::x, ground.id, id, p.x - ground.xy_nm[0]}}});
    s.constraints.push_back(
        {id + "y", {Relation::Offset{Axis::y, ground.id, id, p.y - ground.xy_nm[1]}}});
  };
  DrivenPolygon outline;
  const std::vector<Point2> rim = hv::profiles::internal::round_ring({0, 0}, 4000000000, 32);
  for (std::size_t i = 0; i < rim.size(); ++i) {
    add_point("o" + std::to_string(i), rim[i]);
    outline.corners.push_back({"oe" + std::to_string(i), "o" + std::to_string(i)});
  }
  driven.outer = outline;
  std::vector<DrivenPolygon> rings;
  for (std::int64_t r = 0; r < 6; ++r) {
    const Point2 centre{(r % 3 - 1) * 1000000000, (r / 3) * 1000000000 - 500000000};
    const std::vector<Point2> ring = hv::profiles::internal::round_ring(centre, 400000000, 15);
    DrivenPolygon hole;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::string id = "r" + std::to_string(r) + "_" + std::to_string(i);
      add_point(id, ring[i]);
      hole.corners.push_back({"", id});
    }
    rings.push_back(hole);
  }
  for (std::size_t k = 0; k < 32; ++k) {
    DrivenPolygon hole = rings[k % rings.size()];
    for (std::size_t i = 0; i < hole.corners.size(); ++i) {
      hole.corners[i].edge_id = "h" + std::to_string(k) + "_" + std::to_string(i);
    }
    driven.holes.push_back(hole);
  }
  return driven;
}

void BM_SetDistance_CornerLimit(benchmark::State& state) {
  const DrivenProfile driven = corner_limit_profile();
  const auto first = driven.rebuild();
  if (!first) {
    state.SkipWithError("the corner-limit profile does not rebuild");
    return;
  }
  const auto* offset = std::get_if<Relation::Offset>(&driven.sketch.constraints[5].relation);
  const auto value =
      static_cast<std::uint64_t>(offset->delta_nm < 0 ? -offset->delta_nm : offset->delta_nm);
  const std::string id = driven.sketch.constraints[5].id;
  if (!DrivenProfile::set_distance(*first, id, value)) {
    state.SkipWithError("the distance edit is refused");
    return;
  }
  state.counters["corners"] = 512;
  state.counters["sketch_points"] = static_cast<double>(driven.sketch.points.size());
  time_beside(
      state, [&] { benchmark::DoNotOptimize(DrivenProfile::set_distance(*first, id, value)); },
      [&] { benchmark::DoNotOptimize(solve_sketch(driven.sketch)); });
}
BENCHMARK(BM_SetDistance_CornerLimit)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
