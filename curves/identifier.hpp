// The identifier rule and the coordinate range tests of the exact kernel.
//
// An identifier is 1 to 128 bytes, each an ASCII letter, digit, '-', '.' or '_'. Whole-nanometre
// coordinates lie within ±10^12, doubled-grid (half-nanometre) coordinates within ±2·10^12.
// Nothing here fails: callers turn a false (or true) answer into their own error.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace hv::curves {

inline constexpr std::size_t kMaxIdBytes = 128;
inline constexpr std::int64_t kNmLimit = 1000000000000;
inline constexpr std::int64_t kDoubledLimit = 2000000000000;

// True exactly when `text` satisfies the identifier rule. Allocation-free.
[[nodiscard]] bool is_valid_id(std::string_view text) noexcept;

// Visits `first`, then `second`; true at the first value whose magnitude exceeds 10^12.
[[nodiscard]] bool any_outside_nm_range(std::span<const std::int64_t> first,
                                        std::span<const std::int64_t> second = {}) noexcept;

// The same with the doubled-grid bound 2·10^12.
[[nodiscard]] bool any_outside_doubled_range(std::span<const std::int64_t> first,
                                             std::span<const std::int64_t> second = {}) noexcept;

}  // namespace hv::curves
