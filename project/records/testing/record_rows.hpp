// The table form of the record tests (a text, and what reading it as a record gives) and the
// texts of the independent encoder in testdata/.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "project/records/testing/record_testing.hpp"

namespace hv::records::internal {

struct Row {
  std::string_view name;
  std::string input;
  std::string expected;  // the canonical text of what was read, or "refused: " and the text
};

template <class T>
void check_rows(std::span<const Row> rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(recompact<T>(row.input), row.expected);
  }
}

// `text` with the first `from` replaced by `to`; a test failure when `from` is not in it.
inline std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The compact and pretty texts that testdata/record_encoder.py writes for each sample, by name;
// empty when the script could not be run.
struct EncodedTexts {
  std::string compact;
  std::string pretty;
};
// The standard output of a shell command, or none when it could not run or did not exit 0.
inline std::optional<std::string> command_output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string all;
  char buffer[4096];
  for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    all.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return all;
}

inline std::map<std::string, EncodedTexts> reference_encodings() {
  std::map<std::string, EncodedTexts> out;
  const auto output = command_output("/usr/bin/python3 " HV_SOURCE_DIR
                                     "/project/records/testdata/record_encoder.py");
  if (!output) return out;
  const std::string& all = *output;
  // Blocks of "NAME FORM LENGTH\n", LENGTH bytes and a line feed.
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t eol = all.find('\n', at);
    if (eol == std::string::npos) return {};
    std::istringstream header(all.substr(at, eol - at));
    std::string name;
    std::string form;
    std::size_t length = 0;
    if (!(header >> name >> form >> length) || eol + 1 + length >= all.size()) return {};
    std::string text = all.substr(eol + 1, length);
    (form == "compact" ? out[name].compact : out[name].pretty) = std::move(text);
    at = eol + 1 + length + 1;
  }
  return out;
}

}  // namespace hv::records::internal
