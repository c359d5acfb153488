// Hidden staged files that a killed writer left, and the lock that tells them from the staged
// file of a writer still running. Every writer of such a file (`create_staged_file`,
// `replace_file_synced`, the project store) takes a shared flock(2) on it right after creating it
// (`lock_created_file`) and keeps it until the file has its final name or is gone. `remove_stale_files`, run by the next write into the folder, removes the files of the
// given forms whose lock it can take without waiting: no running writer owns them.
//
// A writer writes no byte before it holds the lock, so an unlocked file with bytes has no live
// writer and goes at once. An empty one may belong to a writer between its create and its lock:
// it goes only once its modification time is `kFreshSeconds` old. Should a cleanup still take
// such a file, `lock_created_file` tells its writer, which draws a new name.
//
// Nothing here fails a write: a removal that fails is a `StaleRemoval` with the system's words.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"

namespace hv::platform {

// An empty unlocked staged file younger than this (by its modification time) is left alone.
inline constexpr long kFreshSeconds = 5;

// The name of a hidden staged file: `prefix`, six ASCII letters or digits, `suffix`.
struct TemporaryName {
  std::string_view prefix;
  std::string_view suffix;
};

// True when `name` has exactly the form.
[[nodiscard]] bool has_temporary_form(std::string_view name, const TemporaryName& form);

// Takes the writer's shared lock on the file it has just created (waiting while a cleanup holds
// it); false when a cleanup removed the file before the lock was taken (its name is gone and the
// writer must create another). The lock lasts as long as the open file: a descriptor duplicated
// from `fd` (`duplicate_fd`) keeps it past a close of `fd`.
[[nodiscard]] std::expected<bool, FileError> lock_created_file(const UniqueFd& fd);

// fcntl(F_DUPFD_CLOEXEC): a second descriptor of the same open file, and so of its lock.
[[nodiscard]] std::expected<UniqueFd, FileError> duplicate_fd(const UniqueFd& fd);

// One stale file met: removed (`error` empty), or left because its removal failed.
struct StaleRemoval {
  std::string path;
  std::string error;  // the system's words when it could not be examined, locked or removed
  friend bool operator==(const StaleRemoval&, const StaleRemoval&) = default;
};

// Removes from `folder` every regular file whose name has one of `forms`, whose lock no one
// holds and that has bytes or is `kFreshSeconds` old. A link, folder or other non-regular entry is left alone, and so is a file that is
// locked, that vanishes or that is replaced while it is looked at; no link is followed below
// `folder`. A folder that cannot be read gives nothing. In the folder's name order.
[[nodiscard]] std::vector<StaleRemoval> remove_stale_files(const std::string& folder,
                                                           std::span<const TemporaryName> forms);

// "Removed {path}, a staged copy that an interrupted write left." or "Could not remove {path}, a
// staged copy that an interrupted write left: {error}."
[[nodiscard]] std::string stale_removal_text(const StaleRemoval& removal);

// The texts of `removals`, in their order.
[[nodiscard]] std::vector<std::string> stale_removal_texts(std::span<const StaleRemoval> removals);

}  // namespace hv::platform
