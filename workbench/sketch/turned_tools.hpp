// The sketch editor's tools of a turned part's half-section: Centerline (two clicks or typed
// points on the vertical axis through the origin), Chamfer (a corner point two lines share and
// the distance cut back along each), and a dimension from the centerline typed as a diameter.
//
// Every change goes through `apply_sketch_change` (sketch_editor.hpp); a refusal leaves the
// section rules' sentence (turned.hpp) in the notice, a typed field's own in that field's error,
// and the sketch unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {

// The click of the Centerline tool: the first keeps its position, the second draws the
// centerline between the two.
std::optional<std::string> apply_centerline_click(SketchEditor& editor, const SnapTarget& target);

// The click of the Chamfer tool on a corner point, with the distance typed in its field.
std::optional<std::string> apply_chamfer_click(SketchEditor& editor, const SnapTarget& target);

// Enter in the Chamfer tool's distance (the Diameter field's place): the selected corner point,
// else the one the last click picked, is broken; without either the distance waits for a click.
std::optional<std::string> commit_chamfer_entry(SketchEditor& editor, std::size_t field);

// The relation is a dimension from the centerline (is_diameter_dimension): its value is shown
// and typed as the diameter.
[[nodiscard]] bool shows_diameter(const PartSketch& sketch, EntityId relation);

// The dimension box's target measures a diameter: an existing dimension from the centerline, or
// a new horizontal distance from or to the origin of a sketch with a centerline.
[[nodiscard]] bool measures_diameter(const PartSketch& sketch, const DimensionTarget& target);

// The length a dimension box's typed text stands for: half a typed diameter for a target that
// measures one (refused with the sentence for an odd number of nanometres or beyond the limits),
// else the typed length.
[[nodiscard]] std::expected<Length, std::string> dimension_value_of_box(
    const PartSketch& sketch, const DimensionTarget& target, Length typed);

// The label of a distance dimension: "Ø20" for one from the centerline, else the distance's own
// "20" (grouped as format_mm groups it); empty for another relation.
[[nodiscard]] std::string dimension_label_text(const PartSketch& sketch,
                                               const SketchRelation& relation);

}  // namespace hv::sketch
