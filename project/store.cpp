/*
 * Keeps one project as a JSON file in a folder, wrapped with a checksum of its state, and runs
 * each store operation under a lock file. Reads take the lock, load and check the state, and
 * return values from that private copy. Changes go through locked_change, which loads the state,
 * lets a callback edit it in memory, and writes it back only if the callback succeeds; creation
 * alone writes without loading first. read_state and write_state do not lock by themselves, so
 * their callers must already hold the lock. A write goes to a staging file that is then renamed
 * over the old project file.
 */
#include "project/store.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <variant>

#include "curves/identifier.hpp"
#include "platform/json_record.hpp"
#include "project/assignments.hpp"
#include "project/digest.hpp"
#include "project/journal.hpp"
#include "project/validation.hpp"

namespace hv::project {

namespace {

constexpr std::string_view kProjectFile = "project.json";
constexpr std::string_view kLockFile = "project.lock";
constexpr std::string_view kLegacyFile = "project.v1.json";
constexpr std::string_view kEnvelopePrefix = "{\"checksum\":\"";
// The envelope prefix takes 13 of these bytes, which leaves 67 for the checksum and the start of
// what follows it.
constexpr std::size_t kChecksumBytes = 80;

// Returning std::unexpected rather than an expected lets the same helper serve functions with
// different value types.
std::unexpected<ProjectError> io_error(platform::FileError error) {
  return std::unexpected(ProjectError(ProjectError::Io{error}));
}

template <class T>
std::unexpected<ProjectError> fail(T payload) {
  return std::unexpected(ProjectError(std::move(payload)));
}

}  // namespace

// Uses the head as it stands at the time of the call, so the same reservation can give a different
// packet once the head has moved. Definitions follow the model's component order, not the order of
// the reserved set.
std::expected<ReservationPacket, ProjectError> reservation_packet(const State& state,
                                                                  std::string_view id) {
  const auto found = std::find_if(state.reservations.begin(), state.reservations.end(),
                                  [&](const Reservation& r) { return r.id == id; });
  if (found == state.reservations.end()) return fail(ProjectError::UnknownAssignment{});
  const Model& model = state.history.head.record.model;
  ReservationPacket out{state.history.head.id, found->id, found->assignee, found->parts, {}, {}};
  for (const Component& c : model.components) {
    if (found->parts.contains(c.id)) out.definitions.push_back(c);
  }
  auto interfaces = interfaces_for_parts(model, found->parts);
  if (!interfaces) return std::unexpected(std::move(interfaces.error()));
  out.interfaces = std::move(*interfaces);
  return out;
}

// The store keeps plain pointers to the file layer and the random source and does not own them, so
// both must outlive it.
ProjectStore::ProjectStore(std::string folder, StoreFiles& files, platform::RandomSource& random)
    : folder_(std::move(folder)), files_(&files), random_(&random) {}

std::string ProjectStore::path(std::string_view name) const {
  return platform::join_path(folder_, name);
}

// The returned descriptor is what holds the lock. Callers keep it in a local until their file work
// is done; dropping it early would let another process in between a read and the write that
// depends on it.
std::expected<platform::UniqueFd, ProjectError> ProjectStore::lock_project() {
  auto fd = files_->lock(path(kLockFile));
  if (!fd) return io_error(fd.error());
  return std::move(*fd);
}

// Tries the current format first and the legacy one second. The legacy state is upgraded in memory
// only: the file on disk keeps its old form until a change is saved.
std::expected<State, ProjectError> ProjectStore::read_state() {
  auto bytes = files_->read_limited(path(kProjectFile), kProjectFileLimit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto current = parse_current_envelope(*bytes);
  if (current) {
    // The checksum is computed again from the parsed state, so a file that parses but whose state
    // was altered is refused before the deeper checks of verify_state.
    if (state_digest(current->state) != current->checksum) return fail(ProjectError::History{});
    auto verified = verify_state(current->state);
    if (!verified) return std::unexpected(std::move(verified.error()));
    // Tells write_state that the file on disk is already in the current format, so no copy of it
    // is kept aside.
    current->state.from_legacy = false;
    return std::move(current->state);
  }
  auto legacy = parse_legacy_envelope(*bytes);
  // When neither format parses, the error reported is the one from the current format; the legacy
  // parser's error is dropped.
  if (!legacy) return fail(ProjectError::InvalidJson{std::move(current.error())});
  if (state_digest(legacy->state) != legacy->checksum) return fail(ProjectError::History{});
  return convert_legacy(std::move(legacy->state));
}

// The order is what protects the old project: check the size, write and sync a staging file, keep
// a legacy original, then rename. A failure at any step up to and including the rename leaves
// project.json as it was.
std::expected<void, ProjectError> ProjectStore::write_state(const State& state) {
  // The state's compact text is written once: hashed for the checksum, then wrapped.
  const std::string state_text = state_to_json(state);
  const std::string checksum = digest_of_canonical_text(DigestKind::state, state_text);
  std::string text;
  // Besides the checksum the wrapping adds 13 + 10 + 1 = 24 bytes, so with 96 extra a checksum of
  // up to 72 bytes needs no second allocation.
  text.reserve(state_text.size() + 96);
  text += kEnvelopePrefix;
  text += checksum;
  text += "\",\"state\":";
  text += state_text;
  text += '}';
  // read_state loads with this same limit, so a longer file must not be saved: it could not be
  // loaded again. A text of exactly the limit passes.
  if (text.size() > kProjectFileLimit) {
    return std::unexpected(invalid_error("project exceeds prototype storage limit"));
  }

  std::string staged;
  platform::UniqueFd fd;
  // Tries up to kStagingAttempts random names. The count is tested before a name is made, so the
  // attempt numbered kStagingAttempts is never carried out.
  for (int attempt = 0;; ++attempt) {
    if (attempt == kStagingAttempts) {
      return io_error({platform::FileFault::too_many_temporary, 0});
    }
    const auto letters = platform::random_alphanumeric(*random_, 6);
    // A failing random source has no file error of its own, so it is reported as EIO.
    if (!letters) return io_error({platform::FileFault::system, EIO});
    staged = path(std::string(kStagingPrefix) + *letters);
    auto created = files_->create_staging(staged);
    if (created) {
      fd = std::move(*created);
      break;
    }
    // Only a name that already exists is worth another try. Other errors would meet the next name
    // too, and no staging file has been made that needs removing.
    if (created.error().fault != platform::FileFault::system || created.error().error != EEXIST) {
      return io_error(created.error());
    }
  }

  // Ends a write that has a staging file: closes it, removes it and passes on the error that
  // caused the stop. The result of the removal is ignored so that it cannot hide that error.
  auto abandon = [&](ProjectError error) -> std::expected<void, ProjectError> {
    fd.reset();
    (void)files_->remove(staged);
    return std::unexpected(std::move(error));
  };
  if (auto w = files_->write_all(fd, text); !w) return abandon(ProjectError::Io{w.error()});
  // The data must reach the disk before the rename; otherwise a crash could leave the project name
  // pointing at an incomplete file.
  if (auto s = files_->sync(fd); !s) return abandon(ProjectError::Io{s.error()});
  fd.reset();

  // The first save after loading a legacy file keeps the original as project.v1.json. A hard link
  // is enough: the rename below moves the name project.json to the new file, and the old content
  // stays reachable through the link.
  if (state.from_legacy) {
    const std::string current = path(kProjectFile);
    const std::string kept = path(kLegacyFile);
    auto linked = files_->link(current, kept);
    if (!linked) {
      // An existing link is not yet a failure. An earlier save may have made it and then stopped
      // before the rename, so the two files are compared: equal bytes let this save go on,
      // different bytes refuse it rather than lose either file.
      if (linked.error().fault != platform::FileFault::system || linked.error().error != EEXIST) {
        return abandon(ProjectError::Io{linked.error()});
      }
      auto old_bytes = files_->read_limited(current, kProjectFileLimit);
      if (!old_bytes) return abandon(std::move(old_bytes.error()));
      auto kept_bytes = files_->read_limited(kept, kProjectFileLimit);
      if (!kept_bytes) return abandon(std::move(kept_bytes.error()));
      if (*old_bytes != *kept_bytes) return abandon(ProjectError::Io{linked.error()});
    }
  }

  // At this point the staging file is complete and the old project file is still in place.
  files_->before_rename();
  if (auto r = files_->rename(staged, path(kProjectFile)); !r) {
    return abandon(ProjectError::Io{r.error()});
  }
  // Without this a save reported as done could be lost at a power cut.
  if (auto s = files_->sync_folder(folder_); !s) return io_error(s.error());
  return {};
}

// Runs one change as lock, read, edit, write. The callback gets a State& and returns an expected
// with a ProjectError; its value reaches the caller only after the state is saved. The lock lives
// until this function returns, so no other holder of it can act between the read and the write.
template <class Change>
auto ProjectStore::locked_change(Change change) {
  using Result = decltype(change(std::declval<State&>()));
  auto lock = lock_project();
  if (!lock) return Result(std::unexpected(std::move(lock.error())));
  auto state = read_state();
  if (!state) return Result(std::unexpected(std::move(state.error())));
  Result result = change(*state);
  // A refused change returns before the write. The edited state is a local that is then dropped,
  // so a callback may fail halfway without harming the file.
  if (!result) return result;
  auto written = write_state(*state);
  if (!written) return Result(std::unexpected(std::move(written.error())));
  return result;
}

// The state is built and checked before the disk is touched, so an invalid author or model leaves
// no folder behind.
std::expected<std::string, ProjectError> ProjectStore::create(std::string_view author,
                                                              Model model) {
  auto state = create_project(author, std::move(model), *random_);
  if (!state) return std::unexpected(std::move(state.error()));
  return write_new(*state);
}

// Sets up the folder in the order the later steps need: the folder, the lock file in it, the lock,
// then the project file. Returns the id of the head revision.
std::expected<std::string, ProjectError> ProjectStore::write_new(const State& state) {
  if (auto made = files_->make_folder(folder_); !made) return io_error(made.error());
  const std::string lock_path = path(kLockFile);
  {
    // The inner block drops the creation handle before lock_project takes the lock on the same
    // path.
    auto created = files_->create_lock_file(lock_path);
    if (!created) return io_error(created.error());
  }
  auto lock = lock_project();
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto written = write_state(state);
  if (!written) return std::unexpected(std::move(written.error()));
  return state.history.head.id;
}

// The lock is released on return, so the result is a snapshot that may already be out of date. It
// must not be written back; changes belong in locked_change.
std::expected<State, ProjectError> ProjectStore::load_locked() {
  auto lock = lock_project();
  if (!lock) return std::unexpected(std::move(lock.error()));
  return read_state();
}

// Returns tasks of any status, closed ones included, in stored order.
std::expected<std::vector<Task>, ProjectError> ProjectStore::tasks() {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return std::move(state->tasks);
}

std::expected<std::vector<Revision>, ProjectError> ProjectStore::snapshots() {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return state->history.snapshots();
}

// Without an id the head is moved out of the local state; with one, the journal looks it up and
// its error is passed on.
std::expected<Revision, ProjectError> ProjectStore::revision_view(
    std::optional<std::string_view> id) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  if (!id) return std::move(state->history.head);
  return state->history.find(*id);
}

std::expected<Packet, ProjectError> ProjectStore::packet(std::string_view assignment) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  auto task = find_open_task(*state, assignment);
  if (!task) return std::unexpected(std::move(task.error()));
  const Assignment copy = state->tasks[*task].assignment;
  return build_packet(*state, copy);
}

