// Reading published history back out of an exchange repository (project/exchange/publish.hpp writes
// it): the list of revisions, oldest first, each with its whole model, exactly as the project's
// journal lists them. Nothing in the repository is trusted: every text must be the canonical
// text of its record, every model must pass `validate_model`, every revision must keep the rules
// of its action and have the digest of its record as its id, and the revisions, published again
// into a replica, must arrive at the repository's tip. Anything else refuses the whole history.
//
// All objects come from two cat-file batch runs: the first fetches "graph.json" of the first
// commit and every commit, the second every component file the commits list as changed. The
// reading core (`read_first_batch`, `rebuild_published`, `read_published_answers`) works on the
// batch answers alone and runs no Git; every request line it builds is made of object ids, ":"
// and slot paths, so no text read from the repository reaches Git.
//
// Errors (`ProjectError`): `Invalid` "no published revisions" for a repository without
// "refs/heads/main"; those of `Repository` ("invalid or excessive Git history", `History` for a
// badly framed batch answer or an object of the wrong type, the runner's); `InvalidJson` with the
// reader's refusal for a text that is not its record; `History` for a text that is not canonical,
// graph limits (1 to 8192 ids, at most 16384 fits), the identifier rule, the "changed" rules, a
// component in another id's slot, a revision id that is not its record's digest, an action rule,
// leftover batch output or a replica whose tip differs; `Invalid` "Git batch too large" and
// "expanded history exceeds transfer budget"; a model's validation error as it stands; those of
// `build_replica`, `Journal::advance`, `ProjectStore::integrate` and `ProjectStore::write_new`.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/exchange/git.hpp"
#include "project/exchange/publish.hpp"
#include "project/exchange/repository.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/project_file.hpp"
#include "project/workflow/store.hpp"

namespace hv::exchange {

inline constexpr std::size_t kMaxGraphIds = 8192;
inline constexpr std::size_t kMaxGraphFits = 16384;
// The second request may not grow once it is longer than this.
inline constexpr std::size_t kMaxPartRequest = 134217588;
// Commits times the first model's compact bytes.
inline constexpr std::size_t kMaxExpandedHistory = 134217728;

// Each reads its record strictly and accepts it only when writing it again gives the same bytes.
[[nodiscard]] std::expected<Graph, records::ProjectError> parse_canonical_graph(
    std::string_view bytes);
[[nodiscard]] std::expected<Commit, records::ProjectError> parse_canonical_commit(
    std::string_view bytes);
[[nodiscard]] std::expected<records::Component, records::ProjectError> parse_canonical_component(
    std::string_view bytes);

// The history rules of `record`'s action against the revisions before it (`History`).
[[nodiscard]] std::expected<void, records::ProjectError> check_revision_action(
    std::span<const records::Revision> earlier, const records::Record& record);

// The component `id` of the list, or `MissingComponent` with the id.
[[nodiscard]] std::expected<records::Component, records::ProjectError> find_component(
    std::span<const records::Component> components, std::string_view id);

// What the first batch answer holds: the graph, every commit's record, oldest first, and the
// request of the second batch.
struct FirstBatch {
  Graph graph;
  std::vector<Commit> commits;
  std::string part_request;
};

// "c0:graph.json" and then every commit id, one a line.
[[nodiscard]] std::string first_batch_request(std::span<const ObjectId> commits);
// Reads the answer to `first_batch_request(commits)`.
[[nodiscard]] std::expected<FirstBatch, records::ProjectError> read_first_batch(
    std::span<const ObjectId> commits, std::string_view answer);
// The revisions of the commits, from the answer to `first.part_request`.
[[nodiscard]] std::expected<std::vector<records::Revision>, records::ProjectError>
rebuild_published(const FirstBatch& first, std::string_view answer);
// Both steps over the answers of the two batches of `commits`, which must end at `tip`. The
// replica's check is left to the caller.
[[nodiscard]] std::expected<std::vector<records::Revision>, records::ProjectError>
read_published_answers(const ObjectId& tip, std::span<const ObjectId> commits,
                       std::string_view first_answer, std::string_view second_answer);

// The verified history of the repository, oldest first. Writes nothing to it.
[[nodiscard]] std::expected<std::vector<records::Revision>, records::ProjectError>
read_published_history(const Repository& repository);

// Brings the project of `store`, whose head must be `expected_head`, forward to the published
// head; the project's head afterwards.
[[nodiscard]] std::expected<std::string, records::ProjectError> integrate_published(
    const std::string& folder, workflow::ProjectStore& store, std::string_view expected_head);

// A new project in the store's folder, which must not exist yet ("already exists" before any
// Git runs), from the published history; its head revision id.
[[nodiscard]] std::expected<std::string, records::ProjectError> clone_published(
    const std::string& folder, workflow::ProjectStore& store);

}  // namespace hv::exchange
