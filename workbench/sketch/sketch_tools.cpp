/*
 * Turns clicks, drags and typed fields into changes of a sketch. A pointer position is first
 * matched to nearby geometry by snap_pointer_to_sketch, and the resulting SnapTarget goes to
 * apply_drawing_click, which hands it to the active tool. Drawing tools that need several clicks
 * keep their progress in the editor's pending input, and the relation tools keep theirs in
 * picked_points and pending_dimension, so each step depends on what the earlier one left there.
 * Typed entry parses its fields and then either replays a click or issues the command itself. A
 * returned string is the label of an applied change; an empty result means that nothing was
 * applied, whether because input is still incomplete or was refused. The last functions work on a
 * bare sketch without an editor and build one from whole-millimetre corners, rectangles and
 * circles.
 */
#include "workbench/sketch/sketch_tools.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "compute/profiles/point.hpp"
#include "platform/unicode.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/curve_tools.hpp"
#include "workbench/sketch/snapping.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/sketch/turned_tools.hpp"

namespace hv::sketch {
namespace {

using profiles::Int128;

constexpr std::int64_t kNmPerMm = 1'000'000;
// Grid snapping clamps to twice the coordinate limit, not to the limit itself. A far-off position
// therefore still lies outside the permitted range and apply_drawing_click refuses it, where
// clamping to the limit would quietly draw at the edge.
constexpr std::int64_t kSnapLimit = 2 * kMaxCoordinate;
constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();

// Folds a refused command into an empty result, the same value a click gives when it only moves
// the editor's state on. The error itself is dropped here, so callers cannot tell the two apart
// from the return value.
std::optional<std::string> applied(SketchEditor& editor, const SketchCommand& command) {
  auto label = apply_sketch_command(editor, command);
  if (!label) {
    return std::nullopt;
  }
  return std::move(*label);
}

// A double as a whole number within ±limit; not a number gives 0.
std::int64_t clamp_to_i64(double value, std::int64_t limit) {
  // std::clamp would hand a NaN straight through, and converting that to an integer is undefined.
  if (std::isnan(value)) {
    return 0;
  }
  // The largest double below 2^63: the signed range's own bound rounds up to 2^63, which does
  // not convert.
  constexpr double kBelowTwoTo63 = 9'223'372'036'854'774'784.0;
  const double bound = std::min(static_cast<double>(limit), kBelowTwoTo63);
  return static_cast<std::int64_t>(std::clamp(value, -bound, bound));
}

bool is_line_chain(const PendingInput& pending) {
  return std::holds_alternative<pending::LineFromPoint>(pending) ||
         std::holds_alternative<pending::LineFromPosition>(pending);
}

// The first click only records where the chain starts; each later click adds one line from the
// pending start to the target. A chain starts either from an existing point or from a bare
// position. In the second case no point exists until the first line creates it, so a chain
// abandoned after one click leaves nothing in the sketch.
std::optional<std::string> line_click(SketchEditor& editor, const SnapTarget& target) {
  const Position at{target.x_nm, target.y_nm};
  if (std::holds_alternative<pending::Idle>(editor.pending)) {
    if (target.hit) {
      editor.pending = pending::LineFromPoint{target.point};
    } else {
      editor.pending = pending::LineFromPosition{at};
    }
    editor.chain = LineChain{target.hit, target.hit ? target.point : 0, at};
    editor.notice.reset();
    return std::nullopt;
  }
  // A second click at the place of the last one, such as the second half of a double click, would
  // make a line without length, so it is ignored and the chain stays open.
  if (!is_line_chain(editor.pending) || at == editor.chain.last_click) {
    return std::nullopt;
  }
  LineEnd start = NewPoint{at};
  if (const auto* from = std::get_if<pending::LineFromPoint>(&editor.pending)) {
    start = ExistingPoint{from->point};
  } else {
    // std::get cannot throw here: the is_line_chain test above leaves LineFromPosition as the only
    // other alternative.
    start = NewPoint{std::get<pending::LineFromPosition>(editor.pending).at};
  }
  const LineEnd end = target.hit ? LineEnd{ExistingPoint{target.point}} : LineEnd{NewPoint{at}};
  auto label = apply_sketch_command(editor, commands::AddLine{start, end});
  if (!label) {
    return std::nullopt;
  }
  // The ids of the new line's end points are read back from the last entity of the sketch, so this
  // relies on AddLine appending the line after any points it creates.
  const Entity* newest = editor.sketch.entities.empty() ? nullptr : &editor.sketch.entities.back();
  if (const auto* line = newest != nullptr ? std::get_if<Line>(&newest->shape) : nullptr) {
    // Ending on an existing point finishes the chain. Otherwise the next line starts from the
    // point just created, so that consecutive lines share one point instead of having two at the
    // same place.
    if (target.hit) {
      editor.pending = pending::Idle{};
    } else {
      editor.pending = pending::LineFromPoint{line->end};
    }
    // The chain's first point is already known when it began on an existing point. When it began
    // on a bare position, the id is available only now, from the first line's start.
    if (!editor.chain.has_first) {
      editor.chain.has_first = true;
      editor.chain.first = line->start;
    }
    editor.chain.last_click = at;
    sync_entry_fields(editor);
  }
  return std::move(*label);
}

// The refusal text of a side of a two-click rectangle, or none when it is a valid length.
std::optional<std::string> side_refusal(std::uint64_t side) {
  if (side == 0) {
    return ui::length_input_error_text({ui::LengthInputErrorKind::zero, {}});
  }
  if (side > ui::kMaxLengthNm) {
    return ui::length_input_error_text({ui::LengthInputErrorKind::too_large, {}});
  }
  return std::nullopt;
}

// The subtraction is done in 128 bits because two 64-bit values can differ by up to 2^64 - 1,
// which overflows the signed type but still fits the unsigned result.
std::uint64_t abs_difference(std::int64_t a, std::int64_t b) {
  const Int128 d = Int128{a} - Int128{b};
  return static_cast<std::uint64_t>(d < 0 ? -d : d);
}

// Takes any two opposite corners in either order. Clicks at (30, 5) mm and (10, 25) mm give the
// corner (10, 5) mm with a width and a height of 20 mm.
std::optional<std::string> rectangle_click(SketchEditor& editor, const SnapTarget& target) {
  if (std::holds_alternative<pending::Idle>(editor.pending)) {
    editor.pending = pending::RectangleCorner{{target.x_nm, target.y_nm}};
    editor.notice.reset();
    return std::nullopt;
  }
  const auto* corner = std::get_if<pending::RectangleCorner>(&editor.pending);
  if (corner == nullptr) {
    return std::nullopt;
  }
  // The corner is copied before pending is reset, because the assignment destroys the alternative
  // that the pointer refers to. The reset comes before the checks, so after a refused rectangle
  // the next click sets a new first corner.
  const Position first = corner->at;
  editor.pending = pending::Idle{};
  const std::uint64_t width = abs_difference(target.x_nm, first.x);
  const std::uint64_t height = abs_difference(target.y_nm, first.y);
  const std::optional<std::string> width_refusal = side_refusal(width);
  const std::optional<std::string> height_refusal = side_refusal(height);
  if (width_refusal || height_refusal) {
    editor.notice = fmt::format("No rectangle: its two corners must differ in X and in Y ({})",
                                width_refusal ? *width_refusal : *height_refusal);
    return std::nullopt;
  }
  return applied(
      editor,
      commands::AddRectangle{
          {std::min(target.x_nm, first.x), std::min(target.y_nm, first.y)}, {width}, {height}});
}

// The first click sets the centre and the second a point on the circle, so the diameter is twice
// the distance between them.
std::optional<std::string> circle_click(SketchEditor& editor, const SnapTarget& target) {
  if (std::holds_alternative<pending::Idle>(editor.pending)) {
    editor.pending = pending::CircleCentre{{target.x_nm, target.y_nm}};
    editor.notice.reset();
    sync_entry_fields(editor);
    return std::nullopt;
  }
  const auto* centre = std::get_if<pending::CircleCentre>(&editor.pending);
  if (centre == nullptr) {
    return std::nullopt;
  }
  const Position c = centre->at;
  // Each coordinate becomes a double before the subtraction, so the difference cannot overflow a
  // 64-bit integer.
  const double dx = static_cast<double>(target.x_nm) - static_cast<double>(c.x);
  const double dy = static_cast<double>(target.y_nm) - static_cast<double>(c.y);
  double diameter = 2.0 * std::hypot(dx, dy);
  // Kind 3 is a grid snap, where the diameter becomes a whole number of millimetres and at least
  // 1. With the centre at (0, 0) and a click at (1, 1) mm, the distance is about 1.414 mm and the
  // diameter 2.828 mm, which rounds to 3 mm. Other targets keep the diameter to the nearest
  // nanometre.
  if (target.kind == 3) {
    diameter = std::max(1.0, std::round(diameter / kNmPerMm)) * kNmPerMm;
  } else {
    diameter = std::round(diameter);
  }
  editor.pending = pending::Idle{};
  const auto nm =
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, clamp_to_i64(diameter, kMaxI64)));
  return applied(editor, commands::AddCircle{c, nm});
}

