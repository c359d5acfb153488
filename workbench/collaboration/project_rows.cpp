/*
 * Turns project records into the text rows that the panel's lists and the definitions table show.
 * Both definition views index the definitions by id, then walk the tree rows in order and look
 * each one up, so a definition used in several places gives several rows. History and task rows
 * come straight from their records. Visible texts use short ids, while the row keys keep the full
 * id for selection.
 */
#include "workbench/collaboration/project_rows.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/check.hpp"
#include "platform/overloaded.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/short_id.hpp"

namespace hv::collaboration {
namespace {

// The definitions by id; the tree of a large model looks every row up once.
using DefinitionIndex = std::map<std::string_view, const records::Component*>;

// The index copies nothing: its keys view the ids and its values point at the components, so
// `definitions` must outlive it. For a repeated id the first definition stays.
DefinitionIndex index_definitions(std::span<const records::Component> definitions) {
  DefinitionIndex index;
  for (const records::Component& c : definitions) index.emplace(c.id, &c);
  return index;
}

const records::Component& definition_of(const DefinitionIndex& index, std::string_view id,
                                        const char* invariant) {
  const auto found = index.find(id);
  // Must come before the dereference, since a missing id leaves `found` at the end. `invariant` is
  // the caller's wording, which tells the two callers apart.
  HV_CHECK(found != index.end(), invariant);
  return *found->second;
}

// A row at depth 2 gets four spaces before its id; the root at depth 0 gets none.
std::string indented(const records::ComponentRow& row) {
  return std::string(2 * row.depth, ' ') + row.id;
}

// An id that is absent or counted 0 is taken for the root, which nothing uses. A count of 3 gives
// "used 3× (shared)".
std::string use_text(const std::map<std::string, std::uint64_t>& uses, const std::string& id) {
  const auto found = uses.find(id);
  const std::uint64_t count = found == uses.end() ? 0 : found->second;
  if (count == 0) return "root";
  if (count == 1) return "used once";
  return fmt::format("used {}\u00d7 (shared)", count);
}

}  // namespace

// There is no catch-all case, so a new kind of shape fails to compile until it is named here. The
// views point at literals and stay valid.
std::string_view definition_kind_name(const records::Shape& shape) {
  return std::visit(
      platform::Overloaded{
          [](const records::Shape::Assembly&) { return std::string_view("assembly"); },
          [](const records::Shape::Block&) { return std::string_view("block"); },
          [](const records::Shape::Plate&) { return std::string_view("drilled plate"); },
          [](const records::Shape::Pin&) { return std::string_view("pin"); },
      },
      static_cast<const records::Shape::variant&>(shape));
}

std::vector<ProjectListRow> definition_tree_rows(std::span<const records::ComponentRow> tree,
                                                 std::span<const records::Component> definitions,
                                                 const std::map<std::string, std::uint64_t>& uses) {
  const DefinitionIndex index = index_definitions(definitions);
  std::vector<ProjectListRow> rows;
  rows.reserve(tree.size());
  for (const records::ComponentRow& row : tree) {
    const records::Component& c = definition_of(index, row.id, "tree rows are definitions");
    const std::string used = use_text(uses, row.id);
    const std::string_view repeated = row.repeated ? " \u00b7 repeated use" : "";
    // An assembly's spoken text leaves out the shape details that the other kinds end with; its
    // visible second line is built the same way as theirs.
    const bool assembly = std::holds_alternative<records::Shape::Assembly>(c.shape);
    // Rows of a definition that occurs twice carry equal keys, so a key identifies the definition,
    // not the place in the tree.
    rows.push_back(
        {row_keys::Definition{row.id}, indented(row),
         fmt::format("{} \u00b7 {}{}", shape_dimensions_text(c.shape), used, repeated),
         assembly ? fmt::format("{}, assembly, {}{}", row.id, used, repeated)
                  : fmt::format("{}, {}, {}{}, {}", row.id, definition_kind_name(c.shape), used,
                                repeated, shape_details_text(c.shape))});
  }
  return rows;
}

std::vector<TableRow> definition_table_rows(std::span<const records::ComponentRow> tree,
                                            std::span<const records::Component> definitions) {
  const DefinitionIndex index = index_definitions(definitions);
  std::vector<TableRow> rows;
  rows.reserve(tree.size());
  for (const records::ComponentRow& row : tree) {
    const records::Component& c = definition_of(index, row.id, "a definition");
    rows.push_back({indented(row), std::string(definition_kind_name(c.shape)),
                    shape_details_text(c.shape)});
  }
  return rows;
}

void definitions_table(std::string_view title, const records::Model& model,
                       ui::AccessibilityRegistry* registry) {
  // Rows and definitions come from the same model, which is what lets the lookup by id succeed.
  const std::vector<records::ComponentRow> tree = records::component_tree_rows(model);
  ui::review_table(title, kDefinitionColumns, definition_table_rows(tree, model.components),
                   registry);
}

std::string head_tree_title(std::string_view head) {
  return fmt::format("Project tree at head {}", ui::short_id(head));
}

std::vector<ProjectListRow> project_history_rows(std::span<const records::Revision> revisions) {
  std::vector<ProjectListRow> rows;
  rows.reserve(revisions.size());
  // Revisions are stored oldest first, so walking backwards puts the head on top. An empty history
  // gives no rows.
  for (auto it = revisions.rbegin(); it != revisions.rend(); ++it) {
    const std::string id = ui::short_id(it->id);
    const std::string action = history_action_text(it->record.action);
    rows.push_back({row_keys::Revision{it->id}, fmt::format("{} \u00b7 {}", id, action),
                    fmt::format("by {}", it->record.by),
                    fmt::format("Revision {}, {}, by {}", id, action, it->record.by)});
  }
  return rows;
}

std::vector<ProjectListRow> task_rows(std::span<const records::Task> tasks) {
  std::vector<ProjectListRow> rows;
  rows.reserve(tasks.size());
  for (const records::Task& task : tasks) {
    const records::Assignment& a = task.assignment;
    const std::string id = ui::short_id(a.id);
    // Parts keep the order of the assignment: leaf and pin give "leaf, pin".
    const std::string parts = fmt::format("{}", fmt::join(a.parts, ", "));
    const std::string outcome = task_outcome_text(task.status);
    // The key is the full assignment id, because the shortened one in the texts is for reading
    // only.
    rows.push_back({row_keys::Task{a.id}, fmt::format("{} \u00b7 {}", a.assignee, parts),
                    fmt::format("{} \u00b7 {}", id, outcome),
                    fmt::format("Assignment {} for {}, parts {}, {}", id, a.assignee, parts, outcome)});
  }
  return rows;
}

}  // namespace hv::collaboration
