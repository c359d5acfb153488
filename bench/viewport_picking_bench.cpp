// One frame's hover snapping and pick on a sketch at the entity limit (points, lines,
// rectangles and circles), with the pointer over empty space so that every entity is measured;
// the reference projects every addressable point of the same sketch once, in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "workbench/sketch/model.hpp"
#include "workbench/viewport/picking.hpp"

namespace {

using hv::sketch::Entity;
using hv::sketch::PartSketch;

// kMaxEntities entities: a grid of points, lines between neighbours, small rectangles and
// circles, all within ±100 mm.
const PartSketch& full_sketch() {
  static const PartSketch sketch = [] {
    PartSketch s;
    hv::sketch::EntityId id = 0;
    const std::size_t points = 1000;
    for (std::size_t k = 0; k < points; ++k) {
      const auto x = static_cast<std::int64_t>(k % 40) * 5'000'000 - 100'000'000;
      const auto y = static_cast<std::int64_t>(k / 40) * 5'000'000 - 60'000'000;
      s.entities.push_back({++id, hv::sketch::Point{{x, y}}});
    }
    for (std::size_t k = 0; k + 1 < points && s.entities.size() < 1500; k += 2) {
      s.entities.push_back({++id, hv::sketch::Line{k + 1, k + 2}});
    }
    while (s.entities.size() < hv::sketch::kMaxEntities) {
      const auto n = static_cast<std::int64_t>(s.entities.size() % 97);
      if (s.entities.size() % 2 == 0) {
        s.entities.push_back({++id, hv::sketch::Rectangle{{n * 2'000'000 - 90'000'000, 70'000'000},
                                                          hv::ui::Length{1'500'000},
                                                          hv::ui::Length{1'000'000}}});
      } else {
        s.entities.push_back(
            {++id, hv::sketch::Circle{{n * 2'000'000 - 90'000'000, -80'000'000}, 1'200'000}});
      }
    }
    s.last_id = id;
    return s;
  }();
  return sketch;
}

hv::viewport::ViewportState front_state() {
  hv::viewport::ViewportState state;
  state.rect = {0, 0, 1280, 720};
  state.camera = {0, 0, {0, 0, 0}, 3};
  return state;
}

void BM_ViewportPicking_HoverAndPick(benchmark::State& bench) {
  const hv::viewport::ViewportState state = front_state();
  hv::viewport::ViewportInput input;
  input.sketch = full_sketch();
  const hv::viewport::ScreenPoint pointer{1270, 10};  // over empty space
  for (auto _ : bench) {
    auto hover = hv::viewport::snap_at(state, input.sketch, pointer, false, std::nullopt);
    auto pick = hv::viewport::pick_in_viewport(state, input, pointer);
    benchmark::DoNotOptimize(hover);
    benchmark::DoNotOptimize(pick);
  }
}
BENCHMARK(BM_ViewportPicking_HoverAndPick)->Unit(benchmark::kMicrosecond);

void BM_ViewportPicking_ProjectPointsReference(benchmark::State& bench) {
  const hv::viewport::ViewportState state = front_state();
  const PartSketch& sketch = full_sketch();
  const hv::sketch::PointMap map = hv::sketch::build_point_map(sketch.entities, sketch.relations);
  std::vector<std::array<std::int64_t, 2>> points;
  for (const auto& [ref, at] : map) points.push_back({at.x, at.y});
  std::vector<hv::viewport::ScreenPoint> out;
  for (auto _ : bench) {
    out.clear();
    hv::viewport::project_points(state.camera, points, 0, {640, 360}, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ViewportPicking_ProjectPointsReference)->Unit(benchmark::kMicrosecond);

}  // namespace
