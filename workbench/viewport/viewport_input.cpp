/*
 * Turns one frame's pointer and key facts into changes of the viewport state and an outcome of
 * actions, picks and edge requests. handle_viewport_input runs hover, drags, clicks, scrolls and
 * arrow keys in that order through a Step. A drag's kind stays in state.gesture from its start to
 * its end, which may be many frames apart. The sketch is only read here: edits to it leave as
 * actions.
 */
#include "workbench/viewport/viewport_input.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "workbench/viewport/picking.hpp"

namespace hv::viewport {
namespace {

using sketch::SketchTool;

// The borders count as inside; a rectangle whose minimum exceeds its maximum holds no point.
bool inside(const ui::Rect& r, ScreenPoint p) {
  return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}


// Millimetres to whole nanometres. NaN is caught before the cast, which would be undefined for it,
// and the limit of 2e12 nm (2 km) keeps the cast in range: 1.5 mm gives 1,500,000 and 1e9 mm is
// held at 2e12.
std::int64_t clamp_nm(double mm) {
  constexpr double kLimit = 2e12;
  const double nm = std::round(mm * 1e6);
  if (std::isnan(nm)) return 0;
  return static_cast<std::int64_t>(std::clamp(nm, -kLimit, kLimit));
}

// Holds references only, so it must not outlive the call that builds it; the brace initialiser
// there relies on the member order.
struct Step {
  ViewportState& state;
  const ViewportInput& input;
  const InputFacts& facts;
  ViewportOutcome& outcome;

  [[nodiscard]] ScreenPoint origin() const { return area_origin(state.rect); }
  [[nodiscard]] bool exact() const { return facts.modifiers.shift; }
  void act(ViewportAction a) { outcome.actions.push_back(std::move(a)); }

  void hover() {
    // Cleared first, so a pointer that left the area or a closed editor leaves no old target
    // behind. The gesture read below is the one from earlier frames, because hover runs before
    // drag_start.
    state.hover.reset();
    if (!input.editor || !facts.pointer || !inside(state.rect, *facts.pointer)) return;
    std::optional<sketch::EntityId> held;
    if (state.gesture.kind == GestureKind::point_drag) held = state.gesture.point;
    state.hover = snap_at(state, input.sketch, *facts.pointer, exact(), held);
  }

  void drag_start() {
    // The press position is preferred, since the pointer may have moved on by the time the drag is
    // reported.
    const std::optional<ScreenPoint> at = facts.press ? facts.press : facts.pointer;
    // Navigation comes before the tools: a drag that moves the view places no corner and grabs no
    // point.
    if (const auto nav =
            navigation_gesture(facts.middle_down, facts.primary_down, facts.modifiers)) {
      state.gesture = {*nav, 0};
      return;
    }
    state.gesture = {};
    if (!facts.primary_down || !input.editor || !at) return;
    if (input.editor->tool == SketchTool::rectangle) {
      if (const auto target = snap_at(state, input.sketch, *at, exact(), std::nullopt)) {
        act(action::ToolPoint{*target});
        // A rectangle drag sends two tool points, this corner now and the opposite one in
        // drag_end. Set only once the first corner is found, so a start that misses the plane
        // sends no lone second corner.
        state.gesture = {GestureKind::rectangle_drag, 0};
      } else {
        set_edge_on_notice(state);
      }
    } else if (input.editor->tool == SketchTool::select) {
      if (const auto point = hit_sketch_point(input.sketch, state.camera, origin(), *at)) {
        state.gesture = {GestureKind::point_drag, *point};
      }
    }
  }

  void drag_end() {
    // Copied before the reset, so the gesture is over on each path below, even when the pointer is
    // gone.
    const ViewportGesture gesture = state.gesture;
    state.gesture = {};
    if (!facts.pointer) return;
    if (gesture.kind == GestureKind::rectangle_drag) {
      if (const auto target = snap_at(state, input.sketch, *facts.pointer, exact(), std::nullopt)) {
        act(action::ToolPoint{*target});
      } else {
        set_edge_on_notice(state);
      }
    } else if (gesture.kind == GestureKind::point_drag) {
      if (const auto target = snap_at(state, input.sketch, *facts.pointer, exact(), gesture.point)) {
        act(action::DragEnd{*target, gesture.point});
      }
    }
  }

  void double_click(ScreenPoint at) {
    if (input.editor) {
      if (const auto relation = hit_label_box(state.relation_label_boxes, at)) {
        act(action::OpenDimensionEntry{*relation, at});
      }
      return;
    }
    const ViewportPick pick = pick_in_viewport(state, input, at);
    if (pick.kind != PickKind::nothing) outcome.double_click_pick = pick;
  }

