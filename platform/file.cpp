/*
 * Wraps Linux file calls so that a failure comes back as a FileError value holding the errno.
 * Descriptors travel in UniqueFd, so an early return closes what was opened. Bounded reads go from
 * open_regular to read_bounded and on to the caller as a string. A synced replacement stages,
 * locks, writes, flushes and renames a file, then flushes its folder, and its guarantees rest on
 * that order. Locks are flock locks, which belong to the open file description and are shared by
 * duplicated descriptors.
 */
#include "platform/file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/errno_words.hpp"

namespace hv::platform {
namespace {

// Takes the errno as a value, for callers that had to save it before cleanup calls could change
// it.
std::unexpected<FileError> system_error(int error) {
  return std::unexpected(FileError{FileErrorKind::system, error});
}

// Must directly follow the failed call, because a close or unlink in between could replace errno.
// In a return statement it runs before local descriptors are destroyed.
std::unexpected<FileError> last_error() { return system_error(errno); }

}  // namespace

UniqueFd::~UniqueFd() { reset(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and leave the object empty.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

void UniqueFd::reset() noexcept {
  // Descriptor 0 is valid, so only negative values mean that none is held.
  if (fd_ >= 0) {
    // A close interrupted by a signal has still released the descriptor on Linux.
    (void)::close(fd_);
    // Keeps a later reset or the destructor from closing the same number again, which another open
    // may have been given by then.
    fd_ = -1;
  }
}

HeldLock::~HeldLock() { reset(); }

HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
  if (this != &other) {
    // Unlocks the old file before its descriptor is replaced. UniqueFd's own move assignment would
    // only close it, and a copy in a child could keep the lock.
    reset();
    fd_ = std::move(other.fd_);
  }
  return *this;
}

void HeldLock::reset() noexcept {
  if (!fd_.valid()) return;
  // Copies of the descriptor in children still starting share the lock; this releases it for
  // all of them. A failure here leaves the close below to release it.
  (void)::flock(fd_.get(), LOCK_UN);
  fd_.reset();
}

std::string FileError::text() const {
  switch (fault) {
    case FileErrorKind::system:
      return errno_words(error);
    case FileErrorKind::not_regular:
      return "not a regular file";
    case FileErrorKind::too_large:
      return "file too large";
    case FileErrorKind::short_read:
      return "failed to fill whole buffer";
    case FileErrorKind::too_many_temporary:
      return "too many temporary files exist";
  }
  // Reached only when `fault` holds a value outside the enumerators.
  return "file error";
}

std::string file_error_advice(const FileError& error, std::string_view again) {
  // Capitalises an ASCII first letter without consulting the locale: 'a' is 97, less 32 is 65,
  // 'A'. Empty text stays empty.
  const auto capital = [&] {
    std::string out(again);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
    return out;
  };
  switch (error.fault) {
    // Only system errors go on to the errno switch below; the other kinds return their advice
    // here.
    case FileErrorKind::system: break;
    case FileErrorKind::too_many_temporary:
      return fmt::format("Remove the hidden temporary files in its folder, then {}.", again);
    case FileErrorKind::not_regular:
      return "Move the folder or link out of the way, or choose another name.";
    case FileErrorKind::too_large: return "Choose a smaller file.";
    case FileErrorKind::short_read: return "The file ends early: put back a whole copy of it.";
  }
  switch (error.error) {
    case ENOSPC:
    case EDQUOT: return fmt::format("Free some space and {}.", again);
    case EACCES:
    case EPERM:
      return fmt::format("Ask for write access to the folder or choose another one, then {}.",
                         again);
    case EROFS: return "The disk is read-only: choose a folder on another disk.";
    case EIO: return fmt::format("The disk reported a fault: check it, then {}.", again);
    case EMFILE:
    case ENFILE:
    case ENOMEM: return fmt::format("Close some programs, then {}.", again);
    case ENAMETOOLONG: return "Choose a shorter name or a folder nearer the root.";
    // An errno without advice of its own gives just the retry: "try again" becomes "Try again."
    default: return fmt::format("{}.", capital());
  }
}

namespace {

EntryInfo entry_info(const struct stat& st) {
  EntryInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = EntryKind::regular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::folder;
  } else if (S_ISLNK(st.st_mode)) {
    // Reached only with data from lstat, since stat describes the link's target.
    info.kind = EntryKind::link;
  } else {
    info.kind = EntryKind::other;
  }
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.size = static_cast<std::uint64_t>(st.st_size);
  // Drops the file type bits and keeps the permissions with setuid, setgid and sticky: 0100644
  // becomes 0644.
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  // The seconds are widened before multiplying: 2 s and 5 ns give 2'000'000'005.
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return info;
}

}  // namespace

std::expected<EntryInfo, FileError> inspect_path(const std::string& path, bool follow_links) {
  struct stat st {};
  // For a link whose target is missing, stat fails with ENOENT while lstat still describes the
  // link.
  const int rc = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return last_error();
  return entry_info(st);
}

std::expected<EntryInfo, FileError> inspect_fd(const UniqueFd& fd) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error();
  return entry_info(st);
}