void set_field_error(FieldText& field, std::optional<std::string> error) {
  field.error = std::move(error);
}

bool is_blank(std::string_view text) { return ui::trim_white_space(text).empty(); }

// The words of a text split at white space.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const platform::DecodedChar c = platform::decode_utf8_at(text, i);
    if (c.valid && platform::is_white_space(c.code_point)) {
      if (i > start) {
        words.push_back(text.substr(start, i - start));
      }
      // Stepping by the decoded length skips a white space character of several bytes as a whole,
      // so the next word does not begin in the middle of it.
      start = i + c.length;
    }
    i += c.length;
  }
  // The loop stores a word only on reaching white space, so one that runs to the end of the text
  // is added here.
  if (text.size() > start) {
    words.push_back(text.substr(start));
  }
  return words;
}

// Gives nothing when the id no longer exists or is not a line, so callers may pass an id that has
// gone stale.
std::optional<std::pair<PointRef, PointRef>> line_ends(const PartSketch& sketch, EntityId id) {
  const Entity* entity = find_entity(sketch, id);
  const auto* line = entity != nullptr ? std::get_if<Line>(&entity->shape) : nullptr;
  if (line == nullptr) {
    return std::nullopt;
  }
  return std::pair{PointRef::point(line->start), PointRef::point(line->end)};
}

