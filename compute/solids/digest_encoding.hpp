// The binary canonical encoding that input digests stream into a running SHA-256, for the records
// several operations share: profiles, stock outlines, fillets and built sections.
//
// Texts go in as their bytes (prefixes and schemas) or as a 64-bit length and the bytes
// (identifiers); numbers as 64-bit little-endian unless a 32-bit width is named; floats as their
// IEEE bit patterns; tags and flags as one byte; lists as a 64-bit count and the elements in
// stored order. Nothing here fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/stock.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

// The chord tolerance that several encodings carry, a constant of the encoding.
inline constexpr std::uint64_t kDigestChordNm = 5000;

// The profile encoding: "hv1/profile/", the schema, the chord, the depth, the number of holes,
// then the outer boundary and the holes in their order.
void hash_profile(const profiles::Profile& profile,
                  platform::Sha256& hasher);  // "xy-profile-nm-v1"
void hash_profile_v2(const profiles::ProfileV2& profile, std::string_view schema,
                     platform::Sha256& hasher);
// The same encoding over a stock: its thickness as the depth, its outer boundary and the
// boundaries of its cuts in order (the cut limits are not part of it).
void hash_stock_profile(const Stock& stock, std::string_view schema, platform::Sha256& hasher);
// The fillet count, then per fillet in stored order: wall id, both corner walls, role, sense and
// radius.
void hash_fillets(std::span<const CornerFillet> fillets, platform::Sha256& hasher);

// The digest of a built section under the caller's schema ("xy-profile-many-nm-v1",
// "xy-profile-round-nm-v1", "xy-stock-nm-v1"): "hv1/section/", the schema and the vertex count,
// then for each index below the length of all three lists the vertex, its edge (two 16-bit
// indices) and its wall id. The cap triangles are not part of it.
[[nodiscard]] std::string section_sha256(const profiles::ProfileSection& section,
                                         std::string_view schema);

}  // namespace hv::solids
