#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "curves/region.hpp"
#include "curves/sample.hpp"
#include "curves/testing/test_rings.hpp"
#include "curves/trig.hpp"

namespace hv::curves {
namespace {

using internal::RingBuilder;

Pair64 on_circle(double r, double angle) {
  return {static_cast<std::int64_t>(std::llround(r * std::cos(angle))),
          static_cast<std::int64_t>(std::llround(r * std::sin(angle)))};
}

// Every other side is a gentle arc through a point 2 µm off its chord's middle (away from the
// centre on outer sides, towards it on inner ones): flat enough to stay one chord, so the region
// samples to exactly one segment per edge.
void side(RingBuilder& ring, Pair64 from, Pair64 to, bool arc, double bulge) {
  if (!arc) {
    ring.line(to);
    return;
  }
  const double mx = (static_cast<double>(from[0]) + static_cast<double>(to[0])) / 2;
  const double my = (static_cast<double>(from[1]) + static_cast<double>(to[1])) / 2;
  const double d = std::hypot(mx, my);
  ring.through(to, {static_cast<std::int64_t>(std::llround(mx + mx / d * bulge)),
                    static_cast<std::int64_t>(std::llround(my + my / d * bulge))});
}

// Band k: an annular sector of 340 degrees between radii r and r + 600 µm, with `edges` edges:
// the outer side, a radial end, the inner side back, and the other radial end.
CurvePath band(int k, std::size_t edges) {
  const double r_in = 10000000.0 + 1000000.0 * k;
  const double r_out = r_in + 600000.0;
  const double a0 = 0.1;
  const double a1 = 2 * std::acos(-1.0) - 0.1;
  const std::size_t outer = (edges - 2 + 1) / 2;
  const std::size_t inner = (edges - 2) / 2;
  RingBuilder ring("b" + std::to_string(k) + "_", on_circle(r_in, a0));
  ring.line(on_circle(r_out, a0));
  Pair64 at = on_circle(r_out, a0);
  for (std::size_t i = 1; i <= outer; ++i) {
    const Pair64 next = on_circle(r_out, a0 + (a1 - a0) * static_cast<double>(i) / outer);
    side(ring, at, next, i % 2 == 0, 2000);
    at = next;
  }
  ring.line(on_circle(r_in, a1));
  at = on_circle(r_in, a1);
  for (std::size_t i = 1; i <= inner; ++i) {
    const Pair64 next = on_circle(r_in, a1 - (a1 - a0) * static_cast<double>(i) / inner);
    side(ring, at, next, i % 2 == 0, -2000);
    at = next;
  }
  return ring.path();
}

// 33 rings and 4096 edges: a square outline round 32 concentric bands whose boxes all overlap,
// so every pair of rings is examined edge by edge.
struct Crafted {
  CurvePath outline;
  std::vector<CurvePath> openings;
};

const Crafted& crafted() {
  static const Crafted c = [] {
    Crafted out;
    out.outline = internal::rectangle("o", -50000000, -50000000, 50000000, 50000000);
    for (int k = 0; k < 32; ++k) out.openings.push_back(band(k, k < 28 ? 128 : 127));
    return out;
  }();
  return c;
}

// A copy of `c` for build_region to consume, made outside the timing.
Crafted untimed_copy(benchmark::State& state, const Crafted& c) {
  state.PauseTiming();
  Crafted copy = c;
  state.ResumeTiming();
  return copy;
}

void BM_BuildRegion_33Rings4096Edges(benchmark::State& state) {
  const Crafted& c = crafted();
  for (auto _ : state) {
    Crafted copy = untimed_copy(state, c);
    auto region = build_region(std::move(copy.outline), std::move(copy.openings));
    if (!region) state.SkipWithError(debug_text(region.error()).c_str());
    benchmark::DoNotOptimize(region);
  }
}
BENCHMARK(BM_BuildRegion_33Rings4096Edges)->Unit(benchmark::kMillisecond);

void BM_SampleRegion_33Rings4096Edges(benchmark::State& state) {
  const Crafted& c = crafted();
  const auto region = build_region(c.outline, c.openings);
  if (!region) {
    state.SkipWithError(debug_text(region.error()).c_str());
    return;
  }
  for (auto _ : state) {
    auto sampled = sample_region_default(*region);
    if (!sampled) state.SkipWithError(debug_text(sampled.error()).c_str());
    if (sampled && edge_count_sum(sampled->rings) != kSampleBudget) {
      state.SkipWithError("the crafted region should sample to exactly 4096 segments");
    }
    benchmark::DoNotOptimize(sampled);
  }
}
BENCHMARK(BM_SampleRegion_33Rings4096Edges)->Unit(benchmark::kMillisecond);

void BM_BuildAndSampleRegion_33Rings4096Edges(benchmark::State& state) {
  const Crafted& c = crafted();
  for (auto _ : state) {
    Crafted copy = untimed_copy(state, c);
    auto region = build_region(std::move(copy.outline), std::move(copy.openings));
    if (!region) {
      state.SkipWithError(debug_text(region.error()).c_str());
      break;
    }
    auto sampled = sample_region_default(*region);
    if (!sampled) state.SkipWithError(debug_text(sampled.error()).c_str());
    benchmark::DoNotOptimize(sampled);
  }
}
BENCHMARK(BM_BuildAndSampleRegion_33Rings4096Edges)->Unit(benchmark::kMillisecond);

// The work of the first pi_interval call: the two arctangent series (84 and 24 terms) and their
// combination, exactly as the once-only initialisation runs them. Later calls are a read.
void BM_PiFirstCallWork(benchmark::State& state) {
  for (auto _ : state) {
    const ExactInterval a = atan_series(1, 5);
    const ExactInterval b = atan_series(1, 239);
    ExactInterval pi{16 * a.lo - 4 * b.hi, 16 * a.hi - 4 * b.lo};
    benchmark::DoNotOptimize(pi);
  }
}
BENCHMARK(BM_PiFirstCallWork)->Unit(benchmark::kMicrosecond);

void BM_PiIntervalRead(benchmark::State& state) {
  benchmark::DoNotOptimize(pi_interval());
  for (auto _ : state) benchmark::DoNotOptimize(&pi_interval());
}
BENCHMARK(BM_PiIntervalRead);

}  // namespace
}  // namespace hv::curves
