// For the part file tests only: a scratch folder per test, whole-file reads and writes, folder
// listings, the stored seed files, one-place text edits and the tables of edits a reader
// refuses, and the part-file-tool test program.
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
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/part_files/part_file_v23.hpp"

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

// The list in `text` that starts at `first`, up to and with its closing "\n  ]".
inline std::string list_from(const std::string& text, std::string_view first) {
  const std::size_t from = text.find(first);
  const std::size_t to = from == std::string::npos ? from : text.find("\n  ]", from);
  EXPECT_NE(to, std::string::npos) << first;
  if (to == std::string::npos) return {};
  return text.substr(from, to + 4 - from);
}

// One edit of a stored file, the first `from` replaced by `to`, and the sentence the edited file
// must be refused with.
struct Refusal {
  const char* name;
  std::string from;
  std::string to;
  std::string expected;
};

// Each edit of `text` opened as a part file: refused with the row's sentence.
inline void expect_refused(const std::string& text, const std::vector<Refusal>& rows) {
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = parse_part_file(replaced(text, row.from, row.to));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(part_file_error_text(file.error()), row.expected);
  }
}

// The stored file `golden` opened as a part file: of the version, holding the file's part, with
// the summary; that part saved again as the same bytes.
inline void expect_opens_and_saves_again(const std::string& golden, std::size_t version,
                                         const PartFileV23& file, std::string_view summary) {
  const auto parsed = parse_part_file(golden);
  ASSERT_TRUE(parsed.has_value()) << part_file_error_text(parsed.error());
  EXPECT_EQ(parsed->index() + 1, version);
  EXPECT_EQ(part_file_id(*parsed), file.id);
  EXPECT_EQ(part_file_revision(*parsed), file.revision);
  EXPECT_EQ(part_from_file(*parsed), file.content);
  EXPECT_EQ(part_file_summary(*parsed), summary);
  const auto saved = part_file_for_save(file.id, file.revision, file.content);
  ASSERT_TRUE(saved.has_value()) << save_refusal_text(saved.error());
  EXPECT_EQ(write_part_file(*saved), golden);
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
