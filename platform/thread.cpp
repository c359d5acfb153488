#include "platform/thread.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "platform/errno_words.hpp"
#include "platform/sha256.hpp"

namespace hv::platform {
namespace {

// One for the whole process, never destroyed: a thread may still leave while the process ends.
LiveThreads& running_threads() {
  static auto* const running = new LiveThreads;
  return *running;
}

}  // namespace

std::expected<void, std::string> start_detached_thread(std::string_view name,
                                                       std::move_only_function<void()> body) {
  std::string shown(name.substr(0, kThreadNameBytes));
  LiveThreads& running = running_threads();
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
