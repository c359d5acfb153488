// Runs after every test of this binary: the service threads the tests started have all ended
// (with what their hashing held freed) before the process exits. A thread still ending when the
// leak checker runs at exit would show its hashing state as leaked.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/thread.hpp"

namespace hv::collaboration {
namespace {

class ServiceThreadsEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_TRUE(platform::wait_for_detached_threads(std::chrono::seconds(10)))
        << platform::running_detached_threads() << " threads still run 10 s after the tests";
  }
};

[[maybe_unused]] ::testing::Environment* const kServiceThreadsEnd =
    ::testing::AddGlobalTestEnvironment(new ServiceThreadsEnd);

}  // namespace
}  // namespace hv::collaboration
