#include "workbench/sketch/outline.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "workbench/sketch/names.hpp"

namespace hv::sketch {
namespace {

// The loops of a sketch in extraction order, with their edge sets.
struct DerivedLoops {
  std::vector<SketchLoop> loops;
  std::vector<LoopEdgeSet> edges;
};

DerivedLoops derive_loops(const PartSketch& sketch) {
  DerivedLoops derived;
  derived.loops = extract_loops(sketch).loops;
  derived.edges = loop_edge_sets(derived.loops);
  return derived;
}

bool shares_edge(const LoopMembers& loop, const LoopEdgeSet& edges) {
  return std::ranges::any_of(loop.edges, [&](const LoopEdge& e) { return edges.contains(e); });
}

bool shares_edge(const LoopEdgeSet& a, const LoopEdgeSet& b) {
  const LoopEdgeSet& small = a.size() <= b.size() ? a : b;
  const LoopEdgeSet& large = a.size() <= b.size() ? b : a;
  return std::ranges::any_of(small, [&](const LoopEdge& e) { return large.contains(e); });
}

// Which loop of the new sketch each edge belongs to; a line, a rectangle wall or a circle is an
// edge of at most one loop, so the map is a function.
using EdgeOwners = std::map<LoopEdge, std::size_t>;

EdgeOwners edge_owners(const std::vector<LoopEdgeSet>& edges) {
  EdgeOwners owners;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (const LoopEdge& e : edges[i]) {
      owners.emplace(e, i);
    }
  }
  return owners;
}

// Every earlier loop shares an edge with exactly one new loop, and every new loop with exactly
// one earlier loop. The earlier loops' edge lists (`edges_of` each loop) are read as they are: a
// long history is walked without building an edge set per loop.
template <class Loops, class EdgesOf>
bool loops_correspond_by(const Loops& earlier, EdgesOf edges_of, const EdgeOwners& owners,
                         std::size_t new_count) {
  std::vector<std::size_t> partners(new_count, 0);
  for (const auto& loop : earlier) {
    std::optional<std::size_t> partner;
    for (const LoopEdge& e : edges_of(loop)) {
      const auto owner = owners.find(e);
      if (owner == owners.end()) {
        continue;
      }
      if (partner && *partner != owner->second) {
        return false;
      }
      partner = owner->second;
    }
    if (!partner) {
      return false;
    }
    ++partners[*partner];
  }
  return std::ranges::all_of(partners, [](std::size_t n) { return n == 1; });
}

bool loops_correspond(const std::vector<SketchLoop>& earlier, const EdgeOwners& owners,
                      std::size_t new_count) {
  return loops_correspond_by(
      earlier, [](const SketchLoop& loop) -> const auto& { return loop.members.edges; }, owners,
      new_count);
}

std::vector<LoopMembers> outer_candidates(const std::vector<SketchLoop>& loops) {
  if (loops.empty()) {
    return {};
  }
  SketchLoop all;
  all.box = loops.front().box;
  for (const SketchLoop& l : loops) {
    all.box[0] = std::min(all.box[0], l.box[0]);
    all.box[1] = std::min(all.box[1], l.box[1]);
    all.box[2] = std::max(all.box[2], l.box[2]);
    all.box[3] = std::max(all.box[3], l.box[3]);
  }
  std::vector<SketchLoop> candidates;
  for (const SketchLoop& l : loops) {
    if (loop_encloses(l, all)) {
      candidates.push_back(l);
    }
  }
  sort_in_loop_order(candidates);
  std::vector<LoopMembers> members;
  members.reserve(candidates.size());
  for (SketchLoop& l : candidates) {
    members.push_back(std::move(l.members));
  }
  return members;
}

// The name of the new sketch's first loop, in extraction order, sharing an edge with the old
// outline; else the old outline's name in the sketch it was found in.
std::string old_outline_name(const PartSketch& sketch, const DerivedLoops& now,
                             const std::string& earlier_name, const LoopEdgeSet& old_edges) {
  if (const auto i = loop_sharing_edges(now.edges, old_edges)) {
    return outline_loop_name(sketch, now.loops[*i].members);
  }
  return earlier_name;
}

// `earlier_name` is the old outline's name in the sketch it was found in.
OutlineVerdict judge_against(const PartSketch& sketch, const DerivedLoops& now,
                             const std::string& earlier_name, const LoopMembers& old_outline,
                             bool stays_open) {
  const LoopEdgeSet old_edges(old_outline.edges.begin(), old_outline.edges.end());
  const std::vector<LoopMembers> candidates = outer_candidates(now.loops);
  if (candidates.empty()) {
    return std::nullopt;
  }
  SolverError refusal;
  refusal.stays_open = stays_open;
  refusal.second = old_outline_name(sketch, now, earlier_name, old_edges);
  if (candidates.size() == 1) {
    if (shares_edge(candidates.front(), old_edges)) {
      return std::nullopt;
    }
    refusal.kind = SolverErrorKind::outline_and_hole;
    refusal.first = outline_loop_name(sketch, candidates.front());
    return std::unexpected(std::move(refusal));
  }
  refusal.kind = SolverErrorKind::exact_box;
  refusal.fills = std::ranges::any_of(
      candidates, [&](const LoopMembers& c) { return shares_edge(c, old_edges); });
  std::vector<std::string> names;
  for (const LoopMembers& c : candidates) {
    if (!refusal.fills || !shares_edge(c, old_edges)) {
      names.push_back(outline_loop_name(sketch, c));
    }
  }
  refusal.first = join_with_and(names);
  return std::unexpected(std::move(refusal));
}

// The verdict when the walk back found no single outline: a notice when it passed a sketch
// whose outline was not determined and the new sketch has a single one.
OutlineVerdict undetermined_verdict(const PartSketch& sketch, const DerivedLoops& now,
                                    bool undetermined_seen) {
  if (!undetermined_seen) {
    return std::nullopt;
  }
  const std::vector<LoopMembers> outline = outer_candidates(now.loops);
  if (outline.size() != 1) {
    return std::nullopt;
  }
  return fmt::format("The outline was not determined; {} is now the outline of the part.",
                     outline_loop_name(sketch, outline.front()));
}

// A sketch's loops as loops_correspond reads them: each loop's edges, sorted, the loops sorted,
// so that two sketches with the same loops hold equal values.
using LoopPartition = std::vector<std::vector<LoopEdge>>;

LoopPartition loop_partition(const std::vector<SketchLoop>& loops) {
  LoopPartition partition;
  partition.reserve(loops.size());
  for (const SketchLoop& l : loops) {
    std::vector<LoopEdge> edges = l.members.edges;
    std::ranges::sort(edges);
    partition.push_back(std::move(edges));
  }
  std::ranges::sort(partition);
  return partition;
}

// loops_correspond over a partition: the same answer, as it reads only which edges each loop has.
bool partition_corresponds(const LoopPartition& earlier, const EdgeOwners& owners,
                           std::size_t new_count) {
  return loops_correspond_by(
      earlier, [](const std::vector<LoopEdge>& loop) -> const auto& { return loop; }, owners,
      new_count);
}

}  // namespace

