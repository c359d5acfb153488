/*
 * Wraps single system calls so that a failure comes back as a FileError and a descriptor as an
 * owning UniqueFd. The functions share no state and can be called in any order.
 */
#include "platform/folder_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hv::platform {
namespace {

// Reads errno, so it must run straight after the failing call. In a return statement it is
// evaluated before local descriptors are closed, which could change errno.
std::unexpected<FileError> last_error() {
  return std::unexpected(FileError{FileErrorKind::system, errno});
}

}  // namespace

std::expected<UniqueFd, FileError> create_new_file(const std::string& path, std::uint32_t mode) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode)));
  if (!fd.valid()) return last_error();
  return fd;
}

std::expected<UniqueFd, FileError> create_staging_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) return last_error();
  return fd;
}

std::expected<UniqueFd, FileError> open_following(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  struct stat st {};
  // Asks the open descriptor and not the path, so the answer is about the file that will be read
  // even if the name changes meanwhile.
  if (::fstat(fd.get(), &st) != 0) return last_error();
  if (!S_ISREG(st.st_mode)) return std::unexpected(FileError{FileErrorKind::not_regular, 0});
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Clears the one flag and writes the others back as they were.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
  return fd;
}

std::expected<UniqueFd, FileError> open_for_lock(const std::string& path, bool create) {
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
  UniqueFd fd(::open(path.c_str(), flags, 0644));
  if (!fd.valid()) return last_error();
  return fd;
}

std::expected<void, FileError> hard_link(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::expected<void, FileError> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

}  // namespace hv::platform
