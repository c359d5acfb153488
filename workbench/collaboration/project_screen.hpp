// The Project panel's own state (role, tab, page, selected item and the typed texts), held by the
// application object and touched only by the window's thread, with the two pure rules the panel
// runs every frame: how many rows fit on a page of the list, and which review the selected item
// stands for. Nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workbench/collaboration/layout_editor.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/service_types.hpp"
#include "workbench/viewport/assembly_view.hpp"

namespace hv::collaboration {

class CollabUi;

enum class ProjectRole : std::uint8_t { owner, work_file };
enum class ProjectTab : std::uint8_t { tree, tasks, history };

// What the panel's exchange page was opened for, and the fields a file browser may fill.
enum class ExchangeAction : std::uint8_t { publish, open };
enum class ExchangeField : std::uint8_t { location, identity_file, known_hosts_file, new_folder };

// The exchange page: a folder or an ssh:// address, for ssh the two key files, and for Open from
// exchange the new project folder. `publishing` is set while a confirmed publication runs.
struct ExchangeForm {
  ExchangeAction action = ExchangeAction::publish;
  std::string location{};
  std::string identity_file{};
  std::string known_hosts_file{};
  std::string new_folder{};
  bool publishing = false;
  [[nodiscard]] std::string& field(ExchangeField which);
  // The record the request carries: the location trimmed, the key files only for ssh.
  [[nodiscard]] exchange::ExchangeLink link() const;
  [[nodiscard]] bool is_ssh() const;
};

// Whether the panel is open is the application's panel toggle, not a field here.
struct ProjectScreenState {
  ProjectRole role = ProjectRole::owner;
  ProjectTab tab = ProjectTab::tree;
  std::uint64_t page = 0;               // set to 0 whenever the role or the tab changes
  std::uint64_t work_file_parts_offset = 0;
  std::optional<ProjectListKey> selected;  // the item the review area works on
  std::string work_file_path;
  std::string model_file_path;
  // Typed in the review area; one returned-file path is shared by every task.
  std::string returned_file_path;
  std::string reissue_path;
  std::string combined_list;
  std::string assignee;
  std::string new_work_file_path;
  std::string proposal_path;  // the work file editor's new proposal file
  std::string layout_path;    // the assembly preview's layout file; kept while the preview is off
  // The assembly preview: its 3D view flag, the loaded layout and the notice about it.
  viewport::AssemblyPreviewState preview;
  // The layout editor, shown in the preview area in place of the view while open.
  std::optional<LayoutEditorState> layout_editor;
  // The exchange page, drawn in place of the tabs while open.
  std::optional<ExchangeForm> exchange_form;

  // Role and tab changes go through these so that the page returns to 0; the selection stays.
  void set_role(ProjectRole next);
  void set_tab(ProjectTab next);
};

// Rows are 40 points high and counted as 44 for paging.
inline constexpr float kProjectRowPitch = 44;

struct ProjectPaging {
  std::uint64_t rows_per_page = 1;
  std::uint64_t pages = 1;
  std::uint64_t page = 0;  // the stored page, lowered to the last page
  friend bool operator==(const ProjectPaging&, const ProjectPaging&) = default;
};

// `height` is the space from the list's top to the panel's bottom. When every row fits in
// height − 100 there is one page; otherwise height − 130 leaves room for the page buttons.
[[nodiscard]] ProjectPaging project_paging(std::uint64_t rows, float height, std::uint64_t page);

// The typed combined list: one path per line ("\r\n" ends a line too), trimmed, empty lines
// dropped, sorted component by component (a path sorts before the paths it leads), duplicates kept.
[[nodiscard]] std::vector<std::string> combined_list_paths(std::string_view text);

// What the selected key asks the review area to review: nothing in the Work file role, for a
// definition or without a key.
[[nodiscard]] ReviewSelection project_review_selection(const ProjectScreenState& state);

// project_review_selection handed to the collaboration state (which ignores an equal selection).
void update_review_selection(const ProjectScreenState& state, CollabUi& collab);

}  // namespace hv::collaboration
