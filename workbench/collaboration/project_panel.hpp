// The Project panel, drawn once per frame into the window's "project" region: the owner's
// project folder (create the project from a model file, browse its definition tree, tasks and
// history in pages of cards, pick the item the review area works on, reload, and its exchange:
// exchange_panel.hpp) and the contributor's work file. It writes only the ProjectScreenState and sends Load, Create and
// OpenWorkFile through the collaboration state, which answers on a later frame; it touches no
// file. Every control is recorded in the accessibility registry under its label.
//
// Nothing here fails: a request refused at sending time becomes the collaboration state's status
// line, the service's refusals arrive as its replies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kWorkFileCaption =
    "Open a work file from the owner. No project folder is needed. Absolute path:";
inline constexpr std::string_view kNoFolderText =
    "No collaboration project folder is configured. Start with --collab-project <folder>. A "
    "contributor needs only a work file.";
inline constexpr std::string_view kNoProjectYetText =
    "The folder has no project yet. Create it from a model file (absolute path):";
inline constexpr std::string_view kFolderWithoutProjectText =
    "This folder exists but holds no project. A project is created only in a new folder: restart "
    "with a new --collab-project name.";
inline constexpr std::string_view kLoadingText = "Loading the project\u2026";
inline constexpr std::string_view kWorkFilePathName = "Work file path";
inline constexpr std::string_view kModelFilePathName = "Model file path";

// What the panel draws with and whom it tells.
struct ProjectPanelContext {
  ProjectScreenState& screen;
  CollabUi& collab;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& palette;
  bool open = false;       // the window's Project panel toggle
  ui::RunCommand run_command;  // "Close" runs command 42
  std::function<void()> repaint;
  // The assembly preview's inspection controls, drawn in place of the panel's content while the
  // 3D view is on; none draws nothing there.
  std::function<void()> preview_controls;
  // Opens the file browser for a field of the exchange page; none leaves its Browse buttons out.
  std::function<void(ExchangeField)> choose_exchange_path;
};

// The list of one tab over the loaded project: how many rows it has, and the rows of one page,
// built on demand (a large tree formats only the rows on screen).
class ProjectList {
 public:
  ProjectList(const ProjectView& view, ProjectTab tab);
  [[nodiscard]] std::uint64_t size() const;
  // The rows from `first`, at most `count` of them, in the tab's order.
  [[nodiscard]] std::vector<ProjectListRow> rows(std::uint64_t first, std::uint64_t count) const;
  // "{} definitions at head {}", "{} assignment(s), {} open" or "{} revision(s), newest first".
  [[nodiscard]] std::string heading() const;

 private:
  const ProjectView& view_;
  ProjectTab tab_;
  std::vector<records::ComponentRow> tree_;  // the Tree tab's rows, in walk order
};

// The panel inside `panel` (the region's rectangle on the screen; its bottom edge bounds the
// list).
void project_panel(ProjectPanelContext& ctx, const ui::Rect& panel);

}  // namespace hv::collaboration
