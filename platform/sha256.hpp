// SHA-256 digests.
//
// `Sha256` is a streaming hasher: open it, append bytes in any number of pieces, finish it once.
// `sha256` and `sha256_hex` hash one byte string. `release_thread_hash_state` frees what the
// hashing library keeps for the calling thread (today's keeps nothing). None of these fail.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace hv::platform {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  void update_u8(std::uint8_t v);
  // Little-endian fixed-width integers, the byte order of every digest stream.
  void update_u32_le(std::uint32_t v);
  void update_u64_le(std::uint64_t v);
  void update_i64_le(std::int64_t v);

  // Ends the stream and returns its digest; the hasher must not be used afterwards.
  [[nodiscard]] Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

[[nodiscard]] Digest sha256(std::span<const std::uint8_t> bytes);
[[nodiscard]] Digest sha256(std::string_view text);
// The 64 lower-case hexadecimal digits of the digest of `text`.
[[nodiscard]] std::string sha256_hex(std::string_view text);

// Frees what the hashing library keeps for the calling thread (it would free it when the thread
// ends). A detached thread that tells others it has ended calls this first, so a process that
// exits right after that holds nothing of the thread's.
void release_thread_hash_state();

}  // namespace hv::platform
