#include "project/workflow/store.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "curves/identifier.hpp"
#include "platform/json_record.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/validation.hpp"
#include "project/workflow/assignments.hpp"

namespace hv::workflow {

namespace {

constexpr std::string_view kProjectFile = "project.json";
constexpr std::string_view kLockFile = "project.lock";
constexpr std::string_view kLegacyFile = "project.v1.json";
constexpr std::string_view kEnvelopePrefix = "{\"checksum\":\"";
constexpr std::size_t kChecksumBytes = 80;

std::unexpected<records::ProjectError> io_error(platform::FileError error) {
  return std::unexpected(records::ProjectError(records::ProjectError::Io{error}));
}

template <class T>
std::unexpected<records::ProjectError> fail(T payload) {
  return std::unexpected(records::ProjectError(std::move(payload)));
}

}  // namespace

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

ProjectStore::ProjectStore(std::string folder, StoreFiles& files, platform::RandomSource& random)
    : folder_(std::move(folder)), files_(&files), random_(&random) {}

std::string ProjectStore::path(std::string_view name) const {
  return platform::join_path(folder_, name);
}

std::expected<platform::UniqueFd, records::ProjectError> ProjectStore::lock_project() {
  auto fd = files_->lock(path(kLockFile));
  if (!fd) return io_error(fd.error());
  return std::move(*fd);
}

std::expected<records::State, records::ProjectError> ProjectStore::read_state() {
  auto bytes = files_->read_limited(path(kProjectFile), kProjectFileLimit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto current = records::parse_current_envelope(*bytes);
  if (current) {
    if (records::state_digest(current->state) != current->checksum)
      return fail(records::ProjectError::History{});
    auto verified = records::verify_state(current->state);
    if (!verified) return std::unexpected(std::move(verified.error()));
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
  unflushed_.reset();
  // The state's compact text is written once: hashed for the checksum, then wrapped.
  const std::string state_text = records::state_to_json(state);
  const std::string checksum =
      records::digest_of_canonical_text(records::DigestKind::state, state_text);
  std::string text;
  text.reserve(state_text.size() + 96);
  text += kEnvelopePrefix;
  text += checksum;
  text += "\",\"state\":";
  text += state_text;
  text += '}';
  if (text.size() > kProjectFileLimit) {
    return std::unexpected(records::invalid_error("project exceeds prototype storage limit"));
  }

  std::string staged;
  platform::UniqueFd fd;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kStagingAttempts) {
      return io_error({platform::FileErrorKind::too_many_temporary, 0});
    }
    const auto letters = platform::random_alphanumeric(*random_, 6);
    if (!letters) return io_error({platform::FileErrorKind::system, EIO});
    staged = path(std::string(kStagingPrefix) + *letters);
    auto created = files_->create_staging(staged);
    if (created) {
      fd = std::move(*created);
      break;
    }
    if (created.error().fault != platform::FileErrorKind::system ||
        created.error().error != EEXIST) {
      return io_error(created.error());
    }
  }

  auto abandon = [&](records::ProjectError error) -> std::expected<void, records::ProjectError> {
    fd.reset();
    (void)files_->remove(staged);
    return std::unexpected(std::move(error));
  };
  if (auto w = files_->write_all(fd, text); !w)
    return abandon(records::ProjectError::Io{w.error()});
  if (auto s = files_->sync(fd); !s) return abandon(records::ProjectError::Io{s.error()});
  fd.reset();

  if (state.from_legacy) {
    const std::string current = path(kProjectFile);
    const std::string kept = path(kLegacyFile);
    auto linked = files_->link(current, kept);
    if (!linked) {
      if (linked.error().fault != platform::FileErrorKind::system ||
          linked.error().error != EEXIST) {
        return abandon(records::ProjectError::Io{linked.error()});
      }
      auto old_bytes = files_->read_limited(current, kProjectFileLimit);
      if (!old_bytes) return abandon(std::move(old_bytes.error()));
      auto kept_bytes = files_->read_limited(kept, kProjectFileLimit);
      if (!kept_bytes) return abandon(std::move(kept_bytes.error()));
      if (*old_bytes != *kept_bytes) return abandon(records::ProjectError::Io{linked.error()});
    }
  }

  files_->before_rename();
  if (auto r = files_->rename(staged, path(kProjectFile)); !r) {
    return abandon(records::ProjectError::Io{r.error()});
  }
  // Without this a save reported as done could be lost at a power cut. The rename has happened,
  // so a failure here is reported beside the saved result rather than as a failed save.
  if (auto s = files_->sync_folder(folder_); !s) unflushed_ = s.error();
  return {};
}

std::optional<std::string> ProjectStore::flush_warning() const {
  if (!unflushed_) return std::nullopt;
  return fmt::format(
      "{} is saved, but its folder could not be flushed to the disk ({}): after a power cut or a "
      "system crash the project may show its previous state.",
      path(kProjectFile), unflushed_->text());
}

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

std::expected<std::string, records::ProjectError> ProjectStore::write_new(
    const records::State& state) {
  if (auto made = files_->make_folder(folder_); !made) return io_error(made.error());
  const std::string lock_path = path(kLockFile);
  {
    auto created = files_->create_lock_file(lock_path);
    if (!created) return io_error(created.error());
  }
  auto lock = lock_project();
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto written = write_state(state);
  if (!written) return std::unexpected(std::move(written.error()));
  return state.history.head.id;
}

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
  if (!id) return std::move(state->history.head);
  return state->history.find(*id);
}

std::expected<records::Packet, records::ProjectError> ProjectStore::packet(
    std::string_view assignment) {
  auto state = load_locked();
  if (!state) return std::unexpected(std::move(state.error()));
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
        if (state.history.head.id != expected_head)
          return fail(records::ProjectError::StaleApproval{});
        const auto at =
            std::find_if(revisions.begin(), revisions.end(),
                         [&](const records::Revision& r) { return r.id == state.history.head.id; });
        if (at == revisions.end()) {
          return std::unexpected(records::invalid_error(
              "divergent project \u2014 review the changes before integration"));
        }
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
        state = std::move(started->state);
        return std::move(started->packet);
      });
}

std::expected<void, records::ProjectError> ProjectStore::release(std::string_view reservation) {
  return locked_change([&](records::State& state) -> std::expected<void, records::ProjectError> {
    const auto removed = std::erase_if(
        state.reservations, [&](const records::Reservation& r) { return r.id == reservation; });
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
        state.reservations.push_back({*id, std::string(assignee), std::move(*scope)});
        return workflow::reservation_packet(state, *id);
      });
}

}  // namespace hv::workflow
