/*
 * Turns an edit of a part document into either a refusal that leaves the document untouched, or
 * new content with a label, a higher revision and one more undo step. A candidate content is built
 * first, then completed and checked against the part's centerline and revolve, its features and
 * the outlines in its history; the document is written after the last check has passed. Undo and
 * redo swap contents between two stacks and must keep the outline trail and its redo copies in
 * step with them. The rest words labels and errors, reads sizes back and builds the bracket
 * sketches used as ready-made content.
 */
#include "workbench/sketch/part_edits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/demo_commands.hpp"
#include "workbench/sketch/kind_counts.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/outline.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/stored.hpp"

namespace hv::sketch {
namespace {

// Lengths are kept in nanometres, so this is one millimetre. It is signed because the bracket
// below uses negative coordinates and distances, such as -13 * kMm.
constexpr std::int64_t kMm = 1'000'000;

// This helper and the next two each set the kind together with the one detail field that
// part_edit_error_text reads for that kind; a kind set without its field would show the text of an
// empty detail.
PartEditError refused(SketchError error) {
  PartEditError e;
  e.kind = PartEditErrorKind::sketch_refused;
  e.sketch = std::move(error);
  return e;
}

PartEditError features_refused(FeatureError error) {
  PartEditError e;
  e.kind = PartEditErrorKind::features_refused;
  e.feature = std::move(error);
  return e;
}

PartEditError turned_refused(TurnedError problem) {
  PartEditError e;
  e.kind = PartEditErrorKind::turned_refused;
  e.turned = std::move(problem);
  return e;
}

// For kinds that carry no detail. set_part_dimension_text also starts from it and then fills in
// the length error and the dimension itself.
PartEditError plain(PartEditErrorKind kind) {
  PartEditError e;
  e.kind = kind;
  return e;
}

std::string mm(Length v) { return ui::length_mm_text(v.nm); }

// The new content and its label, before the outline check.
struct Proposed {
  // Not final yet: keep_turned may still put the centerline and the revolve back, and
  // edit_part_sketch overwrites the features for every edit except EditFeatures. A branch of
  // propose may therefore leave those parts empty.
  Content content;
  // Ends up both as the undo step's label and in the AcceptedEdit handed to the caller.
  std::string label;
};

// Runs one sketch command on the document's sketch without changing the document. An empty label
// means the command's own label is used. Only the sketch and the extrusion are filled in, so a
// turned part gets its revolve back later, in keep_turned.
std::expected<Proposed, PartEditError> command_result(const PartDocument& document,
                                                      const SketchCommand& command,
                                                      std::string label) {
  auto applied =
      apply_command_to_sketch(document.content.sketch, command, document.entity_number_floor);
  if (!applied) {
    return std::unexpected(refused(std::move(applied.error())));
  }
  return Proposed{{std::move(applied->sketch), document.content.extrusion},
                  label.empty() ? std::move(applied->label) : std::move(label)};
}

// Looks at the single entity and its corner, not at relations or numbering; as_simple_rectangle
// compares the whole sketch when those matter too.
bool one_rectangle_at_origin(const PartSketch& sketch) {
  if (sketch.entities.size() != 1) {
    return false;
  }
  const auto* r = std::get_if<Rectangle>(&sketch.entities.front().shape);
  return r != nullptr && r->corner == Position{0, 0};
}

std::string radius_text(std::uint64_t nm) { return ui::length_mm_text(nm); }

// The solved sketch of a curve edit and its history label.
std::expected<Proposed, PartEditError> propose_curves(const PartDocument& document,
                                                      const CurveEdit& edit) {
  const PartSketch& s = document.content.sketch;
  // Joins an edited sketch and a label into a proposal. On a refusal the label is dropped, which
  // is why the branches below may build it before they know whether the edit succeeded.
  const auto take = [&](std::expected<PartSketch, SketchError> edited,
                        std::string label) -> std::expected<Proposed, PartEditError> {
    if (!edited) return std::unexpected(refused(std::move(edited.error())));
    return Proposed{{std::move(*edited), document.content.extrusion}, std::move(label)};
  };
  // Finds the curve just added by its highest number rather than by its place in the list. A
  // refused edit gives an empty name, which does no harm since the label is then discarded.
  const auto added_name = [&](const std::expected<PartSketch, SketchError>& edited) {
    if (!edited || edited->curves.empty()) return std::string();
    const auto newest = std::ranges::max_element(edited->curves, {}, &CurveEntity::id);
    return curve_name(*newest);
  };
  return std::visit(
      [&](const auto& e) -> std::expected<Proposed, PartEditError> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, curve_edit::AddArc>) {
          auto edited = add_arc(s, e.center, e.start, e.end);
          std::string label = "Add arc " + added_name(edited);
          return take(std::move(edited), std::move(label));
        } else if constexpr (std::is_same_v<T, curve_edit::AddSlot>) {
          auto edited = add_slot(s, e.end0, e.end1, e.width_nm);
          std::string label = fmt::format("Add slot {} {} mm wide", added_name(edited),
                                          radius_text(e.width_nm));
          return take(std::move(edited), std::move(label));
        } else if constexpr (std::is_same_v<T, curve_edit::AddRelation>) {
          auto edited = add_curve_relation(s, e.kind);
          std::string label = "Add relation";
          // The text is made from the edited sketch, since the new relation is in that one and not
          // yet in the document's; the last entry is taken as the one just added.
          if (edited && !edited->curve_relations.empty()) {
            label = "Add " + curve_relation_row_text(*edited, edited->curve_relations.back());
          }
          return take(std::move(edited), std::move(label));
        } else if constexpr (std::is_same_v<T, curve_edit::SetRadius>) {
          // A plain label first, for when no radius relation has this number. If one is found, the
          // loop replaces the label with one that shows the old and the new radius. Whether the
          // edit is allowed is left to set_radius.
          std::string label = fmt::format("Radius D{} {} mm", e.relation, radius_text(e.radius_nm));
          for (const CurveRelation& r : s.curve_relations) {
            const auto* radius = std::get_if<Radius>(&r.kind);
            if (r.id == e.relation && radius != nullptr) {
              label = fmt::format("Radius D{} {} → {} mm", e.relation,
                                  radius_text(radius->radius_nm), radius_text(e.radius_nm));
            }
          }
          return take(set_radius(s, e.relation, e.radius_nm), std::move(label));
        } else if constexpr (std::is_same_v<T, curve_edit::SetSlotWidth>) {
          return take(set_slot_width(s, e.slot, e.width_nm),
                      fmt::format("Slot S{} width {} mm", e.slot, radius_text(e.width_nm)));
        } else if constexpr (std::is_same_v<T, curve_edit::DragPoint>) {
          return take(drag_curve_point(s, e.point, e.to),
                      fmt::format("Drag {}", point_ref_name(e.point)));
        } else if constexpr (std::is_same_v<T, curve_edit::Delete>) {
          // The number may belong to a relation or to a curve. The D form stays for a relation,
          // and a curve found under that number gives its own name instead.
          std::string label = fmt::format("Delete D{}", e.id);
          if (const CurveEntity* curve = find_curve(s, e.id)) label = "Delete " + curve_name(*curve);
          return take(delete_curve_item(s, e.id), std::move(label));
        } else {
          const PartSketch& t = e.sketch;
          // A replacement whose last number lies below the document's could hand out numbers again
          // that are already taken, so it is refused before any solving.
          if (t.last_id < s.last_id) {
            return std::unexpected(refused(sketch_error(SketchErrorKind::numbers_exhausted)));
          }
          // The drawing's solve checks the points the curves and relations name (a point that
          // only an arc or a slot uses is no loose point here).
          const std::uint64_t depth =
              document.content.extrusion ? document.content.extrusion->depth_nm : 0;
          // What goes into the proposal and its label is the solver's sketch, not the one handed
          // in, so the stored positions are the solved ones. A part without an extrusion is solved
          // with depth 0.
          auto solved = solve_arc_sketch(t, depth, std::nullopt, nullptr);
          if (!solved) return std::unexpected(refused(std::move(solved.error())));
          std::string label = fmt::format("Edit Sketch1 ({})", sketch_summary_text(solved->sketch));
          return take(std::move(solved->sketch), std::move(label));
        }
      },
      edit);
}

