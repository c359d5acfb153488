/*
 * Holds the editing rules of an open sketch: commands, undo and redo, selection, tools and the
 * text of the entry fields. An edit is worked out on a separate sketch first and replaces the
 * working one only after every check has passed; a refusal leaves the sketch as it was and puts
 * the reason in the notice. An accepted change pushes the old sketch onto the undo stack, extends
 * the outline trail, clears redo and then calls refresh. Refresh recomputes the derived state and
 * drops references to things that are gone. The redo sketches and redo trails must stay the same
 * length, since redo takes one from each.
 */
#include "workbench/sketch/sketch_editor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/outline.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

PointMap point_map_of(const PartSketch& sketch) {
  return build_point_map(sketch.entities, sketch.relations);
}

// The names of the points found in both maps at different positions, in map order.
std::vector<std::string> moved_between(const PartSketch& before, const PartSketch& after) {
  const PointMap old_points = point_map_of(before);
  const PointMap new_points = point_map_of(after);
  std::vector<std::string> moved;
  // Points found on only one side are skipped, so adding or deleting an entity does not count as
  // moving its points.
  for (const auto& [ref, at] : new_points) {
    const auto old = old_points.find(ref);
    if (old != old_points.end() && old->second != at) {
      moved.push_back(point_ref_name(ref));
    }
  }
  return moved;
}

bool entity_exists(const PartSketch& sketch, EntityId id) {
  return find_entity(sketch, id) != nullptr;
}

bool selection_exists(const PartSketch& sketch, const EntitySelection& selection) {
  // The centerline is stored apart from the entity list, so find_entity cannot be relied on for
  // it; its number must match as well.
  if (selection.kind == EntityKind::centerline) {
    return sketch.centerline && sketch.centerline->id == selection.id;
  }
  return entity_exists(sketch, selection.id);
}

// The profile the editor shows: the loops of lines, rectangles and circles; for a sketch with
// arcs or slots, whether its drawing closes (its loops are measured on the rebuild).
SketchProfile editor_profile(const PartSketch& sketch) {
  // This comes before the test for curves, so a sketch with both a centerline and arcs is judged
  // as a half-section.
  if (sketch.centerline) {
    // With a centerline the sketch is a half-section to turn: its problems are the section's.
    SketchProfile profile;
    if (auto section = check_turned_section(sketch); !section) {
      profile.problems.push_back(turned_sketch_problem(section.error()));
    }
    return profile;
  }
  if (!has_curves(sketch)) return sketch_profile(sketch, std::nullopt);
  SketchProfile profile;
  // The solved sketch is used only to see whether the drawing closes; the working sketch is not
  // altered. If the drawing closes, the profile is returned without problems.
  const auto solved = solve_arc_sketch(sketch, 0, std::nullopt, nullptr);
  if (!solved) {
    profile.problems.push_back(
        {LoopProblem::nothing_closed, {}, {}, sketch_error_text(solved.error()), 0});
  } else if (!solved->drawing.open_chains.empty() || !solved->drawing.branch_points.empty() ||
             !solved->drawing.closed) {
    profile.problems.push_back({LoopProblem::open_chain, {}, {},
                                "An outline of lines and arcs is not closed yet: join every end "
                                "to another.",
                                0});
  }
  return profile;
}

// Re-derives what depends on the working sketch and drops what names things it no longer has.
void refresh(SketchEditor& editor) {
  const PartSketch& sketch = editor.sketch;
  editor.profile = editor_profile(sketch);
  editor.relation_status = sketch_relation_status(sketch);
  if (editor.selection && !selection_exists(sketch, *editor.selection)) {
    editor.selection.reset();
  }
  // Relations live in two lists, and the selected number may belong to either, so it is dropped
  // only when both lack it.
  if (editor.selected_relation && find_relation(sketch, *editor.selected_relation) == nullptr &&
      !std::ranges::any_of(sketch.curve_relations, [&](const CurveRelation& r) {
        return r.id == *editor.selected_relation;
      })) {
    editor.selected_relation.reset();
  }
  load_distance_value(editor);
  std::erase_if(editor.picked_points,
                [&](const PointRef& ref) { return !point_exists(sketch, ref); });
  // A dimension needs both of its points, so losing either one cancels it.
  if (editor.pending_dimension && (!point_exists(sketch, editor.pending_dimension->first) ||
                                   !point_exists(sketch, editor.pending_dimension->second))) {
    editor.pending_dimension.reset();
  }
  if (const auto* from = std::get_if<pending::LineFromPoint>(&editor.pending)) {
    if (!point_exists(sketch, PointRef::point(from->point))) {
      editor.pending = pending::Idle{};
    }
  }
  // A tangent start depends on the point and also on the line that gives the direction.
  if (const auto* from = std::get_if<pending::TangentStart>(&editor.pending)) {
    if (!point_exists(sketch, PointRef::point(from->point)) ||
        find_entity(sketch, from->line) == nullptr) {
      editor.pending = pending::Idle{};
    }
  }
  sync_entry_fields(editor);
}