// Horizontal and vertical act at once on the two points. A dimension still needs a third click to
// choose its axis, so the pair is only stored here and place_dimension completes it.
std::optional<std::string> relate_pair(SketchEditor& editor, const PointRef& first,
                                       const PointRef& second) {
  switch (editor.tool) {
    case SketchTool::smart_dimension:
      editor.pending_dimension = std::pair{first, second};
      editor.notice = fmt::format(
          "{} to {}: click above or below them for their X distance, or beside them for their Y "
          "distance.",
          point_ref_name(first), point_ref_name(second));
      return std::nullopt;
    case SketchTool::horizontal:
      return applied(editor, commands::AddRelation{Horizontal{first, second}});
    case SketchTool::vertical:
      return applied(editor, commands::AddRelation{Vertical{first, second}});
    default:
      return std::nullopt;
  }
}

bool is_relation_tool(SketchTool tool) {
  // Fix belongs to the set although relate_pair has no case for it: it needs a single point, and
  // pick_relation_point deals with it before any pair is formed.
  return tool == SketchTool::smart_dimension || tool == SketchTool::horizontal ||
         tool == SketchTool::vertical || tool == SketchTool::fix;
}

// Midpoint rounded towards minus infinity, whatever the signs. For -3 and 0 the sum is -3, and
// -((3 + 1) / 2) gives -2, where plain integer division would give -1. The 128-bit sum cannot
// overflow, and half of it fits 64 bits again.
std::int64_t half_sum_floor(std::int64_t a, std::int64_t b) {
  const Int128 sum = Int128{a} + Int128{b};
  // Floor division by two, also for negative sums.
  return static_cast<std::int64_t>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
}

Int128 abs128(Int128 v) { return v < 0 ? -v : v; }

}  // namespace

// The range check stands before the tool switch so that no tool can store an out-of-range position
// as pending input. A refused click leaves the pending input as it was, and the user can click
// again.
std::optional<std::string> apply_drawing_click(SketchEditor& editor, const SnapTarget& target) {
  if (target.x_nm > kMaxCoordinate || target.x_nm < -kMaxCoordinate ||
      target.y_nm > kMaxCoordinate || target.y_nm < -kMaxCoordinate) {
    editor.notice = sketch_error_text(sketch_error(SketchErrorKind::coordinate_range));
    return std::nullopt;
  }
  switch (editor.tool) {
    case SketchTool::line:
      return line_click(editor, target);
    case SketchTool::rectangle:
      return rectangle_click(editor, target);
    case SketchTool::circle:
      return circle_click(editor, target);
    case SketchTool::centerpoint_arc:
    case SketchTool::three_point_arc:
    case SketchTool::tangent_arc:
    case SketchTool::sketch_fillet:
    case SketchTool::straight_slot:
      return apply_curve_click(editor, target);
    case SketchTool::centerline:
      return apply_centerline_click(editor, target);
    case SketchTool::chamfer:
      return apply_chamfer_click(editor, target);
    default:
      return std::nullopt;
  }
}

// The outcome is left in the field itself: a failure stores its message there, and a success
// removes the message of an earlier attempt.
std::optional<std::int64_t> parse_coordinate_field(SketchEditor& editor, std::size_t field) {
  FieldText& f = editor.fields[field];
  const auto value = ui::parse_coordinate_mm(f.text, -kMaxCoordinate, kMaxCoordinate,
                                             "the worker's coordinate limit");
  if (!value) {
    set_field_error(f, ui::coordinate_input_error_text(value.error()));
    return std::nullopt;
  }
  f.error.reset();
  return *value;
}

std::optional<Length> parse_length_field(SketchEditor& editor, std::size_t field) {
  FieldText& f = editor.fields[field];
  const auto value = ui::parse_length_mm(f.text);
  if (!value) {
    set_field_error(f, ui::length_input_error_text(value.error()));
    return std::nullopt;
  }
  f.error.reset();
  return *value;
}

// Uses the coordinate parser with the diameter's own bounds, so both a value that is too small and
// one that is too large are refused in the field, before a command is made.
std::optional<std::uint64_t> parse_diameter_field(SketchEditor& editor) {
  FieldText& f = editor.fields[kFieldDiameter];
  const auto value = ui::parse_coordinate_mm(
      f.text, static_cast<std::int64_t>(kMinDiameter), static_cast<std::int64_t>(kMaxDiameter),
      "the worker's smallest diameter and its coordinate limit");
  if (!value) {
    set_field_error(f, ui::coordinate_input_error_text(value.error()));
    return std::nullopt;
  }
  f.error.reset();
  return static_cast<std::uint64_t>(*value);
}

