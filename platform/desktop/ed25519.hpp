// Ed25519 signature checks in their strict form.
//
// A signature verifies only when its scalar half is below the group order, its point half is a
// canonical encoding of a point that is not of small order, the public key is a canonical point
// of the prime-order subgroup that is not of small order, and the recomputed point equals the
// signature's point. Nothing here fails otherwise than by answering false.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace hv::desktop {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;

// True when the 32 bytes are a valid public key: canonical, on the curve, in the prime-order
// subgroup and not of small order.
[[nodiscard]] bool ed25519_valid_public_key(const Ed25519PublicKey& key);

// True when `signature` (64 bytes: point, then scalar) is a strict Ed25519 signature of
// `message` by `key`.
[[nodiscard]] bool ed25519_verify_strict(std::span<const std::uint8_t, 64> signature,
                                         std::string_view message, const Ed25519PublicKey& key);

}  // namespace hv::desktop
