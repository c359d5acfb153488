// `ProjectStore`: the one way into a collaboration project folder. Every operation is one
// transaction: it takes the exclusive lock on "project.lock" (waiting for other holders), reads
// and verifies "project.json", works on the state in memory and, when the project changes,
// first removes the staged files that killed writers left in the folder (stale_removals), then
// stages a new "project.json" as ".tmp" and six random letters or digits (locked by its writer
// from creation to rename), syncs it and renames it into place, then syncs the folder. Nothing
// is kept between operations.
//
// Errors, each a `ProjectError`: `Io` ("project I/O: " and the system's words: a failed create,
// write, sync, link or rename, "too many temporary files exist", "failed to fill whole buffer";
// a missing or inaccessible project folder, "project.lock" or "project.json", a missing parent
// for Create, or a folder in Create's way, named with what to do next); `Invalid` "expected a regular file",
// "file exceeds size limit", "project exceeds prototype storage limit", "divergent project —
// review the changes before integration", "invalid assignee"; `InvalidJson` with the current
// form's refusal when neither envelope form reads; `History` for a checksum, version or history
// fault; `UnknownAssignment`, `StaleApproval`, `AlreadyAssigned`; and every error of the
// operations the store runs (creation, assignment, review, approval, the journal, first
// drafts). A refused operation writes nothing.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"
#include "platform/random.hpp"
#include "platform/stale_files.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"
#include "project/records/task.hpp"
#include "project/workflow/review.hpp"
#include "project/workflow/store_files.hpp"

namespace hv::workflow {

// "project.json" is read, and written, up to this many bytes (inclusive).
inline constexpr std::size_t kProjectFileLimit = 16777216;
// The staging file's name: this prefix and six characters of A-Z, a-z, 0-9.
inline constexpr std::string_view kStagingPrefix = ".tmp";
inline constexpr int kStagingAttempts = 100;
// A project is built in a hidden folder beside its own, this prefix and the project folder's name.
inline constexpr std::string_view kCreatingPrefix = ".hv-creating-";

// A reservation with the head's definitions of its parts and the fits touching them.
struct ReservationPacket {
  std::string base;
  std::string id;
  std::string assignee;
  std::set<std::string> parts;
  std::vector<records::Component> definitions;  // in the model's order
  std::vector<records::Interface> interfaces;   // in the model's fit order
  friend bool operator==(const ReservationPacket&, const ReservationPacket&) = default;
};

// The whole content of a regular file of at most `limit` bytes, links followed: the system's
// `StoreFiles::read_limited`, which the layout reader uses too.
[[nodiscard]] inline std::expected<std::string, records::ProjectError> read_limited(
    const std::string& path, std::size_t limit) {
  return system_store_files().read_limited(path, limit);
}

// The packet of the first reservation `id` of the state (`UnknownAssignment` when none), or
// `check_fit`'s error.
[[nodiscard]] std::expected<ReservationPacket, records::ProjectError> reservation_packet(
    const records::State& state, std::string_view id);

class ProjectStore {
 public:
  explicit ProjectStore(std::string folder, StoreFiles& files = system_store_files(),
                        platform::RandomSource& random = platform::system_random());

  [[nodiscard]] const std::string& folder() const noexcept { return folder_; }
  // The folder holds only what a creation cut short by an older store left ("project.lock",
  // which nobody holds, and staged files), which `create` finishes.
  [[nodiscard]] bool creation_interrupted() const;

  // A new project folder (one level; its parent must exist) holding the project of `model` by
  // `author`; the first revision's id. A missing parent is refused with a sentence naming it.
  [[nodiscard]] std::expected<std::string, records::ProjectError> create(std::string_view author,
                                                                         records::Model model);
  // Makes the folder with "project.lock" and `state` in it; the head's id. The folder is built
  // under the name `kCreatingPrefix` and its own, then renamed into place (never replacing
  // anything), so that it appears complete or not at all; a failure removes the hidden folder.
  // A hidden folder left by an interrupted creation is removed first, unless its lock is held
  // (another creation is running); so is a project folder left half made by an older store
  // (only "project.lock" and staged files, nothing holding the lock).
  [[nodiscard]] std::expected<std::string, records::ProjectError> write_new(
      const records::State& state);

