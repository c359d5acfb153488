/*
 * Turns refusal values into the English shown for them. Each kind picks one case, which reads the
 * fields that belong to that kind. sketch_error_text is the outermost function: a refused edit
 * goes on to solver_refusal_text, while an inconsistent sketch embeds the clause from
 * stored_sketch_error_text and adds the full stop itself. Most limits are formatted from the
 * shared constants, so those sentences follow a changed limit.
 */
#include "workbench/sketch/errors.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "workbench/sketch/names.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

// Conflict cycles beyond this many are counted, not spelled out.
constexpr std::size_t kCyclesShown = 3;
// The leading space belongs to the text: it is appended directly after a full stop.
constexpr std::string_view kStaysOpen = " The sketch stays open with your changes.";

// Takes signed nanometres, which is why the diameter limits are cast before they are passed in.
std::string limit_mm(std::int64_t nm) { return ui::format_mm(nm); }

std::string_view axis_letter(Axis axis) { return axis == Axis::x ? "X" : "Y"; }

// Joins the first cycles with semicolons and sums up the rest. Five cycles give three texts
// followed by "; and 2 more conflicts" and the closing full stop.
std::string conflicts_text(const std::vector<jobs::Cycle>& cycles) {
  std::string text;
  const std::size_t shown = std::min(cycles.size(), kCyclesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) {
      text += "; ";
    }
    text += conflict_cycle_text(cycles[i]);
  }
  if (cycles.size() > kCyclesShown) {
    text += fmt::format("; and {} more conflicts", cycles.size() - kCyclesShown);
  }
  return text + ".";
}

// The switch has no default, so a compiler that checks switches over enumerations can point out a
// kind added without a sentence.
std::string refusal_sentence(const SolverError& r) {
  switch (r.kind) {
    case SolverErrorKind::conflicts:
      return conflicts_text(r.cycles);
    // The verb follows the number of points and the last phrase the number of relations,
    // independently: two points bound by one relation read "are bound by" and "Delete that
    // relation first."
    case SolverErrorKind::bound_points:
      return fmt::format("{} {} bound by {}. Delete {} first.", join_names_limited(r.names),
                         r.names.size() == 1 ? "is" : "are", join_names_limited(r.others),
                         r.others.size() == 1 ? "that relation" : "those relations");
    case SolverErrorKind::unknown_point:
      return fmt::format("{} refers to {}, which no longer exists.", r.first, r.second);
    case SolverErrorKind::out_of_range:
      return fmt::format("{} would move beyond ±{} mm on {}.", r.first, limit_mm(kMaxCoordinate),
                         axis_letter(r.axis));
    // Both kinds carry a finished sentence, so whoever fills first also supplies its full stop.
    case SolverErrorKind::shared_check_text:
    case SolverErrorKind::solver_text:
      return r.first;
    case SolverErrorKind::no_length_to_set:
      // The shortest length offered is one nanometre, hence the argument 1.
      return fmt::format(
          "{} has no length to set: a length belongs to an X or Y distance, from {} to {} mm.",
          r.first, limit_mm(1), limit_mm(kMaxOffset));
    case SolverErrorKind::inside_out:
      return fmt::format(
          "{} would turn inside out (its direction would reverse); lengths keep their direction.",
          r.first);
    case SolverErrorKind::not_a_circle:
      return fmt::format("{} is not a circle of the profile.", r.first);
    // The count is the total the sketch would reach, not the excess over the limit.
    case SolverErrorKind::point_limit:
      return fmt::format(
          "relations work on at most {} points (the solver's limit), counting points, circle "
          "centres, rectangle corners and the origin; this sketch would have {}.",
          kMaxSolverPoints, r.count);
    // Six and two are words in the text, not computed values. If the constraints are ever counted
    // differently, this sentence has to be changed by hand.
    case SolverErrorKind::relation_limit:
      return fmt::format(
          "at most {} relations (the solver's limit), counting six for each rectangle and two for "
          "the origin; this sketch would have {}.",
          kMaxSolverConstraints, r.count);
    // The second name appears twice because the advice is to resize that one, the loop that would
    // become a hole.
    case SolverErrorKind::outline_and_hole:
      return fmt::format(
          "{} would become the outline of the part and {} a hole. Resize {} first, or delete and "
          "redraw.{}",
          r.first, r.second, r.second, r.stays_open ? kStaysOpen : "");
    // Only the filling form mentions second in its head, but the advice names it in both forms, so
    // second must be set whatever fills says.
    case SolverErrorKind::exact_box: {
      const std::string head = r.fills
                                   ? fmt::format("{} would exactly fill {}", r.first, r.second)
                                   : fmt::format("{} would exactly share the box around the part",
                                                 r.first);
      return fmt::format(
          "{}, so the outline of the part would be ambiguous. Use a smaller size, or resize {} "
          "first.{}",
          head, r.second, r.stays_open ? kStaysOpen : "");
    }
  }
  // Reached only when kind holds a value outside the enumeration.
  return r.first;
}

}  // namespace

