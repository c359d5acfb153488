// A worker transport's one job thread: the only thread that starts children for the transport.
//
// The submitting side drops its newest request into a one-place slot (replacing one not yet
// taken), cancels the request in flight and wakes the thread; the thread takes the newest
// request, runs it with run_worker and sends the response on the request's own reply channel. A
// request cancelled before it is taken is dropped unanswered. Dropping the transport ends the
// thread after the run in hand. Starting the thread fails with the errno of the system's refusal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "client/ssh_settings.hpp"
#include "client/worker_run.hpp"

namespace hv::client {

// The one place shared by the submitting side and the job thread.
struct RequestSlot {
  std::mutex mutex;
  std::optional<WorkerRequest> request;
};

// A wake-up that holds at most one pending wake, and the news that no more will come.
class WakeSignal {
 public:
  void wake();
  void close();
  // Blocks until a wake is pending (true, the wake consumed) or the signal is closed with none
  // pending (false).
  [[nodiscard]] bool wait();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
  bool closed_ = false;
};

struct JobThreadSettings {
  std::string name;  // the thread's name: "halvermoss-local" or "halvermoss-ssh"
  std::string program;
  std::string worker_id;
  std::optional<SshSettings> ssh;
  std::chrono::nanoseconds time_limit{0};
};

// The loop of the job thread over a slot and a wake signal, until the signal closes.
void worker_job_thread(const JobThreadSettings& settings, RequestSlot& slot, WakeSignal& wake);

// The transport's job thread and what it shares with the submitting side.
class JobThread {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<JobThread>, int> start(
      JobThreadSettings settings);
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;
  // Closes the wake signal and waits for the thread, which finishes the run in hand.
  ~JobThread();

  // Puts the request in the slot, replacing one not yet taken, and wakes the thread.
  void submit(WorkerRequest request);

 private:
  explicit JobThread(JobThreadSettings settings) : settings_(std::move(settings)) {}
  JobThreadSettings settings_;
  RequestSlot slot_;
  WakeSignal wake_;
  std::thread thread_;
};

}  // namespace hv::client