// The turned part's edits; none for every other edit.
std::optional<std::expected<Proposed, PartEditError>> propose_turned(const PartDocument& document,
                                                                     const PartEdit& edit) {
  using Answer = std::expected<Proposed, PartEditError>;
  const Content& c = document.content;
  const PartSketch& s = c.sketch;
  const auto take = [&](std::expected<PartSketch, TurnedError> edited,
                        std::string label) -> Answer {
    if (!edited) return std::unexpected(turned_refused(std::move(edited.error())));
    // Starts from a copy of the whole content, so the extrusion, the features and the revolve
    // survive and the sketch alone is exchanged.
    Content next = c;
    next.sketch = std::move(*edited);
    return Proposed{std::move(next), std::move(label)};
  };
  if (const auto* e = std::get_if<part_edit::AddCenterline>(&edit)) {
    auto edited = add_centerline(s, e->a, e->b);
    std::string label =
        edited && edited->centerline ? "Add " + centerline_name(edited->centerline->id) : "";
    return take(std::move(edited), std::move(label));
  }
  if (std::holds_alternative<part_edit::DeleteCenterline>(edit)) {
    // Nothing to delete: the content goes back unchanged, and edit_part_sketch then reports an
    // accepted edit that adds no undo step. The empty label is never shown.
    if (!s.centerline) return Answer{Proposed{c, {}}};
    // Revolve1 always turns about the sketch's centerline, so a turned part refuses this.
    const std::optional<EntityId> axis =
        c.revolve ? std::optional<EntityId>(s.centerline->id) : std::nullopt;
    return take(delete_centerline(s, axis), "Delete " + centerline_name(s.centerline->id));
  }
  if (std::holds_alternative<part_edit::Revolve>(edit)) {
    // The revolve replaces the extrusion that these features follow, and the proposal below starts
    // with an empty feature list. Refusing here keeps them from vanishing silently.
    if (!c.features.features.empty()) {
      return std::unexpected(turned_refused(TurnedError{
          TurnedErrorKind::features_on_extrusion,
          {},
          0,
          fmt::format("Sketch1 cannot be revolved: {} and the other plate features follow "
                      "Boss-Extrude1. Delete them first.",
                      c.features.features.front().name)}));
    }
    // Has to come before the next content is built, which reads the centerline's number without
    // testing that there is a centerline.
    auto section = check_turned_section(s);
    if (!section) return std::unexpected(turned_refused(std::move(section.error())));
    // The extrusion and the features are left empty on purpose: a part is either extruded or
    // turned. The revolve stores the centerline's number, which keep_turned compares on every
    // later edit.
    Content next{s, std::nullopt, {}, PartRevolve{s.centerline->id}};
    return Answer{Proposed{std::move(next), "Revolve Sketch1"}};
  }
  if (const auto* e = std::get_if<part_edit::ChamferCorner>(&edit)) {
    return take(chamfer_corner(s, e->corner, e->first_nm, e->second_nm),
                fmt::format("Chamfer P{}", e->corner));
  }
  if (const auto* e = std::get_if<part_edit::SetDiameter>(&edit)) {
    // The number must name an existing relation that also measures a diameter; past this test the
    // relation is read as a Distance without another check.
    const SketchRelation* relation = find_relation(s, e->relation);
    if (relation == nullptr || !is_diameter_dimension(s, *relation)) {
      return std::unexpected(turned_refused(TurnedError{
          TurnedErrorKind::not_a_diameter,
          {e->relation},
          0,
          fmt::format("D{} measures no diameter: a diameter is a horizontal dimension from the "
                      "centerline.",
                      e->relation)}));
    }
    const auto& distance = std::get<Distance>(relation->kind);
    // The user enters a diameter, but the sketch stores a signed offset from the centerline. The
    // old offset is passed along with the new diameter, and a diameter that cannot be converted is
    // refused here.
    const auto offset = offset_of_diameter(e->diameter_nm, distance.offset_nm);
    if (!offset) return std::unexpected(turned_refused(offset.error()));
    // The dimension keeps its points and sets their distance through the sketch's own command.
    const std::string label =
        fmt::format("{} to {}", diameter_text(diameter_of_offset(distance.offset_nm)),
                    ui::length_mm_text(e->diameter_nm) + " mm");
    // SetDistance takes a length without a sign. The negation is done on unsigned values, because
    // negating the smallest signed value would overflow: an offset of -12'500'000 becomes 0 -
    // (2^64 - 12'500'000), which wraps to 12'500'000.
    const std::uint64_t half = *offset < 0 ? 0 - static_cast<std::uint64_t>(*offset)
                                           : static_cast<std::uint64_t>(*offset);
    return command_result(document, commands::SetDistance{e->relation, Length{half}}, label);
  }
  return std::nullopt;
}

