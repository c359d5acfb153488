// A worker transport's one job thread: the only thread that starts children for the transport.
//
// The submitting side drops its newest request into a one-place slot (replacing one not yet
// taken) and wakes the thread; the thread takes the newest request, runs it with run_worker and
// sends the response on the request's own reply channel. A request cancelled before it is taken
// is dropped unanswered. Dropping the transport ends the thread after the run in hand, without
// waiting for it. Starting fails with the system's error words when no thread can be started.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/ssh_settings.hpp"
#include "client/worker_run.hpp"
#include "platform/channel.hpp"

namespace hv::client {

// The one place shared by the submitting side and the job thread.
struct RequestSlot {
  std::mutex mutex;
  std::optional<WorkerRequest> request;
};

// A wake carries nothing: it tells the thread to look into the slot.
struct Wake {};

struct JobThreadSettings {
  std::string name;  // the thread's name: "halvermoss-local" or "halvermoss-ssh"
  std::string program;
  std::string worker_id;
  std::optional<SshSettings> ssh;
  std::chrono::nanoseconds time_limit{0};
};

// The loop of the job thread: until the wake channel closes, take the slot's request on each
// wake and answer it.
void worker_job_thread(const JobThreadSettings& settings, platform::Receiver<Wake>& wake,
                       RequestSlot& slot);

// Stores the request in the slot, replacing one not yet taken (whose reply channel then closes
// empty), and wakes the thread; false when the thread has ended.
bool put_request(RequestSlot& slot, platform::Sender<Wake>& wake, WorkerRequest request);

// The submitting side of a transport's job thread.
class JobThread {
 public:
  [[nodiscard]] static std::expected<JobThread, std::string> start(JobThreadSettings settings);

  // False when the thread has ended (the request is then dropped unanswered).
  bool submit(WorkerRequest request) { return put_request(*slot_, wake_, std::move(request)); }

 private:
  JobThread(std::shared_ptr<RequestSlot> slot, platform::Sender<Wake> wake)
      : slot_(std::move(slot)), wake_(std::move(wake)) {}
  std::shared_ptr<RequestSlot> slot_;
  platform::Sender<Wake> wake_;  // dropping it ends the thread
};

}  // namespace hv::client
