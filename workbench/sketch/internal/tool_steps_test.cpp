/*
 * Runs `chosen_corner` over a table of editor states. Two points and the line between them make
 * the sketch; each row sets a selection, a pending click or both, and names the point expected
 * back, or none. The clicks rest exactly on a point or 5 mm from both.
 */
#include "workbench/sketch/internal/tool_steps.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch::internal {
namespace {

// The corner a typed chamfer or fillet value goes to, as the selection and the first click leave
// it: a selected point wins over a pending click, and anything but a point gives none.
TEST(ToolSteps, TheChosenCornerIsTheSelectedPointElseTheFirstClicksPoint) {
  SketchBuilder b;
  const EntityId a = b.point(0, 0);
  const EntityId c = b.point(10'000'000, 0);
  const EntityId line = b.line(a, c);
  const PartSketch sketch = b.take();
  struct Row {
    const char* name;
    std::function<void(SketchEditor&)> set;
    std::optional<EntityId> corner;
  };
  const Row rows[] = {
      {"nothing chosen", [](SketchEditor&) {}, std::nullopt},
      {"a selected point", [&](SketchEditor& e) { e.selection = {EntityKind::point, c}; }, c},
      {"the selected point over a pending click",
       [&](SketchEditor& e) {
         // The click at (0, 0) rests on `a`, so an answer of `c` can come only from the selection.
         e.selection = {EntityKind::point, c};
         e.pending = pending::CurvePoints{{{0, 0}}};
       },
       c},
      {"a first click on a point", [](SketchEditor& e) { e.pending = pending::CurvePoints{{{0, 0}}}; },
       a},
      {"a selected line, then the pending click's point",
       [&](SketchEditor& e) {
         // Only a selection of kind point is taken, so the line is passed over and the click at x
         // = 10 mm finds `c`.
         e.selection = {EntityKind::line, line};
         e.pending = pending::CurvePoints{{{10'000'000, 0}}};
       },
       c},
      {"a selected line alone", [&](SketchEditor& e) { e.selection = {EntityKind::line, line}; },
       std::nullopt},
      {"a first click beside every point",
       [](SketchEditor& e) { e.pending = pending::CurvePoints{{{5'000'000, 0}}}; }, std::nullopt},
      {"a pending gesture without points", [](SketchEditor& e) { e.pending = pending::CurvePoints{}; },
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a newly opened editor, so no selection or pending click carries over from the
    // row before.
    SketchEditor editor = open_sketch_editor(sketch, 0, SketchTool::chamfer);
    row.set(editor);
    EXPECT_EQ(chosen_corner(editor), row.corner);
  }
}

}  // namespace
}  // namespace hv::sketch::internal
