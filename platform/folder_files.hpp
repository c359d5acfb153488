// What a locked transaction on a folder of files needs beyond platform/file.hpp: opens that
// follow links without blocking, files created new, hard links and removals. Every descriptor is close-on-exec.
//
// Errors are `FileError` values: a system error with its errno, or `FileErrorKind::not_regular`
// when `open_following` meets a folder, FIFO, device or socket.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "platform/file.hpp"

namespace hv::platform {

// Creates `path` new and empty (O_CREAT | O_EXCL | O_NOFOLLOW, `mode` less the umask), open for
// reading and writing; an existing name (a link too) fails with EEXIST.
[[nodiscard]] std::expected<UniqueFd, FileError> create_new_file(const std::string& path,
                                                                 std::uint32_t mode = 0644);

// Creates `path` new (O_CREAT | O_EXCL | O_WRONLY) for a staged write.
[[nodiscard]] std::expected<UniqueFd, FileError> create_staging_file(const std::string& path);

// Opens `path` for reading, following links, without blocking on a FIFO or device; anything but
// a regular file is `FileErrorKind::not_regular`. The descriptor is then made blocking again.
[[nodiscard]] std::expected<UniqueFd, FileError> open_following(const std::string& path);

// Opens `path` for reading and writing, to take a flock on it: no link followed, never blocking
// on a FIFO, created (mode 0644 less the umask) when missing with `create`, never truncated.
// The caller checks what it opened.
[[nodiscard]] std::expected<UniqueFd, FileError> open_for_lock(const std::string& path,
                                                               bool create);

// link(2): a second name `to` for the file `from`; an existing `to` fails with EEXIST.
[[nodiscard]] std::expected<void, FileError> hard_link(const std::string& from,
                                                       const std::string& to);

// unlink(2) of a file's name.
[[nodiscard]] std::expected<void, FileError> remove_file(const std::string& path);

}  // namespace hv::platform