// The newest snapshot of `from` becomes the working sketch; the working sketch goes onto `to`.
bool step_history(SketchEditor& editor, std::vector<PartSketch>& from,
                  std::vector<PartSketch>& to, bool undo) {
  if (from.empty()) {
    return false;
  }
  // Undo saves the whole current trail before shortening it, and redo puts that saved trail back
  // instead of rebuilding it. Calling back() is valid because each undo pushes one trail and one
  // sketch, and an edit clears both lists.
  if (undo) {
    editor.redo_trails.push_back(editor.trail);
    editor.trail = editor.trail.without_latest();
  } else {
    editor.trail = std::move(editor.redo_trails.back());
    editor.redo_trails.pop_back();
  }
  PartSketch next = std::move(from.back());
  from.pop_back();
  // Compared while editor.sketch still holds the old state; the next line moves it away.
  editor.moved_points = moved_between(editor.sketch, next);
  to.push_back(std::move(editor.sketch));
  editor.sketch = std::move(next);
  // A half-finished input belongs to the state being left, so it is dropped even if its points
  // survive.
  editor.pending = pending::Idle{};
  refresh(editor);
  return true;
}

std::size_t count_rectangles(const PartSketch& sketch) {
  return static_cast<std::size_t>(std::ranges::count_if(
      sketch.entities, [](const Entity& e) { return e.kind() == EntityKind::rectangle; }));
}

template <typename Shape>
const Shape* shape_of(const PartSketch& sketch, EntityId id) {
  // Null covers both a number that is not in the sketch and an entity of another shape.
  const Entity* entity = find_entity(sketch, id);
  return entity != nullptr ? std::get_if<Shape>(&entity->shape) : nullptr;
}

std::string coordinate_text(std::int64_t nm) { return ui::format_nm_exact(nm); }

// True for the forms whose fields do not come from an existing entity. no_form counts too, which
// makes its fields blank and never reported as edited.
bool is_new_entity_form(EntryForm form) {
  return form == EntryForm::next_point || form == EntryForm::new_rectangle ||
         form == EntryForm::new_circle || form == EntryForm::no_form ||
         form == EntryForm::arc_point || form == EntryForm::new_slot ||
         form == EntryForm::fillet || form == EntryForm::chamfer;
}

bool shows_selected_entity(EntryForm form) {
  return form == EntryForm::selected_point || form == EntryForm::selected_rectangle ||
         form == EntryForm::selected_circle;
}

// Clears everything half entered, but keeps the selection and the tool.
void drop_pending_input(SketchEditor& editor) {
  editor.pending = pending::Idle{};
  editor.dimension_box.reset();
  editor.picked_points.clear();
  editor.pending_dimension.reset();
}

}  // namespace

SketchEditor open_sketch_editor(PartSketch sketch, std::uint64_t entity_number_floor,
                                SketchTool tool) {
  SketchEditor editor;
  // The profile and the opened copy are both taken before the sketch is moved into the editor.
  editor.profile = editor_profile(sketch);
  editor.opened_sketch = sketch;
  editor.opened_with_entities = !sketch.entities.empty();
  editor.sketch = std::move(sketch);
  editor.entity_number_floor = entity_number_floor;
  editor.tool = tool;
  // The same sketch is added twice, once as the opened state and once as the working one. Later
  // each edit adds one entry and each undo takes one off.
  editor.trail = OutlineTrail().with(editor.opened_sketch).with(editor.sketch);
  editor.relation_status = sketch_relation_status(editor.sketch);
  sync_entry_fields(editor);
  return editor;
}

