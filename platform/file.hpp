// Files and folders on the local disk: descriptors that close themselves, what a name is (lstat
// or stat), bounded reads of regular files, writes in place, folder creation and listing.
//
// Every descriptor opened here is close-on-exec. Readers open with O_NOFOLLOW | O_NONBLOCK (a
// link in the last component is refused, a FIFO or device never blocks) and refuse anything but a
// regular file after `fstat`.
//
// Errors are `FileError` values: a system error with its errno (`errno_words` gives its text),
// "not a regular file", or "file too large" when a bounded read meets more bytes than its limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/random.hpp"

namespace hv::platform {

// Owns one file descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
  [[nodiscard]] int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor now (a no-op when none is held).
  void reset() noexcept;

 private:
  int fd_ = -1;
};

enum class FileErrorKind : std::uint8_t {
  system,       // a call failed; `error` holds its errno
  not_regular,  // the name is a folder, FIFO, device or socket where a regular file belongs
  too_large,    // a bounded read found more bytes than its limit
  short_read,   // a read of an exact count met the end of the file first
  too_many_temporary,  // every random name tried for a staged file already existed
};

struct FileError {
  FileErrorKind fault = FileErrorKind::system;
  int error = 0;  // errno, for FileErrorKind::system
  // "entity not found" and the other error words, "not a regular file", "file too large",
  // "failed to fill whole buffer" or "too many temporary files exist".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const FileError&, const FileError&) = default;
};

// What the user can do about `error`, as one sentence that ends with `again` where trying again
// can help ("Free some space and Save again."). `again` is lower case: "Save again", "try again".
[[nodiscard]] std::string file_error_advice(const FileError& error, std::string_view again);

// What `fstat` says of an opened regular file.
struct RegularFile {
  UniqueFd fd;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits (07777)
};

// What a name in a folder is, examined with or without following a link at the name itself.
enum class EntryKind : std::uint8_t {
  regular,  // S_ISREG
  folder,
  link,     // only when links are not followed
  other,    // a FIFO, socket or device
};

struct EntryInfo {
  EntryKind kind = EntryKind::regular;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits (07777)
  std::int64_t modified_ns = 0;  // the last modification, nanoseconds since 1970 (UTC)
  // The same file system object (device and inode).
  [[nodiscard]] bool same_file(const EntryInfo& other) const {
    return device == other.device && inode == other.inode;
  }
};

// lstat(2) of `path`, or stat(2) with `follow_links`.
[[nodiscard]] std::expected<EntryInfo, FileError> inspect_path(const std::string& path,
                                                               bool follow_links = false);

// fstat(2) of an open descriptor.
[[nodiscard]] std::expected<EntryInfo, FileError> inspect_fd(const UniqueFd& fd);

// Opens `path` for reading (see the banner). A relative path is taken from `folder` when it is
// given, else from the working folder.
[[nodiscard]] std::expected<RegularFile, FileError> open_regular(const std::string& path,
                                                                 const UniqueFd* folder = nullptr);

// Reads from the descriptor's position to its end, at most `limit` bytes; one more byte is
// FileErrorKind::too_large.
[[nodiscard]] std::expected<std::string, FileError> read_bounded(const UniqueFd& fd,
                                                                 std::size_t limit);

// One read into `buffer` (retried when interrupted); the bytes read, 0 at the end of the file.
[[nodiscard]] std::expected<std::size_t, FileError> read_some(const UniqueFd& fd,
                                                              std::span<char> buffer);

// `open_regular` then `read_bounded`.
[[nodiscard]] std::expected<std::string, FileError> read_regular_file(
    const std::string& path, std::size_t limit, const UniqueFd* folder = nullptr);

// Writes `bytes` into `path` in place: created (mode 0644 less the umask) or emptied, then
// written whole. A link or a non-regular file at `path` is refused, a FIFO without blocking.
[[nodiscard]] std::expected<void, FileError> write_file_in_place(const std::string& path,
                                                                 std::string_view bytes);

// Opens a folder as a descriptor (O_DIRECTORY; with `no_follow`, a link is refused). A relative
// path is taken from `parent` when it is given.
[[nodiscard]] std::expected<UniqueFd, FileError> open_folder(const std::string& path,
                                                             bool no_follow = false,
                                                             const UniqueFd* parent = nullptr);

// The names in a folder, without "." and "..", sorted bytewise.
[[nodiscard]] std::expected<std::vector<std::string>, FileError> list_folder(
    const std::string& path);

// A new, empty file in `folder` that never has a name (O_TMPFILE; where the file system lacks it,
// a random name unlinked at once), open for reading and writing, close-on-exec. The system
// removes it when the last descriptor to it closes, also after the process is killed.
[[nodiscard]] std::expected<UniqueFd, FileError> anonymous_file(const std::string& folder);

// Closes the descriptor now and reports what close(2) said (the descriptor is gone either way).
[[nodiscard]] std::expected<void, FileError> close_fd(UniqueFd& fd);

// Writes all of `bytes` at the descriptor's position (retried when interrupted or partial).
[[nodiscard]] std::expected<void, FileError> write_all(const UniqueFd& fd, std::string_view bytes);

// Moves the descriptor's position back to the start of the file.
[[nodiscard]] std::expected<void, FileError> rewind_fd(const UniqueFd& fd);

// The size of the open file, in bytes.
[[nodiscard]] std::expected<std::uint64_t, FileError> file_size(const UniqueFd& fd);

