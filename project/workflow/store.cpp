/*
 * Keeps a project as one checksummed JSON file in a folder, guarded by a lock file beside it.
 * Reads take the lock, parse and verify the whole state, and answer from that copy in memory.
 * Changes go through locked_change, which holds the lock from reading the state until the edited
 * state is written, so two writers cannot overwrite each other's work. A write goes to a staged
 * file that is flushed and then renamed over the old one, so a failure before the rename leaves
 * the previous state in place. Creation takes another path: write_new builds the project in a
 * hidden sibling folder and renames that folder into place.
 */
#include "project/workflow/store.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "curves/identifier.hpp"
#include "platform/folder_files.hpp"
#include "platform/json_record.hpp"
#include "platform/paths.hpp"
#include "platform/staged_publish.hpp"
#include "platform/stale_files.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/validation.hpp"
#include "project/workflow/assignments.hpp"

namespace hv::workflow {

namespace {

constexpr std::string_view kProjectFile = "project.json";
constexpr std::string_view kLockFile = "project.lock";
// Name under which write_state_in keeps the old bytes of "project.json" when a state read from the
// legacy format is first saved in the current one.
constexpr std::string_view kLegacyFile = "project.v1.json";
// write_state_in begins the file with these exact bytes and read_checksum tests for them, so a
// change to the order or spacing of the envelope has to reach both.
constexpr std::string_view kEnvelopePrefix = "{\"checksum\":\"";
// Counts from the start of the file, not of the checksum: the prefix takes the first 13 bytes,
// which leaves 67 for what follows.
constexpr std::size_t kChecksumBytes = 80;

std::unexpected<records::ProjectError> io_error(platform::FileError error, std::string file,
                                                std::string next) {
  return std::unexpected(records::ProjectError(
      records::ProjectError::Io{error, std::move(file), std::move(next)}));
}

// A failed write of `file`: the file, the error's words and what to do about it.
records::ProjectError write_failed(const platform::FileError& error, std::string file) {
  return records::ProjectError::Io{error, std::move(file),
                                   platform::file_error_advice(error, "try again")};
}

// Wraps a plain errno value as a system error, for failures the store decides itself, such as
// EEXIST for a folder name in use.
std::unexpected<records::ProjectError> io_error(int error, std::string file, std::string next) {
  return io_error({platform::FileErrorKind::system, error}, std::move(file), std::move(next));
}

// What the user can do about a file the store may not open.
std::string access_advice(int error) {
  if (error == EACCES || error == EPERM) {
    return "Ask for read and write access to it, or choose another folder.";
  }
  // Empty means that this error has no access advice; lock_project and read_state test for that
  // and fall back to the general advice for file errors.
  return {};
}

// The folder's path without trailing separators ("/" stays).
std::string trimmed(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The 6 is the number of random characters write_state_in adds to the prefix. Both must change
// together, or interrupted_creation and clear_folder would take the store's own staged files for
// somebody else's.
bool is_staging_name(std::string_view name) {
  return name.size() == kStagingPrefix.size() + 6 && name.starts_with(kStagingPrefix);
}

// What a save removes from the project folder when no running writer holds it: the store's
// own staged files, and those the collaboration requests stage there.
constexpr platform::TemporaryName kStaleForms[] = {
    {kStagingPrefix, ""}, platform::kStagedPartName, platform::kStagedPlainName};

// The lock file at `path` exists and another descriptor holds its lock.
bool lock_is_held(const std::string& path) {
  auto fd = platform::open_for_lock(path, false);
  if (!fd) return false;
  auto locked = platform::try_lock(*fd, true);
  // Only EWOULDBLOCK proves another holder. A lock file that cannot be opened, or a lock attempt
  // that fails for another reason, counts as not held.
  return !locked && locked.error().error == EWOULDBLOCK;
}

// The folder holds what an interrupted creation leaves: the lock file (with `unlocked`, one
// nobody holds), staged files and nothing else, and no "project.json".
bool interrupted_creation(const std::string& folder, bool unlocked) {
  // A folder that cannot be listed counts as not interrupted, so callers never clear a folder
  // whose contents they could not see. "project.json" needs no test of its own: it is neither the
  // lock file nor a staging name, so the loop returns false on it.
  const auto names = platform::list_folder(folder);
  if (!names) return false;
  bool has_lock = false;
  for (const std::string& name : *names) {
    if (name == kLockFile) {
      has_lock = true;
    } else if (!is_staging_name(name)) {
      return false;
    }
  }
  return has_lock && !(unlocked && lock_is_held(platform::join_path(folder, kLockFile)));
}

// Wraps an error payload so that it can be returned from a function with any expected value type.
template <class T>
std::unexpected<records::ProjectError> fail(T payload) {
  return std::unexpected(records::ProjectError(std::move(payload)));
}

}  // namespace

// Joins the reservation with the current head: the definitions are the model's components whose
// ids the reservation contains, in the model's order, and the interfaces are worked out for the
// same set of parts. The head's id goes in first, so the packet tells which revision its
// definitions come from.
std::expected<ReservationPacket, records::ProjectError> reservation_packet(
    const records::State& state, std::string_view id) {
  const auto found = std::find_if(state.reservations.begin(), state.reservations.end(),
                                  [&](const records::Reservation& r) { return r.id == id; });
  if (found == state.reservations.end()) return fail(records::ProjectError::UnknownAssignment{});
  const records::Model& model = state.history.head.record.model;
  ReservationPacket out{state.history.head.id, found->id, found->assignee, found->parts, {}, {}};
  for (const records::Component& c : model.components) {
    if (found->parts.contains(c.id)) out.definitions.push_back(c);
  }
  auto interfaces = records::interfaces_for_parts(model, found->parts);
  if (!interfaces) return std::unexpected(std::move(interfaces.error()));
  out.interfaces = std::move(*interfaces);
  return out;
}

// Keeps pointers to both services and owns neither, so the file layer and the random source must
// outlive the store.
ProjectStore::ProjectStore(std::string folder, StoreFiles& files, platform::RandomSource& random)
    : folder_(std::move(folder)), files_(&files), random_(&random) {}

bool ProjectStore::creation_interrupted() const { return interrupted_creation(folder_, true); }

std::string ProjectStore::path(std::string_view name) const {
  return platform::join_path(folder_, name);
}

// Returns the descriptor that carries the lock; the caller must keep it alive for as long as it
// reads or writes. When the lock file is missing, the checks go from the outside in (folder, then
// "project.json", then the lock file itself), so that the advice names the outermost thing that is
// absent.
std::expected<platform::UniqueFd, records::ProjectError> ProjectStore::lock_project() {
  const std::string lock_path = path(kLockFile);
  auto fd = files_->lock(lock_path);
  if (fd) return std::move(*fd);
  const platform::FileError error = fd.error();
  if (error.fault == platform::FileErrorKind::system && error.error == ENOENT) {
    if (!platform::inspect_path(folder_)) {
      return io_error(error, folder_,
                      "No folder has this name: choose the project's folder, or Create a "
                      "project there.");
    }
    if (!platform::path_exists(path(kProjectFile))) {
      return io_error(error, lock_path,
                      "The folder holds no project: choose the project's folder, or Create a "
                      "project in a new one.");
    }
    return io_error(error, lock_path,
                    "The project's lock file is gone: make an empty file of this name beside "
                    "\"project.json\", then try again.");
  }
  if (error.fault == platform::FileErrorKind::system && !access_advice(error.error).empty()) {
    return io_error(error, lock_path, access_advice(error.error));
  }
  return io_error(error, lock_path, platform::file_error_advice(error, "try again"));
}

// The caller must hold the project's lock. The current format is tried first and the legacy one
// only if that does not parse; if neither does, the error reported is the one from the current
// format.
std::expected<records::State, records::ProjectError> ProjectStore::read_state() {
  auto bytes = files_->read_limited(path(kProjectFile), kProjectFileLimit);
  if (!bytes) {
    const records::ProjectError& error = bytes.error();
    const auto* io = error.get_if<records::ProjectError::Io>();
    // A system error without a file name is a bare one that still needs the path and advice added
    // below. Anything else already says what it has to and passes through unchanged.
    if (io == nullptr || !io->file.empty() || io->error.fault != platform::FileErrorKind::system) {
      return std::unexpected(std::move(bytes.error()));
    }
    if (io->error.error == ENOENT) {
      // The check is made with unlocked set to false because it would otherwise probe the lock
      // through a second descriptor, find the caller's own lock and report that a creation is
      // still running.
      if (interrupted_creation(folder_, false)) {  // the caller holds the lock
        return io_error(io->error, path(kProjectFile),
                        "The project's creation was interrupted: Create it again in this "
                        "folder to finish it.");
      }
      return io_error(io->error, path(kProjectFile),
                      "The project's state file is gone: put back a copy of it, then try again.");
    }
    if (!access_advice(io->error.error).empty()) {
      return io_error(io->error, path(kProjectFile), access_advice(io->error.error));
    }
    return io_error(io->error, path(kProjectFile),
                    platform::file_error_advice(io->error, "try again"));
  }
  auto current = records::parse_current_envelope(*bytes);
  if (current) {
    // The digest is computed again from the parsed state and compared with the stored one before
    // verify_state looks at the content, so a file altered without a matching checksum is reported
    // as a History error.
    if (records::state_digest(current->state) != current->checksum)
      return fail(records::ProjectError::History{});
    auto verified = records::verify_state(current->state);
    if (!verified) return std::unexpected(std::move(verified.error()));
    // Cleared so that the next save does not try to keep a legacy copy of a file that is already
    // in the current format.
    current->state.from_legacy = false;
    return std::move(current->state);
  }
  auto legacy = records::parse_legacy_envelope(*bytes);
  if (!legacy) return fail(records::ProjectError::InvalidJson{std::move(current.error())});
  if (records::state_digest(legacy->state) != legacy->checksum)
    return fail(records::ProjectError::History{});
  return records::convert_legacy(std::move(legacy->state));
}

std::expected<void, records::ProjectError> ProjectStore::write_state(const records::State& state) {
  // Forgets the flush failure of an earlier save, so that flush_warning speaks only of the latest
  // one. The caller holds the project's lock, as locked_change does.
  unflushed_.reset();
  removed_ = platform::remove_stale_files(folder_, kStaleForms);
  return write_state_in(folder_, state);
}

std::expected<void, records::ProjectError> ProjectStore::write_state_in(
    const std::string& folder, const records::State& state) {
  auto in_folder = [&](std::string_view name) { return platform::join_path(folder, name); };
  // Failures name the project's own file, also while Create writes it in its hidden folder.
  const std::string shown = path(kProjectFile);
  // The state's compact text is written once: hashed for the checksum, then wrapped.
  const std::string state_text = records::state_to_json(state);
  // The digest covers exactly the text that is embedded below. read_state must arrive at the same
  // value through state_digest after parsing, so the state may not be formatted differently for
  // hashing and for storing.
  const std::string checksum =
      records::digest_of_canonical_text(records::DigestKind::state, state_text);
  std::string text;
  // The fixed parts take 24 bytes (13 before the checksum, 10 between it and the state, 1 closing
  // brace), leaving 72 of the 96 for the checksum. This is only a capacity: a longer text would
  // still be written whole.
  text.reserve(state_text.size() + 96);
  text += kEnvelopePrefix;
  text += checksum;
  text += "\",\"state\":";
  text += state_text;
  text += '}';
  // The same limit read_state passes when it reads the file, checked before anything is staged, so
  // a save cannot replace a readable project with one too large to load.
  if (text.size() > kProjectFileLimit) {
    return std::unexpected(records::invalid_error("project exceeds prototype storage limit"));
  }

  std::string staged;
  platform::UniqueFd fd;
  // Draws names until one can be created and locked. A name that exists already, or one removed by
  // a cleanup before the lock was taken, costs one attempt; any other failure ends the save at
  // once.
  for (int attempt = 0;; ++attempt) {
    if (attempt == kStagingAttempts) {
      return std::unexpected(write_failed({platform::FileErrorKind::too_many_temporary, 0}, shown));
    }
    const auto letters = platform::random_alphanumeric(*random_, 6);
    if (!letters) return std::unexpected(write_failed({platform::FileErrorKind::system, EIO}, shown));
    staged = in_folder(std::string(kStagingPrefix) + *letters);
    auto created = files_->create_staging(staged);
    if (created) {
      // Locked before its first byte, so that no cleanup takes it for a dead writer's; one that
      // did so before the lock was taken has removed the name, and another is drawn.
      const auto locked = platform::lock_created_file(*created);
      if (!locked) {
        created->reset();
        (void)files_->remove(staged);
        return std::unexpected(write_failed(locked.error(), shown));
      }
      if (!*locked) continue;
      fd = std::move(*created);
      break;
    }
    if (created.error().fault != platform::FileErrorKind::system ||
        created.error().error != EEXIST) {
      return std::unexpected(write_failed(created.error(), shown));
    }
  }

  auto abandon = [&](records::ProjectError error) -> std::expected<void, records::ProjectError> {
    // The name goes while the lock is held, so that no cleanup takes it for a dead writer's.
    (void)files_->remove(staged);
    fd.reset();
    return std::unexpected(std::move(error));
  };
  if (auto w = files_->write_all(fd, text); !w)
    return abandon(write_failed(w.error(), shown));
  // The bytes must be on the disk before the rename. Otherwise a power cut could leave
  // "project.json" naming a file whose content was never stored.
  if (auto s = files_->sync(fd); !s) return abandon(write_failed(s.error(), shown));

  // The first save after a conversion keeps the old file: the link gives its bytes a second name,
  // and the rename below then replaces only the name "project.json". It has to come before the
  // rename, since afterwards that name leads to the new format.
  if (state.from_legacy) {
    const std::string current = in_folder(kProjectFile);
    const std::string kept = in_folder(kLegacyFile);
    auto linked = files_->link(current, kept);
    if (!linked) {
      if (linked.error().fault != platform::FileErrorKind::system ||
          linked.error().error != EEXIST) {
        return abandon(write_failed(linked.error(), path(kLegacyFile)));
      }
      // The kept name may be left from an earlier save that linked it and then failed to rename.
      // Equal bytes mean that the copy is already made and the save goes on; different bytes are
      // never overwritten.
      auto old_bytes = files_->read_limited(current, kProjectFileLimit);
      if (!old_bytes) return abandon(std::move(old_bytes.error()));
      auto kept_bytes = files_->read_limited(kept, kProjectFileLimit);
      if (!kept_bytes) return abandon(std::move(kept_bytes.error()));
      if (*old_bytes != *kept_bytes) {
        return abandon(records::ProjectError::Io{
            linked.error(), path(kLegacyFile),
            "It holds other bytes than \"project.json\": move it out of the way, then try again."});
      }
    }
  }

  // Runs at the point where the staged file is complete and flushed while "project.json" still has
  // its previous content.
  files_->before_rename();
  if (auto r = files_->rename(staged, in_folder(kProjectFile)); !r) {
    return abandon(write_failed(r.error(), shown));
  }
  fd.reset();  // the lock goes with it, once the staged name is gone
  // Without this a save reported as done could be lost at a power cut. The rename has happened,
  // so a failure here is reported beside the saved result rather than as a failed save. A project
  // still being built is not done until Create's own rename, so there it is a failure.
  if (auto s = files_->sync_folder(folder); !s) {
    if (folder != folder_) return std::unexpected(write_failed(s.error(), shown));
    unflushed_ = s.error();
  }
  return {};
}

std::optional<std::string> ProjectStore::flush_warning() const {
  if (!unflushed_) return std::nullopt;
  return fmt::format(
      "{} is saved, but its folder could not be flushed to the disk ({}): after a power cut or a "
      "system crash the project may show its previous state.",
      path(kProjectFile), unflushed_->text());
}

// Runs one edit as a transaction: lock, read, change, write. The change returns a std::expected
// and edits a copy in memory, so if it fails halfway the copy is dropped and the file stays as it
// was. Its result reaches the caller only after the write succeeds; a failed write returns the
// write's error instead.
template <class Change>
auto ProjectStore::locked_change(Change change) {
  using Result = decltype(change(std::declval<records::State&>()));
  auto lock = lock_project();
  if (!lock) return Result(std::unexpected(std::move(lock.error())));
  auto state = read_state();
  if (!state) return Result(std::unexpected(std::move(state.error())));
  Result result = change(*state);
  if (!result) return result;
  auto written = write_state(*state);
  if (!written) return Result(std::unexpected(std::move(written.error())));
  return result;
}

std::expected<std::string, records::ProjectError> ProjectStore::create(std::string_view author,
                                                                       records::Model model) {
  auto state = create_project(author, std::move(model), *random_);
  if (!state) return std::unexpected(std::move(state.error()));
  return write_new(*state);
}

// Removes what the store itself puts in a project folder (the lock file, "project.json" and
// staged files) and then the folder; anything else there stays, and so does the folder.
std::expected<void, platform::FileError> ProjectStore::clear_folder(const std::string& folder) {
  auto names = platform::list_folder(folder);
  if (!names) return std::unexpected(names.error());
  for (const std::string& name : *names) {
    if (name != kLockFile && name != kProjectFile && !is_staging_name(name)) {
      // ENOTEMPTY is what the system itself reports for removing a folder that still has entries,
      // so callers can treat both cases alike.
      return std::unexpected(platform::FileError{platform::FileErrorKind::system, ENOTEMPTY});
    }
    if (auto removed = files_->remove(platform::join_path(folder, name)); !removed) {
      return removed;
    }
  }
  return files_->remove_folder(folder);
}

std::expected<std::string, records::ProjectError> ProjectStore::write_new(
    const records::State& state) {
  // The project is built in a hidden folder beside its own and renamed into place once complete:
  // a creation cut short leaves no project folder, only the hidden one, which the next Create
  // of the same project removes.
  const std::string folder = trimmed(folder_);
  // Trailing separators are cut first so that the last component is the project's name. For
  // "/work/bridge/" the folder is "/work/bridge", the parent "/work" and the name "bridge"; a bare
  // "bridge" has the current directory as its parent.
  const std::string parent = platform::parent_folder_of(folder).value_or(".");
  const std::string name = platform::file_name_of(folder).value_or(folder);
  auto parent_info = platform::inspect_path(parent);
  if (!parent_info) {
    if (parent_info.error().error == ENOENT || parent_info.error().error == ENOTDIR) {
      return io_error(parent_info.error(), parent,
                      "Create makes only the project's own folder: make this folder first, or "
                      "choose one that exists.");
    }
    return io_error(parent_info.error(), parent, access_advice(parent_info.error().error));
  }
  if (parent_info->kind != platform::EntryKind::folder) {
    return io_error(ENOTDIR, parent,
                    "Create makes the project's folder inside a folder: choose a folder.");
  }
  const std::string taken_advice =
      "Create makes a new folder: choose a name that is not in use, or Load the project there.";
  if (platform::inspect_path(folder, false)) {
    // An existing folder is accepted only if it holds nothing but the lock file and staged files
    // and nobody holds the lock. A finished project contains "project.json" and so is refused
    // here.
    if (!interrupted_creation(folder, true)) return io_error(EEXIST, folder, taken_advice);
    // Left by a creation that was cut short before this store built projects aside.
    if (auto cleared = clear_folder(folder); !cleared) {
      return io_error(cleared.error(), folder,
                      "This folder is left from an interrupted Create: remove it, then Create "
                      "again.");
    }
  }

  // The hidden name is derived from the project's name, not drawn at random, so that a later
  // Create of the same project finds what an interrupted one left.
  const std::string building = platform::join_path(parent, std::string(kCreatingPrefix) + name);
  if (platform::inspect_path(building, false)) {
    // A held lock means that the creator is still running, so its folder must not be cleared.
    if (lock_is_held(platform::join_path(building, kLockFile))) {
      return io_error(EBUSY, folder,
                      "Another program is creating this project now: wait for it, then Load "
                      "the project.");
    }
    if (auto cleared = clear_folder(building); !cleared) {
      return io_error(cleared.error(), building,
                      "This folder is left from an interrupted Create and holds other files: "
                      "move them out, then Create again.");
    }
  }
  if (auto made = files_->make_folder(building); !made) {
    // The hidden name is the store's own; the folder the user chose is the parent.
    return io_error(made.error(), parent, access_advice(made.error().error));
  }
  auto abandon = [&](records::ProjectError error) -> std::expected<std::string, records::ProjectError> {
    (void)clear_folder(building);
    return std::unexpected(std::move(error));
  };
  const std::string lock_path = platform::join_path(building, kLockFile);
  {
    auto created = files_->create_lock_file(lock_path);
    if (!created) return abandon(write_failed(created.error(), path(kLockFile)));
  }
  // Held until this function returns, through the rename as well. Another Create that meets the
  // hidden folder sees the lock held and leaves the folder alone.
  auto lock = files_->lock(lock_path);
  if (!lock) return abandon(write_failed(lock.error(), path(kLockFile)));
  if (auto written = write_state_in(building, state); !written) {
    return abandon(std::move(written.error()));
  }
  if (auto moved = files_->rename_new(building, folder); !moved) {
    // The name was free at the check above but may have been taken since, so this gets the same
    // advice as a folder found there at the start.
    if (moved.error().fault == platform::FileErrorKind::system && moved.error().error == EEXIST) {
      return abandon(records::ProjectError::Io{moved.error(), folder, taken_advice});
    }
    return abandon(write_failed(moved.error(), folder));
  }
  // The rename is an entry in the parent, so the parent is what has to be flushed. A failure here
  // returns directly instead of through abandon, because the hidden folder no longer exists under
  // its old name.
  if (auto s = files_->sync_folder(parent); !s) return std::unexpected(write_failed(s.error(), parent));
  return state.history.head.id;
}

// The lock is released on return, so callers work on a copy that a later save may already have
// overtaken. That suits queries; an edit must go through locked_change.
std::expected<records::State, records::ProjectError> ProjectStore::load_locked() {
  auto lock = lock_project();
  if (!lock) return std::unexpected(std::move(lock.error()));
  return read_state();
}

std::expected<std::vector<records::Task>, records::ProjectError> ProjectStore::tasks() {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return std::move(state->tasks);
}

std::expected<std::vector<records::Revision>, records::ProjectError> ProjectStore::snapshots() {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return state->history.snapshots();
}

std::expected<records::Revision, records::ProjectError> ProjectStore::revision_view(
    std::optional<std::string_view> id) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  // Without an id the answer is the head revision.
  if (!id) return std::move(state->history.head);
  return state->history.find(*id);
}

std::expected<records::Packet, records::ProjectError> ProjectStore::packet(
    std::string_view assignment) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  // Gives an index into the state's tasks rather than the task itself, and fails if the assignment
  // has no open task.
  auto task = find_open_task(*state, assignment);
  if (!task) return std::unexpected(std::move(task.error()));
  const records::Assignment copy = state->tasks[*task].assignment;
  return build_packet(*state, copy);
}

