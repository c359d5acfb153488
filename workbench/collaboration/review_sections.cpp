/*
 * Builds the strings of the return headings, conflicts and recovery steps apart from drawing them,
 * so that they can be compared without a window. Each drawing function makes its strings or rows
 * anew on every call and keeps nothing between frames. The two tables take their rows from the
 * builders in review_texts and pass them to ui::review_table with the caller's registry.
 */
#include "workbench/collaboration/review_sections.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "platform/unicode.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"

namespace hv::collaboration {

std::vector<std::string> return_heading_texts(const ReviewView& view) {
  std::vector<std::string> lines;
  for (const ReviewReturn& r : view.returns) {
    // A path that ends in a separator has an empty file name, so "/w/ret/" is shown whole, while
    // "/w/ret.json" becomes "ret.json".
    const std::string name = std::filesystem::path(r.path).filename().string();
    lines.push_back(fmt::format("Return from {} for assignment {} ({})", r.assignee, r.assignment,
                                platform::with_replacement_characters(name.empty() ? r.path : name)));
  }
  return lines;
}

void return_headings(const ReviewView& view) {
  for (const std::string& line : return_heading_texts(view)) ui::bold_label(line);
}

void unchecked_changes_heading() { ui::bold_label(kUncheckedChangesHeading); }

std::vector<std::string> conflict_row_texts(const std::vector<ConflictView>& conflicts) {
  std::vector<std::string> lines;
  for (const ConflictView& c : conflicts) {
    // Four lines per conflict, heading first: conflict_rows finds the headings by this count.
    lines.push_back(fmt::format("Conflict on {}", c.id));
    lines.push_back(fmt::format("base shape {}", c.base));
    lines.push_back(fmt::format("current shape {}", c.head));
    lines.push_back(fmt::format("returned shape {}", c.proposal));
  }
  return lines;
}

void conflict_rows(const std::vector<ConflictView>& conflicts) {
  const auto lines = conflict_row_texts(conflicts);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Indices 0, 4, 8 and so on are the "Conflict on" lines. A line added per conflict in
    // conflict_row_texts must change this 4 too.
    if (i % 4 == 0) {
      ui::bold_label(lines[i]);
    } else {
      ui::wrapped_text(lines[i]);
    }
  }
}

std::vector<std::string> recovery_step_texts() {
  constexpr std::string_view kSteps[] = {
      "Keep the returned file: it is untouched.",
      "Revoke the old assignment (Tasks).",
      "Issue a fresh assignment from the current head.",
      "Reapply the intended edits to the fresh work file and return it.",
  };
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    // The number comes from the position in kSteps, so moved or inserted steps renumber
    // themselves.
    lines.push_back(fmt::format("{}. {}", i + 1, kSteps[i]));
  }
  return lines;
}

void recovery_steps() {
  ui::bold_label(kRecoveryHeading);
  for (const std::string& line : recovery_step_texts()) ui::wrapped_text(line);
}

void changed_dimensions_table(const ReviewView& view, ui::AccessibilityRegistry* registry) {
  const auto rows = review_changed_rows(view);
  ui::review_table(kChangedDimensionsTitle, kChangedDimensionsColumns, rows, registry);
}

void interfaces_table(std::string_view title, std::span<const records::Interface> interfaces,
                      ui::AccessibilityRegistry* registry) {
  const auto rows = interface_rows(interfaces);
  ui::review_table(title, kInterfaceColumns, rows, registry);
}

void review_limits_section() { ui::framed_text(kLimitsHeading, kLimitsText); }

}  // namespace hv::collaboration
