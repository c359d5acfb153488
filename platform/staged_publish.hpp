// New files published whole: the bytes go into a staged file in the target's own folder
// (".hv-staged-" + six letters or digits + ".part"), are flushed to the disk, and get the
// target's name by a hard link, which fails when the name exists, so a new file never replaces
// anything. The part file thread and the collaboration service publish their new files here.
//
// `stage_new_file` (and its two halves) refuses with `CreateFileError`, `publish_new_file` with
// `PublishError`; their texts are whole sentences for the user. Paths are shown as given.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"
#include "platform/random.hpp"
#include "platform/stale_files.hpp"

namespace hv::platform {

inline constexpr std::string_view kStagedPrefix = ".hv-staged-";
inline constexpr std::string_view kStagedSuffix = ".part";
// The staged files made here, and those of `replace_file_synced` given `kStagedPrefix` as its
// staged prefix: what a write cleans up in its folder (platform/stale_files.hpp).
inline constexpr TemporaryName kStagedPartName{kStagedPrefix, kStagedSuffix};
inline constexpr TemporaryName kStagedPlainName{kStagedPrefix, ""};
inline constexpr TemporaryName kStagedNames[] = {kStagedPartName, kStagedPlainName};
// How often a staged name that already exists is drawn again before the creation gives up.
inline constexpr int kStagedNameDraws = 100;

enum class CreateFileErrorKind : std::uint8_t {
  not_absolute,    // path: does not begin with "/"
  no_folder,       // path: its folder is missing or is not a folder
  already_exists,  // path: a file, folder or link has the name
  inspect,         // path and error: the name could not be examined
  cannot_write,    // path is the folder, and error: no staged file could be created there
};

struct CreateFileError {
  CreateFileErrorKind kind = CreateFileErrorKind::not_absolute;
  std::string path;
  std::string error;  // the system's error text, for inspect and cannot_write
  friend bool operator==(const CreateFileError&, const CreateFileError&) = default;
};

// "{path}: {error}": a path as given, a colon and a blank, then the system's error text.
[[nodiscard]] std::string path_error_text(std::string_view path, const FileError& error);

[[nodiscard]] std::string create_file_error_text(const CreateFileError& error);

enum class PublishErrorKind : std::uint8_t {
  write_failed,  // text: the bytes could not be written, flushed or linked; nothing is published
  appeared,      // text is the target: a name came into existence first and was left untouched
};

struct PublishError {
  PublishErrorKind kind = PublishErrorKind::write_failed;
  std::string text;
  friend bool operator==(const PublishError&, const PublishError&) = default;
};

[[nodiscard]] std::string publish_error_text(const PublishError& error);

// A staged file, open for reading and writing. It is owned by whoever holds it: dropping it
// before it was published removes its name. `lock` is a second descriptor of the file that
// holds the writer's lock (platform/stale_files.hpp) until the staged file is dropped, also
// after `fd` was closed.
class StagedFile {
 public:
  StagedFile(UniqueFd fd, std::string path, UniqueFd lock = {})
      : fd_(std::move(fd)), path_(std::move(path)), lock_(std::move(lock)) {}
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  [[nodiscard]] const UniqueFd& fd() const { return fd_; }
  [[nodiscard]] UniqueFd& fd() { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // Removes its name and closes the file now (a failure to remove is ignored).
  void discard();
  // The name now belongs to someone else (it was renamed or removed): dropping leaves it.
  void keep() { path_.clear(); }

 private:
  UniqueFd fd_;
  std::string path_;  // empty once discarded or kept
  UniqueFd lock_;
};

// The target of a new file, the staged file that will become it and the stale staged files
// removed from the folder first.
struct NewFile {
  std::string target;
  StagedFile staged;
  std::vector<StaleRemoval> removed{};
};

// The folder for a new file at `path`: `path` is absolute, its folder exists (links followed)
// and nothing has the name yet (not followed).
[[nodiscard]] std::expected<std::string, CreateFileError> check_new_target(const std::string& path);

// A new staged file in `folder`, created with the permission bits `mode` less the umask and
// locked before its first byte; a name that exists, or that a cleanup removed before the lock
// was taken, is drawn again, at most `kStagedNameDraws` times. Refuses with cannot_write only.
[[nodiscard]] std::expected<StagedFile, CreateFileError> create_staged_file(
    const std::string& folder, RandomSource& random = system_random(), std::uint32_t mode = 0644);

// `check_new_target`, then the stale staged files of the target's folder removed
// (`remove_stale_files` with `kStagedNames`), then `create_staged_file` there.
[[nodiscard]] std::expected<NewFile, CreateFileError> stage_new_file(const std::string& path);

// Writes `bytes` into the staged file, flushes it, links it as `target` and flushes the folder.
// The staged name is removed in every case. A failed folder flush is write_failed with
// "{target}: {error}"; the target then already holds the complete new bytes.
[[nodiscard]] std::expected<void, PublishError> publish_new_file(const std::string& target,
                                                                 StagedFile staged,
                                                                 std::string_view bytes);

}  // namespace hv::platform
