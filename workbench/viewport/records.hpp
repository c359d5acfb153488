// The part viewport's records: the state kept from frame to frame, the input the shell builds
// for every frame, the outcome the panel returns, the part selection and pick, the requests to
// the sketch editor, the gesture and the view orientation; and the few helpers the shell's view
// commands and the fit use on them. Everything lives on the main thread. Nothing here fails.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compute/profiles/profile.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/raster_cache.hpp"
#include "workbench/viewport/turned_faces.hpp"

namespace hv::viewport {

// Only names the view; the camera's yaw and pitch are the truth.
enum class ViewOrientation : std::uint8_t { front = 0, top = 1, right = 2, isometric = 3, custom = 255 };

// "Custom view", "Front", "Top", "Right" or "Isometric".
[[nodiscard]] std::string_view view_name(ViewOrientation orientation);

// The yaw and pitch of a standard view: Front (0, 0), Top (0, 90), Right (90, 0), Isometric
// (45, kIsometricPitchDeg); none for Custom.
struct ViewAngles {
  double yaw_deg;
  double pitch_deg;
};
[[nodiscard]] std::optional<ViewAngles> standard_view_angles(ViewOrientation view);

// "Select", "Line", "Rectangle", "Circle", "Smart Dimension", "Horizontal", "Vertical", "Fix".
[[nodiscard]] std::string_view tool_name(sketch::SketchTool tool);

// Whether the displayed result belongs to the current sketch and revision.
enum class ResultState : std::uint8_t {
  none = 0,     // no extrusion, or an empty sketch
  current = 1,  // computed from the current sketch and revision
  pending = 2,  // a rebuild is in flight
  stale = 3,    // not current, and nothing is in flight
};

// "none", "current", "pending" or "stale".
[[nodiscard]] std::string_view result_state_name(ResultState state);

enum class GestureKind : std::uint8_t { none, orbit, pan, zoom, rectangle_drag, point_drag };

// The pointer gesture in progress; `point` is the dragged point entity of a point drag.
struct ViewportGesture {
  GestureKind kind = GestureKind::none;
  sketch::EntityId point = 0;
  friend bool operator==(const ViewportGesture&, const ViewportGesture&) = default;
};

enum class PickKind : std::uint8_t {
  plane = 0,     // a reference plane, selected in the feature tree
  sketch = 1,    // the sketch
  feature = 2,   // Boss-Extrude1: a face of its solid or of the box
  entity = 3,    // a sketch entity: a side wall of the solid made from it
  unchanged = 254,  // only in a selection change
  nothing = 255,
};

// The part selection, and what a click or double click picked.
struct ViewportPick {
  PickKind kind = PickKind::nothing;
  std::uint8_t plane = 0;     // kind plane: 0 Front, 1 Top, 2 Right
  sketch::EntityId entity = 0;  // kind entity