std::expected<Review, records::ProjectError> ProjectStore::review(std::string_view reviewer,
                                                                  const ReviewRequest& request) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return workflow::review(*state, reviewer, request);
}

std::expected<records::Packet, records::ProjectError> ProjectStore::draft_packet(
    std::string_view assignment) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  auto task = find_open_task(*state, assignment);
  if (!task) return std::unexpected(std::move(task.error()));
  const records::Assignment copy = state->tasks[*task].assignment;
  auto packet = build_packet(*state, copy);
  if (!packet) return std::unexpected(std::move(packet.error()));
  const auto draft = std::find_if(state->drafts.begin(), state->drafts.end(),
                                  [&](const records::Draft& d) { return d.ticket == assignment; });
  if (draft == state->drafts.end()) return fail(records::ProjectError::UnknownAssignment{});
  // A draft carries one shape, so it can stand in only for a packet with exactly one part. The
  // packet is built from the project first, and then that part's shape is replaced by the draft's.
  if (packet->parts.size() != 1) return fail(records::ProjectError::History{});
  packet->parts.front().shape = draft->shape;
  return packet;
}

std::expected<std::vector<records::Reservation>, records::ProjectError>
ProjectStore::reservations() {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return std::move(state->reservations);
}

std::expected<ReservationPacket, records::ProjectError> ProjectStore::reservation_packet(
    std::string_view id) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return workflow::reservation_packet(*state, id);
}