// Builds the candidate for each kind of edit and never writes to the document. The checks that
// need the whole content or the history are left to edit_part_sketch.
std::expected<Proposed, PartEditError> propose(const PartDocument& document, const PartEdit& edit) {
  const PartSketch& s = document.content.sketch;
  if (const auto* e = std::get_if<part_edit::EditCurves>(&edit)) {
    return propose_curves(document, e->edit);
  }
  if (const auto* e = std::get_if<part_edit::EditFeatures>(&edit)) {
    // Adding to a turned part gets an error that names the feature, using the stem of its kind
    // when it has no name yet. Other feature edits of a turned part end at the missing extrusion
    // just below.
    if (document.content.revolve && std::holds_alternative<feature_edit::Add>(e->edit)) {
      const auto& added = std::get<feature_edit::Add>(e->edit).feature;
      return std::unexpected(features_refused(FeatureError{
          FeatureErrorKind::turned_part,
          added.name.empty() ? std::string(feature_name_stem(added.kind())) : added.name,
          {},
          0}));
    }
    if (!document.content.extrusion) {
      return std::unexpected(features_refused(FeatureError{FeatureErrorKind::no_extrusion, {}, {}, 0}));
    }
    auto applied = apply_feature_edit(s, document.content.features, e->edit);
    if (!applied) return std::unexpected(features_refused(std::move(applied.error())));
    // The one proposal whose feature list is kept as it stands; for other edits edit_part_sketch
    // puts the document's list back.
    return Proposed{{s, document.content.extrusion, std::move(applied->list)},
                    std::move(applied->label)};
  }
  if (const auto* e = std::get_if<part_edit::SetRectangle>(&edit)) {
    const std::string size = fmt::format("{} × {} mm", mm(e->width), mm(e->height));
    // An empty sketch gets a new rectangle. A sketch holding one rectangle and nothing else keeps
    // that rectangle's number, but is resized and moved to the origin. Any other sketch is
    // refused, so a drawing is not overwritten by a size.
    if (s.entities.empty()) {
      return command_result(document, commands::AddRectangle{{0, 0}, e->width, e->height},
                            "Sketch rectangle " + size);
    }
    if (s.entities.size() == 1 && s.entities.front().kind() == EntityKind::rectangle) {
      return command_result(
          document, commands::ResizeRectangle{s.entities.front().id, {0, 0}, e->width, e->height},
          "Redraw rectangle " + size);
    }
    return std::unexpected(plain(PartEditErrorKind::not_one_rectangle));
  }
  // Shared by width and height. Unlike SetRectangle it keeps the corner where it is and leaves the
  // other side alone: height 25 on a 40 × 20 mm rectangle asks for 40 × 25 mm at the same corner.
  const auto set_side = [&](PartDimension dimension,
                            Length value) -> std::expected<Proposed, PartEditError> {
    if (s.entities.empty()) {
      return std::unexpected(plain(PartEditErrorKind::no_sketch));
    }
    const auto only = only_rectangle(s);
    if (!only) {
      return std::unexpected(plain(PartEditErrorKind::not_one_rectangle));
    }
    commands::ResizeRectangle resize{only->id, only->corner, only->width, only->height};
    // A reference into the command, so assigning to it changes what is sent. The old value must be
    // copied first, because the label shows both.
    Length& side = dimension == PartDimension::width ? resize.width : resize.height;
    const Length old = side;
    side = value;
    return command_result(document, resize, change_label(dimension, old, value));
  };
  if (const auto* e = std::get_if<part_edit::SetWidth>(&edit)) {
    return set_side(PartDimension::width, e->value);
  }
  if (const auto* e = std::get_if<part_edit::SetHeight>(&edit)) {
    return set_side(PartDimension::height, e->value);
  }
  if (const auto* e = std::get_if<part_edit::SetDepth>(&edit)) {
    if (s.entities.empty()) {
      return std::unexpected(plain(PartEditErrorKind::no_sketch));
    }
    // A depth may be set on any sketch that has entities, not just a rectangle. The first depth
    // creates the extrusion and is labelled as one; later depths are labelled as a change from the
    // old value.
    const std::optional<PartExtrusion>& old = document.content.extrusion;
    std::string label = old ? change_label(PartDimension::depth, {old->depth_nm}, e->value)
                            : fmt::format("Extrude {} mm", mm(e->value));
    return Proposed{{s, PartExtrusion{e->value.nm}}, std::move(label)};
  }
  if (const auto* e = std::get_if<part_edit::ApplyCommand>(&edit)) {
    return command_result(document, e->command, {});
  }
  // Must run before the line below, which treats whatever is left as a ReplaceSketch. std::get
  // throws for any other alternative, so a new kind of edit has to be answered above it.
  if (const auto turned = propose_turned(document, edit)) return *turned;
  const PartSketch& t = std::get<part_edit::ReplaceSketch>(edit).sketch;
  // The same rule as for a curve replacement: with the document at number 14, a sketch ending at
  // 12 is refused, while one ending at 14 or later goes on to the checks.
  if (t.last_id < s.last_id) {
    return std::unexpected(refused(sketch_error(SketchErrorKind::numbers_exhausted)));
  }
  if (has_curves(t)) {
    // The stored-sketch checks know lines, rectangles and circles only: a sketch with arcs or
    // slots is checked, and solved, as one drawing.
    return propose_curves(document, curve_edit::Replace{t});
  }
  // Just the entities, the relations and the last number go into this rebuild. The centerline is
  // not among them, so keep_turned copies it from the replacement afterwards.
  auto checked = sketch_from_stored(t.entities, t.relations, t.last_id);
  if (!checked) {
    SketchError error = sketch_error(SketchErrorKind::inconsistent);
    error.stored = std::move(checked.error());
    return std::unexpected(refused(std::move(error)));
  }
  std::string label;
  if (t.entities.empty()) {
    label = "Clear Sketch1";
  } else if (one_rectangle_at_origin(t)) {
    const auto& r = std::get<Rectangle>(t.entities.front().shape);
    label = fmt::format("{} rectangle {} × {} mm", s.entities.empty() ? "Sketch" : "Redraw",
                        mm(r.width), mm(r.height));
  } else {
    label = fmt::format("Edit Sketch1 ({})", sketch_summary_text(t));
  }
  return Proposed{{std::move(*checked), document.content.extrusion}, std::move(label)};
}