// Builds the target a click at exactly this position would give without grid or nearby snapping.
// Only a point at precisely these coordinates counts as hit; one a nanometre away does not. Kind 4
// also keeps circle_click from rounding the diameter to whole millimetres.
SnapTarget typed_position_target(const PartSketch& sketch, std::int64_t x, std::int64_t y) {
  SnapTarget target;
  target.x_nm = x;
  target.y_nm = y;
  target.kind = 4;
  if (const auto point = point_entity_at(sketch.entities, {x, y})) {
    target.hit = true;
    target.point = *point;
  }
  return target;
}

// Commits what is typed, with the current form deciding which fields are read. The field argument
// matters only where the meaning depends on where the entry was confirmed, as in the circle and
// rectangle forms. Every value a command needs is parsed before it is issued, so one bad field
// leaves the sketch unchanged.
std::optional<std::string> commit_typed_entry(SketchEditor& editor, std::size_t field) {
  const ShownForm shown = entry_form(editor);
  // Stops at the first field that fails, so a bad X is reported before Y is looked at.
  const auto position = [&]() -> std::optional<Position> {
    const auto x = parse_coordinate_field(editor, kFieldX);
    if (!x) return std::nullopt;
    const auto y = parse_coordinate_field(editor, kFieldY);
    if (!y) return std::nullopt;
    return Position{*x, *y};
  };
  const auto sides = [&]() -> std::optional<std::pair<Length, Length>> {
    const auto w = parse_length_field(editor, kFieldWidth);
    if (!w) return std::nullopt;
    const auto h = parse_length_field(editor, kFieldHeight);
    if (!h) return std::nullopt;
    return std::pair{*w, *h};
  };
  switch (shown.form) {
    case EntryForm::next_point: {
      const auto at = position();
      if (!at) return std::nullopt;
      auto label = apply_drawing_click(editor, typed_position_target(editor.sketch, at->x, at->y));
      // The click may have refreshed the entry fields through sync_entry_fields. Writing the typed
      // position back afterwards, in exact form, keeps it as the base for the next point.
      editor.fields[kFieldX] = {ui::format_nm_exact(at->x), std::nullopt};
      editor.fields[kFieldY] = {ui::format_nm_exact(at->y), std::nullopt};
      return label;
    }
    case EntryForm::new_rectangle: {
      const auto at = position();
      if (!at) return std::nullopt;
      const auto wh = sides();
      if (!wh) return std::nullopt;
      editor.pending = pending::Idle{};
      return applied(editor, commands::AddRectangle{*at, wh->first, wh->second});
    }
    case EntryForm::new_circle: {
      const bool in_position = field == kFieldX || field == kFieldY;
      // Confirming X or Y while no centre is pending acts as the first click and only places the
      // centre. Once a centre is pending, or when the diameter is confirmed, all three fields are
      // read and the circle is added.
      if (in_position && !std::holds_alternative<pending::CircleCentre>(editor.pending)) {
        const auto at = position();
        if (!at) return std::nullopt;
        return apply_drawing_click(editor, typed_position_target(editor.sketch, at->x, at->y));
      }
      const auto at = position();
      if (!at) return std::nullopt;
      const auto diameter = parse_diameter_field(editor);
      if (!diameter) return std::nullopt;
      // The circle is added directly, not through circle_click, so a centre still pending has to
      // be cleared here. Otherwise the next click would finish a second circle around it.
      editor.pending = pending::Idle{};
      return applied(editor, commands::AddCircle{*at, *diameter});
    }
    case EntryForm::selected_point: {
      const auto at = position();
      if (!at) return std::nullopt;
      return applied(editor, commands::Move{shown.entity, *at});
    }
    case EntryForm::selected_rectangle: {
      const auto at = position();
      if (!at) return std::nullopt;
      const auto wh = sides();
      if (!wh) return std::nullopt;
      return applied(editor, commands::ResizeRectangle{shown.entity, *at, wh->first, wh->second});
    }
    case EntryForm::selected_circle: {
      const auto at = position();
      if (!at) return std::nullopt;
      const auto diameter = parse_diameter_field(editor);
      if (!diameter) return std::nullopt;
      return applied(editor, commands::ResizeCircle{shown.entity, *at, *diameter});
    }
    case EntryForm::rectangle: {
      // This form has only sides and no position, so a confirmation from any other field does
      // nothing.
      if (field != kFieldWidth && field != kFieldHeight) return std::nullopt;
      const auto value = parse_length_field(editor, field);
      if (!value) return std::nullopt;
      const RectangleSide side =
          field == kFieldWidth ? RectangleSide::width : RectangleSide::height;
      // With exactly one rectangle to act on, the confirmed side alone is changed and the other
      // field is not read. Without one, both sides are needed and a new rectangle is placed with
      // its corner at the origin: confirming a width of 40 mm while the height field holds 20 adds
      // a 40 by 20 mm rectangle at (0, 0).
      if (const auto only = only_rectangle(editor.sketch)) {
        auto label = set_rectangle_side(editor, only->id, side, *value);
        if (!label) return std::nullopt;
        return std::move(*label);
      }
      const std::size_t other = field == kFieldWidth ? kFieldHeight : kFieldWidth;
      const auto other_value = parse_length_field(editor, other);
      if (!other_value) return std::nullopt;
      const Length width = side == RectangleSide::width ? *value : *other_value;
      const Length height = side == RectangleSide::width ? *other_value : *value;
      return applied(editor, commands::AddRectangle{{0, 0}, width, height});
    }
    case EntryForm::arc_point:
    case EntryForm::new_slot:
    case EntryForm::fillet:
      return commit_curve_entry(editor, field);
    case EntryForm::chamfer:
      return commit_chamfer_entry(editor, field);
    case EntryForm::no_form:
      return std::nullopt;
  }
  return std::nullopt;
}