std::expected<records::Packet, records::ProjectError> ProjectStore::assign(
    std::string_view assignee, std::span<const std::string> selection, bool parallel) {
  return locked_change([&](records::State& state) {
    return assign_parts(state, assignee, selection, parallel, *random_);
  });
}

std::expected<void, records::ProjectError> ProjectStore::revoke(std::string_view assignment) {
  return locked_change([&](records::State& state) -> std::expected<void, records::ProjectError> {
    auto task = find_open_task(state, assignment);
    if (!task) return std::unexpected(std::move(task.error()));
    // The task stays in the list with its new status, while its drafts are erased so that none
    // remains for a closed ticket. Once it is no longer open, its parts stop blocking reserve.
    state.tasks[*task].status = records::Status::Revoked{};
    std::erase_if(state.drafts, [&](const records::Draft& d) { return d.ticket == assignment; });
    return {};
  });
}

std::expected<std::string, records::ProjectError> ProjectStore::approve(
    std::string_view reviewer, const ReviewRequest& request, std::string_view approval) {
  return locked_change(
      [&](records::State& state) { return workflow::approve(state, reviewer, request, approval); });
}

std::expected<std::string, records::ProjectError> ProjectStore::integrate(
    std::vector<records::Revision> revisions, std::string_view expected_head) {
  return locked_change(
      [&](records::State& state) -> std::expected<std::string, records::ProjectError> {
        // Stops the change if the project has moved on since the caller looked at it.
        if (state.history.head.id != expected_head)
          return fail(records::ProjectError::StaleApproval{});
        // The given revisions must contain the current head, which shows that they continue this
        // history. With the head at r2 and the list r1, r2, r3, r4, the search stops at r2 and
        // only r3 and r4 are applied. An empty list, or one without r2, is reported as divergent.
        const auto at =
            std::find_if(revisions.begin(), revisions.end(),
                         [&](const records::Revision& r) { return r.id == state.history.head.id; });
        if (at == revisions.end()) {
          return std::unexpected(records::invalid_error(
              "divergent project \u2014 review the changes before integration"));
        }
        // Advances a copy, so the state's history is replaced only when every later revision has
        // been accepted. If the head is the last in the list, nothing is applied and its own id is
        // returned.
        records::Journal journal = state.history;
        for (auto it = at + 1; it != revisions.end(); ++it) {
          auto advanced = journal.advance(std::move(*it));
          if (!advanced) return std::unexpected(std::move(advanced.error()));
        }
        state.history = std::move(journal);
        return state.history.head.id;
      });
}

