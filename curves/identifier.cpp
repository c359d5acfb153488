/*
 * Decides whether a text is a usable identifier and whether coordinates stay within the two grid
 * limits. Both range tests share one loop and differ only in the bound, which is itself allowed.
 */
#include "curves/identifier.hpp"

namespace hv::curves {
namespace {

// Plain ASCII comparisons keep the answer independent of the locale.
constexpr bool id_byte(unsigned char b) noexcept {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
         b == '.' || b == '_';
}

bool any_outside(std::span<const std::int64_t> first, std::span<const std::int64_t> second,
                 std::int64_t limit) noexcept {
  for (std::int64_t v : first) {
    // Both ends are compared instead of the absolute value, since negating the smallest 64-bit
    // integer overflows.
    if (v < -limit || v > limit) return true;
  }
  for (std::int64_t v : second) {
    if (v < -limit || v > limit) return true;
  }
  return false;
}

}  // namespace

bool is_valid_id(std::string_view text) noexcept {
  if (text.empty() || text.size() > kMaxIdBytes) return false;
  for (char c : text) {
    if (!id_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool any_outside_nm_range(std::span<const std::int64_t> first,
                          std::span<const std::int64_t> second) noexcept {
  return any_outside(first, second, kNmLimit);
}

bool any_outside_doubled_range(std::span<const std::int64_t> first,
                               std::span<const std::int64_t> second) noexcept {
  return any_outside(first, second, kDoubledLimit);
}

}  // namespace hv::curves
