#include "workbench/viewport/viewport_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/viewport_input.hpp"
#include "workbench/viewport/turned_faces.hpp"
#include "workbench/viewport/viewport_texts.hpp"

namespace hv::viewport {
namespace {

// The area: one item under the fixed id, pressed by any button on the click itself. Also
// gathers the frame's input facts; the press that started on the area is tracked in `track`
// until its button goes up, so that a drag keeps the area wherever the pointer goes.
AreaResponse claim_area(ui::Rect rect, bool focused, PressTrack& track, InputFacts& facts) {
  const ImGuiID id = ui::kViewportWidgetId;
  const ImRect bb({rect.x0, rect.y0}, {rect.x1, rect.y1});
  ImGui::SetCursorScreenPos(bb.Min);
  ImGui::ItemSize(bb);
  AreaResponse r;
  r.rect = rect;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = ImGui::GetIO();
  if (ImGui::ItemAdd(bb, id)) {
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(
        bb, id, &hovered, &held,
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
            ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_PressedOnClick);
    r.hovered = hovered;
    r.clicked = pressed && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    r.secondary_clicked = pressed && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    r.double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    r.keyboard_activated = g.NavActivateId == id;
    if (hovered && track.button < 0) {
      for (const int b : {ImGuiMouseButton_Middle, ImGuiMouseButton_Left, ImGuiMouseButton_Right}) {
        if (ImGui::IsMouseClicked(b)) {
          track.button = static_cast<std::int8_t>(b);
          break;
        }
      }
    }
  }
  r.focused = focused;
  if (ImGui::IsMousePosValid()) {
    const ImVec2 p = io.MousePos;
    r.pointer = ScreenPoint{p.x, p.y};
  }

  const int button = track.button;
  const bool held = button >= 0 && io.MouseDown[button];
  r.dragged = held && ImGui::IsMouseDragPastThreshold(button);
  facts.pointer = r.pointer;
  facts.hovered = r.hovered;
  facts.primary_down = held && button == ImGuiMouseButton_Left;
  facts.middle_down = held && button == ImGuiMouseButton_Middle;
  if (held) facts.press = ScreenPoint{io.MouseClickedPos[button].x, io.MouseClickedPos[button].y};
  if (ImGui::IsMousePosValid() && ImGui::IsMousePosValid(&io.MousePosPrev)) {
    facts.delta = {io.MouseDelta.x, io.MouseDelta.y};
  }
  facts.drag_started = r.dragged && !track.dragging;
  facts.drag_stopped = track.dragging && !held;
  track.dragging = r.dragged || (track.dragging && held);
  facts.dragging = track.dragging;
  const float threshold = io.MouseDragThreshold;
  // A click is the release of a press on the area that did not become a drag; the release that
  // ends a double click is no click of its own.
  facts.click = r.keyboard_activated ||
                (button == ImGuiMouseButton_Left && !held &&
                 io.MouseDragMaxDistanceSqr[button] < threshold * threshold &&
                 io.MouseClickedLastCount[button] == 1);
  if (!held) track.button = -1;
  facts.double_click = r.double_clicked;
  facts.modifiers = {io.KeyShift, io.KeyCtrl, io.KeyAlt, io.KeyCtrl};
  const auto pressed_key = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key)); };
  facts.arrows = {pressed_key(ImGuiKey_RightArrow), pressed_key(ImGuiKey_LeftArrow),
                  pressed_key(ImGuiKey_UpArrow), pressed_key(ImGuiKey_DownArrow)};
  return r;
}

// While the viewport has the keyboard focus the arrow keys are its own: the toolkit's keyboard
// navigation does not move on them (Tab keeps moving the focus).
void keep_arrow_keys() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.NavMoveSubmitted && g.NavMoveDir != ImGuiDir_None &&
      (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) == 0) {
    ImGui::NavMoveRequestCancel();
  }
}

}  // namespace

void fit_pending_camera(ViewportState& state, const ViewportInput& input, ui::Rect rect) {
  if (!state.fit_pending || !(rect.width() > 0) || !(rect.height() > 0)) return;
  double d = 0;
  if (input.preview_depth_mm) {
    d = *input.preview_depth_mm;
  } else if (input.depth_mm) {
    d = *input.depth_mm;
  }
  Vec3 min{0, 0, 0};
  Vec3 max{40, 20, 10};
  const std::optional<MeshBox> turned =
      input.turned && input.displayed_mesh ? mesh_box_mm(*input.displayed_mesh) : std::nullopt;
  if (turned) {
    // A turned solid stands about the sketch's vertical axis, in front of and behind the plane.
    min = turned->min;
    max = turned->max;
  } else if (input.rectangle) {
    max = {static_cast<double>(input.rectangle->width_nm) / 1e6,
           static_cast<double>(input.rectangle->height_nm) / 1e6, d};
  } else if (const auto bounds = sketch_bounds_mm(input.sketch.entities)) {
    min = {bounds->min_x, bounds->min_y, 0};
    max = {bounds->max_x, bounds->max_y, d};
  }
  fit_camera_to_box(state.camera, min, max, {rect.width(), rect.height()});
  state.fit_pending = false;
}

ViewportOutcome viewport_panel(ViewportContext& ctx, ui::Rect rect, ViewportState& state,
                               const ViewportInput& input, const ThemeColours& colours) {
  // 1. The area.
  state.rect = rect;
  ViewportOutcome outcome;
  InputFacts facts;
  outcome.response = claim_area(rect, ctx.viewport_focused, state.press, facts);
  const AreaResponse& r = outcome.response;

  // 2. The accessibility text.
  ViewportTexts texts = viewport_texts(input, state.orientation);
  ctx.registry.record_control({kViewportControlName, ui::ControlKind::region, rect, true, false,
                               std::move(texts.accessibility)});
  ctx.registry.record_widget_rect(ui::kViewportWidgetId, rect);

  // 3. The fit.
  fit_pending_camera(state, input, rect);

  // 4. The keyboard focus. A drag on the area starts with a press on it, which takes the focus.
  if (r.clicked || r.secondary_clicked || r.keyboard_activated) {
    ctx.viewport_focused = true;
    outcome.response.focused = true;
  }

  // 5.-7. The pointer, the scrolls and pinches, the arrow keys.
  facts.focused = ctx.viewport_focused;
  facts.events = ctx.pointer_events;
  if (facts.focused) keep_arrow_keys();
  handle_viewport_input(state, input, facts, outcome);

  // 8. The painter.
  paint_viewport(ctx, rect, state, input, colours);
  return outcome;
}

}  // namespace hv::viewport