std::expected<RegularFile, FileError> open_regular(const std::string& path,
                                                   const UniqueFd* folder) {
  const int dir = folder != nullptr ? folder->get() : AT_FDCWD;
  // O_NOFOLLOW guards only the last component; links earlier in the path are followed. O_NONBLOCK
  // lets the open of a FIFO return without a writer, so the type check below can refuse it.
  UniqueFd fd(::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return last_error();
  struct stat st {};
  // Examines the opened descriptor rather than the name, so a rename in between cannot make the
  // check describe another file.
  if (::fstat(fd.get(), &st) != 0) return last_error();
  if (!S_ISREG(st.st_mode)) return std::unexpected(FileError{FileErrorKind::not_regular, 0});
  RegularFile file;
  file.fd = std::move(fd);
  file.size = static_cast<std::uint64_t>(st.st_size);
  file.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return file;
}

std::expected<std::string, FileError> read_bounded(const UniqueFd& fd, std::size_t limit) {
  std::string out;
  // Reading one byte past the limit tells a file of exactly `limit` bytes from a longer one.
  const std::size_t want = limit + 1;
  std::size_t chunk = std::min<std::size_t>(want, 64 * 1024);
  while (out.size() < want) {
    const std::size_t before = out.size();
    // Never asks for more than the one extra byte. With a limit of 100,000 and full reads, the
    // first takes 65,536 bytes and the second 34,465, although the chunk has doubled to 131,072.
    const std::size_t n = std::min(chunk, want - before);
    // The room is not cleared first: a short read (a small job on a pipe) touches only the
    // pages it fills, which keeps a one-shot process's start cheap.
    ssize_t got = 0;
    // Saved inside the callback, because the string's own work after it returns may change errno.
    int error = 0;
    out.resize_and_overwrite(before + n, [&](char* data, std::size_t) {
      got = ::read(fd.get(), data + before, n);
      if (got < 0) error = errno;
      // Sets the new length. A failed or empty read returns `before`, so an interrupted read keeps
      // the earlier bytes and the loop can simply try again.
      return before + (got > 0 ? static_cast<std::size_t>(got) : 0);
    });
    if (got < 0) {
      if (error == EINTR) continue;
      return system_error(error);
    }
    if (got == 0) break;
    // Doubles the request up to 1 MiB, so large files need fewer calls.
    chunk = std::min<std::size_t>(chunk * 2, 1 << 20);
  }
  // With a limit of 10, ten bytes pass and an eleventh lands here.
  if (out.size() > limit) return std::unexpected(FileError{FileErrorKind::too_large, 0});
  return out;
}

std::expected<UniqueFd, FileError> anonymous_file(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return UniqueFd(fd);
  // These errors can mean that the kernel or file system does not support O_TMPFILE, so the named
  // fallback is tried. Others, such as EACCES, are returned at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return last_error();
  std::string name = join_path(folder, ".hv-XXXXXX");
  // mkostemp writes the chosen letters into `name` itself, which is how the unlink below finds the
  // file.
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return last_error();
  UniqueFd file(named);
  if (::unlink(name.c_str()) != 0) return last_error();
  return file;
}

std::expected<void, FileError> close_fd(UniqueFd& fd) {
  // The descriptor is released first, so `fd` is empty even when close fails and its destructor
  // cannot close the number twice.
  if (::close(fd.release()) != 0) return last_error();
  return {};
}

std::expected<void, FileError> write_all(const UniqueFd& fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // Drops what was accepted: if 4 of 10 bytes went out, the next call starts at the fifth.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

std::expected<void, FileError> rewind_fd(const UniqueFd& fd) {
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return last_error();
  return {};
}

std::expected<std::uint64_t, FileError> file_size(const UniqueFd& fd) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error();
  return static_cast<std::uint64_t>(st.st_size);
}

std::expected<std::string, FileError> canonical_path(const std::string& path) {
  // With a null buffer, realpath allocates the result, which must go to free once it is copied.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return last_error();
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::expected<std::size_t, FileError> read_some(const UniqueFd& fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return last_error();
  }
}

std::expected<std::string, FileError> read_regular_file(const std::string& path, std::size_t limit,
                                                        const UniqueFd* folder) {
  auto file = open_regular(path, folder);
  if (!file) return std::unexpected(file.error());
  // The size from fstat is not relied on. The bytes are counted as they arrive, so a file that
  // grows after the open is still held to the limit.
  return read_bounded(file->fd, limit);
}

std::expected<void, FileError> write_file_in_place(const std::string& path,
                                                   std::string_view bytes) {
  // O_TRUNC is left out so that nothing is emptied before the type is checked. A FIFO without a
  // reader fails here with ENXIO instead of blocking.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
  if (!fd.valid()) return last_error();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error();
  if (!S_ISREG(st.st_mode)) return std::unexpected(FileError{FileErrorKind::not_regular, 0});
  if (::ftruncate(fd.get(), 0) != 0) return last_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts as part of the
  // write.
  if (::close(fd.release()) != 0) return last_error();
  return {};
}

std::expected<UniqueFd, FileError> open_folder(const std::string& path, bool no_follow,
                                               const UniqueFd* parent) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
  UniqueFd fd(::openat(parent != nullptr ? parent->get() : AT_FDCWD, path.c_str(), flags));
  if (!fd.valid()) return last_error();
  return fd;
}

