#include "platform/desktop/ed25519.hpp"

#include <sodium.h>

#include "platform/check.hpp"

namespace hv::desktop {
namespace {

void ensure_sodium() {
  // Safe to call from any thread and any number of times; 1 means it had already run.
  HV_CHECK(sodium_init() >= 0, "libsodium initialises");
}

}  // namespace

bool ed25519_valid_public_key(const Ed25519PublicKey& key) {
  ensure_sodium();
  return crypto_core_ed25519_is_valid_point(key.data()) == 1;
}

bool ed25519_verify_strict(std::span<const std::uint8_t, 64> signature, std::string_view message,
                           const Ed25519PublicKey& key) {
  ensure_sodium();
  // libsodium's verifier refuses a non-canonical scalar, a small-order point half and a
  // non-canonical or small-order key before it recomputes the point.
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

}  // namespace hv::desktop
