// Sketches with arcs and straight slots: the drawing they make for the driving-arc operations,
// its solve with the write-back of the solved points, and the edits of arcs, slots and their
// relations.
//
// A sketch with curves is solved as one drawing: its lines and arcs are the drawn elements, its
// rectangles, circles and slots the explicit boundaries, its relations and the curve relations
// the constraints. An arc whose centre no relation binds takes its curve from a Tangent relation
// when it has one (tangent at that shared point to the line); every other Tangent relation must
// hold exactly on the solved points. Equal radii and the tangency of two arcs are not expressed
// (see kEqualRadiiNote and kArcTangencyNote).
//
// Every edit works on a copy and answers the solved sketch or a SketchError whose refusal is a
// finished sentence; a refused edit leaves the sketch as it was.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "compute/driving/arcs_drawing.hpp"
#include "compute/driving/driving_arcs.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/solver_bridge.hpp"

namespace hv::sketch {

inline constexpr std::string_view kEqualRadiiNote =
    "Equal radii cannot be kept by the sketch: give each arc its own Radius dimension.";
inline constexpr std::string_view kArcTangencyNote =
    "Two arcs cannot be made tangent to each other: join them with a tangent line.";

// A<n> for an arc, S<n> for a slot.
[[nodiscard]] std::string curve_name(const CurveEntity& curve);

[[nodiscard]] const CurveEntity* find_curve(const PartSketch& sketch, EntityId id) noexcept;

// True when the sketch holds an arc or a slot, or a curve relation.
[[nodiscard]] bool has_curves(const PartSketch& sketch) noexcept;

// The point an arc or circle is centred on: the arc's centre point, the circle's centre.
[[nodiscard]] std::optional<PointRef> centre_ref(const PartSketch& sketch, EntityId id);

// "Tangent", "Coincident", "Concentric", "Radius".
[[nodiscard]] std::string curve_relation_kind_name(const CurveRelation& relation);
// "D9 · Tangent · L5 and A7", "D11 · Radius · A7 · R 10 mm".
[[nodiscard]] std::string curve_relation_row_text(const CurveRelation& relation);
// The same with a Concentric relation's arcs and circles named as the sketch holds them
// ("D23 · Concentric · A9 and C11").
[[nodiscard]] std::string curve_relation_row_text(const PartSketch& sketch,
                                                  const CurveRelation& relation);

// The drawing of a sketch with the given depth (a sketch without a depth is drawn 1 mm deep),
// the drag applied when given. Refusals are finished sentences.
[[nodiscard]] std::expected<driving::DrivingDrawing, SketchError> arc_drawing_input(
    const PartSketch& sketch, std::uint64_t depth_nm, const std::optional<SolverDrag>& drag);

struct ArcSolve {
  PartSketch sketch;  // with the solved positions
  driving::Drawing drawing;
  std::optional<driving::DrivenArcs> driven;  // a closed drawing's outcome
  // A closed drawing's boundary, outer ring first; `plain` when its rings are polygons, whole
  // circles and straight slots only, which the curve prism leaves to a plainer operation.
  std::optional<curves::Boundary> boundary;
  bool plain = false;
};

// Builds and solves the drawing, checks the tangents and writes the solved points back. An open
// drawing (chains or branch points left) is solved without its outcome; a closed one must give
// an outcome, its outer region the one of `previous` when given.
[[nodiscard]] std::expected<ArcSolve, SketchError> solve_arc_sketch(
    const PartSketch& sketch, std::uint64_t depth_nm, const std::optional<SolverDrag>& drag,
    const driving::Drawing* previous);

// The sentence for a refusal of the driving-arc operations, in the sketch's names.
[[nodiscard]] std::string arc_refusal_sentence(const driving::DrivingDrawing& input,
                                               const driving::DrivingArcsError& error);

// The link: ends R10 about (0, 0) and (40, 0) joined by tangent lines, a bore Ø8 about the left
// end's centre (concentric with it), a slot 6 mm wide between (15, 0) and (25, 0); the left
// end's radius is the Radius relation D24, the right end takes its curve from its tangent.
// Its section is 740 + 75π mm².
[[nodiscard]] PartSketch reference_link_sketch();

// The edits. Points are taken at the given positions: an existing Point entity there is used,
// otherwise a new one is added.
[[nodiscard]] std::expected<PartSketch, SketchError> add_arc(const PartSketch& sketch,
                                                             Position center, Position start,
                                                             Position end);
[[nodiscard]] std::expected<PartSketch, SketchError> add_slot(const PartSketch& sketch,
                                                              Position end0, Position end1,
                                                              std::uint64_t width_nm);
[[nodiscard]] std::expected<PartSketch, SketchError> add_curve_relation(
    const PartSketch& sketch, const CurveRelationKind& kind);
[[nodiscard]] std::expected<PartSketch, SketchError> set_radius(const PartSketch& sketch,
                                                                EntityId relation,
                                                                std::uint64_t radius_nm);
[[nodiscard]] std::expected<PartSketch, SketchError> set_slot_width(const PartSketch& sketch,
                                                                    EntityId slot,
                                                                    std::uint64_t width_nm);
// An arc from the free end `from` of the line, tangent to it there, to `end`: it turns left of
// the line's direction when `end` lies to the left, right otherwise; its centre follows from the
// tangent. Refused when `end` lies on the line's direction or the tangent cannot hold.
[[nodiscard]] std::expected<PartSketch, SketchError> add_tangent_arc(const PartSketch& sketch,
                                                                     EntityId line, EntityId from,
                                                                     Position end);
// Rounds the corner point shared by exactly two lines: both lines are trimmed to the points where
// an arc of the radius touches them, and the arc is tangent to both. The corner point goes
// unless a relation binds it (then the fillet is refused).
[[nodiscard]] std::expected<PartSketch, SketchError> fillet_corner(const PartSketch& sketch,
                                                                   EntityId corner,
                                                                   std::uint64_t radius_nm);
// Drags a point (an arc's end or centre, a slot's end) and drives the drawing again.
[[nodiscard]] std::expected<PartSketch, SketchError> drag_curve_point(const PartSketch& sketch,
                                                                      PointRef point, Position to);
// Deletes a curve or a curve relation; deleting a curve also deletes its relations.
[[nodiscard]] std::expected<PartSketch, SketchError> delete_curve_item(const PartSketch& sketch,
                                                                       EntityId id);

}  // namespace hv::sketch
