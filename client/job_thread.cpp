#include "client/job_thread.hpp"

#include "platform/thread.hpp"

namespace hv::client {

void worker_job_thread(const JobThreadSettings& settings, platform::Receiver<Wake>& wake,
                       RequestSlot& slot) {
  while (wake.receive()) {
    std::optional<WorkerRequest> taken;
    {
      const std::lock_guard lock(slot.mutex);
      taken = std::move(slot.request);
      slot.request.reset();
    }
    // An earlier wake already took it, or the submitter gave it up before it was taken.
    if (!taken || taken->cancel->load()) continue;
    RunResponse response =
        run_worker(settings.program, settings.ssh, settings.worker_id, settings.time_limit, *taken);
    // A receiver that is gone drops the response.
    (void)taken->reply.send(std::move(response));
  }
}

bool put_request(RequestSlot& slot, platform::Sender<Wake>& wake, WorkerRequest request) {
  std::optional<WorkerRequest> replaced;
  {
    const std::lock_guard lock(slot.mutex);
    replaced = std::move(slot.request);
    slot.request = std::move(request);
  }
  // The replaced request (and with it its reply channel) ends here, outside the lock.
  replaced.reset();
  return wake.send(Wake{});
}

std::expected<JobThread, std::string> JobThread::start(JobThreadSettings settings) {
  auto slot = std::make_shared<RequestSlot>();
  auto wake = platform::make_channel<Wake>();
  const std::string name = settings.name;
  auto started = platform::start_detached_thread(
      name, [settings = std::move(settings), slot, receiver = std::move(wake.receiver)]() mutable {
        worker_job_thread(settings, receiver, *slot);
      });
  if (!started) return std::unexpected(started.error());
  return JobThread(std::move(slot), std::move(wake.sender));
}

}  // namespace hv::client
