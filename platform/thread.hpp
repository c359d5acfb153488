// Background threads with a name the system shows, and a count of running threads to wait on.
//
// `start_detached_thread` fails with the system's error words ("would block" when the system
// refuses another thread) when the thread cannot be started. `wait_for_detached_threads` fails
// with nothing: it answers false when threads still run at its timeout.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace hv::platform {

// A count of running threads that others can wait to see fall to zero.
class LiveThreads {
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
  [[nodiscard]] std::size_t count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }
  // True when the count reached 0 within the timeout.
  bool wait_for_none(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return none_.wait_for(lock, timeout, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_;
  std::size_t count_ = 0;
};

// The system keeps at most 15 bytes of a thread's name; longer names are cut there.
inline constexpr std::size_t kThreadNameBytes = 15;

// Starts `body` on a new thread named `name` and lets it run on its own: it ends when `body`
// returns, and nobody joins it. When `body` returns, the hashing library's state for the thread
// is freed first and then `body` itself with what it captured (a channel end it drops may be how
// others learn that it has ended); only then does the thread stop counting as running.
[[nodiscard]] std::expected<void, std::string> start_detached_thread(
    std::string_view name, std::move_only_function<void()> body);

// How many threads started by start_detached_thread in this process still count as running.
[[nodiscard]] std::size_t running_detached_threads();

// Waits until no thread started by start_detached_thread counts as running; false when some
// still do after `timeout`. A process that must hold nothing of such threads when it exits (a
// test binary under the leak checker) waits for this first.
[[nodiscard]] bool wait_for_detached_threads(std::chrono::milliseconds timeout);

}  // namespace hv::platform
