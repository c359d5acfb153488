/*
 * Turns the answers of two Git batch reads into a list of revisions and refuses the whole list at
 * the first thing that does not fit. The first answer yields the graph and the commit records, and
 * the request for the component texts is built from them; the second answer is then consumed in
 * exactly the order of that request, each commit's components being laid over a running list to
 * give its whole model. Only the FirstBatch value links the two steps, so the second relies on the
 * position checks of the first. Around them sit the repository access, the replica comparison and
 * the hand-over of the result to a project store.
 */
#include "project/exchange/published.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "curves/identifier.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/json_record.hpp"
#include "project/records/digest.hpp"
#include "project/records/validation.hpp"

namespace hv::exchange {

namespace {

constexpr std::string_view kNoRevisions = "no published revisions";
constexpr std::string_view kBatchTooLarge = "Git batch too large";
constexpr std::string_view kExpandedTooLarge = "expanded history exceeds transfer budget";
constexpr std::size_t kProjectIdDigits = 32;
// Both bounds are inclusive: 2 and 32 returns pass, 1 and 33 do not.
constexpr std::size_t kMinMergeSetReturns = 2;
constexpr std::size_t kMaxMergeSetReturns = 32;

std::unexpected<records::ProjectError> history_failure() {
  return std::unexpected(records::ProjectError(records::ProjectError::History{}));
}

std::unexpected<records::ProjectError> refusal(std::string_view message) {
  return std::unexpected(records::invalid_error(std::string(message)));
}

// Reads `bytes` as a T and accepts only the text its compact writer gives back.
template <class T>
std::expected<T, records::ProjectError> parse_canonical(std::string_view bytes) {
  auto value = platform::read_json<T>(bytes);
  if (!value)
    return std::unexpected(
        records::ProjectError(records::ProjectError::InvalidJson{value.error()}));
  // The comparison is byte for byte, so a text that parses to the right value but orders its keys
  // differently or carries extra whitespace is refused. This gives each record a single accepted
  // spelling.
  if (platform::write_json_compact(*value) != bytes) return history_failure();
  return std::move(*value);
}

// Exactly 32 hexadecimal digits; upper and lower case both pass.
bool is_project_id(std::string_view text) {
  if (text.size() != kProjectIdDigits) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

bool names_earlier(std::span<const records::Revision> earlier, std::string_view id) {
  return std::any_of(earlier.begin(), earlier.end(),
                     [&](const records::Revision& r) { return r.id == id; });
}

// The base and the assignee of one merged assignment.
bool assignment_fits(std::span<const records::Revision> earlier,
                     const records::Assignment& assignment) {
  // The base may be any earlier revision, not just the latest one.
  return names_earlier(earlier, assignment.base) && curves::is_valid_id(assignment.assignee);
}

// Every component that differs from the previous revision's at its position is allowed.
bool only_allowed_changed(const records::Model& previous, const records::Model& next,
                          const std::set<std::string, std::less<>>& allowed) {
  // Positions past the shorter list are not compared. In rebuild_published both lists have the
  // graph's length, because later commits only overwrite slots, and root and fits come from the
  // one graph, so components are all that can differ.
  const std::size_t common = std::min(previous.components.size(), next.components.size());
  for (std::size_t p = 0; p < common; ++p) {
    const records::Component& now = next.components[p];
    if (now != previous.components[p] && !allowed.contains(now.id)) return false;
  }
  return true;
}

// Adds one slot line of the second request, while the request may still grow.
std::expected<void, records::ProjectError> append_part_line(std::string& request,
                                                            const ObjectId& commit,
                                                            std::string_view id) {
  // The size is tested before the line is added, so the request can end one line over the limit.
  // With 40-digit commit ids a line takes 118 bytes, which makes the longest request 134217588 +
  // 118 = 134217706 bytes.
  if (request.size() > kMaxPartRequest) return refusal(kBatchTooLarge);
  request += commit.text();
  request += ':';
  request += slot_path(id);
  request += '\n';
  return {};
}

}  // namespace

std::expected<Graph, records::ProjectError> parse_canonical_graph(std::string_view bytes) {
  return parse_canonical<Graph>(bytes);
}

std::expected<Commit, records::ProjectError> parse_canonical_commit(std::string_view bytes) {
  return parse_canonical<Commit>(bytes);
}

std::expected<records::Component, records::ProjectError> parse_canonical_component(
    std::string_view bytes) {
  return parse_canonical<records::Component>(bytes);
}

std::expected<void, records::ProjectError> check_revision_action(
    std::span<const records::Revision> earlier, const records::Record& record) {
  const records::Action& action = record.action;
  // No earlier revisions means this is the first one. It has to be a Create with a well-formed
  // project id, and a Create is refused at any later place.
  if (earlier.empty()) {
    const auto* create = std::get_if<records::Action::Create>(&action);
    if (create == nullptr || !is_project_id(create->project)) return history_failure();
    return {};
  }
  const records::Model& previous = earlier.back().record.model;
  if (std::holds_alternative<records::Action::Create>(action)) return history_failure();
  if (const auto* merge = std::get_if<records::Action::Merge>(&action)) {
    if (!assignment_fits(earlier, merge->assignment)) return history_failure();
    const std::set<std::string, std::less<>> allowed(merge->assignment.parts.begin(),
                                                     merge->assignment.parts.end());
    if (!only_allowed_changed(previous, record.model, allowed)) return history_failure();
    return {};
  }
  if (const auto* set = std::get_if<records::Action::MergeSet>(&action)) {
    // The count is tested before the loop, so an oversized set costs no work on its returns.
    if (set->returns.size() < kMinMergeSetReturns || set->returns.size() > kMaxMergeSetReturns) {
      return history_failure();
    }
    std::set<std::string, std::less<>> allowed;
    for (const records::Contribution& c : set->returns) {
      if (!assignment_fits(earlier, c.assignment)) return history_failure();
      // A return is compared with the parts of the returns before it and its own parts join the
      // set only afterwards. Returns {q} and {b} pass; {q, b} followed by {b} fails at b.
      for (const std::string& part : c.assignment.parts) {
        if (allowed.contains(part)) return history_failure();
      }
      allowed.insert(c.assignment.parts.begin(), c.assignment.parts.end());
    }
    // The union of all parts is compared once against the previous model, since the returns of a
    // set land together in one revision.
    if (!only_allowed_changed(previous, record.model, allowed)) return history_failure();
    return {};
  }
  // Create, Merge and MergeSet have all returned above; std::get would throw for anything left
  // that is not a Restore.
  const auto& restore = std::get<records::Action::Restore>(action);
  // Both conditions must hold for the same revision: the named id, and a model equal in full to
  // the restored one. No list of allowed parts applies here.
  const bool found = std::any_of(earlier.begin(), earlier.end(), [&](const records::Revision& r) {
    return r.id == restore.from && r.record.model == record.model;
  });
  if (!found) return history_failure();
  return {};
}

std::expected<records::Component, records::ProjectError> find_component(
    std::span<const records::Component> components, std::string_view id) {
  const auto found = std::find_if(components.begin(), components.end(),
                                  [&](const records::Component& c) { return c.id == id; });
  if (found == components.end()) {
    return std::unexpected(
        records::ProjectError(records::ProjectError::MissingComponent{std::string(id)}));
  }
  // The result is a copy, so it stays valid after the list behind the span is gone.
  return *found;
}

std::string first_batch_request(std::span<const ObjectId> commits) {
  std::string request;
  // front() needs at least one commit. The empty request has no readable answer either:
  // read_first_batch refuses an empty commit list.
  if (commits.empty()) return request;
  // The first commit is named twice, once for its graph file and once as a commit object. The
  // order of these lines is the order in which read_first_batch takes the objects.
  request += commits.front().text();
  request += ":graph.json\n";
  for (const ObjectId& c : commits) {
    request += c.text();
    request += '\n';
  }
  return request;
}

std::expected<FirstBatch, records::ProjectError> read_first_batch(std::span<const ObjectId> commits,
                                                                  std::string_view answer) {
  if (commits.empty()) return history_failure();
  // Each take_batch_object call cuts one object off the front of `rest`, so objects have to be
  // taken in request order.
  std::string_view rest = answer;
  const auto graph_text = take_batch_object(rest, "blob");
  if (!graph_text) return std::unexpected(graph_text.error());
  auto graph = parse_canonical_graph(*graph_text);
  if (!graph) return std::unexpected(graph.error());
  if (graph->ids.empty() || graph->ids.size() > kMaxGraphIds ||
      graph->fits.size() > kMaxGraphFits) {
    return history_failure();
  }
  // The ids are checked before any of them goes through slot_path into a line of the second
  // request.
  if (!std::all_of(graph->ids.begin(), graph->ids.end(),
                   [](const std::string& id) { return curves::is_valid_id(id); })) {
    return history_failure();
  }
  const std::size_t n = graph->ids.size();

  // `graph` is moved from here on; the code below uses first.graph and the count taken above.
  FirstBatch first{std::move(*graph), {}, {}};
  first.commits.reserve(commits.size());
  for (std::size_t k = 0; k < commits.size(); ++k) {
    const auto raw = take_batch_object(rest, "commit");
    if (!raw) return std::unexpected(raw.error());
    // In a Git commit object the first blank line ends the headers and the message follows. The
    // whole message must be the commit's canonical text, so even a final line feed is refused.
    const std::size_t blank = raw->find("\n\n");
    if (blank == std::string_view::npos) return history_failure();
    auto commit = parse_canonical_commit(raw->substr(blank + 2));
    if (!commit) return std::unexpected(commit.error());
    if (!curves::is_valid_id(commit->by)) return history_failure();
    const std::vector<std::uint64_t>& changed = commit->changed;
    // The first commit must list all n positions. Together with the strict order and the upper
    // bound below, that leaves only 0, 1, ..., n-1 for it.
    if (changed.empty() || changed.size() > n || (k == 0 && changed.size() != n)) {
      return history_failure();
    }
    // greater_equal finds equal neighbours as well as falling ones, so {3, 2} and {1, 1} are both
    // refused.
    if (std::adjacent_find(changed.begin(), changed.end(), std::greater_equal<>()) !=
        changed.end()) {
      return history_failure();
    }
    for (const std::uint64_t i : changed) {
      // This bound must come before the position is used as an index into the graph's ids.
      if (i >= n) return history_failure();
      auto appended = append_part_line(first.part_request, commits[k], first.graph.ids[i]);
      if (!appended) return std::unexpected(appended.error());
    }
    // `changed` refers into `commit`, so the move has to wait until the loop is done with it.
    first.commits.push_back(std::move(*commit));
  }
  if (!rest.empty()) return history_failure();
  return first;
}

std::expected<std::vector<records::Revision>, records::ProjectError> rebuild_published(
    const FirstBatch& first, std::string_view answer) {
  const Graph& graph = first.graph;
  std::string_view rest = answer;
  // Holds the components as of the commit being read and is carried from one commit to the next.
  std::vector<records::Component> components;
  std::vector<records::Revision> revisions;
  revisions.reserve(first.commits.size());
  for (std::size_t k = 0; k < first.commits.size(); ++k) {
    const Commit& commit = first.commits[k];
    for (const std::uint64_t i : commit.changed) {
      // `read_first_batch` keeps every position below the graph's count; a first commit lists
      // them all in order.
      HV_CHECK(i < graph.ids.size() && (k > 0 || i == components.size()),
               "changed position outside the graph");
      const auto text = take_batch_object(rest, "blob");
      if (!text) return std::unexpected(text.error());
      auto component = parse_canonical_component(*text);
      if (!component) return std::unexpected(component.error());
      // The text was fetched by the slot of this id; a valid component with another id must not
      // take the place.
      if (component->id != graph.ids[i]) return history_failure();
      if (k == 0) {
        components.push_back(std::move(*component));
      } else {
        components[i] = std::move(*component);
      }
    }
    // The components are copied, not moved, because the next commit changes the same list.
    records::Model model{graph.root, components, graph.fits};
    if (k == 0) {
      std::size_t expanded = 0;
      // The first model's size times the number of commits estimates the expanded history before
      // the rest is built. For example, 1000 commits of 200000 bytes give 200000000, over the
      // limit of 134217728. A product that overflows counts as too large.
      const std::size_t bytes = platform::write_json_compact(model).size();
      if (__builtin_mul_overflow(first.commits.size(), bytes, &expanded) ||
          expanded > kMaxExpandedHistory) {
        return refusal(kExpandedTooLarge);
      }
    }
    if (auto valid = records::validate_model(model); !valid) return std::unexpected(valid.error());
    // The parent is taken from the position in the history, not from the commit text. The digest
    // below covers it, so a commit moved to another place no longer matches its id.
    records::Record record{k == 0 ? std::nullopt : std::optional<std::string>(revisions.back().id),
                           commit.by, commit.action, std::move(model)};
    if (records::record_digest(records::DigestKind::revision, record) != commit.id)
      return history_failure();
    // `revisions` still holds only the earlier ones here; the record is added after its rules have
    // passed.
    if (auto rules = check_revision_action(revisions, record); !rules) {
      return std::unexpected(rules.error());
    }
    revisions.push_back({commit.id, std::move(record)});
  }
  if (!rest.empty()) return history_failure();
  return revisions;
}

std::expected<std::vector<records::Revision>, records::ProjectError> read_published_answers(
    const ObjectId& tip, std::span<const ObjectId> commits, std::string_view first_answer,
    std::string_view second_answer) {
  // The empty test must come first, as back() needs an element.
  if (commits.empty() || commits.back() != tip) return history_failure();
  const auto first = read_first_batch(commits, first_answer);
  if (!first) return std::unexpected(first.error());
  return rebuild_published(*first, second_answer);
}

std::expected<std::vector<records::Revision>, records::ProjectError> read_published_history(
    const Repository& repository) {
  const auto tip = repository.tip();
  if (!tip) return std::unexpected(tip.error());
  // The outer result reports a failed lookup, the inner optional a repository that has no tip yet.
  if (!*tip) return refusal(kNoRevisions);
  const auto commits = repository.first_parent_history(**tip);
  if (!commits) return std::unexpected(commits.error());
  const auto first_answer = repository.read_batch(first_batch_request(*commits));
  if (!first_answer) return std::unexpected(first_answer.error());
  const auto first = read_first_batch(*commits, *first_answer);
  if (!first) return std::unexpected(first.error());
  // This request exists only once the first answer has been read, hence two runs.
  const auto second_answer = repository.read_batch(first->part_request);
  if (!second_answer) return std::unexpected(second_answer.error());
  auto revisions = rebuild_published(*first, *second_answer);
  if (!revisions) return std::unexpected(revisions.error());
  // Publishing the revisions again must give the very commits that were read.
  const auto replica = build_replica(*revisions);
  if (!replica) return std::unexpected(replica.error());
  // A Git commit id covers the tree, the headers and the parent's id, so one equal tip settles
  // every commit below it. A commit time one second off passes all earlier checks and is refused
  // only here.
  if (replica->tip() != **tip) return history_failure();
  return revisions;
}

std::expected<std::string, records::ProjectError> integrate_published(
    const std::string& folder, workflow::ProjectStore& store, std::string_view expected_head) {
  const auto repository = Repository::open(folder);
  if (!repository) return std::unexpected(repository.error());
  auto revisions = read_published_history(*repository);
  if (!revisions) return std::unexpected(revisions.error());
  // The store is first touched here, after the whole history has been read and checked.
  return store.integrate(std::move(*revisions), expected_head);
}

std::expected<std::string, records::ProjectError> clone_published(const std::string& folder,
                                                                  workflow::ProjectStore& store) {
  // The store writes only into a folder it makes itself; refusing here keeps Git from running
  // for a clone that could never be stored.
  if (platform::path_exists(store.folder())) {
    return std::unexpected(records::ProjectError(
        records::ProjectError::Io{platform::FileError{platform::FileErrorKind::system, EEXIST}}));
  }
  const auto repository = Repository::open(folder);
  if (!repository) return std::unexpected(repository.error());
  auto revisions = read_published_history(*repository);
  if (!revisions) return std::unexpected(revisions.error());
  // front() below needs at least one revision.
  if (revisions->empty()) return history_failure();
  records::State state;
  state.version = 2;
  state.history.head = std::move(revisions->front());
  // The first revision is already the head, so advancing starts at the second. An error here
  // returns before anything is written.
  for (std::size_t k = 1; k < revisions->size(); ++k) {
    auto advanced = state.history.advance(std::move((*revisions)[k]));
    if (!advanced) return std::unexpected(advanced.error());
  }
  return store.write_new(state);
}

}  // namespace hv::exchange
