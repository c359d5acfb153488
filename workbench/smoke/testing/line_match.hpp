// Tests only: a whole-text match of report lines whose numbers and IDs vary from run to run.
#pragma once

#include <cstddef>
#include <string_view>

namespace hv::smoke::testing {

// '#' stands for a run of digits, '*' for a run of characters other than a space; every other
// character stands for itself.
inline bool line_matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  const char p = pattern.front();
  if (p != '#' && p != '*') {
    return !text.empty() && text.front() == p && line_matches(pattern.substr(1), text.substr(1));
  }
  const auto fits = [p](char c) { return p == '#' ? (c >= '0' && c <= '9') : c != ' '; };
  for (std::size_t n = 1; n <= text.size() && fits(text[n - 1]); ++n) {
    if (line_matches(pattern.substr(1), text.substr(n))) return true;
  }
  return false;
}

}  // namespace hv::smoke::testing