// The path with every link, "." and ".." resolved; the path must exist.
[[nodiscard]] std::expected<std::string, FileError> canonical_path(const std::string& path);

// Flushes a file's or a folder's contents to the disk.
[[nodiscard]] std::expected<void, FileError> sync_fd(const UniqueFd& fd);

// Creates one folder (mode 0755 less the umask); an existing name fails with EEXIST.
[[nodiscard]] std::expected<void, FileError> make_folder(const std::string& path);

// True when the name's metadata can be read (links followed).
[[nodiscard]] bool path_exists(const std::string& path);

// Sets the permission bits of a file (links not followed: a link fails).
[[nodiscard]] std::expected<void, FileError> set_mode(const std::string& path, std::uint32_t mode);

// fchmod(2): sets the permission bits of an open file.
[[nodiscard]] std::expected<void, FileError> set_mode_fd(const UniqueFd& fd, std::uint32_t mode);

// Opens a file or folder read-only, without following a link, and flushes it to the disk.
[[nodiscard]] std::expected<void, FileError> sync_path(const std::string& path);

// rename(2): moves `from` to `to`, replacing a file or an empty folder there.
[[nodiscard]] std::expected<void, FileError> rename_path(const std::string& from,
                                                         const std::string& to);

// renameat2(2) with RENAME_NOREPLACE: moves `from` to `to`, which must not exist (EEXIST when
// anything has that name, an empty folder too). Where the file system lacks the flag, a plain
// rename after checking that `to` is free.
[[nodiscard]] std::expected<void, FileError> rename_new(const std::string& from,
                                                        const std::string& to);

// Removes the name `name` inside an opened folder: a file, or with `folder_entry` an empty folder.
[[nodiscard]] std::expected<void, FileError> remove_at(const UniqueFd& folder,
                                                       const std::string& name,
                                                       bool folder_entry = false);

// Removes a folder and everything in it; links inside are removed, never followed. The first
// failure is returned after the rest has been tried.
[[nodiscard]] std::expected<void, FileError> remove_tree(const std::string& path);

// flock(2) without waiting on an opened file or folder: shared or exclusive. A lock another
// descriptor holds fails with "would block". The lock goes with the descriptor; hand it to a
// HeldLock to let go of it as soon as the holder is done.
[[nodiscard]] std::expected<void, FileError> try_lock(const UniqueFd& fd, bool exclusive);

// A descriptor whose flock(2) lock is let go of explicitly before the descriptor closes. A child
// that another thread starts while the lock is held gets a copy of the descriptor and keeps it
// until it closes it on its way to its program; a plain close would leave the lock held by that
// copy, and a holder that locks the file again soon after would find it "would block".
class HeldLock {
 public:
  HeldLock() = default;
  explicit HeldLock(UniqueFd fd) noexcept : fd_(std::move(fd)) {}
  ~HeldLock();
  HeldLock(HeldLock&& other) noexcept = default;
  HeldLock& operator=(HeldLock&& other) noexcept;
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  [[nodiscard]] const UniqueFd& fd() const noexcept { return fd_; }
  // Lets go of the lock and closes the descriptor now (a no-op when none is held).
  void reset() noexcept;

 private:
  UniqueFd fd_;
};

// Opens `path` for reading and writing (with `create`, made with mode 0644 less the umask when
// missing; never truncated) and takes an exclusive flock(2) on it, waiting for as long as another
// holder keeps it. A holder may remove or replace the file before it lets go: after locking, the
// path must still name the locked file (device and inode), else the file the path names now is
// opened and locked in turn. The lock lasts until the returned descriptor is closed.
[[nodiscard]] std::expected<UniqueFd, FileError> lock_file(const std::string& path, bool create);

// Replaces `name` inside `folder` so that a reader sees the old bytes or the new ones and a
// completed replacement survives a power cut: the bytes go into a new staged file in the folder
// (".<name>." and six random characters, mode 0644), which is flushed and renamed over `name`,
// then the folder is flushed. A failure before the rename removes the staged file.
[[nodiscard]] std::expected<void, FileError> replace_file_synced(const std::string& folder,
                                                                 std::string_view name,
                                                                 std::string_view bytes);

// The same with a staged file named `staged_prefix` and six letters or digits from `random`
// (created new, links not followed, drawn again while the name exists: at most 100 times, then
// FileErrorKind::too_many_temporary) and given the permission bits `mode`.
[[nodiscard]] std::expected<void, FileError> replace_file_synced(
    const std::string& folder, std::string_view name, std::string_view bytes,
    std::string_view staged_prefix, std::uint32_t mode,
    RandomSource& random = system_random());

// The folder for temporary files and folders: TMPDIR when it is an absolute path, else /tmp.
[[nodiscard]] std::string temporary_root();

// A new folder (mode 0700) named `prefix` and six random characters inside `parent`.
[[nodiscard]] std::expected<std::string, FileError> make_temporary_folder(
    const std::string& parent, std::string_view prefix);

// Opens `path` for appending, write-only (with `create`, made with mode 0644 less the umask when
// missing). Every write through it lands at the file's end, so two holders never overwrite each
// other's bytes.
[[nodiscard]] std::expected<UniqueFd, FileError> open_for_append(const std::string& path,
                                                                 bool create);

// `folder` + "/" + `name` (no separator is doubled when `folder` ends with "/").
[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);

}  // namespace hv::platform
