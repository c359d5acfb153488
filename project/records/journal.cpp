/*
 * Stores a project's history as one full head revision plus, for each older one, the shapes that
 * the next revision replaced. `advance` adds a revision and records that undo data; `step_back`
 * applies it, and `find` and `snapshots` repeat this from a copy of the head until they reach what
 * they want. Rebuilt revisions are checked against their digest before they are returned. The
 * remaining functions verify stored state, replay a legacy list into a journal and fingerprint the
 * assembly graph.
 */
#include "project/records/journal.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/check.hpp"
#include "platform/json_writer.hpp"
#include "project/records/digest.hpp"
#include "project/records/validation.hpp"

namespace hv::records {

namespace {

std::unexpected<ProjectError> history_error() {
  return std::unexpected(ProjectError(ProjectError::History{}));
}

bool is_assembly(const Shape& shape) { return std::holds_alternative<Shape::Assembly>(shape); }

// The words stand in the order of the alternatives of `Shape`, since the index picks them. They go
// into the graph fingerprint, so changing one changes the digests.
std::string_view kind_word(const Shape& shape) {
  static constexpr std::array<std::string_view, 4> kKinds = {"assembly", "block", "plate", "pin"};
  return kKinds[shape.index()];
}

}  // namespace

// Accepts a child of the head that differs from it in part shapes alone. The checks all come
// before the first change, so a refused revision leaves the journal as it was. Digest and model
// are not checked here; `convert_legacy` calls `verify_revision` first.
std::expected<void, ProjectError> Journal::advance(Revision next) {
  const Record& h = head.record;
  const Record& n = next.record;
  if (!n.parent || *n.parent != head.id) return history_error();
  if (n.model.root != h.model.root || n.model.fits != h.model.fits ||
      n.model.components.size() != h.model.components.size()) {
    return history_error();
  }
  std::vector<UndoPair> undo;
  for (std::size_t i = 0; i < h.model.components.size(); ++i) {
    const Component& old_c = h.model.components[i];
    const Component& new_c = n.model.components[i];
    // Ids and kinds must agree position by position, because the undo data names a component by
    // its index.
    if (old_c.id != new_c.id || old_c.shape.index() != new_c.shape.index()) return history_error();
    if (old_c.shape == new_c.shape) continue;
    if (is_assembly(old_c.shape)) return history_error();
    // Keeps the old shape: if the pin at index 4 grows from 7900 to 8000, the entry is 4 with the
    // 7900 pin.
    undo.emplace_back(i, old_c.shape);
  }
  // A revision that changes no shape is refused.
  if (undo.empty()) return history_error();
  // Must run before the head is replaced, as it moves the old values out. The old parent needs no
  // field: it is the id of the entry before.
  previous.push_back(Previous{std::move(head.id), std::move(head.record.by),
                              std::move(head.record.action), std::move(undo)});
  head = std::move(next);
  return {};
}

// Turns `current`, the direct child of entry `index`, into that entry's revision. A failure can
// leave it half changed, so callers drop it then.
std::expected<void, ProjectError> Journal::step_back(Revision& current,
                                                     std::span<const Previous> previous,
                                                     std::size_t index) {
  HV_CHECK(index < previous.size(), "a history step stays inside the list");
  const Previous& entry = previous[index];
  if (!current.record.parent || *current.record.parent != entry.id) return history_error();
  auto& components = current.record.model.components;
  for (const auto& [position, shape] : entry.undo) {
    // The range test comes first because the last test indexes the list.
    if (position >= components.size() || is_assembly(shape) ||
        components[position].shape.index() != shape.index()) {
      return history_error();
    }
    components[position].shape = shape;
  }
  current.id = entry.id;
  current.record.by = entry.by;
  current.record.action = entry.action;
  // The oldest revision has no parent; the others get the id of the entry before them.
  if (index == 0) {
    current.record.parent.reset();
  } else {
    current.record.parent = previous[index - 1].id;
  }
  return {};
}

std::expected<Revision, ProjectError> Journal::find(std::string_view id) const {
  if (id == head.id) return head;
  std::size_t found = previous.size();
  // Testing before the decrement lets the unsigned index run from size - 1 down to 0 without
  // wrapping.
  for (std::size_t k = previous.size(); k-- > 0;) {
    if (previous[k].id == id) {
      found = k;
      break;
    }
  }
  if (found == previous.size()) return std::unexpected(invalid_error("unknown revision"));
  Revision current = head;
  // Undoes down to and including `found`: with 5 entries and `found` 3 it applies entries 4 and 3.
  for (std::size_t k = previous.size(); k-- > found;) {
    auto stepped = step_back(current, previous, k);
    if (!stepped) return std::unexpected(std::move(stepped.error()));
  }
  // Checks the final result only; the revisions passed on the way are not verified.
  auto verified = verify_revision(current);
  if (!verified) return std::unexpected(std::move(verified.error()));
  return current;
}

std::expected<std::vector<Revision>, ProjectError> Journal::snapshots() const {
  const std::uint64_t size = platform::write_json_compact(head.record.model).size();
  const std::uint64_t revisions = previous.size() + 1;
  // Estimates the total as the head's size times the number of revisions, so 3 revisions of 1000
  // bytes count as 3000. The division comes first so that the product cannot overflow, and
  // `revisions` is at least 1.
  if (size > std::numeric_limits<std::uint64_t>::max() / revisions ||
      size * revisions > kMaxSnapshotBytes) {
    return std::unexpected(
        invalid_error("snapshot list too large \u2014 read individual revisions"));
  }
  std::vector<Revision> list;
  list.reserve(previous.size() + 1);
  list.push_back(head);
  Revision current = head;
  for (std::size_t k = previous.size(); k-- > 0;) {
    auto stepped = step_back(current, previous, k);
    if (!stepped) return std::unexpected(std::move(stepped.error()));
    auto verified = verify_revision(current);
    if (!verified) return std::unexpected(std::move(verified.error()));
    list.push_back(current);
  }
  // The walk collected the newest first; callers get the oldest first.
  std::reverse(list.begin(), list.end());
  return list;
}

std::expected<void, ProjectError> verify_revision(const Revision& revision) {
  if (record_digest(DigestKind::revision, revision.record) != revision.id) return history_error();
  return validate_model(revision.record.model);
}

// Checks the head and its link to the newest entry, or that it has no parent when there are no
// entries. Older revisions are not rebuilt here.
std::expected<void, ProjectError> verify_journal(const Journal& journal) {
  const auto& parent = journal.head.record.parent;
  if (journal.previous.empty() ? parent.has_value()
                               : !parent || *parent != journal.previous.back().id) {
    return history_error();
  }
  return verify_revision(journal.head);
}

std::expected<void, ProjectError> verify_state(const State& state) {
  if (state.version != 2) return history_error();
  return verify_journal(state.history);
}

// Replays the old list of full revisions, oldest first, through `advance`, which reduces each
// earlier one to its undo data. One bad revision refuses the whole conversion.
std::expected<State, ProjectError> convert_legacy(Legacy legacy) {
  if (legacy.version != 1 || legacy.history.empty()) return history_error();
  Revision& first = legacy.history.front();
  if (first.record.parent) return history_error();
  auto verified = verify_revision(first);
  if (!verified) return std::unexpected(std::move(verified.error()));
  Journal journal{std::move(first), {}};
  for (std::size_t i = 1; i < legacy.history.size(); ++i) {
    // Must come before `advance`, which takes the revision by move.
    verified = verify_revision(legacy.history[i]);
    if (!verified) return std::unexpected(std::move(verified.error()));
    auto advanced = journal.advance(std::move(legacy.history[i]));
    if (!advanced) return std::unexpected(std::move(advanced.error()));
  }
  return State{2, std::move(journal), std::move(legacy.tasks), {}, {}, true};
}

// Covers the root, ids, kinds and child lists but no dimensions or fits, so resizing a pin keeps
// the fingerprint. A root a with one pin p is written as ["a", [["a", "assembly", ["p"]], ["p",
// "pin", []]]].
std::string graph_fingerprint(const Model& model) {
  std::vector<const Component*> nodes;
  nodes.reserve(model.components.size());
  for (const auto& c : model.components) nodes.push_back(&c);
  // Sorting by id makes the order of the component list irrelevant. The order of an assembly's
  // children still counts.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const Component* a, const Component* b) { return a->id < b->id; });
  platform::JsonWriter writer;
  writer.begin_array();
  writer.string(model.root);
  writer.begin_array();
  for (const Component* c : nodes) {
    writer.begin_array();
    writer.string(c->id);
    writer.string(kind_word(c->shape));
    writer.begin_array();
    // A part gets an empty list, so each entry has three elements.
    if (const auto* a = std::get_if<Shape::Assembly>(&c->shape)) {
      for (const auto& child : a->children) writer.string(child);
    }
    writer.end_array();
    writer.end_array();
  }
  writer.end_array();
  writer.end_array();
  return digest_of_canonical_text(DigestKind::layout_graph, writer.text());
}

std::expected<std::string, ProjectError> validated_graph_fingerprint(const Model& model) {
  auto valid = validate_model(model);
  if (!valid) return std::unexpected(std::move(valid.error()));
  return graph_fingerprint(model);
}

}  // namespace hv::records
