// Path texts and the folder operations of start-up.
//
// A path is a byte text in the system's form. The checks on path texts touch no file; the
// folder operations report a failure as the system's error words (errno_words.hpp).
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.hpp"

namespace hv::platform {

// True when the path is absolute: it begins with "/".
[[nodiscard]] bool is_absolute_path(std::string_view path) noexcept;

// A path whose every character is safe anywhere: not empty, begins with '/', and every component
// between single slashes is non-empty, neither "." nor "..", and made of ASCII letters, digits,
// '-', '.' and '_'. Such a path can stand in an argument, a remote command or a URL unquoted.
[[nodiscard]] bool is_plain_absolute_path(std::string_view path) noexcept;

// True when two paths name the same file by their components: both absolute or both
// relative, and the same names in the same order, so repeated and final separators do not
// count ("/k//id" and "/k/id/" equal "/k/id").
[[nodiscard]] bool same_path_components(std::string_view a, std::string_view b);

// The path with its last component replaced by `file_name` ("/opt/hv/bin/x" and "y" give
// "/opt/hv/bin/y"); a path without a separator gives `file_name` alone.
[[nodiscard]] std::string sibling_path(std::string_view path, std::string_view file_name);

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

// The path of the running executable. Error: the system's error words.
[[nodiscard]] std::expected<std::string, std::string> own_executable_path();

// Creates the folder and every missing parent; an existing folder is success. Error: the
// system's error words of the first step that failed ("not a directory" when a component
// names a file).
[[nodiscard]] std::expected<void, std::string> create_folders(const std::string& path);
// The same, failing with the first failed step's FileError.
[[nodiscard]] std::expected<void, FileError> make_folders(const std::string& path);

// The folder that holds per-user program data: LOCALAPPDATA when set, else XDG_DATA_HOME, else
// HOME + "/.local/share"; absent when none of them is set.
[[nodiscard]] std::optional<std::string> data_root();

// Reads one environment variable; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The same folder from the variables `env` gives.
[[nodiscard]] std::optional<std::string> data_root(const EnvironmentLookup& env);

// True when the path names an existing folder, symbolic links followed.
[[nodiscard]] bool is_existing_folder(const std::string& path);

// True when a program may be started from the path: it is absolute and names either a regular
// file that is executable (links followed) or nothing at all, so that starting a missing
// program fails later with its not-found error.
[[nodiscard]] bool is_acceptable_program_path(const std::string& path);

}  // namespace hv::platform