std::string solver_refusal_text(const SolverError& refusal) {
  return "Refused, nothing changed: " + refusal_sentence(refusal);
}

// What a, b and text mean depends on the kind, as listed beside the enumerators. A clause must not
// end in a full stop, because sketch_error_text adds one after it.
std::string stored_sketch_error_text(const StoredSketchError& e) {
  using K = StoredSketchErrorKind;
  // The miss is unsigned 64-bit but is formatted as a signed number. Capping it here keeps a miss
  // of 2^63 nm or more from turning negative in the cast; it is shown as 2^63 - 1 nm instead.
  constexpr auto kMaxMiss = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  switch (e.kind) {
    case K::too_many_entities:
      return fmt::format("{} entities, more than the {} allowed", e.a, kMaxEntities);
    case K::bad_entity_number:
      return fmt::format(
          "entity number {} is zero, repeated, out of creation order or above the counter", e.a);
    case K::counter_too_large:
      return fmt::format("the entity counter {} is above the limit of {}", e.a, kMaxLastId);
    case K::line_end_not_point:
      return fmt::format("line {} refers to {}, which is not a point", e.a, e.b);
    case K::line_of_one_point:
      return fmt::format("line {} starts and ends at the same point", e.a);
    case K::loose_point:
      return fmt::format("point {} is not on any line", e.a);
    case K::coordinate_out_of_range:
      return fmt::format("entity {} has a coordinate beyond ±{} mm", e.a, limit_mm(kMaxCoordinate));
    case K::diameter_out_of_range:
      return fmt::format("circle {} has a diameter out of range", e.a);
    case K::too_many_relations:
      return fmt::format("{} relations, more than the {} allowed", e.a, kMaxRelations);
    case K::bad_relation_number:
      return fmt::format(
          "relation number {} is zero, repeated, out of creation order, above the counter or an "
          "entity's number",
          e.a);
    case K::unknown_relation_point:
      return fmt::format(
          "relation {} names {}, which is not a point, circle centre, rectangle corner or the "
          "origin of this sketch",
          e.a, e.text);
    case K::relation_of_one_point:
      return fmt::format("relation {} binds a point to itself", e.a);
    case K::bad_distance:
      return fmt::format("distance {} has an offset of zero or beyond ±{} mm", e.a,
                         limit_mm(kMaxOffset));
    case K::too_many_solver_points:
      return fmt::format("{} points with relations, more than the solver's {}", e.a,
                         kMaxSolverPoints);
    case K::too_many_solver_constraints:
      return fmt::format("{} relations with the implicit ones, more than the solver's {}", e.a,
                         kMaxSolverConstraints);
    case K::point_out_of_solver_range:
      return fmt::format("{} lies beyond ±{} mm, which relations cannot reach", e.text,
                         limit_mm(kMaxCoordinate));
    case K::relation_not_holding:
      return fmt::format("{} does not hold for the stored positions: they are off by {} mm",
                         e.text, ui::format_mm(static_cast<std::int64_t>(std::min(e.a, kMaxMiss))));
    case K::bad_curve_number:
      return fmt::format(
          "curve number {} is zero, repeated, out of creation order, above the counter or an "
          "entity's number",
          e.a);
    // The text field supplies the noun, so arcs and slots share this clause and the next one.
    case K::curve_end_not_point:
      return fmt::format("{} {} refers to {}, which is not a point", e.text, e.a, e.b);
    case K::curve_of_one_point:
      return fmt::format("{} {} uses the same point twice", e.text, e.a);
    // The lower bounds of width and radius are written into the text, while the upper ones come
    // from kMaxDiameter, halved for a radius. A change to a lower bound must be repeated here.
    case K::bad_slot_width:
      return fmt::format("slot {} has a width below 0.02 mm or above {} mm", e.a,
                         limit_mm(static_cast<std::int64_t>(kMaxDiameter)));
    case K::slot_not_level:
      return fmt::format("slot {} runs neither horizontally nor vertically", e.a);
    case K::bad_tangent:
      return fmt::format("tangent {} does not join a line and an arc at one end they share", e.a);
    case K::bad_concentric:
      return fmt::format("concentric {} does not join two different arcs or circles", e.a);
    case K::bad_radius:
      return fmt::format("radius {} names no arc or lies outside 0.01 mm to {} mm", e.a,
                         limit_mm(static_cast<std::int64_t>(kMaxDiameter / 2)));
    // The refusal arrives as a sentence but is placed in brackets inside a clause, so one final
    // full stop is cut off. Trimming a view leaves the error's own text as it was.
    case K::curves_not_solving: {
      std::string_view sentence = e.text;
      if (sentence.ends_with('.')) sentence.remove_suffix(1);
      return fmt::format("its arcs and slots do not solve ({})", sentence);
    }
  }
  return {};
}