std::expected<Review, ProjectError> ProjectStore::review(std::string_view reviewer,
                                                         const ReviewRequest& request) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  // The qualifier is needed: inside the class, the member of the same name hides the free
  // function.
  return project::review(*state, reviewer, request);
}

// Builds the assignment's normal packet, then puts the draft's shape in place of the part's shape.
// An open assignment without a draft gives UnknownAssignment.
std::expected<Packet, ProjectError> ProjectStore::draft_packet(std::string_view assignment) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  auto task = find_open_task(*state, assignment);
  if (!task) return std::unexpected(std::move(task.error()));
  const Assignment copy = state->tasks[*task].assignment;
  auto packet = build_packet(*state, copy);
  if (!packet) return std::unexpected(std::move(packet.error()));
  const auto draft = std::find_if(state->drafts.begin(), state->drafts.end(),
                                  [&](const Draft& d) { return d.ticket == assignment; });
  if (draft == state->drafts.end()) return fail(ProjectError::UnknownAssignment{});
  // A draft holds one shape, so it fits a packet of exactly one part. The test also keeps front()
  // from being called on an empty list.
  if (packet->parts.size() != 1) return fail(ProjectError::History{});
  packet->parts.front().shape = draft->shape;
  return packet;
}

std::expected<std::vector<Reservation>, ProjectError> ProjectStore::reservations() {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return std::move(state->reservations);
}

