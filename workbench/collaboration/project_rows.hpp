// The rows of the Project panel's lists and of the definitions table: one row per occurrence of
// a definition in the head model's tree (indented two spaces per level), and one per revision,
// newest first. Rows are plain texts, rebuilt from the loaded project whenever they are drawn.
//
// A tree row whose id names no definition breaks the project model's invariant and ends the
// program ("tree rows are definitions", "a definition"); nothing else fails.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "project/records/model.hpp"
#include "project/records/project_file.hpp"
#include "project/records/queries.hpp"
#include "project/records/task.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/accessibility.hpp"

namespace hv::collaboration {

// What a list row stands for.
namespace row_keys {
struct Definition {
  std::string id;
  friend bool operator==(const Definition&, const Definition&) = default;
};
struct Task {
  std::string id;  // assignment id
  friend bool operator==(const Task&, const Task&) = default;
};
struct Revision {
  std::string id;
  friend bool operator==(const Revision&, const Revision&) = default;
};
// The combined review of the typed list of returned files; no row stands for it.
struct Combined {
  friend bool operator==(const Combined&, const Combined&) = default;
};
}  // namespace row_keys

// Also the Project panel's selected item.
using ProjectListKey =
    std::variant<row_keys::Definition, row_keys::Task, row_keys::Revision, row_keys::Combined>;

struct ProjectListRow {
  ProjectListKey key;
  std::string label;            // the first line
  std::string detail;           // the second line
  std::string accessible_text;  // the row as one sentence
  friend bool operator==(const ProjectListRow&, const ProjectListRow&) = default;
};

inline constexpr std::string_view kDefinitionColumns[] = {"Definition", "Kind", "Dimensions"};
inline constexpr std::string_view kCandidateTableTitle = "Full candidate hierarchy and dimensions";

// "assembly", "block", "drilled plate" or "pin".
[[nodiscard]] std::string_view definition_kind_name(const records::Shape& shape);

// One row per tree row, in order; `uses` as collect_child_ids gives them (the root has none).
[[nodiscard]] std::vector<ProjectListRow> definition_tree_rows(
    std::span<const records::ComponentRow> tree, std::span<const records::Component> definitions,
    const std::map<std::string, std::uint64_t>& uses);

// Per tree row: the indented id, the kind's name and the shape's details.
[[nodiscard]] std::vector<TableRow> definition_table_rows(
    std::span<const records::ComponentRow> tree, std::span<const records::Component> definitions);

// The model's tree as a table under the title (review_table).
void definitions_table(std::string_view title, const records::Model& model,
                       ui::AccessibilityRegistry* registry = nullptr);

// "Project tree at head {short head}".
[[nodiscard]] std::string head_tree_title(std::string_view head);

// One row per revision, from the last (the head) to the first.
[[nodiscard]] std::vector<ProjectListRow> project_history_rows(
    std::span<const records::Revision> revisions);

// One row per task, in the project's order: "{assignee} · {parts}", "{short id} · {outcome}".
[[nodiscard]] std::vector<ProjectListRow> task_rows(std::span<const records::Task> tasks);

}  // namespace hv::collaboration
