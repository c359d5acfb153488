/*
 * Loads part files and saves over existing files, reporting each refusal as a FileOpError that
 * file_op_error_text turns into a sentence. A save takes an exclusive lock on a companion file,
 * compares the target's SHA-256 with the one the caller expects, stages the new bytes in the same
 * folder and renames the staged file over the target. The lock file and the target's content are
 * both checked a second time after staging, because either may have changed while the bytes were
 * written. The rename is the dividing line: a failure before it is a refusal that leaves the
 * target alone, and a failure after it is a warning attached to a successful save.
 */
#include "workbench/session/part_files/part_file_save.hpp"

#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "platform/errno_words.hpp"
#include "platform/folder_files.hpp"
#include "platform/paths.hpp"
#include "platform/sha256.hpp"
#include "platform/staged_publish.hpp"
#include "platform/stale_files.hpp"

namespace hv::part_files {
namespace {

using platform::EntryKind;
using platform::FileError;
using platform::FileErrorKind;

// The number is compared only when the fault is a system one, so an error such as not_regular or
// too_large cannot match by whatever its number field holds.
bool is_errno(const FileError& error, int number) {
  return error.fault == FileErrorKind::system && error.error == number;
}

// An open with O_NOFOLLOW meets a link as ELOOP; `open_regular` reports anything else that is
// not a regular file after fstat.
bool met_no_regular_file(const FileError& error) {
  return error.fault == FileErrorKind::not_regular || is_errno(error, ELOOP);
}

// Shorthand for refusals that need a kind and a path and nothing else; the functions below fill in
// further fields themselves.
std::unexpected<FileOpError> fail(FileOpErrorKind kind, std::string path) {
  return std::unexpected(FileOpError::of(kind, std::move(path)));
}

// For kind other the whole sentence travels in the path field, and file_op_error_text returns it
// unchanged, so the text passed in must carry its own full stop.
std::unexpected<FileOpError> other(std::string text) {
  return fail(FileOpErrorKind::other, std::move(text));
}

// Keeping the cause has two effects: a caller can tell which system error lies behind the text,
// and file_op_error_text adds the closing full stop that the "path: words" form lacks.
std::unexpected<FileOpError> other(const std::string& path, const FileError& error) {
  FileOpError out = FileOpError::of(FileOpErrorKind::other, platform::path_error_text(path, error));
  out.cause = error;
  return std::unexpected(std::move(out));
}

// The removed flag picks between two sentences: clear means something other than a regular file
// has the lock's name, set means the lock file was lost or exchanged after it had been opened.
std::unexpected<FileOpError> lock_in_way(const std::string& lock_path, const std::string& path,
                                         bool removed) {
  FileOpError error = FileOpError::of(FileOpErrorKind::lock_file, path);
  error.lock_path = lock_path;
  error.removed = removed;
  return std::unexpected(std::move(error));
}

// The file's own version is unknown here because its bytes have not been parsed, so the refusal is
// worded with the version 2 limit whatever the file claims to be.
std::unexpected<FileOpError> too_large(const std::string& path) {
  PartFileV23Error refusal;
  refusal.version = 2;
  refusal.kind = PartFileV23ErrorKind::too_large;
  FileOpError error = FileOpError::of(FileOpErrorKind::not_opened, path);
  error.refusal = PartFileError{refusal};
  return std::unexpected(std::move(error));
}

// Opens the lock file for a save (steps: examine, create or open, look again) without taking
// the lock.
std::expected<platform::UniqueFd, FileOpError> open_lock_file(const std::string& lock_path,
                                                              const std::string& path) {
  const auto found = platform::inspect_path(lock_path);
  // Starts as an error only to have a value; each branch below either returns or assigns it.
  std::expected<platform::UniqueFd, FileError> opened = std::unexpected(FileError{});
  if (!found) {
    // Only ENOENT leads to creating the file. Another failure, such as a folder that may not be
    // searched, says nothing about whether the lock exists, so it is reported instead.
    if (!is_errno(found.error(), ENOENT)) return other(lock_path, found.error());
    opened = platform::create_new_file(lock_path);
    // Someone else made it in the meantime: use theirs.
    if (!opened && is_errno(opened.error(), EEXIST)) {
      auto existing = platform::open_regular(lock_path);
      if (existing) {
        opened = std::move(existing->fd);
      } else {
        opened = std::unexpected(existing.error());
      }
    }
  } else if (found->kind != EntryKind::regular) {
    return lock_in_way(lock_path, path, false);
  } else {
    auto existing = platform::open_regular(lock_path);
    if (existing) {
      opened = std::move(existing->fd);
    } else {
      opened = std::unexpected(existing.error());
    }
  }
  if (!opened) {
    if (met_no_regular_file(opened.error())) return lock_in_way(lock_path, path, false);
    return other(lock_path, opened.error());
  }
  // The descriptor is examined as well as the name, because the name could have been given to
  // something else between the first look and the open. Whether both are the same file is left to
  // check_lock_file, which save_over_file calls once the lock is held.
  const auto held = platform::inspect_fd(*opened);
  if (!held || held->kind != EntryKind::regular) return lock_in_way(lock_path, path, false);
  const auto again = platform::inspect_path(lock_path);
  if (!again || again->kind != EntryKind::regular) return lock_in_way(lock_path, path, false);
  return std::move(*opened);
}

// The new bytes staged beside `path` with `mode`, flushed and closed. The staged file has
// `mode` before its first byte: it is created with it, and given it again when the umask took
// bits, so that a copy left by a kill is never readable by more than the file itself.
std::expected<platform::StagedFile, FileOpError> stage_new_version(const std::string& path,
                                                                   const std::string& folder,
                                                                   std::string_view bytes,
                                                                   std::uint32_t mode) {
  // The mask keeps the nine permission bits plus set-user-ID, set-group-ID and sticky, and drops
  // the file type: 0100644 becomes 0644.
  auto staged = platform::create_staged_file(folder, platform::system_random(), mode & 07777);
  if (!staged) return other(platform::create_file_error_text(staged.error()));
  const auto created = platform::inspect_fd(staged->fd());
  if (!created) {
    return other(fmt::format(
        "Could not give the new version of {} the same permissions ({}); the file was not "
        "changed.",
        path, created.error().text()));
  }
  // The mode is set before the flush, so that the flush also makes it durable (fchmod needs
  // the open descriptor).
  if ((created->mode & 07777) != (mode & 07777)) {
    if (auto moded = platform::set_mode_fd(staged->fd(), mode); !moded) {
      return other(fmt::format(
          "Could not give the new version of {} the same permissions ({}); the file was not "
          "changed.",
          path, moded.error().text()));
    }
  }
  const auto write_failed = [&](const FileError& error) {
    return other(fmt::format("Writing the new version of {} failed ({}); the file was not changed.",
                             path, error.text()));
  };
  if (auto wrote = platform::write_all(staged->fd(), bytes); !wrote) {
    return write_failed(wrote.error());
  }
  // The flush must succeed before the caller renames: otherwise a power cut could leave the
  // target's name on a file whose bytes never reached the disk. A failed close is treated like a
  // failed write, since the target is still untouched at this point.
  if (auto synced = platform::sync_fd(staged->fd()); !synced) return write_failed(synced.error());
  if (auto closed = platform::close_fd(staged->fd()); !closed) return write_failed(closed.error());
  return std::move(*staged);
}

}  // namespace

// Each kind uses only the fields that its refusal fills in, so a new kind needs its own case here
// and its fields set wherever it is created.
std::string file_op_error_text(const FileOpError& error) {
  switch (error.kind) {
    case FileOpErrorKind::not_absolute:
      return fmt::format("{} is not an absolute path.", error.path);
    case FileOpErrorKind::missing:
      return fmt::format("{} does not exist (it was moved or deleted).", error.path);
    case FileOpErrorKind::not_regular:
      return fmt::format("{} is not a regular file (it is a link or a folder).", error.path);
    case FileOpErrorKind::replaced_while_saving:
      return fmt::format(
          "{} was replaced by another file or a link while saving; it was not written.",
          error.path);
    case FileOpErrorKind::being_saved:
      return fmt::format("{} is being saved by another writer.", error.path);
    case FileOpErrorKind::lock_file:
      if (error.removed) {
        return fmt::format(
            "The lock file {} for {} was removed or replaced while saving, so another save could "
            "have run at the same time. Nothing was written.",
            error.lock_path, error.path);
      }
      return fmt::format(
          "{} is in the way: it should be the empty lock file for {}, but it is a link, a folder "
          "or not a regular file. Nothing was written.",
          error.lock_path, error.path);
    case FileOpErrorKind::replace_failed:
      return fmt::format("{} is in use or could not be replaced ({}). The file was not changed.",
                         error.path, error.error);
    case FileOpErrorKind::changed_on_disk:
      return fmt::format("{} changed on disk since this part was opened or last saved.",
                         error.path);
    case FileOpErrorKind::already_exists:
      return fmt::format("{} already exists. Files are never overwritten: choose a new name.",
                         error.path);
    case FileOpErrorKind::not_opened:
      return fmt::format("{} was not opened: {}.", error.path,
                         error.refusal ? part_file_error_text(*error.refusal) : std::string());
    case FileOpErrorKind::other:
      // "path: words" from a file-system error ends as a sentence, so advice can follow it.
      return error.cause ? error.path + "." : error.path;
  }
  // Reached only when kind holds a value that none of the cases above names.
  return error.path;
}

// The answer describes one moment only. Callers that go on to open the file have to handle a link
// or folder that takes the name afterwards, as read_file_checked does.
std::expected<void, FileOpError> check_regular_file(const std::string& path) {
  const auto found = platform::inspect_path(path);
  if (!found) {
    if (is_errno(found.error(), ENOENT)) return fail(FileOpErrorKind::missing, path);
    return other(path, found.error());
  }
  if (found->kind != EntryKind::regular) return fail(FileOpErrorKind::not_regular, path);
  return {};
}

// For "/parts/a.json" the result is "/parts/.a.json.hv-lock". Two savers exclude each other only
// if they arrive at the same lock path, so changing this pattern would let old and new programs
// save at the same time.
std::optional<std::string> lock_file_path(std::string_view path) {
  const auto name = platform::file_name_of(path);
  const auto folder = platform::parent_folder_of(path);
  if (!name || !folder) return std::nullopt;
  return platform::join_path(*folder, fmt::format(".{}.hv-lock", *name));
}

std::expected<void, FileOpError> check_lock_file(const std::string& lock_path,
                                                 const std::string& path,
                                                 const platform::UniqueFd& held) {
  // Nothing stops a lock file from being removed or renamed over while it is held open, so
  // the name must still lead to the very file that is locked.
  const auto named = platform::inspect_path(lock_path);
  const auto locked = platform::inspect_fd(held);
  // A look that fails counts as a lost lock too, since the save can then no longer show that
  // others would meet the same lock. The identity comparison comes last because both results must
  // exist before they are used.
  if (!named || !locked || named->kind != EntryKind::regular || !named->same_file(*locked)) {
    return lock_in_way(lock_path, path, true);
  }
  return {};
}

std::expected<CheckedContent, FileOpError> read_part_file_checked(const std::string& path) {
  return read_file_checked(path, kMaxPartFileBytes);
}

// Looks at the name, opens it, looks at the name again and only then reads. A file that is gone or
// irregular at the first look is reported as such; one that turns irregular after it gets
// replaced_while_saving.
std::expected<CheckedContent, FileOpError> read_file_checked(const std::string& path,
                                                             std::size_t max_bytes) {
  if (auto regular = check_regular_file(path); !regular) {
    return std::unexpected(std::move(regular.error()));
  }
  auto opened = platform::open_regular(path);
  if (!opened) {
    if (met_no_regular_file(opened.error())) {
      return fail(FileOpErrorKind::replaced_while_saving, path);
    }
    return other(path, opened.error());
  }
  const auto again = platform::inspect_path(path);
  if (!again || again->kind != EntryKind::regular) {
    return fail(FileOpErrorKind::replaced_while_saving, path);
  }
  auto bytes = platform::read_bounded(opened->fd, max_bytes);
  if (!bytes) {
    // The expected content fits within the limit, so a file holding more has other content. That
    // is why the size is reported as a change and not as a refusal of its own.
    if (bytes.error().fault == FileErrorKind::too_large) {
      return fail(FileOpErrorKind::changed_on_disk, path);
    }
    return other(path, bytes.error());
  }
  // The mode comes from the open descriptor, so it belongs to the same file as the bytes even if
  // the name has since been given to another one.
  const auto after = platform::inspect_fd(opened->fd);
  if (!after) return other(path, after.error());
  return CheckedContent{std::move(*bytes), after->mode};
}

std::expected<OpenedPartFile, FileOpError> open_part_file(const std::string& path) {
  if (!platform::is_absolute_path(path)) return fail(FileOpErrorKind::not_absolute, path);
  const auto found = platform::inspect_path(path);
  if (!found) {
    if (is_errno(found.error(), ENOENT)) return fail(FileOpErrorKind::missing, path);
    return other(path, found.error());
  }
  if (found->kind != EntryKind::regular) return fail(FileOpErrorKind::not_regular, path);
  // A file of exactly the limit passes. The check spares reading a huge file, but the bounded read
  // below is still needed because the file can grow in between.
  if (found->size > kMaxPartFileBytes) return too_large(path);
  auto opened = platform::open_regular(path);
  if (!opened) {
    if (met_no_regular_file(opened.error())) return fail(FileOpErrorKind::not_regular, path);
    return other(path, opened.error());
  }
  auto bytes = platform::read_bounded(opened->fd, kMaxPartFileBytes);
  if (!bytes) {
    // It grew after it was examined.
    if (bytes.error().fault == FileErrorKind::too_large) return too_large(path);
    return other(path, bytes.error());
  }
  // The bytes are in memory now, so the descriptor is given up before the parsing starts.
  opened->fd.reset();
  auto parsed = parse_part_file(std::string_view(*bytes));
  if (!parsed) {
    FileOpError error = FileOpError::of(FileOpErrorKind::not_opened, path);
    // The parser's reason is kept as a value, and file_op_error_text puts it after "was not
    // opened:".
    error.refusal = std::move(parsed.error());
    return std::unexpected(std::move(error));
  }
  // The raw bytes go back along with the parsed part, so the caller can take from them the digest
  // that a later save expects.
  return OpenedPartFile{std::move(*parsed), std::move(*bytes)};
}

std::string flush_warning_text(const std::string& path, const FileError& error) {
  return fmt::format(
      "{} is saved, but its folder could not be flushed to the disk ({}): after a power cut or a "
      "system crash the file may show its previous version.",
      path, error.text());
}

std::expected<SavedPartFile, FileOpError> save_part_file(const std::string& path,
                                                         std::string_view bytes,
                                                         std::string_view expected_sha256) {
  return save_over_file(path, bytes, expected_sha256, kMaxPartFileBytes);
}

// The order matters: refusals that need no lock, then the lock, the digest check, the cleanup, the
// staging, both checks again, the rename and the folder flush. Moving the cleanup or the staging
// ahead of the lock would let two savers work in the folder at once.
std::expected<SavedPartFile, FileOpError> save_over_file(const std::string& path,
                                                         std::string_view bytes,
                                                         std::string_view expected_sha256,
                                                         std::size_t max_bytes) {
  if (!platform::is_absolute_path(path)) return fail(FileOpErrorKind::not_absolute, path);
  const auto folder = platform::parent_folder_of(path);
  if (!folder) return fail(FileOpErrorKind::not_regular, path);
  // Checked before the lock file is opened, so a path that is missing or is no regular file does
  // not get a lock file created beside it.
  if (auto regular = check_regular_file(path); !regular) {
    return std::unexpected(std::move(regular.error()));
  }
  const auto lock_path = lock_file_path(path);
  if (!lock_path) return fail(FileOpErrorKind::not_regular, path);
  auto opened = open_lock_file(*lock_path, path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (auto locked = platform::try_lock(*opened, /*exclusive=*/true); !locked) {
    // The lock attempt does not wait. EWOULDBLOCK means another holder has it, which the user can
    // resolve by trying again, so it gets its own kind.
    if (is_errno(locked.error(), EWOULDBLOCK)) return fail(FileOpErrorKind::being_saved, path);
    return other(*lock_path, locked.error());
  }
  // From here the lock is held until `lock` goes, on every way out.
  const platform::HeldLock lock(std::move(*opened));
  // Between opening and locking, the lock file may have been removed and a new one made under its
  // name. Another saver could then hold a lock on the new file while this one holds the old.
  if (auto same = check_lock_file(*lock_path, path, lock.fd()); !same) {
    return std::unexpected(std::move(same.error()));
  }
  // Reads the whole target and compares digests as text, so the expected digest must be in the
  // same lower-case form. It runs before staging, to refuse early and to learn the mode, and again
  // just before the rename.
  const auto unchanged = [&]() -> std::expected<CheckedContent, FileOpError> {
    auto current = read_file_checked(path, max_bytes);
    if (!current) return current;
    if (platform::sha256_hex(current->bytes) != expected_sha256) {
      return fail(FileOpErrorKind::changed_on_disk, path);
    }
    return current;
  };
  const auto before = unchanged();
  if (!before) return std::unexpected(before.error());
  // The write into the folder starts here: what dead writers left goes first, and is told
  // whatever comes of this save.
  const std::vector<std::string> cleanup =
      platform::stale_removal_texts(platform::remove_stale_files(*folder, platform::kStagedNames));
  // Refusals from here on have to go through this, or the lines about files already removed would
  // be lost. Earlier returns have no such lines to carry.
  const auto refuse = [&](FileOpError error) {
    error.cleanup = cleanup;
    return std::unexpected(std::move(error));
  };
  auto staged = stage_new_version(path, *folder, bytes, before->mode);
  if (!staged) return refuse(std::move(staged.error()));
  if (auto same = check_lock_file(*lock_path, path, lock.fd()); !same) {
    return refuse(std::move(same.error()));
  }
  // Looked at again right before the rename, for writers that do not take the lock.
  const auto last = unchanged();
  if (!last) return refuse(last.error());
  // A file its owner may not write stays as it is: the rename alone would replace it.
  if ((last->mode & 0200) == 0) {
    FileOpError error = FileOpError::of(FileOpErrorKind::replace_failed, path);
    error.error = platform::errno_words(EACCES);
    return refuse(std::move(error));
  }
  // The staged file lies in the target's own folder, so the rename stays within one directory and
  // swaps the name in a single step: a reader opening the path finds either the old file or the
  // new one.
  if (auto renamed = platform::rename_path(staged->path(), path); !renamed) {
    FileOpError error = FileOpError::of(FileOpErrorKind::replace_failed, path);
    error.error = renamed.error().text();
    return refuse(std::move(error));
  }
  // Called only after the rename has succeeded; on each refusal above, the staged file goes out of
  // scope without it.
  staged->keep();
  // The rename is a change to the folder, so the folder itself is flushed to make it last. The
  // target has already been replaced, hence a failure here returns a saved result with a warning.
  auto dir = platform::open_folder(*folder);
  if (!dir) return SavedPartFile{flush_warning_text(path, dir.error()), cleanup};
  if (auto synced = platform::sync_fd(*dir); !synced) {
    return SavedPartFile{flush_warning_text(path, synced.error()), cleanup};
  }
  // An empty warning tells the caller that the folder flush succeeded as well.
  return SavedPartFile{{}, cleanup};
}

}  // namespace hv::part_files
