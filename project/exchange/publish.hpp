// Publishing a project's history into an exchange repository (project/exchange/repository.hpp) as a
// linear Git history on "refs/heads/main": commit k holds revision k of the journal, oldest
// first. Every commit is made by one fixed committer at one fixed time, its message is the
// compact `Commit` record and its tree holds "graph.json" (the `Graph`, written by the first
// commit only) and one file per component at its `slot_path`, rewritten by the commits that
// change the component. The same revisions therefore give the same commit ids wherever and by
// whomever they are published.
//
// Publishing is planned first: `prepare_publication` returns a `PublicationPlan` with a digest
// over [target path, head, target tip], and `publish` goes ahead only with that same digest. It
// writes every revision with one fast-import into a temporary `Replica`, then pushes into the
// target under its publication lock, checking the target's tip before and after.
//
// Errors (`ProjectError`): those of `Repository` and of the project store (or state source);
// `Journal::snapshots`' refusals; `InvalidJson` for a target path that is not valid UTF-8; `Io`
// when the replica's folder cannot be made; `Invalid` "unsupported revision count" (none, or more
// than 1024) and "history exceeds Git transfer budget" (a stream above 134,217,664 bytes);
// `StaleApproval` when the confirmed digest is not the plan's or the target's tip moved; `Invalid`
// "Git push refused — check for concurrent or divergent history".
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_record.hpp"
#include "project/exchange/git.hpp"
#include "project/exchange/repository.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/project_file.hpp"
#include "project/workflow/store.hpp"

namespace hv::exchange {

// Who makes every published commit, and when: every commit id depends on both.
inline constexpr std::string_view kPublishedCommitter = "Halvermoss <exchange@halvermoss.io>";
inline constexpr std::string_view kPublishedTime = "946684800 +0000";
// The fast-import stream may grow to 128 MiB less 64 bytes.
inline constexpr std::size_t kPublicationStreamBudget = (std::size_t{128} << 20) - 64;
inline constexpr std::size_t kMaxPublishedRevisions = 1024;

// The structure of the model, which no revision changes: "graph.json".
struct Graph {
  std::string root;
  std::vector<std::string> ids;  // every component's id, in the model's order
  std::vector<records::Fit> fits;
  friend bool operator==(const Graph&, const Graph&) = default;
};

constexpr auto json_shape(std::type_identity<Graph>) {
  using namespace platform::json;
  return record<Graph>("Graph", field("root", &Graph::root), field("ids", &Graph::ids),
                       field("fits", &Graph::fits));
}

// One revision: the message of its commit.
struct Commit {
  std::string id;  // the revision's id
  std::string by;
  records::Action action;
  std::vector<std::uint64_t> changed;  // ascending positions of the components the commit writes
  friend bool operator==(const Commit&, const Commit&) = default;
};

constexpr auto json_shape(std::type_identity<Commit>) {
  using namespace platform::json;
  return record<Commit>("Commit", field("id", &Commit::id), field("by", &Commit::by),
                        field("action", &Commit::action), field("changed", &Commit::changed));
}

// The compact texts, the only form ever written.
[[nodiscard]] std::string serialize_graph(const Graph& graph);
[[nodiscard]] std::string serialize_commit(const Commit& commit);
// Strict readers (object or array form); the record layer's refusals.
[[nodiscard]] std::expected<Graph, platform::JsonError> deserialize_graph(std::string_view text);
[[nodiscard]] std::expected<Commit, platform::JsonError> deserialize_commit(std::string_view text);

// "parts/" + d0d1 + "/" + d2…d63 + ".json", where d is the "git-slot" digest of the id written as
// a JSON string. It depends on the id alone.
[[nodiscard]] std::string slot_path(std::string_view id);

// The positions of revision `current`'s components that differ from those of `previous` (or
// that `previous` lacks), ascending; every position when there is no previous revision.
[[nodiscard]] std::vector<std::uint64_t> changed_positions(const records::Model* previous,
                                                           const records::Model& current);

// What a publication would do.
struct PublicationPlan {
  std::string repository;          // the target's path as given to the plan
  std::string head;                // the local head revision id
  std::string digest;              // "publication" digest of [repository, head, tip or null]
  std::optional<std::string> tip;  // the target's tip when the plan was made
  std::uint64_t revisions = 0;     // how many commits publishing writes
  std::set<std::string> labels;    // every actor the history names
  friend bool operator==(const PublicationPlan&, const PublicationPlan&) = default;
};

// The plan for `state` published at `path` whose tip is `tip`; reads no repository.
[[nodiscard]] std::expected<PublicationPlan, records::ProjectError> build_publication_plan(
    const records::State& state, std::string_view path, const std::optional<ObjectId>& tip);
// The plan for `state` published into `repository`, whose tip it reads.
[[nodiscard]] std::expected<PublicationPlan, records::ProjectError> plan_publication(
    const records::State& state, const Repository& repository);

// A repository "replica.git" in a new temporary folder ("hv-replica-" and six characters in
// TMPDIR or /tmp), removed with everything in it, links not followed, when the replica goes.
class Replica {
 public:
  Replica(Replica&& other) noexcept;
  Replica& operator=(Replica&& other) noexcept;
  Replica(const Replica&) = delete;
  Replica& operator=(const Replica&) = delete;
  ~Replica();

