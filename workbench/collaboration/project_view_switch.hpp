// The Project panel's switch between its definitions tree and the assembly preview of the head
// revision ("3D view" / "Back to tree"), and the panel's header buttons.
//
// The switch is available only while the panel is open on the owner's Tree tab with no review
// target chosen, a project is loaded and the collaboration state holds no review, unwritten
// work file, refusal, load error or parallel prompt. Whenever it is not, the preview is turned
// off and its loaded layout and notice dropped, so the panel shows the tree again. Nothing here
// fails.
#pragma once

#include <functional>
#include <string_view>

#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/viewport/assembly_view.hpp"

namespace hv::collaboration {

inline constexpr const char* kShowPreviewCaption = "3D view";
inline constexpr const char* kShowTreeCaption = "Back to tree";

// What the Project panel knows of itself this frame.
struct ProjectPanelFacts {
  bool open = false;
  bool owner_view = false;     // the owner's view, not the contributor's work-file view
  bool tree_tab = false;       // its "Tree" tab is selected
  bool review_target = false;  // a review target is chosen on the project screen
};

[[nodiscard]] bool project_view_switch_available(const ProjectPanelFacts& panel,
                                                 const CollabUi& collab);

// "3D view" while the preview is off, "Back to tree" while it is on; drawn only while the switch
// is available and no request is pending. A click flips the preview and drops its layout and
// notice.
void project_view_switch_button(const ProjectPanelFacts& panel, const CollabUi& collab,
                                viewport::AssemblyPreviewState& preview,
                                ui::AccessibilityRegistry& registry);

inline constexpr std::string_view kProjectHeading = "Project";

// The Project panel's header row: the heading "Project" at the left; at the right end "Close"
// (command 42) with the switch button left of it.
void project_panel_header(const ui::RunCommand& run, const ProjectPanelFacts& panel,
                          const CollabUi& collab, viewport::AssemblyPreviewState& preview,
                          const ui::Palette& palette, ui::AccessibilityRegistry& registry);

// Called before the panel draws its tree. Keeps the preview in step with the head revision (with
// none while a request runs, which turns it off) and, while it is on, draws `draw_preview`: true
// when it drew the preview in place of the tree. The notice is the preview area's to show.
bool project_view_switch(const ProjectPanelFacts& panel, const CollabUi& collab,
                         viewport::AssemblyPreviewState& preview,
                         const std::function<void()>& draw_preview);

}  // namespace hv::collaboration