// The order of the cases matters. Dropping onto another point joins the two, whatever else the
// sketch holds; only then does a sketch with curves take the solving path, and a plain sketch a
// simple move. A target that names the dragged point itself is not a join and falls through to the
// later cases.
std::optional<std::string> drop_dragged_point(SketchEditor& editor, EntityId dragged,
                                              const SnapTarget& target) {
  if (target.hit && target.point != dragged) {
    return applied(editor, commands::Join{dragged, target.point});
  }
  if (has_curves(editor.sketch)) {
    // The drawing is driven again with the point dragged: an arc's end keeps to its circle's
    // conditions and a tangent arc's centre follows.
    const PointRef point = PointRef::point(dragged);
    auto label = apply_sketch_change(
        editor, drag_curve_point(editor.sketch, point, {target.x_nm, target.y_nm}),
        fmt::format("Drag {}", point_ref_name(point)));
    if (!label) return std::nullopt;
    return std::move(*label);
  }
  return applied(editor, commands::Move{dragged, {target.x_nm, target.y_nm}});
}

// A line counts as its two end points and completes the pair in one click. Points are collected
// over two clicks, the first waiting in picked_points.
std::optional<std::string> pick_relation_point(SketchEditor& editor, const RelationPick& pick) {
  if (!is_relation_tool(editor.tool)) {
    return std::nullopt;
  }
  if (const auto* line = std::get_if<PickedLine>(&pick)) {
    if (editor.tool == SketchTool::fix) {
      editor.notice = "Fix holds a point: click a point, a corner, a centre or the origin.";
      return std::nullopt;
    }
    // A point picked earlier is forgotten, since the line brings both of its own and the old pick
    // must not pair with a later click.
    editor.picked_points.clear();
    const auto ends = line_ends(editor.sketch, line->line);
    if (!ends) {
      return std::nullopt;
    }
    return relate_pair(editor, ends->first, ends->second);
  }
  const PointRef point = std::get<PointRef>(pick);
  if (editor.tool == SketchTool::fix) {
    return apply_fix_relation(editor, point, editor.fix_axis);
  }
  if (editor.picked_points.empty()) {
    editor.picked_points = {point};
    // A new first point drops a pair still waiting for its axis, so that a later placement cannot
    // use the old pair.
    editor.pending_dimension.reset();
    editor.notice = fmt::format("{}: now click the second point.", point_ref_name(point));
    return std::nullopt;
  }
  const PointRef first = editor.picked_points.front();
  // Clicking the same point again is refused but keeps the first pick, so the user only has to
  // choose another second point.
  if (first == point) {
    editor.notice = sketch_error_text(sketch_error(SketchErrorKind::same_points));
    return std::nullopt;
  }
  editor.picked_points.clear();
  return relate_pair(editor, first, point);
}

// Third step of a dimension: the pointer's position relative to the midpoint picks the axis. For
// points at (0, 0) and (40, 10) mm the midpoint is (20, 5). A pointer at (22, 30) is 2 off in X
// and 25 in Y, so it measures X, 40 mm; one at (60, 6) is 40 and 1 off, so it measures Y, 10 mm. A
// tie measures X. No dimension is added yet, only the box for its value is opened.
bool place_dimension(SketchEditor& editor, Position pointer, float screen_x, float screen_y) {
  if (!editor.pending_dimension) {
    return false;
  }
  // This copies the pair instead of referring to it, because pending_dimension is reset below
  // while both points are still in use.
  const auto [from, to] = *editor.pending_dimension;
  const auto a = point_position(editor.sketch, from);
  const auto b = point_position(editor.sketch, to);
  // A point may have been deleted since it was picked; the stored pair is then useless and is
  // dropped.
  if (!a || !b) {
    editor.pending_dimension.reset();
    return false;
  }
  const Position mid{half_sum_floor(a->x, b->x), half_sum_floor(a->y, b->y)};
  const Int128 dx = abs128(Int128{pointer.x} - Int128{mid.x});
  const Int128 dy = abs128(Int128{pointer.y} - Int128{mid.y});
  const Axis axis = dy < dx ? Axis::y : Axis::x;
  const std::int64_t ca = axis == Axis::x ? a->x : a->y;
  const std::int64_t cb = axis == Axis::x ? b->x : b->y;
  // The points share this coordinate, so there is no distance to dimension. The pair stays pending
  // on purpose: a click on the other side can still choose the other axis.
  if (ca == cb) {
    SketchError error = sketch_error(SketchErrorKind::level_points);
    error.axis = axis;
    error.first = point_ref_name(from);
    error.second = point_ref_name(to);
    editor.notice = sketch_error_text(error);
    return false;
  }
  editor.pending_dimension.reset();
  const std::uint64_t distance = abs_difference(ca, cb);
  // The formatting functions are given a signed value, so a distance beyond its range is capped
  // instead of turning negative.
  const auto shown = static_cast<std::int64_t>(
      std::min<std::uint64_t>(distance, static_cast<std::uint64_t>(kMaxI64)));
  const DimensionTarget target = dimension_target::NewDistance{axis, from, to};
  // A distance from the centerline opens with the diameter it makes.
  std::string text = measures_diameter(editor.sketch, target)
                         ? ui::length_mm_text(diameter_of_offset(shown))
                         : ui::format_nm_exact(shown);
  editor.dimension_box = DimensionBox{{std::move(text), std::nullopt}, target, screen_x, screen_y};
  editor.notice.reset();
  return true;
}