// The outline check of a changed sketch: the part-level form, and with the editor's snapshots
// the snapshot-list form, combined so that an edit the editor already accepted step by step is
// not refused against an outline those steps legitimately changed.
// The history's walks go through the document's trail, which also keeps the dropped steps:
// `trail` is set to the history with `before` as its most recent sketch, the trail of the
// history once the edit is accepted.
OutlineVerdict check_outline(const PartDocument& document, const PartSketch& sketch,
                             std::span<const PartSketch> snapshots, bool stays_open,
                             OutlineTrail& trail) {
  const PartSketch& before = document.content.sketch;
  // Written before any verdict is known, so the caller must use the trail only when the edit is
  // accepted.
  trail = document.history_trail.with(before);
  OutlineVerdict a = trail.resolve(sketch, stays_open);
  // The snapshots count only if they start at the document's current sketch. Otherwise they do not
  // describe steps taken from here, and the verdict over the history stands alone.
  if (snapshots.empty() || snapshots.front() != before) {
    return a;
  }
  // The snapshots over the history: before_snapshot[i] holds those before snapshot i.
  std::vector<OutlineTrail> before_snapshot;
  before_snapshot.reserve(snapshots.size());
  // With a history H and snapshots A, B, C, the list becomes H, H+A, H+A+B, and this trail ends as
  // H+A+B+C, against which the final sketch is judged.
  OutlineTrail over = document.history_trail;
  for (const PartSketch& snapshot : snapshots) {
    before_snapshot.push_back(over);
    over = over.with(snapshot);
  }
  // Each snapshot from the second on is accepted against those before it.
  const auto in_order = [&] {
    // Starts at 1 because snapshot 0 equals the document's current sketch, which has already been
    // accepted.
    for (std::size_t i = 1; i < snapshots.size(); ++i) {
      if (!before_snapshot[i].resolve(snapshots[i], false)) {
        return false;
      }
    }
    return true;
  };
  // A refusal against the snapshots is final, whatever the verdict over the history says.
  OutlineVerdict b = over.resolve(sketch, stays_open);
  if (!b) {
    return b;
  }
  // Both forms accept, so what remains is which notice to show: the one from the snapshots if
  // there is one, else the one from the history, else none.
  if (a) {
    if (!*a) {
      return b;
    }
    return *b ? b : a;
  }
  // The history refuses but the snapshots accept. That is enough only if every snapshot was itself
  // acceptable after those before it; otherwise the history's refusal is returned.
  return in_order() ? b : a;
}