  void relation_point_or_line(ScreenPoint at, const char* notice) {
    // Points come before lines, so a click near a line's end takes the point; a line hit elsewhere
    // stands for both its ends. Other entities leave the caller's notice standing.
    if (const auto ref = pick_point_ref(input.sketch, state.camera, origin(), at)) {
      act(action::RelationPoint{*ref});
      state.notice.reset();
      return;
    }
    const auto entity = hit_sketch_entity(input.sketch, state.camera, origin(), at);
    if (entity && entity->kind == sketch::EntityKind::line) {
      act(action::RelationPoint{action::LineEnds{entity->id}});
      state.notice.reset();
      return;
    }
    state.notice = notice;
  }

  void click(ScreenPoint at) {
    if (!input.editor) {
      // Passed on even when the pick is nothing, unlike in double_click, so a click on empty space
      // is reported too.
      outcome.selection_change = pick_in_viewport(state, input, at);
      return;
    }
    const SketchEditorView& editor = *input.editor;
    const std::optional<sketch::EntityId> label = hit_label_box(state.relation_label_boxes, at);
    const sketch::SketchRelation* relation =
        label ? sketch::find_relation(input.sketch, *label) : nullptr;
    // False without a label or a relation found for it, so a true value means that label holds an
    // id; smart_dimension dereferences it on that ground.
    const bool distance_label =
        relation != nullptr && std::holds_alternative<sketch::Distance>(relation->kind);
    switch (editor.tool) {
      case SketchTool::horizontal:
      case SketchTool::vertical:
      case SketchTool::fix: relation_point_or_line(at, kRelationToolNotice); break;
      case SketchTool::select:
        if (label) {
          act(action::SelectRelation{*label});
        } else {
          act(action::SelectEntity{
              hit_sketch_selection(input.sketch, state.camera, origin(), at)});
        }
        break;
      case SketchTool::smart_dimension: smart_dimension(at, label, distance_label); break;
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
        // The drawing tools share one path: a click sends its snapped point, and what that point
        // means to the tool is left to whoever handles the action.
        if (const auto target = snap_at(state, input.sketch, at, exact(), std::nullopt)) {
          act(action::ToolPoint{*target});
          state.notice.reset();
        } else {
          set_edge_on_notice(state);
        }
        break;
    }
  }

  void smart_dimension(ScreenPoint at, std::optional<sketch::EntityId> label, bool distance_label) {
    // A pending distance takes the click before labels, points and edges are looked at, so its
    // text can be placed on top of them. The spot is the plain plane point, not a snapped one.
    if (input.editor->distance_pending) {
      if (const auto p = front_plane_point(state, at)) {
        act(action::PlaceDistance{clamp_nm(p->x), clamp_nm(p->y), at});
      } else {
        set_edge_on_notice(state);
      }
      return;
    }
    if (distance_label) {
      act(action::OpenDimensionEntry{*label, at});
      return;
    }
    if (const auto ref = pick_point_ref(input.sketch, state.camera, origin(), at)) {
      act(action::RelationPoint{*ref});
      state.notice.reset();
      return;
    }
    const auto edge =
        pick_rectangle_edge(input.sketch, state.box_label_boxes, state.camera, origin(), at);
    if (edge) outcome.edge_request = EdgeRequest{edge->rectangle, edge->edge, at};
    const auto entity = hit_sketch_entity(input.sketch, state.camera, origin(), at);
    const bool line = entity && entity->kind == sketch::EntityKind::line;
    // The rectangle edge wins when both are hit, so one click never sends an edge request and a
    // line reference together.
    if (line && !edge) act(action::RelationPoint{action::LineEnds{entity->id}});
    if (edge || line) {
      state.notice.reset();
    } else {
      state.notice = kSmartDimensionNotice;
    }
  }
};

}  // namespace

void handle_viewport_input(ViewportState& state, const ViewportInput& input,
                           const InputFacts& facts, ViewportOutcome& outcome) {
  Step step{state, input, facts, outcome};
  // 5. Hover, drag start, drag, drag end, clicks.
  step.hover();
  // Three separate tests in this order, so a drag that starts and stops within one frame still
  // gets its start, motion and end.
  if (facts.drag_started) step.drag_start();
  if (facts.dragging) apply_drag_motion(state, facts.delta.x, facts.delta.y);
  if (facts.drag_stopped) step.drag_end();
  // A frame that reports both a double click and a click runs only the former. A single click also
  // waits for the gesture to be over, so a drag in progress is not taken for one.
  if (facts.double_click) {
    if (facts.pointer) step.double_click(*facts.pointer);
  } else if (facts.click && facts.pointer && state.gesture.kind == GestureKind::none) {
    step.click(*facts.pointer);
  }
  // 6. Scrolls and pinches over the area.
  if (facts.hovered) apply_pointer_events(state, facts.events, facts.pointer);
  // 7. Arrow keys with the keyboard focus.
  if (facts.focused) apply_arrow_keys(state, facts.arrows, facts.modifiers);
}

}  // namespace hv::viewport
