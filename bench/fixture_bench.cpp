/*
 * Times four operations of the curves library: reading a fixture, writing one, the volume of a
 * planar loft and the measurement of a ring-sector part. Each benchmark builds its input before
 * the timing loop, so only the library call is measured. The fixture text that is read comes from
 * the library's own writer, which makes the two fixture benchmarks work on the same shapes.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "curves/fixture.hpp"
#include "curves/ring_sectors.hpp"
#include "curves/sections.hpp"

namespace {

using namespace hv::curves;

// Points run counter-clockwise from (cx + r, 0) and are rounded to whole numbers. At the smallest
// radius used, 1e6 with 512 points, neighbours stay about 12272 apart, so rounding cannot merge
// them.
std::vector<Pair64> round_polygon(std::int64_t cx, double r, std::size_t n) {
  std::vector<Pair64> points;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    points.push_back({cx + std::llround(r * std::cos(a)), std::llround(r * std::sin(a))});
  }
  return points;
}

Ring polygon(const std::string& prefix, const std::vector<Pair64>& points) {
  Ring ring;
  for (std::size_t i = 0; i < points.size(); ++i) {
    ring.vertices.push_back({fmt::format("v{}", i), points[i]});
    // The modulo closes the ring: of 512 edges, the last runs from v511 back to v0.
    ring.edges.push_back({fmt::format("{}{}", prefix, i), fmt::format("v{}", i),
                          fmt::format("v{}", (i + 1) % points.size()), Curve::Line{}});
  }
  return ring;
}

// An outline of 512 edges and range(0) openings of 512 edges each: up to the 4096-edge limit.
Fixture big_fixture(std::int64_t openings) {
  Fixture f;
  f.schema = std::string(kFixtureSchema);
  f.model_id = "bench";
  f.depth_nm = 1000;
  f.outline = polygon("o", round_polygon(0, 1e9, 512));
  for (std::int64_t k = 0; k < openings; ++k) {
    // Seven openings have centres from -30000000 to 30000000 in steps of 10000000; with radius 1e6
    // they neither touch nor reach the outline. The prefix keeps edge names distinct between
    // rings, while vertex names repeat.
    f.openings.push_back(
        polygon(fmt::format("h{}.", k), round_polygon((k - 3) * 10000000, 1e6, 512)));
  }
  return f;
}

void BM_ReadFixture(benchmark::State& state) {
  const std::string text = *write_fixture(big_fixture(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(read_fixture(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFixture)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_WriteFixture(benchmark::State& state) {
  const Fixture f = big_fixture(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(write_fixture(f));
}
BENCHMARK(BM_WriteFixture)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

// 512 vertices at the coordinate limit, twisted so no term is small.
void BM_PlanarLoftVolume(benchmark::State& state) {
  const std::vector<Pair64> p = round_polygon(0, 1e12 - 1, 512);
  std::vector<Pair64> q = round_polygon(0, 5e11, 512);
  for (auto _ : state) benchmark::DoNotOptimize(planar_loft_volume(p, q, 1000000000000));
}
BENCHMARK(BM_PlanarLoftVolume);

// The most openings: 31 slots and a bore.
void BM_MeasureRingSectors(benchmark::State& state) {
  RingSectorSpec s;
  s.outer_diameter = 3000000;
  s.bore_diameter = 1000000;
  s.depth = 1000;
  s.pitch_radius = 1000000;
  s.slot_width = 10000;
  s.slot_sweep = 1000000;
  s.slot_count = 31;
  for (auto _ : state) benchmark::DoNotOptimize(measure_ring_sectors(s));
}
BENCHMARK(BM_MeasureRingSectors)->Unit(benchmark::kMicrosecond);

}  // namespace
