// One frame's rows of the Project panel at a large project: `definition_tree_rows` of 8192
// components and `project_history_rows` of 1024 revisions, beside formatting the same number of
// row strings (label, detail, accessible text) with fmt alone in the same run. The ratio is what
// the lookups, the use texts and the shape texts add to the formatting itself.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "project/records/queries.hpp"
#include "workbench/collaboration/project_rows.hpp"

namespace bench_project_rows {

namespace co = hv::collaboration;
namespace pr = hv::records;

constexpr std::size_t kComponents = 8192;
constexpr std::size_t kRevisions = 1024;

// A root over groups of up to 63 parts (8192 components in all), plates, pins and blocks in
// turn; every group lists its first part twice.
pr::Model big_model() {
  pr::Model m;
  m.root = "root";
  pr::Shape::Assembly root;
  std::vector<pr::Component> parts;
  std::size_t total = 1;
  std::size_t next = 0;
  while (total < kComponents) {
    const std::string group = fmt::format("group-{:03}", root.children.size());
    root.children.push_back(group);
    ++total;
    pr::Shape::Assembly assembly;
    for (int i = 0; i < 63 && total < kComponents; ++i, ++next, ++total) {
      const std::string id = fmt::format("part-{:05}", next);
      const auto u = static_cast<std::uint32_t>(next);
      parts.push_back({id, next % 3 == 0   ? pr::Shape{pr::Shape::Block{10000 + u, 20000, 5000}}
                           : next % 3 == 1 ? pr::Shape{pr::Shape::Plate{40000, 30000, 8000, 8100 + u}}
                                           : pr::Shape{pr::Shape::Pin{8000, 20000 + u}}});
      assembly.children.push_back(id);
    }
    if (!assembly.children.empty()) assembly.children.push_back(assembly.children.front());
    parts.push_back({group, assembly});
  }
  m.components.push_back({"root", root});
  for (auto& p : parts) m.components.push_back(std::move(p));
  return m;
}

// Every occurrence of the walk from the root, without the panel's row cap: 8192 definitions and
// one repeated row per group.
std::vector<pr::ComponentRow> full_tree(const pr::Model& model) {
  std::map<std::string, const pr::Component*> by_id;
  for (const auto& c : model.components) by_id.emplace(c.id, &c);
  std::vector<pr::ComponentRow> rows = {{"root", 0, 0, false}};
  for (const std::string& group : std::get<pr::Shape::Assembly>(model.components[0].shape).children) {
    rows.push_back({group, 1, 1, false});
    std::set<std::string> seen;
    for (const std::string& id : std::get<pr::Shape::Assembly>(by_id.at(group)->shape).children) {
      const bool repeated = !seen.insert(id).second;
      rows.push_back({id, 2, 1, repeated});
    }
  }
  return rows;
}

std::vector<pr::Revision> history() {
  std::vector<pr::Revision> revisions;
  for (std::size_t i = 0; i < kRevisions; ++i) {
    pr::Assignment a;
    a.id = fmt::format("{:032x}", i);
    a.assignee = fmt::format("agent-{}", i % 7);
    pr::Action action = i == 0 ? pr::Action{pr::Action::Create{"big"}}
                               : pr::Action{pr::Action::Merge{a, {}, std::string(64, 'd')}};
    revisions.push_back({fmt::format("{:064x}", i * 7919),
                         {i == 0 ? std::nullopt : std::optional<std::string>(revisions.back().id),
                          "owner", action, pr::Model{}}});
  }
  return revisions;
}

void BM_ProjectPanelRows_8192ComponentsAnd1024RevisionsVersusFmt(benchmark::State& state) {
  const pr::Model model = big_model();
  const auto tree = full_tree(model);
  const auto uses = pr::collect_child_ids(model);
  const auto revisions = history();
  std::size_t rows = 0;
  hv::bench::time_beside(
      state,
      [&] {
        auto definitions = co::definition_tree_rows(tree, model.components, uses);
        auto history_rows = co::project_history_rows(revisions);
        rows = definitions.size() + history_rows.size();
        benchmark::DoNotOptimize(definitions.data());
        benchmark::DoNotOptimize(history_rows.data());
      },
      [&] {
        std::vector<std::string> texts;
        texts.reserve(3 * (tree.size() + revisions.size()));
        for (const auto& row : tree) {
          texts.push_back(fmt::format("{}{}", std::string(2 * row.depth, ' '), row.id));
          texts.push_back(fmt::format("{} \u00b7 used {}", row.id, row.uses));
          texts.push_back(fmt::format("{}, {}, used {}", row.id, row.depth, row.uses));
        }
        for (const auto& r : revisions) {
          texts.push_back(fmt::format("{} \u00b7 {}", r.id.substr(0, 12), r.record.by));
          texts.push_back(fmt::format("by {}", r.record.by));
          texts.push_back(fmt::format("Revision {}, by {}", r.id.substr(0, 12), r.record.by));
        }
        benchmark::DoNotOptimize(texts.data());
      });
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ProjectPanelRows_8192ComponentsAnd1024RevisionsVersusFmt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace bench_project_rows
