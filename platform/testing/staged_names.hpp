// For tests only: the form of the staged files' names (platform/staged_publish.hpp).
#pragma once

#include <string_view>

namespace hv::platform::testing {

// ".hv-staged-" + six ASCII letters or digits + ".part".
inline bool is_staged_name(std::string_view name) {
  constexpr std::string_view prefix = ".hv-staged-";
  constexpr std::string_view suffix = ".part";
  if (name.size() != prefix.size() + 6 + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  for (char c : name.substr(prefix.size(), 6)) {
    const bool letter_or_digit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

}  // namespace hv::platform::testing
