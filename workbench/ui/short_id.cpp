/*
 * Cuts an id to its first 12 bytes, or keeps it whole where that would split a UTF-8 character.
 */
#include "workbench/ui/short_id.hpp"

#include <cstddef>

namespace hv::ui {

std::string short_id(std::string_view id) {
  constexpr std::size_t kShort = 12;
  const bool continues = id.size() > kShort && (static_cast<unsigned char>(id[kShort]) & 0xC0) == 0x80;
  if (id.size() <= kShort || continues) return std::string(id);
  return std::string(id.substr(0, kShort));
}

}  // namespace hv::ui
