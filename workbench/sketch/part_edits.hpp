// The part-level edits of the part document: its sketch and the depth of Boss-Extrude1 change
// only through `edit_part_sketch`, which gives every accepted edit a history label, a new
// revision and an undo step; undo and redo walk that history. Also the texts that describe a
// sketch, the plain rectangle part and the reference bracket sketches.
//
// A refused edit answers its `PartEditError` and leaves the document exactly as it was; an edit
// that changes nothing answers no change and records nothing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/features.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {

namespace part_edit {
// Draws the part's one rectangle at the origin, or redraws it there.
struct SetRectangle {
  Length width;
  Length height;
};
// A side of the sketch's only rectangle.
struct SetWidth {
  Length value;
};
struct SetHeight {
  Length value;
};
// The depth of Boss-Extrude1.
struct SetDepth {
  Length value;
};
struct ApplyCommand {
  SketchCommand command;
};
// The sketch edited in the sketch editor replaces Sketch1.
struct ReplaceSketch {
  PartSketch sketch;
};
}  // namespace part_edit

// The edits of arcs, slots and their relations (arcs.hpp), each solved as the sketch's drawing.
namespace curve_edit {
struct AddArc {
  Position center;
  Position start;
  Position end;
};
struct AddSlot {
  Position end0;
  Position end1;
  std::uint64_t width_nm = 0;
};
struct AddRelation {
  CurveRelationKind kind;
};
// The value of a Radius relation.
struct SetRadius {
  EntityId relation = 0;
  std::uint64_t radius_nm = 0;
};
struct SetSlotWidth {
  EntityId slot = 0;
  std::uint64_t width_nm = 0;
};
// An arc's end or centre, or a slot's end, dragged to `to`.
struct DragPoint {
  PointRef point;
  Position to;
};
// A curve or a curve relation.
struct Delete {
  EntityId id = 0;
};
// A whole sketch with arcs or slots replaces Sketch1; it must solve as a drawing.
struct Replace {
  PartSketch sketch;
};
}  // namespace curve_edit

using CurveEdit =
    std::variant<curve_edit::AddArc, curve_edit::AddSlot, curve_edit::AddRelation,
                 curve_edit::SetRadius, curve_edit::SetSlotWidth, curve_edit::DragPoint,
                 curve_edit::Delete, curve_edit::Replace>;

namespace part_edit {
// An edit of the sketch's curves, with its own history label like every part edit.
struct EditCurves {
  CurveEdit edit;
};
// An edit of the features after Boss-Extrude1 (features.hpp).
struct EditFeatures {
  FeatureEdit edit;
};
// The turned part's edits (turned.hpp): the centerline drawn from `a` to `b` (both on x = 0;
// "Add CL<n>"), or the sketch's centerline deleted ("Delete CL<n>", refused while Revolve1
// turns about it).
struct AddCenterline {
  Position a;
  Position b;
};
struct DeleteCenterline {};
// Revolve1 becomes the first feature in place of Boss-Extrude1 ("Revolve Sketch1"); refused
// while plate features follow the extrusion, or when the section fails check_turned_section.
struct Revolve {};
// The corner at Point `corner` broken by one more section line (chamfer_corner):
// "Chamfer P<n>".
struct ChamferCorner {
  EntityId corner = 0;
  std::uint64_t first_nm = 0;
  std::optional<std::uint64_t> second_nm{};
};
// A diameter dimension (is_diameter_dimension) set to the typed diameter: "Ø20 to 18 mm".
struct SetDiameter {
  EntityId relation = 0;
  std::uint64_t diameter_nm = 0;
};
}  // namespace part_edit

using PartEdit =
    std::variant<part_edit::SetRectangle, part_edit::SetWidth, part_edit::SetHeight,
                 part_edit::SetDepth, part_edit::ApplyCommand, part_edit::ReplaceSketch,
                 part_edit::EditCurves, part_edit::EditFeatures, part_edit::AddCenterline,
                 part_edit::DeleteCenterline, part_edit::Revolve, part_edit::ChamferCorner,
                 part_edit::SetDiameter>;

// The dimensions typed for the part: 0 width, 1 height, 2 depth.
enum class PartDimension : std::uint8_t { width = 0, height = 1, depth = 2 };

