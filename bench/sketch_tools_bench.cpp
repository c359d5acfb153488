#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/time_beside.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace {

namespace sk = hv::sketch;
constexpr std::int64_t kMm = 1'000'000;

// 2114 entities: rectangles, circles and loose points on a 1 mm-pitch field, none within reach of
// the pointer, so that every candidate is measured and the grid answers.
sk::PartSketch snap_sketch() {
  sk::internal::SketchBuilder b;
  for (std::int64_t i = 0; b.sketch().entities.size() < sk::kMaxEntities; ++i) {
    const std::int64_t x = (i % 40) * 30 * kMm;
    const std::int64_t y = (i / 40) * 30 * kMm;
    switch (i % 3) {
      case 0:
        b.rectangle(x, y, 10 * kMm, 10 * kMm);
        break;
      case 1:
        b.circle(x, y, 4 * kMm);
        break;
      default:
        b.point(x, y);
        break;
    }
  }
  return b.take();
}

sk::ScreenPoint project(double x_mm, double y_mm) {
  return {static_cast<float>(x_mm * 0.5), static_cast<float>(y_mm * 0.5)};
}

// One snap of the pointer beside the bare projection and distance of the same candidates;
// "ratio" is the snap's time over the loop's.
void BM_SnapPointer_VersusProjectingCandidates(benchmark::State& state) {
  const sk::PartSketch sketch = snap_sketch();
  const sk::Projection projection = project;
  const sk::ScreenPoint pointer{-500, -500};
  const std::vector<sk::SnapCandidate> candidates = sk::snap_candidates(sketch);
  hv::bench::time_beside(
      state,
      [&] {
        auto target = sk::snap_pointer_to_sketch(sketch, -1000.3, -1000.3, pointer, projection,
                                                 true, std::nullopt);
        benchmark::DoNotOptimize(target);
      },
      [&] {
        float nearest = 1e30F;
        for (const sk::SnapCandidate& c : candidates) {
          nearest = std::min(nearest, sk::snap_distance(c, projection, pointer));
        }
        benchmark::DoNotOptimize(nearest);
      });
  state.counters["candidates"] = static_cast<double>(candidates.size());
}
BENCHMARK(BM_SnapPointer_VersusProjectingCandidates)->UseManualTime();

}  // namespace
