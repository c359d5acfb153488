// The file operations of the project store, each one virtual call on `StoreFiles`, so that a
// test twin can fail any of them, pause between staging and rename, or serve a file's bytes
// from memory. `StoreFiles` itself is the system's: platform/file.hpp and
// platform/folder_files.hpp.
//
// Errors: `read_limited` gives `Invalid` "expected a regular file" for a folder, FIFO, device
// or socket (links are followed), `Invalid` "file exceeds size limit" for more than `limit`
// bytes and `Io` for any system failure; the other calls give the platform's `FileError`.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/file.hpp"
#include "project/records/error.hpp"

namespace hv::workflow {

class StoreFiles {
 public:
  virtual ~StoreFiles() = default;

  // The whole content of the regular file `path`, at most `limit` bytes (judged by the bytes
  // read, not by the size the system reports).
  [[nodiscard]] virtual std::expected<std::string, records::ProjectError> read_limited(
      const std::string& path, std::size_t limit);
  // Exactly `count` bytes from the start of the file, or `Io` "failed to fill whole buffer"
  // when it is shorter.
  [[nodiscard]] virtual std::expected<std::string, records::ProjectError> read_prefix(
      const std::string& path, std::size_t count);

  // The exclusive lock on an existing lock file, waiting for other holders.
  [[nodiscard]] virtual std::expected<platform::UniqueFd, platform::FileError> lock(
      const std::string& path);
  [[nodiscard]] virtual std::expected<void, platform::FileError> make_folder(
      const std::string& path);
  [[nodiscard]] virtual std::expected<platform::UniqueFd, platform::FileError> create_lock_file(
      const std::string& path);
  [[nodiscard]] virtual std::expected<platform::UniqueFd, platform::FileError> create_staging(
      const std::string& path);
  [[nodiscard]] virtual std::expected<void, platform::FileError> write_all(
      const platform::UniqueFd& fd, std::string_view bytes);
  [[nodiscard]] virtual std::expected<void, platform::FileError> sync(const platform::UniqueFd& fd);
  [[nodiscard]] virtual std::expected<void, platform::FileError> link(const std::string& from,
                                                                      const std::string& to);
  // Called once the staged file is complete and synced, right before the rename.
  virtual void before_rename() {}
  [[nodiscard]] virtual std::expected<void, platform::FileError> rename(const std::string& from,
                                                                        const std::string& to);
  // Moves `from` to `to`, which must not exist (`platform::rename_new`).
  [[nodiscard]] virtual std::expected<void, platform::FileError> rename_new(
      const std::string& from, const std::string& to);
  [[nodiscard]] virtual std::expected<void, platform::FileError> remove(const std::string& path);
  // Removes an empty folder.
  [[nodiscard]] virtual std::expected<void, platform::FileError> remove_folder(
      const std::string& path);
  // Flushes the folder's entries to the disk.
  [[nodiscard]] virtual std::expected<void, platform::FileError> sync_folder(
      const std::string& path);
};

// The system's file operations (stateless; shared by every store).
[[nodiscard]] StoreFiles& system_store_files();

}  // namespace hv::workflow
