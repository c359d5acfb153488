#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "curves/band.hpp"
#include "curves/prism.hpp"
#include "curves/region.hpp"
#include "curves/testing/test_rings.hpp"

namespace {

using hv::curves::CurvePath;
using hv::curves::Pair64;
using hv::curves::Region;

constexpr int kEdgesPerRing = 512;

// A ring of 512 edges through the integer points nearest a circle of `radius` about `centre`.
// With `bulge` > 0 every edge is an arc through a point `bulge` nm outside its chord's midpoint,
// each on a circle of its own, so no two arcs share a support and every one is measured through
// its arctangent; with bulge 0 the edges are lines.
CurvePath scalloped_ring(Pair64 centre, double radius, std::int64_t bulge, bool clockwise,
                         const std::string& prefix) {
  std::vector<Pair64> points;
  for (int i = 0; i < kEdgesPerRing; ++i) {
    const double a = 2 * std::numbers::pi * (clockwise ? -i : i) / kEdgesPerRing;
    points.push_back({centre[0] + std::llround(radius * std::cos(a)),
                      centre[1] + std::llround(radius * std::sin(a))});
  }
  hv::curves::internal::RingBuilder ring(prefix, points[0], 'w');
  for (int i = 0; i < kEdgesPerRing; ++i) {
    const Pair64 s = points[i];
    const Pair64 e = points[(i + 1) % kEdgesPerRing];
    if (bulge == 0) {
      ring.line(e);
      continue;
    }
    const double mx = (s[0] + e[0]) / 2.0 - centre[0];
    const double my = (s[1] + e[1]) / 2.0 - centre[1];
    const double norm = std::hypot(mx, my);
    ring.through(e, {centre[0] + std::llround(mx + bulge * mx / norm),
                     centre[1] + std::llround(my + bulge * my / norm)});
  }
  return ring.path();
}

// An outline of radius 10^6 nm and seven openings of radius 10^5 nm on a circle of radius
// 5·10^5 nm: 8 rings of 512 edges, 4096 in all, the region's limit.
Region region_4096(std::int64_t bulge) {
  std::vector<CurvePath> rings;
  rings.push_back(scalloped_ring({0, 0}, 1e6, bulge, false, ""));
  for (int k = 0; k < 7; ++k) {
    const double a = 2 * std::numbers::pi * k / 7;
    const Pair64 centre{std::llround(5e5 * std::cos(a)), std::llround(5e5 * std::sin(a))};
    rings.push_back(scalloped_ring(centre, 1e5, bulge, true, fmt::format("h{}", k)));
  }
  return hv::curves::internal::region_of(std::move(rings));
}

void BM_MeasureSectionExactArcs4096(benchmark::State& state) {
  const Region region = region_4096(100);
  for (auto _ : state) {
    auto m = hv::curves::measure_section_exact(region, 1000000, 1);
    if (!m) state.SkipWithError("measurement failed");
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_MeasureSectionExactArcs4096)->Unit(benchmark::kMillisecond);

// The same outline and openings with straight edges: the cost of the walls and the polygon sum
// alone, for comparison.
void BM_MeasureSectionExactLines4096(benchmark::State& state) {
  const Region region = region_4096(0);
  for (auto _ : state) {
    auto m = hv::curves::measure_section_exact(region, 1000000, 1);
    if (!m) state.SkipWithError("measurement failed");
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_MeasureSectionExactLines4096)->Unit(benchmark::kMillisecond);

}  // namespace
