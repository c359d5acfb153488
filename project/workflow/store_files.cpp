/*
 * Carries out the store's file operations on the real system by handing them to the platform
 * layer. The two reads share one way of opening a file and turn platform faults into project
 * errors; the other operations return the platform's error untouched, so their caller can still
 * decide which file to name. No state is kept between calls, which lets one shared object serve
 * many stores.
 */
#include "project/workflow/store_files.hpp"

#include <cerrno>

#include "platform/folder_files.hpp"
#include "platform/paths.hpp"

namespace hv::workflow {

namespace {

// A failed read of `path`: the file, the error's words and what to do about it. A missing or
// forbidden file keeps the bare words: the store knows which file it is and says what that means.
std::unexpected<records::ProjectError> io_error(platform::FileError error,
                                                const std::string& path) {
  // Three system codes leave without path or advice. Any other fault, a short read included, goes
  // on to the richer error below.
  if (error.fault == platform::FileErrorKind::system &&
      (error.error == ENOENT || error.error == EACCES || error.error == EPERM)) {
    return std::unexpected(records::ProjectError(records::ProjectError::Io{error}));
  }
  return std::unexpected(records::ProjectError(records::ProjectError::Io{
      error, path, platform::file_error_advice(error, "try again")}));
}

// The file opened for reading (links followed), or the refusal of anything but a regular file.
std::expected<platform::UniqueFd, records::ProjectError> open_for_reading(const std::string& path) {
  auto fd = platform::open_following(path);
  if (!fd) {
    // Only a wrong kind of file becomes `Invalid`; a file that cannot be opened stays an `Io`
    // error with its system code.
    if (fd.error().fault == platform::FileErrorKind::not_regular) {
      return std::unexpected(records::invalid_error("expected a regular file"));
    }
    return io_error(fd.error(), path);
  }
  return std::move(*fd);
}

}  // namespace

std::expected<std::string, records::ProjectError> StoreFiles::read_limited(const std::string& path,
                                                                           std::size_t limit) {
  auto fd = open_for_reading(path);
  if (!fd) return std::unexpected(std::move(fd.error()));
  auto bytes = platform::read_bounded(*fd, limit);
  if (!bytes) {
    // The limit is inclusive: with a limit of 5, a file of 5 bytes is returned and one of 6 ends
    // here.
    if (bytes.error().fault == platform::FileErrorKind::too_large) {
      return std::unexpected(records::invalid_error("file exceeds size limit"));
    }
    return io_error(bytes.error(), path);
  }
  return std::move(*bytes);
}

std::expected<std::string, records::ProjectError> StoreFiles::read_prefix(const std::string& path,
                                                                          std::size_t count) {
  auto fd = open_for_reading(path);
  if (!fd) return std::unexpected(std::move(fd.error()));
  std::string out(count, '\0');
  std::size_t done = 0;
  // One read may deliver less than was asked, so the loop goes on at `done`: 80 bytes may come as
  // 50 and then 30. A read of 0 bytes is the end of the file; without that check a file of 79
  // bytes would keep the loop running for ever.
  while (done < count) {
    auto got = platform::read_some(*fd, std::span<char>(out.data() + done, count - done));
    if (!got) return io_error(got.error(), path);
    if (*got == 0) {
      return io_error({platform::FileErrorKind::short_read, 0}, path);
    }
    done += *got;
  }
  return out;
}

std::expected<platform::UniqueFd, platform::FileError> StoreFiles::lock(const std::string& path) {
  // The lock lasts as long as the returned descriptor stays open, so the caller keeps it until its
  // transaction is over.
  return platform::lock_file(path, false);
}

std::expected<void, platform::FileError> StoreFiles::make_folder(const std::string& path) {
  return platform::make_folder(path);
}

std::expected<platform::UniqueFd, platform::FileError> StoreFiles::create_lock_file(
    const std::string& path) {
  return platform::create_new_file(path);
}

std::expected<platform::UniqueFd, platform::FileError> StoreFiles::create_staging(
    const std::string& path) {
  return platform::create_staging_file(path);
}

std::expected<void, platform::FileError> StoreFiles::write_all(const platform::UniqueFd& fd,
                                                               std::string_view bytes) {
  return platform::write_all(fd, bytes);
}

std::expected<void, platform::FileError> StoreFiles::sync(const platform::UniqueFd& fd) {
  return platform::sync_fd(fd);
}

std::expected<void, platform::FileError> StoreFiles::link(const std::string& from,
                                                          const std::string& to) {
  return platform::hard_link(from, to);
}

std::expected<void, platform::FileError> StoreFiles::rename(const std::string& from,
                                                            const std::string& to) {
  return platform::rename_path(from, to);
}

std::expected<void, platform::FileError> StoreFiles::remove(const std::string& path) {
  return platform::remove_file(path);
}

std::expected<void, platform::FileError> StoreFiles::rename_new(const std::string& from,
                                                                const std::string& to) {
  return platform::rename_new(from, to);
}

std::expected<void, platform::FileError> StoreFiles::remove_folder(const std::string& path) {
  // The folder is removed by its name within its opened parent. A path without a parent part is
  // looked up in the current folder, ".".
  auto parent = platform::open_folder(platform::parent_folder_of(path).value_or("."));
  if (!parent) return std::unexpected(parent.error());
  return platform::remove_at(*parent, platform::file_name_of(path).value_or(path), true);
}

std::expected<void, platform::FileError> StoreFiles::sync_folder(const std::string& path) {
  // A rename changes the folder's entries, not the file, so the folder itself is what has to be
  // flushed here.
  auto fd = platform::open_folder(path);
  if (!fd) return std::unexpected(fd.error());
  return platform::sync_fd(*fd);
}

StoreFiles& system_store_files() {
  // Built on the first call; the language makes that safe when several threads arrive at once.
  static StoreFiles files;
  return files;
}

}  // namespace hv::workflow