  // Under the lock only while reading: the verified state and views of it.
  [[nodiscard]] std::expected<records::State, records::ProjectError> load_locked();
  [[nodiscard]] std::expected<std::vector<records::Task>, records::ProjectError> tasks();
  [[nodiscard]] std::expected<std::vector<records::Revision>, records::ProjectError> snapshots();
  // The head without an id, else `Journal::find` of it.
  [[nodiscard]] std::expected<records::Revision, records::ProjectError> revision_view(
      std::optional<std::string_view> id);
  // The work packet of an open assignment, issued again.
  [[nodiscard]] std::expected<records::Packet, records::ProjectError> packet(
      std::string_view assignment);
  [[nodiscard]] std::expected<Review, records::ProjectError> review(std::string_view reviewer,
                                                                    const ReviewRequest& request);
  // The packet of an open assignment with its first draft in place of its one part.
  [[nodiscard]] std::expected<records::Packet, records::ProjectError> draft_packet(
      std::string_view assignment);
  [[nodiscard]] std::expected<std::vector<records::Reservation>, records::ProjectError>
  reservations();
  [[nodiscard]] std::expected<ReservationPacket, records::ProjectError> reservation_packet(
      std::string_view id);

  // Under the lock for the whole transaction, saving the changed state.
  [[nodiscard]] std::expected<records::Packet, records::ProjectError> assign(
      std::string_view assignee, std::span<const std::string> selection, bool parallel);
  [[nodiscard]] std::expected<void, records::ProjectError> revoke(std::string_view assignment);
  [[nodiscard]] std::expected<std::string, records::ProjectError> approve(
      std::string_view reviewer, const ReviewRequest& request, std::string_view approval);
  // The exchange's fast-forward: `expected_head` must be the head, which must stand in
  // `revisions`; every revision after it is advanced onto the head. The head's id afterwards.
  [[nodiscard]] std::expected<std::string, records::ProjectError> integrate(
      std::vector<records::Revision> revisions, std::string_view expected_head);
  // The first 80 bytes of "project.json" when they begin `{"checksum":"`, else none.
  [[nodiscard]] std::expected<std::optional<std::string>, records::ProjectError> read_checksum();
  [[nodiscard]] std::expected<records::Packet, records::ProjectError> start_draft(
      std::string_view reservation, std::string_view part, std::string_view from,
      const records::Shape& draft);
  [[nodiscard]] std::expected<void, records::ProjectError> release(std::string_view reservation);
  [[nodiscard]] std::expected<ReservationPacket, records::ProjectError> reserve(
      std::string_view assignee, std::span<const std::string> selection);

  // After an operation that saved the project: a whole sentence when "project.json" was renamed
  // into place but its folder could not be flushed (the save happened; a power cut or a system
  // crash may still bring the previous state back), else none. Each save sets it anew.
  [[nodiscard]] std::optional<std::string> flush_warning() const;
  // After an operation that saved the project: the stale staged files the save found in the
  // project folder (the store's ".tmp" ones and platform/staged_publish.hpp's), which no running
  // writer held, removed or not (platform/stale_files.hpp). Each save sets it anew.
  [[nodiscard]] const std::vector<platform::StaleRemoval>& stale_removals() const {
    return removed_;
  }

  // The pieces of a transaction. `read_state` and `write_state` do not touch the lock; the
  // caller of `write_state` holds it. A failed folder flush after the rename is no failure of
  // `write_state`: it is kept for `flush_warning`.
  [[nodiscard]] std::expected<platform::UniqueFd, records::ProjectError> lock_project();
  [[nodiscard]] std::expected<records::State, records::ProjectError> read_state();
  [[nodiscard]] std::expected<void, records::ProjectError> write_state(const records::State& state);

 private:
  template <class Change>
  auto locked_change(Change change);
  [[nodiscard]] std::expected<void, records::ProjectError> write_state_in(
      const std::string& folder, const records::State& state);
  [[nodiscard]] std::expected<void, platform::FileError> clear_folder(const std::string& folder);

  std::string path(std::string_view name) const;

  std::string folder_;
  StoreFiles* files_;
  platform::RandomSource* random_;
  std::optional<platform::FileError> unflushed_;
  std::vector<platform::StaleRemoval> removed_;
};

}  // namespace hv::workflow
