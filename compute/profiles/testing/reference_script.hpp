// Runs a reference script of testdata/ over an input text and gives its output lines: the
// independent encoders the digest tests compare against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/scratch_files.hpp"

namespace hv::profiles::internal {

// `script` is a path; the input goes through a file named after `name` in a scratch folder.
inline std::vector<std::string> run_reference_script(std::string_view script,
                                                     const std::string& input_text,
                                                     std::string_view name) {
  // A folder of its own: tests that run at the same time may use one name.
  const platform::testing::ScratchFolder scratch("reference-");
  const std::string input = scratch.at(std::string(name) + "_input.txt");
  {
    std::ofstream file(input);
    file << input_text;
  }
  const std::string command = "/usr/bin/python3 " + std::string(script) + " < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  if (pipe == nullptr) return lines;
  char line[128];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  EXPECT_EQ(pclose(pipe), 0);
  std::remove(input.c_str());
  return lines;
}

}  // namespace hv::profiles::internal
