/*
 * Draws the project panel each frame from the screen state and CollabUi, and turns clicks into
 * changes of that state or requests to CollabUi. Control runs from the header through the preview
 * switch and the role selector to either the work file page or the owner's page, with early
 * returns where a stage takes over the rest of the panel. On the owner's page ProjectList turns
 * the loaded view and the current tab into a heading, a size and one page of rows. Requests are
 * held back while CollabUi is busy, and values read early in a frame keep their old state until
 * the next one.
 */
#include "workbench/collaboration/project_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <optional>
#include <variant>

#include "platform/unicode.hpp"
#include "project/records/queries.hpp"
#include "workbench/collaboration/exchange_panel.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/collaboration/internal/joined.hpp"
#include "workbench/collaboration/project_view_switch.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/list_widgets.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/short_id.hpp"
#include "workbench/ui/style.hpp"

namespace hv::collaboration {
namespace {

using ui::PaletteEntry;

constexpr std::string_view kWorkFileHint = "/path/work.json";
constexpr std::string_view kModelFileHint = "/path/model.json";
constexpr float kSpaceBeforeListButtons = 4;

// Reads the rectangle of the last ImGui item, so it must directly follow the control it describes.
// Controls recorded here are reported as enabled.
void record(ui::AccessibilityRegistry& registry, std::string_view label, ui::ControlKind kind,
            bool selected = false) {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  registry.record_control(
      {std::string(label), kind, ui::Rect{a.x, a.y, b.x, b.y}, true, selected, ""});
}

void wrapped(ui::AccessibilityRegistry& registry, std::string_view text, ui::Rgba colour) {
  internal::colour_label(registry, text, colour, true);
}

// A row of selectable values; true when `chosen` changed.
template <class Value, std::size_t N>
bool choice_row(ui::AccessibilityRegistry& registry,
                const std::pair<const char*, Value> (&values)[N], Value& chosen) {
  bool changed = false;
  // Selection is compared with the value from before the loop, so a click does not alter the
  // highlight of values drawn after it in the same frame.
  const Value before = chosen;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) ImGui::SameLine();
    const auto& [text, value] = values[i];
    const bool selected = before == value;
    // The explicit size keeps each value as wide as its text; a default Selectable fills the row
    // and would push its neighbours out. Clicking the value already selected does not count as a
    // change.
    if (ImGui::Selectable(text, selected, 0, ImGui::CalcTextSize(text)) && !selected) {
      chosen = value;
      changed = true;
    }
    record(registry, text, ui::ControlKind::tab, selected);
  }
  return changed;
}

// The one-line path field as wide as the panel; true when Enter ended its editing this frame.
bool path_line(ui::AccessibilityRegistry& registry, std::string& buffer, std::string_view hint,
               std::string_view name) {
  (void)ui::path_field(buffer, hint, ImGui::GetContentRegionAvail().x);
  const bool entered = ui::submitted_with_enter();
  record(registry, name, ui::ControlKind::text_field);
  return entered;
}

// The caption doubles as id and recorded label, so two buttons with the same caption in one id
// scope would clash.
bool button(ui::AccessibilityRegistry& registry, std::string_view caption, bool enabled) {
  return ui::labelled_button(caption, caption, caption, enabled, "", registry);
}

ProjectPanelFacts facts_of(const ProjectPanelContext& ctx) {
  const ProjectScreenState& s = ctx.screen;
  // Only a selected row other than a definition counts as a target. No selection gives false, and
  // so does a Definition, while the combined review gives true.
  const bool target =
      s.selected.has_value() && !std::holds_alternative<row_keys::Definition>(*s.selected);
  return {ctx.open, s.role == ProjectRole::owner, s.tab == ProjectTab::tree, target};
}

void work_file_role(ProjectPanelContext& ctx) {
  CollabUi& collab = ctx.collab;
  ProjectScreenState& s = ctx.screen;
  wrapped(ctx.registry, kWorkFileCaption, ctx.palette[PaletteEntry::muted_text]);
  const bool entered = path_line(ctx.registry, s.work_file_path, kWorkFileHint, kWorkFilePathName);
  const bool idle = !collab.busy();
  const bool clicked = button(ctx.registry, "Open work file", idle);
  // Enter in the field does not pass through the disabled button, so idleness is tested again
  // here.
  if ((clicked || entered) && idle) {
    // The offset belonged to the parts of the previously opened file, so it goes back to the
    // start.
    s.work_file_parts_offset = 0;
    (void)collab.open_work_file(ui::trimmed_path(s.work_file_path));
  }
  // The details come from the file CollabUi holds, not from the typed path, so editing the path
  // leaves them unchanged.
  if (!collab.work_file) return;
  const records::Assignment& a = collab.work_file->packet.assignment;
  const ui::Rgba text = ctx.palette[PaletteEntry::muted_text];
  wrapped(ctx.registry, fmt::format("Assignment {} for {}", ui::short_id(a.id), a.assignee), text);
  wrapped(ctx.registry, fmt::format("Base revision {}", ui::short_id(a.base)), text);
  wrapped(
      ctx.registry,
      fmt::format("Parts: {}", internal::joined(collab.work_file->packet.parts,
                                                [](const records::Component& c) { return c.id; })),
      text);
}