// Reads the names in typed order and stops at the first one that cannot be parsed or is not in the
// sketch, naming that word in the error. It sets no upper count; the callers check for the one or
// two points they need.
std::optional<std::vector<PointRef>> typed_relation_points(SketchEditor& editor) {
  FieldText& names = editor.point_names;
  const std::vector<std::string_view> words = words_of(names.text);
  if (words.empty()) {
    names.error = "Type one or two point names, for example P1 P2, C5.center, R4.sw or origin.";
    return std::nullopt;
  }
  std::vector<PointRef> points;
  for (const std::string_view word : words) {
    const auto ref = parse_point_ref(word);
    if (!ref || !point_exists(editor.sketch, *ref)) {
      SketchError error = sketch_error(SketchErrorKind::unknown_point);
      error.first = std::string(word);
      names.error = sketch_error_text(error);
      return std::nullopt;
    }
    points.push_back(*ref);
  }
  names.error.reset();
  return points;
}

// Names that are typed in an open entry win over the selection. The selected line is used only
// when the entry is closed or blank, and if it no longer exists the typed names are tried after
// all, which leaves a message in the field when it is blank.
std::optional<std::pair<PointRef, PointRef>> relation_entry_points(SketchEditor& editor) {
  const bool use_selection = !editor.add_relation_open || is_blank(editor.point_names.text);
  if (editor.selection && editor.selection->kind == EntityKind::line && use_selection) {
    if (const auto ends = line_ends(editor.sketch, editor.selection->id)) {
      return ends;
    }
  }
  const auto points = typed_relation_points(editor);
  if (!points) {
    return std::nullopt;
  }
  if (points->size() != 2) {
    editor.point_names.error = "Type two point names (for example P1 P2), or select a line.";
    return std::nullopt;
  }
  return std::pair{(*points)[0], (*points)[1]};
}

std::optional<PointRef> relation_entry_point(SketchEditor& editor) {
  const bool use_selection = !editor.add_relation_open || is_blank(editor.point_names.text);
  if (editor.selection && editor.selection->kind == EntityKind::point && use_selection) {
    return PointRef::point(editor.selection->id);
  }
  const auto points = typed_relation_points(editor);
  if (!points) {
    return std::nullopt;
  }
  if (points->size() != 1) {
    editor.point_names.error = "Type one point name (for example P1), or select a point.";
    return std::nullopt;
  }
  return points->front();
}

// Same test as use_selection in the two functions above, negated. They must stay in step, or the
// answer given here would differ from the source those functions really take their points from.
bool typed_names_in_use(const SketchEditor& editor) {
  return editor.add_relation_open && !is_blank(editor.point_names.text);
}

std::optional<std::string> apply_level_relation(SketchEditor& editor, const RelationKind& kind) {
  return applied(editor, commands::AddRelation{kind});
}

std::optional<std::string> apply_fix_relation(SketchEditor& editor, const PointRef& point,
                                              std::uint8_t axis_choice) {
  // The choice becomes two flags: 0 sets only the first, 1 only the second, and any other value
  // sets both.
  return applied(editor, commands::FixPoint{point, axis_choice != 1, axis_choice != 0});
}

std::optional<std::string> apply_relation_command(SketchEditor& editor, Axis axis,
                                                  const PointRef& from, const PointRef& to,
                                                  std::uint8_t mode, std::uint64_t value_nm) {
  commands::AddDimension add{std::nullopt, from, to, axis};
  // The value is passed on only in mode 1. In other modes the dimension goes out without one and
  // value_nm is ignored.
  if (mode == 1) {
    add.value = Length{value_nm};
  }
  return applied(editor, add);
}

// ---------------------------------------------------------------------------------------------