SketchEditor with_history_sketches(SketchEditor editor, std::vector<PartSketch> sketches) {
  // These pointers are still used after the vector is moved into the editor. That works because
  // moving the vector hands over its buffer, so the elements keep their addresses. Copying the
  // vector instead would leave the pointers aimed at the old elements.
  std::vector<const PartSketch*> history;
  history.reserve(sketches.size());
  for (const PartSketch& h : sketches) {
    history.push_back(&h);
  }
  editor.history_sketches = std::move(sketches);
  return with_part_trail(std::move(editor), outline_trail(history));
}

SketchEditor with_part_trail(SketchEditor editor, const OutlineTrail& part_trail) {
  // The trail is rebuilt from the part's history, the opened sketch and the working sketch only.
  // Edits made in between are not put back, so this belongs before the first edit.
  editor.trail = part_trail.with(editor.opened_sketch).with(editor.sketch);
  return editor;
}

std::string undo_bound_text() {
  return fmt::format("Nothing more to undo: only the last {} edits are kept.", kMaxUndoSteps);
}

// No value means there is nothing to refuse, which includes a sketch without a centerline. The
// sentence travels in the error's first field.
std::optional<SketchError> turned_refusal(const PartSketch& sketch) {
  if (!sketch.centerline) return std::nullopt;
  auto problem = turned_drawing_problem(sketch);
  if (!problem) return std::nullopt;
  SketchError error = sketch_error(SketchErrorKind::turned_section);
  error.first = std::move(problem->message);
  return error;
}

// Returns the label of the edit, or the error whose text is also left in the notice. The command
// passes through up to three gates: the command itself, the turned section rules, and then either
// the arc solver or the outline trail.
std::expected<std::string, SketchError> apply_sketch_command(SketchEditor& editor,
                                                             const SketchCommand& command) {
  auto applied = apply_command_to_sketch(editor.sketch, command, editor.entity_number_floor);
  if (!applied) {
    editor.notice = sketch_error_text(applied.error());
    return std::unexpected(std::move(applied.error()));
  }
  if (auto refusal = turned_refusal(applied->sketch)) {
    editor.notice = sketch_error_text(*refusal);
    return std::unexpected(std::move(*refusal));
  }
  if (has_curves(applied->sketch)) {
    // With arcs or slots the sketch is one drawing: the command's outcome is solved as such,
    // which also refuses taking away a point an arc or a slot uses.
    auto solved = solve_arc_sketch(applied->sketch, 0, std::nullopt, nullptr);
    if (!solved) {
      editor.notice = sketch_error_text(solved.error());
      return std::unexpected(std::move(solved.error()));
    }
    std::string label = std::move(applied->label);
    // The solver's result is stored, not the command's raw outcome. The trail is not asked to
    // resolve it on this path, and apply_sketch_change checks the turned section again because
    // solving may have changed the sketch.
    return apply_sketch_change(editor, std::move(solved->sketch), std::move(label));
  }
  // The verdict has three outcomes: a refusal, acceptance, or acceptance with a sentence for the
  // user, which becomes the notice below.
  const OutlineVerdict verdict = editor.trail.resolve(applied->sketch, false);
  if (!verdict) {
    SketchError error = sketch_error(SketchErrorKind::refused);
    error.refusal = verdict.error();
    editor.notice = sketch_error_text(error);
    return std::unexpected(std::move(error));
  }
  // The moved points and the equality test both need the old sketch, so they come before it is
  // moved onto the undo stack.
  std::vector<std::string> moved = moved_between(editor.sketch, applied->sketch);
  const bool unchanged = applied->sketch == editor.sketch;
  // Only a move gets this special notice; another command that changes nothing just clears the
  // notice.
  const bool nothing_moved = unchanged && std::holds_alternative<commands::Move>(command);
  // A command without effect adds no undo step and keeps the redo stack.
  if (!unchanged) {
    // The floor only rises, and undo leaves it alone. If an edit reaches number 8 and is undone,
    // the next command is still given a floor of 8.
    editor.entity_number_floor = std::max(editor.entity_number_floor, applied->sketch.last_id);
    editor.undo.push_back(std::move(editor.sketch));
    if (editor.undo.size() > kMaxUndoSteps) {
      // The outline trail keeps what the guard needs of the dropped snapshot.
      editor.undo.erase(editor.undo.begin());
      editor.undo_dropped = true;
    }
    editor.sketch = std::move(applied->sketch);
    editor.trail = editor.trail.with(editor.sketch);
    // Redo sketches and their trails are cleared together; clearing one alone would break the
    // pairing that step_history relies on.
    editor.redo.clear();
    editor.redo_trails.clear();
    refresh(editor);
  }
  // Set even when nothing changed, so the list from an earlier edit does not linger.
  editor.moved_points = std::move(moved);
  if (*verdict) {
    editor.notice = **verdict;
  } else if (nothing_moved) {
    editor.notice = "Nothing moved: its relations hold that point where it is.";
  } else {
    editor.notice.reset();
  }
  return std::move(applied->label);
}

