#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bench/time_beside.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/outline.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace {

namespace sk = hv::sketch;
constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

// A row of 2114 circles, none enclosing another, so that no loop is the outline; C1's diameter
// in micrometres.
sk::PartSketch circle_row(std::uint64_t first_diameter_um) {
  sk::internal::SketchBuilder b;
  b.circle(0, 0, first_diameter_um * 1000);
  for (std::int64_t i = 1; i < static_cast<std::int64_t>(sk::kMaxEntities); ++i) {
    b.circle(10 * i * kMm, 0, 4 * kUMm);
  }
  return b.take();
}

// One resize applied through the editor, whose 1,000 snapshots all correspond to the new
// sketch without a single outline, so the outline guard reads every one of them; beside one
// sketch_profile of the sketch. "ratio" is the command's time over the profile's.
void BM_ApplyCommand_ThousandUndeterminedSnapshots(benchmark::State& state) {
  sk::SketchEditor editor = sk::open_sketch_editor(circle_row(4000), 0, sk::SketchTool::select);
  for (std::uint64_t i = 0; i < 1000; ++i) {
    editor.undo.push_back(circle_row(1000 + 2 * i));
  }
  if (!sk::outer_loop_of(editor.undo.front()).empty() ||
      sk::extract_loops(editor.undo.front()).loops.size() != sk::kMaxEntities) {
    state.SkipWithError("the snapshots have an outline");
    return;
  }
  const sk::SketchCommand resize = sk::commands::ResizeCircle{1, {0, 0}, 3 * kUMm};
  const sk::PartSketch sketch = editor.sketch;
  hv::bench::time_beside(
      state,
      [&] {
        auto label = sk::apply_sketch_command(editor, resize);
        benchmark::DoNotOptimize(label);
        // Back to the 1,000 snapshots for the next round.
        editor.sketch = std::move(editor.undo.back());
        editor.undo.pop_back();
      },
      [&] {
        auto profile = sk::sketch_profile(sketch, std::nullopt);
        benchmark::DoNotOptimize(profile);
      });
  if (editor.undo.size() != 1000 || editor.notice) {
    state.SkipWithError("the command was not applied as expected");
  }
}
BENCHMARK(BM_ApplyCommand_ThousandUndeterminedSnapshots)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
