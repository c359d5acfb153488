#include "project/exchange/publish.hpp"

#include <utility>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "project/records/digest.hpp"

namespace hv::exchange {

namespace {

constexpr std::string_view kBudgetExceeded = "history exceeds Git transfer budget";
constexpr std::string_view kRevisionCount = "unsupported revision count";

std::unexpected<records::ProjectError> refusal(std::string_view message) {
  return std::unexpected(records::invalid_error(std::string(message)));
}

std::unexpected<records::ProjectError> stale() {
  return std::unexpected(records::ProjectError(records::ProjectError::StaleApproval{}));
}

// The assignee of an assignment and of every peer it and its later overlaps name.
void add_assignment_labels(std::set<std::string>& labels, const records::Assignment& assignment,
                           const std::vector<records::Peer>& later_overlaps) {
  labels.insert(assignment.assignee);
  for (const records::Peer& peer : assignment.parallel_with) labels.insert(peer.assignee);
  for (const records::Peer& peer : later_overlaps) labels.insert(peer.assignee);
}

std::set<std::string> history_labels(std::span<const records::Revision> revisions) {
  std::set<std::string> labels;
  for (const records::Revision& revision : revisions) {
    labels.insert(revision.record.by);
    const records::Action& action = revision.record.action;
    if (const auto* merge = std::get_if<records::Action::Merge>(&action)) {
      add_assignment_labels(labels, merge->assignment, merge->later_overlaps);
    } else if (const auto* set = std::get_if<records::Action::MergeSet>(&action)) {
      for (const records::Contribution& c : set->returns) {
        add_assignment_labels(labels, c.assignment, c.later_overlaps);
      }
    }
  }
  return labels;
}

// Appends "data <length>", the bytes and a line feed, once the budget allows the bytes.
std::expected<void, records::ProjectError> append_data(std::string& stream, std::string_view json) {
  if (stream.size() + json.size() > kPublicationStreamBudget) return refusal(kBudgetExceeded);
  stream += fmt::format("data {}\n", json.size());
  stream += json;
  stream += '\n';
  return {};
}

std::expected<void, records::ProjectError> append_file(std::string& stream, std::string_view path,
                                                       std::string_view json) {
  stream += "M 100644 inline ";
  stream += path;
  stream += '\n';
  return append_data(stream, json);
}

}  // namespace

std::string serialize_graph(const Graph& graph) { return platform::write_json_compact(graph); }

std::string serialize_commit(const Commit& commit) { return platform::write_json_compact(commit); }

std::expected<Graph, platform::JsonError> deserialize_graph(std::string_view text) {
  return platform::read_json<Graph>(text);
}

std::expected<Commit, platform::JsonError> deserialize_commit(std::string_view text) {
  return platform::read_json<Commit>(text);
}

std::string slot_path(std::string_view id) {
  const std::string d = records::project_digest(records::DigestKind::git_slot, std::string(id));
  return fmt::format("parts/{}/{}.json", d.substr(0, 2), d.substr(2));
}

std::vector<std::uint64_t> changed_positions(const records::Model* previous,
                                             const records::Model& current) {
  std::vector<std::uint64_t> changed;
  for (std::size_t i = 0; i < current.components.size(); ++i) {
    if (previous == nullptr || i >= previous->components.size() ||
        previous->components[i] != current.components[i]) {
      changed.push_back(i);
    }
  }
  return changed;
}

std::expected<PublicationPlan, records::ProjectError> build_publication_plan(
    const records::State& state, std::string_view path, const std::optional<ObjectId>& tip) {
  const auto revisions = state.history.snapshots();
  if (!revisions) return std::unexpected(revisions.error());
  PublicationPlan plan;
  plan.repository = std::string(path);
  plan.head = state.history.head.id;
  if (tip) plan.tip = tip->text();
  plan.revisions = revisions->size();
  plan.labels = history_labels(*revisions);
  auto digest = records::publication_digest(path, plan.head, plan.tip);
  if (!digest) return std::unexpected(digest.error());
  plan.digest = std::move(*digest);
  return plan;
}

std::expected<PublicationPlan, records::ProjectError> plan_publication(
    const records::State& state, const Repository& repository) {
  const auto tip = repository.tip();
  if (!tip) return std::unexpected(tip.error());
  return build_publication_plan(state, repository.path(), *tip);
}

Replica::Replica(Replica&& other) noexcept
    : folder_(std::exchange(other.folder_, std::string())),
      repository_(std::move(other.repository_)),
      tip_(std::move(other.tip_)) {}

Replica& Replica::operator=(Replica&& other) noexcept {
  if (this != &other) {
    if (!folder_.empty()) (void)platform::remove_tree(folder_);
    folder_ = std::exchange(other.folder_, std::string());
    repository_ = std::move(other.repository_);
    tip_ = std::move(other.tip_);
  }
  return *this;
}

Replica::~Replica() {
  if (!folder_.empty()) (void)platform::remove_tree(folder_);
}

std::expected<std::string, records::ProjectError> publication_stream(
    std::span<const records::Revision> revisions) {
  std::string stream;
  const std::string committer =
      fmt::format("committer {} {}\n", kPublishedCommitter, kPublishedTime);
  const records::Model* previous = nullptr;
  for (const records::Revision& revision : revisions) {
    const records::Model& model = revision.record.model;
    Commit commit{revision.id, revision.record.by, revision.record.action,
                  changed_positions(previous, model)};
    stream += "commit refs/heads/main\n";
    stream += committer;
    if (auto d = append_data(stream, serialize_commit(commit)); !d) {
      return std::unexpected(d.error());
    }
    if (previous == nullptr) {
      Graph graph{model.root, {}, model.fits};
      graph.ids.reserve(model.components.size());
      for (const records::Component& c : model.components) graph.ids.push_back(c.id);
      if (auto f = append_file(stream, "graph.json", serialize_graph(graph)); !f) {
        return std::unexpected(f.error());
      }
    }
    for (const std::uint64_t i : commit.changed) {
      const records::Component& c = model.components[i];
      if (auto f = append_file(stream, slot_path(c.id), platform::write_json_compact(c)); !f) {
        return std::unexpected(f.error());
      }
    }
    stream += '\n';
    previous = &model;
  }
  stream += "done\n";
  return stream;
}

std::expected<Replica, records::ProjectError> build_replica(
    std::span<const records::Revision> revisions) {
  auto folder = platform::make_temporary_folder(platform::temporary_root(), "hv-replica-");
  if (!folder)
    return std::unexpected(records::ProjectError(records::ProjectError::Io{folder.error()}));
  Replica replica(std::move(*folder));
  auto repository = Repository::create(platform::join_path(replica.folder_, "replica.git"));
  if (!repository) return std::unexpected(repository.error());
  replica.repository_ = std::move(*repository);
  if (revisions.empty() || revisions.size() > kMaxPublishedRevisions) {
    return refusal(kRevisionCount);
  }
  const auto stream = publication_stream(revisions);
  if (!stream) return std::unexpected(stream.error());
  auto tip = replica.repository_->fast_import(*stream);
  if (!tip) return std::unexpected(tip.error());
  replica.tip_ = std::move(*tip);
  return replica;
}

std::expected<PublicationPlan, records::ProjectError> prepare_publication(const std::string& folder,
                                                                          const StateSource& load) {
  const auto repository = Repository::open(folder);
  if (!repository) return std::unexpected(repository.error());
  const auto state = load();
  if (!state) return std::unexpected(state.error());
  return plan_publication(*state, *repository);
}

std::expected<std::string, records::ProjectError> publish(const std::string& folder,
                                                          const StateSource& load,
                                                          std::string_view confirmed,
                                                          const PublishObserver& observer) {
  const auto tell = [&observer](PublishStep step) {
    if (observer) observer(step);
  };
  const auto target = Repository::open(folder);
  if (!target) return std::unexpected(target.error());
  tell(PublishStep::opened);
  const auto state = load();
  if (!state) return std::unexpected(state.error());
  tell(PublishStep::loaded);
  const auto plan = plan_publication(*state, *target);
  if (!plan) return std::unexpected(plan.error());
  tell(PublishStep::planned);
  if (plan->digest != confirmed) return stale();
  tell(PublishStep::confirmed);
  const auto revisions = state->history.snapshots();
  if (!revisions) return std::unexpected(revisions.error());
  const auto replica = build_replica(*revisions);
  if (!replica) return std::unexpected(replica.error());
  tell(PublishStep::replica_built);

  const auto lock = target->lock_publication();
  if (!lock) return std::unexpected(lock.error());
  tell(PublishStep::locked);
  const auto before = target->tip();
  if (!before) return std::unexpected(before.error());
  const std::optional<std::string> before_text =
      *before ? std::optional<std::string>((*before)->text()) : std::nullopt;
  if (before_text != plan->tip) return stale();
  tell(PublishStep::tip_checked);
  const auto pushed = replica->repository().push_to(*target);
  tell(PublishStep::pushed);
  const auto after = target->tip();
  if (!after) return std::unexpected(after.error());
  const bool landed = *after && **after == replica->tip();
  // A push can land and still be reported as failed (Git stopped at the deadline after the
  // update, or failing on its way out): the target's tip says what happened.
  if (!pushed && !landed) return std::unexpected(pushed.error());
  if (!landed) return stale();
  tell(PublishStep::tip_verified);
  return replica->tip().text();
}

std::expected<PublicationPlan, records::ProjectError> prepare_publication(
    const std::string& folder, workflow::ProjectStore& store) {
  return prepare_publication(folder, [&store] { return store.load_locked(); });
}

std::expected<std::string, records::ProjectError> publish(const std::string& folder,
                                                          workflow::ProjectStore& store,
                                                          std::string_view confirmed,
                                                          const PublishObserver& observer) {
  return publish(
      folder, [&store] { return store.load_locked(); }, confirmed, observer);
}

}  // namespace hv::exchange
