#include "workbench/sketch/sketch_editor.hpp"

namespace hv::sketch {

SketchEditor open_sketch_editor(const PartSketch& sketch, Tool tool) {
  SketchEditor editor;
  editor.tool = tool;
  editor.sketch = sketch;
  editor.started_from = sketch;
  return editor;
}

}  // namespace hv::sketch