// Takes the changed sketch or its error directly, so callers can pass on a result without checking
// it. Unlike apply_sketch_command, it does not put the sketch to the outline trail for a verdict,
// only adds it once accepted.
std::expected<std::string, SketchError> apply_sketch_change(
    SketchEditor& editor, std::expected<PartSketch, SketchError> changed, std::string label) {
  if (!changed) {
    editor.notice = sketch_error_text(changed.error());
    return std::unexpected(std::move(changed.error()));
  }
  if (auto refusal = turned_refusal(*changed)) {
    editor.notice = sketch_error_text(*refusal);
    return std::unexpected(std::move(*refusal));
  }
  std::vector<std::string> moved = moved_between(editor.sketch, *changed);
  if (*changed != editor.sketch) {
    editor.entity_number_floor = std::max(editor.entity_number_floor, changed->last_id);
    editor.undo.push_back(std::move(editor.sketch));
    // One snapshot is pushed at a time, so removing the oldest one is enough to get back to the
    // limit.
    if (editor.undo.size() > kMaxUndoSteps) {
      editor.undo.erase(editor.undo.begin());
      editor.undo_dropped = true;
    }
    editor.sketch = std::move(*changed);
    editor.trail = editor.trail.with(editor.sketch);
    editor.redo.clear();
    editor.redo_trails.clear();
    refresh(editor);
  }
  editor.moved_points = std::move(moved);
  editor.notice.reset();
  return label;
}

bool undo_sketch_edit(SketchEditor& editor) {
  return step_history(editor, editor.undo, editor.redo, true);
}

bool redo_sketch_edit(SketchEditor& editor) {
  return step_history(editor, editor.redo, editor.undo, false);
}

// Gives a value only when there is exactly one rectangle: none leaves it empty, and a second one
// ends the search at once. Other entities are ignored.
std::optional<OnlyRectangle> only_rectangle(const PartSketch& sketch) {
  std::optional<OnlyRectangle> found;
  for (const Entity& e : sketch.entities) {
    if (const auto* r = std::get_if<Rectangle>(&e.shape)) {
      if (found) {
        return std::nullopt;
      }
      found = OnlyRectangle{r->corner, e.id, r->width, r->height};
    }
  }
  return found;
}

// Decides which fields are shown from the tool, the selection and the number of rectangles. It is
// worked out afresh on each call, and the field functions below depend on it.
ShownForm entry_form(const SketchEditor& editor) {
  const auto only_rectangle_form = [&] {
    const auto only = only_rectangle(editor.sketch);
    // Entity 0 stands for no rectangle yet, so the form appears with empty fields.
    return ShownForm{EntryForm::rectangle, only ? only->id : 0};
  };
  switch (editor.tool) {
    case SketchTool::select:
      if (editor.selection) {
        switch (editor.selection->kind) {
          case EntityKind::point:
            return {EntryForm::selected_point, editor.selection->id};
          case EntityKind::line:
          case EntityKind::centerline:
            return {EntryForm::no_form, 0};
          case EntityKind::rectangle:
            return {EntryForm::selected_rectangle, editor.selection->id};
          case EntityKind::circle:
            return {EntryForm::selected_circle, editor.selection->id};
        }
      }
      // With nothing selected, the rectangle form is shown for an empty sketch or a single
      // rectangle. A sketch holding only circles shows no form here.
      if (editor.sketch.entities.empty() || count_rectangles(editor.sketch) == 1) {
        return only_rectangle_form();
      }
      return {EntryForm::no_form, 0};
    case SketchTool::line:
    case SketchTool::centerline:
      return {EntryForm::next_point, 0};
    case SketchTool::rectangle:
      return {EntryForm::new_rectangle, 0};
    case SketchTool::circle:
      return {EntryForm::new_circle, 0};
    case SketchTool::smart_dimension:
      // With two or more rectangles it is unclear which one the sides belong to. With none the
      // form still appears, even if other entities exist, unlike with the select tool.
      if (count_rectangles(editor.sketch) >= 2) {
        return {EntryForm::no_form, 0};
      }
      return only_rectangle_form();
    case SketchTool::horizontal:
    case SketchTool::vertical:
    case SketchTool::fix:
      return {EntryForm::no_form, 0};
    case SketchTool::centerpoint_arc:
    case SketchTool::three_point_arc:
    case SketchTool::tangent_arc:
      return {EntryForm::arc_point, 0};
    case SketchTool::straight_slot:
      return {EntryForm::new_slot, 0};
    case SketchTool::sketch_fillet:
      return {EntryForm::fillet, 0};
    case SketchTool::chamfer:
      return {EntryForm::chamfer, 0};
  }
  return {EntryForm::no_form, 0};
}

