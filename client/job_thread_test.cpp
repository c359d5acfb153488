/*
 * Drives the worker job loop with a child program in a test folder and checks which requests reach
 * that child, how each reply channel ends and when the thread stops. Two tests run the loop
 * directly and keep filling the slot apart from sending the wake, so the order of the two is
 * fixed. The other two go through JobThread::start and submit. The "pid" file serves both as a
 * count of runs and as the sign that a run has begun.
 */
#include "client/job_thread.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>

#include "client/testing/run_testing.hpp"

namespace hv::client {
namespace {

using namespace std::chrono_literals;
using internal::extrude_job;
using internal::job_result;
using internal::outcome_text;
using internal::receive_within;
using internal::TestFolder;

jobs::Job job_named(std::string request) {
  jobs::Job job = extrude_job();
  job.stamp.request = std::move(request);
  return job;
}

// Counts the newlines in "pid", so it relies on the child adding one line for each run.
std::size_t runs(const TestFolder& folder) {
  const std::string pids = folder.read("pid");
  return static_cast<std::size_t>(std::count(pids.begin(), pids.end(), '\n'));
}

// The job thread's loop on a thread of the test's own, over a slot and a wake the test drives.
struct Loop {
  JobThreadSettings settings;
  RequestSlot slot;
  platform::Channel<Wake> wake = platform::make_channel<Wake>();
  // The thread's lambda captures this and uses the three members above, so it is started in the
  // constructor body, once they exist.
  std::thread thread;
  explicit Loop(std::string program)
      : settings{"halvermoss-local", std::move(program), "reply", std::nullopt, 20s} {
    thread = std::thread([this] { worker_job_thread(settings, wake.receiver, slot); });
  }
  ~Loop() {
    // Dropping the sender closes the wake channel, which lets the loop return. A join before this
    // would wait on a loop that still expects a wake.
    wake.sender = platform::Sender<Wake>();
    thread.join();
  }
  void put_without_wake(WorkerRequest request) {
    const std::lock_guard lock(slot.mutex);
    // Assigning over a request still in the slot destroys it, and that is how the receiver of a
    // replaced request comes to read closed.
    slot.request = std::move(request);
  }
  void wake_up() { ASSERT_TRUE(wake.sender.send(Wake{})); }
};

// The names the system shows for this process's threads.
std::string thread_names() {
  std::string names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += name + "\n";
  }
  return names;
}

// Linux keeps 15 characters of a thread name, so the 16 of "halvermoss-local" show without the
// last letter. The newline ties the match to the end of a name.
bool job_thread_running() { return thread_names().find("halvermoss-loca\n") != std::string::npos; }

TEST(JobThread, NewestRequestReplacesOneNotYetTaken) {
  TestFolder folder;
  Loop loop(folder.child());
  auto [first, first_reply] = make_request(job_named("first"));
  auto [second, second_reply] = make_request(job_named("second"));
  loop.put_without_wake(std::move(first));
  loop.put_without_wake(std::move(second));
  loop.wake_up();
  const auto response = receive_within(second_reply, 20s);
  ASSERT_TRUE(response.has_value());
  const WorkerResult result = job_result(*response);
  ASSERT_EQ(outcome_text(result), "reply");
  EXPECT_EQ(std::get<jobs::Reply>(result.outcome).stamp.request, "second");
  EXPECT_EQ(first_reply.try_receive().state, platform::ChannelPoll::closed);
  EXPECT_EQ(runs(folder), 1u);
}

TEST(JobThread, CancelledBeforeTheTakeRunsNothingAndSendsNothing) {
  TestFolder folder;
  Loop loop(folder.child());
  auto [dropped, dropped_reply] = make_request(job_named("dropped"));
  dropped.cancel->store(true);
  loop.put_without_wake(std::move(dropped));
  loop.wake_up();
  // A wake that finds the slot empty runs nothing either.
  loop.wake_up();
  // A reply to this later request shows that the loop is past the dropped one, so the single line
  // in "pid" can be put down to the later run.
  auto [next, next_reply] = make_request(job_named("next"));
  loop.put_without_wake(std::move(next));
  loop.wake_up();
  ASSERT_TRUE(receive_within(next_reply, 20s).has_value());
  EXPECT_EQ(dropped_reply.try_receive().state, platform::ChannelPoll::closed);
  EXPECT_EQ(runs(folder), 1u);
}

TEST(JobThread, CancelAfterTheTakeEndsTheRunWithDeadline) {
  TestFolder folder;
  auto thread =
      JobThread::start({"halvermoss-local", folder.child(), "close-hang", std::nullopt, 20s});
  ASSERT_TRUE(thread.has_value()) << thread.error();
  auto [request, reply] = make_request(extrude_job());
  // Copied out before the request is moved into submit; both copies point to the same flag.
  const auto cancel = request.cancel;
  thread->submit(std::move(request));
  // Once "pid" exists the child is running, so the cancel hits a run in progress and not a request
  // still waiting in the slot.
  ASSERT_TRUE(folder.wait_for("pid"));
  const auto t0 = std::chrono::steady_clock::now();
  cancel->store(true);
  const auto response = receive_within(reply, 20s);
  // The time limit is 20 s, so an end within 2 s must come from the cancel.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(outcome_text(job_result(*response)), "worker deadline exceeded");
}

TEST(JobThread, DroppingTheTransportEndsTheThreadAfterItsRun) {
  TestFolder folder;
  // The receiver and the start time live outside the block below, because the JobThread is
  // destroyed at its end while the child still hangs.
  platform::Receiver<RunResponse> reply;
  std::chrono::steady_clock::time_point started;
  {
    auto thread =
        JobThread::start({"halvermoss-local", folder.child(), "close-hang", std::nullopt, 500ms});
    ASSERT_TRUE(thread.has_value()) << thread.error();
    auto made = make_request(extrude_job());
    started = made.first.started;
    reply = std::move(made.second);
    thread->submit(std::move(made.first));
    ASSERT_TRUE(folder.wait_for("pid"));
    EXPECT_TRUE(job_thread_running()) << thread_names();
  }
  // The run in hand goes on to its limit and is answered; then the thread ends.
  const auto response = receive_within(reply, 20s);
  ASSERT_TRUE(response.has_value());
  // A reply before the 500 ms limit would mean that dropping the JobThread had cut the run short.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
  EXPECT_EQ(outcome_text(job_result(*response)), "worker deadline exceeded");
  bool ended = false;
  // The reply can arrive shortly before the thread has exited, so its name is looked for up to
  // 1000 times, 2 ms apart.
  for (int i = 0; i < 1000 && !ended; ++i) {
    ended = !job_thread_running();
    if (!ended) std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace hv::client
