#include "client/worker_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "client/testing/route_testing.hpp"

namespace hv::client {
namespace {

namespace fs = std::filesystem;
using testing::extrude;
using testing::FaultWorker;
using testing::file_text;
using testing::job_for;

// The ids of this process's threads that the system names `name`.
std::set<std::string> threads_named(const std::string& name) {
  std::set<std::string> ids;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::string comm = file_text(task.path() / "comm");
    if (comm.ends_with('\n')) comm.pop_back();
    if (comm == name) ids.insert(task.path().filename().string());
  }
  return ids;
}

const jobs::Target kTarget{"local", "exact-cpu", jobs::Backend::cpu};

TEST(WorkerClient, ADestroyedClientNeverRunsTheWaitingRequestAndItsThreadEnds) {
  // Each job run logs its revision and sleeps a second.
  FaultWorker logging("");
  const fs::path log = logging.folder / "revisions";
  std::ofstream(logging.program, std::ios::trunc)
      << "#!/bin/sh\n" << FaultWorker::logs_revision(log) << "/usr/bin/sleep 1\n";
  // The system keeps the first 15 bytes of a thread's name.
  const std::string os_name = std::string(kLocalJobThreadName).substr(0, 15);
  const auto before = threads_named(os_name);
  std::optional<WorkerClient> client;
  {
    auto started = start_local_worker_client(logging.program, "local", std::chrono::seconds(30));
    ASSERT_TRUE(started.has_value());
    client.emplace(std::move(*started));
  }
  // The thread names itself once it runs.
  std::string thread;
  for (int i = 0; i < 5000 && thread.empty(); ++i) {
    for (const auto& id : threads_named(os_name)) {
      if (!before.contains(id)) thread = id;
    }
    if (thread.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(thread.empty());

  ASSERT_TRUE(start_request(*client, job_for(kTarget, 5, extrude()), std::nullopt).has_value());
  for (int i = 0; i < 5000 && !file_text(log).ends_with('\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(file_text(log), "5\n");
  // 6 waits in the slot while 5 is being stopped; the client goes before the thread takes it.
  ASSERT_TRUE(start_request(*client, job_for(kTarget, 6, extrude()), std::nullopt).has_value());
  client.reset();

  const fs::path task = fs::path("/proc/self/task") / thread;
  for (int i = 0; i < 10'000 && fs::exists(task); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(fs::exists(task));
  EXPECT_EQ(file_text(log), "5\n");
}

TEST(WorkerClient, CancelProbeDropsOnlyAProbe) {
  FaultWorker slow("/usr/bin/sleep 5");
  auto client = start_local_worker_client(slow.program, "local", std::chrono::seconds(30));
  ASSERT_TRUE(client.has_value());
  EXPECT_FALSE(cancel_probe(*client));

  ASSERT_TRUE(start_request(*client, std::nullopt, std::nullopt).has_value());
  const auto cancel = client->in_flight()->cancel;
  EXPECT_TRUE(cancel_probe(*client));
  EXPECT_TRUE(cancel->load());
  EXPECT_FALSE(client->in_flight().has_value());
  EXPECT_FALSE(cancel_probe(*client));

  ASSERT_TRUE(start_request(*client, job_for(kTarget, 1, extrude()), std::nullopt).has_value());
  EXPECT_FALSE(cancel_probe(*client));
  ASSERT_TRUE(client->in_flight().has_value());
  EXPECT_FALSE(client->in_flight()->cancel->load());
  EXPECT_EQ(client->in_flight()->stamp, job_for(kTarget, 1, extrude()).stamp);
}

TEST(WorkerClient, AnAnswerWakesTheSubmitterOnceItIsHandedBack) {
  FaultWorker quiet("");
  auto client = start_local_worker_client(quiet.program, "local", std::chrono::seconds(30));
  ASSERT_TRUE(client.has_value());
  // Shared, since the job thread may run the wake at its reply channel's end after the test.
  auto wakes = std::make_shared<std::atomic<int>>(0);
  client->set_wake([wakes] { ++*wakes; });
  ASSERT_TRUE(start_request(*client, job_for(kTarget, 1, extrude()), std::nullopt).has_value());
  for (int i = 0; i < 30'000 && wakes->load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(wakes->load(), 1);
  // The answer was queued before the wake ran.
  EXPECT_EQ(client->in_flight()->reply.try_receive().state, platform::ChannelPoll::value);
}

}  // namespace
}  // namespace hv::client