// The single outline of one sketch of a trail and its name there.
struct TrailOutline {
  LoopMembers members;
  std::string name;
};

struct OutlineTrail::Node {
  std::shared_ptr<const LoopPartition> partition;  // shared along a run
  std::shared_ptr<const Node> older;               // the next older sketch
  std::shared_ptr<const Node> older_run;           // the first older sketch with other loops
  // The nearest sketch, this one or older within the run, with a single outline.
  std::shared_ptr<const TrailOutline> run_outline;
};

OutlineTrail OutlineTrail::with(const PartSketch& sketch) const {
  const std::vector<SketchLoop> loops = extract_loops(sketch).loops;
  auto node = std::make_shared<Node>();
  LoopPartition partition = loop_partition(loops);
  const bool same_run = latest_ && *latest_->partition == partition;
  if (same_run) {
    node->partition = latest_->partition;
    node->older_run = latest_->older_run;
    node->run_outline = latest_->run_outline;
  } else {
    node->partition = std::make_shared<const LoopPartition>(std::move(partition));
    node->older_run = latest_;
  }
  node->older = latest_;
  std::vector<LoopMembers> outline = outer_candidates(loops);
  if (outline.size() == 1) {
    std::string name = outline_loop_name(sketch, outline.front());
    node->run_outline = std::make_shared<const TrailOutline>(
        TrailOutline{std::move(outline.front()), std::move(name)});
  }
  return OutlineTrail(std::move(node));
}

OutlineTrail OutlineTrail::without_latest() const {
  if (!latest_) {
    return {};
  }
  return OutlineTrail(latest_->older);
}

OutlineVerdict OutlineTrail::resolve(const PartSketch& sketch, bool stays_open) const {
  const DerivedLoops now = derive_loops(sketch);
  const std::size_t n = now.loops.size();
  const EdgeOwners owners = edge_owners(now.edges);
  bool undetermined_seen = false;
  // Every sketch of a run meets the new sketch alike: the run's most recent one stands for all.
  for (const Node* run = latest_.get(); run != nullptr; run = run->older_run.get()) {
    if (run->partition->size() != n || !partition_corresponds(*run->partition, owners, n)) {
      break;
    }
    if (run->run_outline) {
      return judge_against(sketch, now, run->run_outline->name, run->run_outline->members,
                           stays_open);
    }
    undetermined_seen = true;
  }
  return undetermined_verdict(sketch, now, undetermined_seen);
}