// Serves both undo and redo, moving one step from one stack to the other. The stack taken from
// must not be empty, which both callers test. The entity number floor is left alone.
void step(PartDocument& document, std::vector<HistoryStep>& from, std::vector<HistoryStep>& to,
          std::optional<std::string>& label) {
  // The direction is told by the address of the stack. Undo saves the whole trail before
  // shortening it, so that redo can restore exactly that trail instead of rebuilding it.
  if (&from == &document.undo) {
    document.redo_trails.push_back(document.history_trail);
    document.history_trail = document.history_trail.without_latest();
  } else if (!document.redo_trails.empty()) {
    document.history_trail = std::move(document.redo_trails.back());
    document.redo_trails.pop_back();
  } else {
    // A redo without a saved trail extends the current one by the sketch that is about to be left.
    document.history_trail = document.history_trail.with(document.content.sketch);
  }
  HistoryStep taken = std::move(from.back());
  from.pop_back();
  document.outline_notice.reset();
  // The content being left is stored under the label of the step taken, so undoing "Chamfer P4"
  // leaves a redo step of the same name. This must come before the content is overwritten, and the
  // label is copied because it is still returned below.
  to.push_back({std::move(document.content), taken.label});
  document.content = std::move(taken.content);
  // The revision also rises on undo and redo: undoing at revision 5 gives 6, and redoing that
  // gives 7, so an older number never comes back for a different content.
  ++document.revision;
  label = std::move(taken.label);
}

PointRef p(EntityId n) { return PointRef::point(n); }

// The centerline and Revolve1 through an edit that is not their own: a replaced sketch brings
// its own centerline, every other edit keeps the document's; an extrusion's depth makes the part
// an extrusion again. A sketch edit of a part with a centerline is refused where the drawing can
// no longer be turned.
std::expected<void, TurnedError> keep_turned(const PartDocument& document, const PartEdit& edit,
                                               Content& next) {
  const auto* replaced = std::get_if<part_edit::ReplaceSketch>(&edit);
  const auto* curves = std::get_if<part_edit::EditCurves>(&edit);
  const auto* curve_replace =
      curves != nullptr ? std::get_if<curve_edit::Replace>(&curves->edit) : nullptr;
  // A replacement decides about the centerline even when it has none; leaving it out therefore
  // removes it, which a turned part refuses below.
  if (replaced != nullptr) {
    next.sketch.centerline = replaced->sketch.centerline;
  } else if (curve_replace != nullptr) {
    next.sketch.centerline = curve_replace->sketch.centerline;
  } else if (!std::holds_alternative<part_edit::AddCenterline>(edit) &&
             !std::holds_alternative<part_edit::DeleteCenterline>(edit)) {
    next.sketch.centerline = document.content.sketch.centerline;
  }
  if (!std::holds_alternative<part_edit::SetDepth>(edit) &&
      !std::holds_alternative<part_edit::Revolve>(edit)) {
    next.revolve = document.content.revolve;
  }
  // The numbers must match as well: a replacement that brings a centerline under another number is
  // refused just like one that brings none.
  if (next.revolve && (!next.sketch.centerline || next.sketch.centerline->id != next.revolve->axis)) {
    return std::unexpected(centerline_in_use_error(next.revolve->axis));
  }
  if (next.sketch.centerline) {
    if (auto checked = check_centerline(next.sketch); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    // The drawing is tested only when the sketch has changed, so a depth or feature edit is not
    // refused over a drawing that is already in the document.
    if (next.sketch != document.content.sketch) {
      if (auto problem = turned_drawing_problem(next.sketch)) {
        return std::unexpected(std::move(*problem));
      }
    }
  }
  return {};
}

}  // namespace

