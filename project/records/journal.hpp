// The project's linear history and its checks. Only the head revision carries a whole model;
// each older revision is a `Previous` whose undo values turn the next newer model back into its
// own. A new revision may change only dimension values of blocks, plates and pins. Every
// revision's id is the "revision" digest of its record (project/records/digest.hpp).
//
// The `Journal` members (declared with the record in project/records/project_file.hpp):
// - `advance`: refuses with `History` ("project history or checksum failed validation"), the
//   journal unchanged, a revision without a parent, with another parent than the head, another
//   root, other fits, another component count, another id or kind at some position, a changed
//   assembly, or no change at all. It does not check the new revision's id.
// - `find`: the head itself for the head's id, otherwise a rebuilt copy checked by
//   `verify_revision`; `Invalid` "unknown revision"; `History` for a broken link or undo value.
// - `snapshots`: bounded first by the head's compact model size times the number of revisions
//   (more than 128 MiB, or a product beyond 64 bits, is `Invalid` "snapshot list too large —
//   read individual revisions"); each rebuilt revision is verified, the head is not.
// - `step_back`: `History` when the current revision's parent is not the entry's id, or an undo
//   value names a position outside the model, another kind or an assembly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/project_file.hpp"

namespace hv::records {

// The bound of `Journal::snapshots`: compact head model bytes times revisions.
inline constexpr std::uint64_t kMaxSnapshotBytes = 134217728;

// Success when the revision's id is the "revision" digest of its record (`History` otherwise)
// and its model passes `validate_model` (that error otherwise).
[[nodiscard]] std::expected<void, ProjectError> verify_revision(const Revision& revision);

// The checks every loaded state passes: version 2 and the journal's (`History` otherwise).
[[nodiscard]] std::expected<void, ProjectError> verify_state(const State& state);
// The head's parent is the newest `Previous` (none when there is none), and the head verifies.
[[nodiscard]] std::expected<void, ProjectError> verify_journal(const Journal& journal);

// The current state equal to an older one, with `from_legacy` set: version 1, a non-empty
// history whose first revision has no parent, each revision verified and advanced onto the
// one before (`History`, or the failing revision's validation error).
[[nodiscard]] std::expected<State, ProjectError> convert_legacy(Legacy legacy);

// The "layout-graph" digest of [root, [[id, kind, [children...]], ...]], the nodes sorted by
// id byte-wise: everything of the model that no revision may change.
[[nodiscard]] std::string graph_fingerprint(const Model& model);
// `validate_model`'s error, or the fingerprint.
[[nodiscard]] std::expected<std::string, ProjectError> validated_graph_fingerprint(
    const Model& model);

}  // namespace hv::records
