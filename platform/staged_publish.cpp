/*
 * Creates new files so that the target name appears only after the bytes are written and flushed.
 * `stage_new_file` checks the target, clears stale staged files from its folder and returns a
 * locked staged file. `publish_new_file` fills that file, links it to the target name and flushes
 * the folder. The check only gives an early refusal: a name can still appear afterwards, so the
 * hard link has the last word. `StagedFile` owns the staged name in between, and dropping it
 * cleans up after an early return.
 */
#include "platform/staged_publish.hpp"

#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "platform/errno_words.hpp"
#include "platform/folder_files.hpp"
#include "platform/paths.hpp"

namespace hv::platform {
namespace {

// The number counts as an errno only when the fault is `system`; any other fault never matches.
bool is_errno(const FileError& error, int number) {
  return error.fault == FileErrorKind::system && error.error == number;
}

std::unexpected<CreateFileError> create_error(CreateFileErrorKind kind, std::string path,
                                              std::string error = {}) {
  return std::unexpected(CreateFileError{kind, std::move(path), std::move(error)});
}

std::unexpected<PublishError> write_failed(std::string text) {
  return std::unexpected(PublishError{PublishErrorKind::write_failed, std::move(text)});
}

}  // namespace

std::string path_error_text(std::string_view path, const FileError& error) {
  return fmt::format("{}: {}", path, error.text());
}

std::string create_file_error_text(const CreateFileError& error) {
  switch (error.kind) {
    case CreateFileErrorKind::not_absolute:
      return fmt::format("{} is not an absolute path.", error.path);
    case CreateFileErrorKind::no_folder:
      return fmt::format("The folder for {} does not exist.", error.path);
    case CreateFileErrorKind::already_exists:
      return fmt::format("{} already exists. Files are never overwritten: choose a new name.",
                         error.path);
    case CreateFileErrorKind::inspect:
      return fmt::format("{}: {}", error.path, error.error);
    case CreateFileErrorKind::cannot_write:
      return fmt::format("Cannot write in {}: {}. Nothing was written.", error.path, error.error);
  }
  // Reached only when `kind` holds a value outside the enumerators.
  return error.path;
}

// `text` is already a whole sentence for write_failed, but only the target's path for appeared,
// which gets its sentence here.
std::string publish_error_text(const PublishError& error) {
  switch (error.kind) {
    case PublishErrorKind::write_failed:
      return error.text;
    case PublishErrorKind::appeared:
      return fmt::format("{} appeared before the file could be published, and was left untouched.",
                         error.text);
  }
  return error.text;
}

// A moved-from string need not be empty, so the path is exchanged for an empty one. Otherwise the
// destructor of `other` could remove the file that now belongs to this object.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})),
      lock_(std::move(other.lock_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  // Without this test a self-assignment would discard, and so delete, the very file it should
  // keep.
  if (this != &other) {
    discard();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
    lock_ = std::move(other.lock_);
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  // The name goes while the lock is still held, so that no cleanup takes this file for stale.
  if (!path_.empty()) {
    (void)remove_file(path_);
    // Makes a second call harmless: `publish_new_file` discards by hand and the destructor
    // discards again, by which time the name could be another writer's.
    path_.clear();
  }
  fd_.reset();
  lock_.reset();
}

std::expected<std::string, CreateFileError> check_new_target(const std::string& path) {
  if (!is_absolute_path(path)) return create_error(CreateFileErrorKind::not_absolute, path);
  const auto folder = parent_folder_of(path);
  if (!folder) return create_error(CreateFileErrorKind::no_folder, path);
  // Links are followed here, so a folder reached through a link is accepted. A failed inspection
  // and a holder that is no folder are both reported as no_folder.
  const auto holder = inspect_path(*folder, /*follow_links=*/true);
  if (!holder || holder->kind != EntryKind::folder) {
    return create_error(CreateFileErrorKind::no_folder, path);
  }
  // The last component is not followed: a dangling link counts as an existing name, just as it
  // would make the later hard link fail.
  const auto found = inspect_path(path);
  if (found) return create_error(CreateFileErrorKind::already_exists, path);
  // Only ENOENT means the name is free. A name that is too long, for example, is refused as
  // inspect with the system's words.
  if (!is_errno(found.error(), ENOENT)) {
    return create_error(CreateFileErrorKind::inspect, path, found.error().text());
  }
  return *folder;
}

std::expected<StagedFile, CreateFileError> create_staged_file(const std::string& folder,
                                                              RandomSource& random,
                                                              std::uint32_t mode) {
  for (int draw = 0; draw < kStagedNameDraws; ++draw) {
    const auto letters = random_alphanumeric(random, 6);
    if (!letters) {
      return create_error(CreateFileErrorKind::cannot_write, folder, errno_words(EIO));
    }
    std::string path =
        join_path(folder, fmt::format("{}{}{}", kStagedPrefix, *letters, kStagedSuffix));
    auto created = create_new_file(path, mode);
    if (!created) {
      // Only a taken name is worth another draw; an error such as a missing folder would come back
      // each time.
      if (is_errno(created.error(), EEXIST)) continue;
      return create_error(CreateFileErrorKind::cannot_write, folder, created.error().text());
    }
    // No `StagedFile` owns the name yet, so a failure between creation and the return has to
    // remove it by hand.
    const auto cannot_lock = [&](const FileError& error) {
      (void)remove_file(path);
      return create_error(CreateFileErrorKind::cannot_write, folder, error.text());
    };
    const auto locked = lock_created_file(*created);
    if (!locked) return cannot_lock(locked.error());
    if (!*locked) continue;  // a cleanup took it before the lock: its name is gone
    // The duplicate shares the open file and so its lock. `publish_new_file` closes `fd` before
    // linking, and the lock must outlast that close until the staged name is gone.
    auto lock = duplicate_fd(*created);
    if (!lock) return cannot_lock(lock.error());
    return StagedFile(std::move(*created), std::move(path), std::move(*lock));
  }
  return create_error(CreateFileErrorKind::cannot_write, folder, errno_words(EEXIST));
}

std::expected<NewFile, CreateFileError> stage_new_file(const std::string& path) {
  auto folder = check_new_target(path);
  if (!folder) return std::unexpected(std::move(folder.error()));
  // Runs after the check, so a refused target changes nothing in the folder, and before the
  // creation, so the scan cannot meet the new file.
  std::vector<StaleRemoval> removed = remove_stale_files(*folder, kStagedNames);
  auto staged = create_staged_file(*folder);
  if (!staged) return std::unexpected(std::move(staged.error()));
  return NewFile{path, std::move(*staged), std::move(removed)};
}

// `staged` is taken by value, so each early return destroys it and thereby removes the staged
// name.
std::expected<void, PublishError> publish_new_file(const std::string& target, StagedFile staged,
                                                   std::string_view bytes) {
  const auto writing_failed = [&](const FileError& error) {
    return write_failed(
        fmt::format("Writing {} failed ({}); nothing was published there.", target, error.text()));
  };
  if (auto wrote = write_all(staged.fd(), bytes); !wrote) {
    return writing_failed(wrote.error());
  }
  // Flushed before the link: otherwise a power cut could leave the target name on a file whose
  // bytes never reached the disk.
  if (auto synced = sync_fd(staged.fd()); !synced) return writing_failed(synced.error());
  // Closed before the link because a close can still report a write error, and at this point
  // nothing has been published.
  if (auto closed = close_fd(staged.fd()); !closed) return writing_failed(closed.error());
  const auto linked = hard_link(staged.path(), target);
  // The staged name goes whether or not the link was made.
  staged.discard();
  if (!linked) {
    if (is_errno(linked.error(), EEXIST)) {
      return std::unexpected(PublishError{PublishErrorKind::appeared, target});
    }
    return write_failed(fmt::format("Publishing {} failed ({}); nothing was published there.",
                                    target, linked.error().text()));
  }
  // The new name and the removed staged name survive a power cut only once the folder is flushed.
  const auto folder = parent_folder_of(target);
  if (folder) {
    auto dir = open_folder(*folder);
    // From here on the target exists, so these texts do not claim that nothing was published. A
    // caller cannot read write_failed as proof that the target is absent.
    if (!dir) return write_failed(path_error_text(target, dir.error()));
    if (auto synced = sync_fd(*dir); !synced) {
      return write_failed(path_error_text(target, synced.error()));
    }
  }
  return {};
}

}  // namespace hv::platform
