// For the part file tests only: a scratch folder per test, whole-file reads and writes, folder
// listings, the stored seed files, one-place text edits and the part-file-tool test program.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sha256.hpp"
#include "platform/testing/scratch_files.hpp"
#include "platform/testing/staged_names.hpp"
#include "platform/testing/syscall_trace.hpp"

namespace hv::part_files::internal {

namespace fs = std::filesystem;

using platform::testing::command_output;
using platform::testing::read_file;
using platform::testing::shell_quoted;
using platform::testing::write_file;

// A fresh, empty folder for one test, removed afterwards.
struct ScratchFolder : platform::testing::ScratchFolder {
  ScratchFolder() : platform::testing::ScratchFolder("hv-part-files-") {}
};

using platform::testing::is_staged_name;

inline std::string digest_of(std::string_view bytes) { return platform::sha256_hex(bytes); }

// A part file of the fuzz seeds (tools/fuzz-seeds/part_file_fuzz), e.g. "v5.json".
inline std::string seed_file(std::string_view name) {
  return read_file(std::string(HV_SOURCE_DIR) + "/tools/fuzz-seeds/part_file_fuzz/" +
                   std::string(name));
}

// `text` with the first `from` replaced by `to`; a `from` that is not there fails the test and
// leaves the text as it is.
inline std::string replaced(const std::string& text, std::string_view from, std::string_view to) {
  std::string out = text;
  const std::size_t at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

inline std::string tool_path() { return HV_BIN_DIR "/part-file-tool"; }

// The command line that runs one request in part-file-tool. The leak checker cannot run under
// a tracer, so it is off for every run of the tool.
inline std::string tool_command(const std::vector<std::string>& args) {
  std::string line = "ASAN_OPTIONS=detect_leaks=0 " + shell_quoted(tool_path());
  for (const std::string& arg : args) line += " " + shell_quoted(arg);
  return line;
}

}  // namespace hv::part_files::internal
