/*
 * Words the unchanged-file text and overwrites the state's one notice in place.
 */
#include "workbench/shell/file_notice.hpp"

#include <fmt/format.h>

#include <utility>

namespace hv::shell {

std::string unchanged_path_text(const std::optional<std::string>& path, std::string text) {
  if (path) return fmt::format(" {} is unchanged.", *path);
  return text;
}

void set_file_notice(FileNoticeState& state, std::uint8_t kind, std::string text) {
  // Raised before it is copied, so the first notice gets number 1.
  ++state.counter;
  state.notice.text = std::move(text);
  state.notice.number = state.counter;
  state.notice.kind = kind;
  state.notice.flag = 0;
}

}  // namespace hv::shell
