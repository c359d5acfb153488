// The sketch editor's tools: drawing clicks, Enter in a typed-entry field, dropping a dragged
// point, relation picks, placing a dimension and operands typed as point names; the pointer
// snapping the canvas uses; and the builders of sketches from whole-millimetre descriptions.
//
// Every change goes through `apply_sketch_command` (sketch_editor.hpp). An operation answering
// an optional label gives none when it built no command or the command was refused; the
// refusal's sentence is then in the notice, and a typed field's refusal in that field's error.
// The builders answer the first `SketchError` of their commands.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {

// The click of the Line, Rectangle or Circle tool on a target.
std::optional<std::string> apply_drawing_click(SketchEditor& editor, const SnapTarget& target);

// Enter in typed-entry field 0 to 4, by the current form.
std::optional<std::string> commit_typed_entry(SketchEditor& editor, std::size_t field);

// The field parsers: a refusal's sentence becomes the field's error, a success clears it.
// X and Y (0, 1) within ±1,000,000 mm; Width and Height (2, 3) as typed lengths; Diameter from
// 0.02 to 2,000,000 mm.
std::optional<std::int64_t> parse_coordinate_field(SketchEditor& editor, std::size_t field);
std::optional<Length> parse_length_field(SketchEditor& editor, std::size_t field);
std::optional<std::uint64_t> parse_diameter_field(SketchEditor& editor);

// A typed position: it hits the first point entity lying exactly there; kind 4.
[[nodiscard]] SnapTarget typed_position_target(const PartSketch& sketch, std::int64_t x,
                                               std::int64_t y);

// Joins the dragged point onto the point the target hit, else moves it to the target.
std::optional<std::string> drop_dragged_point(SketchEditor& editor, EntityId dragged,
                                              const SnapTarget& target);

// What a relation tool's click picked: a point, or a line by its number.
struct PickedLine {
  EntityId line = 0;
};
using RelationPick = std::variant<PointRef, PickedLine>;

// The click of Smart Dimension, Horizontal, Vertical or Fix; other tools ignore it.
std::optional<std::string> pick_relation_point(SketchEditor& editor, const RelationPick& pick);

// Places the pending Smart Dimension pair: the pointer beside the pair measures Y, above or
// below X. True when the dimension box opened.
bool place_dimension(SketchEditor& editor, Position pointer, float screen_x, float screen_y);

// The typed point names, each resolving in the working sketch, in typed order.
std::optional<std::vector<PointRef>> typed_relation_points(SketchEditor& editor);
// The operands of Horizontal and Vertical: the selected line's ends, or two typed names.
std::optional<std::pair<PointRef, PointRef>> relation_entry_points(SketchEditor& editor);
// The operand of Fix: the selected point, or one typed name.
std::optional<PointRef> relation_entry_point(SketchEditor& editor);
// "Add a relation" is open and its point names are not blank.
[[nodiscard]] bool typed_names_in_use(const SketchEditor& editor);

// Adds a Horizontal or Vertical relation (any other kind adds what it says).
std::optional<std::string> apply_level_relation(SketchEditor& editor, const RelationKind& kind);
// Fixes the point in X unless the choice is 1, in Y unless it is 0.
std::optional<std::string> apply_fix_relation(SketchEditor& editor, const PointRef& point,
                                              std::uint8_t axis_choice);
// Adds a distance along the axis: mode 0 keeps the current distance, mode 1 sets it to value.
std::optional<std::string> apply_relation_command(SketchEditor& editor, Axis axis,
                                                  const PointRef& from, const PointRef& to,
                                                  std::uint8_t mode, std::uint64_t value_nm);

// ---------------------------------------------------------------------------------------------
// Snapping.

struct ScreenPoint {
  float x = 0;
  float y = 0;
};

// From a position in millimetres to the screen, in the pointer's pixel units.
using Projection = std::function<ScreenPoint(double x_mm, double y_mm)>;

enum class SnapClass : std::uint8_t { point = 0, corner = 1, centre = 2 };

struct SnapCandidate {
  Position at;
  EntityId entity = 0;
  SnapClass kind = SnapClass::point;
};

// A candidate in reach: its index in the list and its screen distance.
struct SnapPick {
  std::size_t index = 0;
  float distance = 0;
};

// Every point, the rectangle corners within ±1e12 nm and the circle centres, in entity order.
[[nodiscard]] std::vector<SnapCandidate> snap_candidates(const PartSketch& sketch);

// The screen distance of a candidate from the pointer, in 32-bit floats.
[[nodiscard]] float snap_distance(const SnapCandidate& candidate, const Projection& projection,
                                  ScreenPoint pointer);

// The first candidate within 8 px that is not the held point.
[[nodiscard]] std::optional<SnapPick> first_pick_within_8px(
    std::span<const SnapCandidate> candidates, std::optional<EntityId> held,
    const Projection& projection, ScreenPoint pointer);

// The best of `best` and the candidates after it: a smaller distance wins, at an equal one a
// point beats a corner or centre and of one class the smaller entity number wins.
[[nodiscard]] SnapPick nearest_pick_within_8px(std::span<const SnapCandidate> candidates,
                                               SnapPick best, std::optional<EntityId> held,
                                               const Projection& projection, ScreenPoint pointer);

// The target under the pointer: a candidate within 8 px, else the origin within 8 px, else the
// 1 mm grid when `grid`, else the free position; positions are clamped to ±2e12 nm and a value
// that is not a number counts as 0.
[[nodiscard]] SnapTarget snap_pointer_to_sketch(const PartSketch& sketch, double x_mm, double y_mm,
                                                ScreenPoint pointer, const Projection& projection,
                                                bool grid, std::optional<EntityId> held);

// ---------------------------------------------------------------------------------------------
// Builders.

// Applies the command with the sketch's own last number as the floor and replaces the sketch;
// answers the number of its last entity (none for an empty sketch).
[[nodiscard]] std::expected<std::optional<EntityId>, SketchError> apply_command_reporting_last(
    PartSketch& sketch, const SketchCommand& command);

// Both values as typed lengths, from their shortest decimal text; the first refusal wins.
[[nodiscard]] std::expected<std::pair<Length, Length>, ui::LengthInputError> parse_mm_pair(
    double first_mm, double second_mm);

struct MillimetreCircle {
  std::int64_t x_mm = 0;
  std::int64_t y_mm = 0;
  std::uint64_t diameter_nm = 0;
};

// A sketch in whole millimetres: a closed polygon through the corners (none below two),
// rectangles (x, y, width, height) and circles.
struct MillimetreSketch {
  std::string name;
  std::vector<std::pair<std::int64_t, std::int64_t>> corners;
  std::vector<std::array<std::int64_t, 4>> rectangles;
  std::vector<MillimetreCircle> circles;
};

// The polygon's lines, then the rectangles (sides of 1 to 1,000,000 mm, else CoordinateRange),
// then the circles.
[[nodiscard]] std::expected<PartSketch, SketchError> sketch_polygon_from_mm(
    const MillimetreSketch& description);

}  // namespace hv::sketch