  [[nodiscard]] const Repository& repository() const noexcept { return *repository_; }
  [[nodiscard]] const ObjectId& tip() const noexcept { return *tip_; }

 private:
  friend std::expected<Replica, records::ProjectError> build_replica(
      std::span<const records::Revision> revisions);
  explicit Replica(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;  // empty once moved from
  std::optional<Repository> repository_;
  std::optional<ObjectId> tip_;
};

// The fast-import stream that writes `revisions` (oldest first, each with its whole model),
// ended by "done".
[[nodiscard]] std::expected<std::string, records::ProjectError> publication_stream(
    std::span<const records::Revision> revisions);

// A replica holding `revisions` as commits.
[[nodiscard]] std::expected<Replica, records::ProjectError> build_replica(
    std::span<const records::Revision> revisions);

// Where the local project's state comes from: the project store's locked load, or for tests any
// function that gives a state.
using StateSource = std::function<std::expected<records::State, records::ProjectError>()>;

// The steps of `publish`, told to its observer as each one completes.
enum class PublishStep : std::uint8_t {
  opened = 1,     // the target passed `Repository::open`
  loaded,         // the local state is loaded
  planned,        // the plan is made (the target's tip read)
  confirmed,      // the digest matched
  replica_built,  // the replica holds the history
  locked,         // the target's publication lock is held
  tip_checked,    // the target's tip is still the plan's
  pushed,         // the push returned
  tip_verified,   // the target's tip is the replica's
};
using PublishObserver = std::function<void(PublishStep)>;

// `Repository::open` of `folder`, the state, then `plan_publication`.
[[nodiscard]] std::expected<PublicationPlan, records::ProjectError> prepare_publication(
    const std::string& folder, const StateSource& load);

// Publishes the state's whole history into `folder` when `confirmed` is the digest of the plan
// made now; the target's new tip.
[[nodiscard]] std::expected<std::string, records::ProjectError> publish(
    const std::string& folder, const StateSource& load, std::string_view confirmed,
    const PublishObserver& observer = {});

// The same with the state from `store` (`ProjectStore::load_locked`: the project lock is held
// only while the state is read).
[[nodiscard]] std::expected<PublicationPlan, records::ProjectError> prepare_publication(
    const std::string& folder, workflow::ProjectStore& store);
[[nodiscard]] std::expected<std::string, records::ProjectError> publish(
    const std::string& folder, workflow::ProjectStore& store, std::string_view confirmed,
    const PublishObserver& observer = {});

}  // namespace hv::exchange
