#include "workbench/viewport/viewport_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/viewport_texts.hpp"

namespace hv::viewport {
namespace {

// The area: one item under the fixed id, pressed by either button on the click itself and held
// while the button stays down, so that a drag keeps it.
AreaResponse claim_area(ui::Rect rect, bool focused) {
  const ImGuiID id = ui::kViewportWidgetId;
  const ImRect bb({rect.x0, rect.y0}, {rect.x1, rect.y1});
  ImGui::SetCursorScreenPos(bb.Min);
  ImGui::ItemSize(bb);
  AreaResponse r;
  r.rect = rect;
  if (ImGui::ItemAdd(bb, id)) {
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(
        bb, id, &hovered, &held,
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
            ImGuiButtonFlags_PressedOnClick);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    r.hovered = hovered;
    r.clicked = pressed && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    r.secondary_clicked = pressed && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    r.double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    r.keyboard_activated = g.NavActivateId == id;
    r.dragged = held && (ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left) ||
                         ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Right));
  }
  r.focused = focused;
  if (ImGui::IsMousePosValid()) {
    const ImVec2 p = ImGui::GetIO().MousePos;
    r.pointer = ScreenPoint{p.x, p.y};
  }
  return r;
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
  if (input.rectangle) {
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
  outcome.response = claim_area(rect, ctx.viewport_focused);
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

  // 5.-7. The pointer, wheel and keys arrive with navigation and picking.

  // 8. The painter.
  paint_viewport(ctx, rect, state, input, colours);
  return outcome;
}

}  // namespace hv::viewport
