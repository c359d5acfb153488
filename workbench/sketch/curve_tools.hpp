// The arc and slot tools of the sketch editor: Centerpoint Arc (centre, start, end), 3-Point Arc
// (start, end, a point on it), Tangent Arc (from the free end of a line to its end), Sketch
// Fillet (a corner shared by two lines and a radius) and Straight Slot (two centres and a
// width), each by clicks on snapped targets or by typed values.
//
// Every change goes through `apply_sketch_change` (sketch_editor.hpp); a refusal leaves its
// sentence in the notice (a typed field's own in that field's error) and the sketch unchanged.
// Arcs run counter-clockwise from their start to their end about their centre, and their ends
// lie exactly on their circle: where a clicked end misses it, the end (Centerpoint Arc) or the
// centre (3-Point Arc) is moved by the few nanometres that make the circle exact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"

namespace hv::sketch {

// The click of an arc or slot tool on a target; none when it only advanced the tool or was
// refused.
std::optional<std::string> apply_curve_click(SketchEditor& editor, const SnapTarget& target);

// Enter in a typed-entry field of the forms arc_point, new_slot and fillet: X and Y act as a
// click at that position; Width (new_slot) takes the slot's width once both centres are set;
// the Radius (fillet, the Diameter field) rounds the selected corner point, else the one the
// last click picked.
std::optional<std::string> commit_curve_entry(SketchEditor& editor, std::size_t field);

// The curve relations "Add a relation" offers, by the names typed in its Points field: Tangent
// a line and an arc (L5 A7), Coincident two points (P1 P2), Concentric two arcs or circles
// (A9 C11), Radius an arc (A9) at the value of its Distance field.
enum class CurveRelationChoice : std::uint8_t { tangent, coincident, concentric, radius };
std::optional<std::string> add_typed_curve_relation(SketchEditor& editor,
                                                    CurveRelationChoice choice);

// The hint of an arc or slot tool in its pending state ("Centerpoint Arc: click the start").
[[nodiscard]] std::string_view curve_tool_hint(SketchTool tool, const PendingInput& pending);

// The centre nearest to (cx, cy), in nanometres, that lies exactly as far from `a` as from `b`;
// none when no whole-nanometre point does.
[[nodiscard]] std::optional<Position> exact_centre_near(Position a, Position b, double cx,
                                                        double cy);

// The circumcentre of three points in nanometres; none for points on one line.
[[nodiscard]] std::optional<std::pair<double, double>> circumcentre(Position a, Position b,
                                                                    Position c);

// The free end of a line at the point: a Point that exactly one line end and no curve uses.
[[nodiscard]] std::optional<EntityId> free_line_at(const PartSketch& sketch, EntityId point);

}  // namespace hv::sketch
