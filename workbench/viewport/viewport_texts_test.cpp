/*
 * Checks the viewport's texts word for word against a table of inputs, followed by two cases for
 * the default input. Each row builds its own input from a fixture, changes the fields it is about,
 * and lists the expected mode, status and shown text. The accessibility text is not listed; the
 * loop joins it from those columns, the view name and `kHelp`. That checks the joining, with its
 * spaces and full stops, in every row, while the two later tests spell the whole sentence out.
 */
#include "workbench/viewport/viewport_texts.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "workbench/viewport/testing/viewport_fixtures.hpp"

namespace hv::viewport {
namespace {

using internal::circle_sketch_input;
using internal::editor_with;
using internal::plain_analytic_box_input;
using internal::plain_box_input;

// Begins with a space and "view" because it follows the view name directly. It repeats the panel's
// wording on purpose of comparison, so a change to the shortcut help has to be made here too.
constexpr const char* kHelp =
    " view. Arrows rotate, Ctrl+arrows pan, Z and Shift+Z zoom, F fits, Space chooses a view, S "
    "opens the shortcut bar.";

// The rows walk through the branches of the status, then the routes, then the draft status and the
// preview. An expected `shown` starts with a space whenever it is not empty, as it is joined
// straight after the status and its full stop.
TEST(ViewportTexts, TableOfInputs) {
  struct Row {
    const char* name;
    // A function rather than a value, so that a row can take a fixture and adjust it in place; it
    // is called once, when the loop reaches the row.
    std::function<ViewportInput()> input;
    ViewOrientation view;
    std::string mode;
    std::string status;
    std::string shown;
  };
  const Row rows[] = {
      {"empty part", internal::empty_part_input, ViewOrientation::isometric, "Part", "Empty part",
       ""},
      {"plain box, analytic, native, current", [] { return plain_analytic_box_input(); },
       ViewOrientation::isometric, "Part",
       "Box 40 × 20 × 10 mm, computed by the native worker, result current",
       " Shown: Analytic prism · native worker · not a general solid kernel."},
      {"plain box mesh, native",
       [] { return plain_box_input(); }, ViewOrientation::front, "Part",
       "Box 40 × 20 × 10 mm, computed by the native worker, result current",
       " Shown: Extruded profile · native worker · faceted display mesh: curved walls are "
       "approximated."},
      {"plain box edited with Select",
       [] {
         ViewportInput in = plain_analytic_box_input();
         // Any tool counts as editing, Select included: the status drops from the box with its
         // depth to the bare rectangle, while the provenance of the displayed prism stays.
         in.editor = editor_with(sketch::SketchTool::select);
         return in;
       },
       ViewOrientation::front, "Editing a sketch on the Front Plane, Select tool",
       "Rectangle 40 × 20 mm on the Front Plane",
       " Shown: Analytic prism · native worker · not a general solid kernel."},
      {"rectangle without a depth",
       [] {
         ViewportInput in = plain_box_input();
         // The missing depth alone leads to the rectangle status. Taking the mesh away as well is
         // what leaves `shown` empty.
         in.depth_mm.reset();
         in.plain_box = false;
         in.displayed_mesh = nullptr;
         in.result_state = ResultState::none;
         return in;
       },
       ViewOrientation::isometric, "Part", "Rectangle 40 × 20 mm on the Front Plane", ""},
      {"rectangle with a depth, not the plain box",
       [] {
         // The 3 is the displayed revision, which this row's status names.
         ViewportInput in = plain_box_input(3);
         // The rectangle and its depth are still there, but without this flag the part is
         // described by its sketch summary and its solid.
         in.plain_box = false;
         return in;
       },
       ViewOrientation::isometric, "Part",
       "Sketch on the Front Plane: 1 rectangle; solid of revision 3, current",
       " Shown: Extruded profile · native worker · faceted display mesh: curved walls are "
       "approximated."},
      {"general sketch pending without a mesh",
       [] { return circle_sketch_input(ResultState::pending); }, ViewOrientation::isometric,
       "Part", "Sketch on the Front Plane: 1 circle; not computed yet", ""},
      {"general sketch pending with the mesh of revision 3",
       [] {
         ViewportInput in = circle_sketch_input(ResultState::pending);
         // Having a mesh turns "not computed yet" into "stale solid of revision 3", although the
         // state is pending in both rows.
         in.displayed_mesh = internal::box_record();
         in.displayed_revision = 3;
         // Needed for the provenance: a mesh without a route would leave `shown` empty.
         in.route = route::NativeWorker{};
         return in;
       },
       ViewOrientation::isometric, "Part",
       "Sketch on the Front Plane: 1 circle; stale solid of revision 3",
       " Shown: Extruded profile · native worker · faceted display mesh: curved walls are "
       "approximated."},
      {"general sketch stale without a mesh",
       [] { return circle_sketch_input(ResultState::stale); }, ViewOrientation::isometric,
       "Part", "Sketch on the Front Plane: 1 circle; not computed: sketch only", ""},
      {"general sketch without a solid",
       [] { return circle_sketch_input(ResultState::none); }, ViewOrientation::isometric, "Part",
       "Sketch on the Front Plane: 1 circle; no solid", ""},
      {"remote result",
       [] {
         ViewportInput in = plain_box_input();
         // The worker's id has to appear twice, in the status and in the provenance.
         in.route = route::RemoteWorker{"w2"};
         return in;
       },
       ViewOrientation::isometric, "Part",
       "Box 40 × 20 × 10 mm, computed by the remote worker w2, result current",
       " Shown: Extruded profile · remote worker w2 · faceted display mesh: curved walls are "
       "approximated."},
      {"simulated remote result",
       [] {
         ViewportInput in = plain_box_input();
         // The simulated route has a provenance of its own, without the remark on faceted meshes,
         // though a mesh is displayed.
         in.route = route::SimulatedRemote{};
         return in;
       },
       ViewOrientation::isometric, "Part",
       "Box 40 × 20 × 10 mm, simulated remote result, result current",
       " Shown: Simulated result · simulated remote worker."},
      {"unknown route",
       [] {
         ViewportInput in = plain_box_input();
         // The mesh is still displayed, but with no route the status says "not computed" and the
         // provenance is left out, while the result state still reads current.
         in.route.reset();
         return in;
       },
       ViewOrientation::isometric, "Part", "Box 40 × 20 × 10 mm, not computed, result current",
       ""},
      {"draft status outside editing",
       [] {
         ViewportInput in = plain_box_input();
         // Follows the provenance after one space and is taken over as it stands; its own full
         // stop ends the text.
         in.draft_status = "Draft, not computed (x): y. Nothing is sent until an edit makes it valid.";
         return in;
       },
       ViewOrientation::isometric, "Part",
       "Box 40 × 20 × 10 mm, computed by the native worker, result current",
       " Shown: Extruded profile · native worker · faceted display mesh: curved walls are "
       "approximated. Draft, not computed (x): y. Nothing is sent until an edit makes it valid."},
      {"draft status without a shown result",
       [] {
         ViewportInput in = circle_sketch_input(ResultState::none);
         // With nothing shown before it, the draft status keeps just the joining space: " Draft.".
         in.draft_status = "Draft.";
         return in;
       },
       ViewOrientation::isometric, "Part", "Sketch on the Front Plane: 1 circle; no solid",
       " Draft."},
      {"draft status while editing",
       [] {
         ViewportInput in = plain_box_input();
         in.editor = editor_with(sketch::SketchTool::rectangle);
         // Set to prove that it is left out: while an editor is open only the provenance remains.
         in.draft_status = "Draft.";
         return in;
       },
       ViewOrientation::front, "Editing a sketch on the Front Plane, Rectangle tool",
       "Rectangle 40 × 20 mm on the Front Plane",
       " Shown: Extruded profile · native worker · faceted display mesh: curved walls are "
       "approximated."},
      {"extrusion preview",
       [] {
         ViewportInput in = plain_box_input();
         // The preview depth changes the mode only. The status keeps the part's depth of 10 mm,
         // not 12.5.
         in.preview_depth_mm = 12.5;
         return in;
       },
       ViewOrientation::isometric, "Previewing Extruded Boss/Base, not computed",
       "Box 40 × 20 × 10 mm, computed by the native worker, result current",
       " Shown: Extruded profile · native worker · faceted display mesh: curved walls are "
       "approximated."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ViewportTexts t = viewport_texts(row.input(), row.view);
    EXPECT_EQ(t.mode, row.mode);
    EXPECT_EQ(t.status, row.status);
    EXPECT_EQ(t.shown, row.shown);
    // For the empty part this gives "3D viewport. Part. Empty part. Isometric" and then the help:
    // with `shown` empty, one space separates the status's full stop from the view name.
    EXPECT_EQ(t.accessibility, "3D viewport. " + row.mode + ". " + row.status + "." + row.shown +
                                   " " + std::string(view_name(row.view)) + kHelp);
  }
}

// Written out in full, so a mistake made both in `kHelp` and in the joining of the table test
// would still be noticed here.
TEST(ViewportTexts, EmptyPartAccessibilityText) {
  EXPECT_EQ(viewport_texts({}, ViewOrientation::isometric).accessibility,
            "3D viewport. Part. Empty part. Isometric view. Arrows rotate, Ctrl+arrows pan, Z and "
            "Shift+Z zoom, F fits, Space chooses a view, S opens the shortcut bar.");
}

// The custom camera supplies only "Custom", and the sentence adds "view"; a name that already held
// the word would read "Custom view view".
TEST(ViewportTexts, CustomCameraReadsCustomViewOnce) {
  const ViewportTexts t = viewport_texts({}, ViewOrientation::custom);
  EXPECT_EQ(t.view, "Custom");
  EXPECT_EQ(t.accessibility,
            "3D viewport. Part. Empty part. Custom view. Arrows rotate, Ctrl+arrows pan, Z and "
            "Shift+Z zoom, F fits, Space chooses a view, S opens the shortcut bar.");
}

}  // namespace
}  // namespace hv::viewport