std::expected<std::optional<std::string>, records::ProjectError> ProjectStore::read_checksum() {
  auto lock = lock_project();
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto bytes = files_->read_prefix(path(kProjectFile), kChecksumBytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The value is the raw beginning of the file, envelope prefix included, not the bare checksum. A
  // file that starts otherwise gives an empty optional, which is not an error.
  if (!bytes->starts_with(kEnvelopePrefix)) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*bytes));
}

std::expected<records::Packet, records::ProjectError> ProjectStore::start_draft(
    std::string_view reservation, std::string_view part, std::string_view from,
    const records::Shape& draft) {
  return locked_change(
      [&](records::State& state) -> std::expected<records::Packet, records::ProjectError> {
        auto started = workflow::start_draft(state, reservation, part, from, draft, *random_);
        if (!started) return std::unexpected(std::move(started.error()));
        // The call hands back a whole new state beside the packet. It replaces the loaded one only
        // on success, and locked_change then saves it.
        state = std::move(started->state);
        return std::move(started->packet);
      });
}

std::expected<void, records::ProjectError> ProjectStore::release(std::string_view reservation) {
  return locked_change([&](records::State& state) -> std::expected<void, records::ProjectError> {
    const auto removed = std::erase_if(
        state.reservations, [&](const records::Reservation& r) { return r.id == reservation; });
    // An unknown id is an error rather than a change without effect, so locked_change does not
    // write the file again.
    if (removed == 0) return fail(records::ProjectError::UnknownAssignment{});
    return {};
  });
}

