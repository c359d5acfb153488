// The reader threads of the parts client: each reads one of the child's pipes to its end within
// a byte limit. Nothing here fails: a read error ends a stream's reading with the bytes read so
// far.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.hpp"

namespace hv::library {

// The byte limits of the parts client's standard output and standard error.
inline constexpr std::size_t kClientOutputLimit = 8'388'608;
inline constexpr std::size_t kClientErrorLimit = 65'536;

// The body of a reader thread of the parts client: reads the pipe to its end but keeps no more
// than limit + 1 bytes (it stops reading there), closes the pipe, and when more than `limit`
// bytes came cuts them to `limit` and sets `truncated`. No pipe gives nothing.
[[nodiscard]] std::string read_client_stream(std::optional<platform::UniqueFd> pipe,
                                             std::shared_ptr<std::atomic<bool>> truncated,
                                             std::size_t limit);

}  // namespace hv::library
