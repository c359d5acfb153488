#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/planar_loft.hpp"
#include "compute/step/step_prism.hpp"
#include "compute/step/step_rings.hpp"

namespace {

using hv::profiles::Point2;
using hv::step::Ring;
using hv::step::RingSpan;

constexpr int kSpans = 4096;

// 4096 diameters of a circle of radius 10^8 nm at evenly spread angles: every box holds the
// centre, so every pair reaches the exact test, and no pair is closer than 10 nm away from the
// crossing.
std::vector<RingSpan> crossing_diameters(std::vector<std::string>& walls) {
  walls.clear();
  for (int k = 0; k < kSpans; ++k) walls.push_back(fmt::format("d{}", k));
  std::vector<RingSpan> spans;
  const double r = 2e8;  // half nm
  for (int k = 0; k < kSpans; ++k) {
    const double a = std::numbers::pi * k / kSpans;
    const Point2 p{std::llround(r * std::cos(a)), std::llround(r * std::sin(a))};
    spans.push_back({p, {-p.x, -p.y}, walls[static_cast<std::size_t>(k)], std::nullopt});
  }
  return spans;
}

void BM_CheckRingSpans4096(benchmark::State& state) {
  std::vector<std::string> walls;
  const std::vector<RingSpan> spans = crossing_diameters(walls);
  for (auto _ : state) {
    auto result = hv::step::check_ring_spans(spans);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CheckRingSpans4096)->Unit(benchmark::kMillisecond);

// A prism whose outline is a 4096-gon.
struct Prism4096 {
  hv::profiles::Contour contour;
  hv::step::StepPrism prism;
};

Prism4096 prism_4096() {
  Prism4096 p;
  p.contour = hv::profiles::internal::polygon(
      hv::profiles::internal::round_ring({0, 0}, 200000000000, kSpans), "w");
  p.prism.outline = hv::step::polygon_ring(0, p.contour, {});
  p.prism.depth_nm = 10000000;
  return p;
}

// The writer beside the plain appending of as many lines of the same lengths to one buffer.
void BM_WritePrismStep4096(benchmark::State& state) {
  const Prism4096 p = prism_4096();
  const std::string digest(64, 'e');
  const std::string sample = hv::step::write_plain_prism_step(p.prism, digest);
  std::vector<std::size_t> lengths;
  for (std::size_t at = 0; at < sample.size();) {
    const std::size_t end = sample.find('\n', at);
    lengths.push_back(end - at);
    at = end + 1;
  }
  const std::string filler(*std::max_element(lengths.begin(), lengths.end()), 'x');
  double writer_s = 0;
  double append_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string text = hv::step::write_plain_prism_step(p.prism, digest);
    const auto t1 = std::chrono::steady_clock::now();
    std::string buffer;
    for (const std::size_t n : lengths) {
      fmt::format_to(std::back_inserter(buffer), "{}\n", std::string_view(filler.data(), n));
    }
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(buffer);
    writer_s += std::chrono::duration<double>(t1 - t0).count();
    append_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["writer_ms"] = 1e3 * writer_s / n;
  state.counters["append_ms"] = 1e3 * append_s / n;
  state.counters["ratio"] = writer_s / append_s;
  state.counters["text_bytes"] = static_cast<double>(sample.size());
  state.counters["lines"] = static_cast<double>(lengths.size());
}
BENCHMARK(BM_WritePrismStep4096)->Unit(benchmark::kMillisecond);

// A convex 512-gon lofted to itself: no contact, so every pair of side and corner is tested.
void BM_FirstContact512(benchmark::State& state) {
  const std::vector<Point2> ring = hv::profiles::internal::round_ring({0, 0}, 1000000000, 512);
  std::vector<hv::solids::LoftVertex> corners;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    corners.push_back({fmt::format("v{}", i), fmt::format("s{}", i), ring[i], ring[i]});
  }
  for (auto _ : state) {
    auto contact = hv::solids::first_contact(corners);
    benchmark::DoNotOptimize(contact);
  }
}
BENCHMARK(BM_FirstContact512)->Unit(benchmark::kMillisecond);

}  // namespace