// The remaining fields keep their defaults, which read as a point and the X axis. A caller
// building wrong_kind or level_points therefore has to set expected, or axis and the two names,
// afterwards.
SketchError sketch_error(SketchErrorKind kind, std::uint64_t number) {
  SketchError e;
  e.kind = kind;
  e.number = number;
  return e;
}

std::string sketch_error_text(const SketchError& e) {
  using K = SketchErrorKind;
  switch (e.kind) {
    case K::missing_entity:
      return fmt::format("Entity {} no longer exists.", e.number);
    case K::not_a_point:
      return fmt::format("Entity {} is not a point.", e.number);
    // The entity is named by the kind that was expected, since the error does not carry its actual
    // kind.
    case K::wrong_kind:
      return fmt::format("{} is not a {}.", entity_name(e.expected, e.number), entity_kind_name(e.expected));
    case K::degenerate_line:
      return "A line needs two different end points.";
    case K::coordinate_range:
      return fmt::format("Out of range: coordinates are limited to ±{} mm.",
                         limit_mm(kMaxCoordinate));
    case K::diameter_range:
      return fmt::format("A circle's diameter must be from {} mm to {} mm.",
                         limit_mm(static_cast<std::int64_t>(kMinDiameter)),
                         limit_mm(static_cast<std::int64_t>(kMaxDiameter)));
    case K::sketch_full:
      return fmt::format("The sketch is full: at most {} entities. Delete something first.",
                         kMaxEntities);
    case K::numbers_exhausted:
      return "This part has used every entity number; nothing was added.";
    case K::nothing_selected:
      return "Nothing is selected to delete.";
    case K::unknown_point:
      return fmt::format(
          "{} is not a point of this sketch: relations bind points, circle centres, rectangle "
          "corners and the origin.",
          e.first);
    case K::same_points:
      return "A relation needs two different points.";
    // Points level on Y share their Y coordinate, so the relation that keeps them so is
    // Horizontal: (0, 5) and (30, 5) are an example. Level on X means Vertical in the same way.
    case K::level_points:
      return fmt::format("{} and {} are level on {}: a distance needs them apart. Use {} to keep "
                         "them level.",
                         e.first, e.second, axis_letter(e.axis),
                         e.axis == Axis::x ? "Vertical" : "Horizontal");
    case K::unknown_relation:
      return fmt::format("{} is not a relation of this sketch.", relation_name(e.number));
    case K::too_many_relations:
      return fmt::format("The sketch already has {} relations, the solver's limit. Delete one "
                         "first.",
                         kMaxRelations);
    case K::refused:
      return solver_refusal_text(e.refusal);
    case K::inconsistent:
      return fmt::format("Refused, nothing changed: the sketch is not consistent: {}.",
                         stored_sketch_error_text(e.stored));
    // The first field is already a whole sentence, so no full stop is added.
    case K::turned_section:
      return "Refused, nothing changed: " + e.first;
  }
  return {};
}

}  // namespace hv::sketch