std::expected<ReservationPacket, records::ProjectError> ProjectStore::reserve(
    std::string_view assignee, std::span<const std::string> selection) {
  return locked_change(
      [&](records::State& state) -> std::expected<ReservationPacket, records::ProjectError> {
        if (!curves::is_valid_id(assignee)) {
          return std::unexpected(records::invalid_error("invalid assignee"));
        }
        auto scope = records::assignment_scope(state.history.head.record.model, selection);
        if (!scope) return std::unexpected(std::move(scope.error()));
        // Gathers every clash as a pair of part and holder, so that the user sees them all at
        // once. If p1 and p2 are wanted and two reservations hold one each, both pairs are
        // reported. Open tasks are looked at only when no reservation clashes, so the two kinds
        // never mix in one error.
        records::ProjectError::AlreadyAssigned held;
        for (const records::Reservation& r : state.reservations) {
          for (const std::string& part : *scope) {
            if (r.parts.contains(part)) held.parts.emplace_back(part, r.assignee);
          }
        }
        if (!held.parts.empty()) return fail(std::move(held));
        for (const records::Task& t : state.tasks) {
          if (!std::holds_alternative<records::Status::Open>(t.status)) continue;
          for (const std::string& part : t.assignment.parts) {
            if (scope->contains(part)) held.parts.emplace_back(part, t.assignment.assignee);
          }
        }
        if (!held.parts.empty()) return fail(std::move(held));
        auto id = random_id(*random_);
        if (!id) return std::unexpected(std::move(id.error()));
        // The scope is moved into the reservation only here, after the last check that needs it.
        // The packet is then built from the state that includes the new entry; if that fails,
        // locked_change drops the state and nothing is reserved.
        state.reservations.push_back({*id, std::string(assignee), std::move(*scope)});
        return workflow::reservation_packet(state, *id);
      });
}

}  // namespace hv::workflow