std::expected<ReservationPacket, ProjectError> ProjectStore::reservation_packet(
    std::string_view id) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
  return project::reservation_packet(*state, id);
}

std::expected<Packet, ProjectError> ProjectStore::assign(std::string_view assignee,
                                                         std::span<const std::string> selection,
                                                         bool parallel) {
  return locked_change([&](State& state) {
    return assign_parts(state, assignee, selection, parallel, *random_);
  });
}

// The task stays in the list with a new status instead of being erased, while its drafts are
// removed. Revoking the same assignment twice fails, because the lookup accepts open tasks only.
std::expected<void, ProjectError> ProjectStore::revoke(std::string_view assignment) {
  return locked_change([&](State& state) -> std::expected<void, ProjectError> {
    auto task = find_open_task(state, assignment);
    if (!task) return std::unexpected(std::move(task.error()));
    state.tasks[*task].status = Status::Revoked{};
    std::erase_if(state.drafts, [&](const Draft& d) { return d.ticket == assignment; });
    return {};
  });
}

std::expected<std::string, ProjectError> ProjectStore::approve(std::string_view reviewer,
                                                               const ReviewRequest& request,
                                                               std::string_view approval) {
  return locked_change(
      [&](State& state) { return project::approve(state, reviewer, request, approval); });
}