std::expected<std::vector<std::string>, FileError> list_folder(const std::string& path) {
  auto folder = open_folder(path);
  if (!folder) return std::unexpected(folder.error());
  DIR* dir = ::fdopendir(folder->get());
  // fdopendir takes the descriptor over only when it succeeds; on failure `folder` still closes
  // it.
  if (dir == nullptr) return last_error();
  (void)folder->release();  // the stream owns it now
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call because the work in the loop may set it.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  // Saved before closedir, which may change errno.
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return system_error(error);
  // readdir gives no fixed order. The comparison is by byte, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

std::expected<void, FileError> sync_fd(const UniqueFd& fd) {
  if (::fsync(fd.get()) != 0) return last_error();
  return {};
}

std::expected<void, FileError> make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) return last_error();
  return {};
}

bool path_exists(const std::string& path) {
  struct stat st {};
  // Any failure gives false, so a dangling link or a folder that may not be searched looks the
  // same as a missing name.
  return ::stat(path.c_str(), &st) == 0;
}

std::expected<void, FileError> set_mode(const std::string& path, std::uint32_t mode) {
  // Changing the mode through a read-only descriptor requires read permission on the file.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return last_error();
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return last_error();
  return {};
}

std::expected<void, FileError> set_mode_fd(const UniqueFd& fd, std::uint32_t mode) {
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return last_error();
  return {};
}