  static constexpr ViewportPick of_plane(std::uint8_t plane) { return {PickKind::plane, plane, 0}; }
  static constexpr ViewportPick of_sketch() { return {PickKind::sketch, 0, 0}; }
  static constexpr ViewportPick of_feature() { return {PickKind::feature, 0, 0}; }
  static constexpr ViewportPick of_entity(sketch::EntityId id) { return {PickKind::entity, 0, id}; }
  static constexpr ViewportPick unchanged() { return {PickKind::unchanged, 0, 0}; }
  static constexpr ViewportPick none() { return {}; }
  friend bool operator==(const ViewportPick&, const ViewportPick&) = default;
};

// The requests to the sketch editor, applied by the shell in order while a sketch is edited.
namespace action {
// Kind 0, or 1 when the point lands on another point entity: the end of a point drag.
struct DragEnd {
  sketch::SnapTarget target;
  sketch::EntityId dragged = 0;
  friend bool operator==(const DragEnd&, const DragEnd&) = default;
};
// Kind 2: the drawing tool's next point (a click, or a rectangle drag's start or end).
struct ToolPoint {
  sketch::SnapTarget target;
  friend bool operator==(const ToolPoint&, const ToolPoint&) = default;
};
// Kind 3: a Select click; none selects nothing.
struct SelectEntity {
  std::optional<sketch::EntitySelection> entity;
  friend bool operator==(const SelectEntity&, const SelectEntity&) = default;
};
// Kind 5: a relation tool's click on a point, or on a line for its two ends.
struct LineEnds {
  sketch::EntityId line = 0;
  friend bool operator==(const LineEnds&, const LineEnds&) = default;
};
struct RelationPoint {
  std::variant<sketch::PointRef, LineEnds> point;
  friend bool operator==(const RelationPoint&, const RelationPoint&) = default;
};
// Kind 6: a Smart Dimension click once two points are picked; the Front Plane point is rounded
// and clamped to ±2e12 nm.
struct PlaceDistance {
  std::int64_t x_nm = 0;
  std::int64_t y_nm = 0;
  ScreenPoint pointer;
  friend bool operator==(const PlaceDistance&, const PlaceDistance&) = default;
};
// Kind 7: a Select click on a relation label.
struct SelectRelation {
  sketch::EntityId relation = 0;
  friend bool operator==(const SelectRelation&, const SelectRelation&) = default;
};
// Kind 8: a double click on a relation label, or a Smart Dimension click on a distance label.
struct OpenDimensionEntry {
  sketch::EntityId relation = 0;
  ScreenPoint pointer;
  friend bool operator==(const OpenDimensionEntry&, const OpenDimensionEntry&) = default;
};
}  // namespace action

using ViewportAction =
    std::variant<action::DragEnd, action::ToolPoint, action::SelectEntity, action::RelationPoint,
                 action::PlaceDistance, action::SelectRelation, action::OpenDimensionEntry>;

// Who computed the displayed result.
namespace route {
struct NativeWorker {
  friend bool operator==(const NativeWorker&, const NativeWorker&) = default;
};
struct RemoteWorker {
  std::string worker_id;
  friend bool operator==(const RemoteWorker&, const RemoteWorker&) = default;
};
struct SimulatedRemote {
  friend bool operator==(const SimulatedRemote&, const SimulatedRemote&) = default;
};
}  // namespace route
using ResultRoute = std::variant<route::NativeWorker, route::RemoteWorker, route::SimulatedRemote>;

// The sketch editor as the viewport sees it while a sketch is edited.
struct SketchEditorView {
  sketch::SketchTool tool = sketch::SketchTool::select;
  bool distance_pending = false;  // Smart Dimension holds two points waiting for placement
  std::optional<sketch::EntityId> selected_entity;
  std::optional<sketch::EntityId> selected_relation;
  sketch::PendingInput pending;  // a drawing tool's unfinished input
  sketch::LineChain chain;
  std::vector<sketch::PointRef> picked_points;  // by a relation tool, so far
  std::optional<std::pair<sketch::PointRef, sketch::PointRef>> pending_dimension;
  std::vector<std::string> redundant_relations;  // the names ("D{}") the sketch status reports
};

// The canonical rectangle of the shown sketch, with a corner at the origin.
struct RectangleSize {
  std::uint64_t width_nm = 0;
  std::uint64_t height_nm = 0;
  friend bool operator==(const RectangleSize&, const RectangleSize&) = default;
};

// A displayed result without a mesh, drawn as a box from the origin.
struct AnalyticBox {
  double width_mm = 0;
  double height_mm = 0;
  double depth_mm = 0;
  std::uint64_t revision = 0;
  friend bool operator==(const AnalyticBox&, const AnalyticBox&) = default;
};

// One entity of a loop of the profile, with the loop's mark; an entity may appear more than once.
struct LoopMark {
  sketch::EntityId entity = 0;
  std::uint8_t mark = 0;
  friend bool operator==(const LoopMark&, const LoopMark&) = default;
};

// Built by the shell for every frame; the panel and the painter only read it.
struct ViewportInput {
  std::optional<RectangleSize> rectangle;
  std::optional<double> depth_mm;  // Boss-Extrude1's depth
  std::optional<AnalyticBox> analytic_box;
  std::optional<double> preview_depth_mm;  // the extrusion dialog previews this depth
  std::optional<SketchEditorView> editor;
  sketch::PartSketch sketch;  // the editor's working copy while editing, else the part's
  std::vector<LoopMark> loop_marks;
  std::optional<std::string> draft_status;
  std::optional<ResultRoute> route;
  ViewportPick selection;
  // The displayed result's mesh (shared, read only) and the part revision it was computed for.
  std::shared_ptr<const profiles::Extrusion> displayed_mesh;
  std::uint64_t displayed_revision = 0;
  std::uint64_t part_revision = 0;
  bool plain_box = false;  // the one-rectangle sketch without relations, extruded
  ResultState result_state = ResultState::none;
  // The displayed mesh is a turned solid (Revolve1); Zoom to Fit frames its vertices.
  bool turned = false;
  // The section of the turned solid while it is of the part's present revision, in the
  // operation's vertex order: its triangles' faces are found by it (turned_faces.hpp).
  std::vector<TurnedVertex> turned_section;
};

// The toolkit's answer for the viewport's area in one frame.
struct AreaResponse {
  ui::Rect rect;
  bool hovered = false;
  bool clicked = false;
  bool double_clicked = false;
  bool secondary_clicked = false;
  bool keyboard_activated = false;
  bool dragged = false;
  bool focused = false;
  std::optional<ScreenPoint> pointer;
};

// A Smart Dimension click on a side of the sketch's rectangle: open its width or height entry.
struct EdgeRequest {
  sketch::EntityId rectangle = 0;
  sketch::RectangleSide edge = sketch::RectangleSide::width;
  ScreenPoint pointer;
  friend bool operator==(const EdgeRequest&, const EdgeRequest&) = default;
};

// What the panel hands back to the shell for one frame.
struct ViewportOutcome {
  AreaResponse response;
  std::vector<ViewportAction> actions;  // in the order produced
  std::optional<EdgeRequest> edge_request;
  ViewportPick double_click_pick;                         // nothing when there was none
  ViewportPick selection_change = ViewportPick::unchanged();  // nothing clears the selection
};

enum class BoxDimension : std::uint8_t { width = 0, height = 1, depth = 2 };

// Screen boxes the painter drew last frame, for the panel's clicks on this one.
struct BoxLabelBox {
  BoxDimension dimension = BoxDimension::width;
  ui::Rect rect;
  friend bool operator==(const BoxLabelBox&, const BoxLabelBox&) = default;
};
struct RelationLabelBox {
  sketch::EntityId relation = 0;
  ui::Rect rect;
  friend bool operator==(const RelationLabelBox&, const RelationLabelBox&) = default;
};
struct DimensionLineBox {
  sketch::EntityId relation = 0;
  ui::Rect rect;  // the bounding box of one line of a placed distance dimension
  friend bool operator==(const DimensionLineBox&, const DimensionLineBox&) = default;
};

enum class ShownKind : std::uint8_t { nothing = 0, solid_image = 1, box = 2 };

// What the painter showed last frame.
struct Shown {
  ShownKind kind = ShownKind::nothing;
  bool current = false;  // the result was current
  std::uint64_t revision = 0;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// Rectangles the painter writes every frame.
struct PainterBoxes {
  std::optional<ui::Rect> draft_status;
  std::optional<ui::Rect> hint;
  std::optional<ui::Rect> notice;
  friend bool operator==(const PainterBoxes&, const PainterBoxes&) = default;
};

// A pointer press that started on the area, until its button goes up.
struct PressTrack {
  std::int8_t button = -1;  // the toolkit's button number; -1 when none is held
  bool dragging = false;    // the press passed the drag threshold
};

// The viewport's state, one per window, kept from frame to frame.
struct ViewportState {
  std::optional<double> last_render_ms;  // the last rasterisation's duration
  std::optional<sketch::SnapTarget> hover;  // the snapped Front Plane point while editing
  std::optional<RasterCache> raster_cache;
  ViewportGesture gesture;
  PressTrack press;
  std::vector<BoxLabelBox> box_label_boxes;
  std::vector<RelationLabelBox> relation_label_boxes;  // in drawing order
  std::vector<DimensionLineBox> dimension_line_boxes;
  std::optional<std::string> notice;  // a one-line instruction shown in the viewport
  Shown shown;
  // The isometric view.
  Camera camera{45, kIsometricPitchDeg, Vec3{20, 10, 5}, 5};
  // The area of this frame; empty until the first (minimum +infinity, maximum -infinity).
  ui::Rect rect{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  PainterBoxes painter_boxes;
  // Fit the camera to the part on the next frame whose area is not empty.
  bool fit_pending = true;
  ViewOrientation orientation = ViewOrientation::isometric;
};

// Turns the camera to the standard view, asks for a fit and records the orientation; centre and
// scale stay. Custom changes nothing.
void set_standard_view(ViewportState& state, ViewOrientation view);

// The box of the entities in mm: points with their position, circles with centre ± diameter / 2,
// rectangles from corner to corner + size; lines are skipped (their ends are point entities).
struct SketchBounds {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
  friend bool operator==(const SketchBounds&, const SketchBounds&) = default;
};
[[nodiscard]] std::optional<SketchBounds> sketch_bounds_mm(
    const std::vector<sketch::Entity>& entities);

// The Front-view fit of the scripted runs: yaw and pitch 0, orientation Front, no fit pending,
// then the box (min x, min y, 0)–(max x, max y, 0) fitted to the size of `rect`.
void fit_view_to_viewport(ViewportState& state, Vec2 min_mm, Vec2 max_mm);

}  // namespace hv::viewport
