// Wall ids of pattern copies.
//
// A copy of a patterned hole names each of its walls after the source wall, the pattern and the
// copy's position, unless the pattern's rename table says otherwise. Nothing here fails or checks
// the result; callers require it to be a valid id of at most 32 bytes.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hv::profiles {

// The position of one copy in a pattern. Kind 0 is a grid copy at cell (i, j), kind 1 a
// circular copy at the reduced fraction i/j of a turn, any other kind the mirror copy.
struct CopyIndex {
  std::uint16_t kind = 0;
  std::uint16_t i = 0;
  std::uint16_t j = 0;
  friend auto operator<=>(const CopyIndex&, const CopyIndex&) = default;
};

// A pattern's rename table: (copy, source wall id) to the wall id that copy gives that wall.
using PatternRenames = std::map<std::pair<CopyIndex, std::string>, std::string, std::less<>>;

// "{wall}.{pattern}.{i}.{j}" for a grid copy, "{wall}.{pattern}.r{i}-{j}" for a circular one,
// "{wall}.{pattern}.mirror" for any other kind.
[[nodiscard]] std::string derived_wall_id(std::string_view pattern_id, CopyIndex copy,
                                          std::string_view wall_id);

// The rename table's entry for (copy, wall id) when the pattern has a table holding one, else
// derived_wall_id.
[[nodiscard]] std::string pattern_copy_id(std::string_view pattern_id,
                                          const std::optional<PatternRenames>& renames,
                                          CopyIndex copy, std::string_view wall_id);

}  // namespace hv::profiles