// The text a field would show if taken straight from the sketch. No value means that the form has
// no such field or that its entity is missing.
std::optional<std::string> field_value_text(const SketchEditor& editor, std::size_t field) {
  const ShownForm shown = entry_form(editor);
  const PartSketch& sketch = editor.sketch;
  switch (shown.form) {
    case EntryForm::selected_point: {
      const auto* p = shape_of<Point>(sketch, shown.entity);
      if (p == nullptr) return std::nullopt;
      if (field == kFieldX) return coordinate_text(p->at.x);
      if (field == kFieldY) return coordinate_text(p->at.y);
      return std::nullopt;
    }
    case EntryForm::selected_rectangle:
    case EntryForm::rectangle: {
      const auto* r = shape_of<Rectangle>(sketch, shown.entity);
      if (r == nullptr) return std::nullopt;
      // The plain rectangle form has no position fields, so X and Y fall through to no value
      // there.
      if (shown.form == EntryForm::selected_rectangle) {
        if (field == kFieldX) return coordinate_text(r->corner.x);
        if (field == kFieldY) return coordinate_text(r->corner.y);
      }
      if (field == kFieldWidth) return ui::length_mm_text(r->width.nm);
      if (field == kFieldHeight) return ui::length_mm_text(r->height.nm);
      return std::nullopt;
    }
    case EntryForm::selected_circle: {
      const auto* c = shape_of<Circle>(sketch, shown.entity);
      if (c == nullptr) return std::nullopt;
      if (field == kFieldX) return coordinate_text(c->center.x);
      if (field == kFieldY) return coordinate_text(c->center.y);
      if (field == kFieldDiameter) {
        // Stored diameters are at most 2e12 nm; the clamp only keeps the conversion defined.
        return coordinate_text(static_cast<std::int64_t>(
            std::min<std::uint64_t>(c->diameter, std::numeric_limits<std::int64_t>::max())));
      }
      return std::nullopt;
    }
    case EntryForm::next_point:
    case EntryForm::new_rectangle:
    case EntryForm::new_circle:
    case EntryForm::no_form:
    case EntryForm::arc_point:
    case EntryForm::new_slot:
    case EntryForm::fillet:
    case EntryForm::chamfer:
      return std::nullopt;
  }
  return std::nullopt;
}

// Brings the field texts in line with the current form. It has to run after any change of tool,
// selection or sketch, because last_entry_form is how the next call recognises a change.
void sync_entry_fields(SketchEditor& editor) {
  const ShownForm shown = entry_form(editor);
  // For a selected entity the number must match too: going from one circle to another keeps the
  // form but must load new values. The plain rectangle form is compared by form alone.
  const bool unchanged =
      shown.form == editor.last_entry_form.form &&
      (!shows_selected_entity(shown.form) || shown.entity == editor.last_entry_form.entity);
  editor.last_entry_form = shown;
  if (is_new_entity_form(shown.form)) {
    // Text typed for a new entity survives until the form changes, for example while a circle is
    // being placed and the sketch is refreshed.
    if (!unchanged) {
      editor.fields.fill(FieldText{});
    }
    return;
  }
  for (std::size_t i = 0; i < kEntryFieldCount; ++i) {
    FieldText& field = editor.fields[i];
    // A refused entry stays on show beside its error while the form is the same. Text without an
    // error is replaced by the sketch's value.
    if (unchanged && field.error) {
      continue;
    }
    field.text = field_value_text(editor, i).value_or("");
    field.error.reset();
  }
}

