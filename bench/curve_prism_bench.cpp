// The curve prism computation (exact measurement, sampling and both digests) against the exact
// measurement alone, on two boundaries at the sampling limit of 4096 segments: 4096 short arcs
// in 8 rings, one chord each, and a few large arcs over 33 rings. The counter `ratio` is the
// computation's time over the measurement's, both measured in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "compute/solids/curve_prism.hpp"
#include "compute/solids/testing/curve_testing.hpp"
#include "curves/resolved.hpp"
#include "platform/check.hpp"

namespace {

using namespace hv::solids;

double seconds_of(auto&& body, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void run(benchmark::State& state, const hv::curves::Boundary& boundary) {
  auto resolved = hv::curves::validate_boundary(boundary);
  HV_CHECK(resolved.has_value(), "a valid bench boundary");
  auto section = compute_curve_prism(boundary);
  HV_CHECK(section.has_value(), "an admitted bench boundary");
  state.counters["vertices"] = static_cast<double>(section->vertices.size());
  state.counters["rings"] = static_cast<double>(section->holes + 1);
  for (auto _ : state) {
    auto computed = compute_curve_prism(boundary);
    benchmark::DoNotOptimize(computed);
  }
  const double measure = seconds_of(
      [&] {
        auto m = hv::curves::measure_section(*resolved);
        benchmark::DoNotOptimize(m);
      },
      3);
  const double whole = seconds_of(
      [&] {
        auto c = compute_curve_prism(boundary);
        benchmark::DoNotOptimize(c);
      },
      3);
  state.counters["measure_s"] = measure;
  state.counters["ratio"] = whole / measure;
}

void BM_CurvePrismShortArcs(benchmark::State& state) {
  static const hv::curves::Boundary boundary = hv::solids::internal::arc_grid_fixture();
  run(state, boundary);
}

void BM_CurvePrismLargeArcs(benchmark::State& state) {
  static const hv::curves::Boundary boundary = hv::solids::internal::large_arc_fixture();
  run(state, boundary);
}

BENCHMARK(BM_CurvePrismShortArcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvePrismLargeArcs)->Unit(benchmark::kMillisecond);

}  // namespace
