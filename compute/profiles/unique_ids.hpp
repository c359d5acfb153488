// The uniqueness check of the ids of a list of records, such as the cuts of a stock.
//
// Fails with UniqueIdError, which the stock code passes on as its refusal number 15.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <set>
#include <string_view>

#include "curves/identifier.hpp"

namespace hv::profiles {

// A record whose id is longer than 32 bytes, not a valid identifier, or equal to an earlier
// record's id, at `position` (from 0).
struct UniqueIdError {
  static constexpr std::uint8_t kStockRefusal = 15;
  std::size_t position = 0;
  friend bool operator==(const UniqueIdError&, const UniqueIdError&) = default;
};

// Walks the records in order and refuses the first whose `id` fails; an empty list succeeds.
template <typename Records>
[[nodiscard]] std::expected<void, UniqueIdError> validate_unique_ids(const Records& records) {
  std::set<std::string_view> seen;
  std::size_t position = 0;
  for (const auto& record : records) {
    const std::string_view id = record.id;
    if (id.size() > 32 || !curves::is_valid_id(id) || !seen.insert(id).second) {
      return std::unexpected(UniqueIdError{.position = position});
    }
    ++position;
  }
  return {};
}

}  // namespace hv::profiles