bool entry_field_edited(const SketchEditor& editor, std::size_t field) {
  // The range test comes first because the field index is used on the array below.
  if (field >= kEntryFieldCount || is_new_entity_form(entry_form(editor).form)) {
    return false;
  }
  // White space around the text does not count as an edit, and a field without a stored value
  // counts as edited once it holds other text.
  return ui::trim_white_space(editor.fields[field].text) !=
         field_value_text(editor, field).value_or("");
}

void set_sketch_tool(SketchEditor& editor, SketchTool tool) {
  // Choosing the current tool again keeps any input in progress and only syncs the fields.
  if (tool != editor.tool) {
    drop_pending_input(editor);
    // The select tool keeps the selection and the current panel; the other tools clear the
    // selection first.
    if (tool == SketchTool::select) {
      editor.tool = tool;
      sync_entry_fields(editor);
      return;
    }
    editor.selection.reset();
    editor.tool = tool;
    // Drawing tools close the relations view and relation tools open it, while smart_dimension
    // leaves it as the user had it.
    switch (tool) {
      case SketchTool::line:
      case SketchTool::rectangle:
      case SketchTool::circle:
      case SketchTool::centerpoint_arc:
      case SketchTool::three_point_arc:
      case SketchTool::tangent_arc:
      case SketchTool::sketch_fillet:
      case SketchTool::straight_slot:
      case SketchTool::centerline:
      case SketchTool::chamfer:
        editor.relations_view = false;
        break;
      case SketchTool::horizontal:
      case SketchTool::vertical:
      case SketchTool::fix:
        editor.relations_view = true;
        break;
      case SketchTool::select:
      case SketchTool::smart_dimension:
        break;
    }
  }
  sync_entry_fields(editor);
}

// The result tells the caller whether there was anything to cancel. Picked points and a pending
// dimension are left alone.
bool cancel_pending_input(SketchEditor& editor) {
  const bool was_pending = !std::holds_alternative<pending::Idle>(editor.pending);
  editor.pending = pending::Idle{};
  return was_pending;
}

void select_sketch_entity(SketchEditor& editor, std::optional<EntitySelection> selection) {
  editor.selection = selection;
  // Choosing an entity, or clearing the choice, also gives up the selected relation.
  // select_relation does not do the reverse.
  editor.selected_relation.reset();
  editor.dimension_box.reset();
  sync_entry_fields(editor);
}

void select_relation(SketchEditor& editor, std::optional<EntityId> relation) {
  editor.selected_relation = relation;
  editor.dimension_box.reset();
  // The error must go before load_distance_value runs, because that function leaves a field with
  // an error untouched and would keep the previous relation's text.
  editor.distance_value.error.reset();
  if (relation) {
    editor.relations_view = true;
    editor.add_relation_open = false;
    editor.scroll_to_relation = true;
  }
  load_distance_value(editor);
}

// Walks the relation list in a circle. When nothing is selected, or the selected number belongs to
// a curve relation, either direction starts at the first relation.
void step_relation_selection(SketchEditor& editor, bool forward) {
  const std::vector<SketchRelation>& relations = editor.sketch.relations;
  if (relations.empty()) {
    return;
  }
  const auto at = editor.selected_relation
                      ? std::ranges::find(relations, *editor.selected_relation, &SketchRelation::id)
                      : relations.end();
  std::size_t chosen = 0;
  if (at != relations.end()) {
    const auto i = static_cast<std::size_t>(at - relations.begin());
    // Adding the size before subtracting 1 keeps the unsigned index from going below zero: with 3
    // relations, stepping back from 0 gives (0 + 3 - 1) % 3 = 2.
    chosen = forward ? (i + 1) % relations.size() : (i + relations.size() - 1) % relations.size();
  }
  // The entity selection is cleared here because select_relation leaves it, and the fields are
  // synced to show that.
  editor.selection.reset();
  editor.selected_relation.reset();
  editor.dimension_box.reset();
  sync_entry_fields(editor);
  select_relation(editor, relations[chosen].id);
}

namespace {

// The working sketch without its centerline as one change, or the refusal as a turned_section
// error.
std::expected<PartSketch, SketchError> centerline_deletion(const SketchEditor& editor) {
  auto deleted = delete_centerline(editor.sketch, editor.revolve_axis);
  if (deleted) return std::move(*deleted);
  SketchError error = sketch_error(SketchErrorKind::turned_section);
  error.first = std::move(deleted.error().message);
  return std::unexpected(std::move(error));
}

}  // namespace