// Takes a run of revisions, oldest first, and appends those that come after the current head. With
// head r2 and revisions r1, r2, r3, r4, it advances by r3 and r4. If the head is the last entry
// nothing is added, and the unchanged head id is returned.
std::expected<std::string, ProjectError> ProjectStore::integrate(std::vector<Revision> revisions,
                                                                 std::string_view expected_head) {
  return locked_change([&](State& state) -> std::expected<std::string, ProjectError> {
    // Tested under the lock, so the head cannot move between this comparison and the write.
    if (state.history.head.id != expected_head) return fail(ProjectError::StaleApproval{});
    const auto at = std::find_if(revisions.begin(), revisions.end(),
                                 [&](const Revision& r) { return r.id == state.history.head.id; });
    if (at == revisions.end()) {
      return std::unexpected(
          invalid_error("divergent project \u2014 review the changes before integration"));
    }
    // The revisions are applied to a copy, so the state's journal is replaced only when each of
    // them has been accepted.
    Journal journal = state.history;
    for (auto it = at + 1; it != revisions.end(); ++it) {
      auto advanced = journal.advance(std::move(*it));
      if (!advanced) return std::unexpected(std::move(advanced.error()));
    }
    state.history = std::move(journal);
    return state.history.head.id;
  });
}

// Reads the start of the file without parsing the state or checking the checksum. The result is
// the raw leading bytes, prefix included, not the bare checksum. A file that does not start with
// the exact envelope prefix gives an empty optional, not an error.
std::expected<std::optional<std::string>, ProjectError> ProjectStore::read_checksum() {
  auto lock = lock_project();
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto bytes = files_->read_prefix(path(kProjectFile), kChecksumBytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!bytes->starts_with(kEnvelopePrefix)) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*bytes));
}

std::expected<Packet, ProjectError> ProjectStore::start_draft(std::string_view reservation,
                                                              std::string_view part,
                                                              std::string_view from,
                                                              const Shape& draft) {
  return locked_change([&](State& state) -> std::expected<Packet, ProjectError> {
    auto started = project::start_draft(state, reservation, part, from, draft, *random_);
    if (!started) return std::unexpected(std::move(started.error()));
    // The draft step returns a whole new state, which must replace the loaded one here because
    // locked_change writes the object it passed in.
    state = std::move(started->state);
    return std::move(started->packet);
  });
}

std::expected<void, ProjectError> ProjectStore::release(std::string_view reservation) {
  return locked_change([&](State& state) -> std::expected<void, ProjectError> {
    const auto removed = std::erase_if(
        state.reservations, [&](const Reservation& r) { return r.id == reservation; });
    // An unknown id is an error, so the file is not rewritten when nothing was removed.
    if (removed == 0) return fail(ProjectError::UnknownAssignment{});
    return {};
  });
}

// Reserves the parts a selection covers, provided no reservation or open task holds any of them.
// Unlike assign, it offers no parallel option.
std::expected<ReservationPacket, ProjectError> ProjectStore::reserve(
    std::string_view assignee, std::span<const std::string> selection) {
  return locked_change([&](State& state) -> std::expected<ReservationPacket, ProjectError> {
    if (!curves::is_valid_id(assignee)) {
      return std::unexpected(invalid_error("invalid assignee"));
    }
    auto scope = assignment_scope(state.history.head.record.model, selection);
    if (!scope) return std::unexpected(std::move(scope.error()));
    ProjectError::AlreadyAssigned held;
    for (const Reservation& r : state.reservations) {
      for (const std::string& part : *scope) {
        if (r.parts.contains(part)) held.parts.emplace_back(part, r.assignee);
      }
    }
    // Conflicts with reservations are reported on their own. Past this point the list is empty, so
    // the next loop collects conflicts with open tasks alone.
    if (!held.parts.empty()) return fail(std::move(held));
    for (const Task& t : state.tasks) {
      if (!std::holds_alternative<Status::Open>(t.status)) continue;
      for (const std::string& part : t.assignment.parts) {
        if (scope->contains(part)) held.parts.emplace_back(part, t.assignment.assignee);
      }
    }
    if (!held.parts.empty()) return fail(std::move(held));
    auto id = random_id(*random_);
    if (!id) return std::unexpected(std::move(id.error()));
    // The scope is moved away here, after its last use; the id is copied because the lookup below
    // still needs it.
    state.reservations.push_back({*id, std::string(assignee), std::move(*scope)});
    // The packet is found through the state, so the reservation must be added first. If building
    // it fails, locked_change does not save the addition.
    return project::reservation_packet(state, *id);
  });
}

}  // namespace hv::project
