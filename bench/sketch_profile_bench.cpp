#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "compute/profiles/profile_validation.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace {

using hv::sketch::PartSketch;
using hv::sketch::Position;
using hv::sketch::internal::SketchBuilder;

constexpr std::int64_t kMm = 1'000'000;

// An outer rectangle holding a closed zigzag chain of `corners` lines and a row of `circles`
// circles beside it.
PartSketch limit_sketch(std::size_t corners, std::size_t circles) {
  SketchBuilder b;
  const std::size_t bottom = (corners + 1) / 2;
  std::vector<Position> chain;
  for (std::size_t i = 0; i < bottom; ++i) {
    chain.push_back({static_cast<std::int64_t>(10 + i) * kMm, (10 + static_cast<std::int64_t>(i % 2)) * kMm});
  }
  for (std::size_t k = 0; k < corners - bottom; ++k) {
    const std::size_t i = bottom - 1 - k;
    chain.push_back({static_cast<std::int64_t>(10 + i) * kMm, (210 - static_cast<std::int64_t>(i % 2)) * kMm});
  }
  b.rectangle(0, 0, (bottom + 40) * kMm, 400 * kMm);
  b.polygon(chain);
  for (std::size_t i = 0; i < circles; ++i) {
    b.circle(static_cast<std::int64_t>(10 + 6 * i) * kMm, 300 * kMm, 4 * kMm);
  }
  return b.take();
}

// The profile sketch_profile builds and checks, outer loop first.
hv::profiles::Profile built_profile(const PartSketch& sketch) {
  const std::vector<hv::sketch::SketchLoop> loops = hv::sketch::extract_loops(sketch).loops;
  hv::profiles::Profile profile;
  profile.depth_nm = 10 * kMm;
  bool outer = true;
  for (const hv::sketch::LoopMembers& members : hv::sketch::order_loops_outer_first(sketch)) {
    for (const hv::sketch::SketchLoop& loop : loops) {
      if (loop.members == members) {
        (outer ? profile.outer : profile.holes.emplace_back()) = loop.contour;
        outer = false;
      }
    }
  }
  return profile;
}

// sketch_profile and the shared check alone on the same profile, timed in the same loop; the
// counter "ratio" is their quotient, the cost of finding, walking and ordering the loops on top of
// the check.
void run(benchmark::State& state, std::size_t corners, std::size_t circles) {
  const PartSketch sketch = limit_sketch(corners, circles);
  const hv::profiles::Profile profile = built_profile(sketch);
  using Clock = std::chrono::steady_clock;
  Clock::duration whole{};
  Clock::duration check{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(hv::sketch::sketch_profile(sketch, 10 * kMm));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(hv::profiles::check_profile_bounds(profile));
    const auto t2 = Clock::now();
    whole += t1 - t0;
    check += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["entities"] = static_cast<double>(sketch.entities.size());
  state.counters["check_ns"] = benchmark::Counter(
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(check).count()),
      benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = static_cast<double>(whole.count()) / static_cast<double>(check.count());
  state.counters["check_passes"] = hv::profiles::check_profile_bounds(profile).has_value() ? 1 : 0;
}

// At the entity limit: 2114 entities (the rectangle, a chain of 1041 lines and 31 circles, so 32
// holes). The chain passes the corner limit, so the check refuses early.
void BM_SketchProfile_EntityLimit(benchmark::State& state) { run(state, 1041, 31); }
BENCHMARK(BM_SketchProfile_EntityLimit)->UseManualTime();

// The largest sketch the check accepts: 512 corners (the rectangle and 508 chain corners) and
// 32 holes, every check run to the end.
void BM_SketchProfile_CheckLimit(benchmark::State& state) { run(state, 508, 31); }
BENCHMARK(BM_SketchProfile_CheckLimit)->UseManualTime();

}  // namespace
