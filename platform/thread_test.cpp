#include "platform/thread.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

namespace hv::platform {
namespace {

std::string name_seen_by_a_thread(std::string_view name) {
  std::promise<std::string> seen;
  auto future = seen.get_future();
  // The body owns what it was given (a move-only promise) and runs without being joined.
  auto started = start_detached_thread(name, [promise = std::move(seen)]() mutable {
    char buffer[64] = {};
    (void)::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
    promise.set_value(buffer);
  });
  if (!started) return "not started: " + started.error();
  return future.get();
}

TEST(Thread, TheSystemShowsTheFirstFifteenBytesOfTheName) {
  EXPECT_EQ(name_seen_by_a_thread("part-files"), "part-files");
  EXPECT_EQ(name_seen_by_a_thread("halvermoss-account"), "halvermoss-acco");
}

}  // namespace
}  // namespace hv::platform
