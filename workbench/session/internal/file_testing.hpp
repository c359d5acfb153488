// For the part file tests only: a scratch folder per test, whole-file reads and writes, folder
// listings and the part-file-tool test program.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "platform/sha256.hpp"
#include "platform/testing/syscall_trace.hpp"

namespace hv::session::internal {

namespace fs = std::filesystem;

// A fresh, empty folder for one test, removed afterwards.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    auto made = platform::make_temporary_folder(::testing::TempDir(), "hv-part-files-");
    if (made) path = *made;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // A test may leave a file its owner cannot write; root or not, the tree goes.
    fs::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] std::string at(std::string_view name) const {
    return platform::join_path(path, name);
  }
  // The names in the folder, sorted, "." and ".." left out.
  [[nodiscard]] std::vector<std::string> names() const {
    auto listed = platform::list_folder(path);
    return listed ? *listed : std::vector<std::string>{"<unlistable>"};
  }
};

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file, or "<unreadable>".
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<unreadable>";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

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

inline std::string digest_of(std::string_view bytes) { return platform::sha256_hex(bytes); }

using platform::testing::command_output;
using platform::testing::shell_quoted;

inline std::string tool_path() { return HV_BIN_DIR "/part-file-tool"; }

// The command line that runs one request in part-file-tool. The leak checker cannot run under
// a tracer, so it is off for every run of the tool.
inline std::string tool_command(const std::vector<std::string>& args) {
  std::string line = "ASAN_OPTIONS=detect_leaks=0 " + shell_quoted(tool_path());
  for (const std::string& arg : args) line += " " + shell_quoted(arg);
  return line;
}

}  // namespace hv::session::internal