void no_project_yet(ProjectPanelContext& ctx) {
  CollabUi& collab = ctx.collab;
  ProjectScreenState& s = ctx.screen;
  wrapped(ctx.registry, kNoProjectYetText, ctx.palette[PaletteEntry::text]);
  const bool entered =
      path_line(ctx.registry, s.model_file_path, kModelFileHint, kModelFilePathName);
  const bool idle = !collab.busy();
  const bool clicked = button(ctx.registry, "Create project", idle);
  if ((clicked || entered) && idle)
    (void)collab.create_project(ui::trimmed_path(s.model_file_path));
}

// The current tab's cards, the pager and the list buttons.
void project_list(ProjectPanelContext& ctx, const ui::Rect& panel) {
  CollabUi& collab = ctx.collab;
  ProjectScreenState& s = ctx.screen;
  // Needs a loaded view: owner_role returns before this call when there is none.
  const ProjectList list(*collab.view, s.tab);
  internal::cut_label(ctx.registry, list.heading(), ctx.palette[PaletteEntry::text]);

  // Measured after the heading, so paging works with the height really left below it.
  const float height = panel.y1 - ImGui::GetCursorScreenPos().y;
  const ProjectPaging paging = project_paging(list.size(), height, s.page);
  // The page is written back before use, so the rows and the pager agree on the page that
  // project_paging returned. Page 2 with 5 rows per page starts at row 10.
  s.page = paging.page;
  for (const ProjectListRow& row : list.rows(s.page * paging.rows_per_page, paging.rows_per_page)) {
    const bool selected = s.selected.has_value() && *s.selected == row.key;
    if (ui::library_row(row.label, row.detail, row.accessible_text, selected, ctx.palette,
                        ctx.registry)
            .clicked) {
      s.selected = row.key;
      collab.clear_last_error();
      // This card was drawn with its old highlight, so another frame is needed to show the new
      // selection; the callback may be unset.
      if (ctx.repaint) ctx.repaint();
    }
  }
  // The cards are already drawn, so a page change made here shows on the next frame.
  if (paging.pages > 1) (void)ui::page_buttons(ctx.registry, s.page, paging.pages);

  ImGui::Dummy({0, kSpaceBeforeListButtons});
  const bool idle = !collab.busy();
  if (button(ctx.registry, "Combined review", idle)) {
    // The combined review has no card in the list, so selecting it leaves the cards unhighlighted.
    // It counts as a target when facts_of runs on the next frame.
    s.selected = row_keys::Combined{};
    collab.clear_last_error();
  }
  if (button(ctx.registry, "Reload project", idle)) (void)collab.request_load();
}

// Works through the states in order: no folder, an exchange page, no project, a view still
// loading, and finally the list. Each of the earlier ones returns, so the later code can rely on a
// folder and then on a view.
void owner_role(ProjectPanelContext& ctx, const ui::Rect& panel) {
  CollabUi& collab = ctx.collab;
  const ui::Palette& p = ctx.palette;
  ExchangePanelContext exchange_ctx{ctx.screen, collab, ctx.registry, p, ctx.choose_exchange_path};
  if (!collab.project) {
    // A true result means the exchange page has taken the panel, and nothing more is drawn below
    // it.
    if (exchange_page(exchange_ctx)) return;
    wrapped(ctx.registry, kNoFolderText, p[PaletteEntry::text]);
    open_from_exchange_button(exchange_ctx);
    return;
  }
  const std::string folder = platform::with_replacement_characters(*collab.project);
  internal::cut_label(ctx.registry, fmt::format("Folder {} \u00b7 acting as {}", folder, collab.actor),
           p[PaletteEntry::muted_text], folder);
  if (exchange_page(exchange_ctx)) return;
  // Three states: unset goes on to the tabs, true shows the text for a folder without a project,
  // and false offers to create one.
  if (collab.no_project.has_value()) {
    if (*collab.no_project) {
      wrapped(ctx.registry, kFolderWithoutProjectText, p[PaletteEntry::text]);
    } else {
      no_project_yet(ctx);
    }
    open_from_exchange_button(exchange_ctx);
    return;
  }
  // An error does not end the page, so a view that is still held stays listed beneath the message.
  if (collab.load_error) wrapped(ctx.registry, *collab.load_error, p[PaletteEntry::attention]);
  constexpr std::pair<const char*, ProjectTab> kTabs[] = {
      {"Tree", ProjectTab::tree}, {"Tasks", ProjectTab::tasks}, {"History", ProjectTab::history}};
  // choice_row writes into a copy so that the change goes through set_tab. project_list reads the
  // tab afterwards and so shows the new one in this same frame.
  ProjectTab tab = ctx.screen.tab;
  if (choice_row(ctx.registry, kTabs, tab)) ctx.screen.set_tab(tab);
  if (!collab.view) {
    wrapped(ctx.registry, kLoadingText, p[PaletteEntry::muted_text]);
    return;
  }
  project_list(ctx, panel);
  // Below the list, so that the cards keep their places whatever the exchange says.
  exchange_strip(exchange_ctx);
}

}  // namespace

