#include "client/job_thread.hpp"

#include <system_error>

#include "platform/thread_name.hpp"

namespace hv::client {

void WakeSignal::wake() {
  {
    const std::lock_guard lock(mutex_);
    pending_ = true;
  }
  changed_.notify_one();
}

void WakeSignal::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_one();
}

bool WakeSignal::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ || closed_; });
  if (!pending_) return false;
  pending_ = false;
  return true;
}

void worker_job_thread(const JobThreadSettings& settings, RequestSlot& slot, WakeSignal& wake) {
  while (wake.wait()) {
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

std::expected<std::unique_ptr<JobThread>, int> JobThread::start(JobThreadSettings settings) {
  std::unique_ptr<JobThread> handle(new JobThread(std::move(settings)));
  JobThread* self = handle.get();
  try {
    handle->thread_ = std::thread([self] {
      platform::name_this_thread(self->settings_.name);
      worker_job_thread(self->settings_, self->slot_, self->wake_);
    });
  } catch (const std::system_error& e) {
    return std::unexpected(e.code().value());
  }
  return handle;
}

JobThread::~JobThread() {
  wake_.close();
  if (thread_.joinable()) thread_.join();
}

void JobThread::submit(WorkerRequest request) {
  {
    const std::lock_guard lock(slot_.mutex);
    slot_.request = std::move(request);
  }
  wake_.wake();
}

}  // namespace hv::client