enum class PartEditErrorKind : std::uint8_t {
  sketch_refused = 0,      // sketch: a refused command, a replacement going back in numbers or
                           // failing the stored-sketch checks, or a refused outline
  no_sketch = 16,          // a size or depth for a sketch without entities
  not_one_rectangle = 17,  // a rectangle size for a sketch without exactly one rectangle
  invalid_length = 18,     // length, dimension: typed text that is no length
  features_refused = 19,   // feature: a feature edit refused, or a sketch edit that would take
                           // away what a feature uses
  turned_refused = 20,     // turned: a turned edit refused (centerline, revolve, chamfer,
                           // diameter), or a sketch edit that leaves Revolve1 no section
};

struct PartEditError {
  PartEditErrorKind kind = PartEditErrorKind::sketch_refused;
  SketchError sketch;
  ui::LengthInputError length;
  PartDimension dimension = PartDimension::width;
  FeatureError feature{};
  TurnedProblem turned{};
};

[[nodiscard]] std::string part_edit_error_text(const PartEditError& error);

struct AcceptedEdit {
  std::string label;
  std::uint64_t revision = 0;
  friend bool operator==(const AcceptedEdit&, const AcceptedEdit&) = default;
};

// Accepted, or none when the edit changes nothing; or refused.
using PartEditResult = std::expected<std::optional<AcceptedEdit>, PartEditError>;

// Applies the edit; `snapshots` are the sketch editor's undo snapshots, oldest first (empty when
// the edit does not come from the editor).
[[nodiscard]] PartEditResult edit_part_sketch(PartDocument& document, const PartEdit& edit,
                                              std::span<const PartSketch> snapshots);
[[nodiscard]] PartEditResult replace_part_sketch(PartDocument& document, PartSketch sketch,
                                                 std::span<const PartSketch> snapshots);
[[nodiscard]] PartEditResult edit_part(PartDocument& document, const PartEdit& edit);

// One step back or forward; the label of the step, or none when the list is empty.
std::optional<std::string> undo_part_edit(PartDocument& document);
std::optional<std::string> redo_part_edit(PartDocument& document);

// What the part session offers a typed dimension: its document, and the note of an edit (none
// for an edit that changed nothing).
class PartEditHost {
 public:
  virtual ~PartEditHost() = default;
  virtual PartDocument& document() = 0;
  virtual void note_part_edited(const std::optional<AcceptedEdit>& record) = 0;
};

// Parses the typed length and sets the width, height or depth; the host notes an accepted edit
// or no change, not a refusal.
PartEditResult set_part_dimension_text(PartEditHost& host, PartDimension dimension,
                                       std::string_view text);

struct SimpleRectangle {
  Length width;
  Length height;
  Length depth;
  friend bool operator==(const SimpleRectangle&, const SimpleRectangle&) = default;
};

// The plain rectangle part: one rectangle R1 at the origin, no relations, last number 1, and an
// extrusion.
[[nodiscard]] std::optional<SimpleRectangle> as_simple_rectangle(const Content& content);
[[nodiscard]] Content simple_rectangle_content(Length width, Length height, Length depth);

// The only rectangle's width or height, or the extrusion's depth.
[[nodiscard]] std::optional<Length> part_dimension_value(PartDimension dimension,
                                                         const Content& content);

[[nodiscard]] PartDocument with_document_id(PartDocument document, std::string id);

// "4 lines, 1 circle, 2 arcs, 1 slot, 3 relations" (the curve relations counted with the
// others); points are not counted.
[[nodiscard]] std::string sketch_summary_text(const PartSketch& sketch);

// "Depth 10 to 15 mm".
[[nodiscard]] std::string change_label(PartDimension dimension, Length old_value, Length new_value);

// "R3 · rectangle 40 × 20 mm at (0, 0) mm".
[[nodiscard]] std::string sketch_entity_text(const std::vector<Entity>& entities,
                                             const Entity& entity);

// The sixteen relations of the dimensioned bracket, in order.
[[nodiscard]] std::vector<RelationKind> bracket_relations();

// The bracket as the dimension smoke run types it: five lines, open, and the twelve relations
// that bind no circle centre.
[[nodiscard]] std::expected<PartSketch, SketchError> dimensioned_bracket_sketch();

// The closed bracket with its two bores C13 and C14 and all sixteen relations.
[[nodiscard]] std::expected<PartSketch, SketchError> dimensioned_bracket_with_holes();

}  // namespace hv::sketch
