// Viewport inputs for the panel's and the painter's tests, goldens, window test and benchmark:
// the empty part, the plain 40 × 20 × 10 mm box (as a mesh or as an analytic box) and a general
// sketch of one circle, each as the shell would hand them over. Nothing here fails.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "workbench/viewport/records.hpp"
#include "workbench/viewport/testing/test_meshes.hpp"

namespace hv::viewport::internal {

// The 40 × 20 × 10 mm box whose walls are the sides of rectangle 1.
inline std::shared_ptr<const profiles::Extrusion> box_record() {
  const TestMesh mesh = box_mesh(40'000'000, 20'000'000, 10'000'000);
  auto e = std::make_shared<profiles::Extrusion>();
  e->vertices_nm = mesh.vertices_nm;
  e->triangles = mesh.triangles;
  e->wall_ids = {"R1.bottom", "R1.right", "R1.top", "R1.left"};
  return e;
}

inline ViewportInput empty_part_input() { return {}; }

// Rectangle 1 of 40 × 20 mm at the origin, extruded 10 mm, computed at revision `revision` by
// the native worker, current, displayed as its mesh.
inline ViewportInput plain_box_input(std::uint64_t revision = 1) {
  ViewportInput in;
  in.rectangle = RectangleSize{40'000'000, 20'000'000};
  in.depth_mm = 10;
  in.sketch.entities.push_back(
      {1, sketch::Rectangle{{0, 0}, ui::Length{40'000'000}, ui::Length{20'000'000}}});
  in.sketch.last_id = 1;
  in.route = route::NativeWorker{};
  in.displayed_mesh = box_record();
  in.displayed_revision = revision;
  in.part_revision = revision;
  in.plain_box = true;
  in.result_state = ResultState::current;
  return in;
}

// The same part shown as an analytic box instead of a mesh.
inline ViewportInput plain_analytic_box_input(std::uint64_t revision = 1) {
  ViewportInput in = plain_box_input(revision);
  in.displayed_mesh = nullptr;
  in.analytic_box = AnalyticBox{40, 20, 10, revision};
  return in;
}

// A sketch of one circle of diameter 30 mm centred at (10, 5) mm, extruded 10 mm, not the plain
// box; no result displayed.
inline ViewportInput circle_sketch_input(ResultState state, std::uint64_t part_revision = 4) {
  ViewportInput in;
  in.depth_mm = 10;
  in.sketch.entities.push_back({1, sketch::Circle{{10'000'000, 5'000'000}, 30'000'000}});
  in.sketch.last_id = 1;
  in.part_revision = part_revision;
  in.result_state = state;
  return in;
}

inline SketchEditorView editor_with(sketch::SketchTool tool) {
  SketchEditorView e;
  e.tool = tool;
  return e;
}

}  // namespace hv::viewport::internal