// Reads the detail field that belongs to the kind. The empty text at the end is reached only by a
// value that is none of the listed kinds.
std::string part_edit_error_text(const PartEditError& error) {
  switch (error.kind) {
    case PartEditErrorKind::sketch_refused:
      return sketch_error_text(error.sketch);
    case PartEditErrorKind::no_sketch:
      return "Sketch a rectangle first.";
    case PartEditErrorKind::not_one_rectangle:
      return "Width and height belong to a rectangle: select one in the sketch to size it.";
    case PartEditErrorKind::invalid_length:
      return ui::length_input_error_text(error.length);
    case PartEditErrorKind::features_refused:
      return feature_error_text(error.feature);
    case PartEditErrorKind::turned_refused:
      return error.turned.message;
  }
  return {};
}

// Has three outcomes: an error, an empty optional for an edit that changes nothing, and an
// AcceptedEdit with the label and the new revision.
PartEditResult edit_part_sketch(PartDocument& document, const PartEdit& edit,
                                std::span<const PartSketch> snapshots) {
  auto proposed = propose(document, edit);
  if (!proposed) {
    return std::unexpected(std::move(proposed.error()));
  }
  // Has to precede the comparison with the current content. Proposals often lack the revolve, so
  // comparing earlier would see a change in a turned part where there is none.
  if (auto kept = keep_turned(document, edit, proposed->content); !kept) {
    return std::unexpected(turned_refused(std::move(kept.error())));
  }
  if (!std::holds_alternative<part_edit::EditFeatures>(edit)) {
    // A sketch edit keeps the features, and must leave them what they use.
    proposed->content.features = document.content.features;
    // Features need the extrusion they follow, so a part without one carries an empty list.
    if (!proposed->content.extrusion) proposed->content.features = {};
    if (auto checked = check_features(proposed->content.sketch, proposed->content.features);
        !checked) {
      return std::unexpected(features_refused(std::move(checked.error())));
    }
  }
  // An edit without effect returns here, before the redo steps are cleared, so retyping the
  // current width does not cost the user their redo.
  if (proposed->content == document.content) {
    return std::optional<AcceptedEdit>{};
  }
  std::optional<std::string> notice;
  OutlineTrail trail;
  // The drawing's solve has checked a curve edit's loops; the outline guard reads lines only.
  const auto* replaced = std::get_if<part_edit::ReplaceSketch>(&edit);
  // A replacement with arcs or slots was solved as a curve edit in propose, so it skips the
  // outline check in the same way.
  const bool curves = std::holds_alternative<part_edit::EditCurves>(edit) ||
                      (replaced != nullptr && has_curves(replaced->sketch));
  if (!curves && proposed->content.sketch != document.content.sketch) {
    const bool stays_open = std::holds_alternative<part_edit::ReplaceSketch>(edit);
    // May refuse, and is the last step that can; the document has not been touched up to this
    // point.
    OutlineVerdict verdict =
        check_outline(document, proposed->content.sketch, snapshots, stays_open, trail);
    if (!verdict) {
      SketchError error = sketch_error(SketchErrorKind::refused);
      error.refusal = std::move(verdict.error());
      return std::unexpected(refused(std::move(error)));
    }
    notice = std::move(*verdict);
  }
  // Assigned even when there is no new notice, which clears the one left by the previous edit.
  document.outline_notice = std::move(notice);
  // The floor only rises. After an undo from a sketch ending at 14 to one ending at 12, the next
  // command is still given 14.
  document.entity_number_floor =
      std::max(document.entity_number_floor, proposed->content.sketch.last_id);
  // The trail is empty when the outline check was skipped; the current sketch is then appended
  // here. Either way this has to happen before the content is moved into the undo list.
  document.history_trail =
      trail.empty() ? document.history_trail.with(document.content.sketch) : std::move(trail);
  // Cleared along with the redo steps below, because step pairs the last saved trail with the last
  // redo step.
  document.redo_trails.clear();
  document.undo.push_back({std::move(document.content), proposed->label});
  // Each edit adds one step, so removing the oldest one is enough to stay within the limit.
  if (document.undo.size() > kMaxUndoSteps) {
    // The trail keeps what the outline guard needs of the dropped step.
    document.undo.erase(document.undo.begin());
    document.undo_dropped = true;
  }
  document.redo.clear();
  document.content = std::move(proposed->content);
  ++document.revision;
  return std::optional<AcceptedEdit>{AcceptedEdit{std::move(proposed->label), document.revision}};
}

PartEditResult replace_part_sketch(PartDocument& document, PartSketch sketch,
                                   std::span<const PartSketch> snapshots) {
  return edit_part_sketch(document, part_edit::ReplaceSketch{std::move(sketch)}, snapshots);
}

// Without snapshots the outline is judged against the document's history alone.
PartEditResult edit_part(PartDocument& document, const PartEdit& edit) {
  return edit_part_sketch(document, edit, {});
}

