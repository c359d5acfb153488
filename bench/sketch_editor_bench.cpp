#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "bench/time_beside.hpp"
#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/content.hpp"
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

// The editor after `count` resizes of C1, each from the last (its outline trail holds them all,
// its undo the last kMaxUndoSteps); none with an outline.
sk::SketchEditor editor_after_resizes(std::uint64_t count) {
  sk::SketchEditor editor = sk::open_sketch_editor(circle_row(4000), 0, sk::SketchTool::select);
  for (std::uint64_t i = 0; i < count; ++i) {
    const sk::SketchCommand resize = sk::commands::ResizeCircle{1, {0, 0}, (1000 + 2 * i) * 1000};
    if (!sk::apply_sketch_command(editor, resize)) break;
  }
  return editor;
}

// One resize applied through the editor, whose 1,000 edits all correspond to the new sketch
// without a single outline, so the outline guard's walk reads every one of them; beside one
// sketch_profile of the sketch. "ratio" is the command's time over the profile's.
void BM_ApplyCommand_ThousandUndeterminedSnapshots(benchmark::State& state) {
  sk::SketchEditor editor = editor_after_resizes(1000);
  if (!sk::outer_loop_of(editor.undo.front()).empty() ||
      sk::extract_loops(editor.undo.front()).loops.size() != sk::kMaxEntities ||
      editor.undo.size() != sk::kMaxUndoSteps) {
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
        // Back to the same edits for the next round.
        sk::undo_sketch_edit(editor);
      },
      [&] {
        auto profile = sk::sketch_profile(sketch, std::nullopt);
        benchmark::DoNotOptimize(profile);
      });
  if (editor.undo.size() + 1 < sk::kMaxUndoSteps || editor.notice) {
    state.SkipWithError("the command was not applied as expected");
  }
}
BENCHMARK(BM_ApplyCommand_ThousandUndeterminedSnapshots)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A resize at the entity limit (2,114 circles, no edit with an outline) after 1, 10, 100 and
// 1,000 edits. Argument 1 chooses the unbounded walk of every earlier sketch (the guard before
// the outline trail, over every edit the history ever held) for the same command, in the same
// run; "walk_ms" is that walk's own time, "snapshots" what undo keeps.
void BM_SketchResizeAtLimit(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  const bool walk = state.range(1) == 1;
  sk::SketchEditor editor = editor_after_resizes(count);
  // Every sketch before the working one, oldest first, as the unbounded walk takes them.
  std::vector<sk::PartSketch> all;
  if (walk) {
    sk::PartSketch s = circle_row(4000);
    all.push_back(s);
    for (std::uint64_t i = 0; i + 1 < count; ++i) {
      all.push_back(circle_row(1000 + 2 * i));
    }
  }
  if (!sk::outer_loop_of(editor.sketch).empty()) {
    state.SkipWithError("the sketch has an outline");
    return;
  }
  const sk::SketchCommand resize = sk::commands::ResizeCircle{1, {0, 0}, 3 * kUMm};
  double walk_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (walk) {
      auto applied = sk::apply_command_to_sketch(editor.sketch, resize, editor.entity_number_floor);
      const auto w0 = std::chrono::steady_clock::now();
      auto verdict = sk::resolve_outline_in_editor(applied->sketch, editor.sketch, all,
                                                   editor.opened_sketch, {});
      walk_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      benchmark::DoNotOptimize(verdict);
    } else {
      auto label = sk::apply_sketch_command(editor, resize);
      benchmark::DoNotOptimize(label);
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (!walk) sk::undo_sketch_edit(editor);
  }
  state.counters["walk_ms"] = walk_s / static_cast<double>(state.iterations()) * 1e3;
  state.counters["snapshots"] = static_cast<double>(editor.undo.size());
}
BENCHMARK(BM_SketchResizeAtLimit)
    ->ArgsProduct({{1, 10, 100, 1000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
