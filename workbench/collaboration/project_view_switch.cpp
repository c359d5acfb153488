/*
 * Draws the Project panel's header row and decides in each frame whether the assembly preview
 * takes the place of the definitions tree. The availability test is shared by the button, the
 * header layout and the body switch, while a pending request is checked separately by each of
 * them. The preview state is passed by reference, so a click in the header already affects a
 * project_view_switch call that follows in the same frame.
 */
#include "workbench/collaboration/project_view_switch.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::collaboration {

bool project_view_switch_available(const ProjectPanelFacts& panel, const CollabUi& collab) {
  // Callers rely on the view check here: project_view_switch dereferences collab.view once this
  // has returned true.
  return panel.open && panel.owner_view && panel.tree_tab && !panel.review_target &&
         collab.view.has_value() && !collab.review && !collab.unwritten && !collab.last_error &&
         !collab.load_error && !collab.parallel_prompt;
}

void project_view_switch_button(const ProjectPanelFacts& panel, const CollabUi& collab,
                                viewport::AssemblyPreviewState& preview,
                                ui::AccessibilityRegistry& registry) {
  if (!project_view_switch_available(panel, collab) || collab.busy()) return;
  const char* caption = preview.three_d ? kShowTreeCaption : kShowPreviewCaption;
  if (!ui::labelled_button(caption, "project view switch", caption, true, "", registry)) {
    return;
  }
  preview.three_d = !preview.three_d;
  preview.drop_view();
  preview.notice.reset();
}

void project_panel_header(const ui::RunCommand& run, const ProjectPanelFacts& panel,
                          const CollabUi& collab, viewport::AssemblyPreviewState& preview,
                          const ui::Palette& palette, ui::AccessibilityRegistry& registry) {
  ImGui::AlignTextToFramePadding();
  ui::section_heading(kProjectHeading, palette);
  // ImGui reports the rectangle of the last item, so it is read before anything else is drawn.
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  registry.record_control(
      {std::string(kProjectHeading), ui::ControlKind::label, ui::Rect{a.x, a.y, b.x, b.y}, true,
       false, ""});
  // The buttons end at the row's right edge, the switch left of "Close".
  const bool toggle = project_view_switch_available(panel, collab) && !collab.busy();
  // The widths are added up before drawing, as text plus padding on both sides, because the row is
  // placed from its left end.
  const ImGuiStyle& style = ImGui::GetStyle();
  const auto button_width = [&](const char* caption) {
    return ImGui::CalcTextSize(caption).x + 2 * style.FramePadding.x;
  };
  float width = button_width("Close");
  if (toggle) {
    width += style.ItemSpacing.x +
             button_width(preview.three_d ? kShowTreeCaption : kShowPreviewCaption);
  }
  // When the buttons are wider than the space, the offset is 0, which ImGui takes as directly
  // after the heading.
  ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - width));
  if (toggle) {
    project_view_switch_button(panel, collab, preview, registry);
    ImGui::SameLine();
  }
  ui::project_panel_close(run, registry);
}

bool project_view_switch(const ProjectPanelFacts& panel, const CollabUi& collab,
                         viewport::AssemblyPreviewState& preview,
                         const std::function<void()>& draw_preview) {
  if (!project_view_switch_available(panel, collab)) {
    viewport::reset_assembly_view_on_revision(preview, std::nullopt);
    return false;
  }
  // While a request runs the head may be about to move: the preview goes back to the tree.
  std::optional<std::string_view> head;
  // The last revision is the newest. The view points into the collaboration state and is used only
  // during this call.
  if (!collab.busy() && !collab.view->revisions.empty()) head = collab.view->revisions.back().id;
  viewport::reset_assembly_view_on_revision(preview, head);
  // Read after the reset, which may have turned the preview off. A changed head can leave it on
  // without a layout, and draw_preview still runs then.
  if (collab.busy() || !preview.three_d) return false;
  draw_preview();
  return true;
}

}  // namespace hv::collaboration
