// For tests only: a scratch folder per test, whole-file reads and writes, and the standard output
// of a shell command. Shared by the tests of every folder that works on real files.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/file.hpp"

namespace hv::platform::testing {

// A fresh, empty folder in the test's temporary folder, named `prefix` and six random
// characters, removed with everything in it afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) {
    auto made = make_temporary_folder(::testing::TempDir(), prefix);
    if (made) path = *made;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // A test may leave a file its owner cannot write; root or not, the tree goes.
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] std::string at(std::string_view name) const { return join_path(path, name); }
  // The names in the folder (or in `folder` inside it), sorted, "." and ".." left out.
  [[nodiscard]] std::vector<std::string> names(std::string_view folder = {}) const {
    auto listed = list_folder(folder.empty() ? path : at(folder));
    return listed ? *listed : std::vector<std::string>{"<unlistable>"};
  }

  std::string path;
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

// Single-quoted for the shell (no quote occurs in the tests' paths).
inline std::string shell_quoted(std::string_view text) { return fmt::format("'{}'", text); }

// The standard output of a shell command, or none when it could not run or did not exit 0.
inline std::optional<std::string> command_output(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string all;
  char buffer[4096];
  for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    all.append(buffer, n);
  }
  if (::pclose(pipe) != 0) return std::nullopt;
  return all;
}

// The exit code and the standard output of a shell command line; the code is -1 when it could not
// run or did not exit.
struct CommandRun {
  int code = -1;
  std::string out;
};

inline CommandRun run_command(const std::string& command) {
  CommandRun ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    ran.out.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

}  // namespace hv::platform::testing
