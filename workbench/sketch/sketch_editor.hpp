// The sketch editor: the session that edits a working copy of the part's sketch while Sketch1
// is open, with its tool, selection, pending input, typed-entry and relation fields, notice,
// moved points and undo and redo of whole-sketch snapshots, of which the last kMaxUndoSteps
// (content.hpp) are kept.
//
// Every change of the working sketch goes through `apply_sketch_command`, which applies the
// command, asks the outline guard (outline.hpp) and records the snapshot. A refusal is returned
// as its `SketchError`, its sentence is put in the notice, and the working sketch, undo, redo,
// selection and entity number floor stay as they were. Nothing here fails otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/outline.hpp"

namespace hv::sketch {

// The active tool; the shell's commands select them in this order.
enum class SketchTool : std::uint8_t {
  select = 0,
  line = 1,
  rectangle = 2,
  circle = 3,
  smart_dimension = 4,
  horizontal = 5,
  vertical = 6,
  fix = 7,
  centerpoint_arc = 8,
  three_point_arc = 9,
  tangent_arc = 10,
  sketch_fillet = 11,
  straight_slot = 12,
  centerline = 13,
  chamfer = 14,
};

// The tools that draw arcs and slots and that break corners (curve_tools.hpp).
[[nodiscard]] constexpr bool is_curve_tool(SketchTool tool) noexcept {
  return tool == SketchTool::centerpoint_arc || tool == SketchTool::three_point_arc ||
         tool == SketchTool::tangent_arc || tool == SketchTool::sketch_fillet ||
         tool == SketchTool::straight_slot || tool == SketchTool::chamfer;
}

// The selected entity: its kind and number; kind centerline for the sketch's centerline.
struct EntitySelection {
  EntityKind kind = EntityKind::point;
  EntityId id = 0;
  friend bool operator==(const EntitySelection&, const EntitySelection&) = default;
};

// The unfinished input of a drawing tool; the variant index is the state.
namespace pending {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
// A line chain continues from an existing point.
struct LineFromPoint {
  EntityId point = 0;
  friend bool operator==(const LineFromPoint&, const LineFromPoint&) = default;
};
// The first click of a line chain was on a free position.
struct LineFromPosition {
  Position at;
  friend bool operator==(const LineFromPosition&, const LineFromPosition&) = default;
};
struct RectangleCorner {
  Position at;
  friend bool operator==(const RectangleCorner&, const RectangleCorner&) = default;
};
struct CircleCentre {
  Position at;
  friend bool operator==(const CircleCentre&, const CircleCentre&) = default;
};
// The positions an arc or slot tool has taken so far, in click order: Centerpoint Arc its
// centre and start, 3-Point Arc its start and end, Straight Slot its two centres.
struct CurvePoints {
  std::vector<Position> at;
  friend bool operator==(const CurvePoints&, const CurvePoints&) = default;
};
// Tangent Arc starts at the free end `point` of `line`.
struct TangentStart {
  EntityId line = 0;
  EntityId point = 0;
  friend bool operator==(const TangentStart&, const TangentStart&) = default;
};
}  // namespace pending

using PendingInput = std::variant<pending::Idle, pending::LineFromPoint, pending::LineFromPosition,
                                  pending::RectangleCorner, pending::CircleCentre,
                                  pending::CurvePoints, pending::TangentStart>;

// The line tool's record of its chain.
struct LineChain {
  bool has_first = false;
  EntityId first = 0;  // the chain's first point, when has_first
  Position last_click;
  friend bool operator==(const LineChain&, const LineChain&) = default;
};

// Where a click or a drop lands, after snapping or from typed coordinates.
struct SnapTarget {
  bool hit = false;  // a point entity lies exactly at the position
  EntityId point = 0;
  std::int64_t x_nm = 0;
  std::int64_t y_nm = 0;
  // 0 a point entity, 1 a rectangle corner or circle centre, 2 the origin, 3 the 1 mm grid,
  // 4 a free position or typed coordinates; 0 whenever hit.
  std::uint8_t kind = 4;
  friend bool operator==(const SnapTarget&, const SnapTarget&) = default;
};

// What the five typed-entry fields stand for.
enum class EntryForm : std::uint8_t {
  next_point = 0,          // X, Y: the next point of a line chain
  new_rectangle = 1,       // X, Y, Width, Height
  new_circle = 2,          // X, Y, Diameter
  selected_point = 3,      // X, Y
  selected_rectangle = 4,  // X, Y of its corner, Width, Height
  selected_circle = 5,     // X, Y of its centre, Diameter
  rectangle = 6,           // Width, Height of the sketch's only rectangle
  no_form = 7,
  arc_point = 8,           // X, Y: the next point of an arc tool
  new_slot = 9,            // X, Y of the next centre, Width
  fillet = 10,             // Radius (in the Diameter field's place)
  chamfer = 11,            // Distance along each line (in the Diameter field's place)
};

// A form and the entity it shows (forms 3 to 6; 0 otherwise, and for form 6 without exactly one
// rectangle).
struct ShownForm {
  EntryForm form = EntryForm::no_form;
  EntityId entity = 0;
  friend bool operator==(const ShownForm&, const ShownForm&) = default;
};

// The typed-entry field numbers of the editor.
inline constexpr std::size_t kFieldX = 0;
inline constexpr std::size_t kFieldY = 1;
inline constexpr std::size_t kFieldWidth = 2;
inline constexpr std::size_t kFieldHeight = 3;
inline constexpr std::size_t kFieldDiameter = 4;
inline constexpr std::size_t kEntryFieldCount = 5;

// A text field and the error shown under it.
struct FieldText {
  std::string text;
  std::optional<std::string> error;
  friend bool operator==(const FieldText&, const FieldText&) = default;
};

enum class RectangleSide : std::uint8_t { width = 0, height = 1 };

namespace dimension_target {
struct RectangleSide {
  sketch::RectangleSide side = sketch::RectangleSide::width;
  EntityId rectangle = 0;
  friend bool operator==(const RectangleSide&, const RectangleSide&) = default;
};
struct ExistingDistance {
  EntityId relation = 0;
  friend bool operator==(const ExistingDistance&, const ExistingDistance&) = default;
};
struct NewDistance {
  Axis axis = Axis::x;
  PointRef from;
  PointRef to;
  friend bool operator==(const NewDistance&, const NewDistance&) = default;
};
}  // namespace dimension_target

using DimensionTarget =
    std::variant<dimension_target::RectangleSide, dimension_target::ExistingDistance,
                 dimension_target::NewDistance>;

// The small value entry that opens on the canvas for a dimension.
struct DimensionBox {
  FieldText field;
  DimensionTarget target;
  float at_x = 0;  // its anchor on the screen
  float at_y = 0;
  friend bool operator==(const DimensionBox&, const DimensionBox&) = default;
};

struct SketchEditor {
  std::optional<EntityId> selected_relation;
  SketchProfile profile;  // of the working sketch, without a depth
  std::optional<EntitySelection> selection;
  PendingInput pending;
  LineChain chain;
  ShownForm last_entry_form;
  PartSketch opened_sketch;      // as the editor opened it; never changed
  PartSketch sketch;             // the working sketch
  std::vector<PartSketch> undo;  // oldest first, at most kMaxUndoSteps
  std::vector<PartSketch> redo;  // the most recent undo last
  // The working sketch, then every sketch before it that the outline guard reads: the snapshots
  // (also those the bound dropped), the sketch as opened and the part's history.
  OutlineTrail trail;
  std::vector<OutlineTrail> redo_trails;  // beside `redo`
  bool undo_dropped = false;              // the bound dropped a snapshot
  std::array<FieldText, kEntryFieldCount> fields;
  std::vector<PointRef> picked_points;  // the first point a relation tool picked
  RelationStatus relation_status;
  FieldText point_names;                     // "Add a relation by typing point names"
  FieldText typed_distance;                  // its distance value
  FieldText distance_value;                  // the selected distance relation's value, in mm
  std::vector<PartSketch> history_sketches;  // the part's history, most recent first
  std::optional<DimensionBox> dimension_box;
  std::optional<std::string> notice;
  std::optional<std::vector<std::string>> moved_points;
  std::optional<std::pair<PointRef, PointRef>> pending_dimension;
  std::uint64_t entity_number_floor = 0;  // new entities are numbered above it
  // The centerline the part's Revolve1 turns about, when the part is turned: it is not deleted.
  std::optional<EntityId> revolve_axis;
  bool opened_with_entities = false;
  bool show_free_points = false;
  bool relations_view = false;
  bool add_relation_open = false;
  bool scroll_to_relation = false;
  std::uint8_t fix_axis = 2;  // 0 X, 1 Y, 2 X and Y
  SketchTool tool = SketchTool::select;
};

// An editor on the sketch, with the part's entity number floor and the tool.
[[nodiscard]] SketchEditor open_sketch_editor(PartSketch sketch, std::uint64_t entity_number_floor,
                                              SketchTool tool);

// The editor with the sketches of the part's undo history, most recent first.
[[nodiscard]] SketchEditor with_history_sketches(SketchEditor editor,
                                                 std::vector<PartSketch> sketches);
// The editor with the part's outline trail (its sketch before the part's history), which keeps
// what the part's history dropped.
[[nodiscard]] SketchEditor with_part_trail(SketchEditor editor, const OutlineTrail& part_trail);

// "Nothing more to undo: only the last 200 edits are kept."
[[nodiscard]] std::string undo_bound_text();

// The refusal of a changed sketch with a centerline that could no longer be turned
// (turned_drawing_problem, turned.hpp), of kind turned_section; none otherwise. Both ways of
// changing the working sketch below refuse such a change with its sentence.
[[nodiscard]] std::optional<SketchError> turned_refusal(const PartSketch& sketch);

// Applies the command to the working sketch; answers its history label.
[[nodiscard]] std::expected<std::string, SketchError> apply_sketch_command(
    SketchEditor& editor, const SketchCommand& command);

// Takes a whole changed sketch (an edit of arcs and slots) as one step, like a command: a
// refusal puts its sentence in the notice and changes nothing.
[[nodiscard]] std::expected<std::string, SketchError> apply_sketch_change(
    SketchEditor& editor, std::expected<PartSketch, SketchError> changed, std::string label);

// One step back or forward through the snapshots; false, with nothing changed, when there is
// none. Neither touches the notice or the floor.
bool undo_sketch_edit(SketchEditor& editor);
bool redo_sketch_edit(SketchEditor& editor);

// The form the typed-entry fields stand for.
[[nodiscard]] ShownForm entry_form(const SketchEditor& editor);

// The model's value of a field (0 to 4) for the current form, in mm; none when the form does
// not use that field or its entity is gone.
[[nodiscard]] std::optional<std::string> field_value_text(const SketchEditor& editor,
                                                          std::size_t field);

// Refreshes the five fields: the new-entity forms keep what was typed until the form changes;
// the other forms show the model's values, except in a field that holds an error.
void sync_entry_fields(SketchEditor& editor);

// True for forms 3 to 6 when the field's trimmed text differs from the model's value.
[[nodiscard]] bool entry_field_edited(const SketchEditor& editor, std::size_t field);

// The sketch's rectangle when it has exactly one (other entities may exist).
struct OnlyRectangle {
  Position corner;
  EntityId id = 0;
  Length width;
  Length height;
  friend bool operator==(const OnlyRectangle&, const OnlyRectangle&) = default;
};
[[nodiscard]] std::optional<OnlyRectangle> only_rectangle(const PartSketch& sketch);

void set_sketch_tool(SketchEditor& editor, SketchTool tool);

// Drops the pending input; true when something was pending.
bool cancel_pending_input(SketchEditor& editor);

void select_sketch_entity(SketchEditor& editor, std::optional<EntitySelection> selection);
void select_relation(SketchEditor& editor, std::optional<EntityId> relation);
void step_relation_selection(SketchEditor& editor, bool forward);

// Deletes the selected entity, or the selected centerline ("Delete CL<n>", one step like any
// change); nothing_selected when there is none. Deleting the centerline Revolve1 turns about is
// refused (turned_section, with centerline_in_use_error's sentence) and changes nothing.
[[nodiscard]] std::expected<std::string, SketchError> delete_selected_entity(SketchEditor& editor);

// The sentence refusing Delete on the selected centerline while Revolve1 turns about it; none
// when no centerline is selected or it may go.
[[nodiscard]] std::optional<std::string> centerline_delete_refusal(const SketchEditor& editor);

// These answer none when the command is refused; its sentence is then in the notice.
std::optional<std::string> delete_relation(SketchEditor& editor, EntityId relation);
std::optional<std::string> set_distance_value(SketchEditor& editor, EntityId relation,
                                              Length value);

// Resizes one side, keeping the corner and the other side; missing_entity when the rectangle is
// gone.
[[nodiscard]] std::expected<std::string, SketchError> set_rectangle_side(SketchEditor& editor,
                                                                         EntityId rectangle,
                                                                         RectangleSide side,
                                                                         Length value);

// Fills distance_value from the selected relation, unless it holds an error.
void load_distance_value(SketchEditor& editor);

}  // namespace hv::sketch
