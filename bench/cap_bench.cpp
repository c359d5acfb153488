// Capping the largest section a job may carry, beside the bare constrained triangulation of the
// same points and ring edges (no vertex indices, no checks, no fill), in the same run.
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "bench/time_beside.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_section.hpp"
#include "worker/cap.hpp"

namespace {

using hv::profiles::Point2;
using hv::profiles::RingEdge;

struct LargeSection {
  std::vector<Point2> vertices;
  std::vector<RingEdge> edges;
  std::size_t holes = 0;
  [[nodiscard]] hv::profiles::CapInput input() const { return {vertices, edges, holes}; }
};

// Appends a ring of `count` vertices on the circle of radius r about c, counter-clockwise or
// clockwise.
void add_ring(LargeSection& s, Point2 c, double r, std::size_t count, bool clockwise) {
  const auto first = static_cast<std::uint16_t>(s.vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double turn = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
    const double a = clockwise ? -turn : turn;
    s.vertices.push_back({c.x + std::llround(r * std::cos(a)), c.y + std::llround(r * std::sin(a))});
    const auto here = static_cast<std::uint16_t>(s.vertices.size() - 1);
    s.edges.push_back({here, i + 1 == count ? first : static_cast<std::uint16_t>(here + 1)});
  }
}

// An outer 16383-gon of radius 1 m and 512 hole rings of 32 vertices on a grid inside it:
// 32767 vertices.
LargeSection largest_section() {
  constexpr double kRadius = 1e9;
  LargeSection s;
  add_ring(s, {0, 0}, kRadius, 16383, false);
  constexpr int kGrid = 23;  // 529 cells, 512 used
  const double side = kRadius * std::numbers::sqrt2 * 0.95;
  const double cell = side / kGrid;
  for (int i = 0; i < 512; ++i) {
    const Point2 c{std::llround(-side / 2 + cell * (i % kGrid + 0.5)),
                   std::llround(-side / 2 + cell * (i / kGrid + 0.5))};
    add_ring(s, c, cell * 0.3, 32, true);
  }
  s.holes = 512;
  return s;
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<
    Kernel, CGAL::Default, CGAL::No_constraint_intersection_requiring_constructions_tag>;

void BM_CapLargestSectionBesideTriangulation(benchmark::State& state) {
  const LargeSection section = largest_section();
  const auto cap = hv::worker::cap_section(section.input());
  if (section.vertices.size() != 32767 || !cap ||
      cap->size() != section.vertices.size() + 2 * section.holes - 2) {
    state.SkipWithError("the largest section must cap into V + 2H - 2 triangles");
    return;
  }
  std::vector<Kernel::Point_2> points;
  for (const Point2& p : section.vertices) {
    points.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
  }
  std::vector<std::pair<std::size_t, std::size_t>> constraints;
  for (const RingEdge& e : section.edges) constraints.emplace_back(e.from, e.to);
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(hv::worker::cap_section(section.input())); },
      [&] {
        Cdt cdt;
        cdt.insert_constraints(points.begin(), points.end(), constraints.begin(),
                               constraints.end());
        benchmark::DoNotOptimize(cdt.number_of_faces());
      });
}
BENCHMARK(BM_CapLargestSectionBesideTriangulation)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
