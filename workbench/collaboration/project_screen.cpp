/*
 * Turns the Project panel's stored state into what a frame needs: the exchange link, the page of
 * the list to show and the review the selected item stands for. The functions compute from their
 * arguments alone, apart from the role and tab setters and update_review_selection, which passes
 * the result on to the collaboration state.
 */
#include "workbench/collaboration/project_screen.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/ui/review_tables.hpp"

namespace hv::collaboration {
namespace {

std::uint64_t rows_in(float space) {
  // The lower bound of one row height keeps a negative space away from the unsigned conversion,
  // where it would be undefined.
  const float usable = std::max(kProjectRowPitch, space);
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(usable / kProjectRowPitch)));
}

}  // namespace

std::string& ExchangeForm::field(ExchangeField which) {
  switch (which) {
    case ExchangeField::location: return location;
    case ExchangeField::identity_file: return identity_file;
    case ExchangeField::known_hosts_file: return known_hosts_file;
    case ExchangeField::new_folder: return new_folder;
  }
  return location;
}

bool ExchangeForm::is_ssh() const { return ui::trimmed_path(location).starts_with("ssh://"); }

exchange::ExchangeLink ExchangeForm::link() const {
  // Key files typed earlier stay in the form but are left out of a folder's link.
  if (!is_ssh()) return {ui::trimmed_path(location), {}, {}};
  return {ui::trimmed_path(location), ui::trimmed_path(identity_file),
          ui::trimmed_path(known_hosts_file)};
}

void ProjectScreenState::set_role(ProjectRole next) {
  if (next == role) return;
  role = next;
  page = 0;
}

void ProjectScreenState::set_tab(ProjectTab next) {
  if (next == tab) return;
  tab = next;
  page = 0;
}

ProjectPaging project_paging(std::uint64_t rows, float height, std::uint64_t page) {
  ProjectPaging paging;
  paging.rows_per_page = rows_in(height - 100);
  // With 10 rows at height 400, 300 / 44 gives 6 rows, too few, so 270 / 44 is used and also gives
  // 6. That makes (10 + 5) / 6 = 2 pages, and a stored page 3 becomes 1.
  if (paging.rows_per_page < rows) paging.rows_per_page = rows_in(height - 130);
  // At least one page, even for no rows; otherwise pages - 1 below would wrap around.
  paging.pages = std::max<std::uint64_t>(1, (rows + paging.rows_per_page - 1) / paging.rows_per_page);
  paging.page = std::min(page, paging.pages - 1);
  return paging;
}

std::vector<std::string> combined_list_paths(std::string_view text) {
  std::vector<std::string> paths;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps to 0, and the loop would read the same
    // text for ever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string path = ui::trimmed_path(line);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  std::ranges::stable_sort(paths, [](const std::string& a, const std::string& b) {
    return std::filesystem::path(a).compare(std::filesystem::path(b)) < 0;
  });
  return paths;
}

ReviewSelection project_review_selection(const ProjectScreenState& state) {
  // The selection survives a role change, so the role has to be checked here as well.
  if (state.role == ProjectRole::work_file || !state.selected) return selections::Nothing{};
  const ProjectListKey& key = *state.selected;
  if (const auto* task = std::get_if<row_keys::Task>(&key))
    return selections::Return{task->id, ui::trimmed_path(state.returned_file_path)};
  if (const auto* revision = std::get_if<row_keys::Revision>(&key))
    return selections::Restore{revision->id};
  if (std::holds_alternative<row_keys::Combined>(key))
    return selections::Combined{combined_list_paths(state.combined_list)};
  return selections::Nothing{};
}

void update_review_selection(const ProjectScreenState& state, CollabUi& collab) {
  collab.set_selection(project_review_selection(state));
}

}  // namespace hv::collaboration