std::vector<SnapCandidate> snap_candidates(const PartSketch& sketch) {
  std::vector<SnapCandidate> candidates;
  candidates.reserve(sketch.entities.size() * 4);
  for (const Entity& e : sketch.entities) {
    if (const auto* p = std::get_if<Point>(&e.shape)) {
      candidates.push_back({p->at, e.id, SnapClass::point});
    } else if (const auto* r = std::get_if<Rectangle>(&e.shape)) {
      for (const WhichCorner c :
           {WhichCorner::sw, WhichCorner::se, WhichCorner::ne, WhichCorner::nw}) {
        // The corner's sums in 128 bits, so that one beyond the limit is left out rather than
        // clamped into it.
        const Int128 x = Int128{r->corner.x} +
                         ((c == WhichCorner::se || c == WhichCorner::ne) ? Int128{r->width.nm} : 0);
        const Int128 y =
            Int128{r->corner.y} +
            ((c == WhichCorner::ne || c == WhichCorner::nw) ? Int128{r->height.nm} : 0);
        if (x >= -kMaxCoordinate && x <= kMaxCoordinate && y >= -kMaxCoordinate &&
            y <= kMaxCoordinate) {
          candidates.push_back({{static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)},
                                e.id,
                                SnapClass::corner});
        }
      }
    } else if (const auto* circle = std::get_if<Circle>(&e.shape)) {
      candidates.push_back({circle->center, e.id, SnapClass::centre});
    }
  }
  return candidates;
}

// The projection takes millimetres while candidates are held in nanometres, hence the division.
// The result is in the pointer's screen units, so the snapping reach stays the same at any zoom.
float snap_distance(const SnapCandidate& candidate, const Projection& projection,
                    ScreenPoint pointer) {
  const ScreenPoint s = projection(static_cast<double>(candidate.at.x) / 1'000'000.0,
                                   static_cast<double>(candidate.at.y) / 1'000'000.0);
  const float dx = s.x - pointer.x;
  const float dy = s.y - pointer.y;
  return std::sqrt(dx * dx + dy * dy);
}

namespace {

// The second value is false for a point and true for a corner or centre, which lets the ordering
// tell them apart when the distances are equal.
SnapCandidateRank snap_rank(const SnapCandidate& candidate, float distance) {
  return {distance, candidate.kind != SnapClass::point, candidate.entity};
}

}  // namespace

// Finds some candidate within reach, not the nearest one, as the starting value for
// nearest_pick_within_8px. The held entity is skipped, because a dragged point would otherwise
// snap to its own old place.
std::optional<SnapPick> first_pick_within_8px(std::span<const SnapCandidate> candidates,
                                              std::optional<EntityId> held,
                                              const Projection& projection, ScreenPoint pointer) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (held && candidates[i].entity == *held) {
      continue;
    }
    const float d = snap_distance(candidates[i], projection, pointer);
    if (is_near_candidate(snap_rank(candidates[i], d))) {
      return SnapPick{i, d};
    }
  }
  return std::nullopt;
}

SnapPick nearest_pick_within_8px(std::span<const SnapCandidate> candidates, SnapPick best,
                                 std::optional<EntityId> held, const Projection& projection,
                                 ScreenPoint pointer) {
  // The search may start after the given pick only because first_pick_within_8px has already
  // rejected everything before it. Both must therefore be called with the same candidates, held
  // entity, projection and pointer.
  for (std::size_t i = best.index + 1; i < candidates.size(); ++i) {
    const SnapCandidate& c = candidates[i];
    if (held && c.entity == *held) {
      continue;
    }
    const float d = snap_distance(c, projection, pointer);
    const SnapCandidateRank rank = snap_rank(c, d);
    if (!is_near_candidate(rank)) {
      continue;
    }
    // Candidates come in entity order, so between a corner and a centre at one distance the
    // smaller number is the one found first.
    if (snap_candidate_order(rank, snap_rank(candidates[best.index], best.distance)) < 0) {
      best = SnapPick{i, d};
    }
  }
  return best;
}

// Tries the sources in a fixed order: a nearby candidate, the origin, the grid if it is on, then
// the free position. The kind records which one won: 0 a point, 1 a corner or centre, 2 the
// origin, 3 the grid, 4 free.
SnapTarget snap_pointer_to_sketch(const PartSketch& sketch, double x_mm, double y_mm,
                                  ScreenPoint pointer, const Projection& projection, bool grid,
                                  std::optional<EntityId> held) {
  const std::vector<SnapCandidate> candidates = snap_candidates(sketch);
  SnapTarget target;
  if (const auto first = first_pick_within_8px(candidates, held, projection, pointer)) {
    const SnapPick best = nearest_pick_within_8px(candidates, *first, held, projection, pointer);
    const SnapCandidate& c = candidates[best.index];
    target.x_nm = c.at.x;
    target.y_nm = c.at.y;
    target.kind = c.kind == SnapClass::point ? 0 : 1;
  } else if (is_near_candidate(
                 {snap_distance({{0, 0}, 0, SnapClass::point}, projection, pointer)})) {
    target.kind = 2;
  } else if (grid) {
    // Rounds to whole millimetres before scaling, so 12.4 mm becomes 12'000'000 nm.
    target.x_nm = clamp_to_i64(std::round(x_mm) * 1'000'000.0, kSnapLimit);
    target.y_nm = clamp_to_i64(std::round(y_mm) * 1'000'000.0, kSnapLimit);
    target.kind = 3;
  } else {
    target.x_nm = free_position_nm(x_mm);
    target.y_nm = free_position_nm(y_mm);
    target.kind = 4;
  }
  // Whatever source gave the position, a point lying exactly there takes over, so a corner, the
  // origin or a grid position with a point on it connects to that point. The first such point in
  // entity order wins. Since the kind becomes 0, a circle drawn to it keeps its exact diameter
  // even with the grid on.
  for (const Entity& e : sketch.entities) {
    const auto* p = std::get_if<Point>(&e.shape);
    if (p != nullptr && p->at == Position{target.x_nm, target.y_nm} && !(held && e.id == *held)) {
      target.hit = true;
      target.point = e.id;
      target.kind = 0;
      break;
    }
  }
  return target;
}