std::expected<void, FileError> sync_path(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return last_error();
  return sync_fd(fd);
}

std::expected<void, FileError> rename_path(const std::string& from, const std::string& to) {
  // Both paths must be on one file system; otherwise rename fails with EXDEV.
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::expected<void, FileError> rename_new(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL can mean that the file system lacks the flag, and ENOSYS that the kernel lacks the
  // call. Other errors, EEXIST among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  struct stat st {};
  // lstat makes a dangling link count as a taken name.
  if (::lstat(to.c_str(), &st) == 0) return std::unexpected(FileError{FileErrorKind::system, EEXIST});
  return rename_path(from, to);
}

std::expected<void, FileError> remove_at(const UniqueFd& folder, const std::string& name,
                                         bool folder_entry) {
  if (::unlinkat(folder.get(), name.c_str(), folder_entry ? AT_REMOVEDIR : 0) != 0) {
    return last_error();
  }
  return {};
}

namespace {

// Empties the opened folder `dir`, depth first; the first error is kept in `first`.
void empty_folder(int dir, int depth, int& first) {
  // Opens the folder a second time because closedir closes the stream's descriptor, while `dir` is
  // still needed for the unlinkat calls and belongs to the caller.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (first == 0) first = errno;
    return;
  }
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    if (first == 0) first = errno;
    ::close(fd);
    return;
  }
  // The names are gathered before anything is removed, since deleting entries during a readdir
  // pass can affect what it returns.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  for (const std::string& name : names) {
    // Without AT_REMOVEDIR this removes files and links; a link goes itself, not its target.
    if (::unlinkat(dir, name.c_str(), 0) == 0) continue;
    const int error = errno;
    // A folder answers EISDIR; anything else is a real failure.
    if (error != EISDIR && error != EPERM) {
      if (first == 0) first = error;
      continue;
    }
    // O_NOFOLLOW keeps the descent inside the tree if the name has become a link since the unlink
    // attempt.
    const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (sub < 0) {
      if (first == 0) first = errno;
      continue;
    }
    // Bounds the recursion and the number of descriptors open at once. A folder beyond the bound
    // is not emptied, so if it holds anything its removal below fails and the error is recorded.
    if (depth < 64) empty_folder(sub, depth + 1, first);
    ::close(sub);
    if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && first == 0) first = errno;
  }
}

}  // namespace

std::expected<void, FileError> remove_tree(const std::string& path) {
  UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (!dir.valid()) return last_error();
  int first = 0;
  empty_folder(dir.get(), 0, first);
  dir.reset();
  // Tried even after earlier failures. An error already recorded is kept, because a "not empty"
  // here would only be its consequence.
  if (::rmdir(path.c_str()) != 0 && first == 0) first = errno;
  if (first != 0) return system_error(first);
  return {};
}

std::expected<void, FileError> try_lock(const UniqueFd& fd, bool exclusive) {
  for (;;) {
    // A lock held elsewhere gives EWOULDBLOCK, which is returned at once. If this descriptor
    // already has a lock, the call converts it to the requested kind.
    if (::flock(fd.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return {};
    if (errno != EINTR) return last_error();
  }
}

std::expected<UniqueFd, FileError> lock_file(const std::string& path, bool create) {
  const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  // Suppose the wait was on inode 10 and its holder renamed inode 11 over the path. The lock won
  // is then on a file nobody can reach by name, so the descriptor closes at the end of the pass
  // and inode 11 is opened and locked.
  for (;;) {
    UniqueFd fd(::open(path.c_str(), flags, 0644));
    if (!fd.valid()) return last_error();
    while (::flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return last_error();
    }
    struct stat held {};
    if (::fstat(fd.get(), &held) != 0) return last_error();
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0) {
      if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) return fd;
    } else if (errno != ENOENT) {
      return last_error();
    }
  }
}

