/*
 * Drains one pipe into a string in chunks of up to 64 KiB, reading one byte past the limit so that
 * a stream of exactly the limit is not taken for a longer one.
 */
#include "workbench/library/client_streams.hpp"

#include <algorithm>
#include <limits>
#include <span>

namespace hv::library {

std::string read_client_stream(std::optional<platform::UniqueFd> pipe,
                               std::shared_ptr<std::atomic<bool>> truncated, std::size_t limit) {
  if (!pipe || !pipe->valid()) return {};
  // For the largest size_t, limit + 1 would wrap to 0 and nothing would be read.
  const std::size_t keep = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  std::string bytes;
  char chunk[65536];
  while (bytes.size() < keep) {
    const std::size_t want = std::min(sizeof chunk, keep - bytes.size());
    const auto got = platform::read_some(*pipe, std::span<char>(chunk, want));
    if (!got || *got == 0) break;
    bytes.append(chunk, *got);
  }
  pipe->reset();
  if (bytes.size() > limit) {
    bytes.resize(limit);
    if (truncated) truncated->store(true);
  }
  return bytes;
}

}  // namespace hv::library
