#include "workbench/collaboration/project_view_switch.hpp"

#include <imgui.h>

#include <optional>
#include <string_view>

#include "workbench/collaboration/internal/labelled_button.hpp"

namespace hv::collaboration {

bool project_view_switch_available(const ProjectPanelFacts& panel, const CollabUi& collab) {
  return panel.open && panel.owner_view && panel.tree_tab && !panel.review_target &&
         collab.view.has_value() && !collab.review && !collab.unwritten && !collab.last_error &&
         !collab.load_error && !collab.parallel_prompt;
}

void project_view_switch_button(const ProjectPanelFacts& panel, const CollabUi& collab,
                                viewport::AssemblyPreviewState& preview,
                                ui::AccessibilityRegistry& registry) {
  if (!project_view_switch_available(panel, collab) || collab.busy()) return;
  const char* caption = preview.three_d ? kShowTreeCaption : kShowPreviewCaption;
  if (!internal::labelled_button(caption, "project view switch", caption, true, "", registry)) {
    return;
  }
  preview.three_d = !preview.three_d;
  preview.drop_view();
  preview.notice.reset();
}

void project_panel_header(const RunCommand& run, const ProjectPanelFacts& panel,
                          const CollabUi& collab, viewport::AssemblyPreviewState& preview,
                          ui::AccessibilityRegistry& registry) {
  project_panel_close(run, registry);
  if (!project_view_switch_available(panel, collab) || collab.busy()) return;
  ImGui::SameLine();
  project_view_switch_button(panel, collab, preview, registry);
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
  if (!collab.busy() && !collab.view->revisions.empty()) head = collab.view->revisions.back().id;
  viewport::reset_assembly_view_on_revision(preview, head);
  if (collab.busy() || !preview.three_d) return false;
  draw_preview();
  if (preview.notice) ImGui::TextWrapped("%s", preview.notice->c_str());
  return true;
}

}  // namespace hv::collaboration
