#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "curves/intersections.hpp"
#include "curves/path.hpp"

namespace {

using hv::curves::ArcShape;
using hv::curves::EdgeSpec;
using hv::curves::NamedPoint;
using hv::curves::Pair64;

constexpr std::int64_t kTeeth = 255;       // 2·255 + 2 = 512 edges, the most a path holds
constexpr std::int64_t kPitch = 8;         // nm between tooth roots
constexpr std::int64_t kHeight = 1000000;  // nm: every tooth's box spans most of the ring's

NamedPoint point(std::int64_t x, std::int64_t y) {
  return NamedPoint{fmt::format("p{}_{}", x, y), {x, y}};
}

// A closed sawtooth of long slanted teeth: tooth k rises from (k·pitch, 0) to
// (k·pitch + height, height) and falls back to ((k + 1)·pitch, 0); two edges below close it. Every
// rising edge's box overlaps every other's, so no pair is spared by the box test. With
// `arcs`, each rising edge bows by about a nanometre towards its own tooth through a via point.
std::vector<EdgeSpec> sawtooth_ring(bool arcs) {
  std::vector<Pair64> points;
  for (std::int64_t k = 0; k < kTeeth; ++k) {
    points.push_back({k * kPitch, 0});
    points.push_back({k * kPitch + kHeight, kHeight});
  }
  points.push_back({kTeeth * kPitch, 0});
  points.push_back({kTeeth * kPitch / 2, -kHeight});
  std::vector<EdgeSpec> specs;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Pair64 s = points[i];
    const Pair64 e = points[(i + 1) % points.size()];
    const std::string name = fmt::format("e{}", i);
    const bool rising = i % 2 == 0 && i < 2 * kTeeth;
    if (arcs && rising) {
      const NamedPoint via{fmt::format("v{}", i), {s[0] + kHeight / 2 + 1, kHeight / 2}};
      specs.push_back(EdgeSpec{EdgeSpec::Arc{name, point(s[0], s[1]), point(e[0], e[1]),
                                             ArcShape{ArcShape::Through{via}}}});
    } else {
      specs.push_back(EdgeSpec{EdgeSpec::Line{name, point(s[0], s[1]), point(e[0], e[1])}});
    }
  }
  return specs;
}

void run(benchmark::State& state, bool arcs) {
  const std::vector<EdgeSpec> specs = sawtooth_ring(arcs);
  if (const auto check = hv::curves::build_path(specs, true); !check) {
    state.SkipWithError(hv::curves::debug_text(check.error()).c_str());
    return;
  }
  for (auto _ : state) {
    auto path = hv::curves::build_path(specs, true);
    benchmark::DoNotOptimize(path);
  }
  state.counters["pairs"] = static_cast<double>(specs.size() * (specs.size() - 1) / 2);
}

// 512 lines: all 130816 pairs pass the box test and are decided in 128-bit integers.
void BM_BuildPath_Ring512_Lines(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_BuildPath_Ring512_Lines)->Unit(benchmark::kMillisecond);

// 255 of the 512 edges are arcs: arc pairs go through the radical line and surd signs.
void BM_BuildPath_Ring512_Arcs(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_BuildPath_Ring512_Arcs)->Unit(benchmark::kMillisecond);

// One pair of crossing arcs of different circles, the costliest single call.
void BM_IntersectEdges_TwoArcs(benchmark::State& state) {
  auto arc = [](Pair64 s, Pair64 e, Pair64 twice) {
    return *hv::curves::resolve_curve_edge(EdgeSpec::Arc{
        "a", NamedPoint{"s", s}, NamedPoint{"e", e}, ArcShape{ArcShape::Center{twice, false}}});
  };
  const auto a = arc({0, -5000000}, {0, 5000000}, {0, 0});
  const auto b = arc({6000000, 5000000}, {6000000, -5000000}, {12000000, 0});
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::curves::intersect_edges(a, b));
  }
}
BENCHMARK(BM_IntersectEdges_TwoArcs);

}  // namespace
