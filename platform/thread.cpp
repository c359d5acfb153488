#include "platform/thread.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/errno_words.hpp"
#include "platform/sha256.hpp"

namespace hv::platform {
namespace {

// The count of the process's detached threads that have not yet ended.
class RunningThreads {
 public:
  void enter() {
    const std::lock_guard lock(mutex_);
    ++count_;
  }
  void leave() {
    {
      const std::lock_guard lock(mutex_);
      --count_;
    }
    none_.notify_all();
  }
  std::size_t count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }
  bool wait_for_none(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return none_.wait_for(lock, timeout, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_;
  std::size_t count_ = 0;
};

// One for the whole process, never destroyed: a thread may still leave while the process ends.
RunningThreads& running_threads() {
  static auto* const running = new RunningThreads;
  return *running;
}

}  // namespace

std::expected<void, std::string> start_detached_thread(std::string_view name,
                                                       std::move_only_function<void()> body) {
  std::string shown(name.substr(0, kThreadNameBytes));
  RunningThreads& running = running_threads();
  running.enter();
  try {
    std::thread thread([shown = std::move(shown), body = std::move(body), &running]() mutable {
      // The name is only shown by the system; a thread that cannot take it still runs.
      (void)::pthread_setname_np(::pthread_self(), shown.c_str());
      body();
      release_thread_hash_state();
      body = nullptr;
      running.leave();
    });
    thread.detach();
  } catch (const std::system_error& e) {
    running.leave();
    return std::unexpected(errno_words(e.code().value()));
  }
  return {};
}

std::size_t running_detached_threads() { return running_threads().count(); }

bool wait_for_detached_threads(std::chrono::milliseconds timeout) {
  return running_threads().wait_for_none(timeout);
}

}  // namespace hv::platform
