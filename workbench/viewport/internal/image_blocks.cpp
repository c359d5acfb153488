/*
 * Keeps returned 64-byte-aligned image blocks for reuse, so that a request for the same size can
 * skip the allocator. One mutex guards the shared list and its byte total, and memory is allocated
 * and freed outside it. A block must come back with the size it was taken with, since later
 * requests are matched by that number.
 */
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "workbench/viewport/raster.hpp"

namespace hv::viewport::internal {

namespace {

constexpr std::size_t kMaxBlocks = 8;
constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
constexpr std::align_val_t kAlign{64};

struct Block {
  void* memory;
  std::size_t bytes;
};

struct BlockCache {
  std::mutex mutex;
  std::vector<Block> blocks;  // oldest first
  std::size_t bytes = 0;

  ~BlockCache() {
    for (const Block& b : blocks) ::operator delete(b.memory, kAlign);
  }
};

BlockCache& cache() {
  static BlockCache blocks;
  return blocks;
}

}  // namespace

void* take_image_block(std::size_t bytes) {
  BlockCache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    // The newest block of exactly this size: images of one viewport keep their size.
    for (auto it = c.blocks.rbegin(); it != c.blocks.rend(); ++it) {
      if (it->bytes == bytes) {
        void* memory = it->memory;
        c.bytes -= bytes;
        // A reverse iterator's base is one element further on, hence the step before converting.
        c.blocks.erase(std::next(it).base());
        return memory;
      }
    }
  }
  return ::operator new(bytes, kAlign);
}

void give_image_block(void* block, std::size_t bytes) noexcept {
  BlockCache& c = cache();
  std::vector<Block> dropped;
  {
    std::lock_guard lock(c.mutex);
    if (bytes > kMaxBytes) {
      dropped.push_back({block, bytes});
    } else {
      c.blocks.push_back({block, bytes});
      c.bytes += bytes;
      // The newest block alone fits both limits, so the loop stops before dropping it.
      while (c.blocks.size() > kMaxBlocks || c.bytes > kMaxBytes) {
        dropped.push_back(c.blocks.front());
        c.bytes -= c.blocks.front().bytes;
        c.blocks.erase(c.blocks.begin());
      }
    }
  }
  for (const Block& b : dropped) ::operator delete(b.memory, kAlign);
}

}  // namespace hv::viewport::internal
