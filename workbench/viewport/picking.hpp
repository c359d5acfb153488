// Picking in the part viewport: which sketch point, entity, point reference, rectangle side,
// relation label or solid face lies under a screen position, the Front Plane point under it and
// its snap, and the wall names of the displayed mesh mapped back to sketch entities.
//
// Positions are screen points with the area's centre as the projection's origin; distances are
// 32-bit floats, "within 8 points" includes 8. Nothing here fails: what is not found is none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/viewport/records.hpp"

namespace hv::viewport {

inline constexpr float kPickReachPoints = 8;

inline constexpr const char* kEdgeOnNotice =
    "The Front Plane is edge-on in this view. Use Normal To (Ctrl+8) to draw.";
inline constexpr const char* kRelationToolNotice =
    "Click a point, a rectangle corner, a circle centre or the origin (or a line for its ends).";
inline constexpr const char* kSmartDimensionNotice =
    "Click two points (or a line) for a distance, or a rectangle's edge for its width or height.";

// The distance from p to the segment a–b, in f32: the foot's parameter is clamped to [0, 1], a
// segment of zero length measures to a.
[[nodiscard]] float point_segment_distance(ScreenPoint p, ScreenPoint a, ScreenPoint b);

// The centre of the area, the origin of every projection here.
[[nodiscard]] ScreenPoint area_origin(ui::Rect rect);

// The screen point of a Front Plane point in mm.
[[nodiscard]] ScreenPoint project_plane_point(const Camera& camera, ScreenPoint origin,
                                              double x_mm, double y_mm);

// The Front Plane point under a position, in mm; none when the plane is edge-on.
[[nodiscard]] std::optional<Vec2> front_plane_point(const ViewportState& state,
                                                    ScreenPoint position);

// The snapped Front Plane point under a position (grid snapping unless `exact`), leaving out the
// point `held`; none when the plane is edge-on.
[[nodiscard]] std::optional<sketch::SnapTarget> snap_at(const ViewportState& state,
                                                        const sketch::PartSketch& sketch,
                                                        ScreenPoint position, bool exact,
                                                        std::optional<sketch::EntityId> held);

// The nearest point entity within 8 points; the lower id on a tie.
[[nodiscard]] std::optional<sketch::EntityId> hit_sketch_point(const sketch::PartSketch& sketch,
                                                               const Camera& camera,
                                                               ScreenPoint origin,
                                                               ScreenPoint position);

// A point entity first; else the nearest line, rectangle side or circle outline within 8 points
// (the earlier entity keeps a tie).
[[nodiscard]] std::optional<sketch::EntitySelection> hit_sketch_entity(
    const sketch::PartSketch& sketch, const Camera& camera, ScreenPoint origin,
    ScreenPoint position);

// What a Select click picks: hit_sketch_entity's answer, else the centerline within 8 points; an
// entity as near as the centerline (a section edge along the axis) keeps the click. The relation
// and dimension tools pick with hit_sketch_entity, past the centerline.
[[nodiscard]] std::optional<sketch::EntitySelection> hit_sketch_selection(
    const sketch::PartSketch& sketch, const Camera& camera, ScreenPoint origin,
    ScreenPoint position);

// The nearest addressable point (the point map and the origin) within 8 points; on a tie a point
// entity, then the lower reference.
[[nodiscard]] std::optional<sketch::PointRef> pick_point_ref(const sketch::PartSketch& sketch,
                                                             const Camera& camera,
                                                             ScreenPoint origin,
                                                             ScreenPoint position);

struct EdgePick {
  sketch::RectangleSide edge = sketch::RectangleSide::width;
  sketch::EntityId rectangle = 0;
  friend bool operator==(const EdgePick&, const EdgePick&) = default;
};

// With exactly one rectangle, a width or height label containing the position (2 points of
// slack); else the nearest rectangle side within 8 points: bottom and top the width, right and
// left the height.
[[nodiscard]] std::optional<EdgePick> pick_rectangle_edge(const sketch::PartSketch& sketch,
                                                          std::span<const BoxLabelBox> labels,
                                                          const Camera& camera,
                                                          ScreenPoint origin,
                                                          ScreenPoint position);

// The relation of the last drawn label whose box, grown by 2 points, contains the position.
[[nodiscard]] std::optional<sketch::EntityId> hit_label_box(
    std::span<const RelationLabelBox> labels, ScreenPoint position);

// The entity a wall name of the displayed mesh was made from: "P4", "L4", "C4" or "R4." and a
// side, the entity existing with that letter; none otherwise.
[[nodiscard]] std::optional<sketch::EntityId> face_entity_from_name(
    const sketch::PartSketch& sketch, std::string_view name);

// What lies under the position: a face of the displayed solid (kind 3 for a current wall made
// from an entity, else 2), a face of the box of the rectangle and depth (2), the sketch (1), or
// nothing (255).
[[nodiscard]] ViewportPick pick_in_viewport(const ViewportState& state, const ViewportInput& input,
                                            ScreenPoint position);

void set_edge_on_notice(ViewportState& state);

}  // namespace hv::viewport