// Tries the deletion and throws the result away, so the reason can be shown beforehand without
// touching the editor or its notice. No value means either that no centerline is selected or that
// it can be deleted.
std::optional<std::string> centerline_delete_refusal(const SketchEditor& editor) {
  if (!editor.selection || editor.selection->kind != EntityKind::centerline) return std::nullopt;
  auto deleted = delete_centerline(editor.sketch, editor.revolve_axis);
  if (deleted) return std::nullopt;
  return std::move(deleted.error().message);
}

std::expected<std::string, SketchError> delete_selected_entity(SketchEditor& editor) {
  if (!editor.selection) {
    SketchError error = sketch_error(SketchErrorKind::nothing_selected);
    editor.notice = sketch_error_text(error);
    return std::unexpected(std::move(error));
  }
  auto label =
      editor.selection->kind == EntityKind::centerline
          ? apply_sketch_change(editor, centerline_deletion(editor),
                                "Delete " + centerline_name(editor.selection->id))
          : apply_sketch_command(editor, commands::DeleteEntities{{editor.selection->id}});
  // After a refusal the selection stays, so the user still sees what the notice is about.
  if (label) {
    editor.selection.reset();
    sync_entry_fields(editor);
  }
  return label;
}

// No value means that the deletion was refused; the reason is then found only in the notice.
std::optional<std::string> delete_relation(SketchEditor& editor, EntityId relation) {
  // Curve relations are kept in their own list and deleted by their own function, so the list
  // holding the number decides the route.
  const bool curve = std::ranges::any_of(editor.sketch.curve_relations, [&](const CurveRelation& r) {
    return r.id == relation;
  });
  auto label = curve ? apply_sketch_change(editor, delete_curve_item(editor.sketch, relation),
                                           fmt::format("Delete D{}", relation))
                     : apply_sketch_command(editor, commands::RemoveRelation{relation});
  if (!label) {
    return std::nullopt;
  }
  // Whichever relation was selected is let go, even if another one was deleted, and the distance
  // field is then emptied.
  editor.selected_relation.reset();
  load_distance_value(editor);
  return std::move(*label);
}

std::optional<std::string> set_distance_value(SketchEditor& editor, EntityId relation,
                                              Length value) {
  auto label = apply_sketch_command(editor, commands::SetDistance{relation, value});
  if (!label) {
    return std::nullopt;
  }
  return std::move(*label);
}

std::expected<std::string, SketchError> set_rectangle_side(SketchEditor& editor, EntityId rectangle,
                                                           RectangleSide side, Length value) {
  const auto* r = shape_of<Rectangle>(editor.sketch, rectangle);
  if (r == nullptr) {
    SketchError error = sketch_error(SketchErrorKind::missing_entity, rectangle);
    editor.notice = sketch_error_text(error);
    return std::unexpected(std::move(error));
  }
  // The command replaces the corner and both sides at once, so it starts from the present values
  // and only the chosen side is overwritten. Setting the width of a 30 by 40 rectangle to 50 sends
  // 50 by 40 at the same corner.
  commands::ResizeRectangle resize{rectangle, r->corner, r->width, r->height};
  (side == RectangleSide::width ? resize.width : resize.height) = value;
  return apply_sketch_command(editor, resize);
}

// Fills the distance field from the selected relation. Without a selection both text and error are
// cleared; a field with an error is kept, so that refused input survives a refresh.
void load_distance_value(SketchEditor& editor) {
  FieldText& value = editor.distance_value;
  if (!editor.selected_relation) {
    value = FieldText{};
    return;
  }
  if (value.error) {
    return;
  }
  const SketchRelation* relation = find_relation(editor.sketch, *editor.selected_relation);
  const auto* distance = relation != nullptr ? std::get_if<Distance>(&relation->kind) : nullptr;
  // Reached for relations that are not distances and for curve relations, which find_relation does
  // not look up in the curve list.
  if (distance == nullptr) {
    value.text.clear();
    return;
  }
  // The sign gives only the direction, so the size is shown: -10 appears as the text for 10 nm.
  // The lowest 64-bit value has no positive counterpart and abs would overflow, so the largest
  // value is used in its place.
  const std::int64_t offset = distance->offset_nm;
  value.text = ui::format_nm_exact(offset == std::numeric_limits<std::int64_t>::min()
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : std::abs(offset));
}

}  // namespace hv::sketch
