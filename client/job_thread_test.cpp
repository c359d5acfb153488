#include "client/job_thread.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>

#include "client/internal/run_testing.hpp"

namespace hv::client {
namespace {

using namespace std::chrono_literals;
using internal::extrude_job;
using internal::job_result;
using internal::outcome_text;
using internal::TestFolder;

compute::Job job_named(std::string request) {
  compute::Job job = extrude_job();
  job.stamp.request = std::move(request);
  return job;
}

std::size_t runs(const TestFolder& folder) {
  const std::string pids = folder.read("pid");
  return static_cast<std::size_t>(std::count(pids.begin(), pids.end(), '\n'));
}

// The job thread's loop on a thread of the test's own, over a slot and a wake the test drives.
struct Loop {
  JobThreadSettings settings;
  RequestSlot slot;
  WakeSignal wake;
  std::thread thread;
  explicit Loop(std::string program, std::chrono::nanoseconds limit = 20s)
      : settings{"halvermoss-local", std::move(program), "reply", std::nullopt, limit} {
    thread = std::thread([this] { worker_job_thread(settings, slot, wake); });
  }
  ~Loop() {
    wake.close();
    thread.join();
  }
  void put(WorkerRequest request) {
    const std::lock_guard lock(slot.mutex);
    slot.request = std::move(request);
  }
};

TEST(JobThread, NewestRequestReplacesOneNotYetTaken) {
  TestFolder folder;
  Loop loop(folder.child());
  auto [first, first_reply] = make_request(job_named("first"));
  auto [second, second_reply] = make_request(job_named("second"));
  loop.put(std::move(first));
  loop.put(std::move(second));
  loop.wake.wake();
  const auto response = second_reply.wait_for(20s);
  ASSERT_TRUE(response.has_value());
  const WorkerResult result = job_result(*response);
  ASSERT_EQ(outcome_text(result), "reply");
  EXPECT_EQ(std::get<compute::Reply>(result.outcome).stamp.request, "second");
  EXPECT_TRUE(first_reply.closed());
  EXPECT_FALSE(first_reply.try_receive().has_value());
  EXPECT_EQ(runs(folder), 1u);
}

TEST(JobThread, CancelledBeforeTheTakeRunsNothingAndSendsNothing) {
  TestFolder folder;
  Loop loop(folder.child());
  auto [dropped, dropped_reply] = make_request(job_named("dropped"));
  dropped.cancel->store(true);
  loop.put(std::move(dropped));
  loop.wake.wake();
  // A wake that finds the slot empty runs nothing either.
  loop.wake.wake();
  auto [next, next_reply] = make_request(job_named("next"));
  loop.put(std::move(next));
  loop.wake.wake();
  ASSERT_TRUE(next_reply.wait_for(20s).has_value());
  EXPECT_TRUE(dropped_reply.closed());
  EXPECT_FALSE(dropped_reply.try_receive().has_value());
  EXPECT_EQ(runs(folder), 1u);
}

TEST(JobThread, CancelAfterTheTakeEndsTheRunWithDeadline) {
  TestFolder folder;
  auto thread = JobThread::start({"halvermoss-local", folder.child(), "close-hang", std::nullopt, 20s});
  ASSERT_TRUE(thread.has_value());
  auto [request, reply] = make_request(extrude_job());
  const auto cancel = request.cancel;
  (*thread)->submit(std::move(request));
  ASSERT_TRUE(folder.wait_for("pid"));
  const auto t0 = std::chrono::steady_clock::now();
  cancel->store(true);
  const auto response = reply.wait_for(20s);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(outcome_text(job_result(*response)), "worker deadline exceeded");
}

TEST(JobThread, DroppingTheTransportEndsTheThreadAfterItsRun) {
  TestFolder folder;
  auto thread = JobThread::start({"halvermoss-local", folder.child(), "close-hang", std::nullopt, 500ms});
  ASSERT_TRUE(thread.has_value());
  auto [request, reply] = make_request(extrude_job());
  const auto started = request.started;
  (*thread)->submit(std::move(request));
  ASSERT_TRUE(folder.wait_for("pid"));
  thread->reset();
  // The run in hand ended at its limit and its response was sent before the thread ended.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
  const auto response = reply.try_receive();
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(outcome_text(job_result(*response)), "worker deadline exceeded");
}

TEST(JobThread, SystemSeesTheFirst15BytesOfItsName) {
  TestFolder folder;
  auto thread = JobThread::start({"halvermoss-local", folder.child(), "close-hang", std::nullopt, 20s});
  ASSERT_TRUE(thread.has_value());
  bool found = false;
  for (int attempt = 0; attempt < 1000 && !found; ++attempt) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      found = found || name == "halvermoss-loca";
    }
    if (!found) std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace hv::client
