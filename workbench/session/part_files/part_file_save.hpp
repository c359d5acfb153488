// Opening a part file and saving over it. A save replaces the file by one rename, only while
// its content still has the SHA-256 of the bytes last read or written, and only under a
// non-waiting exclusive lock on the empty lock file "." + name + ".hv-lock" beside it, which
// stays in place. The new bytes are staged, flushed and given the file's permission bits first.
//
// Every function here refuses with `FileOpError`, whose text is a whole sentence for the user.
// Paths are shown as given; system errors in the platform's error words.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"
#include "workbench/session/part_files/part_file.hpp"

namespace hv::part_files {

// The most bytes a part file holds (version 2 and 3; version 1 holds less).
inline constexpr std::size_t kMaxPartFileBytes = kMaxPartFileV23Bytes;

enum class FileOpErrorKind : std::uint8_t {
  not_absolute,           // path does not begin with "/"
  missing,                // nothing has the name
  not_regular,            // a folder, link, FIFO, socket or device has the name
  replaced_while_saving,  // the file turned into something else between two looks at it
  being_saved,            // another writer holds the lock
  lock_file,              // lock_path is no regular file (removed clear), or was replaced (set)
  replace_failed,         // the final rename was refused; error holds why
  changed_on_disk,        // the content no longer has the expected digest
  already_exists,         // a new file's name is taken
  not_opened,             // the bytes are no part file this build reads; refusal holds why
  other,                  // path holds the whole text
};

struct FileOpError {
  FileOpErrorKind kind = FileOpErrorKind::other;
  std::string path;  // the text itself for Other
  std::string lock_path;
  bool removed = false;
  std::string error;  // the system's error text, for replace_failed
  std::optional<PartFileError> refusal;
  // The file-system error behind an Other text, so the user can be told what to do about it.
  std::optional<platform::FileError> cause;
  // One line per stale staged file a refused save removed (or failed to) before it was refused
  // (platform/stale_files.hpp's texts).
  std::vector<std::string> cleanup{};

  // The error of `kind` about `path` (or with the text `path`, for Other).
  [[nodiscard]] static FileOpError of(FileOpErrorKind kind, std::string path) {
    FileOpError error;
    error.kind = kind;
    error.path = std::move(path);
    return error;
  }
  friend bool operator==(const FileOpError&, const FileOpError&) = default;
};

[[nodiscard]] std::string file_op_error_text(const FileOpError& error);

// A file's content as opened: the part and the exact bytes read.
struct OpenedPartFile {
  VersionedPartFile file;
  std::string bytes;
};

// The content of the file the save is about to replace, with its permission bits.
struct CheckedContent {
  std::string bytes;
  std::uint32_t mode = 0;
};

// missing, not_regular or other ("{path}: {error}") unless `path` names a regular file (a link
// is not followed).
[[nodiscard]] std::expected<void, FileOpError> check_regular_file(const std::string& path);

// "." + the file's name + ".hv-lock" in the file's folder; none when the path names no file.
[[nodiscard]] std::optional<std::string> lock_file_path(std::string_view path);

// lock_file with the removed flag set unless `lock_path` still names the regular file `held`
// is open on.
[[nodiscard]] std::expected<void, FileOpError> check_lock_file(const std::string& lock_path,
                                                               const std::string& path,
                                                               const platform::UniqueFd& held);

// The target of a save, read without following a link at the path: its bytes (changed_on_disk
// when there are more than kMaxPartFileBytes) and its permission bits.
[[nodiscard]] std::expected<CheckedContent, FileOpError> read_part_file_checked(
    const std::string& path);
// The same for any file of at most `max_bytes` bytes (changed_on_disk when it holds more).
[[nodiscard]] std::expected<CheckedContent, FileOpError> read_file_checked(const std::string& path,
                                                                           std::size_t max_bytes);

// Reads and parses the part file at `path`. A file above kMaxPartFileBytes is refused before
// it is opened.
[[nodiscard]] std::expected<OpenedPartFile, FileOpError> open_part_file(const std::string& path);

// A save that replaced the file. `flush_warning` is a whole sentence when the folder could not
// be flushed after the rename: the file holds the new bytes, but a power cut or a crash of the
// system may still bring its previous version back.
struct SavedPartFile {
  std::string flush_warning{};
  // One line per stale staged file removed from the folder first, or that could not be.
  std::vector<std::string> cleanup{};
  friend bool operator==(const SavedPartFile&, const SavedPartFile&) = default;
};

// The sentence of a save whose folder flush failed with `error` after the rename.
[[nodiscard]] std::string flush_warning_text(const std::string& path,
                                             const platform::FileError& error);

// Replaces the file at `path` by `bytes` when its content still has `expected_sha256` (64
// lower-case hexadecimal digits). The file keeps its permission bits; one that grants its owner
// no write permission is not replaced. Once the rename is done the save has happened: a failed
// folder flush after it is a warning, not a refusal. Under the lock and before staging, the
// folder's stale staged files are removed (platform/stale_files.hpp); their lines are in
// `cleanup` of the result or of the refusal, and never refuse the save.
[[nodiscard]] std::expected<SavedPartFile, FileOpError> save_part_file(
    const std::string& path, std::string_view bytes, std::string_view expected_sha256);

// The same save over any file of at most `max_bytes` bytes (the exported files use it):
// save_part_file is this with kMaxPartFileBytes.
[[nodiscard]] std::expected<SavedPartFile, FileOpError> save_over_file(
    const std::string& path, std::string_view bytes, std::string_view expected_sha256,
    std::size_t max_bytes);

}  // namespace hv::part_files
