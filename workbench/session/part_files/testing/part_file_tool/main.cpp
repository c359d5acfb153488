// part-file-tool: runs one request of the part file thread in this process, for tests that
// trace, delay or kill it at chosen system calls.
//
//   part-file-tool open PATH
//   part-file-tool create PATH BYTES_FILE
//   part-file-tool save PATH BYTES_FILE EXPECTED_SHA256
//
// Prints "Opened", "Written" ("Written. " and the warning of a save whose folder flush
// failed) or the refusal's text on one line, then one line per stale staged file the request
// removed or could not remove, and exits 0; a usage error exits 2. Right before the request it examines the request marker of
// platform/testing/request_marker.hpp, so that a trace shows where the request's calls start.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file.hpp"
#include "platform/testing/request_marker.hpp"
#include "workbench/session/part_files/part_files.hpp"

namespace {

int usage() {
  std::fputs(
      "usage: part-file-tool open PATH | create PATH BYTES_FILE | save PATH BYTES_FILE "
      "SHA256\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hv;
  if (argc < 3) return usage();
  const std::string_view verb = argv[1];
  const std::string path = argv[2];
  const auto bytes = [&]() -> std::string {
    auto read = platform::read_regular_file(argv[3], 1 << 24);
    return read ? *read : std::string();
  };
  part_files::FileRequest request;
  if (verb == "open" && argc == 3) {
    request = part_files::OpenRequest{path};
  } else if (verb == "create" && argc == 4) {
    request = part_files::CreateNewRequest{path, bytes()};
  } else if (verb == "save" && argc == 5) {
    request = part_files::SaveRequest{path, bytes(), argv[4]};
  } else {
    return usage();
  }
  platform::testing::mark_request_start();
  const part_files::FileResult result = part_files::handle_file_request(request);
  std::string line;
  if (!result) {
    line = part_files::file_op_error_text(result.error());
  } else {
    line = std::holds_alternative<part_files::OpenedReply>(*result) ? "Opened" : "Written";
    const auto* written = std::get_if<part_files::WrittenReply>(&*result);
    if (written != nullptr && !written->warning.empty()) line += ". " + written->warning;
  }
  line += '\n';
  const auto* reply = result ? std::get_if<part_files::WrittenReply>(&*result) : nullptr;
  for (const std::string& removal : reply != nullptr ? reply->cleanup
                                    : result         ? std::vector<std::string>{}
                                                     : result.error().cleanup) {
    line += removal + '\n';
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}
