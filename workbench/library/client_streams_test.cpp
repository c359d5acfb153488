/*
 * Feeds the stream reader from a child process that writes a known number of zero bytes, then
 * checks how many bytes are kept and whether the cut is reported. The reading happens on the
 * test's own thread.
 */
#include "workbench/library/client_streams.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace hv::library {
namespace {

// The standard output of `head -c N /dev/zero`, read by the reader thread's body.
struct StreamRun {
  std::string bytes;
  bool truncated = false;
};
StreamRun read_zeros(std::size_t count, std::size_t limit) {
  platform::ChildCommand command;
  command.program = "/usr/bin/head";
  command.arguments = {"-c", std::to_string(count), "/dev/zero"};
  command.output = platform::StreamMode::pipe;
  auto child = platform::Child::start(command);
  EXPECT_TRUE(child.has_value());
  // EXPECT_TRUE does not stop the function, so a child that did not start must be caught before it
  // is dereferenced.
  if (!child) return {};
  auto flag = std::make_shared<std::atomic<bool>>(false);
  StreamRun run;
  run.bytes = read_client_stream(std::move(child->output()), flag, limit);
  run.truncated = flag->load();
  (void)child->wait();
  return run;
}

TEST(ClientStreams, ReadClientStream) {
  struct Row {
    const char* name;
    std::size_t count;
    std::size_t limit;
    std::size_t kept;
    bool truncated;
  };
  // In the second row the reader takes in 65,537 bytes, sees that this is more than 65,536, cuts
  // the last byte and sets the flag.
  const Row rows[] = {
      {"exactly the limit", 65'536, 65'536, 65'536, false},
      {"one byte over", 65'537, 65'536, 65'536, true},
      {"nothing written", 0, 65'536, 0, false},
      {"9 MiB into the output reader", 9 * 1'048'576, kClientOutputLimit, kClientOutputLimit, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StreamRun run = read_zeros(row.count, row.limit);
    EXPECT_EQ(run.bytes.size(), row.kept);
    EXPECT_EQ(run.bytes, std::string(row.kept, '\0'));
    EXPECT_EQ(run.truncated, row.truncated);
  }
  // Without a pipe the reader returns before it touches the flag.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  EXPECT_EQ(read_client_stream(std::nullopt, flag, 10), "");
  EXPECT_FALSE(flag->load());
}

}  // namespace
}  // namespace hv::library