OutlineTrail outline_trail(std::span<const PartSketch* const> earlier) {
  OutlineTrail trail;
  for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
    trail = trail.with(**it);
  }
  return trail;
}

std::vector<LoopEdgeSet> loop_edge_sets(const std::vector<SketchLoop>& loops) {
  std::vector<LoopEdgeSet> sets;
  sets.reserve(loops.size());
  for (const SketchLoop& l : loops) {
    sets.emplace_back(l.members.edges.begin(), l.members.edges.end());
  }
  return sets;
}

std::string outline_loop_name(const PartSketch& sketch, const LoopMembers& loop) {
  std::vector<EntityId> ids;
  for (const LoopEdge& e : loop.edges) {
    ids.push_back(e.first);
  }
  std::ranges::sort(ids);
  const auto [last, end] = std::ranges::unique(ids);
  ids.erase(last, end);
  const auto kind_of = [&](EntityId id) {
    const Entity* entity = find_entity(sketch, id);
    return entity != nullptr ? entity->kind() : EntityKind::line;
  };
  if (ids.size() == 1) {
    const EntityKind kind = kind_of(ids.front());
    if (kind == EntityKind::rectangle || kind == EntityKind::circle) {
      return entity_name(kind, ids.front());
    }
  }
  std::vector<std::string> names;
  names.reserve(ids.size());
  for (const EntityId id : ids) {
    names.push_back(entity_name(kind_of(id), id));
  }
  return "the loop " + join_names_limited(names);
}

std::vector<LoopMembers> outer_loop_of(const PartSketch& sketch) {
  return outer_candidates(extract_loops(sketch).loops);
}

std::optional<std::size_t> loop_sharing_edges(std::span<const LoopEdgeSet> loops,
                                              const LoopEdgeSet& edges) {
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (shares_edge(loops[i], edges)) {
      return i;
    }
  }
  return std::nullopt;
}

OutlineVerdict resolve_outline(const PartSketch& sketch, std::span<const PartSketch* const> earlier,
                               bool stays_open) {
  const DerivedLoops now = derive_loops(sketch);
  const std::size_t n = now.loops.size();
  const EdgeOwners owners = edge_owners(now.edges);
  bool undetermined_seen = false;
  for (const PartSketch* before : earlier) {
    const std::vector<SketchLoop> then = extract_loops(*before).loops;
    if (then.size() != n || !loops_correspond(then, owners, n)) {
      break;
    }
    const std::vector<LoopMembers> outline = outer_candidates(then);
    if (outline.size() == 1) {
      return judge_against(sketch, now, outline_loop_name(*before, outline.front()),
                           outline.front(), stays_open);
    }
    undetermined_seen = true;
  }
  return undetermined_verdict(sketch, now, undetermined_seen);
}

OutlineVerdict resolve_outline_in_editor(const PartSketch& sketch, const PartSketch& before,
                                         std::span<const PartSketch> undo, const PartSketch& opened,
                                         std::span<const PartSketch> history) {
  std::vector<const PartSketch*> earlier;
  earlier.reserve(undo.size() + history.size() + 2);
  earlier.push_back(&before);
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    earlier.push_back(&*it);
  }
  earlier.push_back(&opened);
  for (const PartSketch& h : history) {
    earlier.push_back(&h);
  }
  return resolve_outline(sketch, earlier, false);
}

OutlineVerdict resolve_outline_for_part(const PartSketch& sketch, const PartSketch& before,
                                        std::span<const PartSketch* const> history,
                                        bool stays_open) {
  std::vector<const PartSketch*> earlier;
  earlier.reserve(history.size() + 1);
  earlier.push_back(&before);
  earlier.insert(earlier.end(), history.begin(), history.end());
  return resolve_outline(sketch, earlier, stays_open);
}

OutlineVerdict resolve_outline_from_snapshots(const PartSketch& sketch,
                                              std::span<const PartSketch> snapshots,
                                              std::span<const PartSketch* const> history,
                                              bool stays_open) {
  std::vector<const PartSketch*> earlier;
  earlier.reserve(snapshots.size() + history.size());
  for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
    earlier.push_back(&*it);
  }
  earlier.insert(earlier.end(), history.begin(), history.end());
  return resolve_outline(sketch, earlier, stays_open);
}

bool sketches_resolve_in_order(std::span<const PartSketch> sketches,
                               std::span<const PartSketch* const> history) {
  for (std::size_t i = 1; i < sketches.size(); ++i) {
    if (!resolve_outline_from_snapshots(sketches[i], sketches.first(i), history, false)) {
      return false;
    }
  }
  return true;
}

}  // namespace hv::sketch
