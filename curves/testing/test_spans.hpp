// Span builders for the boundary tests: resolved spans from a wall name, a start in half
// nanometres and the support's texts, taken exactly as given.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "curves/resolved.hpp"

namespace hv::curves::internal {

// A span starting at (x, y) half nanometres along a line.
[[nodiscard]] inline ResolvedSpan line(std::string wall, std::int64_t x, std::int64_t y) {
  return ResolvedSpan{std::move(wall), {x, y}, Support{Support::Line{}}};
}

// A span starting at (x, y) half nanometres along the arc about (nx, ny) / den, in the given
// sense.
[[nodiscard]] inline ResolvedSpan arc(std::string wall, std::int64_t x, std::int64_t y,
                                      std::string nx, std::string ny, std::string den,
                                      bool clockwise) {
  return ResolvedSpan{
      std::move(wall),
      {x, y},
      Support{Support::Arc{{std::move(nx), std::move(ny)}, std::move(den), clockwise}}};
}

}  // namespace hv::curves::internal