std::expected<void, FileError> replace_file_synced(const std::string& folder,
                                                   std::string_view name,
                                                   std::string_view bytes) {
  // For "notes" the staged names start with ".notes.".
  return replace_file_synced(folder, name, bytes, fmt::format(".{}.", name), 0644);
}

std::expected<void, FileError> replace_file_synced(const std::string& folder,
                                                   std::string_view name, std::string_view bytes,
                                                   std::string_view staged_prefix,
                                                   std::uint32_t mode, RandomSource& random) {
  // Opened before anything is staged, so an unusable folder fails early and the descriptor is
  // ready for the final flush.
  auto dir = open_folder(folder);
  if (!dir) return std::unexpected(dir.error());
  std::string staged;
  UniqueFd fd;
  for (int draw = 0; !fd.valid(); ++draw) {
    // Draws 0 to 99 are tried. A staged file that was removed before it was locked uses up a draw
    // just as a taken name does.
    if (draw == 100) return std::unexpected(FileError{FileErrorKind::too_many_temporary, 0});
    const auto letters = random_alphanumeric(random, 6);
    if (!letters) return system_error(EIO);
    staged = join_path(folder, fmt::format("{}{}", staged_prefix, *letters));
    fd = UniqueFd(::open(staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         static_cast<mode_t>(mode)));
    if (!fd.valid()) {
      if (errno != EEXIST) return last_error();
      continue;
    }
    // The writer's lock of platform/stale_files.hpp, taken before the first byte. A cleanup
    // that removed the file before it was taken leaves no link to it: another name is drawn.
    while (::flock(fd.get(), LOCK_SH) != 0) {
      if (errno != EINTR) {
        // The errno is saved first, because the close and the unlink may overwrite it.
        const int error = errno;
        fd.reset();
        (void)::unlink(staged.c_str());
        return system_error(error);
      }
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
      const int error = errno;
      fd.reset();
      (void)::unlink(staged.c_str());
      return system_error(error);
    }
    // No link left means that the name was removed before the lock was held. Emptying `fd` sends
    // the loop to another draw.
    if (st.st_nlink == 0) fd.reset();
  }
  // Holds the lock past the close below, until the staged name is gone.
  UniqueFd lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!lock.valid()) {
    const int error = errno;
    fd.reset();
    (void)::unlink(staged.c_str());
    return system_error(error);
  }
  // Gathers the steps that can fail, so one cleanup serves them all. The flush and the close come
  // before the rename: an error in either leaves the old file in place, and the new name never
  // points to unflushed bytes.
  const auto written = [&]() -> std::expected<void, FileError> {
    // The umask must not take bits away.
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return last_error();
    if (auto w = write_all(fd, bytes); !w) return w;
    if (auto f = sync_fd(fd); !f) return f;
    if (::close(fd.release()) != 0) return last_error();
    return rename_path(staged, join_path(folder, name));
  }();
  // The rename is the last step, so after a failure the staged name is still there to remove.
  if (!written) {
    fd.reset();
    (void)::unlink(staged.c_str());
    return written;
  }
  lock.reset();
  // Makes the rename itself durable. An error here is returned although `name` already has the new
  // bytes.
  return sync_fd(*dir);
}

std::string temporary_root() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls through to /tmp.
  if (tmp != nullptr && tmp[0] == '/') return tmp;
  return "/tmp";
}

std::expected<std::string, FileError> make_temporary_folder(const std::string& parent,
                                                            std::string_view prefix) {
  std::string path = join_path(parent, fmt::format("{}XXXXXX", prefix));
  // mkdtemp replaces the six X characters inside `path`, so the string returned is the real name.
  if (::mkdtemp(path.data()) == nullptr) return last_error();
  return path;
}

std::expected<UniqueFd, FileError> open_for_append(const std::string& path, bool create) {
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
  UniqueFd fd(::open(path.c_str(), flags, 0644));
  if (!fd.valid()) return last_error();
  return fd;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // "/tmp/" and "a" give "/tmp/a". An empty folder also gets the separator, so "" and "a" give
  // "/a".
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace hv::platform