// The component walk is done only for the tree tab and uses the last revision, which is the head.
// With no revisions tree_ stays empty.
ProjectList::ProjectList(const ProjectView& view, ProjectTab tab) : view_(view), tab_(tab) {
  if (tab_ == ProjectTab::tree && !view_.revisions.empty()) {
    tree_ = records::component_tree_rows(view_.revisions.back().record.model);
  }
}

std::uint64_t ProjectList::size() const {
  switch (tab_) {
    case ProjectTab::tree: return tree_.size();
    case ProjectTab::tasks: return view_.tasks.size();
    case ProjectTab::history: return view_.revisions.size();
  }
  return 0;
}

std::vector<ProjectListRow> ProjectList::rows(std::uint64_t first, std::uint64_t count) const {
  const std::uint64_t total = size();
  if (first >= total) return {};
  // The check above makes the subtraction unable to wrap below zero. With 12 rows, first 10 and
  // count 5, the count becomes 2.
  count = std::min(count, total - first);
  switch (tab_) {
    case ProjectTab::tree: {
      // The walk counted the uses already; the page's rows need only theirs.
      const auto page = std::span(tree_).subspan(first, count);
      std::map<std::string, std::uint64_t> uses;
      for (const records::ComponentRow& row : page) {
        // Definitions without uses get no entry in the map, and a repeated id keeps its first
        // count.
        if (row.uses > 0) uses.emplace(row.id, row.uses);
      }
      // back() is valid here: reaching this line means tree_ has rows, which the constructor fills
      // only when a revision exists.
      return definition_tree_rows(page, view_.revisions.back().record.model.components, uses);
    }
    case ProjectTab::tasks:
      return task_rows(std::span(view_.tasks).subspan(first, count));
    case ProjectTab::history:
      // Newest first: the page's revisions lie `first` from the end.
      return project_history_rows(std::span(view_.revisions).subspan(total - first - count, count));
  }
  return {};
}

std::string ProjectList::heading() const {
  switch (tab_) {
    case ProjectTab::tree: {
      if (view_.revisions.empty()) return "0 definitions at head";
      const records::Revision& head = view_.revisions.back();
      // Counts the components in the head's model, while size() counts tree rows, so paging must
      // not be based on this number.
      return fmt::format("{} definitions at head {}", head.record.model.components.size(),
                         ui::short_id(head.id));
    }
    case ProjectTab::tasks: {
      const auto open = std::ranges::count_if(view_.tasks, [](const records::Task& t) {
        return std::holds_alternative<records::Status::Open>(t.status);
      });
      return fmt::format("{} assignment(s), {} open", view_.tasks.size(), open);
    }
    case ProjectTab::history:
      return fmt::format("{} revision(s), newest first", view_.revisions.size());
  }
  return {};
}

void project_panel(ProjectPanelContext& ctx, const ui::Rect& panel) {
  ProjectScreenState& s = ctx.screen;
  CollabUi& collab = ctx.collab;
  // Taken before anything is drawn, so the header and the preview switch see the role, tab and
  // selection as the last frame left them.
  const ProjectPanelFacts facts = facts_of(ctx);

  // 1. The header, 2. the preview check, 3. the preview's controls alone while it is on.
  project_panel_header(ctx.run_command, facts, collab, s.preview, ctx.palette, ctx.registry);
  // The wrapper gives the switch something to call even when no preview controls were supplied.
  const auto controls = [&ctx] {
    if (ctx.preview_controls) ctx.preview_controls();
  };
  // True ends the panel here, so neither the role selector nor a role's page is drawn.
  if (project_view_switch(facts, collab, s.preview, controls)) return;

  // 4. The role selector.
  constexpr std::pair<const char*, ProjectRole> kRoles[] = {{"Owner", ProjectRole::owner},
                                                            {"Work file", ProjectRole::work_file}};
  ProjectRole role = s.role;
  // s.role is read again below, so a newly chosen role shows its page in this same frame.
  if (choice_row(ctx.registry, kRoles, role)) s.set_role(role);

  // 5. The contributor, 6. to 12. the owner.
  if (s.role == ProjectRole::work_file) {
    work_file_role(ctx);
  } else {
    owner_role(ctx, panel);
  }
}

}  // namespace hv::collaboration
