#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/profiles/slot.hpp"

namespace {

using hv::profiles::Capsule;
using hv::profiles::Point2;

// n = 32 (the smallest circle) and n = 32768 (the largest diameter of a slot).
void BM_SampleCircle(benchmark::State& state) {
  const auto diameter = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::profiles::sample_circle(diameter));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(hv::profiles::circle_sample_count(diameter)));
}
BENCHMARK(BM_SampleCircle)->Arg(20000)->Arg(1999999999998);

// The largest polygon a profile may hold: a valid ring of 512 vertices near the coordinate limit,
// so that every pair of edges is tested.
void BM_ValidateRing512(benchmark::State& state) {
  const std::vector<Point2> ring = hv::profiles::sample_circle(1999999999998);
  std::vector<Point2> polygon;
  for (std::size_t k = 0; k < ring.size(); k += ring.size() / 512) polygon.push_back(ring[k]);
  if (polygon.size() != 512 || !hv::profiles::validate_ring(polygon)) {
    state.SkipWithError("the benchmark ring must be a valid ring of 512 vertices");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::profiles::validate_ring(polygon));
  }
}
BENCHMARK(BM_ValidateRing512);

// Two slots in each of the paths: apart, overlapping along their sides and nested.
void BM_SlotRelation(benchmark::State& state) {
  const Capsule a{{0, 0}, {2000000, 0}, 40000};
  const Capsule others[] = {
      {{0, 100000}, {2000000, 100000}, 20000},
      {{0, 39998}, {2000000, 39998}, 40000},
      {{500000, 2000}, {1500000, 2000}, 20000},
      {{1000000, -500000}, {1000000, 500000}, 20000},
  };
  for (auto _ : state) {
    for (const Capsule& b : others) benchmark::DoNotOptimize(hv::profiles::slot_relation(a, b));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4);
}
BENCHMARK(BM_SlotRelation);

}  // namespace
