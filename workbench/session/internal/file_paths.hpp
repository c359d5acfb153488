// How the part file code splits a path: the folder that holds the named entry and the entry's
// name. Lexical only; nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hv::session::internal {

// The name after the last "/"; none for a path that ends in "/" or has no "/".
[[nodiscard]] inline std::optional<std::string> file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == path.size()) return std::nullopt;
  return std::string(path.substr(slash + 1));
}

// The folder that holds the last name: "/" for "/a", "/t" for "/t/a"; none when the path names
// no entry inside a folder ("/", "/t/", a path without "/").
[[nodiscard]] inline std::optional<std::string> parent_folder_of(std::string_view path) {
  if (!file_name_of(path)) return std::nullopt;
  const std::size_t slash = path.rfind('/');
  if (slash == 0) return std::string("/");
  return std::string(path.substr(0, slash));
}

}  // namespace hv::session::internal
