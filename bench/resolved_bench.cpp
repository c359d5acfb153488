/*
 * Measures how long a boundary's JSON text takes to parse. The boundary is built and written to
 * text once, before the timed loop, so building and writing stay out of the result. It holds 512
 * outline spans and 7 × 512 opening spans, 4096 together. Speed is reported in bytes of that text,
 * and a refused parse marks the run as failed.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "curves/resolved.hpp"

namespace {

using hv::curves::Boundary;
using hv::curves::ResolvedSpan;
using hv::curves::Support;

// Coordinates are stored doubled: x 10 and y 300000 become {20, 600000}.
ResolvedSpan line_span(std::string wall, std::int64_t x_nm, std::int64_t y_nm) {
  return ResolvedSpan{std::move(wall), {2 * x_nm, 2 * y_nm}, Support{Support::Line{}}};
}

// A boundary at the span limit: a 512-span outline (a rectangle whose lower side is cut into 510
// pieces) around seven clockwise openings of 512 spans each, convex polygons on parabolas.
Boundary largest_boundary() {
  Boundary b;
  b.schema = std::string(hv::curves::kBoundarySchema);
  b.depth_nm = 1000000;
  const std::int64_t width = 509 * 10;
  for (std::int64_t k = 0; k < 510; ++k)
    b.outline.push_back(line_span("o" + std::to_string(k), 10 * k, 0));
  b.outline.push_back(line_span("o510", width, 300000));
  b.outline.push_back(line_span("o511", 0, 300000));
  for (std::int64_t j = 0; j < 7; ++j) {
    const std::int64_t x0 = 10 + 600 * j;
    std::vector<ResolvedSpan> ring;
    ring.push_back(line_span("h" + std::to_string(j) + "_0", x0, 10));
    // Walking k downwards makes the ring clockwise. The highest point, 10 + 511² = 261131, stays
    // below the outline's top at 300000.
    for (std::int64_t k = 511; k >= 1; --k) {
      ring.push_back(
          line_span("h" + std::to_string(j) + "_" + std::to_string(k), x0 + k, 10 + k * k));
    }
    b.openings.push_back(std::move(ring));
  }
  return b;
}

void BM_ParseBoundaryJson_4096Spans(benchmark::State& state) {
  const std::string text = hv::curves::boundary_json(largest_boundary()).value();
  for (auto _ : state) {
    auto parsed = hv::curves::parse_boundary_json(text);
    if (!parsed) state.SkipWithError("refused");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseBoundaryJson_4096Spans)->Unit(benchmark::kMillisecond);

}  // namespace