// ---------------------------------------------------------------------------------------------

std::expected<std::optional<EntityId>, SketchError> apply_command_reporting_last(
    PartSketch& sketch, const SketchCommand& command) {
  auto result = apply_command_to_sketch(sketch, command, sketch.last_id);
  if (!result) {
    return std::unexpected(std::move(result.error()));
  }
  sketch = std::move(result->sketch);
  if (sketch.entities.empty()) {
    return std::optional<EntityId>{};
  }
  return std::optional<EntityId>{sketch.entities.back().id};
}

// Reports only the first value's error when both are bad.
std::expected<std::pair<Length, Length>, ui::LengthInputError> parse_mm_pair(double first_mm,
                                                                             double second_mm) {
  const auto first = ui::length_from_mm_float(first_mm);
  if (!first) {
    return std::unexpected(first.error());
  }
  const auto second = ui::length_from_mm_float(second_mm);
  if (!second) {
    return std::unexpected(second.error());
  }
  return std::pair{*first, *second};
}

// Builds the sketch command by command, so the usual checks apply to each shape, and the first
// refusal discards everything built so far. The corners form one closed outline: three of them
// give three lines that share three points.
std::expected<PartSketch, SketchError> sketch_polygon_from_mm(const MillimetreSketch& description) {
  PartSketch sketch;
  // A value too large for nanometres saturates; the command then refuses it as out of range.
  const auto nm = [](std::int64_t v) {
    // The product is formed in 128 bits: 10'000'000'000'000 mm would be 10^19 nm, above the 64-bit
    // maximum of about 9.22 * 10^18, and becomes that maximum instead of wrapping round to a value
    // that looks valid.
    const Int128 scaled = Int128{v} * kNmPerMm;
    return static_cast<std::int64_t>(std::clamp<Int128>(scaled, -kMaxI64 - 1, kMaxI64));
  };
  const auto mm = [&](std::pair<std::int64_t, std::int64_t> p) {
    return Position{nm(p.first), nm(p.second)};
  };
  const auto& corners = description.corners;
  // Fewer than two corners draw no outline and are not an error.
  if (corners.size() >= 2) {
    auto added = apply_command_reporting_last(
        sketch, commands::AddLine{NewPoint{mm(corners[0])}, NewPoint{mm(corners[1])}});
    if (!added) return std::unexpected(std::move(added.error()));
    // Copied, because each further command replaces the sketch and would leave a reference
    // dangling. The start point is needed again at the very end to close the outline.
    const Line first_line = std::get<Line>(sketch.entities.back().shape);
    EntityId end = first_line.end;
    for (std::size_t i = 2; i < corners.size(); ++i) {
      // Starting from the previous line's end point, not from a new point at the same place, is
      // what keeps the outline connected.
      added = apply_command_reporting_last(
          sketch, commands::AddLine{ExistingPoint{end}, NewPoint{mm(corners[i])}});
      if (!added) return std::unexpected(std::move(added.error()));
      end = std::get<Line>(sketch.entities.back().shape).end;
    }
    added = apply_command_reporting_last(
        sketch, commands::AddLine{ExistingPoint{end}, ExistingPoint{first_line.start}});
    if (!added) return std::unexpected(std::move(added.error()));
  }
  for (const auto& [x, y, w, h] : description.rectangles) {
    constexpr std::int64_t kMaxSideMm = 1'000'000;
    // Checked before scaling: a side of at most 1'000'000 mm gives at most 10^12 nm, so the
    // multiplication cannot overflow, and the lower bound keeps a negative side from becoming a
    // huge unsigned length.
    if (w < 1 || w > kMaxSideMm || h < 1 || h > kMaxSideMm) {
      return std::unexpected(sketch_error(SketchErrorKind::coordinate_range));
    }
    auto added = apply_command_reporting_last(
        sketch, commands::AddRectangle{mm({x, y}),
                                       {static_cast<std::uint64_t>(w * kNmPerMm)},
                                       {static_cast<std::uint64_t>(h * kNmPerMm)}});
    if (!added) return std::unexpected(std::move(added.error()));
  }
  for (const MillimetreCircle& c : description.circles) {
    auto added = apply_command_reporting_last(
        sketch, commands::AddCircle{mm({c.x_mm, c.y_mm}), c.diameter_nm});
    if (!added) return std::unexpected(std::move(added.error()));
  }
  return sketch;
}

}  // namespace hv::sketch
