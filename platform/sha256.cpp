// Nettle's SHA-256: a plain hash with no configuration, provider loading or network code, so the
// statically linked worker takes nothing of the dynamic loader with it, and a one-shot worker
// process pays no start-up cost for it.
#include "platform/sha256.hpp"

#include <nettle/sha2.h>

#include "platform/check.hpp"
#include "platform/hex.hpp"

namespace hv::platform {

struct Sha256::State {
  sha256_ctx ctx;
  bool finished = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  sha256_init(&state_->ctx);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  HV_CHECK(state_ && !state_->finished, "sha256 stream is open");
  if (!bytes.empty()) sha256_update(&state_->ctx, bytes.size(), bytes.data());
}

void Sha256::update(std::string_view text) {
  update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Sha256::update_u8(std::uint8_t v) { update(std::span(&v, 1)); }

void Sha256::update_u32_le(std::uint32_t v) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  update(b);
}

void Sha256::update_u64_le(std::uint64_t v) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  update(b);
}

void Sha256::update_i64_le(std::int64_t v) { update_u64_le(static_cast<std::uint64_t>(v)); }

Digest Sha256::finish() {
  HV_CHECK(state_ && !state_->finished, "sha256 stream is open");
  Digest out{};
  sha256_digest(&state_->ctx, out.size(), out.data());
  state_->finished = true;
  return out;
}

Digest sha256(std::span<const std::uint8_t> bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), bytes.data());
  Digest out{};
  sha256_digest(&ctx, out.size(), out.data());
  return out;
}

Digest sha256(std::string_view text) {
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string sha256_hex(std::string_view text) { return lower_hex(sha256(text)); }

// The hash keeps nothing per thread; callers keep calling this so that a hashing library that
// does can take its place without touching them.
void release_thread_hash_state() {}

}  // namespace hv::platform
