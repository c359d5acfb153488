// Runs a reference script of testdata/ for a test: writes the request to a file of the test's
// own, feeds it to the script on standard input and gives back the lines it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"

namespace hv::profiles::internal {

// The script's output lines without their line feeds, or none when it could not be started or
// ended with a non-zero status. `request_name` names the request file in a scratch folder of
// the call's own.
inline std::optional<std::vector<std::string>> run_reference_script(const std::string& script,
                                                                    const std::string& request_name,
                                                                    const std::string& request) {
  // A folder of its own: runs in other build trees share the temporary folder.
  const platform::testing::ScratchFolder scratch("reference-");
  const std::string input = scratch.at(request_name);
  {
    std::ofstream file(input, std::ios::binary);
    file << request;
  }
  const std::string command = "/usr/bin/python3 '" + script + "' < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::vector<std::string> lines;
  std::string text;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
    text += chunk;
    if (!text.empty() && text.back() == '\n') {
      text.pop_back();
      lines.push_back(text);
      text.clear();
    }
  }
  if (!text.empty()) lines.push_back(text);
  const int status = pclose(pipe);
  std::remove(input.c_str());
  if (status != 0) return std::nullopt;
  return lines;
}

// The lines testdata/input_digest.py prints for the requests (one JSON request a line); a script
// that cannot run fails the calling test and gives no lines.
inline std::vector<std::string> input_digest_reference(const std::string& requests,
                                                       const std::string& request_name) {
  auto lines = run_reference_script(HV_SOURCE_DIR "/compute/jobs/testdata/input_digest.py",
                                    request_name, requests);
  EXPECT_TRUE(lines.has_value());
  return lines.value_or(std::vector<std::string>{});
}

}  // namespace hv::profiles::internal
