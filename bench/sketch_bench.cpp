#include <benchmark/benchmark.h>

#include <random>
#include <variant>

#include "compute/jobs/sketch_solve.hpp"
#include "compute/jobs/testing/sketch_testing.hpp"
#include "platform/sha256.hpp"

namespace {

using hv::jobs::Solution;

// A sketch at the limits: 128 points and 256 relations on both axes, in eight clusters of which
// four are tied to the ground, so the solve meets loops and free groups alike.
const hv::jobs::Sketch& limit_sketch() {
  static const hv::jobs::Sketch sketch = [] {
    std::mt19937_64 rng(128256);
    hv::jobs::internal::RandomShape shape;
    shape.points = hv::jobs::kSketchMaxPoints;
    shape.constraints = hv::jobs::kSketchMaxConstraints;
    shape.clusters = 8;
    shape.grounded = 4;
    shape.drag = true;
    return hv::jobs::internal::random_sketch(rng, shape).sketch;
  }();
  return sketch;
}

void BM_SolveSketch_Limits(benchmark::State& state) {
  const hv::jobs::Sketch& sketch = limit_sketch();
  const auto first = hv::jobs::solve_sketch(sketch);
  const auto* solved = first ? std::get_if<Solution::Solved>(&*first) : nullptr;
  if (solved == nullptr) {
    state.SkipWithError("the limit sketch does not solve");
    return;
  }
  state.counters["free_groups"] = static_cast<double>(solved->free.size());
  state.counters["redundant_loops"] = static_cast<double>(solved->redundant.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::jobs::solve_sketch(sketch));
  }
}
BENCHMARK(BM_SolveSketch_Limits);

void BM_HashSketch_Limits(benchmark::State& state) {
  const hv::jobs::Sketch& sketch = limit_sketch();
  for (auto _ : state) {
    hv::platform::Sha256 stream;
    hv::jobs::hash_sketch(sketch, stream);
    benchmark::DoNotOptimize(stream.finish());
  }
}
BENCHMARK(BM_HashSketch_Limits);

}  // namespace
