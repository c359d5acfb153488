// The low-level SHA-256 interface is used on purpose: the EVP interface loads providers and
// configuration on first use, which costs milliseconds in a one-shot worker process.
#define OPENSSL_API_COMPAT 10101
#include "platform/sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "platform/check.hpp"
#include "platform/hex.hpp"

namespace hv::platform {

struct Sha256::State {
  SHA256_CTX ctx;
  bool finished = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  HV_CHECK(SHA256_Init(&state_->ctx) == 1, "sha256 init");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  HV_CHECK(state_ && !state_->finished, "sha256 stream is open");
  if (!bytes.empty()) SHA256_Update(&state_->ctx, bytes.data(), bytes.size());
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
  SHA256_Final(out.data(), &state_->ctx);
  state_->finished = true;
  return out;
}

Digest sha256(std::span<const std::uint8_t> bytes) {
  Digest out{};
  SHA256(bytes.data(), bytes.size(), out.data());
  return out;
}

Digest sha256(std::string_view text) {
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string sha256_hex(std::string_view text) { return lower_hex(sha256(text)); }

void release_thread_hash_state() { OPENSSL_thread_stop(); }

}  // namespace hv::platform