// Returns the label of the edit that was undone, or nothing when there is none to undo.
std::optional<std::string> undo_part_edit(PartDocument& document) {
  if (document.undo.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> label;
  step(document, document.undo, document.redo, label);
  return label;
}

std::optional<std::string> redo_part_edit(PartDocument& document) {
  if (document.redo.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> label;
  step(document, document.redo, document.undo, label);
  return label;
}

PartEditResult set_part_dimension_text(PartEditHost& host, PartDimension dimension,
                                       std::string_view text) {
  // The text is parsed before the document is asked for, so unreadable input changes nothing and
  // the host is not notified.
  const auto value = ui::parse_length_mm(text);
  if (!value) {
    PartEditError error = plain(PartEditErrorKind::invalid_length);
    error.length = value.error();
    error.dimension = dimension;
    return std::unexpected(std::move(error));
  }
  PartEditResult result = dimension == PartDimension::width
                              ? edit_part(host.document(), part_edit::SetWidth{*value})
                          : dimension == PartDimension::height
                              ? edit_part(host.document(), part_edit::SetHeight{*value})
                              : edit_part(host.document(), part_edit::SetDepth{*value});
  // Tests for the absence of an error, not for a change: an edit without effect also reaches the
  // host, as an empty optional.
  if (result) {
    host.note_part_edited(*result);
  }
  return result;
}

std::optional<SimpleRectangle> as_simple_rectangle(const Content& content) {
  if (!content.extrusion || !one_rectangle_at_origin(content.sketch)) {
    return std::nullopt;
  }
  const auto& r = std::get<Rectangle>(content.sketch.entities.front().shape);
  // Compares with a freshly built rectangle sketch of the same size, so an additional relation or
  // a different numbering means the part is not the simple one.
  if (content.sketch != rectangle_sketch(r.width, r.height)) {
    return std::nullopt;
  }
  return SimpleRectangle{r.width, r.height, {content.extrusion->depth_nm}};
}

Content simple_rectangle_content(Length width, Length height, Length depth) {
  return Content{rectangle_sketch(width, height), PartExtrusion{depth.nm}};
}

// A size that does not exist gives nothing rather than zero. Depth needs just an extrusion,
// whatever the sketch holds, while width and height need only_rectangle to find a rectangle.
std::optional<Length> part_dimension_value(PartDimension dimension, const Content& content) {
  if (dimension == PartDimension::depth) {
    if (!content.extrusion) {
      return std::nullopt;
    }
    return Length{content.extrusion->depth_nm};
  }
  const auto only = only_rectangle(content.sketch);
  if (!only) {
    return std::nullopt;
  }
  return dimension == PartDimension::width ? only->width : only->height;
}

PartDocument with_document_id(PartDocument document, std::string id) {
  document.id = std::move(id);
  return document;
}

// Kinds that do not occur are left out, and points are not counted. A sketch with two arcs, one
// slot and three relations gives "2 arcs, 1 slot, 3 relations"; an empty one gives an empty text.
std::string sketch_summary_text(const PartSketch& sketch) {
  std::vector<std::string> parts;
  for (const EntityKind kind : {EntityKind::line, EntityKind::rectangle, EntityKind::circle}) {
    if (auto phrase = kind_count_phrase(sketch, kind)) {
      parts.push_back(std::move(*phrase));
    }
  }
  std::size_t arcs = 0;
  for (const CurveEntity& curve : sketch.curves) arcs += std::holds_alternative<Arc>(curve.shape);
  // Whatever is not an arc is counted as a slot, so a third kind of curve would need its own count
  // here.
  const std::size_t slots = sketch.curves.size() - arcs;
  if (arcs != 0) parts.push_back(fmt::format("{} arc{}", arcs, arcs == 1 ? "" : "s"));
  if (slots != 0) parts.push_back(fmt::format("{} slot{}", slots, slots == 1 ? "" : "s"));
  const std::size_t relations = sketch.relations.size() + sketch.curve_relations.size();
  if (relations != 0) {
    parts.push_back(fmt::format("{} relation{}", relations, relations == 1 ? "" : "s"));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

std::string change_label(PartDimension dimension, Length old_value, Length new_value) {
  constexpr std::array<const char*, 3> kWords = {"Width", "Height", "Depth"};
  // The word is picked by the enum's number, so the list above must follow the order of
  // PartDimension. The remainder keeps the index inside the three words.
  return fmt::format("{} {} to {} mm", kWords[static_cast<std::size_t>(dimension) % 3],
                     mm(old_value), mm(new_value));
}

std::string sketch_entity_text(const std::vector<Entity>& entities, const Entity& entity) {
  // An end point that is not in the list gives an empty name instead of a failure.
  const auto name_of = [&](EntityId id) -> std::string {
    const Entity* e = find_entity(entities, id);
    return e != nullptr ? entity_name(e->kind(), e->id) : std::string();
  };
  std::string description;
  if (const auto* pt = std::get_if<Point>(&entity.shape)) {
    description = "point at " + ui::format_point_mm(pt->at.x, pt->at.y);
  } else if (const auto* line = std::get_if<Line>(&entity.shape)) {
    description = fmt::format("line {} to {}", name_of(line->start), name_of(line->end));
  } else if (const auto* r = std::get_if<Rectangle>(&entity.shape)) {
    description = fmt::format("rectangle {} × {} mm at {}", mm(r->width), mm(r->height),
                              ui::format_point_mm(r->corner.x, r->corner.y));
  } else {
    const auto& c = std::get<Circle>(entity.shape);
    // The diameter is unsigned but the formatter is given a signed value, so it is capped at the
    // largest signed number first; without the cap a huge diameter could show as negative.
    description = fmt::format(
        "circle Ø {} mm at {}",
        ui::format_nm_exact(static_cast<std::int64_t>(std::min<std::uint64_t>(
            c.diameter, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))),
        ui::format_point_mm(c.center.x, c.center.y));
  }
  return fmt::format("{} · {}", entity_name(entity.kind(), entity.id), description);
}

// The numbers are tied to the order in which the bracket is drawn: points 1, 2, 4, 6, 8 and 10 are
// its corners, starting at (-40, -30) mm, and 13 and 14 are the circles. Distances run from the
// first point to the second and are signed: from corner 10 at y = 30 to centre 13 at y = 17 is -13
// mm.
std::vector<RelationKind> bracket_relations() {
  const PointRef c13 = PointRef::center(13);
  const PointRef c14 = PointRef::center(14);
  return {
      Fixed{p(1), Axis::x},
      Fixed{p(1), Axis::y},
      Horizontal{p(1), p(2)},
      Horizontal{p(4), p(6)},
      Horizontal{p(8), p(10)},
      Vertical{p(2), p(4)},
      Vertical{p(6), p(8)},
      Vertical{p(10), p(1)},
      Distance{Axis::x, p(1), p(2), 80 * kMm},
      Distance{Axis::x, p(1), p(6), 26 * kMm},
      Distance{Axis::y, p(1), p(10), 60 * kMm},
      Distance{Axis::y, p(1), p(4), 22 * kMm},
      Distance{Axis::x, p(1), c13, 13 * kMm},
      Distance{Axis::y, p(10), c13, -13 * kMm},
      Distance{Axis::x, p(2), c14, -13 * kMm},
      Distance{Axis::y, p(2), c14, 11 * kMm},
  };
}

namespace {

// Adds the relations one by one to the same sketch, each on top of the result so far, and stops at
// the first refusal. The flag leaves out those that keeps_demo_command rejects, for a bracket
// drawn without its circles.
std::expected<PartSketch, SketchError> with_relations(PartSketch sketch, bool skip_centres) {
  for (const RelationKind& kind : bracket_relations()) {
    const SketchCommand command = commands::AddRelation{kind};
    if (skip_centres && !keeps_demo_command(command)) {
      continue;
    }
    auto added = apply_command_reporting_last(sketch, command);
    if (!added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  return sketch;
}

}  // namespace

// Draws five lines through the six corners and leaves the outline open between the last corner and
// the first. There are no circles, hence the flag passed to with_relations.
std::expected<PartSketch, SketchError> dimensioned_bracket_sketch() {
  PartSketch sketch;
  const auto at = [](std::int64_t x, std::int64_t y) { return Position{x * kMm, y * kMm}; };
  auto added = apply_command_reporting_last(
      sketch, commands::AddLine{NewPoint{at(-40, -30)}, NewPoint{at(40, -30)}});
  if (!added) {
    return std::unexpected(std::move(added.error()));
  }
  for (const Position& next : {at(40, -8), at(-14, -8), at(-14, 30), at(-40, 30)}) {
    // Each new line starts at the previous line's end point itself, not at a second point in the
    // same place, so the corners stay joined and the numbering fits bracket_relations. The last
    // entity must be a line for this to work.
    const EntityId end = std::get<Line>(sketch.entities.back().shape).end;
    added =
        apply_command_reporting_last(sketch, commands::AddLine{ExistingPoint{end}, NewPoint{next}});
    if (!added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  return with_relations(std::move(sketch), true);
}

std::expected<PartSketch, SketchError> dimensioned_bracket_with_holes() {
  MillimetreSketch description;
  description.name = "dimensioned bracket";
  description.corners = {{-40, -30}, {40, -30}, {40, -8}, {-14, -8}, {-14, 30}, {-40, 30}};
  // The centres are in millimetres while the third value is in nanometres. The centres already
  // satisfy the relations: -40 + 13 = -27 and 30 - 13 = 17 for the first, 40 - 13 = 27 and -30 +
  // 11 = -19 for the second.
  description.circles = {{-27, 17, 12 * 1'000'000ULL}, {27, -19, 10 * 1'000'000ULL}};
  auto sketch = sketch_polygon_from_mm(description);
  if (!sketch) {
    return std::unexpected(std::move(sketch.error()));
  }
  // Both circles exist here, so the relations to their centres are added as well.
  return with_relations(std::move(*sketch), false);
}

}  // namespace hv::sketch
