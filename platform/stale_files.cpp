#include "platform/stale_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "platform/errno_words.hpp"
#include "platform/paths.hpp"

namespace hv::platform {
namespace {

bool letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The names in the open folder, sorted bytewise; empty when it cannot be read.
std::vector<std::string> names_in(const UniqueFd& folder) {
  std::vector<std::string> names;
  // fdopendir takes the descriptor over; it reads a copy, so `folder` stays open.
  const int copy = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    (void)::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    names.emplace_back(entry->d_name);
  }
  (void)::closedir(dir);
  std::ranges::sort(names);
  return names;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes one candidate: none when it is no stale file of ours (not regular, locked, gone or
// replaced while looked at), else what came of the removal.
std::optional<StaleRemoval> remove_if_stale(const UniqueFd& folder, const std::string& folder_path,
                                            const std::string& name) {
  const std::string path = join_path(folder_path, name);
  const auto failed = [&](int error) { return StaleRemoval{path, errno_words(error)}; };
  struct stat named {};
  if (::fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return failed(errno);
  }
  if (!S_ISREG(named.st_mode)) return std::nullopt;
  // Opened without following a link and without blocking, in case the name changed since.
  UniqueFd fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    return failed(errno);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return failed(errno);
  if (!S_ISREG(opened.st_mode) || !same_file(named, opened)) return std::nullopt;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::nullopt;  // a running writer's
    return failed(errno);
  }
  // Held now: no writer can take its lock on this file. One with bytes had its lock before the
  // first of them, so its writer is gone; an empty one may be a writer's that has not locked it
  // yet, and goes only once it is older than that takes.
  struct stat held {};
  if (::fstat(fd.get(), &held) != 0) return failed(errno);
  if (held.st_size == 0) {
    struct timespec now {};
    (void)::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - held.st_mtim.tv_sec < kFreshSeconds) return std::nullopt;
  }
  // The name must still lead to it.
  struct stat again {};
  if (::fstatat(folder.get(), name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return failed(errno);
  }
  if (!S_ISREG(again.st_mode) || !same_file(again, opened)) return std::nullopt;
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return failed(errno);
  }
  return StaleRemoval{path, {}};
}

}  // namespace

bool has_temporary_form(std::string_view name, const TemporaryName& form) {
  if (name.size() != form.prefix.size() + 6 + form.suffix.size() ||
      !name.starts_with(form.prefix) || !name.ends_with(form.suffix)) {
    return false;
  }
  return std::ranges::all_of(name.substr(form.prefix.size(), 6), letter_or_digit);
}

std::expected<bool, FileError> lock_created_file(const UniqueFd& fd) {
  while (::flock(fd.get(), LOCK_SH) != 0) {
    if (errno != EINTR) return std::unexpected(FileError{FileErrorKind::system, errno});
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(FileError{FileErrorKind::system, errno});
  return st.st_nlink > 0;
}

std::expected<UniqueFd, FileError> duplicate_fd(const UniqueFd& fd) {
  UniqueFd copy(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) return std::unexpected(FileError{FileErrorKind::system, errno});
  return copy;
}

std::vector<StaleRemoval> remove_stale_files(const std::string& folder,
                                             std::span<const TemporaryName> forms) {
  std::vector<StaleRemoval> out;
  // Not O_DIRECTORY: the folder's own open is the one a trace of the write shows as such.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!dir.valid()) return out;
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
  for (const std::string& name : names_in(dir)) {
    const bool ours = std::ranges::any_of(
        forms, [&](const TemporaryName& form) { return has_temporary_form(name, form); });
    if (!ours) continue;
    if (auto removal = remove_if_stale(dir, folder, name)) out.push_back(std::move(*removal));
  }
  return out;
}

std::string stale_removal_text(const StaleRemoval& removal) {
  if (removal.error.empty()) {
    return fmt::format("Removed {}, a staged copy that an interrupted write left.", removal.path);
  }
  return fmt::format("Could not remove {}, a staged copy that an interrupted write left: {}.",
                     removal.path, removal.error);
}

std::vector<std::string> stale_removal_texts(std::span<const StaleRemoval> removals) {
  std::vector<std::string> out;
  out.reserve(removals.size());
  for (const StaleRemoval& removal : removals) out.push_back(stale_removal_text(removal));
  return out;
}

}  // namespace hv::platform
