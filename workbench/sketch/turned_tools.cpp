/*
 * Turns clicks and typed text of the Centerline and Chamfer tools into edits of the half-section,
 * and converts between a stored offset and the diameter shown for it. Both tools build a changed
 * sketch with the section rules' functions, pass the outcome through `as_change`, and hand it with
 * an undo label to `finish_tool_edit`. State between two inputs lives in the editor: `pending`
 * holds a picked position, and the Diameter field holds the chamfer's distance. The dimension
 * functions read the sketch without changing it.
 */
#include "workbench/sketch/turned_tools.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "workbench/sketch/internal/tool_steps.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/turned.hpp"

namespace hv::sketch {
namespace {

// A turned edit's outcome as a sketch change: the refusal's sentence as a turned_section error.
std::expected<PartSketch, SketchError> as_change(std::expected<PartSketch, TurnedError> edited) {
  if (edited) return std::move(*edited);
  SketchError error = sketch_error(SketchErrorKind::turned_section);
  error.first = std::move(edited.error().message);
  return std::unexpected(std::move(error));
}

using internal::finish_tool_edit;
using internal::numbered_sketch;

// Leaves the field's error matching its text either way: set on a failed parse, cleared on a good
// one. The result is in nanometres, so "1" gives 1,000,000.
std::optional<std::uint64_t> parse_chamfer_field(SketchEditor& editor) {
  FieldText& f = editor.fields[kFieldDiameter];
  const auto value = ui::parse_length_mm(f.text);
  if (!value) {
    f.error = ui::length_input_error_text(value.error());
    return std::nullopt;
  }
  f.error.reset();
  return value->nm;
}

// Shared by the click and by Enter, so the two may come in either order.
std::optional<std::string> chamfer_at(SketchEditor& editor, EntityId corner) {
  const auto distance = parse_chamfer_field(editor);
  if (!distance) {
    // The corner is kept as a position, not an id; a point that cannot be found leaves `pending`
    // as it was.
    if (const auto at = point_position(editor.sketch, PointRef::point(corner))) {
      editor.pending = pending::CurvePoints{{*at}};
    }
    editor.notice = fmt::format("{}: type the chamfer's distance and press Enter.",
                                point_ref_name(PointRef::point(corner)));
    return std::nullopt;
  }
  auto out = as_change(chamfer_corner(numbered_sketch(editor), corner, *distance, std::nullopt));
  std::string label = fmt::format("Chamfer {} {} mm", point_ref_name(PointRef::point(corner)),
                                  ui::length_mm_text(*distance));
  return finish_tool_edit(editor, std::move(out), std::move(label));
}

// Null covers both a missing relation and one of another kind, so callers need a single test.
const Distance* distance_of(const PartSketch& sketch, EntityId relation) {
  const SketchRelation* r = find_relation(sketch, relation);
  return r == nullptr ? nullptr : std::get_if<Distance>(&r->kind);
}

}  // namespace

std::optional<std::string> apply_centerline_click(SketchEditor& editor, const SnapTarget& target) {
  const Position at{target.x_nm, target.y_nm};
  const auto* first = std::get_if<pending::CurvePoints>(&editor.pending);
  if (first == nullptr || first->at.empty()) {
    // Only the first click's X is tested here; the second point is left to `add_centerline`, whose
    // refusal becomes the notice.
    if (at.x != 0) {
      editor.notice = "Refused, nothing changed: a centerline lies on the vertical axis through "
                      "the origin (X 0); click on it.";
      return std::nullopt;
    }
    editor.pending = pending::CurvePoints{{at}};
    editor.notice.reset();
    return std::nullopt;
  }
  // Copied out because `first` points into `editor.pending`, and the editor is passed on for
  // changing below.
  const Position from = first->at.front();
  // A repeated click on the first point would give a centerline of no length; it is ignored and
  // the first point stays pending.
  if (at == from) return std::nullopt;
  auto out = as_change(add_centerline(numbered_sketch(editor), from, at));
  // Built before `out` is moved away. A refused edit has no centerline to name, hence the general
  // wording.
  std::string label = out && out->centerline ? "Add " + centerline_name(out->centerline->id)
                                             : std::string("Add a centerline");
  return finish_tool_edit(editor, std::move(out), std::move(label));
}

std::optional<std::string> apply_chamfer_click(SketchEditor& editor, const SnapTarget& target) {
  if (!target.hit) {
    editor.notice = "Chamfer: click the corner point two lines share.";
    return std::nullopt;
  }
  return chamfer_at(editor, target.point);
}

std::optional<std::string> commit_chamfer_entry(SketchEditor& editor, std::size_t field) {
  // Enter in another field is not this tool's business and changes nothing.
  if (field != kFieldDiameter) return std::nullopt;
  const std::optional<EntityId> corner = internal::chosen_corner(editor);
  if (!corner) {
    // Parsed even without a corner, so a bad distance shows its error at once; the prompt to click
    // appears only for a good one.
    if (parse_chamfer_field(editor)) {
      editor.notice = "Chamfer: now click the corner point two lines share.";
    }
    return std::nullopt;
  }
  return chamfer_at(editor, *corner);
}

bool shows_diameter(const PartSketch& sketch, EntityId relation) {
  const SketchRelation* r = find_relation(sketch, relation);
  return r != nullptr && is_diameter_dimension(sketch, *r);
}

bool measures_diameter(const PartSketch& sketch, const DimensionTarget& target) {
  if (const auto* existing = std::get_if<dimension_target::ExistingDistance>(&target)) {
    return shows_diameter(sketch, existing->relation);
  }
  if (const auto* fresh = std::get_if<dimension_target::NewDistance>(&target)) {
    // A temporary relation, never added to the sketch, lets a new dimension be judged by the same
    // rule as an existing one. Number 0 and offset 0 stand in for values it does not have yet.
    const SketchRelation candidate{0, Distance{fresh->axis, fresh->from, fresh->to, 0}};
    return is_diameter_dimension(sketch, candidate);
  }
  return false;
}

std::expected<Length, std::string> dimension_value_of_box(const PartSketch& sketch,
                                                          const DimensionTarget& target,
                                                          Length typed) {
  // From here on the typed value is a diameter: 18 mm typed becomes a distance of 9 mm.
  if (!measures_diameter(sketch, target)) return typed;
  const auto* existing = std::get_if<dimension_target::ExistingDistance>(&target);
  const Distance* d = existing != nullptr ? distance_of(sketch, existing->relation) : nullptr;
  // An existing dimension passes its present signed offset along; a new one has none and passes 0.
  const auto offset = offset_of_diameter(typed.nm, d == nullptr ? 0 : d->offset_nm);
  if (!offset) return std::unexpected(offset.error().message);
  const std::int64_t o = *offset;
  // The box wants a length, so the sign is dropped: -9,000,000 gives 9,000,000. Negating after the
  // cast to unsigned is defined for every value, while `-o` would overflow for the smallest one.
  return Length{o < 0 ? 0 - static_cast<std::uint64_t>(o) : static_cast<std::uint64_t>(o)};
}

std::string dimension_label_text(const PartSketch& sketch, const SketchRelation& relation) {
  const auto* d = std::get_if<Distance>(&relation.kind);
  if (d == nullptr) return {};
  if (is_diameter_dimension(sketch, relation)) {
    // Diameters stay within 2·kMaxOffset, which fits a signed value.
    return "\u00d8" + ui::format_mm(static_cast<std::int64_t>(diameter_of_offset(d->offset_nm)));
  }
  const std::int64_t offset = d->offset_nm;
  // |offset| of the smallest value would overflow; the offset limit keeps it far away.
  return ui::format_mm(offset < 0 ? -offset : offset);
}

}  // namespace hv::sketch
